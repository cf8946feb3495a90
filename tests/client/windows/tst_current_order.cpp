// The tab "Оформление заказа": the selected client's lines and the total of all
// lines, saving a line with its total, clearing the whole order, the check
// window, and the move into the archive, which never loses or doubles a line.
#include "DBGrid.h"
#include "DBNavigator.h"
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "OrderFixture.h"
#include "ShopStatements.h"
#include "TestBackend.h"
#include "Unit10.h"

#include <QDate>
#include <QFile>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <memory>

// Works the order tab through its buttons and then compares three views of the result: the rows in
// the store, the rows in the grid and the shown total. These may differ on purpose, since the grid
// holds one client's lines, the total covers all clients, and a line being typed is in the grid
// but not yet in the store. Tests usually add lines through OrderFixture, select a client and call
// reread() so that the tab sees them. A ModalAnswerer stands ready before a button that may open a
// message is clicked, and its texts show what was asked or reported.
class CurrentOrderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OrderFixture> m_shop;

    // The argument is pasted in after "from", so a caller may add a condition to the table name,
    // as in "orderNow where description = 'a2'".
    static int count(const QString& table) { return OrderFixture::scalar(QStringLiteral("select count(*) from ") + table).toInt(); }
    static int shownLines() { return Form2->DBGrid6->model()->rowCount(); }
    static void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Archive lines as text, so a line archived twice or not at all shows.
    static QStringList archived(const QString& where = QString())
    {
        // A dataset of its own on the program's connection, so reading the archive does not move
        // or reopen the datasets behind the grids. A line of client 1 with quantity 2 at 450 comes
        // out as "1 a1 2x450".
        Dataset probe(QStringLiteral("probe"), DataModule3->ADOConnection1);
        probe.setSql({QStringLiteral("select idcust, description, Kol, cena from orderAll ") + where + QStringLiteral(" order by description")});
        probe.open();
        QStringList out;
        for (int r = 0; r < probe.recordCount(); ++r)
            out << QStringLiteral("%1 %2 %3x%4").arg(probe.displayText(r, 0), probe.displayText(r, 1), probe.displayText(r, 2), probe.displayText(r, 3));
        return out;
    }

    // The store itself refuses to delete a current order line.
    static void lockCurrentOrderDeletes()
    {
        if (!TestBackend::onServer()) {
            // In SQLite raise(abort) undoes the failing statement but leaves earlier statements of
            // the same transaction in force. The copy made before the delete therefore disappears
            // only if the program itself rolls back, which is what the test is after.
            OrderFixture::exec(QStringLiteral("create trigger keep before delete on orderNow begin select raise(abort, 'orderNow is locked'); end"));
            return;
        }
        // PostgreSQL needs a function for the trigger to call. Its body is itself a quoted string,
        // hence the doubled quotes around the message.
        OrderFixture::exec(QStringLiteral("create function keep() returns trigger language plpgsql as "
                                          "'begin raise exception ''orderNow is locked''; end'"));
        OrderFixture::exec(QStringLiteral("create trigger keep before delete on orderNow for each row execute function keep()"));
    }
    static void unlockCurrentOrderDeletes()
    {
        // PostgreSQL names a trigger together with its table, while SQLite finds it by name alone.
        OrderFixture::exec(TestBackend::onServer() ? QStringLiteral("drop trigger keep on orderNow") : QStringLiteral("drop trigger keep"));
    }

    // The store as on a full disk: no page may be added (PRAGMA max_page_count,
    // set on the program's own connection), and the room left in the pages of
    // the order, the archive and the audit log taken by lines of client 99.
    static void fillTheStore()
    {
        QSqlQuery q(DataModule3->ADOConnection1->database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA page_count")) && q.next());
        const int pages = q.value(0).toInt();
        // Capping the file at its present page count stops it from growing. The limit belongs to
        // the connection that sets it, so one set on a second connection would not hold the
        // program back.
        QVERIFY(q.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
        // Free room inside a page serves only the table that owns the page, so each table is
        // filled by itself. Filling just the archive would stop the move but could still let a
        // post into the order through.
        for (const QString& table : {QStringLiteral("orderAll"), QStringLiteral("orderNow")}) {
            const QString insert = QStringLiteral("insert into %1 (idcust, Firm, number, description, Kol, cena) "
                                                  "values (99, 'F', 'N', 'filler', 1, 1)").arg(table);
            // The loop ends at the first insert that fails. The check below makes sure that it
            // failed for lack of space and not, say, because of a wrong column name, which would
            // leave the store with room to spare.
            while (q.exec(insert)) {
            }
            QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("13")); // SQLITE_FULL
        }
    }
    static void freeTheStore()
    {
        QSqlQuery q(DataModule3->ADOConnection1->database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA max_page_count = 1073741823")));
    }

private slots:
    void init() { m_shop = std::make_unique<OrderFixture>(); }
    void cleanup() { m_shop.reset(); }

    void theClientListShowsNamesAndPhonesOnly()
    {
        QStringList titles;
        for (int c = 0; c < Form2->DBGrid5->model()->columnCount(); ++c)
            titles << Form2->DBGrid5->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"Name", "Lmane", "Phone", "Phone2"}));
        QVERIFY(Form2->DBGrid8->toolTip().endsWith(QStringLiteral("нажмите кнопку \"Удалить\".")));
        QCOMPARE(Form2->BitBtn15->toolTip(), QStringLiteral("Очистить всю таблицу"));
    }

    void anotherClientsLinesShowOnlyInTheTotal()
    {
        OrderFixture::addLine(1, QStringLiteral("a1"), 2, 450);
        OrderFixture::addLine(1, QStringLiteral("a2"), 1, 890);
        OrderFixture::selectClient(2);
        OrderFixture::reread();
        // Client 2 has no lines, yet the total is 2x450 + 1x890 = 1790. Selecting client 1 then
        // brings its two lines without another reread, so the grid follows the selection by
        // itself.
        QCOMPARE(shownLines(), 0);
        QCOMPARE(OrderFixture::shownTotal().toDouble(), 1790.0);
        OrderFixture::selectClient(1);
        QCOMPARE(shownLines(), 2);
    }

    void clearAsksFirstAndDeletesEveryClientsLinesOnYes_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("Yes deletes every line, the one being typed too") << QMessageBox::Yes;
        QTest::newRow("No changes nothing") << QMessageBox::No;
    }

    void clearAsksFirstAndDeletesEveryClientsLinesOnYes()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        OrderFixture::addLine(1, QStringLiteral("a1"), 2, 450);
        OrderFixture::addLine(3, QStringLiteral("c1"), 1, 100);
        OrderFixture::selectClient(1);
        OrderFixture::reread();
        // This line is typed but not posted. With Yes it must go along with the stored ones; with
        // No it must survive as an open insert.
        OrderFixture::typeLine(QStringLiteral("being typed"), 1, 5);
        ModalAnswerer answerer(answer);
        click(Form2->BitBtn15);
        QCOMPARE(answerer.texts(), QStringList{QStringLiteral("Желаете удалить все записи таблицы текущих заказов?")});
        QCOMPARE(answerer.lastTitle(), QStringLiteral("Confirm"));
        if (answer == QMessageBox::Yes) {
            QCOMPARE(count(QStringLiteral("orderNow")), 0);
            QCOMPARE(shownLines(), 0);
            // Over no rows the total is null, not 0; the tests of the move rely on the same.
            QVERIFY(OrderFixture::shownTotal().isNull());
        } else {
            // The line being typed is still there, being typed.
            QCOMPARE(DataModule3->ADOTable2->state(), Dataset::State::Insert);
            // The two 2s count different lines: the grid has a1 and the line being typed, the
            // store has a1 and c1. The total of 2x450 + 100 = 1000 leaves out the line being
            // typed.
            QCOMPARE(shownLines(), 2);
            QCOMPARE(count(QStringLiteral("orderNow")), 2);
            QCOMPARE(OrderFixture::shownTotal().toDouble(), 1000.0);
        }
    }

    void saveAndTotalSavesTheLineThenSaysThereIsNothingToSave()
    {
        OrderFixture::addLine(1, QStringLiteral("a1"), 2, 450);
        OrderFixture::selectClient(2);
        OrderFixture::reread();
        OrderFixture::typeLine(QStringLiteral("Фильтр"), 3, 100);
        ModalAnswerer answerer;
        click(Form2->BitBtn12);
        QCOMPARE(answerer.count(), 0);
        // The saved line takes the client from the selection, since typeLine passes no client.
        // Client 1's 900 and the new 3x100 make the total of 1200.
        QCOMPARE(OrderFixture::scalar(QStringLiteral("select idcust from orderNow where description = 'Фильтр'")).toInt(), 2);
        QCOMPARE(OrderFixture::shownTotal().toDouble(), 1200.0);

        // Created after the first save, so the spy counts only what the second click does. With
        // nothing to post, the click ends in the message and must not go on to read the total
        // again.
        QSignalSpy totalReread(DataModule3->ADOQuery7, &Dataset::opened);
        click(Form2->BitBtn12);
        QCOMPARE(answerer.texts(), QStringList{QStringLiteral("ADOTable2: Dataset not in edit or insert mode")});
        QCOMPARE(totalReread.count(), 0);
        QCOMPARE(OrderFixture::shownTotal().toDouble(), 1200.0);
    }

    void theMoveArchivesEveryClientsLinesOnceWithTheirDate()
    {
        OrderFixture::addLine(1, QStringLiteral("a1"), 2, 450);
        OrderFixture::addLine(1, QStringLiteral("a2"), 1, 890);
        OrderFixture::addLine(4, QStringLiteral("d1"), 4, 310);
        OrderFixture::selectClient(1);
        OrderFixture::reread();
        // The fixture's archive has lines of its own, so the expectation is the earlier content
        // plus the three moved lines. A lost, doubled or altered old line fails the comparison
        // too.
        const QStringList before = archived();
        ModalAnswerer answerer;
        click(Form2->BitBtn10);
        QCOMPARE(answerer.count(), 0); // nothing is asked
        QStringList expected = before + QStringList{"1 a1 2x450", "1 a2 1x890", "4 d1 4x310"};
        // Both lists are sorted the same way because the appended lines stand at the end of one,
        // while the store has sorted the other by description.
        expected.sort();
        QStringList after = archived();
        after.sort();
        QCOMPARE(after, expected);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // date() drops the time of day, so an archived line matches whatever the hour of the move.
        QCOMPARE(OrderFixture::scalar(QStringLiteral("select count(*) from orderAll where description in ('a1','a2','d1') and date(Date) = '%1'").arg(today)).toInt(), 3);
        QCOMPARE(count(QStringLiteral("orderNow")), 0);
        // After the move the grid's source must be back on the open ADOTable2 with inserting
        // enabled; otherwise the user could not start the next order.
        QCOMPARE(DataModule3->DataSource5->dataSet(), DataModule3->ADOTable2);
        QVERIFY(DataModule3->ADOTable2->active());
        QVERIFY(Form2->DBNavigator3->button(DBNavigator::Insert)->isEnabled());
        QVERIFY(OrderFixture::shownTotal().isNull());
        // A move that succeeds leaves the statement empty. After a failed delete the text stays,
        // and the test of that case reads it to see where the move stopped.
        QCOMPARE(DataModule3->ADOQuery5->sql(), QStringList());
    }

    void theMoveOfAnEmptyOrderCopiesNothingAndReattachesTheGrid()
    {
        const int archivedBefore = count(QStringLiteral("orderAll"));
        ModalAnswerer answerer;
        click(Form2->BitBtn10);
        QCOMPARE(answerer.count(), 0);
        // With nothing to move the archive keeps its size, but the grid must still end up attached
        // to the open table and ready for use.
        QCOMPARE(count(QStringLiteral("orderAll")), archivedBefore);
        QCOMPARE(DataModule3->DataSource5->dataSet(), DataModule3->ADOTable2);
        QVERIFY(DataModule3->ADOTable2->active());
        QVERIFY(OrderFixture::shownTotal().isNull());
    }

    // The copy and the delete are one transaction: when the delete fails the
    // copy is undone, so a second move archives each line once, not twice.
    void aFailedDeleteUndoesTheCopyAndAMoveAfterwardsArchivesEachLineOnce()
    {
        OrderFixture::addLine(1, QStringLiteral("a1"), 2, 450);
        OrderFixture::addLine(5, QStringLiteral("e1"), 1, 100);
        OrderFixture::selectClient(1);
        OrderFixture::reread();
        lockCurrentOrderDeletes();
        const QStringList before = archived();
        ModalAnswerer answerer;
        click(Form2->BitBtn10);
        QCOMPARE(answerer.count(), 1);
        QVERIFY2(answerer.lastText().startsWith(QStringLiteral("ADOQuery5: ")), qPrintable(answerer.lastText()));
        QVERIFY2(answerer.lastText().contains(QStringLiteral("orderNow is locked")), qPrintable(answerer.lastText()));
        // Both halves of the rollback are checked: the archive is exactly as before and both lines
        // are still in the order.
        QCOMPARE(archived(), before);
        QCOMPARE(count(QStringLiteral("orderNow")), 2);
        const QStringList text = DataModule3->ADOQuery5->sql();
        if (TestBackend::onServer()) {
            // One statement copies what it deletes: it stopped as a whole.
            QCOMPARE(text, ShopStatements::archiveMove(DataModule3->ADOConnection1->dialect()).copy);
        } else {
            // It stopped at the delete: line 0 rewritten, lines 1 and 2 emptied, the bound kept.
            QCOMPARE(text.mid(0, 3), (QStringList{QStringLiteral("delete from \"orderNow\" "), QString(), QString()}));
            // The bound keeps the delete to lines up to LastLine, so a line with a higher LineId
            // stays in the order.
            QCOMPARE(text.value(3), QStringLiteral("where LineId <= :LastLine"));
        }
        // Nothing moved: the grid shows the client's current order again.
        QCOMPARE(DataModule3->DataSource5->dataSet(), DataModule3->ADOTable2);
        // One row and not two, because the grid is on client 1 and e1 belongs to client 5.
        QCOMPARE(shownLines(), 1);
        QVERIFY(Form2->DBNavigator3->button(DBNavigator::Insert)->isEnabled());

        unlockCurrentOrderDeletes();
        click(Form2->BitBtn10);
        // Still 1, so the second move raised no message of its own. The next check finds a1 and e1
        // once each; had the failed copy stayed, they would be there twice.
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(archived(QStringLiteral("where description in ('a1', 'e1')")), (QStringList{"1 a1 2x450", "5 e1 1x100"}));
        QCOMPARE(count(QStringLiteral("orderNow")), 0);
        QCOMPARE(DataModule3->DataSource5->dataSet(), DataModule3->ADOTable2);
    }

    // On a full disk a post and a move store nothing and lose nothing, say
    // that the disk holding the store is full, and leave the current order
    // shown and usable; once space is freed both work.
    void aFullDiskStoresNothingAndKeepsTheOrderShown_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("post") << false;
        QTest::newRow("archive move") << true;
    }

    void aFullDiskStoresNothingAndKeepsTheOrderShown()
    {
        QFETCH(bool, move);
        if (TestBackend::onServer())
            QSKIP("a server's disk is the server's own: only a SQLite store is filled here");
        OrderFixture::addLine(1, QStringLiteral("a1"), 2, 450);
        OrderFixture::addLine(4, QStringLiteral("d1"), 4, 310);
        OrderFixture::selectClient(1);
        OrderFixture::reread();
        fillTheStore();
        // Counted after the filling, because the filler lines of client 99 are in both tables by
        // now. Taken earlier, these numbers would not match even if nothing had been stored.
        const int archivedBefore = count(QStringLiteral("orderAll"));
        const int linesBefore = count(QStringLiteral("orderNow"));
        // Typing needs no space in the store, so this works on the full disk; the failure comes
        // with the post.
        if (!move)
            OrderFixture::typeLine(QStringLiteral("typed"), 1, 70);
        ModalAnswerer answerer;
        click(move ? Form2->BitBtn10 : Form2->BitBtn12);
        QCOMPARE(answerer.count(), 1);
        const QString text = answerer.lastText();
        const QString store = DataModule3->ADOConnection1->location();
        QVERIFY2(text.contains(QStringLiteral("The disk holding %1 is full").arg(store)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("nothing was stored")), qPrintable(text));
        QCOMPARE(count(QStringLiteral("orderAll")), archivedBefore);
        QCOMPARE(count(QStringLiteral("orderNow")), linesBefore);
        QCOMPARE(DataModule3->DataSource5->dataSet(), DataModule3->ADOTable2);
        // Client 1 has a1 in the grid, and in the post case the line still being typed as well.
        // The fillers belong to client 99 and do not show.
        QCOMPARE(shownLines(), move ? 1 : 2);
        if (move)
            QVERIFY(Form2->DBNavigator3->button(DBNavigator::Insert)->isEnabled());
        else // the typed line is kept for the post once space is freed
            QCOMPARE(DataModule3->ADOTable2->state(), Dataset::State::Insert);

        freeTheStore();
        // The same button again, with nothing retyped: the post must use the line kept from the
        // failed try, and the move must find the whole order in place.
        click(move ? Form2->BitBtn10 : Form2->BitBtn12);
        QCOMPARE(answerer.count(), 1);
        if (move) {
            QCOMPARE(archived(QStringLiteral("where description in ('a1', 'd1')")), (QStringList{"1 a1 2x450", "4 d1 4x310"}));
            // The move takes the filler lines along, as it is not limited to the selected client.
            QCOMPARE(count(QStringLiteral("orderNow")), 0);
        } else {
            QCOMPARE(count(QStringLiteral("orderNow")), linesBefore + 1);
        }
    }

    // A line still being typed goes into the archive with the others rather
    // than being written back into the emptied order when the grid re-reads.
    void aLineBeingTypedMovesWithTheOthers()
    {
        OrderFixture::addLine(1, QStringLiteral("a1"), 2, 450);
        OrderFixture::selectClient(1);
        OrderFixture::reread();
        OrderFixture::typeLine(QStringLiteral("typed"), 1, 70);
        ModalAnswerer answerer;
        click(Form2->BitBtn10);
        QCOMPARE(answerer.count(), 0);
        // To get here the typed line must be posted before the copy runs, and it carries the
        // selected client's number, 1.
        QCOMPARE(archived(QStringLiteral("where description in ('a1', 'typed')")), (QStringList{"1 a1 2x450", "1 typed 1x70"}));
        QCOMPARE(count(QStringLiteral("orderNow")), 0);
        QCOMPARE(shownLines(), 0);
    }

    // Yes shows every line of every client with its client's name; a line
    // deleted there leaves orderNow but stays in the tab's grid until it re-reads.
    void theCheckWindowDeletesALineThatTheTabStillShowsUntilItRereads()
    {
        OrderFixture::addLine(1, QStringLiteral("a1"), 2, 450);
        OrderFixture::addLine(1, QStringLiteral("a2"), 1, 890);
        OrderFixture::addLine(3, QStringLiteral("old"), 1, 100);
        OrderFixture::selectClient(1);
        OrderFixture::reread();
        QSignalSpy totalReread(DataModule3->ADOQuery7, &Dataset::opened);
        ModalAnswerer answerer(QMessageBox::Ok);
        // The queued Yes is used up by the first question, whether to check the data. The later
        // "Delete record?" then gets the default answer, Ok.
        answerer.queueAnswer(QMessageBox::Yes);
        QStringList listed;
        bool started = false;
        answerer.setDialogHandler([&](QWidget* w) {
            // The handler may be called for other dialogs, such as the questions, and more than
            // once. The flag makes sure that the steps below are scheduled a single time.
            if (w != Form10 || started)
                return;
            started = true;
            // Out of the answerer's own call, so it can answer "Delete record?" too.
            QTimer::singleShot(0, [&] {
                // This runs inside the event loop of the open window, before the click on BitBtn14
                // returns, so the test's locals captured by reference are still alive.
                Dataset* check = DataModule3->ADOQuery8;
                const int lmane = check->fieldIndex(QStringLiteral("lmane"));
                const int description = check->fieldIndex(QStringLiteral("description"));
                for (int r = 0; r < check->recordCount(); ++r)
                    listed << check->displayText(r, lmane).trimmed() + QLatin1Char(' ') + check->displayText(r, description);
                // The navigator deletes the current record, so the query has to stand on a2 first.
                // One line alone has that description, and the loop therefore ends with it
                // selected.
                for (int r = 0; r < check->recordCount(); ++r)
                    if (check->displayText(r, description) == QLatin1String("a2"))
                        check->moveTo(r);
                Form10->DBNavigator1->BtnClick(DBNavigator::Delete);
                click(Form10->BitBtn2);
            });
        });
        click(Form2->BitBtn14);
        // Sorted here so that the comparison does not depend on the order of the window's rows.
        listed.sort();
        QCOMPARE(listed, (QStringList{"Кузнецова old", "Петров a1", "Петров a2"}));
        QCOMPARE(answerer.texts(), (QStringList{QStringLiteral("Желаете проверить данные экспортируемые в наряд-заказ!?"),
                                                QStringLiteral("Delete record?")}));
        QVERIFY(!Form10->isVisible());
        QCOMPARE(count(QStringLiteral("orderNow where description = 'a2'")), 0);
        // The window shows the client's name next to the line, but deleting there must remove the
        // order line alone and leave client 1 in place.
        QCOMPARE(count(QStringLiteral("customer where Idcust = 1")), 1);
        QCOMPARE(shownLines(), 2);
        QVERIFY(!QFile::exists(m_shop->pdfPath()));
        // The window closes without the total being read again, just as the grid still shows both
        // lines; reread() then brings the grid down to a1.
        QCOMPARE(totalReread.count(), 0);
        OrderFixture::reread();
        QCOMPARE(shownLines(), 1);
    }
};

KOLVATUR_TEST_MAIN(CurrentOrderTest)
#include "tst_current_order.moc"
