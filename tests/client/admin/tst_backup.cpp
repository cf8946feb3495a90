// Backup and restore of both stores: a backup taken while a workstation
// writes holds one committed state, a restore brings back every row, and a
// damaged or foreign file is refused with the stores untouched.
#include "DatabaseError.h"
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "ShopFixture.h"
#include "Startup.h"
#include "StoreBackup.h"
#include "StoreInUse.h"
#include "TestBackend.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <memory>
#include <optional>

namespace {
// A store of the test's backend, opened for one look and closed again: the
// file, or the database on the test's server (libpq's environment says
// where) with the store's schema first in the search path.
template <typename Work>
void withStore(const ConnectionParams& store, Work work)
{
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(store.driver, name);
        db.setDatabaseName(store.database);
        if (store.driver == QLatin1String("QSQLITE"))
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            if (!store.schema.isEmpty())
                QSqlQuery(db).exec(QStringLiteral("SET search_path TO \"%1\"").arg(store.schema));
            work(db);
        } else {
            qWarning() << "cannot open" << store.database << db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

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
    QStringList rows{QStringLiteral("cannot open ") + store.database};
    withStore(store, [&rows](const QSqlDatabase& db) {
        rows.clear();
        for (const QString& table : tablesOf(db)) {
            QSqlQuery q(QStringLiteral("SELECT * FROM \"%1\"").arg(table), db);
            while (q.next()) {
                QStringList values{table};
                for (int i = 0; i < q.record().count(); ++i)
                    values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
                rows << values.join(QChar(0x1f));
            }
        }
    });
    rows.sort();
    return rows;
}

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
        for (const ConnectionParams& store : {shopStore(shop), carStore(shop)})
            for (const QString& suffix : {QStringLiteral(".restoring"), QStringLiteral(".before-restore")})
                if (QFile::exists(store.database + suffix))
                    found << store.database + suffix;
        return found;
    }
    const QString live = shopStore(shop).database;
    for (const QString& name : column(shopStore(shop), QStringLiteral("SELECT datname FROM pg_database")))
        if (name.startsWith(live) && name != live)
            found << name;
    return found;
}

// The program's command line for the test's store: the file, or the server's database.
QStringList writerArguments(const ShopFixture& shop)
{
    const ConnectionParams store = shopStore(shop);
    return TestBackend::onServer() ? QStringList{store.driver, store.database} : QStringList{store.database};
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The archive's parts: its mark and header line, its payloads, its checksum line.
struct ArchiveParts {
    QByteArray head;
    QJsonObject header;
    QByteArray payloads;
};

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
    const QByteArray content = parts.head + QJsonDocument(parts.header).toJson(QJsonDocument::Compact) + '\n' + parts.payloads;
    return content + "SHA256 " + QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex() + '\n';
}

// A second shop on the other backend: SQLite files beside a server shop, or
// the test's server beside a file shop.
std::unique_ptr<ShopFixture> shopOnTheOtherBackend()
{
    const QByteArray own = qgetenv("KOLVATUR_TEST_BACKEND");
    qputenv("KOLVATUR_TEST_BACKEND", TestBackend::onServer() ? "QSQLITE" : "QPSQL");
    auto other = std::make_unique<ShopFixture>();
    if (own.isEmpty())
        qunsetenv("KOLVATUR_TEST_BACKEND");
    else
        qputenv("KOLVATUR_TEST_BACKEND", own);
    return other;
}

// A session of another workstation on the shop's database while it is open.
class OtherSession {
public:
    explicit OtherSession(const ConnectionParams& store) : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(store.driver, m_name);
        db.setDatabaseName(store.database);
        if (!db.open())
            qWarning() << "cannot connect" << db.lastError().text();
    }
    ~OtherSession() { QSqlDatabase::removeDatabase(m_name); }

private:
    QString m_name;
};
}

class BackupTest : public QObject {
    Q_OBJECT

private slots:
    void restoreBringsBackEveryRowOfBothStores()
    {
        ShopFixture shop;
        const QStringList shopBefore = rowsOf(shopStore(shop));
        const QStringList carsBefore = rowsOf(carStore(shop));
        QVERIFY(shopBefore.size() > 10);
        QVERIFY(!carsBefore.isEmpty());
        QVERIFY(shopBefore.join(QString()).contains(QRegularExpression(QStringLiteral("[А-Яа-я]"))));
        const QString archive = shop.path(QStringLiteral("shop.kbak"));
        int lastStep = 0;
        StoreBackup(*shop.settings).backup(archive, [&lastStep](int done, int total) {
            QCOMPARE(done, lastStep + 1);
            QCOMPARE(total, StoreBackup::backupSteps);
            lastStep = done;
        });
        QCOMPARE(lastStep, StoreBackup::backupSteps);

        QVERIFY(run(shopStore(shop), QStringLiteral("DELETE FROM orderAll WHERE idcust = 1")));
        QVERIFY(run(shopStore(shop), QStringLiteral("UPDATE customer SET Name = 'Changed' WHERE idcust = 2")));
        QVERIFY(run(carStore(shop), QStringLiteral("DELETE FROM kolvaturParadox")));
        QVERIFY(rowsOf(shopStore(shop)) != shopBefore);

        lastStep = 0;
        StoreBackup(*shop.settings).restore(archive, [&lastStep](int done, int total) {
            QCOMPARE(done, lastStep + 1);
            QCOMPARE(total, StoreBackup::restoreSteps);
            lastStep = done;
        });
        QCOMPARE(lastStep, StoreBackup::restoreSteps);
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
            server.database = QStringLiteral("postgres");
            QVERIFY(run(server, QStringLiteral("DROP DATABASE \"%1\"").arg(shopStore(shop).database)));
        } else {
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
        QVERIFY(writer.waitForReadyRead(30000));
        QVERIFY(writer.readAll().contains("writing"));
        const QString archive = shop.path(QStringLiteral("busy.kbak"));
        StoreBackup(*shop.settings).backup(archive);
        QCOMPARE(writer.state(), QProcess::Running);
        writer.kill();
        writer.waitForFinished();

        // Restored into a second shop, so the writer's later rows are not in the way.
        ShopFixture second;
        StoreBackup(*second.settings).restore(archive);
        const QStringList numbers = column(shopStore(second),
            QStringLiteral("SELECT number FROM orderNow WHERE Firm = 'writer' ORDER BY CAST(number AS INTEGER), description"));
        QVERIFY(!numbers.isEmpty());
        QCOMPARE(numbers.size() % 2, 0);
        for (int i = 0; i < numbers.size(); ++i)
            QCOMPARE(numbers[i].toInt(), i / 2 + 1);
        const QStringList halves = column(shopStore(second),
            QStringLiteral("SELECT count(*) FROM orderNow WHERE Firm = 'writer' GROUP BY description"));
        QCOMPARE(halves.size(), 2);
        QCOMPARE(halves[0], halves[1]);
    }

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

        QVERIFY(run(shopStore(shop), QStringLiteral("DELETE FROM customer WHERE idcust = 6")));
        const QStringList shopBefore = rowsOf(shopStore(shop));
        const QStringList carsBefore = rowsOf(carStore(shop));
        try {
            StoreBackup(*shop.settings).restore(archive);
            QFAIL("the file was restored");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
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
        ShopFixture serverShop;
        const std::unique_ptr<ShopFixture> fileShop = shopOnTheOtherBackend();
        struct Way {
            ShopFixture* from;
            ShopFixture* into;
            QString message;
        };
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
        QTest::newRow("a dump the server's tools cannot read") << "bad-dump" << "pg_restore failed: pg_restore: error: unsupported version";
    }
    void aBackupOfAnUnsoundStoreIsNotSwitchedIn()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        if (fault != QLatin1String("drop-table") && !TestBackend::onServer())
            QSKIP("Only a server backup counts rows and is read by pg_restore; a file store has its integrity check");
        ShopFixture source;
        if (fault == QLatin1String("drop-table"))
            QVERIFY(run(shopStore(source), QStringLiteral("DROP TABLE orderNow")));
        const QString archive = source.path(QStringLiteral("unsound.kbak"));
        StoreBackup(*source.settings).backup(archive);
        ArchiveParts parts = split(readFile(archive));
        if (fault == QLatin1String("count")) {
            QJsonObject rows = parts.header.value(QLatin1String("rows")).toObject();
            QJsonObject shopRows = rows.value(QLatin1String("public")).toObject();
            shopRows.insert(QStringLiteral("customer"), shopRows.value(QLatin1String("customer")).toInteger() + 1);
            rows.insert(QStringLiteral("public"), shopRows);
            parts.header.insert(QStringLiteral("rows"), rows);
        } else if (fault == QLatin1String("bad-dump")) {
            parts.payloads.replace(5, 3, "\xff\xff\xff");
        }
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
        QVERIFY(other.has_value());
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
        const QStringList backedUp = rowsOf(shopStore(shop));
        QVERIFY(run(shopStore(shop), QStringLiteral("DELETE FROM orderAll WHERE idcust = 6")));
        const QStringList before = rowsOf(shopStore(shop));
        {
            TDataModule3 running(*shop.settings);
            try {
                StoreBackup(*shop.settings).restore(archive);
                QFAIL("the store was restored under a running Kolvatur");
            } catch (const DatabaseError& e) {
                QVERIFY2(e.text().contains(QLatin1String("Close Kolvatur on every workstation before restoring: the store ")),
                         qPrintable(e.text()));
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
        if (restoring)
            StoreBackup(*shop.settings).backup(archive);
        const QStringList before = rowsOf(shopStore(shop));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", shop.path(QStringLiteral("empty")).toUtf8());
        try {
            if (restoring)
                StoreBackup(*shop.settings).restore(archive);
            else
                StoreBackup(*shop.settings).backup(archive);
            qputenv("PATH", path);
            QFAIL("the work was done without the program");
        } catch (const DatabaseError& e) {
            qputenv("PATH", path);
            QVERIFY2(e.text().contains(QStringLiteral("The program %1 was not found").arg(program)), qPrintable(e.text()));
        }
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
        QCOMPARE(code, 1);
        QVERIFY2(text.contains(QLatin1String("is not a Kolvatur backup")), qPrintable(text));
    }

    // The clerk's menu command, while the program holds its stores open.
    void theMenuCommandWritesABackupWhileTheProgramRuns()
    {
        ShopFixture shop;
        QVERIFY(Startup::createAll(*shop.settings));
        Form1->Timer1->stop();
        Form2->show();
        const QString archive = shop.path(QStringLiteral("menu.kbak"));
        ModalAnswerer answerer;
        answerer.setDialogHandler([&archive](QWidget* w) {
            if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
                dialog->selectFile(archive);
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        auto* action = Form2->findChild<QAction*>(QStringLiteral("BackupMenu"));
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("Резервная копия..."));
        action->trigger();
        QCOMPARE(answerer.count(), 1);
        QVERIFY(answerer.lastText().contains(QDir::toNativeSeparators(archive)));
        Startup::destroyAll();

        ShopFixture second;
        StoreBackup(*second.settings).restore(archive);
        QCOMPARE(rowsOf(shopStore(second)), rowsOf(shopStore(shop)));
    }
};

KOLVATUR_TEST_MAIN(BackupTest)
#include "tst_backup.moc"
