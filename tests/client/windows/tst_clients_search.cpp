// The clients tab's search: the chosen field compared whole with the typed
// text (letter case and trailing blanks aside, the text bound, never spliced
// into the statement), both phones for the phone search, and the two detail
// grids following the found client, or every row while the links are off.
#include "ClientSearch.h"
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
#include <QTest>

// Plays a user at the clients tab: picks a criterion, types a text, presses the search button,
// then reads the grids' models. The fixture's six clients are joined in init by two more, one with
// a Latin surname and one with an empty first name, so the whole list has eight rows. Form2 and
// DataModule3 are globals that live from startOnClientsTab to Startup::destroyAll, and the helpers
// may be used only between the two.
class ClientsSearchTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;

    static QRadioButton* criterion(int n)
    {
        // Any number other than 1 to 3 gives null, which search() takes as "leave the radio
        // buttons alone"; the row without a criterion relies on this with 0.
        return n == 1 ? Form2->RadioButton1 : n == 2 ? Form2->RadioButton2 : n == 3 ? Form2->RadioButton3 : nullptr;
    }

    static void search(int criterionNumber, const QString& text)
    {
        // On its circle: a click past the end of a short caption misses the button.
        if (QRadioButton* r = criterion(criterionNumber))
            QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2));
        Form2->LabeledEdit1->clear();
        typeText(Form2->LabeledEdit1, text);
        QTest::mouseClick(Form2->BitBtn1, Qt::LeftButton);
    }

    static QStringList shownSurnames()
    {
        QStringList out;
        QAbstractItemModel* m = Form2->DBGrid1->model();
        // Column 1 of the client grid holds the surname. The order is the grid's own, so the
        // expected lists depend on it too.
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 1).data().toString();
        return out;
    }

    static int rows(DBGrid* grid) { return grid->model()->rowCount(); }

    static void addClient(const QString& name, const QString& surname, const QString& phone)
    {
        DataModule3->ADOConnection1->exec(QStringLiteral("test"),
                                          QStringLiteral("insert into customer(Name, Lmane, Phone, Phone2) values (:n, :s, :p, '')"),
                                          {{QStringLiteral("n"), name}, {QStringLiteral("s"), surname}, {QStringLiteral("p"), phone}});
        // The insert goes past the open client query, so the query is closed and opened again to
        // bring the new row into the grid.
        DataModule3->ADOQuery1->close();
        DataModule3->ADOQuery1->open();
    }

private slots:
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        QVERIFY(startOnClientsTab(*m_shop));
        addClient(QStringLiteral("John"), QStringLiteral("Smith"), QStringLiteral("12345"));
        addClient(QStringLiteral(""), QStringLiteral("Безымянный"), QStringLiteral("555"));
    }
    void cleanup()
    {
        // The reverse of init: the forms and the data module go first, while the shop they were
        // started on still exists.
        Startup::destroyAll();
        m_shop.reset();
    }

    void searchComparesTheWholeFieldWithTheTypedText_data()
    {
        QTest::addColumn<int>("criterion"); // 0 none, 1 name, 2 surname, 3 phone
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        const QStringList everyone{"Петров", "Смирнов", "Кузнецова", "Волков", "Соколова", "О'Коннор", "Smith", "Безымянный"};
        QTest::newRow("first name") << 1 << "Ольга" << QStringList{"Кузнецова"};
        QTest::newRow("surname") << 2 << "Петров" << QStringList{"Петров"};
        // Cyrillic and Latin each have their own rows for letter case, because SQLite by itself
        // folds ASCII letters only: a search leaning on that would pass "sMITH" and fail "петров".
        QTest::newRow("surname in lower case") << 2 << "петров" << QStringList{"Петров"};
        QTest::newRow("surname in capitals") << 2 << "ПЕТРОВ" << QStringList{"Петров"};
        QTest::newRow("Latin in other case") << 2 << "sMITH" << QStringList{"Smith"};
        QTest::newRow("trailing blanks") << 2 << "Петров   " << QStringList{"Петров"};
        QTest::newRow("a leading blank is typed text") << 2 << " Петров" << QStringList{};
        QTest::newRow("a prefix is no match") << 2 << "Петр" << QStringList{};
        QTest::newRow("phone") << 3 << "89261112233" << QStringList{"Смирнов"};
        QTest::newRow("second phone") << 3 << "84997654321" << QStringList{"Кузнецова"};
        QTest::newRow("apostrophe") << 2 << "о'коннор" << QStringList{"О'Коннор"};
        // Put between quotes in the statement, this text would make a condition that is true for
        // every row and list all eight clients. As a bound value it is merely a surname that
        // nobody has.
        QTest::newRow("quoting cannot widen the search") << 2 << "' or '1'='1" << QStringList{};
        QTest::newRow("empty text finds empty fields") << 1 << "" << QStringList{"Безымянный"};
        QTest::newRow("no criterion lists as before") << 0 << "Петров" << everyone;
    }
    void searchComparesTheWholeFieldWithTheTypedText()
    {
        QFETCH(int, criterion);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        ModalAnswerer answerer;
        search(criterion, text);
        // No message may appear, neither for a search without a match nor for one without a
        // criterion.
        QCOMPARE(answerer.texts(), QStringList());
        QCOMPARE(shownSurnames(), found);
    }

    void foundClientBringsItsCarsAndArchive()
    {
        search(2, QStringLiteral("петров"));
        QCOMPARE(rows(Form2->DBGrid3), 2);
        QCOMPARE(rows(Form2->DBGrid4), 4);
    }

    void searchWithoutMatchEmptiesEveryGrid()
    {
        search(3, QStringLiteral("000"));
        // With no client found the linked detail grids must be empty as well, not fall back to all
        // cars and all archive lines.
        QCOMPARE(rows(Form2->DBGrid1), 0);
        QCOMPARE(rows(Form2->DBGrid3), 0);
        QCOMPARE(rows(Form2->DBGrid4), 0);
    }

    void wholeListKeepsTextAndCriterionForTheNextSearch()
    {
        search(2, QStringLiteral("Смирнов"));
        QTest::mouseClick(Form2->BitBtn2, Qt::LeftButton);
        QCOMPARE(rows(Form2->DBGrid1), 8);
        QCOMPARE(Form2->LabeledEdit1->text(), QStringLiteral("Смирнов"));
        QVERIFY(Form2->RadioButton2->isChecked());
        QTest::mouseClick(Form2->BitBtn1, Qt::LeftButton);
        QCOMPARE(shownSurnames(), QStringList{QStringLiteral("Смирнов")});
    }

    void searchAfterFullListsLeavesDetailsUnlinkedUntilLinked()
    {
        // This button switches the links off, so the details show all 6 and 10 rows. The search
        // narrows the client grid alone, and linking again cuts the details to Петров's 2 and 4
        // without losing the found client.
        QTest::mouseClick(Form2->BitBtn5, Qt::LeftButton);
        QCOMPARE(rows(Form2->DBGrid3), 6);
        QCOMPARE(rows(Form2->DBGrid4), 10);
        search(2, QStringLiteral("Петров"));
        QCOMPARE(shownSurnames(), QStringList{QStringLiteral("Петров")});
        QCOMPARE(rows(Form2->DBGrid3), 6);
        QCOMPARE(rows(Form2->DBGrid4), 10);
        QTest::mouseClick(Form2->BitBtn6, Qt::LeftButton);
        QCOMPARE(shownSurnames(), QStringList{QStringLiteral("Петров")});
        QCOMPARE(rows(Form2->DBGrid3), 2);
        QCOMPARE(rows(Form2->DBGrid4), 4);
    }
};

KOLVATUR_TEST_MAIN(ClientsSearchTest)
#include "tst_clients_search.moc"
