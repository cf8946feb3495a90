#pragma once
// Where Qt calls a data-aware control (a signal, a model method, an event), an
// error of the data layer ends there: it is shown in the application's error
// box, and the caller puts the control back in step with its dataset. No
// exception may travel on through Qt's own code.
#include "MessageBoxes.h"

#include <exception>
#include <utility>

class QWidget;

namespace ControlErrors {
// Runs action; true when it ran through, false when it failed and was reported.
template <typename Action>
bool guard(QWidget* parent, Action&& action)
{
    try {
        std::forward<Action>(action)();
        return true;
    } catch (const std::exception& e) {
        MessageBoxes::showError(QString::fromUtf8(e.what()), parent);
    } catch (...) {
        MessageBoxes::showError(QStringLiteral("Unknown error"), parent);
    }
    return false;
}
}
