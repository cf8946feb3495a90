#pragma once
// Answers the modal message boxes a test provokes: a timer polls for the
// active modal widget, records each box's caption, text and icon, and presses
// the chosen standard button (queued answers first, then the default answer).
// Other modal windows (a password dialog) go to a handler the test sets.
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    explicit ModalAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok, QObject* parent = nullptr);

    void setAnswer(QMessageBox::StandardButton answer) { m_answer = answer; }
    // Answers for the next boxes, in order; the default answer after them.
    void queueAnswer(QMessageBox::StandardButton answer) { m_queued << answer; }

    const QList<Box>& boxes() const { return m_boxes; }
    int count() const { return int(m_boxes.size()); }
    QStringList texts() const;
    QString lastText() const { return m_boxes.isEmpty() ? QString() : m_boxes.last().text; }
    QString lastTitle() const { return m_boxes.isEmpty() ? QString() : m_boxes.last().title; }
    // Boxes that lacked the button we meant to press; they were closed as Escape would close them.
    int missedAnswers() const { return m_missed; }
    void clear();
    // Called once for each modal window that is not a message box; it must close it.
    void setDialogHandler(std::function<void(QWidget*)> handler) { m_dialogHandler = std::move(handler); }

private:
    void poll();
    void answer(QMessageBox* box);
    static QAbstractButton* refusingButton(QMessageBox* box);

    QTimer m_timer;
    QMessageBox::StandardButton m_answer;
    QList<QMessageBox::StandardButton> m_queued;
    QList<Box> m_boxes;
    std::function<void(QWidget*)> m_dialogHandler;
    QPointer<QWidget> m_answering;
    int m_missed = 0;
};
