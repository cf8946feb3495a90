// Backup and restore of both stores: a backup taken while a workstation
// writes holds one committed state, a restore brings back every row, and a
// damaged or foreign file is refused with the stores untouched.
#include "DatabaseError.h"
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "ShopFixture.h"
#include "Startup.h"
#include "StoreBackup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenuBar>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {
// Every row of every table of the store, as sorted text lines.
QStringList rowsOf(const QString& file)
{
    QStringList rows;
    // A name of its own keeps this connection apart from any other in the process, including those
    // of the program under test.
    const QString name = QUuid::createUuid().toString();
    {
        // The inner block ends the life of the query and the database handle before
        // removeDatabase(), which Qt requires: a connection still in use cannot be removed
        // cleanly.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // Read only, so taking a snapshot cannot change the store or create a file that is
        // missing. The timeout lets the read wait up to five seconds for a lock held by someone
        // else.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            return {QStringLiteral("cannot open ") + file};
        for (const QString& table : db.tables()) {
            QSqlQuery q(QStringLiteral("SELECT * FROM \"%1\"").arg(table), db);
            while (q.next()) {
                // Each line starts with the table name, so equal rows in two tables stay
                // different.
                QStringList values{table};
                // NULL gets a text of its own, as toString() would make it look like an empty
                // string.
                for (int i = 0; i < q.record().count(); ++i)
                    values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
                rows << values.join(QChar(0x1f));
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    // Without an ORDER BY the rows come in no promised order, and a rebuilt file may store them
    // differently. Sorting makes two snapshots comparable by content alone.
    rows.sort();
    return rows;
}

// Returns the first column of each row as text. A statement that fails yields an empty list, so
// callers compare with the values they expect.
QStringList column(const QString& file, const QString& sql)
{
    QStringList values;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(sql, db);
        while (q.next())
            values << q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(name);
    return values;
}

// Changes a store from outside, on a connection of its own. A failed check leaves only this
// helper: the test is marked as failed, but its caller goes on.
void run(const QString& file, const QString& sql)
{
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(sql));
    }
    QSqlDatabase::removeDatabase(name);
}

// The path comes from the same parameters the program uses, so the tests look at the very file
// that is backed up.
QString shopFile(const ShopFixture& shop)
{
    return shopStoreParams(*shop.settings).database;
}

QString carFile(const ShopFixture& shop)
{
    return carStoreParams(*shop.settings).database;
}

// Replaces the whole content. The file is closed when the function ends, so the bytes are written
// out before the caller goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// An unreadable file gives an empty array, the same as an empty file.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

class BackupTest : public QObject {
    Q_OBJECT

private slots:
    // Takes a snapshot of both stores, backs them up, changes both, restores and compares with the
    // snapshots.
    void restoreBringsBackEveryRowOfBothStores()
    {
        ShopFixture shop;
        const QStringList shopBefore = rowsOf(shopFile(shop));
        const QStringList carsBefore = rowsOf(carFile(shop));
        QVERIFY(shopBefore.size() > 10);
        QVERIFY(!carsBefore.isEmpty());
        const QString archive = shop.path(QStringLiteral("shop.kbak"));
        int lastStep = 0;
        // The progress must count 1, 2, 3 and so on with a constant total, neither skipping nor
        // repeating a step. The check after the call makes sure that it also reached the end.
        StoreBackup(*shop.settings).backup(archive, [&lastStep](int done, int total) {
            QCOMPARE(done, lastStep + 1);
            QCOMPARE(total, StoreBackup::backupSteps);
            lastStep = done;
        });
        QCOMPARE(lastStep, StoreBackup::backupSteps);

        // A deletion, an update and an emptied table are three kinds of change that the restore
        // has to undo.
        run(shopFile(shop), QStringLiteral("DELETE FROM orderAll WHERE idcust = 1"));
        run(shopFile(shop), QStringLiteral("UPDATE customer SET Name = 'Changed' WHERE idcust = 2"));
        run(carFile(shop), QStringLiteral("DELETE FROM kolvaturParadox"));
        // Proves that the changes took effect. Otherwise the equality after the restore would hold
        // even if it had done nothing.
        QVERIFY(rowsOf(shopFile(shop)) != shopBefore);

        StoreBackup(*shop.settings).restore(archive);
        QCOMPARE(rowsOf(shopFile(shop)), shopBefore);
        QCOMPARE(rowsOf(carFile(shop)), carsBefore);
        // SQLite answers with the single row "ok" when it finds nothing wrong in the file.
        QCOMPARE(column(shopFile(shop), QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
        // Neither of the two side files may remain next to a store after a successful restore.
        for (const QString& leftover : {QStringLiteral(".restoring"), QStringLiteral(".before-restore")}) {
            QVERIFY(!QFile::exists(shopFile(shop) + leftover));
            QVERIFY(!QFile::exists(carFile(shop) + leftover));
        }
        // The program opens the restored stores as its own.
        TDataModule3 dm(*shop.settings);
        QVERIFY(dm.ADOQuery1->active());
    }

    // A workstation commits pairs of order lines while the backup runs: the
    // backup holds whole pairs 1..k, none torn, none missing.
    void backupWhileAWorkstationWritesHoldsOneCommittedState()
    {
        ShopFixture shop;
        QProcess writer;
        writer.start(QStringLiteral(STORE_WRITER), {shopFile(shop)});
        // The backup starts only after the other process has reported that it is writing, so the
        // two really overlap.
        QVERIFY(writer.waitForReadyRead(30000));
        QVERIFY(writer.readAll().contains("writing"));
        const QString archive = shop.path(QStringLiteral("busy.kbak"));
        StoreBackup(*shop.settings).backup(archive);
        // The writer is stopped only after the backup is finished. Waiting for its end makes sure
        // that it no longer holds the store when the fixture is removed.
        writer.kill();
        writer.waitForFinished();

        // Restored into a second shop, so the writer's later rows are not in the way.
        ShopFixture second;
        StoreBackup(*second.settings).restore(archive);
        // The cast sorts by number, so that 10 comes after 2 and not before it as it would in
        // text.
        const QStringList numbers = column(shopFile(second),
            QStringLiteral("SELECT number FROM orderNow WHERE Firm = 'writer' ORDER BY CAST(number AS INTEGER), description"));
        QVERIFY(!numbers.isEmpty());
        QCOMPARE(numbers.size() % 2, 0);
        // Positions 0 and 1 must hold pair 1, positions 2 and 3 pair 2, and so on. If one half of
        // pair 2 were missing, position 3 would hold 3 where 3 / 2 + 1 = 2 is expected.
        for (int i = 0; i < numbers.size(); ++i)
            QCOMPARE(numbers[i].toInt(), i / 2 + 1);
        // The numbers alone would not notice a pair made of the same half twice. Exactly two
        // descriptions with equal counts are required as well.
        const QStringList halves = column(shopFile(second),
            QStringLiteral("SELECT count(*) FROM orderNow WHERE Firm = 'writer' GROUP BY description"));
        QCOMPARE(halves.size(), 2);
        QCOMPARE(halves[0], halves[1]);
    }

    void refusedFilesLeaveTheStoresUntouched_data()
    {
        // The first column selects the damage done below, the second is a part of the error text
        // that must come back.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("text file") << "text" << "is not a Kolvatur backup";
        QTest::newRow("SQLite file that is no backup") << "sqlite" << "is not a Kolvatur backup";
        QTest::newRow("empty file") << "empty" << "is not a Kolvatur backup";
        QTest::newRow("byte flipped in a store") << "flip-payload" << "checksum does not match";
        QTest::newRow("byte flipped in the header") << "flip-header" << "checksum does not match";
        QTest::newRow("cut short") << "truncate" << "is damaged";
        QTest::newRow("missing file") << "missing" << "cannot be opened";
    }
    void refusedFilesLeaveTheStoresUntouched()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        ShopFixture shop;
        const QString archive = shop.path(QStringLiteral("shop.kbak"));
        StoreBackup(*shop.settings).backup(archive);
        QByteArray bytes = readFile(archive);
        // Each case starts from a valid archive. The two flips keep its length, so only the
        // checksum can notice them: one inverts the lowest bit of the middle byte, the other turns
        // "shop" in the header into "sxop". The SQLite case uses the shop's own store, a sound
        // database that is still no backup. The missing file has no branch here and is handled
        // below.
        if (damage == QLatin1String("text"))
            bytes = "Dear shop,\nthis is a letter, not a backup.\n";
        else if (damage == QLatin1String("sqlite"))
            bytes = readFile(shopFile(shop));
        else if (damage == QLatin1String("empty"))
            bytes.clear();
        else if (damage == QLatin1String("flip-payload"))
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
        else if (damage == QLatin1String("flip-header"))
            bytes[bytes.indexOf("\"shop\"") + 2] = 'x';
        else if (damage == QLatin1String("truncate"))
            bytes.chop(100);
        if (damage == QLatin1String("missing"))
            QFile::remove(archive);
        else
            writeFile(archive, bytes);

        // The store is changed after the backup was taken. If the refused file were restored after
        // all, client 6 would come back and the comparison would show it.
        run(shopFile(shop), QStringLiteral("DELETE FROM customer WHERE idcust = 6"));
        const QStringList shopBefore = rowsOf(shopFile(shop));
        const QStringList carsBefore = rowsOf(carFile(shop));
        try {
            StoreBackup(*shop.settings).restore(archive);
            QFAIL("the file was restored");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
            // The message must also tell the clerk that the stores are as they were, besides
            // naming the cause.
            QVERIFY2(e.text().contains(QLatin1String("no store was changed")), qPrintable(e.text()));
        }
        QCOMPARE(rowsOf(shopFile(shop)), shopBefore);
        QCOMPARE(rowsOf(carFile(shop)), carsBefore);
        QVERIFY(!QFile::exists(shopFile(shop) + QStringLiteral(".restoring")));
    }

    // A store missing a table, or damaged inside, passes the checksum when the
    // backup was written so; the rebuilt file is checked before the switch.
    void aBackupOfAnUnsoundStoreIsNotSwitchedIn()
    {
        ShopFixture source;
        // The table is dropped before the backup, so the archive is intact in itself and its
        // checksum matches. Only a look at the content can refuse it.
        run(shopFile(source), QStringLiteral("DROP TABLE orderNow"));
        const QString archive = source.path(QStringLiteral("unsound.kbak"));
        StoreBackup(*source.settings).backup(archive);

        // A second shop receives the restore, so its complete store can be compared before and
        // after.
        ShopFixture shop;
        const QStringList before = rowsOf(shopFile(shop));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, StoreBackup(*shop.settings).restore(archive));
        QCOMPARE(rowsOf(shopFile(shop)), before);
        QVERIFY(!QFile::exists(shopFile(shop) + QStringLiteral(".restoring")));
    }

    void theAdminToolBacksUpAndRestores()
    {
        ShopFixture shop;
        const QString archive = shop.path(QStringLiteral("admin.kbak"));
        const QStringList before = rowsOf(shopFile(shop));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The tool runs as a process of its own and finds its settings through this folder.
        // Pointing it into the fixture keeps it away from the stores of the user running the
        // tests.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), shop.path(QStringLiteral("config")));
        // Returns the exit code together with both output streams, so a failed check can print
        // what the tool said.
        const auto admin = [&env](const QStringList& args) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(KOLVATUR_ADMIN), args);
            p.waitForFinished(60000);
            return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
        };
        auto [code, text] = admin({QStringLiteral("backup"), archive});
        QVERIFY2(code == 0, qPrintable(text));
        run(shopFile(shop), QStringLiteral("DELETE FROM customer WHERE idcust = 6"));
        std::tie(code, text) = admin({QStringLiteral("restore"), archive});
        QVERIFY2(code == 0, qPrintable(text));
        QCOMPARE(rowsOf(shopFile(shop)), before);

        // The same path now holds plain text. The tool must report the refusal in its output and
        // through exit code 1, which scripts can test.
        writeFile(archive, "not a backup");
        std::tie(code, text) = admin({QStringLiteral("restore"), archive});
        QCOMPARE(code, 1);
        QVERIFY2(text.contains(QLatin1String("is not a Kolvatur backup")), qPrintable(text));
    }

    // The clerk's menu command, while the program holds its stores open.
    void theMenuCommandWritesABackupWhileTheProgramRuns()
    {
        ShopFixture shop;
        QVERIFY(Startup::createAll(*shop.settings));
        // The timer of the first form is stopped so that it cannot fire in the middle of the test.
        Form1->Timer1->stop();
        Form2->show();
        const QString archive = shop.path(QStringLiteral("menu.kbak"));
        ModalAnswerer answerer;
        // Must be set before the command is triggered: trigger() does not return until the file
        // dialog it opens has been answered.
        answerer.setDialogHandler([&archive](QWidget* w) {
            if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
                dialog->selectFile(archive);
                // accept() is protected in QFileDialog but public in QDialog. The call is virtual,
                // so the file dialog's own version still runs.
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        auto* action = Form2->findChild<QAction*>(QStringLiteral("BackupMenu"));
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("Резервная копия..."));
        action->trigger();
        QCOMPARE(answerer.count(), 1);
        // The message shows the path in the notation of the platform, so the expected text is
        // converted the same way.
        QVERIFY(answerer.lastText().contains(QDir::toNativeSeparators(archive)));
        // The forms and their open stores go before the files are compared and the fixture is
        // removed.
        Startup::destroyAll();

        // The archive is judged by what it restores: the second shop must end up with the rows of
        // the first.
        ShopFixture second;
        StoreBackup(*second.settings).restore(archive);
        QCOMPARE(rowsOf(shopFile(second)), rowsOf(shopFile(shop)));
    }
};

KOLVATUR_TEST_MAIN(BackupTest)
#include "tst_backup.moc"
