// Programs killed mid-write, as a power cut or a crash would stop them: two
// workstations post and move order lines to the archive while the real
// kolvatur-admin backs the stores up and imports cars, or kolvatur-admin
// restores a backup alone, and each is killed with SIGKILL (its process
// group, so pg_dump and pg_restore go with it) at a moment a seeded random
// generator picks. After every round both stores must be whole, every line
// in exactly one of orderNow and orderAll, once, and every line and car a
// program saw committed there; a restore must have switched both stores or
// neither, and what a killed one left must go with the next restore.
// KOLVATUR_KILL_SEED and KOLVATUR_KILL_ROUNDS repeat or lengthen a run.
#include "Connection.h"
#include "Dataset.h"
#include "KolvaturTestMain.h"
#include "ParadoxFile.h"
#include "ShopFixture.h"
#include "StoreInUse.h"
#include "StoreSchema.h"
#include "TestBackend.h"
#include "Unit3.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>

#include <csignal>
#include <map>
#include <memory>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
// What the stores hold of the test's own lines and cars.
struct StoreState {
    QHash<QString, qint64> price; // number -> price of every line found
    QHash<QString, int> times;    // number -> how often it was found in both tables
    qint64 cars = 0;
    QStringList damage;

    // Compares the prices by line number and the number of cars only. Damage and lines found twice
    // are not part of it, so two states can be the same and still need a look at their damage.
    bool sameAs(const StoreState& other) const { return price == other.price && cars == other.cars; }
};

// A program of a round, killed at `killAt` ms unless it ended before.
struct Run {
    // Not just a label: m_duration is keyed by it, and the checks after a round pick their runs by
    // it, so a new kind of program needs a name of its own.
    QString what;
    std::unique_ptr<QProcess> process;
    // Counted from the start of finish(), not from the start of the process. -1 means the run is
    // left to end by itself.
    qint64 killAt = -1;
    qint64 endedAt = -1;
    bool killed = false;
    QByteArray out;
    QByteArray err;

    // A run that was sent the signal never counts as succeeded, even if it was just ending with
    // code 0. So its time is not recorded, and the checks accept either outcome of it.
    bool succeeded() const { return !killed && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0; }
};

// The content means nothing until learn() has restored the file once and set known. A backup is
// listed as soon as its file exists, and is restored for this only when a round or a test needs
// it.
struct Backup {
    QString file;
    bool known = false;
    StoreState content;
};

QString sessionFree()
{
    // Qt keeps its database connections in one table for the whole process, and adding a name that
    // is already there replaces the older connection. A fresh UUID for each session keeps them
    // apart.
    return QStringLiteral("kill-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Returns an empty list for a whole store. Otherwise it returns the messages of SQLite, with the
// file name put in front unless the store could not even be opened, where the message names the
// file already.
QStringList integrityOf(const QString& file)
{
    const QString name = sessionFree();
    QStringList found;
    {
        // The block ends the life of db and the query before removeDatabase() below. Qt warns and
        // leaves queries broken when a connection is removed while objects still use it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // Read-write, as the programs open it: a killed writer's journal is rolled back first.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            found << QStringLiteral("cannot open %1").arg(file);
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA integrity_check")))
                found << q.lastError().text();
            while (q.next())
                found << q.value(0).toString();
            // A whole store answers with the single row "ok". A failed query leaves its error text
            // here instead and gives no rows, so it is reported as damage too.
            if (found != QStringList{QStringLiteral("ok")})
                found.prepend(file);
            else
                found.clear();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return found;
}
}

// The tests share start() and finish() to run the programs and stateOf() to read the result from
// outside. The helpers use QVERIFY, which on failure only leaves the helper itself, so a caller
// that must not go on asks QTest::currentTestFailed() after them.
class KilledTest : public QObject {
    Q_OBJECT

    static constexpr int linesPerRound = 30;
    static constexpr int linesBetweenMoves = 5;
    // An import must add exactly this many cars or none, and the check after a round counts on it.
    static constexpr int carsPerImport = 20;

    // The copy a backup is restored into to learn what it holds.
    std::unique_ptr<ShopFixture> m_scratch;
    // The shop the programs under test work on. Each test makes new fixtures, so nothing carries
    // over from one to the next.
    std::unique_ptr<ShopFixture> m_shop;
    std::mt19937 m_random;
    QHash<QString, qint64> m_duration; // the last unkilled run of each kind of program, in ms

    // The two XDG folders point a child program at the configuration and data of the given shop
    // instead of those of the user running the test. The rest of the environment is passed on as
    // it is.
    QProcessEnvironment environmentOf(const ShopFixture& shop) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), shop.path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), shop.path(QStringLiteral("userdata")));
        return env;
    }

    // Started in a process group of its own, so that killing it kills the tools it runs.
    Run start(const QString& what, const QString& program, const QStringList& args, const ShopFixture& shop, bool mayKill)
    {
        Run run;
        run.what = what;
        run.process = std::make_unique<QProcess>();
        run.process->setProcessEnvironment(environmentOf(shop));
        // Runs in the child between fork and exec, where only async-signal-safe calls are allowed,
        // so keep it to plain system calls. It makes the child's process id its group id too,
        // which is what finish() relies on when it signals the negative id.
        run.process->setChildProcessModifier([] { ::setpgid(0, 0); });
        if (mayKill) {
            // The window is a quarter longer than the last measured run, so that some programs get
            // to end before their moment. After a run of 800 ms the moment lies between 0 and 1000
            // ms; a kind not timed yet counts as 1000 ms and gets 0 to 1250.
            const qint64 window = m_duration.value(what, 1000) * 5 / 4;
            run.killAt = std::uniform_int_distribution<qint64>(0, window)(m_random);
        }
        run.process->start(program, args);
        return run;
    }

    Run admin(const QString& command, const QString& file, const ShopFixture& shop, bool mayKill)
    {
        return start(command, QStringLiteral(KOLVATUR_ADMIN), {command, file}, shop, mayKill);
    }

    // Waits for every run, killing each at its moment; the unkilled ones time their kind.
    void finish(std::vector<Run>& runs)
    {
        // One clock serves all runs of the round, so their moments to be killed are on the same
        // scale and the programs really overlap.
        QElapsedTimer clock;
        clock.start();
        const auto running = [&] {
            return std::any_of(runs.begin(), runs.end(), [](const Run& r) { return r.process->state() != QProcess::NotRunning; });
        };
        while (running()) {
            // On a timeout this leaves finish() early, before any output is read, and the caller
            // has to notice the failed test.
            QVERIFY2(clock.elapsed() < 120000, "a program of the round did not end in two minutes");
            for (Run& run : runs) {
                if (run.process->state() == QProcess::NotRunning)
                    continue;
                // The condition stays true once the moment has come, so a program still running in
                // the next pass is signalled again. That covers a signal sent before the child had
                // moved into its own group, when there was no such group to hit.
                if (run.killAt >= 0 && clock.elapsed() >= run.killAt && run.process->processId() > 0) {
                    ::kill(-pid_t(run.process->processId()), SIGKILL);
                    run.killed = true;
                }
                // Waits at most 2 ms for each program, so with three of them a pass takes about 6
                // ms and a kill comes about that late at worst. The wait also lets QProcess
                // collect output, without which a talkative program could block on a full pipe.
                if (run.process->waitForFinished(2))
                    run.endedAt = clock.elapsed();
            }
        }
        for (Run& run : runs) {
            run.out = run.process->readAllStandardOutput();
            run.err = run.process->readAllStandardError();
            // Only clean, unkilled runs set the time, as a killed one would shrink the window from
            // round to round. The end may have gone unseen by the wait above, leaving endedAt at
            // -1, and then the clock is used. The floor of 20 ms keeps a window of at least 25 ms.
            if (run.succeeded())
                m_duration[run.what] = std::max<qint64>(run.endedAt < 0 ? clock.elapsed() : run.endedAt, 20);
        }
    }

    // What a killed program was doing, as far as it said.
    static QString killMoment(const Run& run)
    {
        if (run.what == QLatin1String("import-cars"))
            return QStringLiteral("in an import");
        if (run.what != QLatin1String("workstation"))
            return QStringLiteral("in a ") + run.what;
        // A workstation prints a line before and after its writes, so the last line it got out
        // tells where it stopped. With no output at all, split() still gives one empty element, so
        // last() is valid here.
        const QByteArray last = run.out.trimmed().split('\n').last();
        if (last.startsWith("post "))
            return QStringLiteral("in a post");
        if (last == "moving")
            return QStringLiteral("in an archive move");
        return last.isEmpty() ? QStringLiteral("a workstation starting") : QStringLiteral("a workstation between writes");
    }

    static StoreState stateOf(const ShopFixture& shop)
    {
        StoreState state;
        const ConnectionParams shopStore = shopStoreParams(*shop.settings);
        const ConnectionParams carStore = carStoreParams(*shop.settings);
        // Must come before the connections below: integrityOf() opens the files read-write, so a
        // journal left by a killed writer is rolled back first and the lines are read from the
        // settled store. On a server there is no such check and damage stays empty.
        if (!TestBackend::onServer())
            state.damage = integrityOf(shopStore.database) + integrityOf(carStore.database);
        {
            Connection store(sessionFree(), shopStore, StoreSchema::shop());
            store.open();
            for (const char* table : {"orderNow", "orderAll"}) {
                Dataset lines(QStringLiteral("lines"), &store);
                // Only lines whose Firm starts with KILL- are read; other order lines in the shop
                // are left out. The last percent sign belongs to LIKE, and arg() leaves it alone
                // because no digit follows it.
                lines.setSql({QStringLiteral("select number, cena from %1 where Firm like 'KILL-%'").arg(QLatin1String(table))});
                lines.open();
                for (int r = 0; r < lines.recordCount(); ++r) {
                    const QString number = lines.value(r, 0).toString();
                    state.price[number] = qint64(lines.value(r, 1).toDouble());
                    // Counted over both tables. A line that a move copied to orderAll without
                    // taking it out of orderNow ends up at 2, while price holds just one entry for
                    // it, the one read last.
                    ++state.times[number];
                }
            }
            Connection cars(sessionFree(), carStore, StoreSchema::cars());
            cars.open();
            Dataset count(QStringLiteral("cars"), &cars);
            // Counts the whole table, not only cars of this test, so the figure is only useful
            // compared with an earlier one of the same shop.
            count.setSql({QStringLiteral("select count(*) from kolvaturParadox")});
            count.open();
            state.cars = count.value(0).toLongLong();
        }
        return state;
    }

    // What a killed restore may leave: files beside the stores, or databases on the server.
    QStringList restoreLeftovers() const
    {
        if (!TestBackend::onServer()) {
            return QDir(m_shop->path(QStringLiteral("data")))
                .entryList({QStringLiteral("*.restoring"), QStringLiteral("*.before-restore"), QStringLiteral("*.restore-switch")},
                           QDir::Files);
        }
        const QString database = shopStoreParams(*m_shop->settings).database;
        QStringList names;
        ConnectionParams server = shopStoreParams(*m_shop->settings);
        // Connects to the server's own postgres database, because the question is about databases
        // other than the one the shop uses, and the shop's should get no extra session.
        server.database = QStringLiteral("postgres");
        Connection maintenance(sessionFree(), server, StoreSchema{});
        maintenance.open();
        Dataset list(QStringLiteral("databases"), &maintenance);
        list.setSql({QStringLiteral("select datname from pg_catalog.pg_database")});
        list.open();
        for (int r = 0; r < list.recordCount(); ++r) {
            const QString name = list.value(r, 0).toString();
            // Only the first 40 characters of the shop's database name have to match, so a
            // leftover is still found when its name keeps no more than that of a long one. The
            // store itself is left out by its exact name.
            if (name != database && name.startsWith(database.left(40)) && (name.contains(QLatin1String("_restoring_")) || name.contains(QLatin1String("_replaced_"))))
                names << name;
        }
        return names;
    }

    // A killed session lingers on the server a moment; a restore refuses to run beside one.
    void waitForSessionsToEnd() const
    {
        if (!TestBackend::onServer())
            return;
        ConnectionParams server = shopStoreParams(*m_shop->settings);
        const QString database = server.database;
        server.database = QStringLiteral("postgres");
        Connection maintenance(sessionFree(), server, StoreSchema{});
        maintenance.open();
        // Polls 500 times with 20 ms between, so about ten seconds at least, and then returns
        // without failing. A session that is still there shows up in what the following restore
        // does.
        for (int tries = 0; tries < 500; ++tries) {
            Dataset sessions(QStringLiteral("sessions"), &maintenance);
            sessions.setSql({QStringLiteral("select count(*) from pg_catalog.pg_stat_activity where datname = '%1' "
                                            "and backend_type = 'client backend' and pid <> pg_backend_pid()").arg(database)});
            sessions.open();
            if (sessions.value(0).toInt() == 0)
                return;
            QThread::msleep(20);
        }
    }

    // Restores the backup into the scratch shop, unkilled, to learn what it holds.
    void learn(Backup& backup)
    {
        if (backup.known)
            return;
        std::vector<Run> runs;
        runs.push_back(admin(QStringLiteral("restore"), backup.file, *m_scratch, false));
        finish(runs);
        QVERIFY2(runs[0].succeeded(), qPrintable(QStringLiteral("the backup %1 does not restore: %2").arg(backup.file, QString::fromUtf8(runs[0].err))));
        backup.content = stateOf(*m_scratch);
        QVERIFY2(backup.content.damage.isEmpty(), qPrintable(backup.content.damage.join(QLatin1Char('\n'))));
        backup.known = true;
    }

    QString carTable(int round) const
    {
        QList<QVariantList> rows;
        // The round is part of each Vin, so no import repeats one of an earlier round and 20 new
        // cars can be expected every time. Round 7 with i at 12 gives K00007-012; IdCust goes
        // through 1, 2 and 3 in turn.
        for (int i = 0; i < carsPerImport; ++i)
            rows.push_back({QStringLiteral("Лада %1").arg(i), QStringLiteral("K%1-%2").arg(round, 5, 10, QLatin1Char('0')).arg(i, 3, 10, QLatin1Char('0')),
                            1 + i % 3});
        const QString file = m_shop->path(QStringLiteral("CARS%1.DB").arg(round));
        writeParadox(file, {{"Model", pxfAlpha, 30}, {"Vin", pxfAlpha, 17}, {"IdCust", pxfLong, 4}}, 866, rows);
        return file;
    }

    // A writer killed with its transaction's pages in the store: its journal
    // stays, and only a program that may write the store can roll it back.
    static void killWriterMidTransaction(const QString& store)
    {
        // Encoded before the fork, so that the child does not need Qt for it.
        const QByteArray name = QFile::encodeName(store);
        const pid_t child = ::fork();
        if (child == 0) {
            // The handle is never closed, since closing it would roll the transaction back and
            // remove the journal. The SIGKILL ends the child with both still in place, and _exit()
            // makes sure it can never run on into the test code of the parent.
            sqlite3* db = nullptr;
            sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            // A cache of two pages spills the inserts into the store before the commit.
            sqlite3_exec(db, "PRAGMA cache_size = 2; BEGIN; "
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                             "INSERT INTO orderNow (idcust, Firm, number, Kol, cena) SELECT 1, 'HALF', 'H' || i, 1, i FROM n",
                         nullptr, nullptr, nullptr);
            ::raise(SIGKILL);
            ::_exit(1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QVERIFY(QFileInfo::exists(store + QStringLiteral("-journal")));
        // The journal is hot: a read-only reader is refused.
        sqlite3* reader = nullptr;
        // Has to run before any program that may write opens the store, because that one would
        // roll the journal back and the reader would then succeed. The refusal proves that the
        // case to be tested was really set up.
        sqlite3_open_v2(name.constData(), &reader, SQLITE_OPEN_READONLY, nullptr);
        const int rc = sqlite3_exec(reader, "SELECT count(*) FROM orderNow", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
        QVERIFY2(rc != SQLITE_OK, "the killed writer left no journal to roll back");
    }

private slots:
    // The next program after a writer killed mid-transaction works and sees
    // the store as it was before that transaction.
    void commandAfterAKilledWriterRollsItBack_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("midTransaction");
        // Gives six cases: three commands, each after both kinds of killed writer.
        for (const char* command : {"backup", "check", "restore"}) {
            QTest::addRow("%s after a writer killed mid-transaction", command) << command << true;
            // Killed right after it made its journal: an empty one, which SQLite does not roll back nor remove.
            QTest::addRow("%s after a writer killed making its journal", command) << command << false;
        }
    }

    void commandAfterAKilledWriterRollsItBack()
    {
        QFETCH(QString, command);
        QFETCH(bool, midTransaction);
        if (TestBackend::onServer())
            QSKIP("the server rolls a lost session's transaction back itself");
        m_scratch = std::make_unique<ShopFixture>();
        m_shop = std::make_unique<ShopFixture>();
        const QString backupFile = m_shop->path(QStringLiteral("before.kbak"));
        std::vector<Run> runs;
        // Made before the writer is killed, for the restore case to use later. As it holds the
        // same state as `before`, a restore must lead to that state just as a rollback does.
        runs.push_back(admin(QStringLiteral("backup"), backupFile, *m_shop, false));
        finish(runs);
        QVERIFY2(runs[0].succeeded(), runs[0].err.constData());
        const StoreState before = stateOf(*m_shop);

        const QString store = shopStoreParams(*m_shop->settings).database;
        if (midTransaction)
            killWriterMidTransaction(store);
        else
            QVERIFY(QFile(store + QStringLiteral("-journal")).open(QIODevice::WriteOnly));
        // A failed check in killWriterMidTransaction() only returned from there. Without a journal
        // in place the command below would prove nothing.
        if (QTest::currentTestFailed())
            return;
        const QString file = command == QLatin1String("backup") ? m_shop->path(QStringLiteral("after.kbak")) : backupFile;
        runs.clear();
        // The check command takes no file, so it cannot go through admin(), which passes one every
        // time.
        runs.push_back(command == QLatin1String("check") ? start(command, QStringLiteral(KOLVATUR_ADMIN), {command}, *m_shop, false)
                                                         : admin(command, file, *m_shop, false));
        finish(runs);
        QVERIFY2(runs[0].succeeded(), (runs[0].out + runs[0].err).constData());
        // A backup is judged by what comes out of it: restored into the scratch shop, it must give
        // the state from before the killed writer.
        if (command == QLatin1String("backup")) {
            Backup after{file, false, {}};
            learn(after);
            QVERIFY(after.content.sameAs(before));
        }
        const StoreState now = stateOf(*m_shop);
        QVERIFY(now.damage.isEmpty());
        QVERIFY(now.sameAs(before));
    }

    void killedProgramsLoseAndDuplicateNothing()
    {
        m_scratch = std::make_unique<ShopFixture>();
        m_shop = std::make_unique<ShopFixture>(); // last, so the configuration this process finds is this shop's
        const quint32 seed = qEnvironmentVariableIsSet("KOLVATUR_KILL_SEED") ? quint32(qEnvironmentVariableIntValue("KOLVATUR_KILL_SEED"))
                                                                              : std::random_device{}();
        const int rounds = qEnvironmentVariableIsSet("KOLVATUR_KILL_ROUNDS") ? qEnvironmentVariableIntValue("KOLVATUR_KILL_ROUNDS") : 100;
        m_random.seed(seed);
        qInfo("kill test: seed %u (KOLVATUR_KILL_SEED=%u repeats this run)", seed, seed);
        QDir().mkpath(m_shop->path(QStringLiteral("backups")));

        // The state the next round is measured against. It is replaced by what was really found
        // after each round, so a line that was still in flight when its writer died, but did land,
        // must be there from then on.
        StoreState ledger = stateOf(*m_shop);
        std::vector<Backup> backups;
        int kills = 0, committed = 0, lost = 0, duplicated = 0, whole = 0, none = 0;
        bool leftoversPending = false;
        std::map<QString, int> killedIn;
        // Takes the counters by reference and prints them as they stand when it is called. The
        // rounds that fail call it too, so the seed and the counts are in the log either way.
        const auto summary = [&](int done) {
            QStringList moments;
            for (const auto& [moment, count] : killedIn)
                moments << QStringLiteral("%1 %2").arg(count).arg(moment);
            qInfo("kill test: killed %s", qPrintable(moments.join(QLatin1String(", "))));
            qInfo("kill test: seed %u, %d rounds, %d kills, committed %d lines, lost %d, duplicated %d, restores whole %d / none %d",
                  seed, done, kills, committed, lost, duplicated, whole, none);
        };

        for (int round = 0; round < rounds; ++round) {
            // The first round runs each kind of program once unkilled, to time it.
            const bool restoring = round > 1 && !backups.empty() && std::uniform_int_distribution<int>(0, 3)(m_random) == 0;
            // Rounds 0 and 1 both run unkilled. Round 0 always has the backup and the import as
            // well, so each of them has a measured time before one may be killed.
            const bool mayKill = round > 1;
            std::vector<Run> runs;
            Backup* restored = nullptr;
            if (restoring) {
                // The pointer stays valid for the round because backups only grows in rounds that
                // do not restore.
                restored = &backups[std::uniform_int_distribution<size_t>(0, backups.size() - 1)(m_random)];
                learn(*restored);
                if (QTest::currentTestFailed())
                    return summary(round);
                waitForSessionsToEnd();
                // A restore runs alone, so what is found afterwards is its work only. That makes
                // runs[0] the restore in the checks below.
                runs.push_back(admin(QStringLiteral("restore"), restored->file, *m_shop, mayKill));
            } else {
                for (int w = 1; w <= 2; ++w)
                    runs.push_back(start(QStringLiteral("workstation"), QStringLiteral(KILLED_WORKSTATION),
                                         {QString::number(w), QString::number(round), QString::number(linesPerRound), QString::number(linesBetweenMoves)},
                                         *m_shop, mayKill));
                if (round == 0 || std::uniform_int_distribution<int>(0, 1)(m_random) == 0)
                    runs.push_back(admin(QStringLiteral("backup"), m_shop->path(QStringLiteral("backups/round-%1.kbak").arg(round)), *m_shop, mayKill));
                if (round == 0 || std::uniform_int_distribution<int>(0, 2)(m_random) == 0)
                    runs.push_back(admin(QStringLiteral("import-cars"), carTable(round), *m_shop, mayKill));
            }
            finish(runs);
            if (QTest::currentTestFailed())
                return summary(round);
            for (const Run& run : runs) {
                kills += run.killed ? 1 : 0;
                if (run.killed)
                    ++killedIn[killMoment(run)];
            }
            for (const Run& run : runs) {
                // A program may only fail if it was killed. One that gave up by itself, for
                // instance because the others were at work beside it, fails the round.
                if (!run.killed && !run.succeeded()) {
                    summary(round + 1);
                    QFAIL(qPrintable(QStringLiteral("round %1: %2 failed unkilled: %3").arg(round).arg(run.what, QString::fromUtf8(run.err))));
                }
            }

            if (restoring) {
                // An interrupted switch is finished by the next restore, as the refusal to start says.
                bool ranToEnd = runs[0].succeeded();
                // The record is there when the restore stopped while switching the stores. Then
                // the same backup is restored again, unkilled, and the round is judged by the
                // state after that.
                if (QFileInfo::exists(StoreInUse::switchRecord(shopStoreParams(*m_shop->settings).database))) {
                    std::vector<Run> again;
                    again.push_back(admin(QStringLiteral("restore"), restored->file, *m_shop, false));
                    finish(again);
                    QVERIFY2(again[0].succeeded(), again[0].err.constData());
                    ranToEnd = true;
                }
                const StoreState now = stateOf(*m_shop);
                QVERIFY2(now.damage.isEmpty(), qPrintable(now.damage.join(QLatin1Char('\n'))));
                // The stores must hold either the backup or the state before the round, each as a
                // whole. Lines of one with cars of the other match neither. If both states happen
                // to be equal, the round counts as whole.
                const bool done = now.sameAs(restored->content);
                if (!done && !now.sameAs(ledger)) {
                    summary(round + 1);
                    QFAIL(qPrintable(QStringLiteral("round %1: the restore of %2 left the stores half restored: %3 lines and %4 cars, "
                                                    "before %5 and %6, the backup's %7 and %8")
                                         .arg(round).arg(restored->file).arg(now.price.size()).arg(now.cars).arg(ledger.price.size())
                                         .arg(ledger.cars).arg(restored->content.price.size()).arg(restored->content.cars)));
                }
                QVERIFY2(done || runs[0].killed, "a restore that ended well changed nothing");
                (done ? whole : none) += 1;
                const QStringList left = restoreLeftovers();
                // Leftovers are allowed after a killed restore and remembered in leftoversPending.
                // A restore that reached its end must leave none, neither its own nor those of a
                // killed one before it.
                if (ranToEnd && !left.isEmpty()) {
                    summary(round + 1);
                    QFAIL(qPrintable(QStringLiteral("round %1: %2 outlived a restore that ran to its end%3").arg(round)
                                         .arg(left.join(QLatin1String(", ")), leftoversPending ? QStringLiteral(" after a killed one") : QString())));
                }
                leftoversPending = !left.isEmpty();
                ledger = now;
                continue;
            }

            // What each workstation saw committed, and what it was writing when killed.
            QHash<QString, qint64> sure = ledger.price;
            QHash<QString, qint64> inFlight;
            for (const Run& run : runs) {
                if (run.what != QLatin1String("workstation"))
                    continue;
                // A workstation says "post" with number and price before it writes, and "posted"
                // with the number after. With "post N 250" alone, N may be there or not, but if it
                // is, it must cost 250; once "posted N" follows, the price moves to sure and N
                // must be there. value() gives an empty word for short lines, so a cut one does no
                // harm.
                for (const QByteArray& line : run.out.split('\n')) {
                    const QList<QByteArray> words = line.split(' ');
                    if (words.value(0) == "post")
                        inFlight.insert(QString::fromUtf8(words.value(1)), words.value(2).toLongLong());
                    else if (words.value(0) == "posted")
                        sure.insert(QString::fromUtf8(words.value(1)), inFlight.take(QString::fromUtf8(words.value(1))));
                }
            }
            const StoreState now = stateOf(*m_shop);
            QStringList faults = now.damage;
            for (auto line = sure.begin(); line != sure.end(); ++line) {
                if (!now.price.contains(line.key())) {
                    ++lost;
                    faults << QStringLiteral("line %1 was committed and is gone").arg(line.key());
                }
            }
            for (auto line = now.times.begin(); line != now.times.end(); ++line) {
                if (line.value() > 1) {
                    // Counts the copies beyond the first, so a line found in both tables adds 1.
                    duplicated += line.value() - 1;
                    faults << QStringLiteral("line %1 is there %2 times").arg(line.key()).arg(line.value());
                }
                // A line that is neither sure nor in flight is expected at -1. A line nobody
                // announced is thus reported, unless its price were -1 itself.
                const qint64 expected = sure.contains(line.key()) ? sure.value(line.key()) : inFlight.value(line.key(), -1);
                if (now.price.value(line.key()) != expected)
                    faults << QStringLiteral("line %1 costs %2, written %3").arg(line.key()).arg(now.price.value(line.key())).arg(expected);
            }
            for (const Run& run : runs) {
                if (run.what != QLatin1String("import-cars"))
                    continue;
                // With 40 cars before, a killed import may leave 40 or 60 and nothing between, and
                // one that succeeded must leave 60. This works because a round has at most one
                // import.
                const bool added = now.cars == ledger.cars + carsPerImport;
                if ((run.succeeded() && !added) || (!added && now.cars != ledger.cars))
                    faults << QStringLiteral("the import left %1 cars, before %2, importing %3").arg(now.cars).arg(ledger.cars).arg(carsPerImport);
            }
            if (std::none_of(runs.begin(), runs.end(), [](const Run& r) { return r.what == QLatin1String("import-cars"); }) && now.cars != ledger.cars)
                faults << QStringLiteral("%1 cars, before %2 and no import").arg(now.cars).arg(ledger.cars);
            for (const Run& run : runs) {
                if (run.what != QLatin1String("backup"))
                    continue;
                // Takes the file from the arguments given by admin(), where the command is first
                // and the file second.
                const QString file = run.process->arguments().value(1);
                // A killed backup leaves the file whole or none at all; a whole one is checked when restored.
                if (QFileInfo::exists(file))
                    backups.push_back({file, false, {}});
            }
            // Hidden files are listed too, so a temporary file under a dotted name does not
            // escape. Each file in the folder must be a backup from the list, which is why the
            // list has to be brought up to date first.
            const QStringList strays = QDir(m_shop->path(QStringLiteral("backups"))).entryList({QStringLiteral("*")}, QDir::Files | QDir::Hidden);
            for (const QString& name : strays)
                if (std::none_of(backups.begin(), backups.end(), [&](const Backup& b) { return QFileInfo(b.file).fileName() == name; }))
                    faults << QStringLiteral("a killed backup left %1").arg(name);
            // Counts the lines that are new since the last round: with 50 found and 30 of them in
            // the ledger, 20 are added. Lines that landed without a "posted" are among them.
            committed += int(now.price.size()) - int(std::count_if(now.price.keyBegin(), now.price.keyEnd(),
                                                                   [&](const QString& n) { return ledger.price.contains(n); }));
            if (!faults.isEmpty()) {
                summary(round + 1);
                QFAIL(qPrintable(QStringLiteral("round %1:\n%2").arg(round).arg(faults.join(QLatin1Char('\n')))));
            }
            ledger = now;
        }

        // The next run after a killed restore: a restore unkilled, then the administrator's check.
        if (leftoversPending && !backups.empty()) {
            // Learned first, because the comparison at the end needs the content, and restoring
            // into the scratch shop does not touch the leftovers in the shop under test.
            learn(backups.front());
            if (QTest::currentTestFailed())
                return summary(rounds);
            waitForSessionsToEnd();
            std::vector<Run> last;
            last.push_back(admin(QStringLiteral("restore"), backups.front().file, *m_shop, false));
            finish(last);
            QVERIFY2(last[0].succeeded(), last[0].err.constData());
            QVERIFY2(restoreLeftovers().isEmpty(), qPrintable(restoreLeftovers().join(QLatin1String(", "))));
            QVERIFY(stateOf(*m_shop).sameAs(backups.front().content));
        }
        std::vector<Run> check;
        check.push_back(start(QStringLiteral("check"), QStringLiteral(KOLVATUR_ADMIN), {QStringLiteral("check")}, *m_shop, false));
        finish(check);
        QVERIFY2(check[0].succeeded(), check[0].out.constData());
        summary(rounds);
        // A lost or doubled line has already failed its round through the faults, so these two
        // only state the result once more at the end.
        QCOMPARE(lost, 0);
        QCOMPARE(duplicated, 0);
        // Guards against a run in which the programs end too early to be hit. 100 rounds need at
        // least 25 kills; the division is in whole numbers, so fewer than 4 rounds need none.
        QVERIFY2(kills >= rounds / 4, "the rounds ended before their kills: nothing was tested");
    }
};

KOLVATUR_TEST_MAIN(KilledTest)
#include "tst_killed.moc"
