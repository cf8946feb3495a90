// Sorting the archive list: the rows held, sorted in memory, come in exactly
// the order the statement returns them from the store (ties, nulls, letter
// case and Cyrillic included), and a sort after any change to the archive,
// by another workstation or this one, reads the store again.
#include "ArchivePeriod.h"
#include "ArchiveSort.h"
#include "Dataset.h"
#include "KolvaturTestMain.h"
#include "ShopFixture.h"
#include "StoreAdmin.h"
#include "Unit3.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {
struct Line {
    QVariant client;
    QVariant firm;
    QVariant price;
    QString moment;
};

// Equal keys, nulls, Latin and Cyrillic in both cases, equal days at other
// times, equal moments, signed zero and negative prices.
const Line awkwardLines[] = {
    {5, QStringLiteral("Bosch"), 100.0, QStringLiteral("2024-03-05 14:22:10")},
    {5, QStringLiteral("bosch"), 100.0, QStringLiteral("2024-03-05 09:00:00")},
    {QVariant(), QStringLiteral("BOSCH"), 0.0, QStringLiteral("2024-03-05 14:22:10")},
    {2, QStringLiteral("Ёлка"), -0.0, QStringLiteral("2024-03-05 23:59:59")},
    {2, QStringLiteral("ёлка"), -15.5, QStringLiteral("2023-12-31 23:59:59")},
    {7, QStringLiteral("Ель"), QVariant(), QStringLiteral("2024-01-01 00:00:00")},
    {7, QStringLiteral("яблоко"), 100.0, QStringLiteral("2024-03-06 00:00:00")},
    {1, QStringLiteral("Zeta"), 1e9, QStringLiteral("2024-03-05 14:22:10")},
    {1, QStringLiteral("apple"), 99.99, QStringLiteral("2022-06-01 12:00:00")},
    {QVariant(), QVariant(), QVariant(), QStringLiteral("2024-03-05 14:22:11")},
    {3, QVariant(), 100.0, QStringLiteral("2024-03-05 14:22:10")},
    {3, QStringLiteral(""), 5.0, QStringLiteral("2024-02-29 08:15:00")},
    {3, QStringLiteral(" Bosch"), 5.0, QStringLiteral("2024-02-29 08:15:00")},
    {2147483647, QStringLiteral("Ё"), 5.0, QStringLiteral("2024-03-05 14:22:10")},
    {-4, QStringLiteral("е"), 5.0, QStringLiteral("2024-03-05 14:22:10")},
};

QString orderAll(const Connection& c)
{
    return c.dialect().quoteIdentifier(QStringLiteral("orderAll"));
}

void addLine(const Connection& store, const Line& line, const QString& number)
{
    store.exec({}, QStringLiteral("insert into ") + orderAll(store)
                       + QStringLiteral(" (idcust, Firm, number, description, Kol, cena, Date) values (:c, :f, :n, 'Деталь', 1, :p, :d)"),
               {{QStringLiteral("c"), line.client},
                {QStringLiteral("f"), line.firm},
                {QStringLiteral("n"), number},
                {QStringLiteral("p"), line.price},
                {QStringLiteral("d"), QDateTime::fromString(line.moment, QStringLiteral("yyyy-MM-dd HH:mm:ss"))}});
}

// The lines as listed, by their hidden key.
QList<qint64> listed(const Dataset& query)
{
    QList<qint64> keys;
    const int key = query.fieldIndex(QStringLiteral("LineId"));
    for (int r = 0; r < query.recordCount(); ++r)
        keys << query.value(r, key).toLongLong();
    return keys;
}

QStringList numbers(const Dataset& query)
{
    QStringList out;
    for (int r = 0; r < query.recordCount(); ++r)
        out << query.value(r, query.fieldIndex(QStringLiteral("Артикул"))).toString();
    return out;
}

// On a server, the shop moves to a new database whose text collation is
// ICU's Russian, where letter case and Ё order unlike their bytes.
bool moveToRussianCollation(Settings& settings)
{
    const QString name = settings.value(QLatin1String(Settings::DatabaseName)) + QStringLiteral("_ru");
    bool made = false;
    {
        QSqlDatabase server = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("make-ru"));
        server.setDatabaseName(QStringLiteral("postgres"));
        made = server.open()
            && QSqlQuery(server).exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' LOCALE_PROVIDER icu ICU_LOCALE 'ru-RU' "
                                                     "LOCALE 'C.UTF-8' TEMPLATE template0").arg(name));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make-ru"));
    if (!made)
        return false;
    settings.setValue(QLatin1String(Settings::DatabaseName), name);
    settings.sync();
    DemoSetup::fillStores(settings);
    return true;
}

const std::pair<ArchiveSortKey, bool> everyOrder[] = {
    {ArchiveSortKey::ClientNumber, false}, {ArchiveSortKey::ClientNumber, true}, {ArchiveSortKey::Name, false},
    {ArchiveSortKey::Name, true},          {ArchiveSortKey::Price, false},       {ArchiveSortKey::Price, true},
    {ArchiveSortKey::Date, false},         {ArchiveSortKey::Date, true},
};
}

class ArchiveSortTest : public QObject {
    Q_OBJECT

private slots:
    void rowsSortedInMemoryComeAsTheStoreReturnsThem_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("period");
        QTest::addColumn<bool>("russian");
        const char* names[] = {"client", "client desc", "firm", "firm desc", "price", "price desc", "date", "date desc"};
        for (int i = 0; i < 8; ++i) {
            QTest::newRow(names[i]) << i << false << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, March 2024").arg(QLatin1String(names[i])))) << i << true << false;
            if (TestBackend::onServer())
                QTest::newRow(qPrintable(QStringLiteral("%1, Russian collation").arg(QLatin1String(names[i])))) << i << false << true;
        }
    }
    void rowsSortedInMemoryComeAsTheStoreReturnsThem()
    {
        QFETCH(int, order);
        QFETCH(bool, period);
        QFETCH(bool, russian);
        const auto [key, descending] = everyOrder[order];
        ShopFixture shop;
        if (russian && !moveToRussianCollation(*shop.settings))
            QSKIP("the server makes no database with ICU's Russian collation");
        {
            TDataModule3 writer(*shop.settings);
            int n = 0;
            for (const Line& line : awkwardLines)
                addLine(*writer.ADOConnection1, line, QStringLiteral("AW-%1").arg(++n));
        }
        TDataModule3 dm(*shop.settings);
        Dataset& query = *dm.ADOQuery2;
        if (period)
            ArchivePeriod(QDate(2024, 3, 1), QDate(2024, 3, 5)).applyTo(query);
        // From another order, so that the sort has work to do.
        const auto [otherKey, otherDirection] = everyOrder[(order + 3) % 8];
        ArchiveSort::reread(query, otherKey, otherDirection);

        RowOrder::Term term;
        const char* field[] = {"idcust", "фирма", "Цена(шт)", "Date"};
        term.column = query.fieldIndex(QString::fromUtf8(field[int(key)]));
        term.descending = descending;
        term.moments = key == ArchiveSortKey::Date;
        QVERIFY(query.reorderAs(ArchiveSort::OrderSlot, ShopStatements::archiveOrder(key, descending), term));
        const QList<qint64> inMemory = listed(query);
        QCOMPARE(query.sql().at(ArchiveSort::OrderSlot), ShopStatements::archiveOrder(key, descending));

        ArchiveSort::reread(query, key, descending);
        const QList<qint64> fromStore = listed(query);
        QVERIFY(fromStore.size() > (period ? 8 : int(std::size(awkwardLines))));
        QCOMPARE(inMemory, fromStore);
    }

    // Another workstation archives a line, or this one does: the next sort
    // shows it, as a sort that reads again would.
    void aSortAfterAChangeToTheArchiveShowsIt_data()
    {
        QTest::addColumn<bool>("elsewhere");
        QTest::newRow("another workstation") << true;
        QTest::newRow("this workstation") << false;
    }
    void aSortAfterAChangeToTheArchiveShowsIt()
    {
        QFETCH(bool, elsewhere);
        ShopFixture shop;
        TDataModule3 dm(*shop.settings);
        Dataset& query = *dm.ADOQuery2;
        ArchiveSort::applyTo(query, ArchiveSortKey::Price, false);
        QVERIFY(query.heldRowsCurrent());
        const int before = query.recordCount();

        std::unique_ptr<TDataModule3> other;
        if (elsewhere)
            other = std::make_unique<TDataModule3>(*shop.settings);
        addLine(elsewhere ? *other->ADOConnection1 : *dm.ADOConnection1, awkwardLines[0], QStringLiteral("NEW-1"));
        QVERIFY(!query.heldRowsCurrent());
        ArchiveSort::applyTo(query, ArchiveSortKey::Price, true);
        QCOMPARE(query.recordCount(), before + 1);
        QVERIFY(numbers(query).contains(QStringLiteral("NEW-1")));
        QVERIFY(query.heldRowsCurrent());
    }

    // A server store made before the change count cannot say it is
    // unchanged: every sort reads again, until "kolvatur-admin init" adds
    // the count, after which the rows held are sorted.
    void aServerStoreWithoutTheCountIsReadAgainUntilInitAddsIt()
    {
        if (!TestBackend::onServer())
            QSKIP("a file store needs no count of its own");
        ShopFixture shop;
        {
            TDataModule3 dm(*shop.settings);
            for (const char* statement : {"DROP TRIGGER kolvatur_count_orderall ON orderall", "DROP FUNCTION kolvatur_count_orderall()",
                                          "DROP TABLE kolvatur_changes"})
                dm.ADOConnection1->exec({}, QString::fromLatin1(statement));
        }
        {
            TDataModule3 dm(*shop.settings);
            ArchiveSort::applyTo(*dm.ADOQuery2, ArchiveSortKey::Price, false);
            QVERIFY(!dm.ADOQuery2->heldRowsCurrent());
            addLine(*dm.ADOConnection1, awkwardLines[1], QStringLiteral("OLD-STORE"));
            ArchiveSort::applyTo(*dm.ADOQuery2, ArchiveSortKey::Price, true);
            QVERIFY(numbers(*dm.ADOQuery2).contains(QStringLiteral("OLD-STORE")));
        }
        StoreAdmin::createStores(*shop.settings);
        TDataModule3 dm(*shop.settings);
        ArchiveSort::applyTo(*dm.ADOQuery2, ArchiveSortKey::Price, false);
        QVERIFY(dm.ADOQuery2->heldRowsCurrent());
        addLine(*dm.ADOConnection1, awkwardLines[2], QStringLiteral("AFTER-INIT"));
        QVERIFY(!dm.ADOQuery2->heldRowsCurrent());
    }

    // Each session counts in a row of its own; "kolvatur-admin init" folds
    // the rows of ended sessions into one, and the count stays as it was.
    void initFoldsTheCountsOfEndedSessions()
    {
        if (!TestBackend::onServer())
            QSKIP("a file store keeps no count of its own");
        ShopFixture shop;
        for (int session = 0; session < 3; ++session) {
            TDataModule3 dm(*shop.settings);
            addLine(*dm.ADOConnection1, awkwardLines[session], QStringLiteral("S-%1").arg(session));
        }
        TDataModule3 dm(*shop.settings);
        const StoreVersion before = dm.ADOConnection1->versionOf(QStringLiteral("orderAll"));
        const auto rows = [&] {
            QSqlQuery q(dm.ADOConnection1->database());
            return q.exec(QStringLiteral("select count(*) from kolvatur_changes")) && q.next() ? q.value(0).toInt() : -1;
        };
        QVERIFY(rows() >= 3);
        // The ended sessions may take a moment to leave the server's list.
        for (int tries = 0; tries < 50 && rows() > 1; ++tries) {
            StoreAdmin::createStores(*shop.settings);
            QTest::qWait(100);
        }
        QCOMPARE(rows(), 1);
        QVERIFY(before.sameAs(dm.ADOConnection1->versionOf(QStringLiteral("orderAll"))));
    }

    // A line corrected in the list is written before the sort, and the
    // sorted list shows what the store then holds.
    void aCorrectionPendingInTheListIsStoredAndSortedIn()
    {
        ShopFixture shop;
        TDataModule3 dm(*shop.settings);
        Dataset& query = *dm.ADOQuery2;
        ArchiveSort::applyTo(query, ArchiveSortKey::Price, false);
        QVERIFY(query.recordCount() > 1);
        const QString number = query.value(0, query.fieldIndex(QStringLiteral("Артикул"))).toString();
        query.first();
        query.setValue(QStringLiteral("Цена(шт)"), 1e7);
        ArchiveSort::applyTo(query, ArchiveSortKey::Price, true);
        QCOMPARE(query.state(), Dataset::State::Browse);
        QCOMPARE(query.value(0, query.fieldIndex(QStringLiteral("Артикул"))).toString(), number);
        QCOMPARE(query.value(0, query.fieldIndex(QStringLiteral("Цена(шт)"))).toDouble(), 1e7);
    }
};

KOLVATUR_TEST_MAIN(ArchiveSortTest)
#include "tst_archive_sort.moc"
