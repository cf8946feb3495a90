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
#include <QTabWidget>
#include <QTimer>

// Swallows a window's activations, as a window manager that prevents focus
// stealing would.
class ActivationBlocker : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::WindowActivate; }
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

    // Runs the loop for a while; 42 when nothing ended it before.
    int runFor(int ms)
    {
        QTimer stop;
        stop.setSingleShot(true);
        connect(&stop, &QTimer::timeout, qApp, [] { QCoreApplication::exit(42); });
        stop.start(ms);
        return QCoreApplication::exec();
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
        QTest::qWait(2 * TForm1::ActivationFallbackMs);
        // A second start would have set the timer going again from stage 1.
        QVERIFY(!Form1->Timer1->isActive());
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
        QTimer::singleShot(0, [] { Form1->hide(); });
        QCOMPARE(runFor(200), 42);
    }

    void closingAnotherWindowDoesNotEndTheProgram()
    {
        Form9->show();
        QTimer::singleShot(0, [] { Form9->close(); });
        QCOMPARE(runFor(200), 42);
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
        qint64 pid = 0;
        QVERIFY2(GameLauncher::start(command, &pid), qPrintable(GameLauncher::programPath(command)));
        QVERIFY(pid > 0);
        QTest::qWait(300);
        QVERIFY2(QFile::exists(QStringLiteral("/proc/%1").arg(pid)), "the game ended at once");
        ::kill(pid_t(pid), SIGTERM);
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
