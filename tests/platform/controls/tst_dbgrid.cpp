// The grid over real datasets: following the current row both ways, columns,
// editing and saving, Insert and Ctrl+Del.
#include "DBGrid.h"
#include "DBNavigator.h"
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "PaintWatch.h"
#include "ShopDatabase.h"
#include "TypeText.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

// Every test starts from five customers in an open table, tied to a visible grid by a data source.
// It acts either on the dataset or on the grid by key and mouse, then compares three places that
// can disagree: the dataset's state and row, the model's texts and markers, and the database
// itself through scalar(). Rows count from 0 and Idcust from 1, so row 1 is the customer with
// Idcust 2.
class DBGridTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ShopDatabase> m_db;
    std::unique_ptr<Dataset> m_customers;
    std::unique_ptr<DataSource> m_source;
    std::unique_ptr<DBGrid> m_grid;

    DataSourceModel* model() const { return m_grid->dataModel(); }

    // The vertical header's text is the marker of the dataset's state on the current row, and is
    // empty on the others.
    QString indicatorAt(int row) const
    {
        return model()->headerData(row, Qt::Vertical, Qt::DisplayRole).toString();
    }

    // All rows with a marker, so comparing with a list of one row also proves that no old marker
    // stayed behind.
    QList<int> indicatorRows() const
    {
        QList<int> rows;
        for (int r = 0; r < model()->rowCount(); ++r)
            if (!indicatorAt(r).isEmpty())
                rows << r;
        return rows;
    }

    void clickCell(int row, int column)
    {
        // The rectangle is in viewport coordinates, so the click goes to the viewport, and the
        // cell must be scrolled into view.
        const QRect cell = m_grid->visualRect(model()->index(row, column));
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Finds a column by its exact title, case included, and gives -1 when no column shown has it.
    int column(const QString& title) const
    {
        for (int c = 0; c < model()->columnCount(); ++c)
            if (model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == title)
                return c;
        return -1;
    }

    // Types into the cell the way a clerk does: a key opens the editor, Enter commits.
    void typeIntoCell(int row, const QString& col, const QString& text, bool pressEnter = true)
    {
        m_grid->setFocus();
        // Making the cell current moves the dataset to its row as well, before any typing.
        m_grid->setCurrentIndex(model()->index(row, column(col)));
        QTest::keyClick(m_grid.get(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // A failed check leaves only this helper; the calling test goes on and fails at its own
        // checks.
        QVERIFY(editor);
        // With everything selected, the typed text replaces the old value instead of being added
        // to it.
        editor->selectAll();
        typeText(editor, text);
        // Leaves the editor open with the text in it, for tests where something other than Enter
        // ends the typing.
        if (!pressEnter)
            return;
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits from the event loop, as it does for a clerk.
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        m_db = std::make_unique<ShopDatabase>();
        // Added before the table is opened, so the dataset's rows include them.
        m_db->addCustomers(5);
        m_customers = m_db->table(QStringLiteral("customer"));
        m_customers->open();
        m_source = std::make_unique<DataSource>(QStringLiteral("DataSource1"));
        m_source->setDataSet(m_customers.get());
        m_grid = std::make_unique<DBGrid>();
        m_grid->setDataSource(m_source.get());
        m_grid->resize(600, 300);
        m_grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    }

    void cleanup()
    {
        // Taken down from the user to the used: grid, source, dataset, database.
        m_grid.reset();
        m_source.reset();
        m_customers.reset();
        m_db.reset();
    }

    void gridFollowsEveryMoveOfTheDataset_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<int>("row");
        // Five rows counted from 0, so the last is 4.
        QTest::newRow("last") << "last" << 4;
        QTest::newRow("next twice") << "next2" << 2;
        QTest::newRow("moveTo 3") << "moveTo3" << 3;
        QTest::newRow("last then first") << "lastFirst" << 0;
    }

    void gridFollowsEveryMoveOfTheDataset()
    {
        QFETCH(QString, move);
        QFETCH(int, row);
        if (move == "last")
            m_customers->last();
        else if (move == "next2") {
            m_customers->next();
            m_customers->next();
        } else if (move == "moveTo3")
            m_customers->moveTo(3);
        else {
            m_customers->last();
            m_customers->first();
        }
        QCOMPARE(m_grid->currentIndex().row(), row);
        // Exactly one marker, on the new row; the one on the row left must be gone.
        QCOMPARE(indicatorRows(), QList<int>{row});
        QCOMPARE(indicatorAt(row), DataSourceModel::currentMarker());
    }

    // The indicator is painted where it left and where it came, for a move
    // of the dataset and for a change of its state alone.
    void indicatorIsRepaintedWhereItLeftAndWhereItCame_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QList<int>>("rows");
        // The rows whose indicator must be painted. Starting from row 0, next leaves 0 and reaches
        // 1, while an edit changes only the marker on row 0 without a move.
        QTest::newRow("next") << "next" << QList<int>{0, 1};
        QTest::newRow("moveTo 4") << "moveTo4" << QList<int>{0, 4};
        QTest::newRow("edit") << "edit" << QList<int>{0};
        QTest::newRow("insert") << "insert" << QList<int>{0, 1};
    }

    void indicatorIsRepaintedWhereItLeftAndWhereItCame()
    {
        QFETCH(QString, change);
        QFETCH(QList<int>, rows);
        PaintWatch painted(m_grid->verticalHeader()->viewport());
        QCoreApplication::processEvents();
        // Paints still pending from the showing have just been delivered; clearing the region
        // leaves only those the change causes.
        painted.region = QRegion();
        if (change == "next")
            m_customers->next();
        else if (change == "moveTo4")
            m_customers->moveTo(4);
        else if (change == "edit")
            m_customers->edit();
        else
            m_customers->insert();
        // Updates are only scheduled by the change, so they must be delivered before the region is
        // looked at.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QHeaderView* header = m_grid->verticalHeader();
        for (int row : rows) {
            // The row's whole strip of the vertical header, in the coordinates of the viewport
            // being watched. contains() with a rectangle asks whether the region overlaps it.
            const QRect section(0, header->sectionViewportPosition(row), header->viewport()->width(), header->sectionSize(row));
            QVERIFY2(painted.region.contains(section), qPrintable(QStringLiteral("row %1 not repainted").arg(row)));
        }
    }

    // The columns grow to what the next read shows: a wider value, or the
    // same values in a bigger font.
    void columnsFitTheirValuesAfterAReRead_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a wider value") << "value";
        QTest::newRow("a bigger font") << "font";
    }

    void columnsFitTheirValuesAfterAReRead()
    {
        QFETCH(QString, change);
        // Wide enough that the columns need not share a short width; otherwise one could be
        // narrower than its text for lack of room.
        m_grid->resize(1500, 300);
        // Wider than the title, so the value sizes its column.
        m_db->scalar(QStringLiteral("update customer set Name = 'ШШШШШШШШШШШШ' where Idcust = 3"));
        // The wide value is first read in the old font. The second read below then brings the same
        // values, and only the font can make the columns wider.
        if (change == "font") {
            m_customers->close();
            m_customers->open();
            QFont bigger = m_grid->font();
            // A font set in pixels has a point size of -1, so its pixel size is doubled instead.
            if (bigger.pointSize() > 0)
                bigger.setPointSize(bigger.pointSize() * 2);
            else
                bigger.setPixelSize(bigger.pixelSize() * 2);
            m_grid->setFont(bigger);
            // Makes sure the grid really took the font; without that, the widths checked below
            // would prove nothing about it.
            QVERIFY(m_grid->fontMetrics().height() > QFontMetrics(QApplication::font()).height());
        }
        // Closing and opening is the new read that must fit the columns.
        m_customers->close();
        m_customers->open();
        const QFontMetrics metrics = m_grid->fontMetrics();
        for (int c = 0; c < model()->columnCount(); ++c)
            for (int r = 0; r < model()->rowCount(); ++r) {
                const QString text = model()->data(model()->index(r, c), Qt::DisplayRole).toString();
                // Measured in the grid's present font, for every cell, so the widest value of a
                // column decides whether it passes.
                QVERIFY2(m_grid->columnWidth(c) >= metrics.horizontalAdvance(text), qPrintable(text));
            }
    }

    void clickingARowMovesTheDataset()
    {
        clickCell(3, 1);
        QCOMPARE(m_customers->recNo(), 3);
        QCOMPARE(indicatorRows(), QList<int>{3});
        // Goes to the grid, so it is the grid's current row that moves up, and the dataset must
        // follow from 3 to 2.
        QTest::keyClick(m_grid.get(), Qt::Key_Up);
        QCOMPARE(m_customers->recNo(), 2);
    }

    void gridFollowsTheDataSourceWhenItIsPointedElsewhere()
    {
        auto phones = m_db->readOnlyQuery(QStringLiteral("select Phone, Name from customer where Idcust > 2"));
        phones->open();
        // Moved before the grid knows this dataset, so the grid must take over its current row on
        // being attached, not start at the first. Idcust above 2 leaves three of the five
        // customers, so the last is row 2.
        phones->last();
        m_source->setDataSet(phones.get());
        QCOMPARE(model()->rowCount(), 3);
        QCOMPARE(model()->columnCount(), 2);
        QCOMPARE(model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Phone"));
        QCOMPARE(m_grid->currentIndex().row(), 2);
        // The old dataset no longer drives the grid, the new one does.
        m_customers->first();
        QCOMPARE(m_grid->currentIndex().row(), 2);
        phones->first();
        QCOMPARE(m_grid->currentIndex().row(), 0);

        // A closed dataset gives no rows; without any dataset, as after the next step, there are
        // no columns either.
        phones->close();
        QCOMPARE(model()->rowCount(), 0);
        // Also detaches the source from the dataset, which is destroyed at the end of this
        // function.
        m_source->setDataSet(nullptr);
        QCOMPARE(model()->columnCount(), 0);
    }

    void chosenColumnsShowTheirTitlesAndWidthsInCharacters()
    {
        // An empty title shows the field's name, and the last number is the width in characters.
        // The second field is written in lower case and must still find Phone.
        m_grid->setColumns({{QStringLiteral("Lmane"), {}, 18}, {QStringLiteral("phone"), {}, 9}});
        QCOMPARE(model()->columnCount(), 2);
        QCOMPARE(model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Lmane"));
        // Row 1 is the second customer, whose phone was built as 555 followed by 2.
        QCOMPARE(model()->data(model()->index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("5552"));
        const int zero = m_grid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
        QVERIFY(m_grid->columnWidth(0) >= 18 * zero);
        // The columns were asked for 18 and 9 characters, a difference of 9; asking for more than
        // 8 leaves one character of slack.
        QVERIFY(m_grid->columnWidth(0) > m_grid->columnWidth(1) + 8 * zero);
        // A width the user dragged survives the rows being read again.
        m_grid->setColumnWidth(1, 333);
        m_customers->refresh();
        QCOMPARE(m_grid->columnWidth(1), 333);
    }

    void hiddenFieldsAreNeverShown_data()
    {
        QTest::addColumn<QList<GridColumn>>("columns");
        // No columns named means all the dataset's fields, so the hidden one must be left out
        // there as well as when a caller asks for it.
        QTest::newRow("every field") << QList<GridColumn>{};
        QTest::newRow("asked for by name")
            << QList<GridColumn>{{QStringLiteral("LineId"), {}, 5}, {QStringLiteral("Firm"), {}, 10}};
    }

    void hiddenFieldsAreNeverShown()
    {
        QFETCH(QList<GridColumn>, columns);
        m_db->connection()->exec({}, QStringLiteral("insert into orderNow (idcust, Firm) values (1, 'Bosch')"));
        auto lines = m_db->table(QStringLiteral("orderNow"));
        lines->open();
        m_source->setDataSet(lines.get());
        m_grid->setColumns(columns);
        // Without this, a grid with no columns at all would pass the check on LineId.
        QVERIFY(model()->columnCount() > 0);
        QCOMPARE(column(QStringLiteral("LineId")), -1);
        QVERIFY(column(QStringLiteral("Firm")) >= 0);
    }

    void editedCellIsSavedWhenTheRowIsLeft_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("pressEnter");
        QTest::newRow("click on another row") << "click" << true;
        QTest::newRow("arrow down") << "down" << true;
        QTest::newRow("navigator post") << "post" << true;
        // In the rows without Enter the editor is still open when the row is left, so leaving it
        // must first bring in the typed text and then save it.
        QTest::newRow("click on another row while typing") << "click" << false;
        QTest::newRow("navigator post while typing") << "post" << false;
    }

    void editedCellIsSavedWhenTheRowIsLeft()
    {
        QFETCH(QString, how);
        QFETCH(bool, pressEnter);
        DBNavigator navigator;
        // Tied to the grid's own source, so its Post button acts on the dataset the grid is
        // editing.
        navigator.setDataSource(m_source.get());
        navigator.show();
        typeIntoCell(1, QStringLiteral("Name"), QStringLiteral("Иван"), pressEnter);
        // Holds with and without Enter: typing alone puts the dataset into its edit state.
        QCOMPARE(m_customers->state(), Dataset::State::Edit);
        QCOMPARE(indicatorAt(1), DataSourceModel::editMarker());
        // The database still has the old name, so the save checked below is caused by leaving the
        // row and not by the typing.
        QCOMPARE(m_db->scalar("select Name from customer where Idcust = 2").toString(), QStringLiteral("Name2"));

        if (how == "click")
            clickCell(3, 0);
        else if (how == "down")
            QTest::keyClick(m_grid.get(), Qt::Key_Down);
        else
            QTest::mouseClick(navigator.button(DBNavigator::Post), Qt::LeftButton);

        QCOMPARE(m_customers->state(), Dataset::State::Browse);
        QCOMPARE(m_db->scalar("select Name from customer where Idcust = 2").toString(), QStringLiteral("Иван"));
        // The marker is where the dataset now stands: row 3 after the click, row 2 after the
        // arrow, still row 1 after the Post button.
        QCOMPARE(indicatorRows(), QList<int>{m_customers->recNo()});
    }

    void numberTypedIntoANumericCellIsStoredAsANumber()
    {
        // The line exists before the table is opened, with a quantity of 1, so a result of 2.5 can
        // only come from the typing.
        m_db->connection()->exec({}, QStringLiteral("insert into orderNow (idcust, Firm, Kol) values (1, 'Bosch', 1)"));
        auto lines = m_db->table(QStringLiteral("orderNow"));
        lines->open();
        m_source->setDataSet(lines.get());
        typeIntoCell(0, QStringLiteral("Kol"), QStringLiteral("2.5"));
        // Entering the cell changes only the dataset's row; this writes it to the database.
        lines->post();
        QCOMPARE(m_db->scalar("select Kol from orderNow").toDouble(), 2.5);
        QCOMPARE(model()->data(model()->index(0, column(QStringLiteral("Kol"))), Qt::DisplayRole).toString(),
                 QStringLiteral("2.5"));
    }

    void editorHoldsNoMoreCharactersThanTheField()
    {
        m_grid->setCurrentIndex(model()->index(0, column(QStringLiteral("Phone"))));
        QTest::keyClick(m_grid.get(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        // The editor's limit has to come from the field; 11 is the length it must have for Phone.
        QCOMPARE(editor->maxLength(), 11);
    }

    void insertKeyStartsANewRowThatPostingStores()
    {
        // Starts from the middle of the table, where the new row is not simply the only or the
        // first one.
        m_customers->moveTo(2);
        m_grid->setFocus();
        QTest::keyClick(m_grid.get(), Qt::Key_Insert);
        QCOMPARE(m_customers->state(), Dataset::State::Insert);
        // The new row is counted while still unsaved, five stored and one being filled in.
        QCOMPARE(model()->rowCount(), 6);
        QCOMPARE(indicatorAt(m_grid->currentIndex().row()), DataSourceModel::insertMarker());
        // The new row's place is read from the dataset, not assumed.
        typeIntoCell(m_customers->recNo(), QStringLiteral("Lmane"), QStringLiteral("Петров"));
        m_customers->post();
        QCOMPARE(m_db->scalar("select count(*) from customer where Lmane = 'Петров'").toInt(), 1);
    }

    void escapeWhileTypingPutsTheCellBackAndASecondEscapeEndsTheEdit()
    {
        typeIntoCell(1, QStringLiteral("Name"), QStringLiteral("Zed"), false);
        // The dataset has the text while the editor is still open, before any Enter. The first
        // Escape therefore has to put the old value back in the dataset, not only close the
        // editor.
        QCOMPARE(m_customers->value(QStringLiteral("Name")).toString(), QStringLiteral("Zed"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(m_customers->value(QStringLiteral("Name")).toString(), QStringLiteral("Name2"));
        QCOMPARE(model()->data(model()->index(1, column(QStringLiteral("Name"))), Qt::DisplayRole).toString(),
                 QStringLiteral("Name2"));
        // The editor is gone and the grid has the focus again, so the second Escape reaches the
        // grid, which cancels the edit of the row.
        QCOMPARE(QApplication::focusWidget(), m_grid.get());
        QTest::keyClick(m_grid.get(), Qt::Key_Escape);
        QCOMPARE(m_customers->state(), Dataset::State::Browse);
        QCOMPARE(m_db->scalar("select Name from customer where Idcust = 2").toString(), QStringLiteral("Name2"));
    }

    void escapeCancelsTheNewRow()
    {
        m_grid->setFocus();
        QTest::keyClick(m_grid.get(), Qt::Key_Insert);
        QTest::keyClick(m_grid.get(), Qt::Key_Escape);
        QCOMPARE(m_customers->state(), Dataset::State::Browse);
        // The unsaved row is gone again, and the five stored ones are left.
        QCOMPARE(model()->rowCount(), 5);
    }

    void ctrlDeleteAsksAndDeletesOnlyOnOk_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("customersLeft");
        // The button is kept as an int, the type of the column, and turned back into a button in
        // the test.
        QTest::newRow("cancel keeps") << int(QMessageBox::Cancel) << 5;
        QTest::newRow("ok deletes") << int(QMessageBox::Ok) << 4;
    }

    void ctrlDeleteAsksAndDeletesOnlyOnOk()
    {
        QFETCH(int, answer);
        QFETCH(int, customersLeft);
        ModalAnswerer answerer{QMessageBox::StandardButton(answer)};
        // Row 1 is the customer with Idcust 2, the one looked for at the end.
        m_customers->moveTo(1);
        m_grid->setFocus();
        QTest::keyClick(m_grid.get(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(answerer.texts(), QStringList{QStringLiteral("Delete record?")});
        QCOMPARE(answerer.lastTitle(), QStringLiteral("Confirm"));
        QCOMPARE(m_db->scalar("select count(*) from customer").toInt(), customersLeft);
        QCOMPARE(model()->rowCount(), customersLeft);
        // With 5 customers left this expects 1 match, with 4 left 0: it was the current row that
        // went, not some other.
        QCOMPARE(m_db->scalar("select count(*) from customer where Idcust = 2").toInt(), customersLeft - 4);
    }

    void readOnlyGridNeitherEditsNorInsertsNorDeletes()
    {
        // Would answer Ok to a question, so a grid that did ask would really delete and be caught
        // by the row count too.
        ModalAnswerer answerer(QMessageBox::Ok);
        m_grid->setReadOnly(true);
        m_grid->setFocus();
        m_grid->setCurrentIndex(model()->index(0, 0));
        QTest::keyClick(m_grid.get(), Qt::Key_Insert);
        QTest::keyClick(m_grid.get(), Qt::Key_Delete, Qt::ControlModifier);
        // Plain letters must not open an editor either, nor may F2 after them.
        QTest::keyClicks(m_grid.get(), QStringLiteral("zz"));
        QTest::keyClick(m_grid.get(), Qt::Key_F2);
        QCOMPARE(m_customers->state(), Dataset::State::Browse);
        QCOMPARE(answerer.count(), 0);
        QCOMPARE(m_db->scalar("select count(*) from customer").toInt(), 5);
        // No line edit has the focus, so none of the keys above opened an editor.
        QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    }

    void failedSaveKeepsTheGridOnTheUnsavedRow()
    {
        ModalAnswerer answerer(QMessageBox::Ok);
        typeIntoCell(1, QStringLiteral("Name"), QStringLiteral("Пётр"));
        // Another workstation deletes the row meanwhile.
        m_db->connection()->exec({}, QStringLiteral("delete from customer where Idcust = 2"));
        // The click asks to leave row 1, which has to be saved first. That save finds no row to
        // change.
        clickCell(3, 0);
        QCOMPARE(answerer.count(), 1);
        QVERIFY2(answerer.lastText().contains(QStringLiteral("changed or deleted")), qPrintable(answerer.lastText()));
        QCOMPARE(m_customers->state(), Dataset::State::Edit);
        QCOMPARE(m_customers->recNo(), 1);
        // Although row 3 was clicked, the grid's current row goes back to the one the dataset
        // could not leave, so the typed text stays where it can still be dealt with.
        QCOMPARE(m_grid->currentIndex().row(), 1);
    }

private:
    // The archive lines of the current customer, in a grid of their own.
    struct DetailGrid {
        // Destroyed in reverse order: the grid, then its source, then the dataset. Each lies
        // behind a pointer, so the addresses they hold of one another stay valid when the struct
        // is returned.
        std::unique_ptr<Dataset> lines;
        std::unique_ptr<DataSource> source;
        std::unique_ptr<DBGrid> grid;
        QStringList shown() const
        {
            QStringList out;
            const DataSourceModel* m = grid->dataModel();
            // The column is found by its field, not its place or title. A grid that does not show
            // Firm gives an empty list.
            const int firm = m->dataSet()->fieldIndex(QStringLiteral("Firm"));
            for (int r = 0; r < m->rowCount(); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    if (m->fieldOf(c) == firm)
                        out << m->data(m->index(r, c), Qt::DisplayRole).toString();
            return out;
        }
    };
    DetailGrid detailOfCustomers()
    {
        // Customer 1: three lines, 2: one, 3: none, 4 and 5: five.
        const QList<QPair<int, int>> counts{{1, 3}, {2, 1}, {4, 5}, {5, 5}};
        // The field number and the line number go into the firm, so F4.5 is the fifth line of
        // customer 4, with a quantity of 5. Each text thus tells whose line it is. Customers 4 and
        // 5 have equally many, for a move where the number of rows does not change.
        for (const auto& [customer, count] : counts)
            for (int i = 1; i <= count; ++i)
                m_db->connection()->exec({}, QStringLiteral("insert into orderAll (idcust, Firm, Kol, cena) values (%1, 'F%1.%2', %2, 10)")
                                                 .arg(customer)
                                                 .arg(i));
        DetailGrid d;
        d.lines = m_db->table(QStringLiteral("orderAll"));
        d.lines->setIndexFieldNames(QStringLiteral("idcust"));
        // The master link is set up before opening, so the first rows read are already those of
        // the current customer alone, matched by idcust.
        d.lines->setMasterSource(m_source.get());
        d.lines->setMasterFields(QStringLiteral("Idcust"));
        d.lines->open();
        d.source = std::make_unique<DataSource>(QStringLiteral("DataSource3"));
        d.source->setDataSet(d.lines.get());
        d.grid = std::make_unique<DBGrid>();
        d.grid->setDataSource(d.source.get());
        d.grid->resize(600, 120);
        d.grid->show();
        return d;
    }

private slots:
    // A master's move replaces the detail's rows under the same columns: the
    // grid shows exactly the new master's rows, from their first, and keeps
    // the width a clerk gave a column.
    void aDetailGridShowsEachMastersRowsFromTheFirst()
    {
        DetailGrid d = detailOfCustomers();
        QVERIFY(QTest::qWaitForWindowExposed(d.grid.get()));
        QCOMPARE(d.shown(), (QStringList{"F1.1", "F1.2", "F1.3"}));
        // Stands for a clerk's drag. The width of 137 must survive every change of master below.
        d.grid->horizontalHeader()->resizeSection(2, 137);
        // Row 3 is the customer with Idcust 4.
        m_customers->moveTo(3);
        QCOMPARE(d.shown(), (QStringList{"F4.1", "F4.2", "F4.3", "F4.4", "F4.5"}));
        // Leaves the detail on its last row, so that the next master's rows must visibly start
        // from the first again.
        d.lines->last();
        QCOMPARE(d.grid->currentIndex().row(), 4);
        // The numbers are rows of the master, not customer numbers: 4 is customer 5, 1 is customer
        // 2, and 2 is customer 3, who has no lines. The first move goes from five lines to five
        // others.
        const QList<QPair<int, QStringList>> moves{{4, {"F5.1", "F5.2", "F5.3", "F5.4", "F5.5"}},
                                                   {1, {"F2.1"}},
                                                   {2, {}},
                                                   {0, {"F1.1", "F1.2", "F1.3"}},
                                                   {3, {"F4.1", "F4.2", "F4.3", "F4.4", "F4.5"}}};
        for (const auto& [customer, firms] : moves) {
            // Delivers the paints of the step before, so the new watch sees only those of this
            // move.
            QCoreApplication::processEvents();
            PaintWatch painted(d.grid->viewport());
            m_customers->moveTo(customer);
            QCoreApplication::processEvents();
            QCOMPARE(d.shown(), firms);
            // Every row shown is painted again, also where as many rows came as went.
            for (int r = 0; r < firms.size() && d.grid->visualRect(d.grid->dataModel()->index(r, 0)).bottom() < d.grid->viewport()->height(); ++r)
                QVERIFY2(painted.region.contains(d.grid->visualRect(d.grid->dataModel()->index(r, 2))), qPrintable(firms[r]));
            // With no lines there is no current row, in the grid as in the dataset.
            QCOMPARE(d.grid->currentIndex().row(), firms.isEmpty() ? -1 : 0);
            QCOMPARE(d.lines->recNo(), firms.isEmpty() ? -1 : 0);
            // The new rows are shown from the top, not from where the previous customer's were
            // scrolled to.
            QCOMPARE(d.grid->verticalScrollBar()->value(), 0);
            QCOMPARE(d.grid->columnWidth(2), 137);
        }
    }

    // What a clerk was typing into a line when the master moved goes to that
    // line: it never lands in a line of the customer moved to.
    void anOpenEditorIsDroppedWhenTheMasterMoves()
    {
        DetailGrid d = detailOfCustomers();
        QVERIFY(QTest::qWaitForWindowExposed(d.grid.get()));
        m_customers->moveTo(3);
        d.grid->setFocus();
        // The column to type in is looked up by its field, since the grid shows the columns of its
        // own choosing.
        const int kol = d.lines->fieldIndex(QStringLiteral("Kol"));
        int column = -1;
        for (int c = 0; c < d.grid->dataModel()->columnCount(); ++c)
            if (d.grid->dataModel()->fieldOf(c) == kol)
                column = c;
        // The fifth line of customer 4, F4.5, whose quantity is 5 before the typing.
        d.grid->setCurrentIndex(d.grid->dataModel()->index(4, column));
        QTest::keyClick(d.grid.get(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        typeText(editor, QStringLiteral("999"));
        // Moves the master while the editor is still open and no Enter was pressed, so the text
        // has to be taken in and saved before the lines are replaced.
        m_customers->moveTo(0);
        QCoreApplication::processEvents();
        // The editor may be deleted or only hidden; either will do.
        QVERIFY(!d.grid->findChild<QLineEdit*>() || !d.grid->findChild<QLineEdit*>()->isVisible());
        // Exactly one line has the typed number, and the next check shows it is the one that was
        // being edited. A text put into the new rows would show up as a line of customer 1.
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from orderAll where Kol = 999")).toInt(), 1);
        QCOMPARE(m_db->scalar(QStringLiteral("select idcust || ' ' || Firm from orderAll where Kol = 999")).toString(), QStringLiteral("4 F4.5"));
        QCOMPARE(d.lines->state(), Dataset::State::Browse);
        QCOMPARE(d.shown(), (QStringList{"F1.1", "F1.2", "F1.3"}));
    }
};

KOLVATUR_TEST_MAIN(DBGridTest)
#include "tst_dbgrid.moc"
