// Several workstations on one shop at the same time, each a process (or a
// connection) of its own: no order line is lost or archived twice, and an
// edit never silently overwrites another workstation's.
#include "DatabaseError.h"
#include "Dataset.h"
#include "KolvaturTestMain.h"
#include "ShopFixture.h"
#include "ShopStatements.h"
#include "Unit3.h"

#include <QProcess>
#include <memory>
#include <vector>

class WorkstationsTest : public QObject {
    Q_OBJECT

    // A dataset of the shop's statement on a workstation's own connection.
    static std::unique_ptr<Dataset> statementOn(Connection* connection, ShopStatement which)
    {
        const StatementDef def = ShopStatements::definition(which, connection->dialect());
        auto ds = std::make_unique<Dataset>(QStringLiteral("ADOQuery"), connection);
        ds->setSql(def.lines);
        ds->setUpdateTable(def.updateTable, def.keyField, def.columns);
        return ds;
    }

    static QVariantList row(Connection& connection, const QString& sql)
    {
        Dataset probe(QStringLiteral("probe"), &connection);
        probe.setSql({sql});
        probe.open();
        QVariantList values;
        for (int f = 0; f < probe.fieldCount(); ++f)
            values << probe.value(f);
        return values;
    }

private slots:
    // Two workstations move their current orders to the archive round after
    // round while a third keeps adding lines; every line each of them added
    // stands exactly once in the archive or the current order afterwards.
    // The adder holds after its first round until a move took one of its
    // lines, and the movers go on until the adder is done, so moves and adds
    // do overlap on every run.
    void movesBesideAddsLoseAndDuplicateNothing()
    {
        ShopFixture shop;
        const int rounds = 15, lines = 6;
        const QStringList modes{QStringLiteral("move"), QStringLiteral("move"), QStringLiteral("add")};
        std::vector<std::unique_ptr<QProcess>> stations;
        for (int w = 1; w <= modes.size(); ++w) {
            stations.push_back(std::make_unique<QProcess>());
            stations.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            stations.back()->start(QStringLiteral(SHOP_WORKSTATION), {QString::number(w), QString::number(rounds), QString::number(lines),
                                                                      modes[w - 1], shop.path(QStringLiteral("adder done"))});
        }
        for (auto& station : stations) {
            QVERIFY(station->waitForFinished(240000));
            QCOMPARE(station->exitStatus(), QProcess::NormalExit);
            QCOMPARE(station->exitCode(), 0);
        }
        // The adder added its later rounds after a move had taken lines of its first.
        QCOMPARE(stations.back()->readAllStandardOutput(), QByteArray("overlapped\n"));

        double expectedSum = 0;
        for (int w = 1; w <= modes.size(); ++w)
            for (int r = 0; r < rounds; ++r)
                for (int l = 0; l < lines; ++l)
                    expectedSum += w * 100000 + r * 100 + l;
        const int expectedCount = int(modes.size()) * rounds * lines;

        Connection store(QStringLiteral("audit"), shopStoreParams(*shop.settings), StoreSchema::shop());
        store.open();
        const QString lines_ = QStringLiteral("(select number, cena from orderAll where Firm like 'WS-%' "
                                              "union all select number, cena from orderNow where Firm like 'WS-%') as l");
        const QVariantList totals = row(store, QStringLiteral("select count(*), sum(cena), count(distinct number) from ") + lines_);
        const QVariantList archived = row(store, QStringLiteral("select count(*) from orderAll where Firm like 'WS-%'"));
        qInfo("%d workstations, %d rounds, %d lines inserted, %d archived, %d still current; lost %d, duplicated %d",
              int(modes.size()), rounds, expectedCount, archived[0].toInt(), totals[0].toInt() - archived[0].toInt(),
              expectedCount - totals[2].toInt(), totals[0].toInt() - totals[2].toInt());
        QCOMPARE(totals[0].toInt(), expectedCount);
        QCOMPARE(totals[2].toInt(), expectedCount); // no number twice
        QCOMPARE(totals[1].toDouble(), expectedSum);
        QVERIFY(archived[0].toInt() > 0);
        const QVariantList adderArchived = row(store, QStringLiteral("select count(*) from orderAll where Firm = 'WS-3'"));
        QVERIFY(adderArchived[0].toInt() > 0);
    }

    void secondPostOfTheSameRowIsRefused_data()
    {
        QTest::addColumn<int>("statement");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("second");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("keyField");
        QTest::newRow("client's surname") << int(ShopStatement::ClientList) << "Фамилия" << QVariant(QStringLiteral("Первый"))
                                          << QVariant(QStringLiteral("Второй"))
                                          << "select Lmane from customer where Idcust = 1" << "Номер";
        QTest::newRow("archive line's quantity") << int(ShopStatement::ArchiveList) << "Количество" << QVariant(7.0) << QVariant(9.0)
                                                 << "select Kol from orderAll where LineId = 1" << "LineId";
    }

    void secondPostOfTheSameRowIsRefused()
    {
        QFETCH(int, statement);
        QFETCH(QString, field);
        QFETCH(QVariant, first);
        QFETCH(QVariant, second);
        QFETCH(QString, check);
        QFETCH(QString, keyField);
        ShopFixture shop;
        Connection one(QStringLiteral("workstation1"), shopStoreParams(*shop.settings), StoreSchema::shop());
        Connection two(QStringLiteral("workstation2"), shopStoreParams(*shop.settings), StoreSchema::shop());
        one.open();
        two.open();
        auto a = statementOn(&one, ShopStatement(statement));
        auto b = statementOn(&two, ShopStatement(statement));
        a->open();
        b->open();
        // Both stand on the row of key 1, the first in key order.
        a->first();
        b->first();
        QCOMPARE(a->value(keyField).toInt(), 1);
        QCOMPARE(b->value(keyField).toInt(), 1);

        a->edit();
        a->setValue(field, first);
        a->post();
        b->edit();
        b->setValue(field, second);
        try {
            b->post();
            QFAIL("the second post overwrote the first");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("changed or deleted by another user")), qPrintable(e.text()));
        }
        QCOMPARE(b->state(), Dataset::State::Edit); // the clerk's change is still there to look at
        QCOMPARE(row(one, check).value(0), first);
    }
};

KOLVATUR_TEST_MAIN(WorkstationsTest)
#include "tst_workstations.moc"
