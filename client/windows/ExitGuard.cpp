/*
 * Filters Close events: pending changes are posted first, and a failure keeps the window open with
 * a message.
 */
#include "ExitGuard.h"

#include "MessageBoxes.h"
#include "Unit3.h"

#include <QEvent>
#include <exception>

ExitGuard::ExitGuard(TDataModule3* dataModule, QObject* parent) : QObject(parent), m_dataModule(dataModule) {}

bool ExitGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Close || !m_dataModule)
        return QObject::eventFilter(watched, event);
    try {
        m_dataModule->postPendingChanges();
    } catch (const std::exception& e) {
        MessageBoxes::showError(QStringLiteral("Изменения не сохранены: %1\n\nИсправьте их или отмените клавишей Esc, затем закройте программу.")
                                    .arg(QString::fromUtf8(e.what())));
        // Returning true keeps the event from the window's own closeEvent, where TForm1 would
        // quit; ignore() makes close() return false.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
