// Backup and restore of both stores: a backup taken while a workstation
// writes holds one committed state, a restore brings back every row, and a
// damaged or foreign file is refused with the stores untouched.
#include "DatabaseError.h"
#include "FileDialogChoice.h"
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "ShopFixture.h"
#include "Startup.h"
#include "StoreBackup.h"
#include "StoreInUse.h"
#include "Strace.h"
#include "TestBackend.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// A store of the test's backend, opened for one look and closed again: the
// file, or the database on the test's server (libpq's environment says
// where) with the store's schema first in the search path.
template <typename Work>
void withStore(const ConnectionParams& store, Work work)
{
    // A fresh name for each call, because addDatabase under a name already in use would replace
    // that connection.
    const QString name = QUuid::createUuid().toString();
    {
        // The inner block ends the life of this handle before removeDatabase runs; Qt warns that a
        // connection is still in use when a handle to it is left.
        QSqlDatabase db = QSqlDatabase::addDatabase(store.driver, name);
        db.setDatabaseName(store.database);
        if (store.driver == QLatin1String("QSQLITE"))
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        // SQLite creates a missing file when it opens one, so looking at a store that is gone
        // leaves an empty file in its place.
        if (db.open()) {
            if (!store.schema.isEmpty())
                QSqlQuery(db).exec(QStringLiteral("SET search_path TO \"%1\"").arg(store.schema));
            // Runs only when the store was opened. Otherwise the caller keeps whatever its result
            // held before the call.
            work(db);
        } else {
            qWarning() << "cannot open" << store.database << db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

// Expects a connection prepared by withStore: on the server the query asks for current_schema(),
// which follows the search path set there. Views are left out by the table type.
QStringList tablesOf(const QSqlDatabase& db)
{
    if (db.driverName() == QLatin1String("QSQLITE"))
        return db.tables();
    QStringList tables;
    QSqlQuery q(QStringLiteral("SELECT table_name FROM information_schema.tables "
                               "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'"),
                db);
    while (q.next())
        tables << q.value(0).toString();
    return tables;
}

// Every row of every table of the store, as sorted text lines.
QStringList rowsOf(const ConnectionParams& store)
{
    // Set before the store is opened, so that a store which cannot be opened does not pass for one
    // without rows. The callback clears it first.
    QStringList rows{QStringLiteral("cannot open ") + store.database};
    withStore(store, [&rows](const QSqlDatabase& db) {
        rows.clear();
        for (const QString& table : tablesOf(db)) {
            QSqlQuery q(QStringLiteral("SELECT * FROM \"%1\"").arg(table), db);
            while (q.next()) {
                // The table's name leads each line, so equal rows of two tables stay apart. NULL
                // is written as a word to differ from empty text, and the separator is a control
                // character that shop data is not expected to hold.
                QStringList values{table};
                for (int i = 0; i < q.record().count(); ++i)
                    values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
                rows << values.join(QChar(0x1f));
            }
        }
    });
    // A SELECT without ORDER BY promises no order, and a rebuilt store may return the same rows in
    // another one.
    rows.sort();
    return rows;
}

// The first column of every row the query returns, as text. The list is empty when the store
// cannot be opened or the query fails, so callers that need rows check for them.
QStringList column(const ConnectionParams& store, const QString& sql)
{
    QStringList values;
    withStore(store, [&](const QSqlDatabase& db) {
        QSqlQuery q(sql, db);
        while (q.next())
            values << q.value(0).toString();
    });
    return values;
}

// False both when the store cannot be opened and when the statement fails; the reason goes to the
// test's log.
bool run(const ConnectionParams& store, const QString& sql)
{
    bool done = false;
    withStore(store, [&](const QSqlDatabase& db) {
        QSqlQuery q(db);
        done = q.exec(sql);
        if (!done)
            qWarning() << sql << q.lastError().text();
    });
    return done;
}

ConnectionParams shopStore(const ShopFixture& shop)
{
    return shopStoreParams(*shop.settings);
}

ConnectionParams carStore(const ShopFixture& shop)
{
    return carStoreParams(*shop.settings);
}

// What a restore may leave behind: the rebuilt and saved files beside the
// stores, or on the server any database named after the shop's but its own.
QStringList leftovers(const ShopFixture& shop)
{
    QStringList found;
    if (!TestBackend::onServer()) {
        // A file shop has two files, and each can have its own rebuilt copy, saved original and
        // switch record.
        for (const ConnectionParams& store : {shopStore(shop), carStore(shop)})
            for (const QString& suffix : {QStringLiteral(".restoring"), QStringLiteral(".before-restore"), QStringLiteral(".restore-switch")})
                if (QFile::exists(store.database + suffix))
                    found << store.database + suffix;
        return found;
    }
    const QString live = shopStore(shop).database;
    // pg_database lists the databases of the whole server. One shop database holds both stores
    // there, so its name alone is enough to search by.
    for (const QString& name : column(shopStore(shop), QStringLiteral("SELECT datname FROM pg_database")))
        if (name.startsWith(live) && name != live)
            found << name;
    return found;
}

// The program's command line for the test's store: the file, or the server's database.
QStringList writerArguments(const ShopFixture& shop)
{
    const ConnectionParams store = shopStore(shop);
    // Matches what the writer program reads: the word QPSQL followed by a database name, or just a
    // file path.
    return TestBackend::onServer() ? QStringList{store.driver, store.database} : QStringList{store.database};
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Ends only this helper when the file cannot be opened. The bytes reach the file at the latest
    // when f is destroyed on return.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that is missing or unreadable gives the same empty result as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The archive's parts: its mark and header line, its payloads, its checksum line.
struct ArchiveParts {
    // The mark line with its newline, kept as bytes so that join can write it back unchanged.
    QByteArray head;
    // The second line, parsed. Tests edit it to make the header disagree with the payloads.
    QJsonObject header;
    // The stores' bytes one after the other, without the checksum line.
    QByteArray payloads;
};

// Cuts at the first two newlines only, since the payloads are binary and may hold more. The 72
// bytes taken off the end are the checksum line: 7 for "SHA256 ", 64 hex digits and a newline. It
// expects a whole archive as backup writes it.
ArchiveParts split(const QByteArray& bytes)
{
    const qsizetype markEnd = bytes.indexOf('\n') + 1;
    const qsizetype headerEnd = bytes.indexOf('\n', markEnd) + 1;
    return {bytes.left(markEnd), QJsonDocument::fromJson(bytes.mid(markEnd, headerEnd - markEnd)).object(),
            bytes.mid(headerEnd, bytes.size() - headerEnd - 72)};
}

// A file written as a backup would be, with a checksum that matches what it now holds.
QByteArray join(const ArchiveParts& parts)
{
    // Compact JSON holds no raw newline, so the header stays on one line and split can find its
    // end again. The checksum covers mark, header and payloads.
    const QByteArray content = parts.head + QJsonDocument(parts.header).toJson(QJsonDocument::Compact) + '\n' + parts.payloads;
    return content + "SHA256 " + QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex() + '\n';
}

// A second shop on the other backend: SQLite files beside a server shop, or
// the test's server beside a file shop.
std::unique_ptr<ShopFixture> shopOnTheOtherBackend()
{
    const QByteArray own = qgetenv("KOLVATUR_TEST_BACKEND");
    // The fixture reads this variable while it is being built, so the switch has to come before it
    // and the return to the old value after it. A variable that was not set is removed again
    // instead of being left empty.
    qputenv("KOLVATUR_TEST_BACKEND", TestBackend::onServer() ? "QSQLITE" : "QPSQL");
    auto other = std::make_unique<ShopFixture>();
    if (own.isEmpty())
        qunsetenv("KOLVATUR_TEST_BACKEND");
    else
        qputenv("KOLVATUR_TEST_BACKEND", own);
    return other;
}

struct Outcome {
    // The program's exit code, or -1 when it ended by a signal, so that a killed run cannot pass
    // for a success.
    int code;
    // All of standard output followed by all of standard error, not in the order in which they
    // were written.
    QString text;
};

// kolvatur-admin on the shop's configuration, run under `wrapper` (strace
// and its options) when one is given.
Outcome admin(const ShopFixture& shop, const QStringList& args, const QStringList& wrapper = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Each ShopFixture points this process's variable at its own folder, so with two shops the
    // last one built would win. Setting it for the child binds the run to the shop passed in.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), shop.path(QStringLiteral("config")));
    p.setProcessEnvironment(env);
    // With a wrapper, its first word is the program started; the rest of it, then the admin tool
    // and the tool's own arguments, follow as parameters.
    if (wrapper.isEmpty())
        p.start(QStringLiteral(KOLVATUR_ADMIN), args);
    else
        p.start(wrapper.first(), wrapper.mid(1) + QStringList{QStringLiteral(KOLVATUR_ADMIN)} + args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

// A store changed after its backup was taken, so a restore shows.
void changeBothStores(const ShopFixture& shop)
{
    // One change in each store, so a restore that replaced only one of the two would show.
    QVERIFY(run(shopStore(shop), QStringLiteral("UPDATE customer SET Name = 'Changed' WHERE idcust = 2")));
    QVERIFY(run(carStore(shop), QStringLiteral("DELETE FROM kolvaturParadox WHERE IdCust = (SELECT max(IdCust) FROM kolvaturParadox)")));
}

mode_t modeOf(const QString& path)
{
    struct stat st{};
    // The mask keeps the permission bits and drops the file type. A file that cannot be examined
    // gives 0.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A session of another workstation on the shop's database while it is open.
class OtherSession {
public:
    explicit OtherSession(const ConnectionParams& store) : m_name(QUuid::createUuid().toString())
    {
        // The local handle goes at the end of the constructor, but Qt keeps the connection open
        // under its name. That is what holds the session on the server.
        QSqlDatabase db = QSqlDatabase::addDatabase(store.driver, m_name);
        db.setDatabaseName(store.database);
        if (!db.open())
            qWarning() << "cannot connect" << db.lastError().text();
    }
    // No handle is left by now, so removing the name closes the connection and ends the session.
    ~OtherSession() { QSqlDatabase::removeDatabase(m_name); }

private:
    QString m_name;
};
}

// Most tests here follow one path: take a backup, change the stores, snapshot them with rowsOf,
// try a restore, then compare the rows and look for leftovers. Changing the stores after the
// backup matters, because otherwise a restore that should have been refused would bring back equal
// rows and go unseen. Tests tied to one backend skip themselves on the other.
class BackupTest : public QObject {
    Q_OBJECT

private slots:
    void restoreBringsBackEveryRowOfBothStores()
    {
        ShopFixture shop;
        const QStringList shopBefore = rowsOf(shopStore(shop));
        const QStringList carsBefore = rowsOf(carStore(shop));
        // Guards the comparisons below: two empty snapshots would be equal and prove nothing.
        QVERIFY(shopBefore.size() > 10);
        QVERIFY(!carsBefore.isEmpty());
        // Cyrillic text has to be among the rows, or a loss of encoding on the way through the
        // archive would go unnoticed.
        QVERIFY(shopBefore.join(QString()).contains(QRegularExpression(QStringLiteral("[А-Яа-я]"))));
        const QString archive = shop.path(QStringLiteral("shop.kbak"));
        int lastStep = 0;
        // The callback expects steps 1, 2, 3 and so on without a gap or repeat. A check that fails
        // inside it leaves only the callback, so the last step is compared once more afterwards.
        StoreBackup(*shop.settings).backup(archive, [&lastStep](int done, int total) {
            QCOMPARE(done, lastStep + 1);
            QCOMPARE(total, StoreBackup::backupSteps);
            lastStep = done;
        });
        QCOMPARE(lastStep, StoreBackup::backupSteps);

        QVERIFY(run(shopStore(shop), QStringLiteral("DELETE FROM orderAll WHERE idcust = 1")));
        QVERIFY(run(shopStore(shop), QStringLiteral("UPDATE customer SET Name = 'Changed' WHERE idcust = 2")));
        QVERIFY(run(carStore(shop), QStringLiteral("DELETE FROM kolvaturParadox")));
        // Makes sure that the changes can be seen in a snapshot before the restore is asked to
        // undo them.
        QVERIFY(rowsOf(shopStore(shop)) != shopBefore);

        lastStep = 0;
        StoreBackup(*shop.settings).restore(archive, [&lastStep](int done, int total) {
            QCOMPARE(done, lastStep + 1);
            QCOMPARE(total, StoreBackup::restoreSteps);
            lastStep = done;
        });
        QCOMPARE(lastStep, StoreBackup::restoreSteps);
        // Compared before the insert further down, which changes the restored store.
        QCOMPARE(rowsOf(shopStore(shop)), shopBefore);
        QCOMPARE(rowsOf(carStore(shop)), carsBefore);
        if (!TestBackend::onServer())
            QCOMPARE(column(shopStore(shop), QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
        QCOMPARE(leftovers(shop), QStringList());
        // The restored store numbers a new client after its last one.
        QVERIFY(run(shopStore(shop), QStringLiteral("INSERT INTO customer (Name) VALUES ('Новый')")));
        // The program opens the restored stores as its own.
        TDataModule3 dm(*shop.settings);
        QVERIFY(dm.ADOQuery1->active());
    }

    // A shop starting again on a new machine or server has no stores yet:
    // the restore makes them.
    void restoreMakesStoresThatAreGone()
    {
        ShopFixture shop;
        const QStringList shopBefore = rowsOf(shopStore(shop));
        const QStringList carsBefore = rowsOf(carStore(shop));
        const QString archive = shop.path(QStringLiteral("shop.kbak"));
        StoreBackup(*shop.settings).backup(archive);
        if (TestBackend::onServer()) {
            ConnectionParams server = shopStore(shop);
            // A database cannot be dropped from a connection to itself, so the statement is sent
            // through the server's "postgres" database.
            server.database = QStringLiteral("postgres");
            QVERIFY(run(server, QStringLiteral("DROP DATABASE \"%1\"").arg(shopStore(shop).database)));
        } else {
            // The folder goes with the store, so the restore has to make that again as well.
            QVERIFY(QDir(QFileInfo(shopStore(shop).database).absolutePath()).removeRecursively());
        }

        StoreBackup(*shop.settings).restore(archive);
        QCOMPARE(rowsOf(shopStore(shop)), shopBefore);
        QCOMPARE(rowsOf(carStore(shop)), carsBefore);
        QCOMPARE(leftovers(shop), QStringList());
    }

    // A workstation commits pairs of order lines while the backup runs: the
    // backup holds whole pairs 1..k, none torn, none missing.
    void backupWhileAWorkstationWritesHoldsOneCommittedState()
    {
        ShopFixture shop;
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QStringLiteral(STORE_WRITER), writerArguments(shop));
        // The writer speaks once its first pair is committed. Waiting for that word ensures that
        // the backup has at least one pair to hold.
        QVERIFY(writer.waitForReadyRead(30000));
        QVERIFY(writer.readAll().contains("writing"));
        const QString archive = shop.path(QStringLiteral("busy.kbak"));
        StoreBackup(*shop.settings).backup(archive);
        // The writer ends itself when a write fails, so finding it still running shows that the
        // backup did not make it give up.
        QCOMPARE(writer.state(), QProcess::Running);
        writer.kill();
        writer.waitForFinished();

        // Restored into a second shop, so the writer's later rows are not in the way.
        ShopFixture second;
        StoreBackup(*second.settings).restore(archive);
        // The numbers are bound as text, and the cast puts 10 after 9 instead of after 1.
        const QStringList numbers = column(shopStore(second),
            QStringLiteral("SELECT number FROM orderNow WHERE Firm = 'writer' ORDER BY CAST(number AS INTEGER), description"));
        QVERIFY(!numbers.isEmpty());
        QCOMPARE(numbers.size() % 2, 0);
        // Two rows for each number: i = 0 and 1 must give 1, i = 2 and 3 must give 2. A missing
        // pair or half shifts all that follow.
        for (int i = 0; i < numbers.size(); ++i)
            QCOMPARE(numbers[i].toInt(), i / 2 + 1);
        const QStringList halves = column(shopStore(second),
            QStringLiteral("SELECT count(*) FROM orderNow WHERE Firm = 'writer' GROUP BY description"));
        // One group for "first" and one for "second"; equal counts mean that no transaction was
        // copied by half.
        QCOMPARE(halves.size(), 2);
        QCOMPARE(halves[0], halves[1]);
    }

    // The expected words tell how far the file got: a file without the mark is refused as foreign,
    // while one with the mark goes on to the checksum.
    void refusedFilesLeaveTheStoresUntouched_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("text file") << "text" << "is not a Kolvatur backup";
        QTest::newRow("store's own copy without the backup's mark") << "bare" << "is not a Kolvatur backup";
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
        // Each case spoils a good archive in one way. The payload flip changes a single bit in the
        // middle of the file. The header flip turns "shop" into "sxop", which is still valid JSON,
        // so only the checksum can tell. The cut of 100 bytes takes the 72 of the checksum line
        // and 28 of the payloads.
        QByteArray bytes = readFile(archive);
        if (damage == QLatin1String("text"))
            bytes = "Dear shop,\nthis is a letter, not a backup.\n";
        else if (damage == QLatin1String("bare"))
            bytes = split(bytes).payloads;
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

        // Sets the live store apart from the backup, so a restore that went ahead would bring this
        // client back and fail the comparison.
        QVERIFY(run(shopStore(shop), QStringLiteral("DELETE FROM customer WHERE idcust = 6")));
        const QStringList shopBefore = rowsOf(shopStore(shop));
        const QStringList carsBefore = rowsOf(carStore(shop));
        try {
            StoreBackup(*shop.settings).restore(archive);
            QFAIL("the file was restored");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
            // Beyond the cause, the user has to be told that the shop's data is as it was.
            QVERIFY2(e.text().contains(QLatin1String("no store was changed")), qPrintable(e.text()));
        }
        QCOMPARE(rowsOf(shopStore(shop)), shopBefore);
        QCOMPARE(rowsOf(carStore(shop)), carsBefore);
        QCOMPARE(leftovers(shop), QStringList());
    }

    // A sound file of the other backend reaches the stores' check of the backend.
    void aBackupOfTheOtherBackendIsRefused()
    {
        if (!TestBackend::onServer())
            QSKIP("A server backup needs the test's PostgreSQL server; the .postgres run tries both ways");
        // Both shops live side by side. The backup and the restore are given their settings
        // directly, so it does not matter which shop the environment names.
        ShopFixture serverShop;
        const std::unique_ptr<ShopFixture> fileShop = shopOnTheOtherBackend();
        struct Way {
            ShopFixture* from;
            ShopFixture* into;
            QString message;
        };
        // Tries both directions, each archive being written by the shop that it is then refused
        // for not matching.
        for (const Way& way : {Way{fileShop.get(), &serverShop, QStringLiteral("is a backup of a shop on SQLite, and this shop's stores are on PostgreSQL")},
                               Way{&serverShop, fileShop.get(), QStringLiteral("is a backup of a shop on PostgreSQL, and this shop's stores are on SQLite")}}) {
            const QString archive = way.from->path(QStringLiteral("other.kbak"));
            StoreBackup(*way.from->settings).backup(archive);
            const QStringList before = rowsOf(shopStore(*way.into));
            try {
                StoreBackup(*way.into->settings).restore(archive);
                QFAIL("the backup of the other backend was restored");
            } catch (const DatabaseError& e) {
                QVERIFY2(e.text().contains(way.message), qPrintable(e.text()));
                QVERIFY2(e.text().contains(QLatin1String("no store was changed")), qPrintable(e.text()));
            }
            QCOMPARE(rowsOf(shopStore(*way.into)), before);
        }
    }

    // A file that passes its checksum can still hold a store that is not
    // sound: the rebuilt store is checked before the switch.
    void aBackupOfAnUnsoundStoreIsNotSwitchedIn_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("a table missing") << "drop-table" << "has no table";
        QTest::newRow("fewer rows than the backup counted") << "count" << "were restored";
        // The words after the colon come from pg_restore itself: its own error text has to reach
        // the user.
        QTest::newRow("a dump the server's tools cannot read") << "bad-dump" << "pg_restore failed: pg_restore: error: unsupported version";
    }
    void aBackupOfAnUnsoundStoreIsNotSwitchedIn()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        if (fault != QLatin1String("drop-table") && !TestBackend::onServer())
            QSKIP("Only a server backup counts rows and is read by pg_restore; a file store has its integrity check");
        ShopFixture source;
        // Dropped before the backup is taken, so the archive is a faithful copy with a valid
        // checksum and only the look at the rebuilt store can refuse it.
        if (fault == QLatin1String("drop-table"))
            QVERIFY(run(shopStore(source), QStringLiteral("DROP TABLE orderNow")));
        const QString archive = source.path(QStringLiteral("unsound.kbak"));
        StoreBackup(*source.settings).backup(archive);
        ArchiveParts parts = split(readFile(archive));
        if (fault == QLatin1String("count")) {
            // Values taken out of a JSON object are copies, so the changed count has to be put
            // back level by level: into the table list, then the schemas, then the header. One
            // more than the true count makes the restored store look a row short.
            QJsonObject rows = parts.header.value(QLatin1String("rows")).toObject();
            QJsonObject shopRows = rows.value(QLatin1String("public")).toObject();
            shopRows.insert(QStringLiteral("customer"), shopRows.value(QLatin1String("customer")).toInteger() + 1);
            rows.insert(QStringLiteral("public"), shopRows);
            parts.header.insert(QStringLiteral("rows"), rows);
        } else if (fault == QLatin1String("bad-dump")) {
            // A dump in pg_dump's custom format starts with a five-byte mark followed by its
            // version. Overwriting the version leaves a file that pg_restore recognises but
            // declines.
            parts.payloads.replace(5, 3, "\xff\xff\xff");
        }
        // The new checksum matches the altered content, so the restore gets past it to the check
        // under test.
        writeFile(archive, join(parts));

        ShopFixture shop;
        const QStringList before = rowsOf(shopStore(shop));
        try {
            StoreBackup(*shop.settings).restore(archive);
            QFAIL("the unsound backup was restored");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        }
        QCOMPARE(rowsOf(shopStore(shop)), before);
        QCOMPARE(leftovers(shop), QStringList());
    }

    // PostgreSQL will not rename a database others are connected to: the
    // restore says so, whether the session was there first or came while
    // the restore ran, and the half-done copy goes.
    void aRestoreIsRefusedWhileAnotherSessionHoldsTheStore_data()
    {
        QTest::addColumn<int>("connectAfterStep");
        // Steps are reported from 1 on, so with 0 the callback does not open a second session.
        QTest::newRow("connected before the restore") << 0;
        QTest::newRow("connects while the restore runs") << 3;
    }
    void aRestoreIsRefusedWhileAnotherSessionHoldsTheStore()
    {
        QFETCH(int, connectAfterStep);
        if (!TestBackend::onServer())
            QSKIP("A file store has no sessions the server counts");
        ShopFixture shop;
        const QString archive = shop.path(QStringLiteral("shop.kbak"));
        StoreBackup(*shop.settings).backup(archive);
        QVERIFY(run(shopStore(shop), QStringLiteral("DELETE FROM orderAll WHERE idcust = 6")));
        const QStringList before = rowsOf(shopStore(shop));
        const QStringList carsBefore = rowsOf(carStore(shop));
        // Optional, so that the session can begin either before the restore or inside its progress
        // callback.
        std::optional<OtherSession> other;
        if (connectAfterStep == 0)
            other.emplace(shopStore(shop));
        try {
            StoreBackup(*shop.settings).restore(archive, [&](int done, int) {
                if (done == connectAfterStep)
                    other.emplace(shopStore(shop));
            });
            QFAIL("the store was restored under another session");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.text().contains(QLatin1String("Close Kolvatur on every workstation before restoring: 1 session is connected")),
                     qPrintable(e.text()));
            QVERIFY2(e.text().contains(QLatin1String("no store was changed")), qPrintable(e.text()));
        }
        // Had the chosen step not been reached, no session would have been opened and the refusal
        // would have had another cause.
        QVERIFY(other.has_value());
        // Ends the session before the stores are read again.
        other.reset();
        QCOMPARE(rowsOf(shopStore(shop)), before);
        QCOMPARE(rowsOf(carStore(shop)), carsBefore);
        QCOMPARE(leftovers(shop), QStringList());
    }

    // A running Kolvatur goes on writing into the store file it opened, which
    // a restore puts aside: the restore is refused while one runs, and a
    // Kolvatur starting while a restore works is refused in turn.
    void aFileStoreOpenInKolvaturIsNotRestored()
    {
        if (TestBackend::onServer())
            QSKIP("A store on a server is checked by its sessions");
        ShopFixture shop;
        const QString archive = shop.path(QStringLiteral("shop.kbak"));
        StoreBackup(*shop.settings).backup(archive);
        // Two states are kept apart: this one must return after the allowed restore, while
        // "before", taken after the delete, must survive the refused one.
        const QStringList backedUp = rowsOf(shopStore(shop));
        QVERIFY(run(shopStore(shop), QStringLiteral("DELETE FROM orderAll WHERE idcust = 6")));
        const QStringList before = rowsOf(shopStore(shop));
        {
            // The data module stands for a running Kolvatur. The block around it ends its life,
            // and with that its hold on the store, before the restore is tried again.
            TDataModule3 running(*shop.settings);
            try {
                StoreBackup(*shop.settings).restore(archive);
                QFAIL("the store was restored under a running Kolvatur");
            } catch (const DatabaseError& e) {
                QVERIFY2(e.text().contains(QLatin1String("Close Kolvatur on every workstation before restoring: the store ")),
                         qPrintable(e.text()));
                // Checked at the end of the text because the store's path stands between the two
                // fixed parts of the message.
                QVERIFY2(e.text().endsWith(QLatin1String("is open; no store was changed")), qPrintable(e.text()));
            }
            QCOMPARE(rowsOf(shopStore(shop)), before);
            QCOMPARE(leftovers(shop), QStringList());
        }
        // Closed, it no longer stands in the way.
        StoreBackup(*shop.settings).restore(archive);
        QCOMPARE(rowsOf(shopStore(shop)), backedUp);
    }

    void kolvaturDoesNotStartOnAFileStoreBeingRestored()
    {
        if (TestBackend::onServer())
            QSKIP("A store on a server is checked by its sessions");
        ShopFixture shop;
        // Plays the part of a restore at work: it takes the same exclusive hold without touching
        // the stores.
        const StoreInUse restoring(QStringLiteral("Restore"), shopStore(shop), StoreInUse::Mode::Exclusive);
        try {
            TDataModule3 dm(*shop.settings);
            QFAIL("Kolvatur opened a store being restored");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.text().contains(QLatin1String("is being restored; start Kolvatur again when the restore has ended")),
                     qPrintable(e.text()));
        }
    }

    void aMissingServerProgramIsNamed_data()
    {
        QTest::addColumn<bool>("restoring");
        QTest::addColumn<QString>("program");
        QTest::newRow("backup") << false << "pg_dump";
        QTest::newRow("restore") << true << "pg_restore";
    }
    void aMissingServerProgramIsNamed()
    {
        QFETCH(bool, restoring);
        QFETCH(QString, program);
        if (!TestBackend::onServer())
            QSKIP("A file store is copied without the PostgreSQL client programs");
        ShopFixture shop;
        const QString archive = shop.path(QStringLiteral("shop.kbak"));
        // The archive needs pg_dump, so it is made while PATH is still whole.
        if (restoring)
            StoreBackup(*shop.settings).backup(archive);
        const QStringList before = rowsOf(shopStore(shop));
        const QByteArray path = qgetenv("PATH");
        // Nothing is put at this path, so no program can be found by name. The rows are still
        // readable, since Qt's driver talks to the server itself.
        qputenv("PATH", shop.path(QStringLiteral("empty")).toUtf8());
        try {
            if (restoring)
                StoreBackup(*shop.settings).restore(archive);
            else
                StoreBackup(*shop.settings).backup(archive);
            // Put back before QFAIL, which returns at once; the catch block does the same ahead of
            // its checks. Otherwise later tests would run without their programs.
            qputenv("PATH", path);
            QFAIL("the work was done without the program");
        } catch (const DatabaseError& e) {
            qputenv("PATH", path);
            QVERIFY2(e.text().contains(QStringLiteral("The program %1 was not found").arg(program)), qPrintable(e.text()));
        }
        // In the restore row the archive was made beforehand and must still be there; in the
        // backup row the failed attempt must not have left one.
        QCOMPARE(QFile::exists(archive), restoring);
        QCOMPARE(rowsOf(shopStore(shop)), before);
        QCOMPARE(leftovers(shop), QStringList());
    }

    void theAdminToolBacksUpAndRestores()
    {
        ShopFixture shop;
        const QString archive = shop.path(QStringLiteral("admin.kbak"));
        const QStringList before = rowsOf(shopStore(shop));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), shop.path(QStringLiteral("config")));
        // Hides the helper of the same name within this test and returns a pair, which std::tie
        // can assign to code and text again for the later runs.
        const auto admin = [&env](const QStringList& args) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(KOLVATUR_ADMIN), args);
            p.waitForFinished(60000);
            return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
        };
        auto [code, text] = admin({QStringLiteral("backup"), archive});
        QVERIFY2(code == 0, qPrintable(text));
        QVERIFY(run(shopStore(shop), QStringLiteral("DELETE FROM customer WHERE idcust = 6")));
        std::tie(code, text) = admin({QStringLiteral("restore"), archive});
        QVERIFY2(code == 0, qPrintable(text));
        QCOMPARE(rowsOf(shopStore(shop)), before);

        writeFile(archive, "not a backup");
        std::tie(code, text) = admin({QStringLiteral("restore"), archive});
        // Exactly 1, the tool's answer to a refusal it has reported, and not the code of a crash.
        QCOMPARE(code, 1);
        QVERIFY2(text.contains(QLatin1String("is not a Kolvatur backup")), qPrintable(text));
    }

    // A store folder shared by the administrator and a clerk's login: the
    // lock file the administrator made is not writable for the clerk, whose
    // programs must hold the lock all the same.
    void aClerkCannotWriteTheLockFileAndIsLockedAllTheSame()
    {
        if (TestBackend::onServer())
            QSKIP("A store on a server is checked by its sessions");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        // Only root may change to another user id, and setpriv is the program that does it here.
        if (::geteuid() != 0 || setpriv.isEmpty())
            QSKIP("Running as another login needs root and setpriv");
        ShopFixture shop;
        const QString mark = StoreInUse::markFile(shopStore(shop).database);
        const StoreInUse restoring(QStringLiteral("Restore"), shopStore(shop), StoreInUse::Mode::Exclusive);
        // Leaves the lock file readable for everyone and writable for its owner alone, which is
        // the situation the clerk's program has to cope with.
        QVERIFY(::chmod(QFile::encodeName(mark).constData(), 0644) == 0);
        // Temporary folders are made for their owner only. The walk opens every folder from the
        // lock file's up to, but not including, the system's temporary folder, so that the other
        // login can reach the stores.
        for (QString dir = QFileInfo(mark).absolutePath(); dir.startsWith(QDir::tempPath() + QLatin1Char('/')); dir = QFileInfo(dir).absolutePath())
            QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0755) == 0);
        // The clerk's run reads the shop's settings from here, so this folder has to be open to it
        // too.
        QVERIFY(::chmod(QFile::encodeName(shop.path(QStringLiteral("config"))).constData(), 0755) == 0);
        const Outcome clerk = admin(shop, {QStringLiteral("init")},
                                    {setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")});
        QCOMPARE(clerk.code, 1);
        // The wording matters as much as the code: a run that merely failed for lack of permission
        // would also end with an error.
        QVERIFY2(clerk.text.contains(QLatin1String("is being restored")), qPrintable(clerk.text));
    }

    // Every program that writes the stores holds their lock: while a restore
    // works, the admin commands that write are refused as Kolvatur is.
    void writersAreRefusedWhileARestoreWorks_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("init") << QStringList{QStringLiteral("init")};
        QTest::newRow("init-demo") << QStringList{QStringLiteral("init-demo")};
        // The test makes no file of this name: the refusal has to come before the tool needs one.
        QTest::newRow("import-cars") << QStringList{QStringLiteral("import-cars"), QStringLiteral("OLDCARS.DB")};
    }
    void writersAreRefusedWhileARestoreWorks()
    {
        QFETCH(QStringList, command);
        if (TestBackend::onServer())
            QSKIP("A store on a server is checked by its sessions");
        ShopFixture shop;
        const QStringList before = rowsOf(carStore(shop));
        // Held until the test returns, so it is in force for the whole run of the admin command.
        const StoreInUse restoring(QStringLiteral("Restore"), shopStore(shop), StoreInUse::Mode::Exclusive);
        const Outcome outcome = admin(shop, command);
        QCOMPARE(outcome.code, 1);
        QVERIFY2(outcome.text.contains(QLatin1String("is being restored")), qPrintable(outcome.text));
        QCOMPARE(rowsOf(carStore(shop)), before);
    }

    // A program that opened a store without the lock and has a transaction
    // open would commit into the file the switch puts aside: the restore
    // waits for SQLite's own exclusive lock and, not getting it, changes nothing.
    void aRestoreIsRefusedWhileAnotherProgramWritesAStore()
    {
        if (TestBackend::onServer())
            QSKIP("A store on a server is checked by its sessions");
        ShopFixture shop;
        const QString archive = shop.path(QStringLiteral("shop.kbak"));
        StoreBackup(*shop.settings).backup(archive);
        const QStringList shopBefore = rowsOf(shopStore(shop));
        {
            // Opened through Qt alone, without StoreInUse, so Kolvatur's own lock knows nothing of
            // this writer.
            QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign-writer"));
            writer.setDatabaseName(carStore(shop).database);
            QVERIFY(writer.open());
            QVERIFY(writer.transaction());
            QSqlQuery q(writer);
            // SQLite's plain BEGIN takes no lock yet. It is this first write that makes the open
            // transaction stand in the way of the restore.
            QVERIFY(q.exec(QStringLiteral("DELETE FROM kolvaturParadox")));
            try {
                StoreBackup(*shop.settings).restore(archive);
                QFAIL("the store was switched under an open transaction");
            } catch (const DatabaseError& e) {
                QVERIFY2(e.text().contains(QLatin1String("Another program is writing to the store")), qPrintable(e.text()));
                QVERIFY2(e.text().contains(QLatin1String("no store was changed")), qPrintable(e.text()));
            }
            // The refused restore must have left the writer able to finish its work.
            QVERIFY(writer.commit());
        }
        // Comes after the block, when the handle and the query on this connection are gone.
        QSqlDatabase::removeDatabase(QStringLiteral("foreign-writer"));
        // The writer's work went into the live store, not into one put aside.
        QCOMPARE(column(carStore(shop), QStringLiteral("SELECT count(*) FROM kolvaturParadox")), QStringList{QStringLiteral("0")});
        QCOMPARE(rowsOf(shopStore(shop)), shopBefore);
        QCOMPARE(leftovers(shop), QStringList());
    }

    // Killed at each rename of the switch, the restore leaves a record:
    // Kolvatur and the admin's writers refuse the stores, and the next
    // restore finishes the switch so both stores come from the backup.
    void anInterruptedSwitchIsFinishedByTheNextRestore_data()
    {
        QTest::addColumn<int>("killAtRename");
        // Each of the two stores is switched with two renames, which gives four moments to stop
        // at.
        for (int n = 1; n <= 4; ++n)
            QTest::addRow("killed at rename %d", n) << n;
    }
    void anInterruptedSwitchIsFinishedByTheNextRestore()
    {
        QFETCH(int, killAtRename);
        if (TestBackend::onServer())
            QSKIP("The server switches its databases in one transaction");
        // Declares the variable "strace" that the command below starts.
        REQUIRE_STRACE(strace);
        ShopFixture shop;
        const QString archive = shop.path(QStringLiteral("shop.kbak"));
        StoreBackup(*shop.settings).backup(archive);
        const QStringList shopBackedUp = rowsOf(shopStore(shop));
        const QStringList carsBackedUp = rowsOf(carStore(shop));
        changeBothStores(shop);

        // strace follows child processes, throws its own log away and sends SIGKILL at the rename
        // with the chosen number. The restore gets no chance to tidy up, as in a power cut or a
        // forced stop.
        const Outcome killed = admin(shop, {QStringLiteral("restore"), archive},
                                     {strace, QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                                      QStringLiteral("inject=rename:signal=KILL:when=%1").arg(killAtRename)});
        // Any value but zero will do, since a run stopped by a signal has no exit code of its own
        // to expect.
        QVERIFY2(killed.code != 0, qPrintable(killed.text));
        // The record is what tells later programs that the pair may be half switched, so it must
        // be on disk before the first rename.
        QVERIFY(QFile::exists(StoreInUse::switchRecord(shopStore(shop).database)));
        try {
            TDataModule3 dm(*shop.settings);
            QFAIL("Kolvatur started on a half switched pair of stores");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.text().contains(QLatin1String("was interrupted before both stores were switched")), qPrintable(e.text()));
        }
        // The admin tool has to refuse as well; "init" writes to the stores and could otherwise
        // work on a mixed pair.
        const Outcome init = admin(shop, {QStringLiteral("init")});
        QCOMPARE(init.code, 1);
        QVERIFY2(init.text.contains(QLatin1String("was interrupted")), qPrintable(init.text));

        // The same command without strace. It starts from whatever the killed run left and must
        // end with both stores from the backup.
        const Outcome again = admin(shop, {QStringLiteral("restore"), archive});
        QVERIFY2(again.code == 0, qPrintable(again.text));
        QCOMPARE(rowsOf(shopStore(shop)), shopBackedUp);
        QCOMPARE(rowsOf(carStore(shop)), carsBackedUp);
        // The switch record counts as a leftover, so an empty list also shows that the stores are
        // free to open again.
        QCOMPARE(leftovers(shop), QStringList());
        TDataModule3 dm(*shop.settings);
        QVERIFY(dm.ADOQuery1->active());
    }

    // A rename of the switch fails (the first store's two, or the second
    // store's): the stores switched are put back, so both stay as they were.
    void aFailedSwitchPutsBackTheStoresSwitched_data()
    {
        QTest::addColumn<int>("failAtRename");
        // The row's number picks the rename that fails; the renames before it have already taken
        // effect and need undoing.
        for (int n = 1; n <= 4; ++n)
            QTest::addRow("rename %d fails", n) << n;
    }
    void aFailedSwitchPutsBackTheStoresSwitched()
    {
        QFETCH(int, failAtRename);
        if (TestBackend::onServer())
            QSKIP("The server switches its databases in one transaction");
        REQUIRE_STRACE(strace);
        ShopFixture shop;
        const QString archive = shop.path(QStringLiteral("shop.kbak"));
        StoreBackup(*shop.settings).backup(archive);
        changeBothStores(shop);
        const QStringList shopBefore = rowsOf(shopStore(shop));
        const QStringList carsBefore = rowsOf(carStore(shop));

        // Only the rename with this number returns an input/output error. Later ones work, so the
        // renames that put the stores back can succeed.
        const Outcome failed = admin(shop, {QStringLiteral("restore"), archive},
                                     {strace, QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                                      QStringLiteral("inject=rename:error=EIO:when=%1").arg(failAtRename)});
        // Unlike the killed run, this one lives to report its failure, so the exact code and the
        // message can be asked for.
        QCOMPARE(failed.code, 1);
        QVERIFY2(failed.text.contains(QLatin1String("no store was changed")), qPrintable(failed.text));
        QCOMPARE(rowsOf(shopStore(shop)), shopBefore);
        QCOMPARE(rowsOf(carStore(shop)), carsBefore);
        QCOMPARE(leftovers(shop), QStringList());
        // Opening the stores shows that no switch record was left to keep Kolvatur from starting.
        TDataModule3 dm(*shop.settings);
        QVERIFY(dm.ADOQuery1->active());
    }

    // A client and a car of his are added while the backup copies: the
    // backup holds both or neither, never the car alone.
    void aBackupHoldsBothStoresFromOneMoment()
    {
        if (TestBackend::onServer())
            QSKIP("A server backup is one pg_dump run from one snapshot");
        ShopFixture shop;
        const QString archive = shop.path(QStringLiteral("moment.kbak"));
        StoreBackup(*shop.settings).backup(archive, [&shop](int done, int) {
            // Acts once, after the first step, when the backup has begun but is not finished.
            if (done != 1)
                return;
            // Without waiting: the backup may hold the stores still.
            for (const auto& [store, sql] : {std::pair{shopStore(shop), QStringLiteral("INSERT INTO customer (Idcust, Name) VALUES (900, 'Поздний')")},
                                             std::pair{carStore(shop), QStringLiteral("INSERT INTO kolvaturParadox (IdCust) VALUES (900)")}}) {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("late"));
                db.setDatabaseName(store.database);
                // The callback runs inside the backup, which cannot let go of a store until the
                // callback returns. Waiting for a lock here would only lose time, so a blocked
                // insert fails at once and its result is ignored.
                db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
                if (db.open())
                    QSqlQuery(db).exec(sql);
                // Lets go of the handle so that the name "late" can be removed and used again for
                // the second store.
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(QStringLiteral("late"));
            }
        });
        ShopFixture second;
        StoreBackup(*second.settings).restore(archive);
        const QStringList owners = column(carStore(second), QStringLiteral("SELECT count(*) FROM kolvaturParadox WHERE IdCust = 900"));
        const QStringList clients = column(shopStore(second), QStringLiteral("SELECT count(*) FROM customer WHERE Idcust = 900"));
        // Compares "no such client" with "no such car". Two zeros agree and so do two ones; a car
        // without its client, or a client without his car, does not.
        QCOMPARE(owners.value(0) == QLatin1String("0"), clients.value(0) == QLatin1String("0"));
    }

    // A backup whose car store holds a car of no client is not restored:
    // the next client numbered would get it.
    void aBackupWithACarOfNoClientIsNotRestored()
    {
        if (TestBackend::onServer())
            QSKIP("A server backup is checked by its row counts");
        ShopFixture source;
        // No matching client is added to the shop store, which makes this the one stray car that
        // the message counts.
        QVERIFY(run(carStore(source), QStringLiteral("INSERT INTO kolvaturParadox (IdCust) VALUES (900)")));
        const QString archive = source.path(QStringLiteral("stray.kbak"));
        // Taking the backup succeeds; it is the restore that compares the two stores.
        StoreBackup(*source.settings).backup(archive);
        ShopFixture shop;
        const QStringList before = rowsOf(carStore(shop));
        try {
            StoreBackup(*shop.settings).restore(archive);
            QFAIL("a car of no client was restored");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.text().contains(QLatin1String("holds 1 cars of clients its shop store does not have")), qPrintable(e.text()));
        }
        QCOMPARE(rowsOf(carStore(shop)), before);
        QCOMPARE(leftovers(shop), QStringList());
    }

    // A backup written over a store would replace it with the archive.
    void aBackupIsNotWrittenOverAStore_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("the shop store") << "shop";
        QTest::newRow("the car store") << "cars";
        QTest::newRow("the shop store's journal") << "journal";
        QTest::newRow("the lock beside the shop store") << "inuse";
        QTest::newRow("a link to the car store") << "link";
        QTest::newRow("the shop store by another path") << "dotted";
    }
    void aBackupIsNotWrittenOverAStore()
    {
        QFETCH(QString, target);
        if (TestBackend::onServer())
            QSKIP("A store on a server has no file");
        ShopFixture shop;
        const QString shopFile = shopStore(shop).database;
        const QString carFile = carStore(shop).database;
        // Starts from the store's own path, and each case then leads back to a store or one of its
        // companion files. The dotted path leaves the folder and enters it again, as in
        // /t/data/./../data/shop for /t/data/shop, so comparing the paths as text would miss it.
        QString file = target == QLatin1String("cars") ? carFile : shopFile;
        if (target == QLatin1String("journal"))
            file += QStringLiteral("-journal");
        else if (target == QLatin1String("inuse"))
            file = StoreInUse::markFile(shopFile);
        else if (target == QLatin1String("link")) {
            file = shop.path(QStringLiteral("link.kbak"));
            QVERIFY(QFile::link(carFile, file));
        } else if (target == QLatin1String("dotted"))
            file = QFileInfo(shopFile).absolutePath() + QStringLiteral("/./../") + QFileInfo(QFileInfo(shopFile).absolutePath()).fileName()
                   + QLatin1Char('/') + QFileInfo(shopFile).fileName();
        // Bytes and not rows are compared afterwards: the files must not have been written to at
        // all.
        const QByteArray shopBytes = readFile(shopFile);
        const QByteArray carBytes = readFile(carFile);
        try {
            StoreBackup(*shop.settings).backup(file);
            QFAIL("the backup was written over a store");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.text().contains(QLatin1String("or one of its files; write the backup under another name")), qPrintable(e.text()));
        }
        QCOMPARE(readFile(shopFile), shopBytes);
        QCOMPARE(readFile(carFile), carBytes);
    }

    // A file put in place of the archive after it was checked is not read:
    // the restore goes on from the file it checked.
    void aRestoreReadsTheFileItChecked()
    {
        if (TestBackend::onServer())
            QSKIP("The server's restore reports its first step only after it has read the dump out, so no swap can come between");
        ShopFixture other;
        // Gives every client of the other shop the same name, so its archive is easy to tell from
        // this shop's.
        QVERIFY(run(shopStore(other), QStringLiteral("UPDATE customer SET Name = 'Подмена'")));
        const QString swapped = other.path(QStringLiteral("other.kbak"));
        StoreBackup(*other.settings).backup(swapped);

        ShopFixture shop;
        const QString archive = shop.path(QStringLiteral("shop.kbak"));
        StoreBackup(*shop.settings).backup(archive);
        const QStringList backedUp = rowsOf(shopStore(shop));
        changeBothStores(shop);
        StoreBackup(*shop.settings).restore(archive, [&](int done, int) {
            // By the first step the archive has been checked. From here on its name leads to
            // another archive that is sound as well, so no checksum would catch the change.
            if (done == 1)
                QVERIFY(QFile::remove(archive) && QFile::copy(swapped, archive));
        });
        QCOMPARE(rowsOf(shopStore(shop)), backedUp);
    }

    // The backup holds the whole customer list: no one else may read it. A
    // restored store keeps the mode and owner the live one had.
    void backupsAreTheOwnersAndRestoredStoresKeepTheirModeAndOwner()
    {
        if (TestBackend::onServer())
            QSKIP("A store on a server has no file mode");
        ShopFixture shop;
        // Under this mask an ordinary new file would be readable by everyone, so the 0600 below
        // has to come from the backup itself. The old mask is put back because it applies to the
        // whole process.
        const mode_t oldMask = ::umask(022);
        const QString archive = shop.path(QStringLiteral("shop.kbak"));
        StoreBackup(*shop.settings).backup(archive);
        ::umask(oldMask);
        QCOMPARE(modeOf(archive), mode_t(0600));

        const QString shopFile = shopStore(shop).database;
        const QString carFile = carStore(shop).database;
        // The two stores get different modes, so a restore that gave both the same one would be
        // noticed.
        QVERIFY(::chmod(QFile::encodeName(shopFile).constData(), 0660) == 0);
        QVERIFY(::chmod(QFile::encodeName(carFile).constData(), 0600) == 0);
        // Only root may give a file away, so the owner is tested when the run has that right and
        // left out otherwise.
        const bool root = ::geteuid() == 0;
        if (root)
            QVERIFY(::chown(QFile::encodeName(shopFile).constData(), 65534, 65534) == 0);
        StoreBackup(*shop.settings).restore(archive);
        QCOMPARE(modeOf(shopFile), mode_t(0660));
        QCOMPARE(modeOf(carFile), mode_t(0600));
        if (root) {
            struct stat st{};
            QVERIFY(::stat(QFile::encodeName(shopFile).constData(), &st) == 0);
            QCOMPARE(st.st_uid, uid_t(65534));
            QCOMPARE(st.st_gid, gid_t(65534));
        }
    }

    // The rebuilt files are on the disk before they take the stores' names,
    // and the names are on the disk before the old stores are dropped.
    void theSwitchIsSyncedBeforeTheOldStoresGo()
    {
        if (TestBackend::onServer())
            QSKIP("The server syncs its own databases");
        REQUIRE_STRACE(strace);
        ShopFixture shop;
        const QString archive = shop.path(QStringLiteral("shop.kbak"));
        StoreBackup(*shop.settings).backup(archive);
        const QString trace = shop.path(QStringLiteral("trace"));
        // The -y option prints the path behind each file descriptor in angle brackets. The checks
        // below need it to see which file or folder a sync was for.
        const Outcome outcome = admin(shop, {QStringLiteral("restore"), archive},
                                      {strace, QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-o"), trace,
                                       QStringLiteral("-e"), QStringLiteral("trace=fsync,fdatasync,rename,unlink")});
        QVERIFY2(outcome.code == 0, qPrintable(outcome.text));
        const QStringList calls = QString::fromUtf8(readFile(trace)).split(QLatin1Char('\n'));
        // Returns the first line from "from" up to, not including, "to" that holds all the parts,
        // or -1. A negative start also gives -1, so a search that builds on a failed one fails too
        // instead of starting over at the top.
        const auto find = [&calls](int from, int to, const QStringList& parts) {
            for (int i = from; i >= 0 && i < to && i < calls.size(); ++i)
                if (std::all_of(parts.begin(), parts.end(), [&](const QString& part) { return calls[i].contains(part); }))
                    return i;
            return -1;
        };
        const int end = int(calls.size());
        // Matches both fsync( and fdatasync(, as either puts a file's contents on the disk.
        const QString sync = QStringLiteral("sync(");
        for (const QString& store : {shopStore(shop).database, carStore(shop).database}) {
            const int fileSynced = find(0, end, {sync, QStringLiteral("<%1.restoring>").arg(store)});
            const int renamed = find(0, end, {QStringLiteral("rename(\"%1.restoring\"").arg(store)});
            // Only an unlink that succeeded counts, and only after the rename: an attempt to clear
            // away a file that was not there proves nothing.
            const int dropped = find(renamed, end, {QStringLiteral("unlink(\"%1.before-restore\"").arg(store), QStringLiteral(") = 0")});
            QVERIFY2(fileSynced >= 0 && renamed > fileSynced, qPrintable(store));
            QVERIFY2(dropped > renamed, qPrintable(store));
            // A rename is lasting once the folder holding the name is synced, so a sync of the
            // folder itself has to lie between the rename and the removal of the old store.
            QVERIFY2(find(renamed, dropped, {sync, QStringLiteral("<%1>").arg(QFileInfo(store).absolutePath())}) > renamed, qPrintable(store));
        }
    }

    // Refusals a damaged file cannot reach, in files whose checksum matches.
    void soundFilesOfUnsoundContentAreRefused_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("a format this program does not know") << "format" << "of a format this program does not know";
        QTest::newRow("a store longer than the header says") << "size" << "contents do not match its header";
        QTest::newRow("no car store") << "payload" << "holds no cars store";
        QTest::newRow("a shop store failing its integrity check") << "integrity" << "The backup's shop store is damaged";
    }
    void soundFilesOfUnsoundContentAreRefused()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        if (TestBackend::onServer())
            QSKIP("A server backup holds one dump, checked by pg_restore and its row counts");
        ShopFixture shop;
        const QString archive = shop.path(QStringLiteral("shop.kbak"));
        StoreBackup(*shop.settings).backup(archive);
        ArchiveParts parts = split(readFile(archive));
        QJsonArray stores = parts.header.value(QLatin1String("stores")).toArray();
        // The shop store is first in the list and the car store second. The payloads lie in the
        // same order.
        QJsonObject shopPart = stores[0].toObject();
        QJsonObject carPart = stores[1].toObject();
        const qint64 shopSize = shopPart.value(QLatin1String("size")).toInteger();
        if (fault == QLatin1String("format")) {
            // The header otherwise stays as it was, so the format number alone must lead to the
            // refusal.
            parts.header.insert(QStringLiteral("format"), 2);
        } else if (fault == QLatin1String("size")) {
            // The header now counts one byte more for the car store than the archive holds.
            carPart.insert(QStringLiteral("size"), carPart.value(QLatin1String("size")).toInteger() + 1);
        } else if (fault == QLatin1String("payload")) {
            // The bytes are all there, but no entry is called "cars" any more.
            carPart.insert(QStringLiteral("name"), QStringLiteral("autos"));
        } else if (fault == QLatin1String("integrity")) {
            // Every page after the first two of the shop store scrambled: the
            // tables' pages no longer hold what the schema says.
            for (qint64 i = 2 * 4096; i < shopSize; i += 97)
                parts.payloads[i] = char(parts.payloads[i] ^ 0x5a);
        }
        // The two parts were edited as copies and have to be put back into the list, and the list
        // into the header, before the file is written.
        stores[0] = shopPart;
        stores[1] = carPart;
        parts.header.insert(QStringLiteral("stores"), stores);
        writeFile(archive, join(parts));
        // Done after the backup, so that a restore which went ahead would show in the rows.
        changeBothStores(shop);
        const QStringList shopBefore = rowsOf(shopStore(shop));
        const QStringList carsBefore = rowsOf(carStore(shop));
        try {
            StoreBackup(*shop.settings).restore(archive);
            QFAIL("the file was restored");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        }
        QCOMPARE(rowsOf(shopStore(shop)), shopBefore);
        QCOMPARE(rowsOf(carStore(shop)), carsBefore);
        QCOMPARE(leftovers(shop), QStringList());
    }

    // A backup that cannot be written to its end (a full disk) leaves the
    // earlier backup of that name as it was, and no part-written file.
    void aBackupThatCannotBeWrittenLeavesTheEarlierOne()
    {
        if (TestBackend::onServer())
            QSKIP("Tried on file stores; the archive is written the same way for both");
        REQUIRE_STRACE(strace);
        ShopFixture shop;
        // A folder of its own, so that the listing at the end shows the archive and whatever the
        // failed run left, and nothing else.
        QDir().mkpath(shop.path(QStringLiteral("backups")));
        const QString archive = shop.path(QStringLiteral("backups/shop.kbak"));
        StoreBackup(*shop.settings).backup(archive);
        const QByteArray earlier = readFile(archive);
        // Makes the second backup's content differ from the first, so an archive that had been
        // replaced would not compare equal.
        changeBothStores(shop);
        // The first write (the file's mark) goes through; the next ones find the disk full.
        const Outcome full = admin(shop, {QStringLiteral("backup"), archive},
                                   {strace, QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                                    QStringLiteral("inject=write:error=ENOSPC:when=2+")});
        QCOMPARE(full.code, 1);
        QCOMPARE(readFile(archive), earlier);
        // Hidden files are listed as well, since a part-written file may carry a name that starts
        // with a dot.
        QCOMPARE(QDir(shop.path(QStringLiteral("backups"))).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("shop.kbak")});
    }

    // The clerk's menu command, while the program holds its stores open.
    void theMenuCommandWritesABackupWhileTheProgramRuns()
    {
        ShopFixture shop;
        QVERIFY(Startup::createAll(*shop.settings));
        Form1->Timer1->stop();
        Form2->show();
        const QString archive = shop.path(QStringLiteral("menu.kbak"));
        // Has to exist before the action is triggered: the dialogs are modal, and trigger() does
        // not return until they have been answered.
        ModalAnswerer answerer;
        answerer.setDialogHandler([&archive](QWidget* w) {
            if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
                FileDialogChoice::type(dialog, archive);
                // QFileDialog declares accept() as protected, while in QDialog it is public. The
                // call is virtual, so the file dialog's own version still runs.
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        auto* action = Form2->findChild<QAction*>(QStringLiteral("BackupMenu"));
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("Резервная копия..."));
        action->trigger();
        // One message box, the one that reports where the backup was written; an error or a
        // question would change the count or the text.
        QCOMPARE(answerer.count(), 1);
        QVERIFY(answerer.lastText().contains(QDir::toNativeSeparators(archive)));
        // Closes the program's stores before a second shop is set up and the archive is restored
        // into it.
        Startup::destroyAll();

        ShopFixture second;
        StoreBackup(*second.settings).restore(archive);
        QCOMPARE(rowsOf(shopStore(second)), rowsOf(shopStore(shop)));
    }

    // The clerk's save dialog allows any name: a store's is refused before
    // anything is written.
    void theMenuCommandRefusesAStoreAsItsTarget()
    {
        if (TestBackend::onServer())
            QSKIP("A store on a server has no file");
        ShopFixture shop;
        QVERIFY(Startup::createAll(*shop.settings));
        Form1->Timer1->stop();
        Form2->show();
        const QString store = shopStore(shop).database;
        const QByteArray before = readFile(store);
        // A name the dialog's filter shows, that is the store all the same.
        const QString target = shop.path(QStringLiteral("store.kbak"));
        // The link already exists as a file name but leads to the live store, so writing to it
        // would overwrite the shop's data.
        QVERIFY(QFile::link(store, target));
        ModalAnswerer answerer;
        bool chosen = false;
        answerer.setDialogHandler([&target, &chosen](QWidget* w) {
            if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
                // The target exists, so the dialog would ask about replacing it. That question
                // would be one more box in the way of the refusal under test.
                dialog->setOption(QFileDialog::DontConfirmOverwrite);
                FileDialogChoice::type(dialog, target);
                // Only noted here, because a check inside the callback would not end the test. It
                // tells a refused store apart from a name that the dialog did not take.
                chosen = dialog->selectedFiles() == QStringList{target};
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        Form2->findChild<QAction*>(QStringLiteral("BackupMenu"))->trigger();
        // The results are gathered and the program is closed before anything is checked: a failed
        // check returns at once and would leave the windows and stores open for the next test.
        const int boxes = answerer.count();
        const QString said = answerer.lastText();
        Startup::destroyAll();
        QCOMPARE(readFile(store), before);
        QVERIFY2(chosen, "the file dialog did not take the typed name");
        QCOMPARE(boxes, 1);
        QVERIFY2(said.contains(QStringLiteral("это хранилище")), qPrintable(said));
    }
};

KOLVATUR_TEST_MAIN(BackupTest)
#include "tst_backup.moc"
