/*
 * Every public function picks an icon, caption, text and button set and passes them to one shared
 * routine, which shows the box and waits for the answer. The two questions turn the pressed button
 * into a bool; the others ignore it.
 */
#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace {
int run(QMessageBox::Icon icon, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton, QWidget* parent)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    // Every box blocks the whole program, not only its parent window.
    box.setWindowModality(Qt::ApplicationModal);
    // Runs a nested event loop, so the caller waits here while timers and other events go on being
    // handled. The result is the pressed standard button's value.
    return box.exec();
}

QString applicationCaption()
{
    return QGuiApplication::applicationDisplayName();
}
}

void MessageBoxes::showMessage(const QString& text, QWidget* parent)
{
    run(QMessageBox::NoIcon, applicationCaption(), text, QMessageBox::Ok, QMessageBox::Ok, parent);
}

bool MessageBoxes::confirm(const QString& text, QWidget* parent)
{
    // Enter answers Yes, the default button, while Escape counts as No and gives false.
    return run(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::Yes, parent)
        == QMessageBox::Yes;
}

bool MessageBoxes::confirmDelete(QWidget* parent)
{
    // Ok is the default, so Enter alone confirms the deletion; Escape acts as Cancel.
    return run(QMessageBox::Question, QStringLiteral("Confirm"), QStringLiteral("Delete record?"),
               QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent)
        == QMessageBox::Ok;
}

void MessageBoxes::showError(const QString& text, QWidget* parent)
{
    run(QMessageBox::Critical, applicationCaption(), text, QMessageBox::Ok, QMessageBox::Ok, parent);
}

void MessageBoxes::showWarning(const QString& text, QWidget* parent)
{
    run(QMessageBox::Warning, applicationCaption(), text, QMessageBox::Ok, QMessageBox::Ok, parent);
}

void MessageBoxes::showStartupError(const QString& text)
{
    run(QMessageBox::Critical, QStringLiteral("Application Error"), text, QMessageBox::Ok, QMessageBox::Ok, nullptr);
}
