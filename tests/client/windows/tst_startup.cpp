// Kolvatur's start: creation of every window, the splash sequence, the main
// window's tabs, the ways out of the program and the games menu.
#include "DBGrid.h"
#include "KolvaturTestMain.h"
#include "GameLauncher.h"
#include "ModalAnswerer.h"
#include "ShopFixture.h"
#include "Startup.h"
#include "Unit1.h"
#include "Unit10.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit9.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <csignal>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>

// Swallows a window's activations, as a window manager that prevents focus
// stealing would.
class ActivationBlocker : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::WindowActivate; }
};

// Notes every request to end the program: quit() sends the application a
// Quit event, from wherever it is called.
class QuitRecorder : public QObject {
public:
    bool asked = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        asked = asked || event->type() == QEvent::Quit;
        return false;
    }
};

class StartupTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ShopFixture> m_shop;

    // Runs the event loop until the program quits, or gives up after a while.
    // The give-up timer dies with the loop, so it can never end a later test's loop.
    int runUntilQuit(const std::function<void()>& action)
    {
        QTimer::singleShot(0, action);
        QTimer giveUp;
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
        giveUp.start(3000);
        return QCoreApplication::exec();
    }

    // The state letter of /proc/<pid>/stat (R, S, Z...); 0 when there is no such process.
    static char processState(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray line = stat.readAll();
        const qsizetype nameEnd = line.lastIndexOf(')'); // the name may hold blanks and brackets
        return nameEnd < 0 || nameEnd + 2 >= line.size() ? 0 : line[nameEnd + 2];
    }

    // Runs `action` from the event loop and then the loop through every event
    // it posted (a quit on the last window closed is one); true when anything
    // asked the program to end meanwhile.
    bool askedToQuitBy(const std::function<void()>& action)
    {
        QuitRecorder quit;
        qApp->installEventFilter(&quit);
        QTimer::singleShot(0, qApp, [action] {
            action();
            QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(42); }, Qt::QueuedConnection);
        });
        const int code = QCoreApplication::exec();
        qApp->removeEventFilter(&quit);
        return quit.asked || code != 42;
    }

    // Ticks until the stage changes; returns the tick number it changed on.
    static int tickUntilStage(double stage, int tick)
    {
        while (Form1->Stage != stage && tick < 1000) {
            Form1->Timer1Timer();
            ++tick;
        }
        return tick;
    }

    void writeGame(const QString& command, const QString& marker)
    {
        const QString path = QDir(m_shop->gamesRoot()).filePath(GameLauncher::relativePath(command));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile script(path);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho \"$#\" > '%1'\n").arg(marker).toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }


private slots:
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        QVERIFY(Startup::createAll(*m_shop->settings));
        Form1->Timer1->stop(); // the tests tick by hand
    }
    void cleanup()
    {
        Startup::destroyAll();
        m_shop.reset();
    }

    void everyWindowExistsOnceUnderItsName()
    {
        const QStringList forms{"Form1", "Form2", "Form4", "Form5", "Form6", "Form7", "Form8", "Form9", "Form10"};
        for (const QString& name : forms) {
            int found = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                found += w->objectName() == name;
            QVERIFY2(found == 1, qPrintable(name));
        }
        QCOMPARE(qApp->findChild<TDataModule3*>(QStringLiteral("DataModule3")), DataModule3);
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    }

    void mainWindowIsBoundToTheData()
    {
        QCOMPARE(Form2->DBGrid1->model()->rowCount(), 6);
        QCOMPARE(Form2->DBGrid3->model()->rowCount(), 2);
        QCOMPARE(Form2->DBGrid5->model()->rowCount(), 6);
        QCOMPARE(Form2->DBGrid2->model()->rowCount(), 10);
    }

    void tabsInOrderWithTheThirdShownFirst()
    {
        QTabWidget* tabs = Form2->PageControl1;
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->widget(0), Form2->TabSheet1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Главная"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Архив заказов"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Оформление заказа"));
        QCOMPARE(tabs->currentWidget(), Form2->TabSheet2);
        QCOMPARE(Form2->windowTitle(), QStringLiteral("Kolvatur"));
        QVERIFY(Form2->windowState() & Qt::WindowMaximized);
    }

    void tickBeforeActivationChangesNothing()
    {
        Form1->Timer1Timer();
        QCOMPARE(Form1->Stage, 0.0);
        QCOMPARE(Form1->ProgressBar1->value(), 0);
        QVERIFY(!Form2->isVisible());
    }

    void splashTimeline()
    {
        Form1->show();
        Form1->FormActivate();
        QCOMPARE(Form1->Timer1->interval(), 10);
        QVERIFY(Form1->Timer1->isActive());
        QCOMPARE(tickUntilStage(2, 0), 10);
        QCOMPARE(Form1->ProgressBar1->value(), 30);
        QCOMPARE(tickUntilStage(3, 10), 12);
        QCOMPARE(Form1->Label1->text(), QStringLiteral("поиск базы данных"));
        QCOMPARE(tickUntilStage(4, 12), 56);
        QCOMPARE(Form1->Label1->text(), QStringLiteral("загрузка данных"));
        QVERIFY(!Form2->isVisible());
        QCOMPARE(tickUntilStage(5, 56), 145);
        QCOMPARE(Form1->Label1->text(), QStringLiteral("завершение загружзки"));
        QCOMPARE(Form1->ProgressBar1->value(), 5);

        // Ticks 145 to 164 each show the main window, reset the dates and hide the splash.
        const QDate past(2001, 2, 3);
        int shows = 1;
        QVERIFY(Form2->isVisible());
        for (int tick = 146; Form1->Timer1->isActive() && tick < 300; ++tick) {
            Form2->hide();
            Form1->show();
            Form2->DateTimePicker1->setDate(past);
            Form2->MonthCalendar1->setSelectedDate(past);
            Form1->Timer1Timer();
            QVERIFY(Form2->isVisible());
            QVERIFY(Form1->isHidden());
            QCOMPARE(Form2->DateTimePicker1->date(), QDate::currentDate());
            QCOMPARE(Form2->MonthCalendar1->selectedDate(), QDate::currentDate());
            ++shows;
            if (!Form1->Timer1->isActive())
                QCOMPARE(tick, 164);
        }
        QCOMPARE(shows, 20);
        QCOMPARE(Form1->ProgressBar1->value(), 100);
        QCOMPARE(Form1->Stage, 5.0);
    }

    // While the data is still being read, the last stage keeps the main window
    // hidden and the splash up; the data's arrival shows it at once, dates set.
    void mainWindowWaitsForTheDataThenShowsAtOnce()
    {
        Form1->setMainWindowReady(false);
        Form1->show();
        Form1->FormActivate();
        Form1->Timer1->stop(); // ticks by hand from here
        QCOMPARE(tickUntilStage(5, 0), 145);
        for (int tick = 146; tick <= 164; ++tick)
            Form1->Timer1Timer();
        QCOMPARE(Form1->ProgressBar1->value(), 100);
        QVERIFY(!Form2->isVisible());
        QVERIFY(Form1->isVisible());
        Form2->DateTimePicker1->setDate(QDate(2001, 2, 3));
        Form1->setMainWindowReady(true);
        QVERIFY(Form2->isVisible());
        QVERIFY(Form1->isHidden());
        QCOMPARE(Form2->DateTimePicker1->date(), QDate::currentDate());
    }

    // Data ready before the last stage: the sequence runs as designed.
    void dataReadyEarlyLeavesTheTimelineAsDesigned()
    {
        Form1->setMainWindowReady(false);
        Form1->setMainWindowReady(true);
        Form1->show();
        Form1->FormActivate();
        Form1->Timer1->stop();
        QCOMPARE(tickUntilStage(5, 0), 145);
        QVERIFY(Form2->isVisible());
    }

    void splashNeverActivatedStillReachesTheMainWindow()
    {
        ActivationBlocker blocker;
        Form1->installEventFilter(&blocker);
        Form1->show();
        QCoreApplication::processEvents();
        QCOMPARE(Form1->Stage, 0.0); // it waits for an activation first
        QTRY_VERIFY_WITH_TIMEOUT(Form2->isVisible(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->Timer1->isActive(), 10000);
        QCOMPARE(Form1->ProgressBar1->value(), 100);
        QVERIFY(Form1->isHidden());
    }

    void activatedSplashStartsOnce()
    {
        Form1->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QCOMPARE(Form1->Stage, 1.0);
        Form1->Timer1->stop(); // ticks by hand from here
        QCOMPARE(tickUntilStage(3, 0), 12);
        const int bar = Form1->ProgressBar1->value();
        // The fallback for a splash never activated is called off: nothing
        // is left to start it a second time, which would set the timer going
        // again from stage 1.
        for (const QTimer* timer : Form1->findChildren<QTimer*>())
            QVERIFY2(!timer->isActive(), qPrintable(timer->objectName()));
        QCoreApplication::processEvents();
        QCOMPARE(Form1->Stage, 3.0);
        QCOMPARE(Form1->ProgressBar1->value(), bar);
    }

    void pickerKeepsItsTimeOfDay()
    {
        Form2->DateTimePicker2->setDateTime(QDateTime(QDate(2001, 2, 3), QTime(13, 45)));
        Form1->Stage = 5;
        Form1->Timer1Timer();
        QCOMPARE(Form2->DateTimePicker2->dateTime(), QDateTime(QDate::currentDate(), QTime(13, 45)));
    }

    void replayFromAFullBarCompletesStageOneAtOnce()
    {
        Form1->ProgressBar1->setValue(100);
        Form1->Label1->setText(QStringLiteral("завершение загружзки"));
        Form1->Stage = 5;
        Form2->N15Click();
        QVERIFY(Form1->isVisible());
        Form1->FormActivate();
        Form1->Timer1Timer();
        QCOMPARE(Form1->Stage, 2.0);
        QCOMPARE(Form1->ProgressBar1->value(), 30);
        QCOMPARE(Form1->Label1->text(), QStringLiteral("завершение загружзки"));
    }

    void exitsEndTheProgram_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("closing the main window") << "Form2";
        QTest::newRow("Выход button") << "BitBtn3";
        QTest::newRow("archive tab Выход") << "Button6";
        QTest::newRow("popup Выход") << "N18";
        QTest::newRow("closing the hidden splash") << "Form1";
    }
    void exitsEndTheProgram()
    {
        QFETCH(QString, how);
        Form2->show();
        const int code = runUntilQuit([how] {
            if (how == QLatin1String("Form2"))
                Form2->close();
            else if (how == QLatin1String("Form1"))
                Form1->close();
            else if (auto* button = Form2->findChild<QPushButton*>(how))
                button->click();
            else
                Form2->findChild<QAction*>(how)->trigger();
        });
        QCOMPARE(code, 0);
    }

    void hidingTheSplashDoesNotEndTheProgram()
    {
        Form1->show();
        QVERIFY(!askedToQuitBy([] { Form1->hide(); }));
    }

    void closingAnotherWindowDoesNotEndTheProgram()
    {
        Form9->show();
        QVERIFY(!askedToQuitBy([] { Form9->close(); }));
    }

    void gameCommandStartsTheProgramWithNoArguments()
    {
        const QString marker = m_shop->path(QStringLiteral("snake-started"));
        writeGame(QStringLiteral("N9"), marker);
        ModalAnswerer answerer;
        Form2->findChild<QAction*>(QStringLiteral("N9"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
        const auto written = [&marker] {
            QFile file(marker);
            return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
        };
        QTRY_COMPARE(written(), QByteArray("0")); // no arguments passed
        QCOMPARE(answerer.count(), 0);
    }

    void suiteGamesStartFromTheInstalledLayout_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Квадратики") << "N1";
        QTest::newRow("Змейка") << "N9";
    }
    void suiteGamesStartFromTheInstalledLayout()
    {
        QFETCH(QString, command);
        m_shop->settings->setValue(Settings::GamesRoot, QStringLiteral(KOLVATUR_GAMES_DIR));
        m_shop->settings->sync();
        // The game creates this file once its window is up (its test hook).
        const QString shown = m_shop->path(QStringLiteral("game shown"));
        qputenv("KOLVATUR_TEST_SHOWN_FILE", shown.toUtf8());
        const auto unset = qScopeGuard([] { qunsetenv("KOLVATUR_TEST_SHOWN_FILE"); });
        qint64 pid = 0;
        QVERIFY2(GameLauncher::start(command, &pid), qPrintable(GameLauncher::programPath(command)));
        QVERIFY(pid > 0);
        const auto end = qScopeGuard([pid] { ::kill(pid_t(pid), SIGTERM); });
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(shown), "the game ended before its window showed", 30000);
        // Still running then: neither gone nor exited and waiting to be reaped
        // (a detached game is not ours to reap, so its /proc entry outlives it).
        const char state = processState(pid);
        QVERIFY2(state != 0 && state != 'Z' && state != 'X', qPrintable(QStringLiteral("state %1").arg(QLatin1Char(state))));
    }

    void missingGameFileIsNamedInOneMessage()
    {
        ModalAnswerer answerer;
        Form2->findChild<QAction*>(QStringLiteral("N13"))->trigger();
        QCOMPARE(answerer.count(), 1);
        QVERIFY2(answerer.lastText().contains(QStringLiteral("yetisports/yetisports1")), qPrintable(answerer.lastText()));
        QVERIFY(Form2->findChild<QAction*>(QStringLiteral("N13")));
    }

    void addAndDeleteDoNothingOutsideEditMode()
    {
        ModalAnswerer answerer;
        Form2->findChild<QAction*>(QStringLiteral("N4"))->trigger();
        Form2->findChild<QAction*>(QStringLiteral("N5"))->trigger();
        QVERIFY(!Form4->isVisible());
        QCOMPARE(answerer.count(), 0);
    }
};

KOLVATUR_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
