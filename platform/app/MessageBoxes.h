#pragma once
// The message boxes every window shows: real modal QMessageBox instances, built
// in one place so captions, icons and buttons are the same everywhere.
#include <QString>

class QWidget;

namespace MessageBoxes {
// A note or refusal: one OK button, the application's name as caption.
void showMessage(const QString& text, QWidget* parent = nullptr);
// A question: caption "Confirm", question icon, Yes and No; true only on Yes.
bool confirm(const QString& text, QWidget* parent = nullptr);
// The grid's and navigator's question before deleting a record; true on OK.
bool confirmDelete(QWidget* parent = nullptr);
// An error that ended a command: the error's own message, one OK button.
void showError(const QString& text, QWidget* parent = nullptr);
// Something the user should know that stops no work: warning icon, one OK button.
void showWarning(const QString& text, QWidget* parent = nullptr);
// An error while the program starts: caption "Application Error"; the caller exits.
void showStartupError(const QString& text);
}
