// The message boxes as a clerk meets them, answered by the test helper that
// every window test relies on, and the error box of the application object.
#include "DatabaseError.h"
#include "KolvaturTestMain.h"
#include "MessageBoxes.h"
#include "ModalAnswerer.h"

#include <QDialog>
#include <QPushButton>
#include <functional>

using BoxCall = std::function<int()>;
// Calls each message box with a ModalAnswerer standing by, then checks what the box showed and
// what the call returned. The boxes are modal, so the answerer has to be alive before the call; it
// presses a button and records the box. Further tests check the answerer itself: queued answers, a
// missing button and dialogs that are not message boxes. The last one throws from button handlers
// and expects an error box while the window stays usable. The declarations let callables and icons
// pass through the test tables.
Q_DECLARE_METATYPE(BoxCall)
Q_DECLARE_METATYPE(QMessageBox::Icon)

class MessageBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set once for the whole class. The plain box and the error box are expected to carry this
        // name as their title, while the questions and the start-up error have captions of their
        // own.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Kolvatur"));
    }

    void eachBoxHasItsCaptionIconButtonsAndAnswer_data()
    {
        // Wraps every box in a call that returns int, so boxes with and without an answer share
        // one column: a yes becomes 1, a no becomes 0, and boxes that return nothing give a fixed
        // 0.
        QTest::addColumn<BoxCall>("show");
        QTest::addColumn<int>("press");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("result");
        const int yesNo = QMessageBox::Yes | QMessageBox::No;
        const int okCancel = QMessageBox::Ok | QMessageBox::Cancel;
        const QString wrong = QStringLiteral("Не правильный пароль! Повторите попытку!");
        QTest::newRow("plain") << BoxCall([wrong] { MessageBoxes::showMessage(wrong); return 0; })
                               << int(QMessageBox::Ok) << "Kolvatur" << wrong << QMessageBox::NoIcon
                               << int(QMessageBox::Ok) << 0;
        QTest::newRow("confirm yes") << BoxCall([] { return int(MessageBoxes::confirm(QStringLiteral("Удалить?"))); })
                                     << int(QMessageBox::Yes) << "Confirm" << "Удалить?" << QMessageBox::Question
                                     << yesNo << 1;
        QTest::newRow("confirm no") << BoxCall([] { return int(MessageBoxes::confirm(QStringLiteral("Удалить?"))); })
                                    << int(QMessageBox::No) << "Confirm" << "Удалить?" << QMessageBox::Question
                                    << yesNo << 0;
        // The delete question offers Ok and Cancel where the general one offers Yes and No, so the
        // button to press differs although both return a yes or no.
        QTest::newRow("delete ok") << BoxCall([] { return int(MessageBoxes::confirmDelete()); })
                                   << int(QMessageBox::Ok) << "Confirm" << "Delete record?" << QMessageBox::Question
                                   << okCancel << 1;
        QTest::newRow("delete cancel") << BoxCall([] { return int(MessageBoxes::confirmDelete()); })
                                       << int(QMessageBox::Cancel) << "Confirm" << "Delete record?"
                                       << QMessageBox::Question << okCancel << 0;
        QTest::newRow("error") << BoxCall([] { MessageBoxes::showError(QStringLiteral("ADOQuery1: no such table")); return 0; })
                               << int(QMessageBox::Ok) << "Kolvatur" << "ADOQuery1: no such table"
                               << QMessageBox::Critical << int(QMessageBox::Ok) << 0;
        QTest::newRow("start-up") << BoxCall([] { MessageBoxes::showStartupError(QStringLiteral("unable to open database file")); return 0; })
                                  << int(QMessageBox::Ok) << "Application Error" << "unable to open database file"
                                  << QMessageBox::Critical << int(QMessageBox::Ok) << 0;
    }

    void eachBoxHasItsCaptionIconButtonsAndAnswer()
    {
        QFETCH(BoxCall, show);
        QFETCH(int, press);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QMessageBox::Icon, icon);
        QFETCH(int, buttons);
        QFETCH(int, result);
        ModalAnswerer answerer{QMessageBox::StandardButton(press)};
        // Does not return until the answerer has closed the box, so everything recorded about it
        // is complete from here on.
        QCOMPARE(show(), result);
        QCOMPARE(answerer.count(), 1);
        const ModalAnswerer::Box& box = answerer.boxes().first();
        QCOMPARE(box.title, title);
        QCOMPARE(box.text, text);
        QCOMPARE(box.icon, icon);
        QCOMPARE(int(box.buttons), buttons);
        // A box closed for lack of the wanted button also returns false. Without this check,
        // "confirm no" could pass with No not being there at all.
        QCOMPARE(answerer.missedAnswers(), 0);
    }

    // Three boxes, two queued answers: No gives false, Cancel gives false, and with the queue
    // empty the default Yes gives true for the third.
    void answererTakesQueuedAnswersInOrderThenTheDefault()
    {
        ModalAnswerer answerer(QMessageBox::Yes);
        answerer.queueAnswer(QMessageBox::No);
        answerer.queueAnswer(QMessageBox::Cancel);
        QCOMPARE(MessageBoxes::confirm(QStringLiteral("one")), false);
        QCOMPARE(MessageBoxes::confirmDelete(), false);
        QCOMPARE(MessageBoxes::confirm(QStringLiteral("three")), true);
        QCOMPARE(answerer.texts(), (QStringList{"one", "Delete record?", "three"}));
    }

    void answererClosesABoxThatLacksTheWantedButtonAndSaysSo()
    {
        // Yes is not among the buttons of the delete question. The box has to be closed all the
        // same, or the test would hang; the call then returns false and the miss is counted.
        ModalAnswerer answerer(QMessageBox::Yes);
        QCOMPARE(MessageBoxes::confirmDelete(), false);
        QCOMPARE(answerer.missedAnswers(), 1);
    }

    void otherModalWindowsGoToTheTestsHandler()
    {
        ModalAnswerer answerer;
        QStringList seen;
        // The handler must close the window it is given, since exec below returns only after that.
        // The cast holds because the one window shown here is a QDialog.
        answerer.setDialogHandler([&seen](QWidget* w) {
            seen << w->windowTitle();
            static_cast<QDialog*>(w)->accept();
        });
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Form8"));
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(seen, QStringList{QStringLiteral("Form8")});
        // A dialog passed to the handler is not counted as a message box.
        QCOMPARE(answerer.count(), 0);
    }

    void errorEscapingAHandlerIsShownAndTheProgramGoesOn_data()
    {
        QTest::addColumn<std::function<void()>>("fail");
        QTest::addColumn<QString>("text");
        // A database error is shown as the name of its dataset, a colon and the text. Any other
        // standard exception appears with its own message, unchanged.
        QTest::newRow("database error")
            << std::function<void()>([] { throw DatabaseError(QStringLiteral("ADOQuery2"), QStringLiteral("no such column: Фамилия")); })
            << "ADOQuery2: no such column: Фамилия";
        QTest::newRow("other error") << std::function<void()>([] { throw std::runtime_error("Maps\\1.dat: read error"); })
                                     << "Maps\\1.dat: read error";
    }

    void errorEscapingAHandlerIsShownAndTheProgramGoesOn()
    {
        QFETCH(std::function<void()>, fail);
        QFETCH(QString, text);
        ModalAnswerer answerer;
        QWidget window;
        auto* failing = new QPushButton(QStringLiteral("fail"), &window);
        auto* working = new QPushButton(QStringLiteral("work"), &window);
        working->move(0, 40);
        int worked = 0;
        // Stays at 0 if the exception leaves the handler where it was thrown. A rise would mean
        // that the rest of the command ran after the failure.
        int stepsAfterFailure = 0;
        connect(failing, &QPushButton::clicked, this, [&] {
            fail();
            ++stepsAfterFailure;
        });
        connect(working, &QPushButton::clicked, this, [&] { ++worked; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The handler throws in the middle of this click, yet the call has to return normally,
        // with the error already shown and its box answered.
        QTest::mouseClick(failing, Qt::LeftButton);
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(answerer.lastText(), text);
        QCOMPARE(answerer.boxes().last().icon, QMessageBox::Critical);
        QCOMPARE(stepsAfterFailure, 0);

        // A second, unrelated button shows that the window still takes clicks and delivers signals
        // after the failure.
        QTest::mouseClick(working, Qt::LeftButton);
        QCOMPARE(worked, 1);
        // Timers and the event loop keep running, and the failing command can run again.
        QTest::mouseClick(failing, Qt::LeftButton);
        // The count runs on from the first failure, so 2 means the second attempt was reported
        // again with one box.
        QCOMPARE(answerer.count(), 2);
    }
};

KOLVATUR_TEST_MAIN(MessageBoxesTest)
#include "tst_messageboxes.moc"
