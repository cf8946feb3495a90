// The archive tab: the period filter and its total, the whole period, the
// four sort orders in both directions, and correcting or deleting a line in
// place. Six known lines; the period's end day holds lines at midnight,
// 14:30 and 23:59:59.
#include "ArchiveFixture.h"
#include "DBGrid.h"
#include "DBNavigator.h"
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "SqliteDialect.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QRadioButton>
#include <QSignalSpy>

class ArchiveTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> m_shop;

    // Looks the button up by its object name. An unknown name gives null, which the callers would
    // then follow, so a renamed button has to be renamed here too.
    static QRadioButton* choice(const QString& name) { return Form2->findChild<QRadioButton*>(name); }

    // The money total of the listed lines, worked out here from the list.
    static double listedSum()
    {
        Dataset* l = ArchiveFixture::list();
        double sum = 0;
        for (int r = 0; r < l->recordCount(); ++r)
            sum += l->value(r, l->fieldIndex(QStringLiteral("Количество"))).toDouble()
                 * l->value(r, l->fieldIndex(QStringLiteral("Цена(шт)"))).toDouble();
        return sum;
    }

    // The value is null, not 0, when the period has nothing to add up; tests must check isNull()
    // before they turn it into a number.
    static QVariant shownTotal() { return ArchiveFixture::total()->value(0); }

private slots:
    void init() { m_shop = std::make_unique<ArchiveFixture>(); }
    void cleanup() { m_shop.reset(); }

    void periodFilter_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QVariant>("total");
        const QDate mar1(2026, 3, 1), mar2(2026, 3, 2), mar3(2026, 3, 3);
        // Covers midnight, 14:30 and 23:59:59 of 2 March. Taking the end day as its midnight would
        // leave b alone in the list.
        QTest::newRow("one day, midnight to its last second") << mar2 << mar2 << QStringList{"b", "c", "d"} << QVariant(6220.0);
        // One day more brings in line a, worth 6670 - 6220 = 450.
        QTest::newRow("the end day's 14:30 line is inside") << mar1 << mar2 << QStringList{"a", "b", "c", "d"} << QVariant(6670.0);
        // No moment lies both after 3 March and before 1 March. The list is empty, and an SQL sum
        // over no rows is null.
        QTest::newRow("start after end: nothing, no error") << mar3 << mar1 << QStringList{} << QVariant();
        QTest::newRow("a period without lines") << QDate(2025, 1, 1) << QDate(2025, 1, 31) << QStringList{} << QVariant();
        // The line is listed, but a missing quantity makes its product null, and an SQL sum over
        // nulls alone is null as well. List and total therefore differ here on purpose.
        QTest::newRow("a day with one line lacking its quantity") << mar3 << mar3 << QStringList{"e"} << QVariant();
    }

    void periodFilter()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, lines);
        QFETCH(QVariant, total);
        ModalAnswerer answerer;
        ArchiveFixture::search(from, to);
        QStringList listed = ArchiveFixture::listed();
        // Put in order here because this test is about which lines are listed, not how they are
        // sorted.
        listed.sort();
        QCOMPARE(listed, lines);
        // Compared first, since a null total turned into a number would pass for a real 0.
        QCOMPARE(shownTotal().isNull(), total.isNull());
        if (!total.isNull()) {
            QCOMPARE(shownTotal().toDouble(), total.toDouble());
            // The shown total must agree with the fixed number and also with the sum worked out
            // from the listed rows, so both queries are using the same period.
            QCOMPARE(shownTotal().toDouble(), listedSum());
        }
        QCOMPARE(Form2->DBGrid2->model()->rowCount(), lines.size());
        QCOMPARE(answerer.count(), 0);
    }

    void boundsTravelAsMomentsNotLocaleText()
    {
        ArchiveFixture::search(QDate(2026, 3, 1), QDate(2026, 3, 2));
        for (Dataset* q : {ArchiveFixture::list(), ArchiveFixture::total()}) {
            // The bounds are bound as date-times, from the first moment of the start day to the
            // last millisecond of the end day. A line at 23:59:59 still lies below 23:59:59.999.
            QCOMPARE(q->param(QStringLiteral("D1")), QVariant(QDateTime(QDate(2026, 3, 1), QTime(0, 0))));
            QCOMPARE(q->param(QStringLiteral("D2")), QVariant(QDateTime(QDate(2026, 3, 2), QTime(23, 59, 59, 999))));
            // The filter line names the parameter and holds no date text, so the computer's date
            // format plays no part.
            QVERIFY(q->sql().at(2).contains(QStringLiteral(":D1")));
        }
        // A date alone means its day's first moment, as stored moments are compared.
        QCOMPARE(SqliteDialect().toParameter(QDate(2026, 3, 2)), QVariant(QStringLiteral("2026-03-02 00:00:00")));
    }

    void pressingSearchTwiceEqualsOnce()
    {
        ArchiveFixture::search(QDate(2026, 3, 1), QDate(2026, 3, 2));
        const QStringList once = ArchiveFixture::listed();
        const QVariant onceTotal = shownTotal();
        Form2->BitBtn16->click();
        QCOMPARE(ArchiveFixture::listed(), once);
        QCOMPARE(shownTotal(), onceTotal);
        // Five lines for the list and three for the total, as after one search: the second press
        // replaced the filter line and did not append another.
        QCOMPARE(ArchiveFixture::list()->sql().size(), 5);
        QCOMPARE(ArchiveFixture::total()->sql().size(), 3);
    }

    void wholePeriodShowsEveryLineAgain()
    {
        ArchiveFixture::search(QDate(2026, 3, 2), QDate(2026, 3, 2));
        Form2->BitBtn17->click();
        QCOMPARE(ArchiveFixture::list()->recordCount(), 6);
        // The cleared filter leaves a single space instead of removing the line. Removing it would
        // shift the sort order from index 3 to 2, and the next change would hit the wrong line.
        QCOMPARE(ArchiveFixture::list()->sql().at(2), QStringLiteral(" "));
        QCOMPARE(ArchiveFixture::total()->sql().at(2), QStringLiteral(" "));
        QCOMPARE(shownTotal().toDouble(), listedSum());
    }

    void sortOrders_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QStringList>("lines");
        // Each descending row lists exactly the reverse of its ascending one, so no two lines may
        // tie on a sort column; a new line in the fixture must keep this so.
        QTest::newRow("client number") << "RadioButton6" << false << "ORDER BY idCust ASC" << QStringList{"b", "c", "a", "e", "d", "f"};
        QTest::newRow("client number, descending") << "RadioButton6" << true << "ORDER BY idCust DESC" << QStringList{"f", "d", "e", "a", "c", "b"};
        QTest::newRow("name") << "RadioButton7" << false << "ORDER BY Firm ASC" << QStringList{"a", "e", "c", "b", "d", "f"};
        QTest::newRow("name, descending") << "RadioButton7" << true << "ORDER BY firm DESC" << QStringList{"f", "d", "b", "c", "e", "a"};
        QTest::newRow("price") << "RadioButton8" << false << "ORDER BY cena ASC" << QStringList{"f", "d", "a", "b", "e", "c"};
        QTest::newRow("price, descending") << "RadioButton8" << true << "ORDER BY cena DESC" << QStringList{"c", "e", "b", "a", "d", "f"};
        QTest::newRow("date") << "RadioButton9" << false << "ORDER BY Date ASC" << QStringList{"f", "a", "b", "c", "d", "e"};
        QTest::newRow("date, descending") << "RadioButton9" << true << "ORDER BY Date DESC" << QStringList{"e", "d", "c", "b", "a", "f"};
    }

    void sortOrders()
    {
        // This local hides the helper function of the same name, which is why the call below is
        // written with the class name in front.
        QFETCH(QString, choice);
        QFETCH(bool, descending);
        QFETCH(QString, slot);
        QFETCH(QStringList, lines);
        // Set before the button is clicked, because the direction is taken up at the moment a sort
        // order is chosen.
        Form2->CheckBox1->setChecked(descending);
        ::ArchiveTest::choice(choice)->click();
        QCOMPARE(ArchiveFixture::list()->sql().at(3), slot);
        QCOMPARE(ArchiveFixture::listed(), lines);
    }

    void directionChangeWaitsForAChoice()
    {
        QRadioButton* price = choice(QStringLiteral("RadioButton8"));
        price->click();
        const QStringList ascending = ArchiveFixture::listed();

        // Counts how often the list is opened again. Unchanged lines alone would not reveal a
        // needless reload.
        QSignalSpy reopened(ArchiveFixture::list(), &Dataset::opened);
        // Changing the direction leaves the list alone but takes the mark off the four choices.
        // That makes the same choice clickable again, since a click on a marked one does nothing.
        Form2->CheckBox1->click();
        QCOMPARE(ArchiveFixture::listed(), ascending);
        QCOMPARE(reopened.count(), 0);
        for (const char* name : {"RadioButton6", "RadioButton7", "RadioButton8", "RadioButton9"})
            QVERIFY2(!choice(QLatin1String(name))->isChecked(), name);

        // The choice selected before sorts again, now the other way round.
        price->click();
        QCOMPARE(ArchiveFixture::list()->sql().at(3), QStringLiteral("ORDER BY cena DESC"));
        QStringList reversed = ascending;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(ArchiveFixture::listed(), reversed);
    }

    void clickingTheSelectedChoiceDoesNothing()
    {
        QRadioButton* date = choice(QStringLiteral("RadioButton9"));
        date->click();
        // Moves off the first row, so a reload that put the list back at its start would show in
        // recNo() as well as in the spy.
        ArchiveFixture::list()->moveTo(3);
        QSignalSpy reopened(ArchiveFixture::list(), &Dataset::opened);
        date->click();
        QCOMPARE(reopened.count(), 0);
        QCOMPARE(ArchiveFixture::list()->recNo(), 3);
        QVERIFY(date->isChecked());
    }

    void filterAndSortKeepEachOther()
    {
        ArchiveFixture::search(QDate(2026, 3, 1), QDate(2026, 3, 2));
        Form2->CheckBox1->setChecked(true);
        choice(QStringLiteral("RadioButton8"))->click();
        // The full order by falling price is c, e, b, a, d, f; without e and f, which lie outside
        // these two days, c, b, a, d remains.
        QCOMPARE(ArchiveFixture::listed(), (QStringList{"c", "b", "a", "d"}));
        QCOMPARE(shownTotal().toDouble(), 6670.0);

        // Lifting the period brings e and f back into their places by price, so the sort order has
        // outlived the filter.
        Form2->BitBtn17->click();
        QCOMPARE(ArchiveFixture::listed(), (QStringList{"c", "e", "b", "a", "d", "f"}));

        // The other way round: a new period is set while the sort is in force, and the lines b to
        // e come out by falling price, not by date.
        ArchiveFixture::search(QDate(2026, 3, 2), QDate(2026, 3, 3));
        QCOMPARE(ArchiveFixture::listed(), (QStringList{"c", "e", "b", "d"}));
    }

    void correctedLineIsSavedWithItsDateUntouched()
    {
        Form2->DBGrid2->setFocus();
        Dataset* l = ArchiveFixture::list();
        choice(QStringLiteral("RadioButton9"))->click(); // c is the fourth line
        l->moveTo(3);
        Form2->DBNavigator2->BtnClick(DBNavigator::Edit);
        // Both fields are changed within one edit, and a single Post writes them together.
        l->setValue(QStringLiteral("Количество"), 7);
        l->setValue(QStringLiteral("фирма"), QStringLiteral("Castrol Edge"));
        Form2->DBNavigator2->BtnClick(DBNavigator::Post);
        // Back in Browse means the Post went through; a refused one would leave the row in
        // editing.
        QCOMPARE(l->state(), Dataset::State::Browse);

        QCOMPARE(ArchiveFixture::scalar(QStringLiteral("select Kol from orderAll where description = 'c'")).toDouble(), 7.0);
        QCOMPARE(ArchiveFixture::scalar(QStringLiteral("select Firm from orderAll where description = 'c'")).toString(),
                 QStringLiteral("Castrol Edge"));
        // Still at 14:30:00: posting the row must not cut the moment down to its day or rewrite it
        // in another format.
        QCOMPARE(ArchiveFixture::scalar(QStringLiteral("select Date from orderAll where description = 'c'")).toString(),
                 QStringLiteral("2026-03-02 14:30:00"));
        // Only that line changed.
        QCOMPARE(ArchiveFixture::scalar(QStringLiteral("select sum(Kol) from orderAll")).toDouble(), 1 + 2 + 7 + 4 + 3.0);
        // The date column is shown, never written.
        QVERIFY(l->field(l->fieldIndex(QStringLiteral("Дата"))).readOnly);
        // LineId is part of the dataset but kept out of sight, so it is missing from the column
        // titles checked in the last test.
        QVERIFY(l->field(l->fieldIndex(QStringLiteral("LineId"))).hidden);
    }

    void ctrlDeleteAsksAndDeletesTheLine()
    {
        Dataset* l = ArchiveFixture::list();
        choice(QStringLiteral("RadioButton9"))->click();
        // By date the lines run f, a, b and so on, so index 1 is a.
        l->moveTo(1); // a
        ModalAnswerer answerer(QMessageBox::Cancel);
        QTest::keyClick(Form2->DBGrid2, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(answerer.lastText(), QStringLiteral("Delete record?"));
        // Cancel leaves all six lines in the list; the same key press is then repeated with Ok on
        // the same current line.
        QCOMPARE(l->recordCount(), 6);

        answerer.setAnswer(QMessageBox::Ok);
        QTest::keyClick(Form2->DBGrid2, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(l->recordCount(), 5);
        // Checked in the store too, since a shorter list alone could mean that the row had merely
        // left the view.
        QCOMPARE(ArchiveFixture::scalar(QStringLiteral("select count(*) from orderAll where description = 'a'")).toInt(), 0);
    }

    void listShowsTheArchiveColumnsWithTheTotalInTheCorner()
    {
        QAbstractItemModel* m = Form2->DBGrid2->model();
        QStringList titles;
        for (int c = 0; c < m->columnCount(); ++c)
            titles << m->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"фирма", "Артикул", "Наименование", "Количество", "Цена(шт)", "Дата"}));
        QCOMPARE(Form2->DBGrid7->size(), QSize(161, 120));
        // With equal top right corners the small total grid lies over the list's corner, so a
        // change to the place or width of either has to move the other.
        QCOMPARE(Form2->DBGrid7->geometry().topRight(), Form2->DBGrid2->geometry().topRight());
        QCOMPARE(Form2->DBGrid7->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Сумма за промежуток"));
    }
};

KOLVATUR_TEST_MAIN(ArchiveTest)
#include "tst_archive.moc"
