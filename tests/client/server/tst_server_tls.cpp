// Encrypted server connections: a server that accepts only TLS, with a
// certificate for "localhost" from a test authority. Database/SslMode and
// Database/SslRootCert go to libpq; whatever libpq refuses is refused with
// its own words and the host that was tried.
#include "ClusterScript.h"
#include "DatabaseError.h"
#include "DemoSetup.h"
#include "Settings.h"
#include "Unit3.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

// Makes certificates and a PostgreSQL cluster once, then opens the program's data module against
// that cluster under different TLS settings. initTestCase creates the files in m_dir, starts the
// server through ClusterScript and fills the stores, so the connection rows depend on its success.
// Settings travel by way of XDG_CONFIG_HOME: configure writes and syncs them, and a Settings
// object made afterwards is handed to the data module. In each row an empty refusal selects the
// branch that asks the server whether the session is encrypted; other rows expect the constructor
// to throw.
class TestServerTls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void connection_data();
    void connection();

private:
    QString makeAuthority(const QString& name);
    QString openssl(const QStringList& args);
    void configure(const QString& host, const QString& sslMode, const QString& rootCert);

    // Holds the keys, certificates and configuration as well as the server's directory. It is
    // deleted with the test object, which happens after cleanupTestCase has stopped the server.
    QTemporaryDir m_dir;
    // Empty until initTestCase is past its skips and the certificates, which tells cleanupTestCase
    // whether there is a cluster to stop.
    QString m_server;
    QString m_port;
};

// Runs in m_dir, so bare names such as ca.crt in the arguments resolve there. Returns an empty
// string on success, otherwise the command line with openssl's output, ready for QVERIFY2.
QString TestServerTls::openssl(const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    // waitForFinished is false after a timeout and also when openssl could not be started, so the
    // exit code is looked at only once the process has ended.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("openssl %1: %2").arg(args.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAll()));
    return {};
}

// A certificate authority of its own: <name>.crt and <name>.key.
QString TestServerTls::makeAuthority(const QString& name)
{
    // With -x509 the req command writes a self-signed certificate instead of a signing request,
    // and -nodes leaves the key unencrypted so that no passphrase is asked for.
    return openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                    QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                    QStringLiteral("-subj"), QStringLiteral("/CN=Kolvatur test authority %1").arg(name),
                    QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"), name + QStringLiteral(".crt")});
}

void TestServerTls::initTestCase()
{
    const QString missing = ClusterScript::run({QStringLiteral("check")});
    if (!missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs a PostgreSQL cluster of its own: %1").arg(missing)));
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        QSKIP("needs openssl to make the test certificates");
    // Listening on port 0 makes the system choose a free port; the probe is closed again so that
    // the server can bind that number.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    m_port = QString::number(probe.serverPort());
    probe.close();

    QFile san(m_dir.filePath(QStringLiteral("san.ext")));
    QVERIFY(san.open(QIODevice::WriteOnly));
    san.write("subjectAltName=DNS:localhost\n");
    san.close();
    // The braced list is evaluated from left to right and in full before the loop body runs. The
    // order matters: the x509 command signs server.csr with ca.key, so both must exist by then. A
    // failure in an early command does not stop the later ones; the loop reports the first message
    // that is not empty.
    for (const QString& failed : {makeAuthority(QStringLiteral("ca")), makeAuthority(QStringLiteral("stranger")),
                                  openssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                                           QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-keyout"),
                                           QStringLiteral("server.key"), QStringLiteral("-out"), QStringLiteral("server.csr")}),
                                  openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                                           QStringLiteral("-CA"), QStringLiteral("ca.crt"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                                           QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
                                           QStringLiteral("-extfile"), QStringLiteral("san.ext"), QStringLiteral("-out"), QStringLiteral("server.crt")})})
        QVERIFY2(failed.isEmpty(), qPrintable(failed));

    // QTemporaryDir gives access to its owner alone; the added bits let a process under another
    // account enter and list the directory.
    QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ExeOther | QFile::ReadOther);
    // Set before the cluster is started, so that stop is also run when the tls command fails
    // halfway.
    m_server = m_dir.filePath(QStringLiteral("server"));
    const QString failed = ClusterScript::run({QStringLiteral("tls"), m_server, m_port, m_dir.path()});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    // The stores are made over the encrypted connection too.
    configure(QStringLiteral("localhost"), QStringLiteral("verify-full"), m_dir.filePath(QStringLiteral("ca.crt")));
    Settings settings;
    DemoSetup::fillStores(settings);
}

void TestServerTls::cleanupTestCase()
{
    if (!m_server.isEmpty())
        ClusterScript::run({QStringLiteral("stop"), m_server});
}

void TestServerTls::configure(const QString& host, const QString& sslMode, const QString& rootCert)
{
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
    // libpq takes these variables as defaults for parameters a connection leaves out, so values
    // from the developer's shell could change what is being tested.
    qunsetenv("PGHOST");
    qunsetenv("PGPORT");
    qunsetenv("PGSSLMODE");
    Settings settings;
    if (!settings.exists())
        DemoSetup::writeConfig(settings, m_dir.filePath(QStringLiteral("data")), m_dir.filePath(QStringLiteral("games")));
    settings.setValue(QLatin1String(Settings::DatabaseDriver), QStringLiteral("QPSQL"));
    settings.setValue(QLatin1String(Settings::DatabaseHost), host);
    settings.setValue(QLatin1String(Settings::DatabasePort), m_port);
    settings.setValue(QLatin1String(Settings::DatabaseName), QStringLiteral("shop"));
    settings.setValue(QLatin1String(Settings::DatabaseUser), QStringLiteral("shopadmin"));
    settings.setValue(QLatin1String(Settings::CarStoreSchema), QStringLiteral("kolvatur"));
    settings.setValue(QLatin1String(Settings::DatabaseSslMode), sslMode);
    settings.setValue(QLatin1String(Settings::DatabaseSslRootCert), rootCert);
    // Written out now because the callers go on with a Settings object of their own.
    settings.sync();
}

void TestServerTls::connection_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("sslMode");
    QTest::addColumn<QString>("rootCert");
    QTest::addColumn<QString>("refusal"); // libpq's words; empty: it connects, encrypted

    QTest::newRow("verify-full, the server's name") << "localhost" << "verify-full" << "ca.crt" << "";
    // Same server, and the authority is the right one, but verify-full also compares the host with
    // the names in the certificate.
    QTest::newRow("verify-full, another name for the server") << "127.0.0.1" << "verify-full" << "ca.crt"
                                                               << "does not match host name \"127.0.0.1\"";
    // verify-ca leaves out the host comparison, so this refusal comes from the chain alone:
    // stranger.crt did not sign server.crt.
    QTest::newRow("verify-ca, another authority") << "localhost" << "verify-ca" << "stranger.crt" << "certificate verify failed";
    // libpq does not ask for TLS here, so the refusal comes from the server and not from a
    // certificate check.
    QTest::newRow("no encryption asked, server wants it") << "localhost" << "disable" << "" << "no encryption";
}

void TestServerTls::connection()
{
    QFETCH(QString, host);
    QFETCH(QString, sslMode);
    QFETCH(QString, rootCert);
    QFETCH(QString, refusal);
    // An empty name has to stay empty, since filePath would turn it into the path of the directory
    // itself.
    configure(host, sslMode, rootCert.isEmpty() ? QString() : m_dir.filePath(rootCert));
    Settings settings;
    if (!refusal.isEmpty()) {
        try {
            // The constructor connects, so a refusal is thrown before dm exists, and getting past
            // this line means the server let it in.
            TDataModule3 dm(settings);
            QFAIL("the connection was made");
        } catch (const DatabaseError& e) {
            const QString said = QString::fromUtf8(e.what());
            QVERIFY2(said.contains(refusal), qPrintable(said));
            QVERIFY2(said.contains(host), qPrintable(said)); // the host that was tried
        }
        return;
    }
    TDataModule3 dm(settings);
    QSqlQuery q(dm.ADOConnection1->database());
    // pg_stat_ssl has a row per backend; the filter picks this very session, so the answer is the
    // server's and not a reading of the client's settings.
    QVERIFY(q.exec(QStringLiteral("select ssl from pg_stat_ssl where pid = pg_backend_pid()")) && q.next());
    QVERIFY(q.value(0).toBool());
}

QTEST_GUILESS_MAIN(TestServerTls)
#include "tst_server_tls.moc"
