/*
 * Runs the automatic backup, if one is due, on a worker thread, and warns the clerk when it fails.
 * When the thread ends, finish() runs on this object's own thread and emits done() whether or not
 * the backup succeeded. m_failure needs no lock: the worker writes it, and finish() reads it only
 * after the worker has ended.
 */
#include "BackupOnStart.h"

#include "MessageBoxes.h"
#include "BackupWarningDay.h"

#include <QDate>
#include <QDir>
#include <QThread>

BackupOnStart::BackupOnStart(const Settings& settings, QWidget* warningParent, QObject* parent)
    : QObject(parent), m_backup(settings), m_warningParent(warningParent)
{
    setObjectName(QStringLiteral("AutoBackup"));
}

BackupOnStart::~BackupOnStart()
{
    if (m_worker) {
        // The worker uses members of this object, so destruction waits until a running backup is
        // over.
        m_worker->wait();
        delete m_worker;
    }
}

void BackupOnStart::start()
{
    // m_worker is not reset after a run, so each object runs the backup once.
    if (m_worker)
        return;
    m_worker = QThread::create([this] {
        try {
            m_backup.runIfDue();
        } catch (const std::exception& e) {
            // An exception leaving the thread's function would end the whole program.
            m_failure = QString::fromUtf8(e.what());
        }
    });
    connect(m_worker, &QThread::finished, this, &BackupOnStart::finish);
    // The clerk's work comes first.
    m_worker->start(QThread::LowPriority);
}

void BackupOnStart::finish()
{
    const QDate today = QDate::currentDate();
    if (!m_failure.isEmpty() && !BackupWarningDay::warnedOn(today)) {
        // The day is noted before the box is shown, not after the clerk closes it.
        BackupWarningDay::remember(today);
        MessageBoxes::showWarning(QStringLiteral("Автоматическая резервная копия не сделана в папке %1: %2\n\n"
                                                 "Работа продолжается. Сообщите администратору; это предупреждение "
                                                 "сегодня больше не появится.")
                                      .arg(QDir::toNativeSeparators(m_backup.folder().path()), m_failure),
                                  m_warningParent);
    }
    emit done();
}
