/*
 * Polls on a 10 ms timer for the active modal widget and deals with it from inside the event loop
 * that the modal window itself runs, so the test's blocked call can return. A message box is
 * recorded first and then clicked; another kind of modal widget goes to the dialog handler, if one
 * is set.
 */
#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>

ModalAnswerer::ModalAnswerer(QMessageBox::StandardButton answer, QObject* parent)
    : QObject(parent), m_answer(answer)
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

QStringList ModalAnswerer::texts() const
{
    QStringList out;
    for (const Box& b : m_boxes)
        out << b.text;
    return out;
}

void ModalAnswerer::clear()
{
    m_boxes.clear();
    m_queued.clear();
    m_missed = 0;
}

void ModalAnswerer::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // A window may still be visible for a moment after it was answered.
    if (!modal || !modal->isVisible() || modal == m_answering)
        return;
    // Remembered before answering, so a poll that finds the same window still open doesn't answer
    // it twice. The QPointer turns null once the window is destroyed.
    m_answering = modal;
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        answer(box);
    else if (m_dialogHandler)
        m_dialogHandler(modal);
}

// What Escape would press: the box's escape button, else its No or Cancel,
// else its only button.
QAbstractButton* ModalAnswerer::refusingButton(QMessageBox* box)
{
    if (box->escapeButton())
        return box->escapeButton();
    for (QAbstractButton* b : box->buttons()) {
        const auto role = box->buttonRole(b);
        if (role == QMessageBox::RejectRole || role == QMessageBox::NoRole)
            return b;
    }
    return box->buttons().value(0);
}

void ModalAnswerer::answer(QMessageBox* box)
{
    m_boxes << Box{box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
    // A queued answer is used up even when the box lacks that button.
    const QMessageBox::StandardButton wanted = m_queued.isEmpty() ? m_answer : m_queued.takeFirst();
    QAbstractButton* button = box->button(wanted);
    if (!button) {
        ++m_missed;
        button = refusingButton(box);
    }
    if (button)
        button->click();
}
