/*
 * Waits as an application-wide event filter for the named top-level window's Show event, then
 * queues exit code 0.
 */
#include "QuitWhenShown.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

QuitWhenShown::QuitWhenShown(const QString& windowName, QObject* parent)
    : QObject(parent), m_windowName(windowName)
{
}

bool QuitWhenShown::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType() && watched->objectName() == m_windowName
        && static_cast<QWidget*>(watched)->isWindow()) {
        // Quit from the event loop, once this show has been handled.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        // Removed at once, so a second show queues no second exit.
        qApp->removeEventFilter(this);
    }
    return false;
}
