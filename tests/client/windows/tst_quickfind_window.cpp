// Quick find on the clients tab: typing filters the clients already held
// (the client list is not read again per keystroke), the cars and archive
// grids follow the found client, a blank text gives back the list the
// search left, the filter holds when the list is read again, and Ctrl+F
// brings the cursor to it from any tab.
#include "DBGrid.h"
#include "KolvaturTestMain.h"
#include "LabeledEdit.h"
#include "ModalAnswerer.h"
#include "PictureButton.h"
#include "ClientsTab.h"
#include "ShopFixture.h"
#include "Startup.h"
#include "TypeText.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

// Drives the clients tab through its quick find box and reads the outcome from the grids' models,
// so the tests compare what the user sees. DBGrid1 holds the clients, DBGrid3 the cars and DBGrid4
// the archive lines of the current client. Two narrowings stack: the surname search decides which
// clients ADOQuery1 holds, and quick find picks among those. Tests that need newer data store a
// row directly and then have the dataset read again, since the filter sees only what has been
// read.
class QuickFindWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;

    // Collects the displayed text of one column in row order, so comparisons check the order too.
    // Blanks around a value are ignored.
    static QStringList column(DBGrid* grid, int col)
    {
        QStringList out;
        QAbstractItemModel* m = grid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, col).data().toString().trimmed();
        return out;
    }
    static QStringList shownSurnames() { return column(Form2->DBGrid1, 1); }
    static QStringList shownCars() { return column(Form2->DBGrid3, 0); }
    static int rows(DBGrid* grid) { return grid->model()->rowCount(); }

    static void quickFind(const QString& text)
    {
        // Emptied first, so that the new text does not join an earlier one.
        Form2->QuickFindEdit->clear();
        typeText(Form2->QuickFindEdit, text);
    }

    static void searchBySurname(const QString& text)
    {
        Form2->RadioButton2->setChecked(true);
        Form2->LabeledEdit1->setText(text);
        QTest::mouseClick(Form2->BitBtn1, Qt::LeftButton);
    }

private slots:
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        QVERIFY(startOnClientsTab(*m_shop));
    }
    void cleanup()
    {
        Startup::destroyAll();
        m_shop.reset();
    }

    void typingFiltersTheHeldClientsAndTheDetailsFollow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("surnames");
        QTest::addColumn<QStringList>("cars");   // of the first client found
        QTest::addColumn<int>("archiveLines");   // of the first client found
        const QStringList petrovsCars{"Лада Веста", "Kia Rio"};
        // The first three rows are spellings of one number. Without punctuation they are
        // 79161234567, 89161234567 and their common ending 1234567, so neither the +7 or 8 in
        // front nor brackets, blanks and hyphens may matter.
        QTest::newRow("+7 (916) 123-45-67") << "+7 (916) 123-45-67" << QStringList{"Петров"} << petrovsCars << 4;
        QTest::newRow("8916123 45 67") << "8916123 45 67" << QStringList{"Петров"} << petrovsCars << 4;
        QTest::newRow("1234567") << "1234567" << QStringList{"Петров"} << petrovsCars << 4;
        QTest::newRow("second phone") << "(499) 765" << QStringList{"Кузнецова"} << QStringList{"Renault Logan"} << 2;
        QTest::newRow("surname fragment, other case") << "СМИР" << QStringList{"Смирнов"} << QStringList{"Toyota Camry"} << 2;
        QTest::newRow("first name") << "ольг" << QStringList{"Кузнецова"} << QStringList{"Renault Logan"} << 2;
        // Five of the six clients contain this fragment, all but О'Коннор. The cars and lines
        // expected are those of the first one, Петров.
        QTest::newRow("several") << "ов" << QStringList{"Петров", "Смирнов", "Кузнецова", "Волков", "Соколова"} << petrovsCars << 4;
        // The apostrophe must be matched as an ordinary character. This client has no cars, so
        // both detail grids are empty although somebody is found.
        QTest::newRow("apostrophe") << "о'кон" << QStringList{"О'Коннор"} << QStringList{} << 0;
        // Found through a car, not through the client's own fields, yet the grid still lists both
        // of the client's cars.
        QTest::newRow("vin fragment") << "agr1234" << QStringList{"Петров"} << petrovsCars << 4;
        QTest::newRow("vin tail of another") << "123461" << QStringList{"Соколова"} << QStringList{"Volkswagen Polo"} << 1;
        // With nobody found, the detail grids must empty too and not keep the previous client's
        // rows.
        QTest::newRow("nobody") << "Сидоров" << QStringList{} << QStringList{} << 0;
    }
    void typingFiltersTheHeldClientsAndTheDetailsFollow()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, surnames);
        QFETCH(QStringList, cars);
        QFETCH(int, archiveLines);
        // Created after start-up, so the first reading of the list is not counted.
        QSignalSpy reads(DataModule3->ADOQuery1, &Dataset::opened);
        ModalAnswerer answerer;
        quickFind(text);
        QCOMPARE(answerer.texts(), QStringList());
        QCOMPARE(reads.count(), 0); // filtered in memory, never read again
        QCOMPARE(shownSurnames(), surnames);
        QCOMPARE(shownCars(), cars);
        QCOMPARE(rows(Form2->DBGrid4), archiveLines);
    }

    void movingInTheFoundListMovesTheDetails()
    {
        quickFind(QStringLiteral("ова"));
        QCOMPARE(shownSurnames(), (QStringList{"Кузнецова", "Соколова"}));
        // Must step within the filtered list. Волков stands between these two in the full list,
        // and landing there would show the Skoda Octavia.
        DataModule3->ADOQuery1->next();
        QCOMPARE(shownCars(), QStringList{"Volkswagen Polo"});
    }

    void blankTextGivesBackTheListTheSearchLeft()
    {
        searchBySurname(QStringLiteral("Волков"));
        // Петров is in the shop but not among the clients the search left.
        quickFind(QStringLiteral("петров"));
        QCOMPARE(shownSurnames(), QStringList()); // only within the search's list
        QCOMPARE(rows(Form2->DBGrid3), 0);
        Form2->QuickFindEdit->clear();
        QCOMPARE(shownSurnames(), QStringList{"Волков"});
        QCOMPARE(shownCars(), QStringList{"Skoda Octavia"});
        // Reads the whole list again without the surname search, which brings back all six.
        QTest::mouseClick(Form2->BitBtn2, Qt::LeftButton);
        QCOMPARE(rows(Form2->DBGrid1), 6);
    }

    void filterHoldsWhenTheListIsReadAgain()
    {
        quickFind(QStringLiteral("смир"));
        QTest::mouseClick(Form2->BitBtn2, Qt::LeftButton); // whole list, read again
        QCOMPARE(shownSurnames(), QStringList{"Смирнов"});
        // A client stored meanwhile (here, by another program) is found once read.
        DataModule3->ADOConnection1->exec(QStringLiteral("test"),
                                          QStringLiteral("insert into customer(Name, Lmane, Phone, Phone2) values ('Ян', 'Смирницкий', '89000000000', '')"));
        // The insert went past the dataset, so the new client appears only after this reading.
        // "смир" fits both surnames.
        QTest::mouseClick(Form2->BitBtn2, Qt::LeftButton);
        QCOMPARE(shownSurnames(), (QStringList{"Смирнов", "Смирницкий"}));
        Form2->QuickFindEdit->clear();
        // The six clients of the fixture and the one inserted.
        QCOMPARE(rows(Form2->DBGrid1), 7);
    }

    void carsReadAgainAreFoundByVin()
    {
        quickFind(QStringLiteral("NEW123"));
        QCOMPARE(shownSurnames(), QStringList());
        DataModule3->kolvatur->exec(QStringLiteral("test"),
                                    QStringLiteral("insert into kolvaturParadox (Model, Vin, IdCust) values ('Нива', 'XTA21214NEW12345', 4)"));
        // Only the cars are read again, not the clients, so the filter has to be worked out anew
        // when Table1 opens.
        DataModule3->Table1->close();
        DataModule3->Table1->open();
        QCOMPARE(shownSurnames(), QStringList{"Волков"});
        // The filter chooses clients, not cars: the older car is listed although its owner was
        // found by the new one.
        QCOMPARE(shownCars(), (QStringList{"Skoda Octavia", "Нива"}));
    }

    void ctrlFPutsTheCursorInQuickFindFromAnyTab()
    {
        // Starts from another tab, so the shortcut has to switch tabs before it can set the focus.
        Form2->PageControl1->setCurrentWidget(Form2->TabSheet3);
        Form2->activateWindow();
        // focusWidget() reports a widget only while a window of the program is active, so the
        // check below depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        QTest::keyClick(Form2, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(Form2->PageControl1->currentWidget(), Form2->TabSheet1);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form2->QuickFindEdit));
    }
};

KOLVATUR_TEST_MAIN(QuickFindWindowTest)
#include "tst_quickfind_window.moc"
