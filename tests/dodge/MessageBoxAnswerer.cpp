/*
 * Polls every 5 ms from within the event loop that a modal box runs, records the visible message
 * box and presses the next planned answer, or Cancel once the list is used up. A box without that
 * button is rejected.
 */
#include "MessageBoxAnswerer.h"

#include <QAbstractButton>
#include <QApplication>

MessageBoxAnswerer::MessageBoxAnswerer(QList<QMessageBox::StandardButton> answers)
    : answers_(std::move(answers))
{
    poll_.setInterval(5);
    connect(&poll_, &QTimer::timeout, this, &MessageBoxAnswerer::answerOpenBox);
    poll_.start();
}

void MessageBoxAnswerer::answerOpenBox()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    seen.append({box->windowTitle(), box->text(), box->standardButtons(), box->icon()});

    const auto answer = answers_.isEmpty() ? QMessageBox::Cancel : answers_.takeFirst();
    if (QAbstractButton *button = box->button(answer))
        button->click();
    else
        box->reject();
}
