#include "StoreBackup.h"

#include "BackupArchive.h"
#include "DatabaseError.h"
#include "ServerBackup.h"
#include "Settings.h"
#include "StoreInUse.h"
#include "Unit3.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>

#include <filesystem>
#include <vector>

namespace {
const QString backupSource = QStringLiteral("Backup");
const QString restoreSource = QStringLiteral("Restore");

// The stores in the order the archive holds them.
struct StoreEntry {
    QString name;
    ConnectionParams params;
    StoreSchema schema;
};

std::vector<StoreEntry> entries(const ConnectionParams& shop, const ConnectionParams& cars)
{
    return {{QStringLiteral("shop"), shop, StoreSchema::shop()}, {QStringLiteral("cars"), cars, StoreSchema::cars()}};
}

class SqliteFile {
public:
    SqliteFile(const QString& source, const QString& path, int flags) : m_source(source)
    {
        const QByteArray name = QFile::encodeName(path);
        if (sqlite3_open_v2(name.constData(), &m_db, flags, nullptr) != SQLITE_OK)
            fail(QStringLiteral("Cannot open %1").arg(QDir::toNativeSeparators(path)));
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~SqliteFile() { sqlite3_close(m_db); }
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    sqlite3* handle() const { return m_db; }

    // The first column of every row the statement returns.
    QStringList column(const char* sql) const
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            fail(QString());
        QStringList values;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            fail(QString());
        return values;
    }

    [[noreturn]] void fail(const QString& what) const
    {
        const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        throw DatabaseError(m_source, what.isEmpty() ? reason : what + QStringLiteral(": ") + reason);
    }

private:
    QString m_source;
    sqlite3* m_db = nullptr;
};

// Copies the store with SQLite's online backup in a single step: one read
// transaction, so the copy is one committed state however others write.
void copyStore(const QString& from, const QString& to)
{
    if (!QFileInfo(from).isFile())
        throw DatabaseError(backupSource, QStringLiteral("The store %1 does not exist").arg(QDir::toNativeSeparators(from)));
    SqliteFile source(backupSource, from, SQLITE_OPEN_READONLY);
    SqliteFile target(backupSource, to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup* copy = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!copy)
        target.fail(QStringLiteral("Cannot copy %1").arg(QDir::toNativeSeparators(from)));
    int rc;
    // A writer holding its lock makes the step busy; it lets go within moments.
    for (int tries = 0; (rc = sqlite3_backup_step(copy, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED; ++tries) {
        if (tries == 200)
            break;
        QThread::msleep(50);
    }
    sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE)
        throw DatabaseError(backupSource, QStringLiteral("Cannot copy %1: %2")
                                              .arg(QDir::toNativeSeparators(from), QString::fromUtf8(sqlite3_errstr(rc))));
}

// The rebuilt store must be sound and hold every table the program opens.
void verify(const StoreEntry& store, const QString& path)
{
    {
        SqliteFile db(restoreSource, path, SQLITE_OPEN_READONLY);
        const QStringList check = db.column("PRAGMA integrity_check");
        if (check != QStringList{QStringLiteral("ok")})
            throw DatabaseError(restoreSource, QStringLiteral("The backup's %1 store is damaged: %2").arg(store.name, check.join(QLatin1String("; "))));
    }
    const QString name = QStringLiteral("restore-check-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        Connection check(name, ConnectionParams::sqliteFile(path), store.schema);
        check.open(); // throws naming the missing table
        check.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// A store left with a hot journal by a crashed writer would replay it onto
// the restored file under the same name: reading it once settles it first.
void settleJournal(const QString& path)
{
    if (!QFileInfo::exists(path + QStringLiteral("-journal")))
        return;
    SqliteFile db(restoreSource, path, SQLITE_OPEN_READWRITE);
    db.column("SELECT count(*) FROM sqlite_master");
}

void switchTo(const QString& rebuilt, const QString& store)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(rebuilt.toStdU16String()), std::filesystem::path(store.toStdU16String()), error);
    if (error)
        throw DatabaseError(restoreSource, QStringLiteral("Cannot replace %1: %2")
                                               .arg(QDir::toNativeSeparators(store), QString::fromStdString(error.message())));
}
}

StoreBackup::StoreBackup(ConnectionParams shop, ConnectionParams cars) : m_shop(std::move(shop)), m_cars(std::move(cars)) {}

StoreBackup::StoreBackup(const Settings& settings) : StoreBackup(shopStoreParams(settings), carStoreParams(settings)) {}

bool StoreBackup::onServer() const
{
    return m_shop.driver != QLatin1String("QSQLITE");
}

void StoreBackup::backup(const QString& file, const Progress& progress) const
{
    if (onServer())
        return ServerBackup(m_shop, m_cars).backup(file, progress);
    BackupArchive::Steps steps(progress, backupSteps);
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw DatabaseError(backupSource, QStringLiteral("Cannot make a temporary folder: %1").arg(scratch.errorString()));
    std::vector<std::pair<QString, QString>> copies;
    for (const StoreEntry& store : entries(m_shop, m_cars)) {
        copies.emplace_back(store.name, scratch.filePath(store.name));
        copyStore(store.params.database, copies.back().second);
        steps.next();
    }
    BackupArchive::write(file, {}, m_shop.driver, copies);
    steps.next();
}

void StoreBackup::restore(const QString& file, const Progress& progress) const
{
    if (onServer())
        return ServerBackup(m_shop, m_cars).restore(file, progress);
    BackupArchive::Steps steps(progress, restoreSteps);
    const BackupArchive::Contents archive = BackupArchive::read(file, m_shop.driver);
    // A running Kolvatur would go on writing into the store it opened, which
    // the switch puts aside: its lines would be lost. None may start meanwhile.
    const StoreInUse alone(restoreSource, m_shop, StoreInUse::Mode::Exclusive);
    steps.next();
    // Rebuilt beside each store, on its file system, so the switch is a rename.
    std::vector<QString> rebuilt;
    const auto removeRebuilt = [&rebuilt] {
        for (const QString& path : rebuilt)
            QFile::remove(path);
    };
    try {
        for (const StoreEntry& store : entries(m_shop, m_cars)) {
            const QFileInfo target(store.params.database);
            if (!QDir().mkpath(target.absolutePath()))
                throw DatabaseError(restoreSource, QStringLiteral("Cannot create the folder %1").arg(target.absolutePath()));
            const QString path = target.absoluteFilePath() + QStringLiteral(".restoring");
            rebuilt.push_back(path);
            BackupArchive::extract(file, BackupArchive::payload(archive, store.name, file), path);
            verify(store, path);
            steps.next();
        }
        for (const StoreEntry& store : entries(m_shop, m_cars))
            settleJournal(QFileInfo(store.params.database).absoluteFilePath());
    } catch (...) {
        removeRebuilt();
        throw;
    }
    switchAll(rebuilt);
    steps.next();
}

// Each store is switched by one rename; should the second fail, the first is
// put back from a copy, so the two stores never come from different times.
void StoreBackup::switchAll(const std::vector<QString>& rebuilt) const
{
    std::vector<QString> targets;
    std::vector<QString> saved;
    for (const StoreEntry& store : entries(m_shop, m_cars)) {
        targets.push_back(QFileInfo(store.params.database).absoluteFilePath());
        saved.push_back(QFileInfo::exists(targets.back()) ? targets.back() + QStringLiteral(".before-restore") : QString());
    }
    const auto cleanUp = [&] {
        for (const std::vector<QString>* files : {&std::as_const(saved), &rebuilt})
            for (const QString& path : *files)
                if (!path.isEmpty())
                    QFile::remove(path);
    };
    size_t switched = 0;
    try {
        for (size_t i = 0; i < targets.size(); ++i)
            if (!saved[i].isEmpty()) {
                QFile::remove(saved[i]);
                copyStore(targets[i], saved[i]);
            }
        for (; switched < targets.size(); ++switched)
            switchTo(rebuilt[switched], targets[switched]);
    } catch (...) {
        for (size_t i = 0; i < switched; ++i)
            if (!saved[i].isEmpty())
                switchTo(saved[i], targets[i]);
        cleanUp();
        throw;
    }
    cleanUp();
}
