#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// Answers every message box that opens while it lives: records its text and icon and
// presses OK, so a test can go through the game's modal boxes.
class ModalAnswerer : public QObject
{
public:
    ModalAnswerer()
    {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts.append(box->text());
            icons.append(box->icon());
            box->button(QMessageBox::Ok)->click();
        });
        timer_.start();
    }

    QStringList texts;
    QList<QMessageBox::Icon> icons;

private:
    QTimer timer_;
};
