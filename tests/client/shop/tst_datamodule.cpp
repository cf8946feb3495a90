// The data module over the demo stores: its components, statement texts,
// start-up set and links, as the windows rely on them; on a server too,
// where the archive is read once for both datasets that show it.
#include "DatabaseError.h"
#include "ShopFixture.h"
#include "ShopStatements.h"
#include "SnapshotLoader.h"
#include "TestBackend.h"
#include "Unit3.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTest>

// Each test runs against a fresh shop fixture and a TDataModule3 built from its settings, both
// made in init() and taken down in cleanup(). Most checks go through the module's datasets; where
// the stored value itself matters, scalar() asks the connection directly. Some tests delete the
// module and build another over the same settings, to look at a second start, at loading in the
// background or at a start that must fail. They have to leave in m_dm either a live module or
// null, because cleanup() deletes whatever it finds there.
class DataModuleTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ShopFixture> m_shop;
    // Owned by the test although its parent is qApp: cleanup() deletes it long before the
    // application object goes.
    TDataModule3* m_dm = nullptr;

    // Reads the first column of the first row straight from the store, past the datasets and the
    // rows they hold. An invalid QVariant comes back both for a failed statement and for a result
    // without rows.
    QVariant scalar(Connection* c, const QString& sql)
    {
        QSqlQuery q(c->database());
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so edits and
    // changed settings never reach the next case.
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        // The parent has to be qApp: everyComponentIsFoundByItsName searches for the module from
        // there.
        m_dm = new TDataModule3(*m_shop->settings, qApp);
    }
    void cleanup()
    {
        // The module goes before the fixture whose settings and stores it was opened on. A null
        // pointer, as unreachableStoreFailsCreation leaves it, is harmless to delete.
        delete m_dm;
        m_shop.reset();
    }

    void everyComponentIsFoundByItsName()
    {
        QCOMPARE(qApp->findChild<QObject*>(QStringLiteral("DataModule3")), m_dm);
        QStringList names{QStringLiteral("ADOConnection1"), QStringLiteral("Table1"), QStringLiteral("Query1"), QStringLiteral("Query2")};
        // With the four fixed names, nine queries, nine data sources and four tables make 4 + 18 +
        // 4 = 26 names to find.
        for (int i = 1; i <= 9; ++i)
            names << QStringLiteral("ADOQuery%1").arg(i) << QStringLiteral("DataSource%1").arg(i);
        for (int i = 1; i <= 4; ++i)
            names << QStringLiteral("ADOTable%1").arg(i);
        for (const QString& name : names)
            QVERIFY2(m_dm->findChild<QObject*>(name), qPrintable(name));
    }

    void startupSetIsOpenAndTheRestClosed()
    {
        // Read through the meta-object, so the property must exist under this name as well: an
        // unknown property gives an invalid QVariant, which toBool() turns into false.
        for (Dataset* ds : {m_dm->ADOQuery1, m_dm->ADOQuery2, m_dm->ADOQuery6, m_dm->ADOQuery7, m_dm->ADOQuery8,
                            m_dm->ADOTable1, m_dm->ADOTable2, m_dm->ADOTable3, m_dm->Table1})
            QVERIFY2(ds->property("active").toBool(), qPrintable(ds->objectName()));
        // These seven and the nine above are all sixteen datasets among the names looked up in
        // everyComponentIsFoundByItsName.
        for (Dataset* ds : {m_dm->ADOQuery3, m_dm->ADOQuery4, m_dm->ADOQuery5, m_dm->ADOQuery9, m_dm->ADOTable4,
                            m_dm->Query1, m_dm->Query2})
            QVERIFY2(!ds->active(), qPrintable(ds->objectName()));
    }

    // "lines" is the length of the statement text and "slot" a zero-based index into it: 3 and 2
    // for "client where" mean the last of three lines, the one emptyClientListEmptiesBothDetails
    // replaces.
    void slotLinesExistFromTheStart_data()
    {
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("slotText");
        QTest::newRow("client where") << "ADOQuery1" << 3 << 2 << " ";
        QTest::newRow("archive where") << "ADOQuery2" << 5 << 2 << "";
        QTest::newRow("archive order") << "ADOQuery2" << 5 << 3 << "";
        QTest::newRow("client values") << "ADOQuery3" << 4 << 1 << "";
        QTest::newRow("total where") << "ADOQuery6" << 3 << 2 << " ";
        QTest::newRow("car values") << "Query1" << 4 << 1 << "";
    }
    void slotLinesExistFromTheStart()
    {
        QFETCH(QString, dataset);
        QFETCH(int, lines);
        QFETCH(int, slot);
        QFETCH(QString, slotText);
        auto* ds = m_dm->findChild<Dataset*>(dataset);
        const QStringList sql = ds->property("sql").toStringList();
        // The size is compared first because QCOMPARE leaves the test on a mismatch, which keeps
        // the index below inside the list.
        QCOMPARE(sql.size(), lines);
        QCOMPARE(sql[slot], slotText);
    }

    // A source's number says nothing about its dataset's number: DataSource2 shows Table1 and
    // DataSource9 shows ADOQuery8.
    void dataSourcesShowTheirDatasets()
    {
        QCOMPARE(m_dm->DataSource1->dataSet(), m_dm->ADOQuery1);
        QCOMPARE(m_dm->DataSource2->dataSet(), m_dm->Table1);
        QCOMPARE(m_dm->DataSource5->dataSet(), m_dm->ADOTable2);
        QCOMPARE(m_dm->DataSource9->dataSet(), m_dm->ADOQuery8);
    }

    void clientDetailsFollowTheCurrentClient()
    {
        // Demo client 1 has two cars and four archived lines; client 2 one car and two lines.
        QCOMPARE(m_dm->ADOQuery1->value(QStringLiteral("Номер")).toInt(), 1);
        QCOMPARE(m_dm->Table1->recordCount(), 2);
        QCOMPARE(m_dm->ADOTable1->recordCount(), 4);
        // Only the client list is moved. The details must go from 2 cars and 4 lines to 1 and 2
        // without any call on them.
        m_dm->ADOQuery1->next();
        QCOMPARE(m_dm->Table1->recordCount(), 1);
        QCOMPARE(m_dm->Table1->value(QStringLiteral("Model")).toString(), QStringLiteral("Toyota Camry"));
        QCOMPARE(m_dm->ADOTable1->recordCount(), 2);
    }

    // With no client there is no current row to follow, so both details must drop to zero rows
    // instead of keeping the two cars and four lines of the client shown before.
    void emptyClientListEmptiesBothDetails()
    {
        m_dm->ADOQuery1->setParam(QStringLiteral("s"), QStringLiteral("Никто"));
        m_dm->ADOQuery1->setSqlLine(2, QStringLiteral("where Lmane = :s"));
        m_dm->ADOQuery1->open();
        QCOMPARE(m_dm->ADOQuery1->recordCount(), 0);
        QCOMPARE(m_dm->Table1->recordCount(), 0);
        QCOMPARE(m_dm->ADOTable1->recordCount(), 0);
    }

    void newOrderLineTakesTheClientOfTheOrderTab()
    {
        m_dm->ADOTable3->moveTo(3); // client 4
        // The client number is left out of the values set below; it must come from the current row
        // of ADOTable3, whose index 3 is client 4.
        m_dm->ADOTable2->insert();
        m_dm->ADOTable2->setValue(QStringLiteral("Firm"), QStringLiteral("Lemförder"));
        m_dm->ADOTable2->setValue(QStringLiteral("Kol"), 2);
        m_dm->ADOTable2->setValue(QStringLiteral("cena"), 1500);
        m_dm->ADOTable2->post();
        QCOMPARE(scalar(m_dm->ADOConnection1, QStringLiteral("select idcust from ordernow where firm = 'Lemförder'")).toInt(), 4);
        // The line was posted through another dataset, so the total is read anew: 520 from the
        // other lines plus 2 × 1500 for this one gives 3520.
        m_dm->ADOQuery7->close();
        m_dm->ADOQuery7->open();
        QCOMPARE(m_dm->ADOQuery7->value(0).toDouble(), 520.0 + 3000.0);
    }

    void carTableWidthsAreEnforcedByTheStore()
    {
        // Five characters are more than the column takes, so post() must throw. The edit is then
        // still pending, and cancel() drops it before the count is read over the car store's own
        // connection.
        m_dm->Table1->setValue(QStringLiteral("KPP"), QStringLiteral("МКПП5"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m_dm->Table1->post());
        m_dm->Table1->cancel();
        QCOMPARE(scalar(m_dm->kolvatur, QStringLiteral("select count(*) from kolvaturParadox where KPP = 'МКПП5'")).toInt(), 0);
    }

    // Each row spoils one setting of an otherwise working shop; "message" is a part of the error
    // text, not the whole of it.
    void unreachableStoreFailsCreation_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("shop folder missing") << Settings::DatabaseFile << "/nonexistent/shop.sqlite" << "does not exist";
        QTest::newRow("car folder missing") << Settings::CarStoreFolder << "/nonexistent/kolvatur" << "does not exist";
        QTest::newRow("no shop file set") << Settings::DatabaseFile << "" << "has no value for Database/File";
        QTest::newRow("unknown driver") << Settings::DatabaseDriver << "QDB2" << "Unknown database driver";
    }
    void unreachableStoreFailsCreation()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // A server shop has no files to miss: only the driver case applies there.
        if (TestBackend::onServer() && key != QLatin1String(Settings::DatabaseDriver))
            QSKIP("a case of the embedded store's files");
        delete m_dm;
        // Cleared at once, since the test ends without a new module and cleanup() would otherwise
        // delete the old one a second time.
        m_dm = nullptr;
        m_shop->settings->setValue(key, value);
        try {
            // The constructor itself has to throw. If it returns, QFAIL records the failure and
            // leaves the test; an exception of another type is not caught here and fails it too.
            TDataModule3 dm(*m_shop->settings);
            QFAIL("creation should fail");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        }
    }

    // Rows read behind the splash open the start-up datasets exactly as an
    // open at once does: the same fields, rows, order, current rows and links.
    void backgroundLoadingOpensTheSameDatasets()
    {
        // Taken before the module is deleted. It moves the current rows, which does not matter as
        // the next module starts afresh.
        const QStringList atOnce = startupState(m_dm);
        delete m_dm;
        m_dm = new TDataModule3(*m_shop->settings, qApp, TDataModule3::Loading::Background);
        // Until finishLoading() runs, preload() is set and the datasets stay closed; afterwards
        // preload() is null and they are open.
        QVERIFY(m_dm->preload());
        QVERIFY(!m_dm->ADOQuery1->active());
        m_dm->finishLoading();
        QVERIFY(!m_dm->preload());
        QCOMPARE(startupState(m_dm), atOnce);
    }

    // The archive's list takes exactly the columns it names from the table's
    // rows, and holds them once with the table: a column added to either
    // statement and not to what is taken would send the list back to a read
    // (and a copy) of its own.
    void theArchiveListHoldsTheTablesRows()
    {
        const Connection& shop = *m_dm->ADOConnection1;
        SnapshotLoader::Snapshot table, list;
        QVERIFY(SnapshotLoader::loadShared(shop.database(), shop.dialect(), m_dm->ADOTable1->selectText(), table,
                                           m_dm->ADOQuery2->selectText(), ShopStatements::archiveListFromTable(), list));
        QCOMPARE(list.columns.size(), std::size_t(m_dm->ADOQuery2->fieldCount()));
        // Rows are required first, so that the sharing checked next is that of a column with data
        // in it.
        QVERIFY(list.store.rowCount() > 0);
        QVERIFY(list.store.sharesColumn(0));
    }

    // Each start of a workstation marks its writes under a session of its
    // own: the marks of programs ended a day ago go at a later start, the
    // recent ones stay for a write in doubt.
    void commitMarksOfLongEndedProgramsGoAtTheNextStart()
    {
        if (!TestBackend::onServer())
            QSKIP("a file store keeps no commit marks");
        Connection* shop = m_dm->ADOConnection1;
        // The two marks lie on either side of the one-day limit: two days old must go, one hour
        // old must stay.
        shop->exec(QStringLiteral("test"), QStringLiteral("insert into commitMark (session, writes, markedAt) values "
                                                          "('ended', 3, now() - interval '2 days'), ('recent', 1, now() - interval '1 hour')"));
        delete m_dm;
        m_dm = new TDataModule3(*m_shop->settings, qApp);
        // The connection is taken from the new module, because the pointer above belonged to the
        // deleted one. Naming both sessions in the query keeps any other marks out of the result.
        QSqlQuery q(m_dm->ADOConnection1->database());
        QVERIFY(q.exec(QStringLiteral("select session from commitMark where session in ('ended', 'recent')")));
        QStringList kept;
        while (q.next())
            kept << q.value(0).toString();
        QCOMPARE(kept, QStringList{QStringLiteral("recent")});
    }

private:
    // Writes a module's start-up datasets as text, one heading per dataset and one line per row,
    // so that two modules can be compared in a single QCOMPARE that shows the first difference. It
    // leaves ADOQuery1 and ADOTable3 on their last rows.
    static QStringList startupState(TDataModule3* dm)
    {
        QStringList out;
        auto describe = [&out](Dataset* ds) {
            out << QStringLiteral("%1 active=%2 rows=%3 current=%4")
                       .arg(ds->objectName())
                       .arg(ds->active())
                       .arg(ds->recordCount())
                       .arg(ds->recNo());
            for (int r = 0; r < ds->recordCount(); ++r) {
                QStringList cells;
                for (int f = 0; f < ds->fieldCount(); ++f)
                    cells << ds->field(f).name + QLatin1Char('=') + ds->value(r, f).toString();
                out << cells.join(QLatin1Char('|'));
            }
        };
        const QList<Dataset*> startup{dm->ADOQuery1, dm->ADOQuery2, dm->ADOQuery6, dm->ADOQuery7, dm->ADOQuery8,
                                      dm->ADOTable1, dm->ADOTable2, dm->ADOTable3, dm->Table1};
        for (Dataset* ds : startup)
            describe(ds);
        // The links follow a move as they did.
        dm->ADOQuery1->last();
        // ADOTable1 and Table1 follow ADOQuery1, while ADOTable2 follows ADOTable3, so both
        // masters must move before the three details are described again.
        dm->ADOTable3->last();
        for (Dataset* ds : {dm->ADOTable1, dm->Table1, dm->ADOTable2})
            describe(ds);
        return out;
    }
};

QTEST_MAIN(DataModuleTest)
#include "tst_datamodule.moc"
