#pragma once
// The day's automatic backup, begun once the main window is on screen and
// made on a worker thread of its own: the shop works on meanwhile. A failure
// is shown once a day as a warning over the main window and stops nothing.
// Found as qApp's child "AutoBackup"; `done` tells when the backup has ended
// and its warning, if any, was closed.
#include "AutoBackup.h"

#include <QObject>
#include <QString>
#include <memory>

class QThread;
class QWidget;

class BackupOnStart : public QObject {
    Q_OBJECT
public:
    // Reads the settings now; the worker never touches them.
    BackupOnStart(const Settings& settings, QWidget* warningParent, QObject* parent = nullptr);
    // Waits for a backup under way: the program ends only once it is written.
    ~BackupOnStart() override;

    void start();

signals:
    void done();

private:
    void finish();

    AutoBackup m_backup;
    QWidget* m_warningParent;
    QThread* m_worker = nullptr;
    QString m_failure; // written by the worker, read once it has ended
};
