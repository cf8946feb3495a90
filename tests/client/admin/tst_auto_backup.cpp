// The daily automatic backup on a real shop: one a day, the newest
// Backup/Keep kept and nothing else in the folder touched, a failure said in
// words, the lock another program holds respected, and the list the
// administrator reads with "kolvatur-admin backups".
#include "AutoBackup.h"
#include "AutoBackupFailure.h"
#include "BackupArchive.h"
#include "Connection.h"
#include "DamagedFile.h"
#include "DatabaseError.h"
#include "KolvaturTestMain.h"
#include "ShopFixture.h"
#include "TestBackend.h"
#include "Unit3.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSqlQuery>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// The moment the tests hand to runIfDue as the present. It is taken once at start-up, so a run
// that passes midnight keeps one date, and the fixed 09:30:00 makes the name of the day's backup
// known beforehand.
const QDateTime today = QDateTime(QDate::currentDate(), QTime(9, 30, 0));

// A file of `bytes` bytes under `name` in `folder`.
void put(const QString& folder, const QString& name, qint64 bytes = 10)
{
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(name));
    // A failed check leaves only this helper: the test is marked failed, but its next statement
    // still runs.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The filler is no archive. The retention tests count such files as automatic backups by their
    // names alone.
    file.write(QByteArray(bytes, 'x'));
}

QString nameOf(const QDateTime& made)
{
    // With every field zero-padded, 09:30:00 on 2 March 2026 gives
    // "kolvatur-2026-03-02-093000.kbak", and sorting by name sorts by time.
    return QStringLiteral("kolvatur-%1.kbak").arg(made.toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
}

QStringList filesIn(const QString& folder)
{
    // Sorted by name, which for automatic backups means oldest first. A folder that does not exist
    // gives an empty list, and hidden files are left out.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Why today's backup failed; empty when it did not.
QString failureOfTodays(const Settings& settings)
{
    try {
        // The outcome is dropped, so Made, NotDue and Busy alike end in the empty string. An
        // exception of another type passes through to the test.
        AutoBackup(settings).runIfDue(today);
    } catch (const DatabaseError& e) {
        return e.text();
    }
    return QString();
}

// Files the automatic backup must never touch: the menu's own name, a copy
// the administrator put aside, notes.
const QStringList foreign{QStringLiteral("kolvatur-2020-01-01.kbak"), QStringLiteral("kolvatur-2020-01-01-000000.kbak.old"),
                          QStringLiteral("notes.txt")};
}

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". Each test builds its own ShopFixture, so no settings or files pass from one to the
// next.
class AutoBackupTest : public QObject {
    Q_OBJECT
private slots:
    void onceADay()
    {
        ShopFixture shop;
        const QString folder = shop.path(QStringLiteral("backups"));
        shop.settings->setValue(Settings::AutoBackupFolder, folder);
        const AutoBackup backup(*shop.settings);

        // The test has not made the folder: a first backup has to create it.
        const AutoBackup::Result first = backup.runIfDue(today);
        QCOMPARE(first.outcome, AutoBackup::Outcome::Made);
        QCOMPARE(filesIn(folder), QStringList{nameOf(today)});
        // A real backup of this shop, one "restore" takes.
        const BackupArchive::Contents contents = BackupArchive::read(first.file, TestBackend::driver());
        QVERIFY(!contents.payloads.empty());

        // 10:30 of the same date is not due, although an hour has passed; what counts is the day.
        QCOMPARE(backup.runIfDue(today.addSecs(3600)).outcome, AutoBackup::Outcome::NotDue);
        QCOMPARE(filesIn(folder), QStringList{nameOf(today)});

        QCOMPARE(backup.runIfDue(today.addDays(1)).outcome, AutoBackup::Outcome::Made);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(filesIn(folder), (QStringList{nameOf(today), nameOf(today.addDays(1))}));
    }

    // The run adds today's file to the older ones and then prunes. With Keep=3 and 5 older there
    // are 6 files, of which 3 stay and 3 are removed; with an empty Keep, 15 older make 16, and 2
    // go.
    void keepsTheNewest_data()
    {
        QTest::addColumn<QString>("keep");
        QTest::addColumn<int>("older");  // automatic backups of the days before
        QTest::addColumn<int>("kept");   // automatic backups left, today's among them
        QTest::newRow("Keep=3 with 5 older") << "3" << 5 << 3;
        QTest::newRow("Keep=1 leaves today's alone") << "1" << 2 << 1;
        QTest::newRow("fewer than Keep") << "3" << 1 << 2;
        QTest::newRow("no Keep: 14") << "" << 15 << 14;
    }

    void keepsTheNewest()
    {
        QFETCH(QString, keep);
        QFETCH(int, older);
        QFETCH(int, kept);
        ShopFixture shop;
        const QString folder = shop.path(QStringLiteral("backups"));
        shop.settings->setValue(Settings::AutoBackupFolder, folder);
        shop.settings->setValue(Settings::AutoBackupKeep, keep);
        QStringList expected{nameOf(today)};
        // Walks back from yesterday, so the first kept - 1 names are the newest of the older ones.
        // For kept = 3 that is yesterday and the day before, beside today's.
        for (int day = 1; day <= older; ++day) {
            put(folder, nameOf(today.addDays(-day)));
            if (expected.size() < kept)
                expected << nameOf(today.addDays(-day));
        }
        // The dated ones among these are from 2020, older than every automatic backup here: a
        // pruning that took them for its own would delete them first.
        for (const QString& name : foreign)
            put(folder, name);

        const AutoBackup::Result result = AutoBackup(*shop.settings).runIfDue(today);
        QCOMPARE(result.outcome, AutoBackup::Outcome::Made);
        QCOMPARE(result.removed.size(), older + 1 - kept);
        QStringList left = filesIn(folder);
        // Taking each foreign name out once it is found leaves only automatic backups for the
        // comparison below.
        for (const QString& name : foreign) {
            QVERIFY2(left.contains(name), qPrintable(name));
            left.removeOne(name);
        }
        // The names were gathered newest first, while the folder is listed oldest first.
        std::sort(expected.begin(), expected.end());
        QCOMPARE(left, expected);
    }

    // Nothing is made or deleted, and the message says why.
    void failureIsSaid_data()
    {
        // Has to come first, because the rows below fill the columns that this call declares.
        AutoBackupFailure::addRows();
        QTest::newRow("Keep that is no count") << "keep" << "not a number of backups to keep";
        QTest::newRow("Keep of none") << "keep0" << "not a number of backups to keep";
    }

    void failureIsSaid()
    {
        QFETCH(QString, failure);
        QFETCH(QString, words);
        ShopFixture shop;
        const AutoBackupFailure failing(shop, failure);
        const QString folder = failing.folder();
        // In the "folder" case no earlier backup is put there, and the folder is not compared at
        // the end either.
        if (failure != QLatin1String("folder"))
            put(folder, nameOf(today.addDays(-1)));
        shop.settings->setValue(Settings::AutoBackupFolder, folder);
        // With Keep=1 a finished run would push yesterday's backup out. That it is still there at
        // the end shows that the failure came before any pruning.
        shop.settings->setValue(Settings::AutoBackupKeep, failure == QLatin1String("keep")    ? QStringLiteral("two")
                                                          : failure == QLatin1String("keep0") ? QStringLiteral("0")
                                                                                              : QStringLiteral("1"));
        const QString message = failureOfTodays(*shop.settings);
        // An empty message, meaning that no failure was reported, fails here too.
        QVERIFY2(message.contains(words), qPrintable(message));
        if (failure != QLatin1String("folder"))
            QCOMPARE(filesIn(folder), QStringList{nameOf(today.addDays(-1))});
    }

    // A store damaged where no start-up read goes is copied as it is: that
    // copy is not kept and pushes no good backup out.
    void damagedStoreKeepsTheOlderBackups_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("words");
        QTest::newRow("shop page overwritten: copied, then found damaged") << "shop" << "page" << "shop store is damaged";
        QTest::newRow("car store cut short: not even copied") << "cars" << "cut" << "Cannot read";
    }

    void damagedStoreKeepsTheOlderBackups()
    {
        QFETCH(QString, store);
        QFETCH(QString, damage);
        QFETCH(QString, words);
        if (TestBackend::onServer())
            QSKIP("a server's files are the server's own: only a SQLite file is damaged here");
        ShopFixture shop;
        const QString folder = shop.path(QStringLiteral("backups"));
        shop.settings->setValue(Settings::AutoBackupFolder, folder);
        // Two older backups against a Keep of 1: if the damaged copy counted as a backup, both
        // would be pruned.
        shop.settings->setValue(Settings::AutoBackupKeep, QStringLiteral("1"));
        const QStringList older{nameOf(today.addDays(-2)), nameOf(today.addDays(-1))};
        for (const QString& name : older)
            put(folder, name);
        const ConnectionParams damaged = store == QLatin1String("shop") ? shopStoreParams(*shop.settings) : carStoreParams(*shop.settings);
        damageFile(damaged.database, damage);
        // A failed check inside a helper does not end the test, so it is ended here before an
        // undamaged store is backed up.
        if (QTest::currentTestFailed())
            return;
        const QString message = failureOfTodays(*shop.settings);
        QVERIFY2(message.contains(words), qPrintable(message));
        QCOMPARE(filesIn(folder), older);
    }

    // Another workstation making the day's backup holds the lock: this one
    // leaves it to it and writes nothing.
    void anotherHolderIsLeftToIt()
    {
        ShopFixture shop;
        const QString folder = shop.path(QStringLiteral("backups"));
        shop.settings->setValue(Settings::AutoBackupFolder, folder);
        // The lock file is opened inside this folder below, before any backup has made it.
        QVERIFY(QDir().mkpath(folder));
        const ConnectionParams store = shopStoreParams(*shop.settings);
        Connection other(QStringLiteral("other"), store, StoreSchema::shop());
        // Stays -1 on a server; the release further down uses it to tell the two kinds of lock
        // apart.
        int fd = -1;
        if (TestBackend::onServer()) {
            other.open();
            QSqlQuery q(other.database());
            // An advisory lock of this kind belongs to the session, so it lasts until
            // other.close().
            QVERIFY(q.exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(AutoBackup::serverLockKey)));
        } else {
            // flock ties the lock to this opening of the file. The backup opens the file for
            // itself and therefore meets the lock even within the same process.
            fd = ::open(QFile::encodeName(AutoBackup::lockFile(folder)).constData(), O_RDWR | O_CREAT, 0600);
            QVERIFY(fd >= 0 && ::flock(fd, LOCK_EX) == 0);
        }
        QCOMPARE(AutoBackup(*shop.settings).runIfDue(today).outcome, AutoBackup::Outcome::Busy);
        QVERIFY(AutoBackup(*shop.settings).folder().backups().empty());
        if (fd >= 0)
            ::close(fd);
        else
            other.close();
        // With the lock released the same day's backup is made: Busy did not use up the day.
        QCOMPARE(AutoBackup(*shop.settings).runIfDue(today).outcome, AutoBackup::Outcome::Made);
    }

    void adminListsTheBackups_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("none yet") << 0;
        QTest::newRow("three") << 3;
    }

    void adminListsTheBackups()
    {
        QFETCH(int, count);
        ShopFixture shop;
        const QString folder = shop.path(QStringLiteral("backups"));
        shop.settings->setValue(Settings::AutoBackupFolder, folder);
        // The admin tool is another process and reads the configuration from disk, so the values
        // must be written out before it starts.
        shop.settings->sync();
        QStringList newestFirst;
        for (int day = 0; day < count; ++day) {
            // For three files the days run from today - 3 to today - 1 and the sizes from 1000 to
            // 3000 bytes, so a line paired with the wrong file shows in its size as well as its
            // date.
            put(folder, nameOf(today.addDays(day - 3)), 1000 * (day + 1));
            newestFirst.prepend(QDir(folder).filePath(nameOf(today.addDays(day - 3))));
        }
        // These are present in the "none yet" row too, where the tool still has to report no
        // backups.
        for (const QString& name : foreign)
            put(folder, name);
        QProcess admin;
        admin.start(QStringLiteral(KOLVATUR_ADMIN), {QStringLiteral("backups")});
        QVERIFY(admin.waitForFinished(60000));
        const QString out = QString::fromUtf8(admin.readAllStandardOutput());
        QCOMPARE(admin.exitCode(), 0);
        QVERIFY2(out.contains(folder), qPrintable(out));
        if (count == 0) {
            QVERIFY2(out.contains(QStringLiteral("no automatic backups")), qPrintable(out));
            return;
        }
        QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The first line is a heading; one line for each backup follows.
        lines.removeFirst();
        QCOMPARE(lines.size(), count);
        for (int i = 0; i < count; ++i) {
            const QFileInfo file(newestFirst[i]);
            QVERIFY2(lines[i].endsWith(file.filePath()), qPrintable(lines[i]));
            QVERIFY2(lines[i].contains(QLocale::c().formattedDataSize(file.size(), 1, QLocale::DataSizeTraditionalFormat)),
                     qPrintable(lines[i]));
            // The list runs newest first: for three files, i = 0 gives 3 - 1 - 0 - 3 = -1,
            // yesterday, and i = 2 gives -3.
            QVERIFY2(lines[i].contains(today.addDays(count - 1 - i - 3).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                     qPrintable(lines[i]));
        }
    }
};

KOLVATUR_TEST_MAIN(AutoBackupTest)
#include "tst_auto_backup.moc"
