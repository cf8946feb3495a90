#include "Startup.h"

#include "BackupOnStart.h"
#include "ExitGuard.h"
#include "FirstStartDialog.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "SnapshotPreload.h"
#include "StoreCheck.h"
#include "Unit1.h"
#include "Unit10.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Unit7.h"
#include "Unit8.h"
#include "Unit9.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <utility>

namespace {
// A damaged store is named with the way back; any other failure in its own words.
QString startupErrorText(const Settings& settings, const std::exception& e)
{
    const QString words = QString::fromUtf8(e.what());
    const QString damaged = StoreCheck::startupMessage(settings, words);
    return damaged.isEmpty() ? words : damaged;
}
}

bool Startup::createAll(const Settings& settings, bool loadInBackground)
{
    // Only closing the splash ends the program, not closing the last window shown.
    QApplication::setQuitOnLastWindowClosed(false);
    // The program's own start makes one first (run); here a configuration gone missing is a failed start.
    if (!settings.exists()) {
        MessageBoxes::showStartupError(QStringLiteral("There is no configuration %1").arg(settings.path()));
        return false;
    }
    Form1 = new TForm1;
    Form2 = new TForm2;
    try {
        DataModule3 = new TDataModule3(settings, qApp,
                                       loadInBackground ? TDataModule3::Loading::Background : TDataModule3::Loading::Synchronous);
    } catch (const std::exception& e) {
        MessageBoxes::showStartupError(startupErrorText(settings, e));
        destroyAll();
        return false;
    }
    Form1->installEventFilter(new ExitGuard(DataModule3, Form1));
    Form2->bindData(DataModule3);
    Form4 = new TForm4;
    Form5 = new TForm5;
    Form6 = new TForm6;
    Form7 = new TForm7;
    Form8 = new TForm8;
    Form9 = new TForm9;
    Form10 = new TForm10;
    return true;
}

namespace {
template <typename T>
void destroy(T*& instance)
{
    delete instance;
    instance = nullptr;
}
}

void Startup::destroyAll()
{
    destroy(Form10);
    destroy(Form9);
    destroy(Form8);
    destroy(Form7);
    destroy(Form6);
    destroy(Form5);
    destroy(Form4);
    destroy(Form2);
    destroy(DataModule3);
    destroy(Form1);
}

namespace {
// The start-up datasets open on the window thread once read; a failure ends
// the program as a failed start does, though the splash already shows.
void openStartupData(const Settings& settings)
{
    try {
        DataModule3->finishLoading();
    } catch (const std::exception& e) {
        Form1->hide();
        MessageBoxes::showStartupError(startupErrorText(settings, e));
        QCoreApplication::exit(1);
        return;
    }
    Form1->setMainWindowReady(true);
}

// Calls `then` once, when the window is first on screen, or after a short
// wait should the platform never say so.
class OnFirstExpose : public QObject {
public:
    OnFirstExpose(QWindow* window, std::function<void()> then) : QObject(window), m_then(std::move(then))
    {
        window->installEventFilter(this);
        QTimer::singleShot(fallbackMs, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            QMetaObject::invokeMethod(this, [this] { fire(); }, Qt::QueuedConnection);
        return false;
    }

private:
    static constexpr int fallbackMs = 300;
    void fire()
    {
        if (m_then)
            std::exchange(m_then, nullptr)();
        deleteLater();
    }
    std::function<void()> m_then;
};

// Calls `then` once the widget's window is first on screen; a widget has no
// window to watch before it is first shown.
class OnFirstShow : public QObject {
public:
    OnFirstShow(QWidget* widget, std::function<void()> then) : QObject(widget), m_then(std::move(then))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_then) {
            new OnFirstExpose(static_cast<QWidget*>(watched)->windowHandle(), std::exchange(m_then, nullptr));
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    std::function<void()> m_then;
};
}

namespace {
int runShop(const Settings& settings)
{
    if (!Startup::createAll(settings, true))
        return 1;
    Form1->setMainWindowReady(false);
    // The day's backup waits for the main window, never the other way round.
    auto backup = std::make_unique<BackupOnStart>(settings, Form2, qApp);
    new OnFirstShow(Form2, [started = backup.get()] { started->start(); });
    SnapshotPreload* preload = DataModule3->preload();
    QObject::connect(preload, &SnapshotPreload::finished, Form1, [&settings] { openStartupData(settings); });
    Form1->show();
    // The reads take every core: begun before the splash is on screen, they
    // would hold it back on a large shop.
    new OnFirstExpose(Form1->windowHandle(), [preload] { preload->start(); });
    const int code = QApplication::exec();
    backup.reset(); // a backup under way is written to its end first
    Startup::destroyAll();
    return code;
}
}

int Startup::run(const Settings& settings)
{
    // Only closing the splash ends the program, not closing the last window shown.
    QApplication::setQuitOnLastWindowClosed(false);
    if (settings.exists())
        return runShop(settings);
    // A first start: the user makes the shop in the dialog, or cancels and nothing is made.
    if (!FirstStartDialog::setUp(settings.path()))
        return 0;
    const Settings made(settings.path());
    return runShop(made);
}
