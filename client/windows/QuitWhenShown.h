#pragma once
// Kolvatur --quit-when-shown: ends the program with exit code 0 as soon as its
// main window has shown, so an installation can be checked through the whole
// start (configuration, stores, splash) with nobody at the screen.
#include <QObject>
#include <QString>

class QuitWhenShown : public QObject {
public:
    static constexpr const char* option = "--quit-when-shown";

    // Watches every window of the application for the one named windowName.
    QuitWhenShown(const QString& windowName, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_windowName;
};
