#pragma once
// The application object: an error escaping any event handler ends only that
// command; it is shown in the error box and the event loop goes on.
#include <QApplication>

class KolvaturApplication : public QApplication {
    Q_OBJECT
public:
    KolvaturApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
