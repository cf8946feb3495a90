// kolvatur-admin's backup and restore, run for real with a folder they write
// on a 4 MB tmpfs filled to the last byte: the command fails saying which
// disk is full, changes no store, leaves an earlier backup byte for byte and
// no file of its own behind, and works once the filler is removed. SQLite
// stores only: a server writes its own disk.
#include "KolvaturTestMain.h"
#include "ShopFixture.h"
#include "SmallDisk.h"
#include "StoreSchema.h"
#include "TestBackend.h"
#include "Unit3.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Drives the real admin program through one scenario, with the data row choosing which folder lies
// on the small disk. A backup is made while there is room; then the small disk is set up, a
// customer is renamed, and the archive, the stores' rows and the folders' file lists are recorded.
// With the disk filled, the command must exit with 1 and leave all of that matching; once it is
// freed, the same command must succeed and show its effect. The rename has to fall between the
// first backup and the filling, or there would be no difference to see.
enum class Command { BackupOntoFullDisk, BackupWithFullTemporaryFolder, Restore };
}
// Lets the test's data table carry the enum as a column. The macro has to stand at global scope,
// hence after the anonymous namespace is closed.
Q_DECLARE_METATYPE(Command)

class FullDiskAdminTest : public QObject {
    Q_OBJECT

    struct Outcome {
        // The program's exit code, or -1 when it crashed, did not start or ran out of time, so
        // that none of these passes for the 1 of a reported failure.
        int code;
        QString text;
    };

    // kolvatur-admin on the shop's configuration; `tmp` becomes its TMPDIR when given.
    static Outcome admin(const ShopFixture& shop, const QStringList& args, const QString& tmp = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), shop.path(QStringLiteral("config")));
        if (!tmp.isEmpty())
            env.insert(QStringLiteral("TMPDIR"), tmp);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KOLVATUR_ADMIN), args);
        // Waits up to two minutes. The result is also false when the program could not be started.
        if (!p.waitForFinished(120000))
            return {-1, QStringLiteral("kolvatur-admin did not finish")};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
    }

    // A file that cannot be opened gives an empty array, so an archive that vanished differs from
    // a non-empty earlier one.
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Every row of both stores, and SQLite's verdict on each file.
    static QStringList storeRows(const ShopFixture& shop)
    {
        QStringList rows;
        for (const auto& [params, schema] : {std::pair{shopStoreParams(*shop.settings), &StoreSchema::shop()},
                                             std::pair{carStoreParams(*shop.settings), &StoreSchema::cars()}}) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
                db.setDatabaseName(params.database);
                // Opened read-only, a missing store file is an error instead of being created
                // empty by the check itself.
                db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
                if (!db.open())
                    return {QStringLiteral("cannot open ") + params.database};
                QSqlQuery q(db);
                for (const TableSpec& table : schema->tables()) {
                    // Sorted by the first column, so that two snapshots do not differ merely
                    // because SQLite returned the rows in another order.
                    q.exec(QStringLiteral("select * from %1 order by 1").arg(table.name));
                    while (q.next()) {
                        QStringList row{table.name};
                        for (int f = 0; f < q.record().count(); ++f)
                            row << q.value(f).toString();
                        rows << row.join(QLatin1Char('|'));
                    }
                }
                // The verdict joins the list after the store's rows, so damage to a file makes two
                // snapshots differ even where the rows still read the same.
                rows << (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next() ? q.value(0).toString() : QStringLiteral("unchecked"));
            }
            // Must follow the inner block: `db` and `q` have to be gone before Qt can drop the
            // connection, and the second store uses the same name again.
            QSqlDatabase::removeDatabase(QStringLiteral("rows"));
        }
        return rows;
    }

    static void changeTheShop(const ShopFixture& shop)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("change"));
        db.setDatabaseName(shopStoreParams(*shop.settings).database);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("update customer set Name = 'Changed' where Idcust = 2")));
        db.close();
        // Lets go of the last handle, since Qt warns about a connection still in use when it is
        // removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("change"));
    }

    // The files and folders in the folder but the lock file that every writer of the stores leaves.
    static QStringList filesIn(const QString& folder)
    {
        // Hidden entries are listed too, so a temporary file left under a dot name is noticed.
        QStringList files = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        files.removeIf([](const QString& f) { return f.endsWith(QLatin1String(".inuse")); });
        return files;
    }

private slots:
    void aCommandOnAFullDiskSaysWhichAndLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<Command>("command");
        QTest::newRow("backup onto a full disk") << Command::BackupOntoFullDisk;
        QTest::newRow("backup with a full temporary folder") << Command::BackupWithFullTemporaryFolder;
        QTest::newRow("restore onto the stores' full disk") << Command::Restore;
    }
    void aCommandOnAFullDiskSaysWhichAndLeavesEverythingAsItWas()
    {
        QFETCH(Command, command);
        if (TestBackend::onServer())
            QSKIP("a server's disk is the server's own: only SQLite stores are tried");
        ShopFixture shop;
        // The disk that fills: the backup's folder, the temporary folder, or the stores'.
        const QString full = shop.path(command == Command::BackupOntoFullDisk ? QStringLiteral("backups")
                                       : command == Command::Restore          ? QStringLiteral("data")
                                                                              : QStringLiteral("tmp"));
        const QString backups = command == Command::BackupOntoFullDisk ? full : shop.path(QStringLiteral("backups"));
        QDir().mkpath(backups);
        const QString archive = QDir(backups).filePath(QStringLiteral("shop.kbak"));
        QCOMPARE(admin(shop, {QStringLiteral("backup"), archive}).code, 0);
        SmallDisk disk(full);
        REQUIRE_SMALL_DISK(disk);
        changeTheShop(shop);
        const QByteArray earlier = readFile(archive);
        const QStringList stores = storeRows(shop);
        // Listed before the disk is filled, with the name of the file that filling adds. It goes
        // in at the end, so the list is sorted again to match the order of `filesIn`.
        QStringList fullFolderFiles = filesIn(full) << QStringLiteral("filler");
        fullFolderFiles.sort();
        QVERIFY(disk.fill());
        // Taken after the filling, so in the restore case, where this is the full folder, the
        // filler is already counted.
        const QStringList dataFiles = filesIn(shop.path(QStringLiteral("data")));

        const QStringList args{command == Command::Restore ? QStringLiteral("restore") : QStringLiteral("backup"), archive};
        const QString tmp = command == Command::BackupWithFullTemporaryFolder ? full : QString();
        const Outcome failed = admin(shop, args, tmp);
        QCOMPARE(failed.code, 1);
        QVERIFY2(failed.text.contains(QStringLiteral("is full")) && failed.text.contains(QDir::toNativeSeparators(full)), qPrintable(failed.text));
        QCOMPARE(readFile(archive), earlier);
        QCOMPARE(storeRows(shop), stores);
        QCOMPARE(filesIn(full), fullFolderFiles);
        QCOMPARE(filesIn(shop.path(QStringLiteral("data"))), dataFiles);

        disk.free();
        const Outcome done = admin(shop, args, tmp);
        QVERIFY2(done.code == 0, qPrintable(done.text));
        // `stores` and `earlier` date from after the rename and before it respectively: a restore
        // must therefore give other rows, and a new backup other bytes.
        if (command == Command::Restore)
            QVERIFY(storeRows(shop) != stores); // the change made after the backup is undone
        else
            QVERIFY(readFile(archive) != earlier);
    }
};

KOLVATUR_TEST_MAIN(FullDiskAdminTest)
#include "tst_full_disk_admin.moc"
