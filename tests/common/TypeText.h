#pragma once
// Types any text into a widget, a key press and release per character.
// QTest::keyClicks takes Latin-1 only, and the shop's texts are Cyrillic.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        const int key = ch.isLetterOrNumber() && ch.unicode() < 128 ? ch.toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}
