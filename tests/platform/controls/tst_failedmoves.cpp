// A move that cannot go ahead because a pending change cannot be written:
// the error box says why, master, detail and every bound control stay on the
// old row, Escape drops the change, and the next move goes through.
#include "DBEdit.h"
#include "DBGrid.h"
#include "DBNavigator.h"
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "ShopDatabase.h"
#include "TypeText.h"

#include <QToolButton>

// Puts a grid, a navigator and two edits over customers and their order lines, leaves a change
// pending that the store will refuse, and then tries to leave the row. Each case pairs one kind of
// change from makePending with one kind of move from doMove. After the failed move, after Escape
// and after the next successful move, verifyControlsInStep compares the controls with the
// datasets. The last test is the counterpart, where the pending change can be written and the move
// takes it along. init sets up the data and the master link before the controls, and cleanup
// removes the controls first.
class FailedMovesTest : public QObject {
    Q_OBJECT

public:
    // Both enums go through the test table as plain ints and are cast back in the test, so they
    // need no metatype declaration.
    enum Pending { DetailEditOfDeletedLine, MasterEditChangedElsewhere, DetailInsertTooLong };
    enum Move { NavigatorNext, NavigatorRefresh, GridClick };

private:
    std::unique_ptr<ShopDatabase> m_db;
    std::unique_ptr<Dataset> m_clients;
    std::unique_ptr<Dataset> m_lines;
    std::unique_ptr<DataSource> m_clientSource;
    std::unique_ptr<DataSource> m_lineSource;
    std::unique_ptr<QWidget> m_window;
    // These four belong to m_window as its children and are deleted with it. After cleanup they
    // point nowhere until the next init sets them again.
    DBGrid* m_clientGrid = nullptr;
    DBNavigator* m_navigator = nullptr;
    DBEdit* m_nameEdit = nullptr;
    DBEdit* m_firmEdit = nullptr;

    // Needs m_window to exist, because the window becomes the owner of the new edit; the caller
    // gets a pointer it must not delete.
    DBEdit* edit(DataSource* source, const QString& field)
    {
        auto* e = new DBEdit(m_window.get());
        e->setDataSource(source);
        e->setDataField(field);
        return e;
    }

    // Selecting the whole text first makes the typed text replace the old value instead of being
    // added to it.
    static void retype(DBEdit* e, const QString& text)
    {
        e->setFocus();
        e->selectAll();
        typeText(e, text);
    }

    // Makes the change that cannot be written; returns the edit holding it.
    DBEdit* makePending(Pending pending)
    {
        // In the first two cases the edit is begun before the store is changed with a direct
        // statement, so the dataset goes on holding the row as it was first read.
        switch (pending) {
        case DetailEditOfDeletedLine:
            retype(m_firmEdit, QStringLiteral("Mahle"));
            m_db->connection()->exec({}, QStringLiteral("delete from orderNow where Firm = 'Bosch'"));
            return m_firmEdit;
        case MasterEditChangedElsewhere:
            retype(m_nameEdit, QStringLiteral("Пётр"));
            // Touches the very column being edited. A change to some other column of the row would
            // not stand in the way of the edit.
            m_db->connection()->exec({}, QStringLiteral("update customer set Name = 'Other' where Idcust = 1"));
            return m_nameEdit;
        case DetailInsertTooLong:
            m_lines->insert();
            // 40 characters against the 30 the field allows. Set through the dataset and not
            // typed, because the edit limits the length of its text.
            m_lines->setValue(QStringLiteral("Firm"), QString(40, QLatin1Char('x')));
            return m_firmEdit;
        }
        return nullptr;
    }

    void doMove(Move move)
    {
        switch (move) {
        case NavigatorNext: QTest::mouseClick(m_navigator->button(DBNavigator::Next), Qt::LeftButton); break;
        case NavigatorRefresh: QTest::mouseClick(m_navigator->button(DBNavigator::Refresh), Qt::LeftButton); break;
        // Makes the second client current through the grid's own index, as a click on that row
        // would, without a mouse event.
        case GridClick: m_clientGrid->setCurrentIndex(m_clientGrid->model()->index(1, 1)); break;
        }
    }

    // Every control shows what its dataset holds on its current row.
    void verifyControlsInStep()
    {
        QCOMPARE(m_clientGrid->currentIndex().row(), m_clients->recNo());
        QCOMPARE(m_nameEdit->text(), m_clients->displayText(m_clients->recNo(), m_clients->fieldIndex(QStringLiteral("Name"))));
        // A negative recNo means the detail has no current row; the edit must then be empty, and
        // no text is asked for at row -1.
        const int firm = m_lines->fieldIndex(QStringLiteral("Firm"));
        // A value longer than the field (only a store's refusal lets one in) shows as far as the edit holds.
        const QString lineText = m_lines->recNo() < 0 ? QString() : m_lines->displayText(m_lines->recNo(), firm);
        QCOMPARE(m_firmEdit->text(), lineText.left(m_firmEdit->maxLength()));
    }

private slots:
    void init()
    {
        m_db = std::make_unique<ShopDatabase>();
        m_db->addCustomers(2);
        // One line for each client, so after a move the detail must show exactly one row, and its
        // firm tells which client it belongs to.
        m_db->connection()->exec({}, QStringLiteral("insert into orderNow (idcust, Firm) values (1, 'Bosch')"));
        m_db->connection()->exec({}, QStringLiteral("insert into orderNow (idcust, Firm) values (2, 'Mann')"));
        m_clients = m_db->table(QStringLiteral("customer"));
        m_lines = m_db->table(QStringLiteral("orderNow"));
        m_clientSource = std::make_unique<DataSource>(QStringLiteral("DataSource8"));
        m_clientSource->setDataSet(m_clients.get());
        m_lineSource = std::make_unique<DataSource>(QStringLiteral("DataSource5"));
        m_lineSource->setDataSet(m_lines.get());
        // The link: lines whose idcust equals the Idcust of the client current in m_clientSource.
        // It is complete before either dataset opens.
        m_lines->setIndexFieldNames(QStringLiteral("idcust"));
        m_lines->setMasterSource(m_clientSource.get());
        m_lines->setMasterFields(QStringLiteral("Idcust"));
        m_clients->open();
        m_lines->open();

        m_window = std::make_unique<QWidget>();
        m_clientGrid = new DBGrid(m_window.get());
        m_clientGrid->setDataSource(m_clientSource.get());
        m_navigator = new DBNavigator(m_window.get());
        m_navigator->setDataSource(m_clientSource.get());
        m_nameEdit = edit(m_clientSource.get(), QStringLiteral("Name"));
        m_firmEdit = edit(m_lineSource.get(), QStringLiteral("Firm"));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The window goes first because its controls were given raw pointers to the sources. The
        // detail goes before the master it follows, and the sources after the datasets.
        m_window.reset();
        m_lines.reset();
        m_clients.reset();
        m_lineSource.reset();
        m_clientSource.reset();
        m_db.reset();
    }

    void failedMoveLeavesEverythingOnTheOldRow_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("move");
        QTest::addColumn<QString>("error"); // the store's own words vary by backend around it
        QTest::newRow("detail line deleted elsewhere, master next")
            << int(DetailEditOfDeletedLine) << int(NavigatorNext) << "The row was changed or deleted by another user";
        QTest::newRow("master changed elsewhere, refresh")
            << int(MasterEditChangedElsewhere) << int(NavigatorRefresh) << "The row was changed or deleted by another user";
        QTest::newRow("detail insert refused by the store, grid click")
            << int(DetailInsertTooLong) << int(GridClick) << "Firm: не более 30 символов";
    }

    void failedMoveLeavesEverythingOnTheOldRow()
    {
        QFETCH(int, pending);
        QFETCH(int, move);
        QFETCH(QString, error);
        // The returned edit tells two things: which dataset has the pending change, and where
        // Escape has to be pressed later to drop it.
        DBEdit* holder = makePending(Pending(pending));
        // Read after makePending, since an insert may itself change the detail's current row.
        const int detailRow = m_lines->recNo();
        const Dataset* changed = holder == m_nameEdit ? m_clients.get() : m_lines.get();
        const Dataset::State pendingState = changed->state();
        // Guards the test's own set-up: with nothing pending the move would simply succeed and the
        // checks below would be about something else.
        QVERIFY(pendingState != Dataset::State::Browse);

        const bool bofBefore = m_clients->bof(), eofBefore = m_clients->eof();
        ModalAnswerer answerer;
        doMove(Move(move));
        // Exactly one box, although master, detail and the control that asked for the move all
        // take part in the failure.
        QCOMPARE(answerer.count(), 1);
        QVERIFY2(answerer.lastText().startsWith(QStringLiteral("ADOTable3: ")) && answerer.lastText().contains(error),
                 qPrintable(answerer.lastText()));
        QCOMPARE(m_clients->recNo(), 0);
        QCOMPARE(m_lines->recNo(), detailRow);
        QCOMPARE(changed->state(), pendingState); // still pending, nothing dropped
        // Nor does the navigator learn of a move that did not happen: its ends are as before.
        QCOMPARE(m_clients->bof(), bofBefore);
        QCOMPARE(m_clients->eof(), eofBefore);
        verifyControlsInStep();

        // Sent to the edit that holds the change, as a user would do it. The dataset behind it
        // must return to Browse and the controls must show the old values again.
        QTest::keyClick(holder, Qt::Key_Escape);
        QCOMPARE(changed->state(), Dataset::State::Browse);
        verifyControlsInStep();

        QTest::mouseClick(m_navigator->button(DBNavigator::Next), Qt::LeftButton);
        // The answerer keeps counting over the whole test, so a count still at 1 means this second
        // move raised no new box.
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(m_clients->recNo(), 1);
        QCOMPARE(m_lines->recordCount(), 1);
        QCOMPARE(m_lines->value(QStringLiteral("Firm")).toString(), QStringLiteral("Mann"));
        verifyControlsInStep();
    }

    void aPendingDetailChangeIsWrittenBeforeTheMasterMoves()
    {
        retype(m_firmEdit, QStringLiteral("Mahle"));
        QTest::mouseClick(m_navigator->button(DBNavigator::Next), Qt::LeftButton);
        QCOMPARE(m_clients->recNo(), 1);
        // Looks the line up by the client that was left: the new firm must have gone to client 1,
        // not to the one now current.
        QCOMPARE(m_db->scalar(QStringLiteral("select Firm from orderNow where idcust = 1")).toString(), QStringLiteral("Mahle"));
    }
};

KOLVATUR_TEST_MAIN(FailedMovesTest)
#include "tst_failedmoves.moc"
