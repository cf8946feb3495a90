#pragma once
// Test hook: when the environment variable KOLVATUR_TEST_SHOWN_FILE names a
// file, the program creates it once its first window has shown, so a test
// that started the program waits for it to be up instead of sleeping.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

class ShownHook : public QObject {
public:
    static void install(QApplication& app)
    {
        const QString file = qEnvironmentVariable("KOLVATUR_TEST_SHOWN_FILE");
        if (!file.isEmpty())
            app.installEventFilter(new ShownHook(file, &app));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            qApp->removeEventFilter(this);
            QFile(m_file).open(QIODevice::WriteOnly);
        }
        return false;
    }

private:
    ShownHook(const QString& file, QObject* parent) : QObject(parent), m_file(file) {}
    QString m_file;
};
