#include "AutoBackup.h"

#include "BackupArchive.h"
#include "DatabaseError.h"
#include "Settings.h"
#include "SqlText.h"
#include "StoreBackup.h"
#include "StoreCheck.h"
#include "Unit3.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace {
const QString source = QStringLiteral("Automatic backup");

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Held while one program makes the day's backup; false when another holds it.
class BackupLock {
public:
    virtual ~BackupLock() = default;
    virtual bool taken() const = 0;
};

// SQLite stores: a lock file in the backup folder, which every workstation
// backing up these stores writes into. The system drops it with its process,
// so a crash leaves no stale lock.
class FolderLock : public BackupLock {
public:
    explicit FolderLock(const QString& folder)
    {
        const QString file = AutoBackup::lockFile(folder);
        m_fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            throw DatabaseError(source, QStringLiteral("Cannot write into the folder %1: %2")
                                            .arg(shown(folder), QString::fromLocal8Bit(std::strerror(errno))));
        m_taken = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~FolderLock() override { ::close(m_fd); }
    bool taken() const override { return m_taken; }

private:
    int m_fd = -1;
    bool m_taken = false;
};

// A server's stores: the server's advisory lock on the shop's database. Each
// workstation may keep its backups in a folder of its own, where a lock file
// would not be seen by the others; the server is the one place all of them
// share, and it drops the lock with the session.
class ServerLock : public BackupLock {
public:
    explicit ServerLock(const ConnectionParams& shop)
        : m_connection(QStringLiteral("auto-backup-") + QUuid::createUuid().toString(QUuid::WithoutBraces), shop,
                       StoreSchema::shop())
    {
        m_connection.open();
        QSqlQuery q(m_connection.database());
        if (!q.exec(QStringLiteral("SELECT pg_try_advisory_lock(%1)").arg(AutoBackup::serverLockKey)) || !q.next())
            throw DatabaseError(source, SqlText::errorText(q.lastError()));
        m_taken = q.value(0).toBool();
    }
    bool taken() const override { return m_taken; }

private:
    Connection m_connection;
    bool m_taken = false;
};
}

QString AutoBackup::lockFile(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral(".kolvatur-backup.lock"));
}

AutoBackup::AutoBackup(const Settings& settings)
    : m_folder(settings), m_keep(settings.value(QLatin1String(Settings::AutoBackupKeep)).trimmed()),
      m_configuration(settings.path()), m_shop(shopStoreParams(settings)), m_cars(carStoreParams(settings))
{
}

int AutoBackup::keep() const
{
    if (m_keep.isEmpty())
        return defaultKeep;
    bool ok = false;
    const int count = m_keep.toInt(&ok);
    if (!ok || count < 1)
        throw DatabaseError(source, QStringLiteral("%1 in %2 is \"%3\", not a number of backups to keep (1 or more); "
                                                   "no backup was made or deleted")
                                        .arg(QLatin1String(Settings::AutoBackupKeep), shown(m_configuration), m_keep));
    return count;
}

AutoBackup::Result AutoBackup::runIfDue(const QDateTime& now) const
{
    const int keeping = keep();
    if (!QDir().mkpath(m_folder.path()))
        throw DatabaseError(source, QStringLiteral("Cannot make the folder %1").arg(shown(m_folder.path())));
    std::unique_ptr<BackupLock> lock;
    if (m_shop.driver == QLatin1String("QSQLITE"))
        lock = std::make_unique<FolderLock>(m_folder.path());
    else
        lock = std::make_unique<ServerLock>(m_shop);
    if (!lock->taken())
        return {Outcome::Busy, {}, {}};
    // Looked at under the lock: whoever held it may just have made today's.
    if (m_folder.hasBackupOf(now.date()))
        return {Outcome::NotDue, {}, {}};
    const QString file = m_folder.fileFor(now);
    StoreBackup(m_shop, m_cars).backup(file);
    if (m_shop.driver == QLatin1String("QSQLITE"))
        requireWholeCopies(file);
    return {Outcome::Made, file, removeBeyondKeep(keeping)};
}

// A SQLite store damaged where the day's work never reads is copied as it
// is; its backup must not push the good ones out. (pg_dump fails by itself
// on a table the server cannot read.)
void AutoBackup::requireWholeCopies(const QString& file) const
{
    const BackupArchive::Contents contents = BackupArchive::read(file, m_shop.driver);
    QTemporaryDir scratch(QDir(m_folder.path()).filePath(QStringLiteral(".check-XXXXXX")));
    if (!scratch.isValid())
        throw DatabaseError(source, QStringLiteral("Cannot check the backup %1: %2").arg(shown(file), scratch.errorString()));
    for (const auto& [name, schema] : {std::pair{QStringLiteral("shop"), &StoreSchema::shop()},
                                       std::pair{QStringLiteral("cars"), &StoreSchema::cars()}}) {
        const QString copy = scratch.filePath(name);
        BackupArchive::extract(contents, BackupArchive::payload(contents, name, file), copy);
        const QStringList damage = StoreCheck::damage(ConnectionParams::sqliteFile(copy), *schema);
        if (!damage.isEmpty()) {
            QFile::remove(file);
            throw DatabaseError(source, QStringLiteral("The %1 store is damaged (%2): its backup was not kept and no older "
                                                       "backup was deleted; \"kolvatur-admin check\" shows the damage")
                                            .arg(name, damage.join(QLatin1String("; "))));
        }
    }
}

QStringList AutoBackup::removeBeyondKeep(int keep) const
{
    QStringList removed;
    const std::vector<BackupFolder::Backup> backups = m_folder.backups();
    for (size_t i = size_t(keep); i < backups.size(); ++i) {
        QFile old(backups[i].path);
        if (!old.remove())
            throw DatabaseError(source, QStringLiteral("Cannot delete the old backup %1: %2").arg(shown(old.fileName()), old.errorString()));
        removed << backups[i].path;
    }
    return removed;
}
