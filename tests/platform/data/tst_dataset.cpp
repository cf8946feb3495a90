// Datasets over a real store (an SQLite file, or a PostgreSQL database):
// slots, parameters, links, edits by key.
#include "Connection.h"
#include "DataSource.h"
#include "DatabaseError.h"
#include "Dataset.h"
#include "SnapshotPreload.h"
#include "StoreSchema.h"
#include "TestBackend.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <numeric>

// Runs Dataset, and the ColumnStore that holds its rows, against a newly made shop store, so that
// what a dataset shows can be compared with what the tables hold. init() gives each test its own
// store with three clients and three archive lines, and many tests rely on the keys and the order
// those inserts produce. Small helpers build the client list, whole tables and linked archive
// lines, while scalar() looks into the store past the datasets. The ColumnStore tests mostly write
// cells directly and check widths, sharing and text forms without reading a table.
class DatasetTest : public QObject {
    Q_OBJECT

private:
    // Declared before the connection and so destroyed after it: the directory is removed once the
    // store in it is closed.
    QTemporaryDir m_dir;
    std::unique_ptr<Connection> m_conn;
    // Counts up with every init(), so the tests use shop1.sqlite, shop2.sqlite and so on in the
    // one directory.
    int m_run = 0;

    // Queries the store directly, so it sees what was really written and not what a dataset holds
    // in memory. A failed query or an empty result gives an invalid QVariant, which toInt() turns
    // into 0.
    QVariant scalar(const QString& sql)
    {
        QSqlQuery q(m_conn->database());
        if (!q.exec(sql) || !q.next())
            return {};
        // A server's timestamp, written as the embedded store keeps it.
        if (q.value(0).typeId() == QMetaType::QDateTime)
            return q.value(0).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return q.value(0);
    }

    std::unique_ptr<Dataset> clients()
    {
        auto ds = std::make_unique<Dataset>(QStringLiteral("ADOQuery1"), m_conn.get());
        ds->setSql({QStringLiteral("select idcust as \"Номер\",  Name as \"Имя\", lmane as \"Фамилия\", phone as \"телефон\", phone2 as \"Доп.телефон\""),
                    QStringLiteral("from customer"), QStringLiteral(" ")});
        ds->setUpdateTable(QStringLiteral("customer"), QStringLiteral("Номер"),
                           {{QStringLiteral("Номер"), QStringLiteral("Idcust")},
                            {QStringLiteral("Имя"), QStringLiteral("Name")},
                            {QStringLiteral("Фамилия"), QStringLiteral("Lmane")},
                            {QStringLiteral("телефон"), QStringLiteral("Phone")}});
        return ds;
    }

    // The archive list: a where slot (2), an order slot (3) and a spare line.
    QStringList archiveLines() const
    {
        const SqlDialect& d = m_conn->dialect();
        // Quoting and the day text come from the dialect, so the same list runs on either store.
        // The three-argument arg() fills all places in one pass, so a percent sign inside the
        // dialect's date expression is not taken for a place to fill.
        return {QStringLiteral("select LineId, idcust,Firm as фирма, cena as %1, %2 as %3")
                    .arg(d.quoteIdentifier(QStringLiteral("Цена(шт)")), d.dateText(d.quoteIdentifier(QStringLiteral("Date"))),
                         d.quoteIdentifier(QStringLiteral("Дата"))),
                QStringLiteral("from ") + d.quoteIdentifier(QStringLiteral("orderAll")), QString(), QString(), QString()};
    }

    std::unique_ptr<Dataset> table(const QString& name)
    {
        auto ds = std::make_unique<Dataset>(name, m_conn.get());
        ds->setTableName(name);
        return ds;
    }

    // The archive lines of the client current in src, as the clients grid links them.
    std::unique_ptr<Dataset> archiveOf(DataSource* src)
    {
        // The index field belongs to the detail and the master field to the master, which is why
        // the second uses the alias from clients(). The source is handed over as a raw pointer;
        // the tests declare it before the detail, so it outlives it.
        auto detail = table(QStringLiteral("orderAll"));
        detail->setIndexFieldNames(QStringLiteral("idcust"));
        detail->setMasterSource(src);
        detail->setMasterFields(QStringLiteral("Номер"));
        return detail;
    }

    // Reads by row number and leaves the current record where it is. For a linked detail
    // recordCount() covers the rows of the current master, so the list shows just those.
    QStringList column(Dataset& ds, const QString& field)
    {
        QStringList out;
        const int f = ds.fieldIndex(field);
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.value(r, f).toString();
        return out;
    }

private slots:
    void init()
    {
        const ConnectionParams store = TestBackend::freshStore(m_dir.path(), QStringLiteral("shop%1.sqlite").arg(++m_run));
        m_conn = std::make_unique<Connection>(QStringLiteral("test"), store, StoreSchema::shop());
        // The tables must exist before the rows below can be inserted.
        m_conn->create();
        // The insert order fixes the keys: Иван is 1, Ольга 2, Пётр 3, and the archive lines are 1
        // to 3. Client 1 has two lines, client 2 one and client 3 none. The dates run against the
        // key order, so sorting by date gives Mann, Audi, Bosch and cannot be mistaken for
        // unsorted rows.
        const char* rows[] = {
            "insert into customer(Name, Lmane, Phone, Phone2) values ('Иван', 'Петров', '111', null)",
            "insert into customer(Name, Lmane, Phone, Phone2) values ('Ольга', 'Орлова', '222', '333')",
            "insert into customer(Name, Lmane, Phone, Phone2) values ('Пётр', 'O''Hara', '444', null)",
            "insert into orderAll(idcust, Firm, Kol, cena, Date) values (1, 'Bosch', 1, 10, '2026-01-03 10:00:00')",
            "insert into orderAll(idcust, Firm, Kol, cena, Date) values (1, 'Mann', 2, 5, '2026-01-01 10:00:00')",
            "insert into orderAll(idcust, Firm, Kol, cena, Date) values (2, 'Audi', 3, 7, '2026-01-02 10:00:00')",
        };
        for (const char* sql : rows)
            m_conn->exec(QString(), QString::fromUtf8(sql));
    }

    // Closes the connection between tests; datasets are locals of the tests and are gone by then.
    void cleanup() { m_conn.reset(); }

    void blankSlotAddsNothing_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::newRow("space") << QStringLiteral(" ");
        QTest::newRow("empty") << QString();
    }
    void blankSlotAddsNothing()
    {
        QFETCH(QString, slot);
        auto ds = clients();
        ds->setSqlLine(2, slot);
        ds->open();
        QCOMPARE(ds->recordCount(), 3);
        QCOMPARE(ds->sql().size(), 3);
    }

    void writingASlotClosesAndKeepsLineCount()
    {
        auto ds = clients();
        ds->open();
        QSignalSpy closed(ds.get(), &Dataset::closed);
        // Changing the text of an open dataset closes it, with one signal, since the rows no
        // longer belong to the statement.
        ds->setSqlLine(2, QStringLiteral("where lmane = :s"));
        QVERIFY(!ds->active());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(ds->sql().size(), 3);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds->setSqlLine(3, QStringLiteral("x")));
        QCOMPARE(ds->sql().size(), 3);
    }

    void whereAndOrderSlotsStayAcrossReopen()
    {
        Dataset ds(QStringLiteral("ADOQuery2"), m_conn.get());
        ds.setSql(archiveLines());
        ds.setSqlLine(3, QStringLiteral("ORDER BY Date ASC"));
        ds.open();
        QCOMPARE(column(ds, QStringLiteral("фирма")), (QStringList{"Mann", "Audi", "Bosch"}));

        // The values are set before any line names them, so they have to survive the slot being
        // written. The range starts on 2 January at midnight, which leaves out Mann of 1 January
        // and keeps Audi and Bosch.
        ds.setParam(QStringLiteral("D1"), QDateTime(QDate(2026, 1, 2), QTime(0, 0)));
        ds.setParam(QStringLiteral("D2"), QDateTime(QDate(2026, 1, 3), QTime(23, 59)));
        ds.setSqlLine(2, QStringLiteral("where Date between :D1 and :D2"));
        ds.open();
        QCOMPARE(column(ds, QStringLiteral("фирма")), (QStringList{"Audi", "Bosch"}));

        // Only the order slot changes; the where slot and both values stay in force, so Mann is
        // still left out.
        ds.setSqlLine(3, QStringLiteral("ORDER BY Date DESC"));
        ds.open();
        QCOMPARE(column(ds, QStringLiteral("фирма")), (QStringList{"Bosch", "Audi"}));
        QCOMPARE(column(ds, QStringLiteral("Дата")), (QStringList{"03.01.2026", "02.01.2026"}));

        ds.close();
        ds.open(); // a plain reopen keeps both slots
        QCOMPARE(column(ds, QStringLiteral("фирма")), (QStringList{"Bosch", "Audi"}));
    }

    void searchTextIsBoundNotSpliced_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::newRow("apostrophe") << QStringLiteral("O'Hara") << 1;
        // Pasted into the statement, this text would read Lmane = 'x' or '1'='1' and match all
        // three clients. As a bound value it is compared whole and matches none.
        QTest::newRow("injection") << QStringLiteral("x' or '1'='1") << 0;
    }
    void searchTextIsBoundNotSpliced()
    {
        QFETCH(QString, text);
        QFETCH(int, rows);
        auto ds = clients();
        ds->setParam(QStringLiteral("s"), text);
        ds->setSqlLine(2, QStringLiteral("where Lmane = :s"));
        ds->open();
        QCOMPARE(ds->recordCount(), rows);
    }

    void namesMatchWithoutRegardToCase()
    {
        Dataset ds(QStringLiteral("q"), m_conn.get());
        // Statement, field lookup and table name each use a different spelling from the schema,
        // and all must still meet.
        ds.setSql({QStringLiteral("select IDCUST, firm from ORDERALL where idCust = 1")});
        ds.open();
        QCOMPARE(ds.recordCount(), 2);
        QVERIFY(ds.fieldIndex(QStringLiteral("Firm")) >= 0);
        QCOMPARE(ds.value(QStringLiteral("IdCust")).toInt(), 1);
        auto t = table(QStringLiteral("ordernow"));
        t->open();
        QVERIFY(t->fieldIndex(QStringLiteral("IDCUST")) >= 0);
    }

    void failedOpenLeavesDatasetClosedAndEmpty()
    {
        Dataset ds(QStringLiteral("Broken"), m_conn.get());
        ds.setSql({QStringLiteral("select amount from nowhere")});
        try {
            ds.open();
            QFAIL("open should fail");
        } catch (const DatabaseError& e) {
            // The message starts with the dataset's name, so a user's report tells which list
            // failed.
            QVERIFY(e.text().startsWith(QStringLiteral("Broken: ")));
            QVERIFY2(e.text().contains(QStringLiteral("nowhere")), qPrintable(e.text())); // the store names what is missing
        }
        // A failed open leaves no half-built state: not active, no rows and no fields.
        QVERIFY(!ds.active());
        QCOMPARE(ds.recordCount(), 0);
        QCOMPARE(ds.fieldCount(), 0);
    }

    // ---- master-detail

    void detailFollowsMasterThroughEveryLinkRule()
    {
        // One dataset pair is taken through the states of the link in turn: closed master, moving
        // master, link switched off and on, and empty master. Each step starts from where the
        // previous one left the master.
        auto master = clients();
        DataSource src(QStringLiteral("DataSource1"));
        src.setDataSet(master.get());
        auto detail = archiveOf(&src);
        detail->open();
        QCOMPARE(detail->recordCount(), 3); // master closed: the link is idle

        master->open();
        QCOMPARE(column(*detail, QStringLiteral("Firm")), (QStringList{"Bosch", "Mann"}));
        master->next();
        QCOMPARE(column(*detail, QStringLiteral("Firm")), (QStringList{"Audi"}));
        // After the master moves, the detail starts again on its first row.
        QCOMPARE(detail->recNo(), 0);
        master->next();
        QCOMPARE(detail->recordCount(), 0);

        detail->setMasterFields(QString()); // off: every row, no reopen
        QCOMPARE(detail->recordCount(), 3);
        QCOMPARE(detail->masterSource(), &src);
        // The master moves back to client 1 while the link is off. The detail must not react now,
        // yet it must use this position when the link comes back, which gives the two lines of
        // client 1.
        master->first();
        QCOMPARE(detail->recordCount(), 3);
        detail->setMasterFields(QStringLiteral("Номер")); // on again at once
        QCOMPARE(detail->recordCount(), 2);

        master->setSqlLine(2, QStringLiteral("where 1 = 0"));
        QCOMPARE(detail->recordCount(), 3); // closed master: idle
        master->open();
        QCOMPARE(detail->recordCount(), 0); // empty master: nothing
    }

    void detailWritesPendingEditBeforeFollowingMaster()
    {
        auto master = clients();
        DataSource src(QStringLiteral("DataSource1"));
        src.setDataSet(master.get());
        auto detail = archiveOf(&src);
        master->open();
        detail->open();
        // Setting a value in Browse state starts the edit by itself; no separate call is needed.
        detail->setValue(QStringLiteral("Firm"), QStringLiteral("Febi"));
        QCOMPARE(detail->state(), Dataset::State::Edit);
        // The edit must be posted before the rows of the next client replace those of this one, or
        // the typed text would be lost. The count in the store proves the write, not just the
        // change of state.
        master->next();
        QCOMPARE(detail->state(), Dataset::State::Browse);
        QCOMPARE(scalar(QStringLiteral("select count(*) from orderAll where Firm = 'Febi'")).toInt(), 1);
    }

    void newRowIsStoredOnlyWhenSomethingWasTyped_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("added");
        // Leaving an untouched new row drops it, whether the master moves or the detail closes. An
        // explicit post() is a request in itself and stores the row even though nothing was typed.
        QTest::newRow("untouched, master moves") << false << "master next" << 0;
        QTest::newRow("untouched, detail closes") << false << "close" << 0;
        QTest::newRow("untouched, explicit post") << false << "post" << 1;
        QTest::newRow("typed, master moves") << true << "master next" << 1;
        QTest::newRow("typed, detail closes") << true << "close" << 1;
    }

    void newRowIsStoredOnlyWhenSomethingWasTyped()
    {
        QFETCH(bool, typed);
        QFETCH(QString, how);
        QFETCH(int, added);
        auto master = table(QStringLiteral("customer"));
        DataSource src(QStringLiteral("DataSource1"));
        src.setDataSet(master.get());
        auto detail = table(QStringLiteral("orderAll"));
        detail->setIndexFieldNames(QStringLiteral("idcust"));
        detail->setMasterSource(&src);
        // The master here is the table itself, so the link uses the column name and not the alias
        // of clients().
        detail->setMasterFields(QStringLiteral("Idcust"));
        master->open();
        detail->open();
        const int before = scalar(QStringLiteral("select count(*) from orderAll")).toInt();
        detail->insert();
        if (typed)
            detail->setValue(QStringLiteral("Firm"), QStringLiteral("Febi"));
        if (how == QLatin1String("master next"))
            master->next();
        else if (how == QLatin1String("close"))
            detail->close();
        else
            detail->post();
        QCOMPARE(scalar(QStringLiteral("select count(*) from orderAll")).toInt(), before + added);
        // Stored or dropped, the new row may not stay pending.
        QVERIFY(detail->state() != Dataset::State::Insert);
    }

    void newDetailRowTakesMasterKey()
    {
        auto master = table(QStringLiteral("customer"));
        DataSource src(QStringLiteral("DataSource8"));
        src.setDataSet(master.get());
        auto detail = table(QStringLiteral("orderNow"));
        detail->setIndexFieldNames(QStringLiteral("idcust"));
        detail->setMasterSource(&src);
        detail->setMasterFields(QStringLiteral("Idcust"));
        master->open();
        detail->open();
        master->next();
        // The master stands on client 2. The test does not set idcust, so the 2 found in the store
        // comes from the link.
        detail->insert();
        detail->setValue(QStringLiteral("Firm"), QStringLiteral("NGK"));
        detail->setValue(QStringLiteral("Kol"), 4);
        detail->post();
        QCOMPARE(scalar(QStringLiteral("select idcust from orderNow where Firm = 'NGK'")).toInt(), 2);
        // The new line is found again through the index after moving away and back.
        master->first();
        // Client 1 has no lines in orderNow, so the new row must vanish here and return with
        // client 2.
        QCOMPARE(detail->recordCount(), 0);
        master->next();
        QCOMPARE(column(*detail, QStringLiteral("Firm")), (QStringList{"NGK"}));
        // The key is assigned by the store and read back into the row; without it a later edit or
        // delete could not find the line. The field is present but marked hidden.
        QVERIFY(detail->value(QStringLiteral("LineId")).toInt() > 0);
        QVERIFY(detail->field(detail->fieldIndex(QStringLiteral("LineId"))).hidden);
    }

    void repointedDataSourceMovesTheLink()
    {
        auto a = clients();
        auto b = clients();
        // This list holds client 2 alone, so after the source is pointed at it the detail must
        // switch from two lines to Audi without being reopened.
        b->setSqlLine(2, QStringLiteral("where Idcust = 2"));
        DataSource src(QStringLiteral("DataSource1"));
        src.setDataSet(a.get());
        auto detail = archiveOf(&src);
        a->open();
        b->open();
        detail->open();
        QCOMPARE(detail->recordCount(), 2);
        src.setDataSet(b.get());
        QCOMPARE(column(*detail, QStringLiteral("Firm")), (QStringList{"Audi"}));
        a->next(); // the old master no longer drives it
        QCOMPARE(column(*detail, QStringLiteral("Firm")), (QStringList{"Audi"}));
    }

    // ---- editing through a statement

    void editThroughAliasesWritesBaseTableByKey()
    {
        auto ds = clients();
        ds->open();
        ds->next();
        // The second row has key 2. The alias leads to Lmane, and the checks below show that this
        // row changed while Петров kept his surname.
        ds->setValue(QStringLiteral("Фамилия"), QStringLiteral("Зайцева"));
        ds->post();
        QCOMPARE(scalar(QStringLiteral("select Lmane from customer where Idcust = 2")).toString(), QStringLiteral("Зайцева"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from customer where Lmane = 'Петров'")).toInt(), 1);
        // The key finds the row in the store, so the dataset refuses to have it edited.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds->setValue(QStringLiteral("Номер"), 9));
    }

    void computedColumnIsNeverWritten()
    {
        Dataset ds(QStringLiteral("ADOQuery2"), m_conn.get());
        ds.setSql(archiveLines());
        // Two fields are mapped. "Дата" is a text made by the statement and has no column behind
        // it, so setting it throws at once and not at post().
        ds.setUpdateTable(QStringLiteral("orderAll"), QStringLiteral("LineId"),
                          {{QStringLiteral("LineId"), QStringLiteral("LineId")}, {QStringLiteral("Цена(шт)"), QStringLiteral("cena")}});
        ds.open();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds.setValue(QStringLiteral("Дата"), QStringLiteral("01.01.2000")));
        ds.setValue(QStringLiteral("Цена(шт)"), 12.5);
        ds.post();
        QCOMPARE(scalar(QStringLiteral("select cena from orderAll where LineId = 1")).toDouble(), 12.5);
        // Saving the price must leave the full moment alone; the day text shown in the list has no
        // time and would have destroyed it.
        QCOMPARE(scalar(QStringLiteral("select Date from orderAll where LineId = 1")).toString(), QStringLiteral("2026-01-03 10:00:00"));
    }

    void overLongValueIsRefusedAndNothingStored()
    {
        auto ds = clients();
        ds->open();
        ds->setValue(QStringLiteral("Имя"), QStringLiteral("Константинопольский")); // 19 > 15
        try {
            ds->post();
            QFAIL("post should fail");
        } catch (const DatabaseError& e) {
            // The message names the base column, Name, although the value was set through the
            // alias "Имя".
            QVERIFY2(e.text().contains(QStringLiteral("Name: не более 15 символов")), qPrintable(e.text()));
        }
        // A refused post keeps the edit open, so the user can correct the value. cancel() then
        // brings back the text as it was read.
        QCOMPARE(ds->state(), Dataset::State::Edit);
        QCOMPARE(scalar(QStringLiteral("select Name from customer where Idcust = 1")).toString(), QStringLiteral("Иван"));
        ds->cancel();
        QCOMPARE(ds->value(QStringLiteral("Имя")).toString(), QStringLiteral("Иван"));

        auto cars = table(QStringLiteral("orderNow"));
        cars->open();
        cars->insert();
        // The length check holds for new rows as well as for edits: 31 characters are too many for
        // Firm and no row is added.
        cars->setValue(QStringLiteral("Firm"), QString(31, QLatin1Char('x')));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, cars->post());
        QCOMPARE(scalar(QStringLiteral("select count(*) from orderNow")).toInt(), 0);
    }

    void concurrentChangeIsDetected_data()
    {
        QTest::addColumn<QString>("elsewhere");
        QTest::newRow("changed") << QStringLiteral("update customer set Lmane = 'Другая' where Idcust = 1");
        QTest::newRow("deleted") << QStringLiteral("delete from customer where Idcust = 1");
    }
    void concurrentChangeIsDetected()
    {
        QFETCH(QString, elsewhere);
        auto ds = clients();
        ds->open();
        // Runs after the dataset has read the row and goes past it, as a second user would.
        m_conn->exec(QString(), elsewhere);
        ds->setValue(QStringLiteral("Фамилия"), QStringLiteral("Моя"));
        try {
            ds->post();
            QFAIL("post should fail");
        } catch (const DatabaseError& e) {
            // A changed row and a deleted one give the same message, and in both cases the edit
            // stays open and nothing is written.
            QVERIFY(e.text().contains(QStringLiteral("changed or deleted by another user")));
        }
        QCOMPARE(ds->state(), Dataset::State::Edit);
        QCOMPARE(scalar(QStringLiteral("select count(*) from customer where Lmane = 'Моя'")).toInt(), 0);
    }

    void unchangedColumnsDoNotBlockAnEdit()
    {
        // Someone else changed the phone; we change the surname only: both survive.
        auto ds = clients();
        ds->open();
        m_conn->exec(QString(), QStringLiteral("update customer set Phone = '999' where Idcust = 1"));
        // Phone was read as '111' and is now '999' in the store. The check for foreign changes
        // must look at the edited surname and leave the phone out, and the write may not put the
        // old phone back.
        ds->setValue(QStringLiteral("Фамилия"), QStringLiteral("Моя"));
        ds->post();
        QCOMPARE(scalar(QStringLiteral("select Phone || Lmane from customer where Idcust = 1")).toString(), QStringLiteral("999Моя"));
    }

    void deleteRemovesRowByKeyAndFromIndex()
    {
        auto detail = table(QStringLiteral("orderAll"));
        detail->open();
        // Rows count from 0, so this is Mann.
        detail->moveTo(1);
        detail->deleteRecord();
        QCOMPARE(detail->recordCount(), 2);
        QCOMPARE(scalar(QStringLiteral("select count(*) from orderAll where Firm = 'Mann'")).toInt(), 0);
        // The remaining rows keep their order and the deleted one is gone without a reopen.
        QCOMPARE(column(*detail, QStringLiteral("Firm")), (QStringList{"Bosch", "Audi"}));
    }

    void closingWritesAPendingLine()
    {
        auto t = table(QStringLiteral("orderNow"));
        t->open();
        t->insert();
        t->setValue(QStringLiteral("Firm"), QStringLiteral("Sachs"));
        // Nothing but close() triggers the write here: there is no master and no post().
        t->close();
        QCOMPARE(scalar(QStringLiteral("select count(*) from orderNow where Firm = 'Sachs'")).toInt(), 1);
    }

    void storeKeepsEachTextThroughShorterAndLongerRewrites()
    {
        ColumnStore store;
        store.reset({FieldType::Text, FieldType::Text});
        const int a = store.appendRow();
        const int b = store.appendRow();
        // Row a is rewritten shorter and then longer than at first, and row b is read after each
        // step: a longer text must not run into its neighbour's.
        store.set(a, 0, QStringLiteral("Фильтр масляный"));
        store.set(b, 0, QStringLiteral("Свеча"));
        store.set(a, 0, QStringLiteral("Фильтр"));
        QCOMPARE(store.get(a, 0).toString(), QStringLiteral("Фильтр"));
        QCOMPARE(store.get(b, 0).toString(), QStringLiteral("Свеча"));
        store.set(a, 0, QStringLiteral("Фильтр воздушный"));
        QCOMPARE(store.get(a, 0).toString(), QStringLiteral("Фильтр воздушный"));
        QCOMPARE(store.get(b, 0).toString(), QStringLiteral("Свеча"));
        store.set(a, 0, QVariant());
        QVERIFY(store.get(a, 0).isNull());
        // A cell that was appended but not set reads as null.
        QVERIFY(store.get(a, 1).isNull());
    }

    // Numbers are held in 4 bytes while that is exact; the first value that is
    // not moves the column to 8 bytes, and every value reads back as written.
    void storeGivesBackEveryNumberExactly_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariantList>("values");
        const int integer = int(FieldType::Integer);
        const int real = int(FieldType::Float);
        // These are the ends of the 4-byte range. The lowest is written as -2147483647 - 1 because
        // 2147483648 does not fit an int literal.
        QTest::newRow("integers within 4 bytes") << integer << QVariantList{0, -1, 2147483647, -2147483647 - 1};
        QTest::newRow("an integer past 4 bytes after others")
            << integer << QVariantList{1, 2, 2147483648LL, -9223372036854775807LL, 3};
        QTest::newRow("nulls among integers") << integer << QVariantList{1, QVariant(), 2, QVariant()};
        QTest::newRow("whole prices") << real << QVariantList{450.0, 2900.0, 0.0, -15.0};
        QTest::newRow("a fraction after whole numbers") << real << QVariantList{450.0, 12.5, 3.0};
        // 0.0 and -0.0 compare equal, but an integer has no negative zero, so a column held as
        // whole numbers would lose the sign.
        QTest::newRow("negative zero") << real << QVariantList{1.0, -0.0};
        // 3e9 has no fraction but lies above 2147483647, so being whole is not enough for the
        // narrow form.
        QTest::newRow("a whole number past 4 bytes") << real << QVariantList{1.0, 3e9, 2.0};
        QTest::newRow("nulls among prices") << real << QVariantList{QVariant(), 7.0, QVariant(), 0.25};
    }
    void storeGivesBackEveryNumberExactly()
    {
        QFETCH(int, type);
        QFETCH(QVariantList, values);
        ColumnStore store;
        store.reset({FieldType(type)});
        // appendRow() returns the new row's number, so value i ends up in row i.
        for (const QVariant& v : values)
            store.set(store.appendRow(), 0, v);
        for (int row = 0; row < values.size(); ++row) {
            const QVariant got = store.get(row, 0);
            QCOMPARE(got.isNull(), values[row].isNull());
            if (got.isNull())
                continue;
            // The reader sees a long long or a double whatever width the column has inside.
            QCOMPARE(got.typeId(), type == int(FieldType::Integer) ? int(QMetaType::LongLong) : int(QMetaType::Double));
            if (type == int(FieldType::Integer)) {
                QCOMPARE(got.toLongLong(), values[row].toLongLong());
            } else {
                QCOMPARE(got.toDouble(), values[row].toDouble());
                // The comparison above accepts 0.0 for -0.0; the sign bit tells them apart.
                QCOMPARE(std::signbit(got.toDouble()), std::signbit(values[row].toDouble()));
            }
        }
    }

    // Rows that read the same text share it, yet each row is its own: a
    // change to one leaves the others as read.
    void rowsSharingATextChangeAlone()
    {
        ColumnStore store;
        store.reset({FieldType::Text});
        const QByteArray firm = QStringLiteral("Лемфордер").toUtf8();
        for (int i = 0; i < 10000; ++i)
            store.setUtf8(store.appendRow(), 0, firm.constData(), int(firm.size()));
        store.finishLoading();
        // The name has 9 Cyrillic letters, 18 bytes in UTF-8, so separate copies would take
        // 180,000 bytes. Staying below that is possible only if rows share the text.
        QVERIFY2(store.bytesUsed() < std::size_t(10000 * firm.size()), "a repeated text is stored once");
        // One row gets another text and one becomes null after loading has ended; the rows at both
        // ends must still read the shared name.
        store.set(1, 0, QStringLiteral("Mann"));
        store.set(2, 0, QVariant());
        QCOMPARE(store.get(0, 0).toString(), QStringLiteral("Лемфордер"));
        QCOMPARE(store.get(1, 0).toString(), QStringLiteral("Mann"));
        QVERIFY(store.get(2, 0).isNull());
        QCOMPARE(store.get(9999, 0).toString(), QStringLiteral("Лемфордер"));
    }

    // Moments in the stores' form are held as numbers; every text, of that
    // form or any other, in either order, reads back exactly as written.
    void storeGivesBackEveryMomentTextExactly_data()
    {
        QTest::addColumn<QStringList>("texts");
        // 1970-01-01 00:00:00 is second zero of Unix time and must not be confused with a null.
        // The others cover a leap day and a date late in the century.
        QTest::newRow("moments") << QStringList{"2024-03-05 14:22:10", "1970-01-01 00:00:00", "2024-02-29 23:59:59",
                                                "2096-12-31 23:59:59", "2000-01-01 00:00:00"};
        // Most of these nearly fit the form, and turning them into a number would change them:
        // 24:00:00 would come back as the next day, and 30 February as 1 March. They must be kept
        // as text, together with the moment already held.
        QTest::newRow("other forms after a moment")
            << QStringList{"2024-03-05 14:22:10", "2024-03-05 14:22:10.500", "2024-02-30 00:00:00", "2023-02-29 10:00:00",
                           "1969-12-31 23:59:59", "2200-01-01 00:00:00", "2024-03-05 24:00:00", "2024-03-05T14:22:10",
                           "2024-3-5 14:22:10", "05.03.2024", "", "2024-03-05 14:22:1x", "2024-03-05 14:22:10"};
        // Here the column already holds plain text when the moment arrives, the reverse of the
        // case above.
        QTest::newRow("a moment after another form") << QStringList{"05.03.2024", "2024-03-05 14:22:10", "06.03.2024"};
    }
    void storeGivesBackEveryMomentTextExactly()
    {
        QFETCH(QStringList, texts);
        ColumnStore store;
        store.reset({FieldType::Text});
        for (const QString& t : texts) {
            const int row = store.appendRow();
            store.set(row, 0, t);
            store.appendRow(); // a null between
        }
        store.finishLoading();
        for (int i = 0; i < texts.size(); ++i) {
            // Text i lies in row 2 * i and its null in the row after it.
            QCOMPARE(store.get(2 * i, 0).toString(), texts[i]);
            QVERIFY(store.get(2 * i + 1, 0).isNull());
        }
    }

    // A column of moments that never repeat costs 4 bytes a row, not the text.
    void momentsThatNeverRepeatCostFourBytesARow()
    {
        ColumnStore store;
        store.reset({FieldType::Text});
        const QDateTime start(QDate(2020, 1, 1), QTime(9, 0));
        // 262,144 rows at steps of 97 seconds span about 294 days, so no moment repeats and
        // sharing equal texts cannot save anything.
        const int rows = 4 * 65536;
        for (int i = 0; i < rows; ++i) {
            const QByteArray t = start.addSecs(qint64(i) * 97).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
            store.setUtf8(store.appendRow(), 0, t.constData(), int(t.size()));
        }
        store.finishLoading();
        // Five bytes a row leave room for some overhead above the four: 1,310,720 in all. The 19
        // characters of each text would need 4,980,736.
        QVERIFY2(store.bytesUsed() < std::size_t(rows) * 5, qPrintable(QString::number(store.bytesUsed())));
        QCOMPARE(store.get(rows - 1, 0).toString(), start.addSecs(qint64(rows - 1) * 97).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }

    // Sorting moments held as numbers, with texts of other forms among them,
    // puts them as their bytes do, as the embedded store's ORDER BY does.
    void momentsAmongOtherTextsSortAsTheirBytes_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("descending");
        // In byte order this gives rows 5, 3, 2, 4, 0, 6, 1: "05.03.2024" comes first because 0
        // sorts before 1 and 2, and the text with ".500" follows the two equal moments it begins
        // with.
        const QStringList mixed{"2024-03-05 14:22:10", "2024-03-05 14:22:10.500", "2023-12-31 23:59:59", "1969-07-20 20:17:40",
                                "2024-03-05 09:00:00", "05.03.2024", "2024-03-05 14:22:10"};
        QTest::newRow("moments only") << QStringList{"2024-03-05 14:22:10", "2023-12-31 23:59:59", "2024-03-05 09:00:00", "2024-03-05 14:22:10"} << false;
        QTest::newRow("mixed forms") << mixed << false;
        QTest::newRow("mixed forms, descending") << mixed << true;
    }
    void momentsAmongOtherTextsSortAsTheirBytes()
    {
        QFETCH(QStringList, texts);
        QFETCH(bool, descending);
        ColumnStore store;
        store.reset({FieldType::Text, FieldType::Integer});
        std::vector<int> rows;
        for (int i = 0; i < texts.size(); ++i) {
            rows.push_back(store.appendRow());
            store.set(i, 0, texts[i]);
            // The second column holds the row number, so rows with equal texts have something that
            // tells them apart.
            store.set(i, 1, i);
        }
        RowOrder::Term term;
        term.column = 0;
        term.descending = descending;
        term.moments = true;
        RowOrder::sort(rows, store, term, 1, *m_conn);
        std::vector<int> expected(rows.size());
        std::iota(expected.begin(), expected.end(), 0);
        // The expected order comes from the raw UTF-8 bytes. Descending swaps the operands instead
        // of reversing the result, so the equal moments in rows 0 and 6 keep that order in both
        // directions.
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            const QByteArray x = texts[a].toUtf8(), y = texts[b].toUtf8();
            return descending ? y < x : x < y;
        });
        QCOMPARE(rows, expected);
    }

    // Two stores holding the same columns: whichever writes gets a column of
    // its own, the other keeps every value as it was.
    void aWriteToASharedColumnChangesOnlyTheWriter_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<bool>("byTheSharer");
        // Each kind of write is tried from both sides, because the store that lent its columns
        // must split off just as the borrower does.
        for (const char* write : {"number", "wide number", "float", "text", "null", "new row"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, by the sharer").arg(QLatin1String(write)))) << QString::fromLatin1(write) << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, by the first").arg(QLatin1String(write)))) << QString::fromLatin1(write) << false;
        }
    }
    void aWriteToASharedColumnChangesOnlyTheWriter()
    {
        QFETCH(QString, write);
        QFETCH(bool, byTheSharer);
        ColumnStore first;
        first.reset({FieldType::Integer, FieldType::Float, FieldType::Text});
        for (int r = 0; r < 100; ++r) {
            first.appendRow();
            first.setInteger(r, 0, r);
            first.setFloat(r, 1, r + 0.5);
            first.set(r, 2, QStringLiteral("Bosch"));
        }
        first.finishLoading();
        ColumnStore sharer;
        // The second store has no rows of its own; it takes all three columns from the first.
        for (int c = 0; c < 3; ++c)
            sharer.addSharedColumn(first, c);
        auto cells = [](const ColumnStore& s) {
            QVariantList out;
            for (int r = 0; r < s.rowCount(); ++r)
                for (int c = 0; c < s.columnCount(); ++c)
                    out << s.get(r, c);
            return out;
        };
        const QVariantList before = cells(first);
        QCOMPARE(cells(sharer), before);
        ColumnStore& writer = byTheSharer ? sharer : first;
        const ColumnStore& other = byTheSharer ? first : sharer;
        // The column the write goes to, 0 unless a branch below says otherwise; the sharing check
        // at the end depends on it.
        int written = 0;
        if (write == QLatin1String("number")) {
            writer.setInteger(7, 0, 70);
        } else if (write == QLatin1String("wide number")) {
            // 2 to the power 40 does not fit 4 bytes, so the writer's column has to change its
            // width as well, while the other store keeps the narrow values.
            writer.setInteger(7, 0, qint64(1) << 40);
        } else if (write == QLatin1String("float")) {
            writer.setFloat(7, 1, 2.25);
            written = 1;
        } else if (write == QLatin1String("text")) {
            writer.set(7, 2, QStringLiteral("Лемфордер"));
            written = 2;
        } else if (write == QLatin1String("null")) {
            writer.set(7, 2, QVariant());
            written = 2;
        } else {
            // A new row lengthens every column, not just the one that gets the 100, so none can
            // stay shared. The other store must still count 100 rows.
            writer.setInteger(writer.appendRow(), 0, 100);
        }
        QCOMPARE(cells(other), before);
        QVERIFY(cells(writer) != before);
        QCOMPARE(other.rowCount(), 100);
        const bool appended = write == QLatin1String("new row");
        // Sharing ends column by column. After a text write columns 0 and 1 are still shared and
        // column 2 is not; after a new row none is.
        for (int c = 0; c < 3; ++c)
            QCOMPARE(other.sharesColumn(c), !appended && c != written);
    }

    // The day of each moment, as the stores' own day text gives it; a
    // column holding any other text gives no day.
    void theDayColumnIsEachMomentsDay()
    {
        // The leap day and the day after it, the first day of Unix time and two moments on one day
        // are here to catch a wrong day count. The null QString stands for an empty cell.
        const QStringList moments{"2026-01-03 10:00:00", "1970-01-01 00:00:00", "2024-02-29 23:59:59", QString(),
                                  "2024-03-01 00:00:00", "2096-12-31 23:59:59", "2026-01-03 10:00:01"};
        ColumnStore rows;
        rows.reset({FieldType::Text});
        for (const QString& m : moments)
            rows.set(rows.appendRow(), 0, m.isNull() ? QVariant() : QVariant(m));
        rows.finishLoading();
        // A null cell does not stop a column from counting as moments only.
        QVERIFY(rows.holdsOnlyMoments(0));
        ColumnStore days;
        days.addSharedColumn(rows, 0);
        // Added after the shared column, so the day is column 1 and the moment itself stays in
        // column 0.
        days.addDayColumn(rows, 0);
        QStringList got;
        for (int r = 0; r < days.rowCount(); ++r)
            got << (days.isNull(r, 1) ? QStringLiteral("null") : days.get(r, 1).toString());
        QCOMPARE(got, (QStringList{"03.01.2026", "01.01.1970", "29.02.2024", "null", "01.03.2024", "31.12.2096", "03.01.2026"}));
        // The T in place of the space makes this one text another form. It is enough to turn the
        // whole column away, and addDayColumn() then throws instead of leaving gaps.
        rows.set(3, 0, QStringLiteral("2024-03-05T14:22:10"));
        QVERIFY(!rows.holdsOnlyMoments(0));
        ColumnStore none;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, none.addDayColumn(rows, 0));
    }

    // The archive's list read with the whole table holds the table's rows,
    // not a copy, and shows what its own statement returns; where a date is
    // not a moment in the stores' form it is read on its own, and shows the same.
    void aFollowerShowsWhatItsOwnStatementReturns_data()
    {
        QTest::addColumn<QString>("oddDate");
        QTest::addColumn<bool>("shared");
        QTest::newRow("moments only") << QString() << true;
        // Each store needs a date it will accept. PostgreSQL takes "infinity" for a timestamp,
        // while SQLite keeps the text with the T as it is given.
        QTest::newRow("a date of another form")
            << (TestBackend::onServer() ? QStringLiteral("infinity") : QStringLiteral("2026-01-05T10:00:00")) << false;
    }
    void aFollowerShowsWhatItsOwnStatementReturns()
    {
        QFETCH(QString, oddDate);
        QFETCH(bool, shared);
        // A null firm and the first second of 1970 make sure that neither is lost on the way
        // through shared columns. With the three lines of init() and the two below this makes 6,
        // or 7 with the odd date.
        m_conn->exec(QString(), QStringLiteral("insert into orderAll(idcust, Firm, Kol, cena, Date) values (2, null, 1, 3, '1970-01-01 00:00:00')"));
        m_conn->exec(QString(), QStringLiteral("insert into orderAll(idcust, Firm, Kol, cena, Date) values (3, 'Knecht', 4, 1.5, '2026-02-28 23:59:59')"));
        m_conn->exec(QString(), QStringLiteral("insert into orderAll(idcust, Firm, Kol, cena, Date) values (3, 'Bosch', 1, 2, '2026-03-01 00:00:00')"));
        if (!oddDate.isEmpty())
            m_conn->exec(QString(), QStringLiteral("insert into orderAll(idcust, Firm, Kol, cena, Date) values (1, 'Elring', 1, 1, :d)"),
                         {{QStringLiteral("d"), oddDate}});
        auto leader = table(QStringLiteral("orderAll"));
        Dataset follower(QStringLiteral("ADOQuery2"), m_conn.get());
        follower.setSql(archiveLines());
        follower.setUpdateTable(QStringLiteral("orderAll"), QStringLiteral("LineId"), {{QStringLiteral("LineId"), QStringLiteral("LineId")},
                                                                                     {QStringLiteral("Цена(шт)"), QStringLiteral("cena")}});
        Dataset alone(QStringLiteral("alone"), m_conn.get());
        alone.setSql(archiveLines());
        const TableSpec* archive = StoreSchema::shop().table(QStringLiteral("orderAll"));
        // Finds a column's position in the schema by name without regard to case, or -1 if there
        // is none.
        auto at = [archive](const char* name) {
            for (std::size_t i = 0; i < archive->columns.size(); ++i)
                if (archive->columns[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    return int(i);
            return -1;
        };
        {
            // The block ends the preload's life before anything is read, so both datasets must
            // stand on their own afterwards.
            SnapshotPreload preload({leader.get(), &follower});
            // The list names the leader's column for each field of the follower, in the order of
            // its select. Date carries true because the follower shows it as a day text.
            preload.share(leader.get(), &follower, follower.selectText(),
                          {{at("LineId")}, {at("idcust")}, {at("Firm")}, {at("cena")}, {at("Date"), true}});
            preload.install();
        }
        // Opened in the ordinary way, this dataset gives the result the follower is measured
        // against.
        alone.open();
        auto rowsOf = [](const Dataset& ds) {
            QStringList out;
            // Names and types go into the comparison too, and a null is spelled out so that it
            // cannot pass for an empty text.
            for (int f = 0; f < ds.fieldCount(); ++f)
                out << ds.field(f).name + QLatin1Char(':') + QString::number(int(ds.field(f).type));
            for (int r = 0; r < ds.recordCount(); ++r)
                for (int f = 0; f < ds.fieldCount(); ++f)
                    out << (ds.value(r, f).isNull() ? QStringLiteral("null") : ds.value(r, f).toString());
            return out;
        };
        QCOMPARE(follower.recordCount(), oddDate.isEmpty() ? 6 : 7);
        QCOMPARE(rowsOf(follower), rowsOf(alone));
        // With an odd date not even LineId is shared: the follower is then read as a whole by its
        // own statement.
        QCOMPARE(follower.store().sharesColumn(0), shared);
        QCOMPARE(leader->recordCount(), follower.recordCount());
    }

    // A line corrected through one of two datasets holding the same rows is
    // stored, and the other keeps showing the line as it read it, as it
    // would with rows of its own; a cancelled edit leaves the columns it did
    // not touch shared.
    void aChangeThroughOneSharerLeavesTheOtherAsRead()
    {
        auto leader = table(QStringLiteral("orderAll"));
        Dataset follower(QStringLiteral("ADOQuery2"), m_conn.get());
        follower.setSql({QStringLiteral("select LineId, Firm, cena from orderAll")});
        follower.setUpdateTable(QStringLiteral("orderAll"), QStringLiteral("LineId"),
                                {{QStringLiteral("LineId"), QStringLiteral("LineId")}, {QStringLiteral("Firm"), QStringLiteral("Firm")},
                                 {QStringLiteral("cena"), QStringLiteral("cena")}});
        {
            SnapshotPreload preload({leader.get(), &follower});
            // Columns 0, 2 and 6 of orderAll are LineId, Firm and cena. The numbers depend on the
            // schema's column order, which the checks on Firm and cena below confirm.
            preload.share(leader.get(), &follower, follower.selectText(), {{0}, {2}, {6}});
            preload.install();
        }
        QCOMPARE(leader->fieldIndex(QStringLiteral("Firm")), 2);
        QCOMPARE(leader->fieldIndex(QStringLiteral("cena")), 6);
        QVERIFY(follower.store().sharesColumn(2));
        // The first edit is cancelled and the same edit is then posted, so both outcomes start
        // from the same row. The price column is not touched by either.
        follower.setValue(QStringLiteral("Firm"), QStringLiteral("Corteco"));
        follower.cancel();
        QVERIFY(follower.store().sharesColumn(2));
        follower.setValue(QStringLiteral("Firm"), QStringLiteral("Corteco"));
        follower.post();
        // Row 1 is the line with LineId 2, Mann. This edit goes through the leader, so the rule is
        // checked in both directions.
        leader->moveTo(1);
        leader->setValue(QStringLiteral("cena"), 6.5);
        leader->post();
        QCOMPARE(scalar(QStringLiteral("select Firm from orderAll where LineId = 1")).toString(), QStringLiteral("Corteco"));
        QCOMPARE(scalar(QStringLiteral("select cena from orderAll where LineId = 2")).toDouble(), 6.5);
        QCOMPARE(column(*leader, QStringLiteral("Firm")), (QStringList{"Bosch", "Mann", "Audi"}));
        // Each dataset shows its own correction and not the other's, although the store holds both
        // by now.
        QCOMPARE(column(follower, QStringLiteral("Firm")), (QStringList{"Corteco", "Mann", "Audi"}));
        QCOMPARE(column(*leader, QStringLiteral("cena")), (QStringList{"10", "6.5", "7"}));
        QCOMPARE(column(follower, QStringLiteral("cena")), (QStringList{"10", "5", "7"}));
    }

    void navigationSetsBofAndEof()
    {
        auto ds = clients();
        ds->open();
        QVERIFY(ds->bof());
        QStringList seen;
        // eof() becomes true when next() finds no further row, not on arriving at the last one;
        // otherwise the loop would miss Пётр.
        for (ds->first(); !ds->eof(); ds->next())
            seen << ds->value(QStringLiteral("Имя")).toString();
        QCOMPARE(seen, (QStringList{"Иван", "Ольга", "Пётр"}));
        // Running off the end leaves the last row, number 2, current, so one step back gives 1.
        ds->prior();
        QCOMPARE(ds->recNo(), 1);
    }
};

// Starts a core application without a GUI: Qt loads its SQL drivers as plugins and needs an
// application object, while none of these tests needs a screen.
QTEST_GUILESS_MAIN(DatasetTest)
#include "tst_dataset.moc"
