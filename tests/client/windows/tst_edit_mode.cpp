// Edit mode: only the configured password, typed exactly, unlocks it, from the
// tab's password box or from the password dialog; without a configured
// password nothing unlocks and the refusal names the administrator's command.
// Unlocked, the edit panel stores a change and reads both lists again.
#include "DBEdit.h"
#include "DBGrid.h"
#include "KolvaturTestMain.h"
#include "LabeledEdit.h"
#include "ModalAnswerer.h"
#include "PasswordHash.h"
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
#include "Unit8.h"

#include <QGroupBox>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <utility>

namespace {
// The two refusals that the tests tell apart. The first belongs to an entry that does not match
// the configured hash, the second to a configuration that holds no usable hash. Both are looked
// for as parts of the message, so the wording around them is free to change.
const QString wrongPassword = QStringLiteral("Не правильный пароль! Повторите попытку!");
const QString noPassword = QStringLiteral("kolvatur-admin set-edit-password");
}

// Edit mode compared as the flag (which alone guards add and delete) and as
// the tab shows it, each on its own: a password check that set the flag and
// then refused must fail here although it hid the controls.
#define COMPARE_EDIT_MODE(on)                                                                  \
    do {                                                                                       \
        QCOMPARE(Form2->EditMode, bool(on));                                                   \
        QCOMPARE(editControls(), (on) ? QStringLiteral("shown") : QStringLiteral("hidden"));   \
    } while (false)

// Every test starts on freshly made forms and drives them through the helpers, which act on the
// global Form2 and Form8 as a user would. A ModalAnswerer is created before the action it watches,
// and its count and texts are read afterwards to show whether a box appeared and what it said.
class EditModeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;

    // The edit-mode controls of the clients tab: "shown", "hidden" or "half shown".
    static QString editControls()
    {
        const bool shown = Form2->GroupBox4->isVisible() && Form2->BitBtn8->isVisible() && Form2->BitBtn9->isVisible()
            && Form2->BitBtn11->isVisible() && !Form2->LabeledEdit10->isVisible() && !Form2->BitBtn7->isVisible();
        // Spelled out instead of being the negation of `shown`, so that a mix, such as GroupBox4
        // and BitBtn7 visible together, comes out as "half shown" and fails both comparisons. The
        // same happens when another tab is in front: nothing here is visible then, and neither
        // condition holds.
        const bool hidden = !Form2->GroupBox4->isVisible() && !Form2->BitBtn8->isVisible() && !Form2->BitBtn9->isVisible()
            && !Form2->BitBtn11->isVisible() && Form2->LabeledEdit10->isVisible() && Form2->BitBtn7->isVisible();
        return shown ? QStringLiteral("shown") : hidden ? QStringLiteral("hidden") : QStringLiteral("half shown");
    }

    // Types into the box on the tab and presses its OK.
    static void unlockFromTheTab(const QString& entry)
    {
        // Nothing empties the box first. That is enough because a test comes through here at most
        // once, on new forms.
        typeText(Form2->LabeledEdit10, entry);
        QTest::mouseClick(Form2->BitBtn7, Qt::LeftButton);
    }

    // Runs `inside` while the dialog opened from the menu is shown, then closes
    // it. `inside` runs as an event of the dialog's own loop, so the boxes it
    // provokes are answered as the user would answer them.
    static void whileShown(ModalAnswerer& answerer, const std::function<void()>& inside)
    {
        // The dialog is handed over again after each box it shows: act once.
        bool started = false;
        answerer.setDialogHandler([&](QWidget* dialog) {
            // exchange() returns the old value: false on the first call, which goes on to schedule
            // `inside`, and true on later calls, which leave at once.
            if (std::exchange(started, true))
                return;
            // The zero delay puts the work off until the handler has returned and the event loop
            // runs again. With the dialog as context object, the call is dropped if the dialog is
            // destroyed first.
            QTimer::singleShot(0, dialog, [&inside, dialog] {
                inside();
                // Closing ends the dialog's loop, which lets trigger() below return. It does no
                // harm when OK has already closed the dialog.
                dialog->close();
            });
        });
        Form2->findChild<QAction*>(QStringLiteral("N8"))->trigger();
        // The handler holds references to `started` and `inside`, which end with this call, so it
        // must not stay installed.
        answerer.setDialogHandler({});
    }

    // Opens the dialog from the menu, types and presses OK; reports whether
    // the dialog was still open afterwards, then closes it.
    static bool unlockFromTheDialog(ModalAnswerer& answerer, const QString& entry)
    {
        bool stillOpen = false;
        whileShown(answerer, [&] {
            typeText(Form8->LabeledEdit1, entry);
            QTest::mouseClick(Form8->BitBtn1, Qt::LeftButton);
            // Has to be read inside the callback: whileShown closes the dialog right after it, and
            // the answer would then be false for every entry.
            stillOpen = Form8->isVisible();
        });
        return stillOpen;
    }

    void setStoredPassword(const QString& value)
    {
        // Written out at once, since the value is also read back through a separately made
        // Settings object.
        m_shop->settings->setValue(Settings::EditModePassword, value);
        m_shop->settings->sync();
    }

    // Brings a test into edit mode with the demo configuration's password. The answerer lives only
    // for this call, apart from any the test has of its own. A failed comparison leaves just this
    // helper; the calling test is marked as failed but runs on.
    void unlock()
    {
        ModalAnswerer answerer;
        unlockFromTheTab(QStringLiteral("123"));
        COMPARE_EDIT_MODE(true);
    }

    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

private slots:
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        QVERIFY(startOnClientsTab(*m_shop));
    }
    void cleanup()
    {
        // The forms go before the fixture they were started from, the reverse of init().
        Startup::destroyAll();
        m_shop.reset();
    }

    void onlyTheExactPasswordUnlocks_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("stored"); // "demo": the demo configuration's hash
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("refusal"); // empty: unlocks
        // Each case is run through both ways in, the tab's box first, because the two must accept
        // and refuse alike.
        for (const bool dialog : {false, true}) {
            const QByteArray way = dialog ? "dialog: " : "box: ";
            QTest::newRow(way + "right") << dialog << "demo" << "123" << QString();
            QTest::newRow(way + "empty") << dialog << "demo" << "" << wrongPassword;
            // The entry must not be trimmed before the check: either of these two rows would
            // unlock if it were.
            QTest::newRow(way + "leading space") << dialog << "demo" << " 123" << wrongPassword;
            QTest::newRow(way + "trailing space") << dialog << "demo" << "123 " << wrongPassword;
            QTest::newRow(way + "wrong digits") << dialog << "demo" << "124" << wrongPassword;
            QTest::newRow(way + "no password set") << dialog << "" << "123" << noPassword;
            QTest::newRow(way + "no password set, empty entry") << dialog << "" << "" << noPassword;
            // Stored value and entry are equal here, yet it is refused as if no password were set:
            // a value that is not a hash must never be compared as plain text.
            QTest::newRow(way + "password in the clear is not a hash") << dialog << "123" << "123" << noPassword;
        }
    }
    void onlyTheExactPasswordUnlocks()
    {
        QFETCH(bool, dialog);
        QFETCH(QString, stored);
        QFETCH(QString, entry);
        QFETCH(QString, refusal);
        // "demo" is only a marker and leaves the fixture's hash in place; other values, the empty
        // one included, replace it. The forms are already running by now, so the check has to use
        // the value in force when OK is pressed.
        if (stored != QLatin1String("demo"))
            setStoredPassword(stored);
        ModalAnswerer answerer;
        bool dialogStillOpen = false;
        if (dialog)
            dialogStillOpen = unlockFromTheDialog(answerer, entry);
        else
            unlockFromTheTab(entry);

        COMPARE_EDIT_MODE(refusal.isEmpty());
        if (refusal.isEmpty()) {
            QCOMPARE(answerer.count(), 0);
        } else {
            QCOMPARE(answerer.count(), 1);
            QVERIFY2(answerer.lastText().contains(refusal), qPrintable(answerer.lastText()));
        }
        // Only a refused entry leaves the dialog open. With "124" in the dialog this expects true,
        // with "123" false because OK closed it, and for the tab's box false in both cases.
        QCOMPARE(dialogStillOpen, dialog && !refusal.isEmpty());
        // Neither entry is ever cleared.
        QCOMPARE((dialog ? Form8->LabeledEdit1 : static_cast<QLineEdit*>(Form2->LabeledEdit10))->text(), entry);
    }

    void everyTypedCharacterShowsAsFive()
    {
        // displayText() is what the box paints, while text() keeps the real entry. The dialog's
        // box is typed into without opening the dialog, as Form8 exists from start-up on.
        for (QLineEdit* entry : {static_cast<QLineEdit*>(Form2->LabeledEdit10), static_cast<QLineEdit*>(Form8->LabeledEdit1)}) {
            typeText(entry, QStringLiteral("1x9"));
            QCOMPARE(entry->displayText(), QStringLiteral("555"));
        }
    }

    void enterInTheDialogChecksNothing()
    {
        ModalAnswerer answerer;
        bool stillOpen = false;
        QWidget* focused = nullptr;
        whileShown(answerer, [&] {
            // Taken before anything is typed, so it shows where the focus lies when the dialog
            // opens.
            focused = QApplication::focusWidget();
            typeText(Form8->LabeledEdit1, QStringLiteral("123"));
            // The right password is used on purpose: had Enter triggered the check, edit mode
            // would now be on. The box count of zero rules out a refusal as well.
            QTest::keyClick(Form8->LabeledEdit1, Qt::Key_Return);
            stillOpen = Form8->isVisible();
        });
        QVERIFY(stillOpen);
        QCOMPARE(focused, static_cast<QWidget*>(Form8->BitBtn1));
        QCOMPARE(answerer.count(), 0);
        COMPARE_EDIT_MODE(false);
    }

    void addAndDeleteDoNothingWhileLocked()
    {
        ModalAnswerer answerer;
        int dialogsShown = 0;
        // Closing each dialog as it appears lets the trigger() that opened it return.
        answerer.setDialogHandler([&](QWidget* w) {
            ++dialogsShown;
            w->close();
        });
        Form2->findChild<QAction*>(QStringLiteral("N4"))->trigger();
        Form2->findChild<QAction*>(QStringLiteral("N5"))->trigger();
        // Called directly because the button is hidden while locked; this way the handler's own
        // guard is tested, not just the hiding.
        Form2->BitBtn9Click();
        QCOMPARE(dialogsShown, 0);
        QCOMPARE(answerer.count(), 0);

        unlock();
        Form2->findChild<QAction*>(QStringLiteral("N4"))->trigger();
        Form2->findChild<QAction*>(QStringLiteral("N5"))->trigger();
        // The counter runs through the whole test: none while locked, then one dialog for each of
        // the two menu actions.
        QCOMPARE(dialogsShown, 2);
    }

    void editsAcceptNoMoreThanTheirFieldHolds()
    {
        unlock();
        const std::pair<DBEdit*, int> limits[] = {{Form2->DBEdit1, 15}, {Form2->DBEdit2, 15}, {Form2->DBEdit3, 11}, {Form2->DBEdit4, 11},
                                                  {Form2->DBEdit5, 30}, {Form2->DBEdit6, 17}, {Form2->DBEdit7, 10}, {Form2->DBEdit8, 4}};
        for (const auto& [edit, limit] : limits)
            QCOMPARE(edit->maxLength(), limit);
    }

    void panelOkStoresTheChangeAndRereadsBothListsUnderTheSearch()
    {
        unlock();
        // A search in force (surname "Петров") must survive the re-reading.
        Form2->RadioButton2->setChecked(true);
        typeText(Form2->LabeledEdit1, QStringLiteral("Петров"));
        click(Form2->BitBtn1);
        QCOMPARE(DataModule3->ADOQuery1->recordCount(), 1);

        // Selected first, so that typing replaces the old number. The eleven new digits exactly
        // fill this field's limit of 11.
        Form2->DBEdit3->selectAll();
        typeText(Form2->DBEdit3, QStringLiteral("89990001122"));
        Form2->DBEdit8->selectAll();
        typeText(Form2->DBEdit8, QStringLiteral("CVT"));
        ModalAnswerer answerer;
        // One press has to store edits in two datasets, the phone in ADOQuery1 and the gearbox in
        // Table1.
        click(Form2->BitBtn4);
        QCOMPARE(answerer.texts(), QStringList());

        // Still the one client found; a re-reading that dropped the search would give all six.
        QCOMPARE(DataModule3->ADOQuery1->recordCount(), 1);
        QCOMPARE(DataModule3->ADOQuery1->value(QStringLiteral("телефон")).toString(), QStringLiteral("89990001122"));
        QCOMPARE(DataModule3->Table1->value(QStringLiteral("KPP")).toString(), QStringLiteral("CVT"));
        QCOMPARE(DataModule3->ADOQuery1->state(), Dataset::State::Browse);
        QCOMPARE(DataModule3->Table1->state(), Dataset::State::Browse);
        // Stored, as a fresh reading of the store shows.
        Dataset probe(QStringLiteral("probe"), DataModule3->ADOConnection1);
        probe.setSql({QStringLiteral("select Phone from customer where Lmane = 'Петров'")});
        probe.open();
        QCOMPARE(probe.value(0).toString(), QStringLiteral("89990001122"));
    }

    void panelOkWithNothingChangedMakesTheFirstClientCurrent()
    {
        unlock();
        // Positions count from 0, so this is the third client; the re-reading has to bring the
        // position back to 0.
        DataModule3->ADOQuery1->moveTo(2);
        ModalAnswerer answerer;
        click(Form2->BitBtn4);
        QCOMPARE(answerer.count(), 0);
        QCOMPARE(DataModule3->ADOQuery1->recNo(), 0);
        QCOMPARE(DataModule3->ADOQuery1->recordCount(), 6);
        QCOMPARE(Form2->DBEdit2->text(), QStringLiteral("Петров"));
        QCOMPARE(Form2->DBEdit5->text(), QStringLiteral("Лада Веста"));
    }

    void setPasswordIsAHashThatVerifies()
    {
        const QString hash = PasswordHash::make(QStringLiteral("4711"));
        QVERIFY(!hash.contains(QStringLiteral("4711")));
        QVERIFY(PasswordHash::verify(hash, QStringLiteral("4711")));
        QVERIFY(!PasswordHash::verify(hash, QStringLiteral("4712")));
        // Stored and read back through the configuration unchanged.
        setStoredPassword(hash);
        QCOMPARE(Settings().value(QLatin1String(Settings::EditModePassword)), hash);
    }

    void adminCommandSetsThePasswordFromStandardInput_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("unlocksWith");
        QTest::newRow("new password") << QByteArray("4711\n") << 0 << "4711";
        // Both end characters must go. If only the line feed were removed, the hash would be made
        // from "4711" plus a carriage return, and typing 4711 would not unlock.
        QTest::newRow("line end of another system") << QByteArray("4711\r\n") << 0 << "4711";
        QTest::newRow("empty keeps the old one") << QByteArray("\n") << 1 << "123";
    }
    void adminCommandSetsThePasswordFromStandardInput()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, unlocksWith);
        QProcess admin;
        admin.start(QStringLiteral(KOLVATUR_ADMIN), {QStringLiteral("set-edit-password")});
        QVERIFY(admin.waitForStarted());
        admin.write(input);
        // Gives the command the end of its input, so that it cannot wait for more.
        admin.closeWriteChannel();
        QVERIFY(admin.waitForFinished(30000));
        QCOMPARE(admin.exitCode(), exitCode);
        const QString stored = Settings().value(QLatin1String(Settings::EditModePassword));
        QVERIFY(!stored.contains(unlocksWith));
        QVERIFY(PasswordHash::verify(stored, unlocksWith));
        ModalAnswerer answerer;
        // The forms were started before the command ran, so this also shows that a new password
        // counts without a restart.
        unlockFromTheTab(unlocksWith);
        COMPARE_EDIT_MODE(true);
    }
};

KOLVATUR_TEST_MAIN(EditModeTest)
#include "tst_edit_mode.moc"
