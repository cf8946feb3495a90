// Adding and deleting, in edit mode: the add dialog checks the required fields
// in order and stores exactly what was typed, bound, for the client chosen in
// its list (never for no client); the delete dialog asks once per car and once
// for the client, deletes only that client's cars, and a declined car ends it.
#include "DBGrid.h"
#include "DBNavigator.h"
#include "DBText.h"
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
#include "Unit4.h"
#include "Unit5.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <utility>

// Opens the add and delete dialogs from the main window's own buttons, works them from inside
// their event loops and then reads the stores directly. Clients live behind ADOConnection1 and
// cars behind kolvatur, tied by the client's number in IdCust, so most tests check both sides.
// Each test starts from a new fixture of six clients and six cars with edit mode unlocked. The
// client that is current in ADOQuery1 is the one the dialogs act on, so tests that need a certain
// client call moveToClient before opening one.
class AddDeleteTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;

    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

    static void type(LabeledEdit* e, const QString& text)
    {
        e->clear();
        typeText(e, text);
    }

    // Copies the whole result into lists through a Dataset of its own. The windows' datasets are
    // neither moved nor reopened, so a test can look at the store while a dialog is showing.
    static QList<QVariantList> rowsOf(Connection* c, const QString& sql)
    {
        Dataset probe(QStringLiteral("probe"), c);
        probe.setSql({sql});
        probe.open();
        QList<QVariantList> out;
        for (int r = 0; r < probe.recordCount(); ++r) {
            QVariantList row;
            for (int f = 0; f < probe.fieldCount(); ++f)
                row << probe.value(r, f);
            out << row;
        }
        return out;
    }

    static int count(Connection* c, const QString& table)
    {
        // The table name is joined to the SQL text, as a name cannot be bound; callers pass fixed
        // names. An empty result would give 0, because value(0) falls back to an empty row.
        return rowsOf(c, QStringLiteral("select count(*) from ") + table).value(0).value(0).toInt();
    }

    static int carsOf(int client)
    {
        // Counts by the stored IdCust, whatever the window's car list shows at that moment, so it
        // holds with the lists linked or not.
        return rowsOf(DataModule3->kolvatur, QStringLiteral("select count(*) from kolvaturParadox where IdCust = %1").arg(client))
            .value(0)
            .value(0)
            .toInt();
    }

    static bool clientExists(int client)
    {
        // Selects a constant, since only the presence of a row matters.
        return !rowsOf(DataModule3->ADOConnection1, QStringLiteral("select 1 from customer where Idcust = %1").arg(client)).isEmpty();
    }

    // Opens a dialog with its opener and runs `inside` while it is shown, as an
    // event of the dialog's own loop, so the boxes it provokes are answered.
    static void whileShown(ModalAnswerer& answerer, void (TForm2::*opener)(), const std::function<void(QWidget*)>& inside)
    {
        // The dialog is handed over again after each box it shows: act once.
        bool started = false;
        answerer.setDialogHandler([&](QWidget* dialog) {
            if (std::exchange(started, true))
                return;
            // The dialog is the timer's context object, so the steps are dropped if it is
            // destroyed before they run.
            QTimer::singleShot(0, dialog, [&inside, dialog] {
                inside(dialog);
                // Closes a dialog the steps left open, so that the opener returns and the test can
                // go on to its comparisons.
                dialog->close();
            });
        });
        (Form2->*opener)();
        // Drops the lambda that refers to `started` and `inside` before this function's locals go
        // away.
        answerer.setDialogHandler({});
    }

    // Searches the rows loaded in the client list, so a client hidden by a search is not found.
    // With no match the current row stays as it was, without an error.
    static void moveToClient(int number)
    {
        Dataset* clients = DataModule3->ADOQuery1;
        for (int r = 0; r < clients->recordCount(); ++r)
            if (clients->value(r, clients->fieldIndex(QStringLiteral("Номер"))).toInt() == number)
                clients->moveTo(r);
    }

private slots:
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        QVERIFY(startOnClientsTab(*m_shop));
        // Covers boxes shown during unlocking and ends with init, before a test sets up its own.
        ModalAnswerer answerer;
        QVERIFY(Form2->unlockEditMode(QStringLiteral("123")));
    }
    void cleanup()
    {
        // Takes the program down before the fixture whose settings and files it was started with.
        Startup::destroyAll();
        m_shop.reset();
    }

    // ------------------------------------------------------------ adding

    void clientChecksComeInOrderAndStoreNothing_data()
    {
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("messages");
        // Both messages are expected from one click: the check on the surname does not stop the
        // check on the phone, and the surname comes first.
        QTest::newRow("both empty") << "" << "" << QStringList{"Введите фамилию!", "Введите Номер телефона!"};
        QTest::newRow("surname empty") << "" << "123" << QStringList{"Введите фамилию!"};
        QTest::newRow("phone empty") << "Иванов" << "" << QStringList{"Введите Номер телефона!"};
    }
    void clientChecksComeInOrderAndStoreNothing()
    {
        QFETCH(QString, surname);
        QFETCH(QString, phone);
        QFETCH(QStringList, messages);
        ModalAnswerer answerer;
        bool open = false;
        whileShown(answerer, &TForm2::BitBtn8Click, [&](QWidget*) {
            // A failing QVERIFY in here returns from the lambda, not from the test. The failure is
            // recorded, the dialog is still closed, and the outer comparisons run as well.
            QVERIFY(Form4->GroupBox2->isVisible());
            QVERIFY(!Form4->GroupBox1->isVisible());
            type(Form4->LabeledEdit1, QStringLiteral("Пётр"));
            type(Form4->LabeledEdit2, surname);
            type(Form4->LabeledEdit3, phone);
            click(Form4->BitBtn2);
            // Taken before whileShown closes the dialog, and checked outside, where a failure ends
            // the test itself.
            open = Form4->isVisible();
        });
        QCOMPARE(answerer.texts(), messages);
        QVERIFY(open);
        QCOMPARE(count(DataModule3->ADOConnection1, QStringLiteral("customer")), 6);
        QCOMPARE(Form4->LabeledEdit1->text(), QStringLiteral("Пётр")); // text kept
    }

    // Follows the whole path in one showing of the dialog: store a client, answer Yes, choose that
    // client in the list and store its car. The new client becomes number 7, after the fixture's
    // six.
    void clientIsStoredAsTypedThenItsCarForTheChosenClient()
    {
        ModalAnswerer answerer;
        answerer.queueAnswer(QMessageBox::Yes); // add the car's data
        whileShown(answerer, &TForm2::BitBtn8Click, [&](QWidget*) {
            // The apostrophe would end a quoted SQL text early, and the surname's two trailing
            // spaces would be lost to trimming. Both must come back unchanged from the store
            // below.
            type(Form4->LabeledEdit1, QStringLiteral("Д'Артаньян"));
            type(Form4->LabeledEdit2, QStringLiteral("Гасконский  "));
            type(Form4->LabeledEdit3, QStringLiteral("89001112233"));
            click(Form4->BitBtn2);
            // Yes keeps the same dialog open and swaps the client group for the car group.
            QVERIFY(Form4->isVisible());
            QVERIFY(Form4->GroupBox1->isVisible());
            QVERIFY(!Form4->GroupBox2->isVisible());
            QCOMPARE(Form4->LabeledEdit2->text(), QString()); // cleared once stored
            // The new client is not chosen for the user: the list starts at its first client.
            QCOMPARE(DataModule3->ADOQuery1->recNo(), 0);
            // The list has been read again and holds the new client, though its current row is the
            // first one. Without a choice the car would go to that first client.
            QCOMPARE(DataModule3->ADOQuery1->recordCount(), 7);
            // Choosing in the dialog's grid moves the main window too.
            Form4->DBGrid1->setCurrentIndex(Form4->DBGrid1->model()->index(6, 1));
            // Row 6 is the seventh, counted from 0, and its client has the number 7. The main
            // window follows because both grids show the same list.
            QCOMPARE(Form2->DBGrid1->currentIndex().row(), 6);
            QCOMPARE(Form4->DBText1->text(), QStringLiteral("7"));
            type(Form4->LabeledEdit5, QStringLiteral("Газель"));
            type(Form4->LabeledEdit6, QStringLiteral("X96330200D1234567"));
            click(Form4->BitBtn1);
            // Storing the car closes the dialog by itself; whileShown's own close() comes only
            // after this check.
            QVERIFY(!Form4->isVisible());
        });
        QCOMPARE(answerer.texts(), (QStringList{"Клиент успешно добавлен! Желаете добавить данные автомобиля?",
                                                "Не забывайте указывать клиента!"}));
        // Shows the row exactly as typed, trailing spaces included, with the second phone empty
        // since nothing was entered for it.
        QCOMPARE(rowsOf(DataModule3->ADOConnection1, QStringLiteral("select Name, Lmane, Phone, Phone2 from customer where Idcust = 7")),
                 (QList<QVariantList>{{"Д'Артаньян", "Гасконский  ", "89001112233", ""}}));
        // The 7 in IdCust ties the car to the client picked in the grid, not to client 1, where
        // the list stood at first.
        QCOMPARE(rowsOf(DataModule3->kolvatur, QStringLiteral("select Model, Vin, DVS, KPP, IdCust from kolvaturParadox where Vin = 'X96330200D1234567'")),
                 (QList<QVariantList>{{"Газель", "X96330200D1234567", "", "", 7}}));
        // The dialog is closed, so isVisible() would be false for the group in any case.
        // isVisibleTo() tells whether it would show with the dialog: it is back on the client
        // group for the next opening.
        QVERIFY(Form4->GroupBox2->isVisibleTo(Form4));
        QCOMPARE(Form4->LabeledEdit5->text(), QString());
    }

    void answerNoClosesTheDialogAndKeepsASearchInForce()
    {
        // Narrows the client list to one row before the dialog opens, so that a reload after
        // adding can be told from a reset of the search.
        Form2->RadioButton2->setChecked(true);
        Form2->LabeledEdit1->setText(QStringLiteral("Волков"));
        Form2->BitBtn1Click();
        ModalAnswerer answerer;
        answerer.queueAnswer(QMessageBox::No);
        // Starts as true, so the test also fails if the steps in the dialog never run.
        bool open = true;
        whileShown(answerer, &TForm2::BitBtn8Click, [&](QWidget*) {
            type(Form4->LabeledEdit2, QStringLiteral("Новиков"));
            type(Form4->LabeledEdit3, QStringLiteral("111"));
            click(Form4->BitBtn2);
            open = Form4->isVisible();
        });
        QVERIFY(!open);
        QCOMPARE(count(DataModule3->ADOConnection1, QStringLiteral("customer")), 7);
        // The store has seven clients, yet the list still holds the one found: reading it again
        // after the insert keeps the search, which Новиков does not match.
        QCOMPARE(DataModule3->ADOQuery1->recordCount(), 1);
    }

    void carChecksComeInOrder_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("vin");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("both empty") << "" << "" << QStringList{"Марку и модель авто!", "Введите VIN автомобиля!"};
        QTest::newRow("vin empty") << "Нива" << "" << QStringList{"Введите VIN автомобиля!"};
        // A VIN of three characters gets no question about its length here, as the required fields
        // come before that check.
        QTest::newRow("model empty") << "" << "123" << QStringList{"Марку и модель авто!"};
    }
    void carChecksComeInOrder()
    {
        QFETCH(QString, model);
        QFETCH(QString, vin);
        QFETCH(QStringList, messages);
        ModalAnswerer answerer;
        whileShown(answerer, &TForm2::BitBtn9Click, [&](QWidget*) {
            QVERIFY(Form4->GroupBox1->isVisible());
            QVERIFY(!Form4->GroupBox2->isVisible());
            type(Form4->LabeledEdit5, model);
            type(Form4->LabeledEdit6, vin);
            click(Form4->BitBtn1);
            QVERIFY(Form4->isVisible());
        });
        QCOMPARE(answerer.texts(), messages);
        QCOMPARE(count(DataModule3->kolvatur, QStringLiteral("kolvaturParadox")), 6);
    }

    void carWithoutAnyClientIsRefused()
    {
        // A search without a match empties the list, which leaves no current client for a car to
        // belong to.
        Form2->RadioButton2->setChecked(true);
        Form2->LabeledEdit1->setText(QStringLiteral("Никого"));
        Form2->BitBtn1Click();
        QCOMPARE(DataModule3->ADOQuery1->recordCount(), 0);
        ModalAnswerer answerer;
        whileShown(answerer, &TForm2::BitBtn9Click, [&](QWidget*) {
            type(Form4->LabeledEdit5, QStringLiteral("Нива"));
            // Eight characters, so the VIN check would have something to ask. The single box
            // expected below means that the missing client is reported first and ends the attempt.
            type(Form4->LabeledEdit6, QStringLiteral("XTA21214"));
            click(Form4->BitBtn1);
            QVERIFY(Form4->isVisible());
        });
        QCOMPARE(answerer.count(), 1);
        QVERIFY2(answerer.lastText().contains(QStringLiteral("клиент")), qPrintable(answerer.lastText()));
        QCOMPARE(count(DataModule3->kolvatur, QStringLiteral("kolvaturParadox")), 6);
        // The typed text survives the refusal, so the user can choose a client and try again.
        QCOMPARE(Form4->LabeledEdit5->text(), QStringLiteral("Нива"));
    }

    void overlongValueIsRefusedByTheStoreAndTheTextStays()
    {
        ModalAnswerer answerer;
        whileShown(answerer, &TForm2::BitBtn8Click, [&](QWidget*) {
            // Nineteen letters, over the limit of 15 that the error must mention. The dialog's own
            // checks look for empty fields, so this one gets as far as the store.
            type(Form4->LabeledEdit2, QStringLiteral("Оченьдлиннаяфамилия"));
            type(Form4->LabeledEdit3, QStringLiteral("111"));
            click(Form4->BitBtn2);
            QVERIFY(Form4->isVisible());
        });
        QCOMPARE(answerer.count(), 1); // the error, and no question
        QVERIFY2(answerer.lastText().contains(QStringLiteral("15")), qPrintable(answerer.lastText()));
        QCOMPARE(count(DataModule3->ADOConnection1, QStringLiteral("customer")), 6);
        QCOMPARE(Form4->LabeledEdit2->text(), QStringLiteral("Оченьдлиннаяфамилия"));
    }

    // ------------------------------------------------------------ deleting

    void heightsAndLayoutsOfTheDeleteDialog()
    {
        QList<int> heights;
        QList<bool> clientButton, carButton, lists;
        // Notes the dialog's state at four moments: opened, expanded for a client, opened again,
        // expanded for a car. The lists are compared at the end, so entry n of each belongs to
        // moment n.
        const auto look = [&] {
            heights << Form5->height();
            clientButton << Form5->BitBtn3->isVisible();
            carButton << Form5->BitBtn4->isVisible();
            lists << (Form5->DBGrid1->isVisible() && Form5->DBGrid2->isVisible() && Form5->DBNavigator1->isVisible()
                      && Form5->DBNavigator2->isVisible() && Form5->DBText1->isVisible());
        };
        {
            ModalAnswerer answerer;
            // The first showing takes the client branch through BitBtn1, the second one the car
            // branch through BitBtn2.
            whileShown(answerer, &TForm2::BitBtn11Click, [&](QWidget*) {
                look();
                click(Form5->BitBtn1);
                look();
            });
        }
        ModalAnswerer answerer; // one answerer per showing of the same window
        whileShown(answerer, &TForm2::BitBtn11Click, [&](QWidget*) {
            look();
            // The choice is offered again on the second showing, although the first one ended in
            // the expanded layout.
            QVERIFY(Form5->GroupBox1->isVisible());
            click(Form5->BitBtn2);
            look();
            QVERIFY(!Form5->GroupBox1->isVisible());
        });
        // Both layouts expand to 720, but the collapsed height differs: 180 on the first showing
        // and 211 on the next. Keep the order of the calls to look() when changing these numbers.
        QCOMPARE(heights, (QList<int>{180, 720, 211, 720}));
        // The client's delete button shows at the second moment alone, and the car's, in the next
        // line, at the fourth alone, so the two are not on offer together.
        QCOMPARE(clientButton, (QList<bool>{false, true, false, false}));
        QCOMPARE(carButton, (QList<bool>{false, false, false, true}));
        QCOMPARE(lists, (QList<bool>{false, true, false, true}));
    }

    void clientDeletionAsksPerCarThenForTheClient_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("links on") << true;
        QTest::newRow("links off") << false;
    }
    void clientDeletionAsksPerCarThenForTheClient()
    {
        // Run with the car list tied to the chosen client and with the tie off, when other
        // clients' cars can stand in the list too. The expected result is the same for both.
        QFETCH(bool, linked);
        // A client with three cars, and other clients' cars around them.
        for (const char* model : {"Нива", "Ока", "Волга"})
            DataModule3->kolvatur->exec(QStringLiteral("test"),
                                        QStringLiteral("insert into kolvaturParadox (Model, Vin, IdCust) values (:m, 'V', 6)"),
                                        {{QStringLiteral("m"), QString::fromUtf8(model)}});
        if (!linked)
            Form2->BitBtn5Click();
        else {
            // The three inserts went straight through the connection, so Table1 must be opened
            // again to have these cars in its list.
            DataModule3->Table1->close();
            DataModule3->Table1->open();
        }
        moveToClient(6);
        // Answers Ok to each box, as many as come; the number of boxes is checked afterwards.
        ModalAnswerer answerer(QMessageBox::Ok);
        whileShown(answerer, &TForm2::BitBtn11Click, [&](QWidget*) {
            click(Form5->BitBtn1);
            click(Form5->BitBtn3);
            QVERIFY(Form5->isVisible()); // stays open, expanded
        });
        // Three cars and then the client make four questions with the same text.
        QCOMPARE(answerer.texts(), QStringList(4, QStringLiteral("Delete record?")));
        QCOMPARE(carsOf(6), 0);
        QVERIFY(!clientExists(6));
        // Six cars at the start, three added and three deleted: other clients' cars are still
        // there, even with the links off.
        QCOMPARE(count(DataModule3->kolvatur, QStringLiteral("kolvaturParadox")), 6); // nobody else's
        QCOMPARE(count(DataModule3->ADOConnection1, QStringLiteral("customer")), 5);
    }

    void declinedCarEndsTheClientDeletion()
    {
        moveToClient(1); // two cars
        ModalAnswerer answerer;
        // Ok lets the first car go and Cancel keeps the second. The default set after them is Ok,
        // so a wrong third question would be agreed to, delete the client and show up in the
        // checks below.
        answerer.queueAnswer(QMessageBox::Ok);
        answerer.queueAnswer(QMessageBox::Cancel);
        answerer.setAnswer(QMessageBox::Ok);
        whileShown(answerer, &TForm2::BitBtn11Click, [&](QWidget*) {
            click(Form5->BitBtn1);
            click(Form5->BitBtn3);
        });
        QCOMPARE(answerer.count(), 2); // the client is never asked for
        // The car agreed to before the Cancel stays deleted: 2 - 1 = 1. Declining stops the run
        // but does not bring back what is gone.
        QCOMPARE(carsOf(1), 1);
        QVERIFY(clientExists(1));
    }

    void carDeletion_data()
    {
        QTest::addColumn<int>("client");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("carsLeft");
        QTest::newRow("a car") << 2 << QStringList{"Delete record?"} << 5;
        // Client 6 owns no car in the fixture, so the button reports that there is nothing to
        // delete, and the count stays at six.
        QTest::newRow("no car") << 6 << QStringList{"Нет данных для удаления!"} << 6;
    }
    void carDeletion()
    {
        QFETCH(int, client);
        QFETCH(QStringList, messages);
        QFETCH(int, carsLeft);
        moveToClient(client);
        ModalAnswerer answerer(QMessageBox::Ok);
        whileShown(answerer, &TForm2::BitBtn11Click, [&](QWidget*) {
            click(Form5->BitBtn2);
            click(Form5->BitBtn4);
        });
        QCOMPARE(answerer.texts(), messages);
        QCOMPARE(count(DataModule3->kolvatur, QStringLiteral("kolvaturParadox")), carsLeft);
        // Deleting a car must leave its owner in place, in contrast to the client branch, which
        // removes both.
        QVERIFY(clientExists(client));
    }
};

KOLVATUR_TEST_MAIN(AddDeleteTest)
#include "tst_add_delete.moc"
