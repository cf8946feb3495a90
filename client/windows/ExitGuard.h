#pragma once
// Stands before the end of the program: closing the splash (every exit does)
// first writes the changes still pending in the data module. One that cannot
// be written is reported and the program stays open, so nothing typed is lost
// without the clerk knowing; Escape on it, then exit, drops it on purpose.
#include <QObject>
#include <QPointer>

class TDataModule3;

class ExitGuard : public QObject {
    Q_OBJECT
public:
    ExitGuard(TDataModule3* dataModule, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<TDataModule3> m_dataModule;
};
