// The checks before adding: a client whose phone (any spelling) or whose
// surname and first name a stored client has, and a car whose VIN a stored
// car has, are named in a Yes/No question, looked up in the store itself so
// another workstation's rows count; No stores nothing and keeps the text. A
// VIN that fails the offline checks is asked about once, in the add dialog
// and in the edit panel, and the maker shows beside the VIN.
#include "Connection.h"
#include "DBEdit.h"
#include "DBGrid.h"
#include "KolvaturTestMain.h"
#include "LabeledEdit.h"
#include "ModalAnswerer.h"
#include "PictureButton.h"
#include "ClientsTab.h"
#include "ShopFixture.h"
#include "Startup.h"
#include "StoreSchema.h"
#include "TypeText.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "WhileShown.h"

#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <utility>

// Runs the whole program against a new ShopFixture for each data row and uses it through its
// windows. The helpers open the add dialog (Form4) from Form2's buttons, type into it and click,
// while a ModalAnswerer answers the message boxes and records their texts. A test then compares
// those texts, whether the dialog stayed open, and row counts read from the store by SQL. The
// forms and DataModule3 are globals that exist only between init() and cleanup(), so the helpers
// work only inside a test.
class AddChecksTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;

    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

    static void type(QLineEdit* e, const QString& text)
    {
        e->clear();
        typeText(e, text);
    }

    // Reads through a Dataset of its own, so the result is what the store holds and not what the
    // program's own lists have loaded.
    static int count(Connection* c, const QString& sql)
    {
        Dataset probe(QStringLiteral("probe"), c);
        probe.setSql({sql});
        probe.open();
        return probe.value(0).toInt();
    }
    // Clients and cars are reached through different connections, so each count has to name its
    // own.
    static int clients() { return count(DataModule3->ADOConnection1, QStringLiteral("select count(*) from customer")); }
    static int cars() { return count(DataModule3->kolvatur, QStringLiteral("select count(*) from kolvaturParadox")); }

    // The fields are name, surname, phone and second phone, in that order; value(i) gives an empty
    // string for one left out.
    static void addClient(ModalAnswerer& answerer, const QStringList& fields, bool* stayedOpen = nullptr)
    {
        whileShown(answerer, &TForm2::BitBtn8Click, [&] {
            LabeledEdit* edits[] = {Form4->LabeledEdit1, Form4->LabeledEdit2, Form4->LabeledEdit3, Form4->LabeledEdit4};
            for (int i = 0; i < 4; ++i)
                type(edits[i], fields.value(i));
            click(Form4->BitBtn2);
            // Read while the callback still runs: the click has already been through its
            // questions, so visibility here tells whether the dialog accepted the client or stayed
            // for correction.
            if (stayedOpen)
                *stayedOpen = Form4->isVisible();
        });
    }

    static void addCar(ModalAnswerer& answerer, const QString& vin, bool* stayedOpen = nullptr)
    {
        whileShown(answerer, &TForm2::BitBtn9Click, [&] {
            type(Form4->LabeledEdit5, QStringLiteral("Нива"));
            type(Form4->LabeledEdit6, vin);
            click(Form4->BitBtn1);
            if (stayedOpen)
                *stayedOpen = Form4->isVisible();
        });
    }

private slots:
    // The fixture comes first because the program starts on its settings. The answerer lives only
    // for the unlocking, so no box from there gets into the texts a test compares.
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        QVERIFY(startOnClientsTab(*m_shop));
        ModalAnswerer answerer;
        QVERIFY(Form2->unlockEditMode(QStringLiteral("123")));
    }
    // Runs after each data row, failed ones too. The program goes before the fixture, since its
    // connections use the fixture's stores.
    void cleanup()
    {
        Startup::destroyAll();
        m_shop.reset();
    }

    // ------------------------------------------------------------ duplicates

    void repeatedClientIsNamedBeforeItIsStored_data()
    {
        QTest::addColumn<QStringList>("fields"); // name, surname, phone, second phone
        QTest::addColumn<QString>("question");   // empty: none asked
        // True means the client ends up stored, whether after a Yes or with no question at all.
        QTest::addColumn<bool>("yes");
        const QString added = QStringLiteral("Клиент успешно добавлен! Желаете добавить данные автомобиля?");
        // +7 and 8 count as the same prefix: +7(495)1234567 matches 84951234567. The question
        // shows the number that matched, not Петров's first phone 89161234567.
        QTest::newRow("phone in another's second phone, No")
            << QStringList{"Анна", "Новикова", "+7(495)1234567", ""}
            << "Клиент с таким телефоном уже есть: Петров Иван, 84951234567. Всё равно добавить?" << false;
        QTest::newRow("second phone is another's phone, No")
            << QStringList{"Анна", "Новикова", "111", "8(926)1112233"}
            << "Клиент с таким телефоном уже есть: Смирнов Сергей, 89261112233. Всё равно добавить?" << false;
        // The phone matches nobody here, so only the names can raise the question, and it shows
        // the client's first phone.
        QTest::newRow("surname and name in other case, Yes")
            << QStringList{"иван", "ПЕТРОВ", "89000000000", ""}
            << "Клиент с такими фамилией и именем уже есть: Петров Иван, 89161234567. Всё равно добавить?" << true;
        // 1234567 ends the stored 84951234567, but only whole numbers match.
        QTest::newRow("a phone's tail is another number") << QStringList{"Анна", "Новикова", "1234567", ""} << "" << true;
        QTest::newRow("same surname, other name") << QStringList{"Пётр", "Петров", "89000000001", ""} << "" << true;
        // Pasted raw into a query, ' or ''=' would close the literal and make the condition true
        // for every row, so a question would appear. None is expected.
        QTest::newRow("quoting characters are compared, not run")
            << QStringList{"' or ''='", "' or ''='", "' or 1=1 --", ""} << "" << true;
    }
    void repeatedClientIsNamedBeforeItIsStored()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, question);
        QFETCH(bool, yes);
        ModalAnswerer answerer;
        if (!question.isEmpty())
            answerer.queueAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
        // Queued after the duplicate's answer because the offer to add a car comes second. When
        // the duplicate is refused, that offer never comes and this answer is left over.
        answerer.queueAnswer(QMessageBox::No); // no car now
        bool open = false;
        addClient(answerer, fields, &open);
        QStringList expected;
        if (!question.isEmpty())
            expected << question;
        if (yes)
            expected << QStringLiteral("Клиент успешно добавлен! Желаете добавить данные автомобиля?");
        QCOMPARE(answerer.texts(), expected);
        QCOMPARE(answerer.missedAnswers(), 0);
        // The fixture holds 6 clients, so 7 means exactly one was added.
        QCOMPARE(clients(), yes ? 7 : 6);
        QCOMPARE(open, !yes);
        if (!yes)
            QCOMPARE(Form4->LabeledEdit3->text(), fields.value(2)); // the typed text stays
    }

    void anotherWorkstationsClientCounts()
    {
        // Stored by another workstation: not in this one's client list.
        Connection other(QStringLiteral("other"), shopStoreParams(*m_shop->settings), StoreSchema::shop());
        other.open();
        other.exec(QStringLiteral("test"),
                   QStringLiteral("insert into customer(Name, Lmane, Phone, Phone2) values ('Олег', 'Другой', '89995556677', '')"));
        // The list still shows 6 while the store holds 7, so a check against the loaded list would
        // miss this client. The surnames differ, which leaves the phone as the only match.
        QCOMPARE(DataModule3->ADOQuery1->recordCount(), 6);
        ModalAnswerer answerer;
        answerer.queueAnswer(QMessageBox::No);
        addClient(answerer, {"Олег", "Иной", "8 999 555-66-77", ""});
        QCOMPARE(answerer.texts(),
                 QStringList{"Клиент с таким телефоном уже есть: Другой Олег, 89995556677. Всё равно добавить?"});
        QCOMPARE(clients(), 7);
    }

    void repeatedVinIsNamedWithItsOwner_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No stores nothing") << false;
        QTest::newRow("Yes stores it") << true;
    }
    void repeatedVinIsNamedWithItsOwner()
    {
        QFETCH(bool, yes);
        ModalAnswerer answerer;
        answerer.queueAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
        bool open = false;
        addCar(answerer, QStringLiteral("xtagfk330jy123456"), &open);
        // The VIN typed in small letters finds the stored one in capitals, and the question shows
        // the stored spelling.
        QCOMPARE(answerer.texts(), QStringList{"Машина с таким VIN уже есть: Лада Веста, VIN XTAGFK330JY123456, "
                                               "владелец Петров Иван, 89161234567. Всё равно добавить?"});
        QCOMPARE(cars(), yes ? 7 : 6);
        QCOMPARE(open, !yes);
        if (!yes)
            QCOMPARE(Form4->LabeledEdit6->text(), QStringLiteral("xtagfk330jy123456"));
    }

    // ------------------------------------------------------------ VIN check

    void vinIsCheckedOnceBeforeTheCarIsStored_data()
    {
        QTest::addColumn<QString>("vin");
        QTest::addColumn<QString>("question"); // empty: none asked
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("maker");
        QTest::newRow("valid") << "X96330200D1234567" << "" << true << "ГАЗ";
        // The valid VIN without its last character; the maker is still shown, as the start is
        // unchanged.
        QTest::newRow("16 characters, No") << "X96330200D123456" << "В VIN 17 знаков, а введено 16. Всё равно сохранить?" << false
                                           << "ГАЗ";
        // 17 characters long, so only the letters are at fault; they are listed in the order they
        // occur.
        QTest::newRow("I, O and Q, Yes") << "XTA2107O0I1234567"
                                         << "В VIN не бывает букв I, O и Q, а здесь есть OI. Всё равно сохранить?" << true
                                         << "Lada (АвтоВАЗ)";
        // The weighted sum of the other characters is 351, and 351 mod 11 is 10, written X; the
        // ninth character here is 1.
        QTest::newRow("wrong check digit, Yes")
            << "1M8GDM9A1KP042788" << "Контрольный знак (9-й) не сходится: по остальным знакам должен быть X. Всё равно сохранить?"
            << true << "";
        QTest::newRow("unknown maker: no hint") << "AAAGFK330JY123456" << "" << true << "";
    }
    void vinIsCheckedOnceBeforeTheCarIsStored()
    {
        QFETCH(QString, vin);
        QFETCH(QString, question);
        QFETCH(bool, yes);
        QFETCH(QString, maker);
        ModalAnswerer answerer;
        answerer.queueAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
        QString hint;
        bool open = false;
        whileShown(answerer, &TForm2::BitBtn9Click, [&] {
            type(Form4->LabeledEdit5, QStringLiteral("Нива"));
            type(Form4->LabeledEdit6, vin);
            // Read before the click, so the hint must already follow the typing.
            hint = Form4->VinMakerLabel->text();
            click(Form4->BitBtn1);
            open = Form4->isVisible();
        });
        QCOMPARE(hint, maker);
        // Storing a car brings no box of its own, so without a question the list is empty and the
        // queued answer goes unused.
        QCOMPARE(answerer.texts(), question.isEmpty() ? QStringList() : QStringList{question});
        QCOMPARE(cars(), yes ? 7 : 6);
        QCOMPARE(open, !yes);
    }

    void panelAsksAboutAChangedVinOnly()
    {
        QCOMPARE(Form2->VinMakerLabel->text(), QStringLiteral("Lada (АвтоВАЗ)"));
        // A changed VIN that fails: asked once; No leaves the row in editing, unstored.
        Form2->DBEdit6->selectAll();
        typeText(Form2->DBEdit6, QStringLiteral("XTA2107"));
        {
            // Each save gets its own answerer, so the texts and counts belong to that click alone.
            ModalAnswerer answerer(QMessageBox::No);
            click(Form2->BitBtn4);
            QCOMPARE(answerer.texts(), QStringList{"В VIN 17 знаков, а введено 7. Всё равно сохранить?"});
        }
        // Still in editing, so the next click saves the same VIN without typing it again.
        QCOMPARE(DataModule3->Table1->state(), Dataset::State::Edit);
        QCOMPARE(count(DataModule3->kolvatur, QStringLiteral("select count(*) from kolvaturParadox where Vin = 'XTA2107'")), 0);
        {
            ModalAnswerer answerer(QMessageBox::Yes);
            click(Form2->BitBtn4);
            // The refused VIN was never stored, so it still counts as changed and is asked about
            // again, once.
            QCOMPARE(answerer.count(), 1);
        }
        QCOMPARE(count(DataModule3->kolvatur, QStringLiteral("select count(*) from kolvaturParadox where Vin = 'XTA2107'")), 1);
        // The stored odd VIN is not questioned again when only the gearbox changes.
        Form2->DBEdit8->selectAll();
        typeText(Form2->DBEdit8, QStringLiteral("CVT"));
        ModalAnswerer answerer;
        click(Form2->BitBtn4);
        QCOMPARE(answerer.texts(), QStringList());
        // Shows that the save really happened; without this, a click that did nothing would also
        // give no question.
        QCOMPARE(count(DataModule3->kolvatur, QStringLiteral("select count(*) from kolvaturParadox where KPP = 'CVT'")), 1);
    }
};

// The test class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// below.
KOLVATUR_TEST_MAIN(AddChecksTest)
#include "tst_add_checks.moc"
