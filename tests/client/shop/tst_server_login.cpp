// The login a window takes for a shop's server: the password lands in the
// file libpq reads (0600, other logins' lines kept, a new password replacing
// the old one) and the check names what is wrong in the server's words, or
// says the database will be made when the login may make it.
#include "ServerLogin.h"
#include "TestBackend.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

// Two separate things are tested: PgPass::store, which writes a login into a password file, and
// ServerLoginCheckRun::check, which tries a login on a running server. The first needs only a
// temporary folder and runs everywhere. The second starts from the working login in the PG*
// environment variables, spoils one part of it per data row and compares the verdict and its
// wording; without a test server it is skipped.
class ServerLoginTest : public QObject {
    Q_OBJECT

    static QString read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Leaves the database unset for the caller to choose. An unset or non-numeric PGPORT gives
    // port 0.
    static ServerLogin serverLogin()
    {
        ServerLogin l;
        l.hosts = qEnvironmentVariable("PGHOST");
        l.port = qEnvironmentVariableIntValue("PGPORT");
        l.user = qEnvironmentVariable("PGUSER");
        l.password = qEnvironmentVariable("PGPASSWORD");
        return l;
    }

private slots:
    void thePasswordFileKeepsOtherLoginsAndReplacesThisOne_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("hosts");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("after");
        QTest::newRow("new file") << QString() << "db1" << "pw" << "db1:5432:shop:clerk:pw\n";
        QTest::newRow("other logins kept, same one replaced")
            << "other:5432:shop:clerk:x\ndb1:5432:shop:clerk:old\n" << "db1" << "new"
            << "other:5432:shop:clerk:x\ndb1:5432:shop:clerk:new\n";
        // The host list is split at the comma and the blank after it dropped: "db1, db2" gives one
        // line for db1 and one for db2, alike in all other fields.
        QTest::newRow("a line per host") << QString() << "db1, db2" << "pw"
                                         << "db1:5432:shop:clerk:pw\ndb2:5432:shop:clerk:pw\n";
        QTest::newRow("colon and backslash escaped") << QString() << "db1" << "a:b\\c"
                                                     << "db1:5432:shop:clerk:a\\:b\\\\c\n";
        QTest::newRow("default socket is localhost") << QString() << "" << "pw" << "localhost:5432:shop:clerk:pw\n";
        // Split at every colon, the old line would have six parts instead of five. Its user is
        // cl:erk, another login than clerk, so the line must stay.
        QTest::newRow("an escaped colon in an old line is one field")
            << "db1:5432:shop:cl\\:erk:x\n" << "db1" << "pw" << "db1:5432:shop:cl\\:erk:x\ndb1:5432:shop:clerk:pw\n";
    }
    void thePasswordFileKeepsOtherLoginsAndReplacesThisOne()
    {
        QFETCH(QString, before);
        QFETCH(QString, hosts);
        QFETCH(QString, password);
        QFETCH(QString, after);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("pgpass"));
        // A null text means that no file exists yet. Otherwise the file is made here with default
        // permissions, so store() must also narrow those of a file it finds.
        if (!before.isNull()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before.toUtf8());
        }
        ServerLogin login{hosts, 5432, QStringLiteral("shop"), QStringLiteral("clerk"), password};
        PgPass::store(login, file);
        QCOMPARE(read(file), after);
        // libpq skips a password file that the group or others may read.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(file) & others, QFileDevice::Permissions());
        QVERIFY(QFile::permissions(file).testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    void aPasswordFileThatCannotBeWrittenIsNamed()
    {
        ServerLogin login{QStringLiteral("db1"), 0, QStringLiteral("shop"), QStringLiteral("clerk"), QStringLiteral("pw")};
        try {
            // The folder does not exist, so the file cannot be created; the error has to carry the
            // full path.
            PgPass::store(login, QStringLiteral("/nonexistent-folder/pgpass"));
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QLatin1String("/nonexistent-folder/pgpass")), e.what());
        }
    }

    void theCheckNamesWhatIsWrong_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("words");
        QTest::newRow("all right") << "" << true << "Connected";
        // This row needs a server that asks for passwords: under "trust" authentication PostgreSQL
        // would let the login in.
        QTest::newRow("wrong password") << "password" << false << "password authentication failed";
        QTest::newRow("nothing on the port") << "port" << false << "Connection refused";
        // The one row where ok is true although no connection to the named database is possible:
        // the login may create it, and databaseMissing tells this apart from a plain success.
        QTest::newRow("missing database, login may create it") << "database" << true << "will be created";
    }
    void theCheckNamesWhatIsWrong()
    {
        if (!TestBackend::onServer())
            QSKIP("needs the PostgreSQL test server (the .postgres run)");
        QFETCH(QString, change);
        QFETCH(bool, ok);
        QFETCH(QString, words);
        ServerLogin login = serverLogin();
        // A database that a PostgreSQL cluster has by default, so each row differs from a working
        // login only by its own change.
        login.database = QStringLiteral("postgres");
        if (change == QLatin1String("password"))
            login.password = QStringLiteral("not-the-password");
        if (change == QLatin1String("port")) {
            // The host changes too, because PGHOST may name a socket folder, where libpq reports a
            // missing socket file instead of a refused connection.
            login.hosts = QStringLiteral("127.0.0.1");
            login.port = 1; // nothing listens there
        }
        if (change == QLatin1String("database"))
            login.database = QStringLiteral("login_check_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        const ServerLoginCheck result = ServerLoginCheckRun::check(login);
        QVERIFY2(result.message.contains(words, Qt::CaseInsensitive), qPrintable(result.message));
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.databaseMissing, change == QLatin1String("database"));
        // A failure must also say where it was tried: the hosts as given, or "default server" when
        // none are.
        if (!ok)
            QVERIFY2(result.message.contains(login.hosts.isEmpty() ? QStringLiteral("default server") : login.hosts),
                     qPrintable(result.message));
    }
};

QTEST_GUILESS_MAIN(ServerLoginTest)
#include "tst_server_login.moc"
