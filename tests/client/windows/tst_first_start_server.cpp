// The first-start dialog's shop on a PostgreSQL server, on the test's server:
// the login it is given makes the database and the main window runs on it
// with the password from the password file alone; a login the server refuses
// is named in the server's words and nothing is written.
#include "FirstStartRun.h"
#include "KolvaturTestMain.h"
#include "PasswordHash.h"
#include "PictureButton.h"
#include "TestBackend.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>

// Each test runs the first-start dialog inside a temporary home of its own, with the environment
// pointing there. The lambda given to FirstStartRun plays the administrator: it fills the dialog
// on the first call and rejects it if it is handed over again. Assertions wait until run() has
// returned, then look at the recorded message boxes, the main window's state and the files left in
// the home. The server password moves between the environment and a member, so a run cannot pick
// it up from PGPASSWORD while the test can still type it and search for it.
class FirstStartServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    // Read once in initTestCase(), because init() removes the variable before every test;
    // cleanup() puts it back from here.
    QByteArray m_serverPassword;

    // Valid only between init() and cleanup(), while m_home exists.
    QString passwordFile() const { return m_home->filePath(QStringLiteral("pgpass")); }

    // The test server's login, as its administrator would type it.
    static void typeLogin(FirstStartDialog* dialog, const QString& database)
    {
        dialog->ServerChoice->click();
        dialog->HostEdit->setText(qEnvironmentVariable("PGHOST", QStringLiteral("localhost")));
        dialog->PortEdit->setText(qEnvironmentVariable("PGPORT"));
        dialog->DatabaseEdit->setText(database);
        dialog->UserEdit->setText(qEnvironmentVariable("PGUSER"));
    }

    // Only the name is used. Both tests rely on the server not having this database yet: one
    // expects "will be created", the other counts zero.
    QString freshDatabase() const { return TestBackend::freshStore(m_home->path(), QString()).database; }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips every test of the class.
        if (!TestBackend::onServer())
            QSKIP("needs the test's PostgreSQL server (ctest -L postgres)");
        m_serverPassword = qgetenv("PGPASSWORD");
    }

    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("HOME", m_home->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home->filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home->filePath(QStringLiteral("data")).toUtf8());
        // libpq looks up passwords in the file this variable names, so the dialog's file and the
        // one the connection reads are the same.
        qputenv("PGPASSFILE", passwordFile().toUtf8());
        // The program must find the password where the dialog put it, not in the test's environment.
        qunsetenv("PGPASSWORD");
    }

    void cleanup()
    {
        qputenv("PGPASSWORD", m_serverPassword);
        m_home.reset();
    }

    void serverChoiceMakesTheDatabaseAndTheMainWindowRunsOnIt()
    {
        const QString database = freshDatabase();
        QString checked;
        FirstStartRun start([&](FirstStartDialog* dialog, int handed) {
            // A second call means the dialog did not finish with the first answers; rejecting it
            // ends the run instead of repeating them.
            if (handed > 0) {
                dialog->reject(); // the box it showed is recorded
                return;
            }
            typeLogin(dialog, database);
            QTest::keyClicks(dialog->ServerPasswordEdit, QString::fromUtf8(m_serverPassword));
            QTest::mouseClick(dialog->CheckButton, Qt::LeftButton);
            checked = dialog->CheckResult->text();
            QTest::keyClicks(dialog->PasswordEdit, QStringLiteral("kassa-3"));
            QTest::keyClicks(dialog->PasswordAgainEdit, QStringLiteral("kassa-3"));
            // Enter in the last field confirms the dialog here; the refused-login test clicks
            // OkButton instead.
            QTest::keyClick(dialog->PasswordAgainEdit, Qt::Key_Enter);
        });
        // Both tests expect 0, also after a cancelled dialog, so mainWindow.shown is what tells
        // the outcomes apart.
        QCOMPARE(start.run(Settings()), 0);
        QVERIFY2(start.answerer.count() == 0, qPrintable(start.answerer.texts().join('\n')));
        QVERIFY2(checked.contains(QStringLiteral("will be created")), qPrintable(checked));
        QVERIFY(start.mainWindow.shown);
        QVERIFY2(start.mainWindow.shopStore.contains(database), qPrintable(start.mainWindow.shopStore));
        QVERIFY2(start.mainWindow.carStore.contains(database), qPrintable(start.mainWindow.carStore));
        QCOMPARE(start.mainWindow.clients, 0);

        const Settings written;
        QCOMPARE(written.value(QLatin1String(Settings::DatabaseDriver)), QStringLiteral("QPSQL"));
        QCOMPARE(written.value(QLatin1String(Settings::DatabaseName)), database);
        QVERIFY(PasswordHash::verify(written.value(QLatin1String(Settings::EditModePassword)), QStringLiteral("kassa-3")));
        QFile ini(written.path());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // Searches the raw bytes, so the password is found under any key. The test needs a
        // non-empty password: an empty one counts as contained in everything.
        QVERIFY(!ini.readAll().contains(m_serverPassword));

        QFile pgpass(passwordFile());
        QVERIFY(pgpass.open(QIODevice::ReadOnly));
        // libpq ignores a password file that group or others may access.
        QCOMPARE(pgpass.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        const QString line = QString::fromUtf8(pgpass.readAll()).trimmed();
        // A line reads host:port:database:user:password, so database d, user u and password p must
        // end it as ":d:u:p"; host and port are not compared.
        QVERIFY2(line.endsWith(QStringLiteral(":%1:%2:%3").arg(database, qEnvironmentVariable("PGUSER"), QString::fromUtf8(m_serverPassword))),
                 qPrintable(line));
    }

    // A refused login is named on the check and on OK; once cancelled, nothing
    // is written: no configuration, no password line, no database.
    void refusedLoginNamesTheProblemAndWritesNothing_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("words");
        const QString host = qEnvironmentVariable("PGHOST", QStringLiteral("localhost"));
        const QString port = qEnvironmentVariable("PGPORT");
        // An empty password column stands for the server's real password, so only the host is
        // wrong in this row.
        QTest::newRow("wrong server") << "127.0.0.2" << port << QString() << "127.0.0.2";
        QTest::newRow("wrong port") << host << "1" << QString() << "port 1";
        // Holds only where the server demands a password for this login.
        QTest::newRow("wrong password") << host << port << "not-the-password" << "password authentication failed";
    }

    void refusedLoginNamesTheProblemAndWritesNothing()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, password);
        QFETCH(QString, words);
        const QString database = freshDatabase();
        QString checked;
        FirstStartRun start([&](FirstStartDialog* dialog, int handed) {
            if (handed > 0) {
                dialog->reject();
                return;
            }
            typeLogin(dialog, database);
            // Replaces the host and port typeLogin() took from the environment with the row's
            // values.
            dialog->HostEdit->setText(host);
            dialog->PortEdit->setText(port);
            dialog->ServerPasswordEdit->setText(password.isEmpty() ? QString::fromUtf8(m_serverPassword) : password);
            QTest::mouseClick(dialog->CheckButton, Qt::LeftButton);
            checked = dialog->CheckResult->text();
            dialog->PasswordEdit->setText(QStringLiteral("kassa"));
            dialog->PasswordAgainEdit->setText(QStringLiteral("kassa"));
            QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
        });
        QCOMPARE(start.run(Settings()), 0);
        QVERIFY2(checked.contains(words), qPrintable(checked));
        // The check reports in CheckResult, so the single box comes from OK.
        QCOMPARE(start.answerer.count(), 1);
        QVERIFY2(start.answerer.lastText().contains(words), qPrintable(start.answerer.lastText()));
        QVERIFY(!start.mainWindow.shown);
        QCOMPARE(everythingIn(m_home->path()), QStringList());

        // The probe below logs in through libpq's environment variables, and no password file was
        // written for it.
        qputenv("PGPASSWORD", m_serverPassword);
        QSqlDatabase server = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("probe"));
        // Connects to the maintenance database, since the one under test must not exist.
        server.setDatabaseName(QStringLiteral("postgres"));
        QVERIFY2(server.open(), qPrintable(server.lastError().text()));
        QSqlQuery made(server);
        QVERIFY(made.exec(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(database)));
        QVERIFY(made.next());
        QCOMPARE(made.value(0).toInt(), 0);
        // The query and the handle must let go of the connection before removeDatabase(), or Qt
        // warns that it is still in use.
        made = QSqlQuery();
        server.close();
        server = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    }
};

KOLVATUR_TEST_MAIN(FirstStartServerTest)
#include "tst_first_start_server.moc"
