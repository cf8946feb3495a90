/*
 * Delivers events through a catch block: an exception becomes an error box over the active window,
 * and the event is reported to its sender as not handled.
 */
#include "KolvaturApplication.h"

#include "MessageBoxes.h"

#include <exception>

KolvaturApplication::KolvaturApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KolvaturApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        MessageBoxes::showError(QString::fromUtf8(e.what()), activeWindow());
    } catch (...) {
        MessageBoxes::showError(QStringLiteral("Unknown error"), activeWindow());
    }
    return false;
}
