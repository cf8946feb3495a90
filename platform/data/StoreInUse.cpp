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

QString StoreInUse::markFile(const QString& storeFile)
{
    return QFileInfo(storeFile).absoluteFilePath() + QStringLiteral(".inuse");
}

StoreInUse::StoreInUse(const QString& source, const ConnectionParams& store, Mode mode)
{
    if (store.driver != QLatin1String("QSQLITE"))
        return;
    const QString mark = markFile(store.database);
    const QString shown = QDir::toNativeSeparators(QFileInfo(store.database).absoluteFilePath());
    if (mode == Mode::Exclusive && !QDir().mkpath(QFileInfo(mark).absolutePath()))
        throw DatabaseError(source, QStringLiteral("Cannot create the folder %1").arg(QFileInfo(mark).absolutePath()));
    m_fd = ::open(QFile::encodeName(mark).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        if (mode == Mode::Shared)
            return;
        throw DatabaseError(source, QStringLiteral("Cannot open %1: %2").arg(QDir::toNativeSeparators(mark), QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (::flock(m_fd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0)
        return;
    const int error = errno;
    ::close(m_fd);
    m_fd = -1;
    if (error != EWOULDBLOCK)
        throw DatabaseError(source, QStringLiteral("Cannot lock %1: %2").arg(QDir::toNativeSeparators(mark), QString::fromLocal8Bit(std::strerror(error))));
    if (mode == Mode::Shared)
        throw DatabaseError(source, QStringLiteral("The store %1 is being restored; start Kolvatur again when the restore has ended").arg(shown));
    throw DatabaseError(source, QStringLiteral("Close Kolvatur on every workstation before restoring: the store %1 is open; no store was changed").arg(shown));
}

StoreInUse::~StoreInUse()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
