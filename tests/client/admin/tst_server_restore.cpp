// A restore on the shop's server that does not finish leaves no copy of the
// stores behind once the next restore or "kolvatur-admin check" runs, and a
// restore by another login (a superuser) leaves the stores to the shop's own.
#include "Connection.h"
#include "DatabaseError.h"
#include "DemoSetup.h"
#include "KolvaturTestMain.h"
#include "Settings.h"
#include "StoreSchema.h"
#include "TestBackend.h"
#include "Unit3.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

namespace {
// One statement on the server's own database as the test's superuser.
QVariant onServer(const QString& sql)
{
    // The name is new for every call, because addDatabase replaces a connection that already has
    // the name it is given.
    const QString name = QUuid::createUuid().toString();
    QVariant result;
    {
        // The braces end the lifetime of db and q before removeDatabase below; Qt warns about a
        // connection still in use when one of its handles is alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        // Roles and pg_database belong to the whole server, so they can be reached from here
        // without holding a session on the shop's database.
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open())
            qFatal("%s", qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        // Only the first column of the first row comes back. A statement without rows, such as
        // CREATE ROLE, gives an invalid QVariant.
        if (q.next())
            result = q.value(0);
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// The databases a restore of `database` makes beside it.
QStringList sideDatabases(const QString& database)
{
    // string_agg packs the names into the single value onServer can return; with no match it is
    // NULL, which becomes an empty string and, by SkipEmptyParts, an empty list. The escaped
    // underscore matches only itself: for a database "shop" the pattern finds "shop_restoring_1"
    // but not "shop2".
    return onServer(QStringLiteral("SELECT string_agg(datname, ',') FROM pg_database WHERE datname LIKE '%1\\_%'").arg(database))
        .toString()
        .split(QLatin1Char(','), Qt::SkipEmptyParts);
}
}

// Runs the real admin command as a process of its own against a database made for each test, then
// asks the server itself, through onServer, what is left there and who owns it.
class ServerRestoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set by init() before each test and data row; the configurations, the archive names and the
    // search for side databases all start from it.
    QString m_database;

    // A configuration of the shop's server database as `user` (empty: the test's superuser).
    QString config(const QString& user) const
    {
        // Each login has a home of its own, so the configurations of the superuser and the clerk
        // can exist side by side within one test.
        const QString home = m_dir.filePath(QStringLiteral("config-") + (user.isEmpty() ? QStringLiteral("super") : user));
        // This changes the test's own environment and stays in force after the return: a
        // Settings() made later reads the home of the latest config() call.
        qputenv("XDG_CONFIG_HOME", home.toUtf8());
        Settings settings;
        DemoSetup::writeConfig(settings, m_dir.filePath(QStringLiteral("data")), m_dir.filePath(QStringLiteral("games")));
        settings.setValue(QLatin1String(Settings::DatabaseDriver), QStringLiteral("QPSQL"));
        settings.setValue(QLatin1String(Settings::DatabaseName), m_database);
        settings.setValue(QLatin1String(Settings::CarStoreSchema), QStringLiteral("kolvatur"));
        settings.setValue(QLatin1String(Settings::DatabaseUser), user);
        // The admin command reads the file from another process, so the values have to be on disk
        // before it starts.
        settings.sync();
        return home;
    }

    // Runs the admin command and puts its standard output, then its error output, in `out`,
    // replacing what was there. The variable that makes the command kill itself is set only when
    // killAfter names a stage.
    static QProcess::ExitStatus admin(const QString& home, const QStringList& args, QString* out, const QString& killAfter = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
        if (!killAfter.isEmpty())
            env.insert(QStringLiteral("KOLVATUR_TEST_KILL_AFTER"), killAfter);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KOLVATUR_ADMIN), args);
        p.waitForFinished(120000);
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        // Two outcomes are enough for the tests: a normal exit with code 0 is NormalExit, and
        // anything else, an ordinary exit with code 1 included, is CrashExit.
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? QProcess::NormalExit : QProcess::CrashExit;
    }

private slots:
    void init()
    {
        if (!TestBackend::onServer())
            QSKIP("Only a server restore makes a database of its own beside the shop's");
        m_database = TestBackend::freshStore(m_dir.path(), QString()).database;
    }

    // Each row names the stage to be killed after, the name part of the database this leaves, and
    // the command that has to clear it away.
    void anUnfinishedRestoreLeavesNoCopyBehind_data()
    {
        QTest::addColumn<QString>("killedAfter");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("next");
        QTest::newRow("the copy, then the next restore") << QStringLiteral("pg_restore") << QStringLiteral("_restoring_") << QStringLiteral("restore");
        QTest::newRow("the copy, then check") << QStringLiteral("pg_restore") << QStringLiteral("_restoring_") << QStringLiteral("check");
        // Here the copy already is the shop's database, so the leftover is the old store that it
        // replaced.
        QTest::newRow("the replaced store, then check") << QStringLiteral("switch") << QStringLiteral("_replaced_") << QStringLiteral("check");
    }

    void anUnfinishedRestoreLeavesNoCopyBehind()
    {
        QFETCH(QString, killedAfter);
        QFETCH(QString, left);
        QFETCH(QString, next);
        const QString home = config(QString());
        // Settings() reads the home that config() has just put in the environment, so the rows go
        // to this test's database.
        DemoSetup::fillStores(Settings());
        const QString archive = m_dir.filePath(m_database + QStringLiteral(".kbak"));
        QString out;
        QVERIFY2(admin(home, {QStringLiteral("backup"), archive}, &out) == QProcess::NormalExit, qPrintable(out));

        // Killed once pg_restore has filled the copy, or once the copy has
        // taken the shop's place, before the restore could drop what it leaves.
        QCOMPARE(admin(home, {QStringLiteral("restore"), archive}, &out, killedAfter), QProcess::CrashExit);
        // Exactly one database may be left, and its prefix proves that the kill came at the
        // intended stage. The full name is kept for the message compared below.
        const QStringList leftover = sideDatabases(m_database);
        QCOMPARE(leftover.size(), 1);
        QVERIFY2(leftover.first().startsWith(m_database + left), qPrintable(leftover.first()));

        const QStringList args = next == QLatin1String("check") ? QStringList{next} : QStringList{next, archive};
        QVERIFY2(admin(home, args, &out) == QProcess::NormalExit, qPrintable(out));
        QCOMPARE(sideDatabases(m_database), QStringList());
        if (next == QLatin1String("check"))
            QVERIFY2(out.contains(QStringLiteral("Dropped %1, left by an unfinished restore").arg(leftover.first())), qPrintable(out));
    }

    // The shop's login owns its database; a superuser restores it.
    void aRestoreByAnotherLoginLeavesTheStoresToTheShopsLogin()
    {
        // Roles are shared by the whole server, unlike tables, so eight hex digits of a UUID keep
        // this one apart from those of other runs.
        const QString clerk = QStringLiteral("clerk_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        // libpq gives every login of the test the password of the environment.
        onServer(QStringLiteral("CREATE ROLE %1 LOGIN CREATEDB PASSWORD '%2'").arg(clerk, qEnvironmentVariable("PGPASSWORD")));
        // The order matters: the stores are filled and backed up while the clerk's configuration
        // is in force, and only then does config() switch to the superuser's.
        const QString clerkHome = config(clerk);
        DemoSetup::fillStores(Settings());
        const QString archive = m_dir.filePath(m_database + QStringLiteral(".kbak"));
        QString out;
        QVERIFY2(admin(clerkHome, {QStringLiteral("backup"), archive}, &out) == QProcess::NormalExit, qPrintable(out));
        const QString superHome = config(QString());
        QVERIFY2(admin(superHome, {QStringLiteral("restore"), archive}, &out) == QProcess::NormalExit, qPrintable(out));

        // The last config() call left the superuser's home in the environment; the settings read
        // next must name the clerk.
        qputenv("XDG_CONFIG_HOME", clerkHome.toUtf8());
        const Settings settings;
        for (const auto& [params, schema, table] :
             {std::tuple{shopStoreParams(settings), &StoreSchema::shop(), QStringLiteral("customer")},
              std::tuple{carStoreParams(settings), &StoreSchema::cars(), QStringLiteral("kolvaturParadox")}}) {
            Connection store(QStringLiteral("clerk"), params, *schema);
            try {
                store.open();
                // Setting the key to itself changes no value, but the server still demands the
                // right to update the table, even when it has no rows.
                store.exec(QStringLiteral("clerk"), QStringLiteral("UPDATE %1 SET %2 = %2").arg(table, schema->keyColumn(table)));
            } catch (const DatabaseError& e) {
                QFAIL(qPrintable(e.text()));
            }
        }
        // The rights on the tables do not tell who owns the database, so its owner is looked up
        // separately.
        QCOMPARE(onServer(QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = '%1'").arg(m_database)).toString(),
                 clerk);
    }
};

KOLVATUR_TEST_MAIN(ServerRestoreTest)
#include "tst_server_restore.moc"
