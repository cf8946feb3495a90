// Moving the current order to the archive when the store does not do what the
// move asked of it: a delete that skips a line it copied, and a server that
// goes away in the middle. Either way nothing is half moved, the error
// reaches the caller (the window shows it to the clerk) and the move can be
// repeated.
#include "ArchiveMove.h"
#include "DatabaseError.h"
#include "Dataset.h"
#include "KolvaturTestMain.h"
#include "ShopFixture.h"
#include "Unit3.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <thread>

class ArchiveMoveTest : public QObject {
    Q_OBJECT

    static QString table(const Connection& c, const char* name) { return c.dialect().quoteIdentifier(QLatin1String(name)); }

    // The order lines of both tables, each as "<table>:<number>", read on a connection of their own.
    static QStringList lines(const Settings& settings)
    {
        Connection store(QStringLiteral("lines"), shopStoreParams(settings), StoreSchema::shop());
        store.open();
        Dataset probe(QStringLiteral("probe"), &store);
        probe.setSql({QStringLiteral("select 'archive:' || number from ") + table(store, "orderAll")
                      + QStringLiteral(" union all select 'current:' || number from ") + table(store, "orderNow")});
        probe.open();
        QStringList out;
        for (probe.first(); !probe.eof(); probe.next())
            out << probe.value(0).toString();
        out.sort();
        return out;
    }

    static void addLines(Connection* store, const QStringList& numbers)
    {
        for (const QString& number : numbers)
            store->exec({}, QStringLiteral("insert into ") + table(*store, "orderNow")
                                + QStringLiteral(" (idcust, Firm, number, description, Kol, cena) values (2, 'Бош', :n, 'Фильтр', 1, 300)"),
                        {{QStringLiteral("n"), number}});
    }

    // Where every line of `before` stands after a complete move.
    static QStringList allArchived(QStringList before)
    {
        before.replaceInStrings(QStringLiteral("current:"), QStringLiteral("archive:"));
        before.sort();
        return before;
    }

private slots:
    // A trigger keeps one line from being deleted, as a rule of the database
    // might. The file store copies and then deletes and must notice the
    // difference; the server's single statement copies only what it deleted.
    void aLineTheDeleteSkipsIsNeitherLostNorArchivedTwice()
    {
        ShopFixture shop;
        TDataModule3 dm(*shop.settings);
        Connection* store = dm.ADOConnection1;
        addLines(store, {QStringLiteral("A-1"), QStringLiteral("KEEP"), QStringLiteral("A-2")});
        if (TestBackend::onServer()) {
            store->exec({}, QStringLiteral("create function keep_line() returns trigger language plpgsql as "
                                           "$$ begin if old.number = 'KEEP' then return null; end if; return old; end $$"));
            store->exec({}, QStringLiteral("create trigger keep_line before delete on ") + table(*store, "orderNow")
                                + QStringLiteral(" for each row execute function keep_line()"));
        } else {
            store->exec({}, QStringLiteral("create trigger keep_line before delete on orderNow when old.number = 'KEEP' "
                                           "begin select raise(ignore); end"));
        }
        const QStringList before = lines(*shop.settings);

        QString refusal;
        try {
            ArchiveMove(dm.ADOQuery5).run();
        } catch (const DatabaseError& e) {
            refusal = e.text();
        }
        const QStringList after = lines(*shop.settings);
        QCOMPARE(after.filter(QStringLiteral(":KEEP")).size(), 1);
        if (TestBackend::onServer()) {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
            QStringList expected = allArchived(before);
            expected.replaceInStrings(QStringLiteral("archive:KEEP"), QStringLiteral("current:KEEP"));
            expected.sort();
            QCOMPARE(after, expected);
        } else {
            QVERIFY2(refusal.contains(QStringLiteral("lines were copied to the archive but")), qPrintable(refusal));
            QCOMPARE(after, before);
        }

        // With the rule gone the same move takes every line.
        store->exec({}, QStringLiteral("drop trigger keep_line") + (TestBackend::onServer() ? QStringLiteral(" on ") + table(*store, "orderNow") : QString()));
        ArchiveMove(dm.ADOQuery5).run();
        QCOMPARE(lines(*shop.settings), allArchived(before));
    }

    // The move's delete waits in a trigger for a lock a second connection
    // holds; that connection then ends the move's backend, as a server
    // restart or a dropped network would. Nothing is half moved, the move
    // reports the loss, and the same data module repeats it once the server
    // answers again.
    void theServerLostDuringAMoveLeavesNothingHalfMoved()
    {
        if (!TestBackend::onServer())
            QSKIP("a lost server connection needs a server: runs in the .postgres variant");
        ShopFixture shop;
        TDataModule3 dm(*shop.settings);
        Connection* store = dm.ADOConnection1;
        addLines(store, {QStringLiteral("B-1"), QStringLiteral("B-2"), QStringLiteral("B-3")});
        store->exec({}, QStringLiteral("create function hold_move() returns trigger language plpgsql as "
                                       "$$ begin perform pg_advisory_xact_lock(4711); return old; end $$"));
        store->exec({}, QStringLiteral("create trigger hold_move before delete on ") + table(*store, "orderNow")
                            + QStringLiteral(" for each row execute function hold_move()"));
        const QStringList before = lines(*shop.settings);

        QSemaphore lockHeld;
        QString killerFailure;
        std::thread killer([&] {
            {
                QSqlDatabase db = store->openCopy(QStringLiteral("killer"));
                QSqlQuery q(db);
                db.transaction();
                q.exec(QStringLiteral("select pg_advisory_xact_lock(4711)"));
                lockHeld.release();
                // The move's backend waiting for the lock: it is in the middle of its delete.
                const QString waiting = QStringLiteral(
                    "select pid from pg_stat_activity where datname = current_database() and pid <> pg_backend_pid() "
                    "and wait_event_type = 'Lock' and wait_event = 'advisory'");
                QDeadlineTimer deadline(60000);
                while (!(q.exec(waiting) && q.next()) && !deadline.hasExpired())
                    QThread::msleep(10);
                if (!q.isValid())
                    killerFailure = QStringLiteral("the move never waited for the lock");
                else if (!q.exec(QStringLiteral("select pg_terminate_backend(%1)").arg(q.value(0).toInt())))
                    killerFailure = q.lastError().text();
                db.rollback();
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("killer"));
        });
        lockHeld.acquire();
        QString failure;
        try {
            ArchiveMove(dm.ADOQuery5).run();
        } catch (const DatabaseError& e) {
            failure = e.text();
        }
        killer.join();
        QVERIFY2(killerFailure.isEmpty(), qPrintable(killerFailure));
        QVERIFY2(failure.startsWith(QStringLiteral("ADOQuery5: ")) && failure.contains(QStringLiteral("terminat")), qPrintable(failure));
        QCOMPARE(lines(*shop.settings), before);

        ArchiveMove(dm.ADOQuery5).run();
        QCOMPARE(lines(*shop.settings), allArchived(before));
    }
};

KOLVATUR_TEST_MAIN(ArchiveMoveTest)
#include "tst_archive_move.moc"
