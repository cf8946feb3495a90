#pragma once

// Answers the modal message boxes a test provokes, in order, and records what
// each box showed, so a test can drive the game through its game-over boxes.

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QTimer>

class MessageBoxAnswerer : public QObject
{
public:
    struct Seen
    {
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
    };

    // Boxes beyond the planned answers are recorded and cancelled.
    explicit MessageBoxAnswerer(QList<QMessageBox::StandardButton> answers);

    QList<Seen> seen;

private:
    void answerOpenBox();

    QList<QMessageBox::StandardButton> answers_;
    QTimer poll_;
};
