// A shop whose server fails over: a primary with a synchronous standby, both
// named in Database/Host as an administrator types them; the primary stops
// at once while three counters add and move lines, the standby is promoted,
// and every line a counter was told was stored is there exactly once. And a
// commit the server made but could not confirm is found, not made twice, and
// a lost commit's id that the promoted standby gives again is not taken for it.
#include "ClusterScript.h"
#include "DatabaseError.h"
#include "DemoSetup.h"
#include "Settings.h"
#include "Unit3.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

namespace {
const QString primaryAddress = QStringLiteral("127.0.0.1");
const QString standbyAddress = QStringLiteral("127.0.0.2");
constexpr int counters = 3;
constexpr int linesPerRound = 4;
// Lines each counter stores before the crash, and again after the promotion.
constexpr int storedBefore = 8;
constexpr int storedAfter = 8;

// What the store holds against what the counters were told.
struct Tally {
    int reported = 0;
    int lost = 0;       // reported stored, not in the store
    int duplicated = 0; // in the store more than once
    int unreported = 0; // in the store, never reported stored
    int failures = 0;   // refusals the counters reported
};

// One counter's process and what it has said so far.
struct Counter {
    int number = 0;
    std::unique_ptr<QProcess> process;
    QStringList stored;            // in the order reported
    QHash<QString, qint64> storedAt;
    int failures = 0;
    qint64 firstStoredAfter = 0;   // the first line stored after the promotion

    void read(qint64 promotedAt)
    {
        while (process->canReadLine()) {
            const QStringList words = QString::fromUtf8(process->readLine()).trimmed().split(QLatin1Char(' '));
            if (words.value(0) == QLatin1String("stored")) {
                stored << words.value(1);
                const qint64 at = words.value(2).toLongLong();
                if (promotedAt && at >= promotedAt && !firstStoredAfter)
                    firstStoredAfter = at;
                if (promotedAt && at >= promotedAt)
                    storedAt.insert(words.value(1), at);
            } else if (words.value(0) == QLatin1String("failed")) {
                ++failures;
            }
        }
    }
    int storedSince() const { return int(storedAt.size()); }
};
}

class TestFailover : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void linesSurviveThePrimarysCrash();
    void aCommitCutOffIsLookedUpNotRepeated();
    void aLostCommitsIdGivenAgainIsNotTakenForIt();
    void noWritableServerNamesTheHostsTried();

private:
    QString freePort();
    void makePair();
    void writeConfig();
    QSqlDatabase server(const QString& name, const QString& address);
    void startCounters(int count, int lines = linesPerRound);
    void readCounters(qint64 since);
    bool eachStored(int lines, bool sincePromotion) const;
    void stopCounters(qint64 since);
    Tally tally(QSqlDatabase& db) const;

    QTemporaryDir m_dir;
    QString m_port;
    QString m_primary, m_standby;
    QStringList m_clusters; // every cluster made, to stop at the end
    std::vector<Counter> m_counters;
    int m_lastCounter = 0;
};

QString TestFailover::freePort()
{
    // The same port on both loopback addresses, as two machines of a shop would have.
    QTcpServer probe;
    if (!probe.listen(QHostAddress(primaryAddress), 0))
        return {};
    const quint16 port = probe.serverPort();
    QTcpServer second;
    if (!second.listen(QHostAddress(standbyAddress), port))
        return {};
    return QString::number(port);
}

void TestFailover::initTestCase()
{
    const QString missing = ClusterScript::run({QStringLiteral("check")});
    if (!missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs PostgreSQL clusters of its own: %1").arg(missing)));
    if (freePort().isEmpty())
        QSKIP("needs to listen on 127.0.0.1 and 127.0.0.2 with one port");
    // The servers run as the postgres user when the test runs as root.
    QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ExeOther | QFile::ReadOther);
    makePair();
}

// A primary and its synchronous standby on a port of their own, and the
// counters' configuration naming both.
void TestFailover::makePair()
{
    m_port = freePort();
    QVERIFY2(!m_port.isEmpty(), "no port free on both 127.0.0.1 and 127.0.0.2");
    const QString pair = QString::number(m_clusters.size() / 2);
    m_primary = m_dir.filePath(QStringLiteral("primary") + pair);
    m_standby = m_dir.filePath(QStringLiteral("standby") + pair);
    m_clusters << m_primary << m_standby;
    QString failed = ClusterScript::run({QStringLiteral("primary"), m_primary, m_port, primaryAddress});
    if (failed.isEmpty())
        failed = ClusterScript::run({QStringLiteral("standby"), m_standby, m_port, standbyAddress, primaryAddress});
    if (failed.isEmpty())
        failed = ClusterScript::run({QStringLiteral("wait-sync"), m_primary, m_port, primaryAddress});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    writeConfig();
}

void TestFailover::cleanupTestCase()
{
    for (Counter& c : m_counters)
        c.process->kill();
    for (const QString& dir : std::as_const(m_clusters))
        ClusterScript::run({QStringLiteral("stop"), dir});
}

// The host list is written by hand, unquoted, as an administrator types it.
void TestFailover::writeConfig()
{
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
    qunsetenv("PGHOST");
    qunsetenv("PGPORT");
    {
        Settings settings;
        DemoSetup::writeConfig(settings, m_dir.filePath(QStringLiteral("data")), m_dir.filePath(QStringLiteral("games")));
        settings.setValue(QLatin1String(Settings::DatabaseDriver), QStringLiteral("QPSQL"));
        settings.setValue(QLatin1String(Settings::DatabaseName), QStringLiteral("shop"));
        settings.setValue(QLatin1String(Settings::DatabasePort), m_port);
        settings.setValue(QLatin1String(Settings::DatabaseUser), QStringLiteral("shopadmin"));
        settings.setValue(QLatin1String(Settings::CarStoreSchema), QStringLiteral("kolvatur"));
        settings.sync();
    }
    QFile ini(Settings::defaultPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(ini.readAll());
    ini.close();
    text.remove(QRegularExpression(QStringLiteral("^Host=.*\n"), QRegularExpression::MultilineOption)); // the last pair's
    // The standby first: only the one that takes writes may be used.
    text.replace(QStringLiteral("[Database]\n"), QStringLiteral("[Database]\nHost=%1,%2\n").arg(standbyAddress, primaryAddress));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(text.toUtf8());
    ini.close();
    Settings settings;
    QCOMPARE(settings.value(QLatin1String(Settings::DatabaseHost)), standbyAddress + QLatin1Char(',') + primaryAddress);
    DemoSetup::fillStores(settings);
}

QSqlDatabase TestFailover::server(const QString& name, const QString& address)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(address);
    db.setPort(m_port.toInt());
    db.setUserName(QStringLiteral("shopadmin"));
    db.setDatabaseName(QStringLiteral("shop"));
    return db;
}

void TestFailover::startCounters(int count, int lines)
{
    const QString stop = m_dir.filePath(QStringLiteral("stop"));
    QFile::remove(stop);
    m_counters.clear();
    for (int i = 0; i < count; ++i) {
        Counter c;
        c.number = ++m_lastCounter; // numbers, and so the lines' numbers, are never used twice
        c.process = std::make_unique<QProcess>();
        c.process->start(QStringLiteral(FAILOVER_WORKSTATION), {QString::number(c.number), QString::number(lines), stop});
        m_counters.push_back(std::move(c));
    }
}

void TestFailover::readCounters(qint64 since)
{
    for (Counter& c : m_counters)
        c.read(since);
}

bool TestFailover::eachStored(int lines, bool sincePromotion) const
{
    return std::all_of(m_counters.begin(), m_counters.end(), [&](const Counter& c) {
        return (sincePromotion ? c.storedSince() : int(c.stored.size())) >= lines;
    });
}

void TestFailover::stopCounters(qint64 since)
{
    QFile(m_dir.filePath(QStringLiteral("stop"))).open(QIODevice::WriteOnly);
    for (Counter& c : m_counters) {
        QVERIFY(c.process->waitForFinished(120000));
        c.read(since);
        QVERIFY2(c.process->exitCode() == 0, c.process->readAllStandardError().constData());
    }
}

Tally TestFailover::tally(QSqlDatabase& db) const
{
    QStringList firms;
    for (const Counter& c : m_counters)
        firms << QStringLiteral("'WS-%1'").arg(c.number);
    QHash<QString, int> held;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select number from orderNow where Firm in (%1) "
                               "union all select number from orderAll where Firm in (%1)").arg(firms.join(QLatin1Char(',')))))
        qFatal("%s", qPrintable(q.lastError().text()));
    while (q.next())
        ++held[q.value(0).toString()];
    Tally t;
    QSet<QString> reported;
    for (const Counter& c : m_counters) {
        t.failures += c.failures;
        for (const QString& number : c.stored) {
            reported.insert(number);
            t.lost += held.value(number) == 0 ? 1 : 0;
            if (held.value(number) == 0)
                qInfo("lost: line %s, reported stored by counter %d", qPrintable(number), c.number);
        }
    }
    t.reported = int(reported.size());
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        t.duplicated += it.value() > 1 ? it.value() - 1 : 0;
        t.unreported += reported.contains(it.key()) ? 0 : 1;
    }
    return t;
}

void TestFailover::linesSurviveThePrimarysCrash()
{
    startCounters(counters);
    QTRY_VERIFY_WITH_TIMEOUT((readCounters(0), eachStored(storedBefore, false)), 120000);

    const qint64 crashedAt = QDateTime::currentMSecsSinceEpoch();
    QString failed = ClusterScript::run({QStringLiteral("crash"), m_primary});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    failed = ClusterScript::run({QStringLiteral("promote"), m_standby, m_port, standbyAddress});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const qint64 promotedAt = QDateTime::currentMSecsSinceEpoch();

    // Each counter goes on by itself, on the promoted standby.
    QTRY_VERIFY_WITH_TIMEOUT((readCounters(promotedAt), eachStored(storedAfter, true)), 120000);
    stopCounters(promotedAt);

    QSqlDatabase db = server(QStringLiteral("promoted"), standbyAddress);
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    const Tally t = tally(db);
    qint64 slowest = 0;
    for (const Counter& c : m_counters)
        slowest = std::max(slowest, c.firstStoredAfter - promotedAt);
    qInfo("failover: %d lines reported stored by %d counters, %d refusals reported, lost %d, duplicated %d; "
          "promoted %lld ms after the crash, the slowest counter went on %lld ms after the promotion",
          t.reported, counters, t.failures, t.lost, t.duplicated, promotedAt - crashedAt, slowest);
    QCOMPARE(t.lost, 0);
    QCOMPARE(t.duplicated, 0);
    QCOMPARE(t.unreported, 0);
}

// The promoted server, alone now, is told to wait for a synchronous standby
// it does not have: a commit is then written but never confirmed. The
// counter's session is cut at that moment, as a crash would cut it after the
// commit reached the standby; the counter must find the line stored.
void TestFailover::aCommitCutOffIsLookedUpNotRepeated()
{
    QSqlDatabase admin = server(QStringLiteral("admin"), standbyAddress);
    QVERIFY2(admin.open(), qPrintable(admin.lastError().text()));
    QSqlQuery q(admin);
    // No archive move in between (a move made twice moves nothing twice): the cut commit is a line's.
    startCounters(1, 1000);
    QTRY_VERIFY_WITH_TIMEOUT((readCounters(0), eachStored(4, false)), 120000);
    QVERIFY(q.exec(QStringLiteral("alter system set synchronous_standby_names = 'nobody'")));
    QVERIFY(q.exec(QStringLiteral("select pg_reload_conf()")));
    const auto waitingPid = [&] {
        q.exec(QStringLiteral("select pid from pg_stat_activity where wait_event = 'SyncRep' and datname = 'shop'"));
        return q.next() ? q.value(0).toInt() : 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(waitingPid() != 0, 60000);
    const int pid = waitingPid();
    QVERIFY(q.exec(QStringLiteral("alter system set synchronous_standby_names = ''")));
    QVERIFY(q.exec(QStringLiteral("select pg_reload_conf()")));
    QVERIFY(q.exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid)));

    const qint64 cutAt = QDateTime::currentMSecsSinceEpoch();
    QTRY_VERIFY_WITH_TIMEOUT((readCounters(cutAt), eachStored(4, true)), 120000);
    stopCounters(cutAt);
    const Tally t = tally(admin);
    qInfo("commit cut off: %d lines reported stored, %d refusals reported, lost %d, duplicated %d",
          t.reported, t.failures, t.lost, t.duplicated);
    QCOMPARE(t.lost, 0);
    QCOMPARE(t.duplicated, 0);
    QCOMPARE(t.unreported, 0);
}

// The standby stops receiving while a counter's commits wait for it, and
// the primary dies: the promoted standby never saw the last transaction, and
// gives its id to another write before the counter can ask. The counter must
// not take that write for its own, nor a commit the primary alone holds, and
// report its line stored.
void TestFailover::aLostCommitsIdGivenAgainIsNotTakenForIt()
{
    makePair();
    if (QTest::currentTestFailed())
        return;
    QSqlDatabase primary = server(QStringLiteral("primary-") + m_port, primaryAddress);
    QVERIFY2(primary.open(), qPrintable(primary.lastError().text()));
    startCounters(1, 1000);
    QTRY_VERIFY_WITH_TIMEOUT((readCounters(0), eachStored(4, false)), 120000);
    QString failed = ClusterScript::run({QStringLiteral("cut-off"), m_standby, m_port, standbyAddress});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QSqlQuery q(primary);
    const auto waitingXid = [&] {
        q.exec(QStringLiteral("select backend_xid from pg_stat_activity where wait_event = 'SyncRep' and datname = 'shop'"));
        return q.next() ? q.value(0).toLongLong() : 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(waitingXid() != 0, 60000);
    // That commit's changes may have reached the standby before it stopped.
    // Its session is cut off: the primary's own commit must not be taken as
    // one the standby has, and the counter's next transaction waits.
    const qint64 firstXid = waitingXid();
    QVERIFY(q.exec(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where backend_xid = '%1'").arg(firstXid)));
    QTRY_VERIFY_WITH_TIMEOUT(waitingXid() > firstXid, 60000);
    const qint64 lostXid = waitingXid();
    q = QSqlQuery();
    primary.close();
    failed = ClusterScript::run({QStringLiteral("crash"), m_primary});
    if (failed.isEmpty())
        failed = ClusterScript::run({QStringLiteral("promote"), m_standby, m_port, standbyAddress});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    // It refuses the counters' writes until a write of its own has the id.
    QSqlDatabase promoted = server(QStringLiteral("promoted-") + m_port, standbyAddress);
    QVERIFY2(promoted.open(), qPrintable(promoted.lastError().text()));
    QSqlQuery p(promoted);
    const bool neverSeen = !p.exec(QStringLiteral("select txid_status(%1)").arg(lostXid)); // "in the future"
    QVERIFY(p.exec(QStringLiteral("set default_transaction_read_only = off")));
    for (int i = 0; i < 100000 && p.exec(QStringLiteral("select txid_current()")) && p.next() && p.value(0).toLongLong() < lostXid; ++i) {
    }
    QVERIFY(p.exec(QStringLiteral("select txid_status(%1)").arg(lostXid)) && p.next());
    QVERIFY2(neverSeen, "the standby had received the lost commit");
    QCOMPARE(p.value(0).toString(), QStringLiteral("committed"));
    failed = ClusterScript::run({QStringLiteral("open"), m_standby, m_port, standbyAddress});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    const qint64 openedAt = QDateTime::currentMSecsSinceEpoch();
    QTRY_VERIFY_WITH_TIMEOUT((readCounters(openedAt), eachStored(4, true)), 120000);
    stopCounters(openedAt);
    const Tally t = tally(promoted);
    qInfo("id given again: the lost commit's id %lld committed on the promoted standby by another write; "
          "%d lines reported stored, %d refusals reported, lost %d, duplicated %d",
          lostXid, t.reported, t.failures, t.lost, t.duplicated);
    QCOMPARE(t.lost, 0);
    QCOMPARE(t.duplicated, 0);
    QCOMPARE(t.unreported, 0);
}

// The crashed primary and an address nobody answers on: the refusal names
// both hosts and gives libpq's words for each.
void TestFailover::noWritableServerNamesTheHostsTried()
{
    const QString hosts = primaryAddress + QStringLiteral(",127.0.0.3");
    Settings settings;
    settings.setValue(QLatin1String(Settings::DatabaseHost), hosts);
    settings.sync();
    try {
        TDataModule3 dm(settings);
        QFAIL("a data module opened with no server to write to");
    } catch (const DatabaseError& e) {
        const QString said = QString::fromUtf8(e.what());
        QVERIFY2(said.contains(QStringLiteral("No writable server for shop among ") + hosts), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("connection to server at \"127.0.0.3\"")), qPrintable(said));
    }
}

QTEST_GUILESS_MAIN(TestFailover)
#include "tst_failover.moc"
