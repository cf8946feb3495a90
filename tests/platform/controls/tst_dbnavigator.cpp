// The navigator over real datasets: which buttons a state allows, what each
// button does, the delete question, and BtnClick on buttons not shown.
#include "DBNavigator.h"
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "ShopDatabase.h"

#include <QToolButton>

using Buttons = DBNavigator::Buttons;
// Clicks a real navigator's buttons, or calls BtnClick directly, and compares the dataset's state,
// its current row and the stored rows with what each case expects. Before every test init builds a
// database of three customers, a dataset, a source and a navigator bound in a chain, and leaves
// the dataset closed, so a test that needs rows opens it itself. The functions ending in _data
// fill the table from which Qt Test runs the function of the same name once per row. The
// declaration here lets a whole set of button flags travel through that table as one column.
Q_DECLARE_METATYPE(DBNavigator::Buttons)

class DBNavigatorTest : public QObject {
    Q_OBJECT

private:
    // Declared from the bottom of the chain upwards: the source is given a raw pointer to the
    // dataset and the navigator one to the source. Members are destroyed in reverse order, so even
    // without cleanup the user of a pointer goes before its target.
    std::unique_ptr<ShopDatabase> m_db;
    std::unique_ptr<Dataset> m_customers;
    std::unique_ptr<DataSource> m_source;
    std::unique_ptr<DBNavigator> m_nav;

    // The loops below go over this list, so a button left out of it would neither show up in
    // enabledButtons nor be pressed on the closed dataset.
    static constexpr DBNavigator::Button all[] = {
        DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last, DBNavigator::Insert,
        DBNavigator::Delete, DBNavigator::Edit, DBNavigator::Post, DBNavigator::Cancel, DBNavigator::Refresh,
    };

    // Folds the enabled state of the listed buttons into one flag set, so a single comparison
    // catches both a button wrongly on and a button wrongly off.
    Buttons enabledButtons() const
    {
        Buttons on;
        for (auto b : all)
            if (m_nav->button(b)->isEnabled())
                on |= b;
        return on;
    }

    // Counts with a statement of its own instead of asking m_customers, so a row dropped from the
    // dataset's memory but still stored would be noticed.
    int customersInDatabase() const { return m_db->scalar("select count(*) from customer").toInt(); }

private slots:
    void init()
    {
        m_db = std::make_unique<ShopDatabase>();
        m_db->addCustomers(3);
        m_customers = m_db->table(QStringLiteral("customer"));
        m_source = std::make_unique<DataSource>(QStringLiteral("DataSource5"));
        m_source->setDataSet(m_customers.get());
        m_nav = std::make_unique<DBNavigator>();
        m_nav->setDataSource(m_source.get());
        m_nav->show();
        // The clicks and the isVisible checks need a window that is really on screen. When this
        // fails, Qt Test skips the test function.
        QVERIFY(QTest::qWaitForWindowExposed(m_nav.get()));
    }

    // Takes the chain apart from the top: navigator, source, dataset and then the database, so no
    // object outlives something it was given a pointer to.
    void cleanup()
    {
        m_nav.reset();
        m_source.reset();
        m_customers.reset();
        m_db.reset();
    }

    // Each case changes the dataset after the navigator is bound, so the
    // buttons can only be right if they follow the dataset's signals.
    void buttonsAreEnabledAsTheDatasetAllows_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<Buttons>("enabled");
        const Buttons moveDown = DBNavigator::Next | DBNavigator::Last;
        const Buttons moveUp = DBNavigator::First | DBNavigator::Prior;
        const Buttons browseEdits = DBNavigator::Insert | DBNavigator::Delete | DBNavigator::Edit | DBNavigator::Refresh;
        // An open edit adds Post and Cancel and takes away Edit, while Insert, Delete and Refresh
        // stay on. The cases below combine this set with the move sets.
        const Buttons editing = DBNavigator::Insert | DBNavigator::Delete | DBNavigator::Post | DBNavigator::Cancel
            | DBNavigator::Refresh;
        QTest::newRow("closed") << "closed" << Buttons();
        QTest::newRow("first row") << "first" << (moveDown | browseEdits);
        QTest::newRow("middle row") << "middle" << (moveUp | moveDown | browseEdits);
        QTest::newRow("last row") << "last" << (moveUp | browseEdits);
        QTest::newRow("editing") << "edit" << (moveDown | editing);
        // The insert starts from the first of three rows, and the new row is expected to count as
        // the top one: moving down is allowed, moving up is not.
        QTest::newRow("inserting") << "insert" << (moveDown | editing);
        QTest::newRow("posted") << "posted" << (moveDown | browseEdits);
        // Without rows there is nothing to move to or delete, yet Edit is expected to stay on
        // beside Insert and Refresh.
        QTest::newRow("empty table") << "empty"
                                     << Buttons(DBNavigator::Insert | DBNavigator::Edit | DBNavigator::Refresh);
        QTest::newRow("read-only statement") << "readonly" << (moveDown | DBNavigator::Refresh);
        QTest::newRow("closed again") << "reclosed" << Buttons();
    }

    void buttonsAreEnabledAsTheDatasetAllows()
    {
        QFETCH(QString, situation);
        QFETCH(Buttons, enabled);
        auto query = m_db->readOnlyQuery(QStringLiteral("select Name from customer"));
        // Has to come before the open: an open dataset keeps the rows it has read until it is
        // refreshed, so emptying the table later would still leave three rows to navigate.
        if (situation == "empty")
            m_db->connection()->exec({}, QStringLiteral("delete from customer"));
        // The cases "first" and "empty" need no more than this open, so no branch below names
        // them.
        if (situation != "closed")
            m_customers->open();
        if (situation == "middle")
            m_customers->next();
        else if (situation == "last")
            m_customers->last();
        else if (situation == "edit")
            m_customers->edit();
        else if (situation == "insert")
            m_customers->insert();
        else if (situation == "posted") {
            // No edit call is needed, since setting a value on a browsing dataset starts the edit.
            // The post then brings it back to Browse, with the same buttons as an untouched first
            // row.
            m_customers->setValue(QStringLiteral("Name"), QStringLiteral("Anna"));
            m_customers->post();
        } else if (situation == "readonly") {
            query->open();
            // The navigator itself is not touched. It has to pick up the new dataset through the
            // source it is already bound to.
            m_source->setDataSet(query.get());
        } else if (situation == "reclosed")
            m_customers->close();
        QCOMPARE(enabledButtons(), enabled);
    }

    void moveButtonsMoveTheCurrentRow_data()
    {
        QTest::addColumn<DBNavigator::Button>("button");
        QTest::addColumn<int>("row");
        // Rows count from 0 and the test starts on row 1 of 0 to 2, so one step and a jump to the
        // end land on the same row: 0 upwards, 2 downwards.
        QTest::newRow("first") << DBNavigator::First << 0;
        QTest::newRow("prior") << DBNavigator::Prior << 0;
        QTest::newRow("next") << DBNavigator::Next << 2;
        QTest::newRow("last") << DBNavigator::Last << 2;
    }

    void moveButtonsMoveTheCurrentRow()
    {
        QFETCH(DBNavigator::Button, button);
        QFETCH(int, row);
        m_customers->open();
        m_customers->moveTo(1);
        QTest::mouseClick(m_nav->button(button), Qt::LeftButton);
        QCOMPARE(m_customers->recNo(), row);
    }

    // "stored" is what a query finds in the database afterwards and "shown" is what the dataset
    // returns. Both are checked because a change could reach one without the other.
    void postSavesAndCancelRestores_data()
    {
        QTest::addColumn<DBNavigator::Button>("button");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("post") << DBNavigator::Post << "Anna" << "Anna";
        QTest::newRow("cancel") << DBNavigator::Cancel << "Name1" << "Name1";
    }

    // Opens the edit with the Edit button, changes the name, then leaves through the button under
    // test. Post and Cancel must both end in Browse and differ only in which name survives.
    void postSavesAndCancelRestores()
    {
        QFETCH(DBNavigator::Button, button);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        m_customers->open();
        QTest::mouseClick(m_nav->button(DBNavigator::Edit), Qt::LeftButton);
        QCOMPARE(m_customers->state(), Dataset::State::Edit);
        m_customers->setValue(QStringLiteral("Name"), QStringLiteral("Anna"));
        QTest::mouseClick(m_nav->button(button), Qt::LeftButton);
        QCOMPARE(m_customers->state(), Dataset::State::Browse);
        QCOMPARE(m_db->scalar("select Name from customer where Idcust = 1").toString(), stored);
        QCOMPARE(m_customers->value(QStringLiteral("Name")).toString(), shown);
    }

    void refreshShowsRowsAddedElsewhere()
    {
        m_customers->open();
        // Added after the open and behind the dataset's back, so the count can reach 3 + 2 = 5
        // only if Refresh reads the table again.
        m_db->addCustomers(2);
        QTest::mouseClick(m_nav->button(DBNavigator::Refresh), Qt::LeftButton);
        QCOMPARE(m_customers->recordCount(), 5);
    }

    void deleteAsksFirstUnlessConfirmationIsOff_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("left");
        QTest::newRow("cancel keeps") << true << int(QMessageBox::Cancel) << 1 << 3;
        QTest::newRow("ok deletes") << true << int(QMessageBox::Ok) << 1 << 2;
        // The prepared answer is Cancel, which would keep the row if the question came up. Two
        // rows left therefore shows that the delete went ahead unasked.
        QTest::newRow("no confirmation") << false << int(QMessageBox::Cancel) << 0 << 2;
    }

    void deleteAsksFirstUnlessConfirmationIsOff()
    {
        QFETCH(bool, confirm);
        QFETCH(int, answer);
        QFETCH(int, questions);
        QFETCH(int, left);
        // Confirmation has to be on before anyone sets it; after the next line the default could
        // no longer be seen.
        QVERIFY(m_nav->confirmDelete());
        m_nav->setConfirmDelete(confirm);
        m_customers->open();
        m_customers->last();
        // Must exist before the click: a modal box holds up mouseClick until it is closed, so the
        // answer has to be arranged in advance.
        ModalAnswerer answerer{QMessageBox::StandardButton(answer)};
        QTest::mouseClick(m_nav->button(DBNavigator::Delete), Qt::LeftButton);
        QCOMPARE(answerer.count(), questions);
        // Without a question there is no last box to look at, and taking the last element of an
        // empty list is not allowed.
        if (questions) {
            QCOMPARE(answerer.lastText(), QStringLiteral("Delete record?"));
            QCOMPARE(answerer.boxes().last().buttons, QMessageBox::Ok | QMessageBox::Cancel);
        }
        QCOMPARE(customersInDatabase(), left);
        QCOMPARE(m_customers->recordCount(), left);
    }

    void btnClickActsThroughButtonsThatAreNotShown()
    {
        // Insert and Post are left out on purpose, as they are the two actions called through
        // BtnClick below.
        m_nav->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last
                                 | DBNavigator::Refresh);
        QVERIFY(!m_nav->button(DBNavigator::Insert)->isVisible());
        QVERIFY(!m_nav->button(DBNavigator::Post)->isVisible());
        QVERIFY(m_nav->button(DBNavigator::Refresh)->isVisible());
        m_customers->open();
        m_nav->BtnClick(DBNavigator::Insert);
        QCOMPARE(m_customers->state(), Dataset::State::Insert);
        m_customers->setValue(QStringLiteral("Lmane"), QStringLiteral("Сидоров"));
        m_nav->BtnClick(DBNavigator::Post);
        QCOMPARE(m_db->scalar("select count(*) from customer where Lmane = 'Сидоров'").toInt(), 1);
        m_nav->BtnClick(DBNavigator::Last);
        // Three customers and the one just posted make four rows, so the last is number 3 counting
        // from 0.
        QCOMPARE(m_customers->recNo(), 3);
    }

    void btnClickOnAClosedDatasetDoesNothing()
    {
        // Present although no box is expected: if Delete asked its question on a closed dataset,
        // the box would be answered and counted instead of holding up the test.
        ModalAnswerer answerer;
        for (auto b : all)
            m_nav->BtnClick(b);
        QVERIFY(!m_customers->active());
        QCOMPARE(answerer.count(), 0);
        QCOMPARE(customersInDatabase(), 3);
    }

    void anErrorOfAButtonIsShownAndTheEditStaysOpen()
    {
        ModalAnswerer answerer;
        m_customers->open();
        m_customers->setValue(QStringLiteral("Name"), QStringLiteral("Anna"));
        // Runs after the value is set, so the dataset still holds a row that the store no longer
        // has. The update made by Post then finds nothing to change and fails.
        m_db->connection()->exec({}, QStringLiteral("delete from customer where Idcust = 1"));
        QTest::mouseClick(m_nav->button(DBNavigator::Post), Qt::LeftButton);
        QCOMPARE(answerer.count(), 1);
        QVERIFY2(answerer.lastText().startsWith(QStringLiteral("ADOTable3: ")), qPrintable(answerer.lastText()));
        QCOMPARE(m_customers->state(), Dataset::State::Edit);
        // With the edit still open, Cancel has to remain usable, as it is the way to drop a change
        // that cannot be saved.
        QVERIFY(m_nav->button(DBNavigator::Cancel)->isEnabled());
    }
};

KOLVATUR_TEST_MAIN(DBNavigatorTest)
#include "tst_dbnavigator.moc"
