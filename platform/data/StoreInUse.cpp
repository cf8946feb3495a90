/*
 * Takes a non-blocking flock on a mark file beside an SQLite store and keeps it for the object's
 * lifetime. The constructor opens the mark, locks it shared or exclusive, and for a shared holder
 * then looks for the switch record; the destructor closes the descriptor, which releases the lock.
 * m_fd stays -1 where no lock is held: for another driver, or a mark that was skipped.
 */
#include "StoreInUse.h"

#include "DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The mark, made if missing; one made by another login may not be writable
// for this one, and a lock needs no more than a read-only handle.
int openMark(const QString& mark)
{
    const QByteArray name = QFile::encodeName(mark);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0 || (errno != EACCES && errno != EROFS && errno != EPERM))
        return fd;
    // errno is now this call's own. In a read-only folder without a mark the first open fails with
    // EACCES or EROFS and this one with ENOENT, which is how the constructor knows that no mark
    // can be made.
    return ::open(name.constData(), O_RDONLY | O_CLOEXEC);
}
}

QString StoreInUse::markFile(const QString& storeFile)
{
    return QFileInfo(storeFile).absoluteFilePath() + QStringLiteral(".inuse");
}

QString StoreInUse::switchRecord(const QString& storeFile)
{
    return QFileInfo(storeFile).absoluteFilePath() + QStringLiteral(".restore-switch");
}

StoreInUse::StoreInUse(const QString& source, const ConnectionParams& store, Mode mode)
{
    if (store.driver != QLatin1String("QSQLITE"))
        return;
    const QString mark = markFile(store.database);
    const QString shown = QDir::toNativeSeparators(QFileInfo(store.database).absoluteFilePath());
    if (!QDir().mkpath(QFileInfo(mark).absolutePath()) && mode == Mode::Exclusive)
        throw DatabaseError(source, QStringLiteral("Cannot create the folder %1").arg(QFileInfo(mark).absolutePath()));
    m_fd = openMark(mark);
    if (m_fd < 0) {
        // Saved at once, as building the message may change errno.
        const int error = errno;
        if (mode == Mode::Shared && error == ENOENT)
            return;
        throw DatabaseError(source, QStringLiteral("Cannot open %1: %2").arg(QDir::toNativeSeparators(mark), systemError(error)));
    }
    if (::flock(m_fd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        const int error = errno;
        ::close(m_fd);
        // A constructor that throws gets no destructor call, so the descriptor is closed by hand
        // on each failing path.
        m_fd = -1;
        if (error != EWOULDBLOCK)
            throw DatabaseError(source, QStringLiteral("Cannot lock %1: %2").arg(QDir::toNativeSeparators(mark), systemError(error)));
        if (mode == Mode::Shared)
            throw DatabaseError(source, QStringLiteral("The store %1 is being restored; start Kolvatur again when the restore has ended").arg(shown));
        throw DatabaseError(source, QStringLiteral("Close Kolvatur on every workstation before restoring: the store %1 is open; no store was changed").arg(shown));
    }
    // Looked for only under the lock: a running restore would hold it exclusively, so a record
    // seen here was left by one that ended early. An exclusive holder passes, or the restore could
    // not be run again.
    if (mode == Mode::Shared && QFileInfo::exists(switchRecord(store.database))) {
        ::close(m_fd);
        m_fd = -1;
        throw DatabaseError(source, QStringLiteral("A restore of the store %1 was interrupted before both stores were switched; "
                                                   "run \"kolvatur-admin restore\" again to finish it").arg(shown));
    }
}

StoreInUse::~StoreInUse()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
