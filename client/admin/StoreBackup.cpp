#include "StoreBackup.h"

#include "BackupArchive.h"
#include "DatabaseError.h"
#include "DiskSpace.h"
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

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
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

    // Runs a statement that returns no rows.
    void exec(const char* sql) const
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(QString());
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

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A store open for a backup, in a read transaction begun before either
// store is copied: writers wait, so both copies come from one moment (a
// client is always committed before a car of his can be).
std::unique_ptr<SqliteFile> openForCopy(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw DatabaseError(backupSource, QStringLiteral("The store %1 does not exist").arg(shown(path)));
    // Opened for writing where the file allows it, though only read: the
    // journal of a writer killed mid-transaction is rolled back only by a
    // connection that may write, and a read-only one is refused the store.
    auto source = std::make_unique<SqliteFile>(backupSource, path, SQLITE_OPEN_READWRITE);
    // A busy writer can outlast the busy timeout's own retries; it lets go within moments.
    for (int tries = 0;; ++tries) {
        source->exec("BEGIN");
        const int rc = sqlite3_exec(source->handle(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return source;
        const QString reason = QString::fromUtf8(sqlite3_errmsg(source->handle()));
        source->exec("ROLLBACK");
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || tries == 20)
            throw DatabaseError(backupSource, QStringLiteral("Cannot read %1: %2").arg(shown(path), reason));
        QThread::msleep(50);
    }
}

// Copies the store with SQLite's online backup in a single step, inside the
// source's read transaction.
void copyStore(const SqliteFile& source, const QString& from, const QString& to)
{
    SqliteFile target(backupSource, to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup* copy = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!copy)
        target.fail(QStringLiteral("Cannot copy %1").arg(shown(from)));
    const int rc = sqlite3_backup_step(copy, -1);
    sqlite3_backup_finish(copy);
    // The copy goes to the temporary folder first: its disk, not the store's, ran out.
    if (rc == SQLITE_FULL)
        throw DatabaseError(backupSource, QStringLiteral("%1: the copies of the stores did not fit in this temporary folder, so no backup "
                                                         "was written; point TMPDIR at a folder with room (%2)")
                                              .arg(DiskSpace::full(QDir::tempPath()), QString::fromUtf8(sqlite3_errstr(rc))));
    if (rc != SQLITE_DONE)
        throw DatabaseError(backupSource, QStringLiteral("Cannot copy %1: %2").arg(shown(from), QString::fromUtf8(sqlite3_errstr(rc))));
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

// Every car must belong to a client of the shop store beside it: a car
// without one would go to the next client numbered.
void verifyCarOwners(const QString& shop, const QString& cars)
{
    SqliteFile db(restoreSource, shop, SQLITE_OPEN_READONLY);
    sqlite3_stmt* attach = nullptr;
    const QByteArray carsName = QFile::encodeName(cars);
    if (sqlite3_prepare_v2(db.handle(), "ATTACH DATABASE ?1 AS cars", -1, &attach, nullptr) != SQLITE_OK)
        db.fail(QString());
    sqlite3_bind_text(attach, 1, carsName.constData(), int(carsName.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(attach);
    sqlite3_finalize(attach);
    if (rc != SQLITE_DONE)
        db.fail(QString());
    const QString strays = db.column("SELECT count(*) FROM cars.kolvaturParadox "
                                     "WHERE IdCust NOT IN (SELECT Idcust FROM main.customer)").value(0);
    if (strays != QLatin1String("0"))
        throw DatabaseError(restoreSource, QStringLiteral("The backup's car store holds %1 cars of clients its shop store does not have; "
                                                          "no store was changed").arg(strays));
}

// Makes the rebuilt file, empty, with the live store's mode and owner: another
// login that used the store must still be able to, and no one else may read it.
void keepModeAndOwner(const QString& live, const QString& rebuilt)
{
    const QByteArray name = QFile::encodeName(rebuilt);
    QFile made(rebuilt);
    if (!made.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DatabaseError(restoreSource, QStringLiteral("Cannot write %1: %2").arg(shown(rebuilt), made.errorString()));
    made.close();
    struct stat was{};
    if (::stat(QFile::encodeName(live).constData(), &was) != 0)
        return;
    if (::chmod(name.constData(), was.st_mode & 07777) != 0
        || ((was.st_uid != ::geteuid() || was.st_gid != ::getegid()) && ::chown(name.constData(), was.st_uid, was.st_gid) != 0))
        throw DatabaseError(restoreSource, QStringLiteral("Cannot give %1 the mode and owner of %2: %3; no store was changed")
                                               .arg(shown(rebuilt), shown(live), QString::fromLocal8Bit(std::strerror(errno))));
}

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

void renameFile(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(fsPath(from), fsPath(to), error);
    if (error)
        throw DatabaseError(restoreSource, QStringLiteral("Cannot rename %1 to %2: %3")
                                               .arg(shown(from), shown(to), QString::fromStdString(error.message())));
}

// Renames and removals in the file's folder are on the disk once this returns.
void syncFolderOf(const QString& file)
{
    const QString folder = QFileInfo(file).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw DatabaseError(restoreSource, QStringLiteral("Cannot sync the folder %1: %2").arg(shown(folder), QString::fromLocal8Bit(std::strerror(error))));
}

// SQLite's own exclusive lock on a live store, held across the switch: no
// program that opened it, with our lock or without, is writing it then. A
// crashed writer's journal is rolled back by taking it, before the switch.
class WritersOut {
public:
    WritersOut(const QString& path) : m_db(restoreSource, path, SQLITE_OPEN_READWRITE)
    {
        if (sqlite3_exec(m_db.handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DatabaseError(restoreSource, QStringLiteral("Another program is writing to the store %1 (%2); "
                                                              "close it and restore again; no store was changed")
                                                   .arg(shown(path), QString::fromUtf8(sqlite3_errmsg(m_db.handle()))));
        // A journal still there now is one SQLite found nothing to roll back
        // from (a writer killed before it wrote its header): no one else can
        // hold it while we hold the lock, so it goes before it could sit
        // beside the restored store.
        const QString journal = path + QStringLiteral("-journal");
        if (QFileInfo::exists(journal)) {
            if (!QFile::remove(journal))
                throw DatabaseError(restoreSource, QStringLiteral("Cannot remove %1, a journal left by a program that stopped while writing; "
                                                                  "no store was changed").arg(shown(journal)));
            syncFolderOf(path);
        }
        if (QFileInfo::exists(path + QStringLiteral("-wal")))
            throw DatabaseError(restoreSource, QStringLiteral("The store %1 has a journal %2 that SQLite did not settle; "
                                                              "no store was changed").arg(shown(path), shown(path + QStringLiteral("-wal"))));
    }

private:
    SqliteFile m_db;
};

// One store's part in a switch: the live file, its rebuilt successor, and
// the name the live file is put aside under until both are switched (empty
// when there was no live file).
}

struct StoreSwitch {
    QString target;
    QString rebuilt;
    QString saved;
};

namespace {

// The switch record names every file of the switch, so that a restore run
// after an interruption can finish it; Kolvatur refuses to start while it
// exists (see StoreInUse::switchRecord).
void writeRecord(const QString& record, const std::vector<StoreSwitch>& plan)
{
    QByteArray text;
    for (const StoreSwitch& s : plan)
        text += s.target.toUtf8() + '\t' + s.rebuilt.toUtf8() + '\t' + s.saved.toUtf8() + '\n';
    QFile out(record);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size() || !out.flush()
        || ::fsync(out.handle()) != 0) {
        const QString why = DiskSpace::ranOut(out) ? DiskSpace::full(QFileInfo(record).absolutePath())
                                                   : QStringLiteral("Cannot write %1: %2").arg(shown(record), out.errorString());
        throw DatabaseError(restoreSource, why + QStringLiteral("; no store was changed"));
    }
    out.close();
    syncFolderOf(record);
}

std::vector<StoreSwitch> readRecord(const QString& record)
{
    QFile in(record);
    if (!in.open(QIODevice::ReadOnly))
        throw DatabaseError(restoreSource, QStringLiteral("Cannot read %1: %2").arg(shown(record), in.errorString()));
    std::vector<StoreSwitch> plan;
    for (const QByteArray& line : in.readAll().split('\n')) {
        const QList<QByteArray> names = line.split('\t');
        if (names.size() == 3)
            plan.push_back({QString::fromUtf8(names[0]), QString::fromUtf8(names[1]), QString::fromUtf8(names[2])});
    }
    return plan;
}

// The new stores are on the disk under their names: the record and the old
// stores go.
void finishSwitch(const QString& record, const std::vector<StoreSwitch>& plan)
{
    for (const StoreSwitch& s : plan)
        syncFolderOf(s.target);
    QFile::remove(record);
    syncFolderOf(record);
    for (const StoreSwitch& s : plan)
        if (!s.saved.isEmpty())
            QFile::remove(s.saved);
}

// Switches each store that is not switched yet; the first rename an
// interruption left undone is done again.
void switchForward(const std::vector<StoreSwitch>& plan)
{
    for (const StoreSwitch& s : plan) {
        if (!QFileInfo::exists(s.rebuilt))
            continue;
        if (!s.saved.isEmpty() && QFileInfo::exists(s.target) && !QFileInfo::exists(s.saved))
            renameFile(s.target, s.saved);
        renameFile(s.rebuilt, s.target);
    }
}

// Puts back the stores of plan[0..last] from their saved files.
void switchBack(const std::vector<StoreSwitch>& plan, size_t last)
{
    for (size_t i = last + 1; i-- > 0;) {
        const StoreSwitch& s = plan[i];
        if (!s.saved.isEmpty() && QFileInfo::exists(s.saved))
            renameFile(s.saved, s.target);
        else if (s.saved.isEmpty() && i < last)
            renameFile(s.target, s.rebuilt);
    }
}
}

StoreBackup::StoreBackup(ConnectionParams shop, ConnectionParams cars) : m_shop(std::move(shop)), m_cars(std::move(cars)) {}

StoreBackup::StoreBackup(const Settings& settings) : StoreBackup(shopStoreParams(settings), carStoreParams(settings)) {}

bool StoreBackup::onServer() const
{
    return m_shop.driver != QLatin1String("QSQLITE");
}

QString StoreBackup::storeFileAt(const QString& file) const
{
    if (onServer())
        return {};
    const QFileInfo target(file);
    // The folder resolved, the name as given: a file not yet there has no other.
    const QString folder = QFileInfo(target.absolutePath()).canonicalFilePath();
    const QString named = QDir(folder.isEmpty() ? target.absolutePath() : folder).filePath(target.fileName());
    for (const StoreEntry& store : entries(m_shop, m_cars)) {
        const QFileInfo live(store.params.database);
        const QString liveFolder = QFileInfo(live.absolutePath()).canonicalFilePath();
        const QString base = QDir(liveFolder.isEmpty() ? live.absolutePath() : liveFolder).filePath(live.fileName());
        for (const char* side : {"", "-journal", "-wal", "-shm", ".inuse", ".restoring", ".before-restore", ".restore-switch"}) {
            const QString path = base + QLatin1String(side);
            std::error_code error;
            if (named == path || std::filesystem::equivalent(fsPath(file), fsPath(path), error))
                return shown(live.absoluteFilePath());
        }
    }
    return {};
}

void StoreBackup::backup(const QString& file, const Progress& progress) const
{
    const QString store = storeFileAt(file);
    if (!store.isEmpty())
        throw DatabaseError(backupSource, QStringLiteral("%1 is the store %2 or one of its files; write the backup under another name; nothing was written")
                                              .arg(shown(QFileInfo(file).absoluteFilePath()), store));
    if (onServer())
        return ServerBackup(m_shop, m_cars).backup(file, progress);
    BackupArchive::Steps steps(progress, backupSteps);
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw DatabaseError(backupSource, QStringLiteral("Cannot make a temporary folder: %1").arg(scratch.errorString()));
    std::vector<std::unique_ptr<SqliteFile>> sources;
    for (const StoreEntry& store : entries(m_shop, m_cars))
        sources.push_back(openForCopy(store.params.database));
    std::vector<std::pair<QString, QString>> copies;
    for (const StoreEntry& store : entries(m_shop, m_cars)) {
        copies.emplace_back(store.name, scratch.filePath(store.name));
        copyStore(*sources[copies.size() - 1], store.params.database, copies.back().second);
        steps.next();
    }
    sources.clear();
    BackupArchive::write(file, {}, m_shop.driver, copies);
    steps.next();
}

void StoreBackup::restore(const QString& file, const Progress& progress) const
{
    if (onServer())
        return ServerBackup(m_shop, m_cars).restore(file, progress);
    BackupArchive::Steps steps(progress, restoreSteps);
    const BackupArchive::Contents archive = BackupArchive::read(file, m_shop.driver);
    // A running Kolvatur or admin command would go on writing into the store
    // it opened, which the switch puts aside: its lines would be lost. None
    // may start meanwhile.
    const StoreInUse alone(restoreSource, m_shop, StoreInUse::Mode::Exclusive);
    finishInterruptedSwitch();
    steps.next();
    // Rebuilt beside each store, on its file system, so the switch is a rename.
    std::vector<StoreSwitch> plan;
    try {
        for (const StoreEntry& store : entries(m_shop, m_cars)) {
            const QFileInfo target(store.params.database);
            if (!QDir().mkpath(target.absolutePath()))
                throw DatabaseError(restoreSource, QStringLiteral("Cannot create the folder %1").arg(target.absolutePath()));
            const QString live = target.absoluteFilePath();
            plan.push_back({live, live + QStringLiteral(".restoring"),
                            QFileInfo::exists(live) ? live + QStringLiteral(".before-restore") : QString()});
            // Mode and owner first, so the sync after the extraction covers them.
            keepModeAndOwner(live, plan.back().rebuilt);
            BackupArchive::extract(archive, BackupArchive::payload(archive, store.name, file), plan.back().rebuilt);
            verify(store, plan.back().rebuilt);
            steps.next();
        }
        verifyCarOwners(plan[0].rebuilt, plan[1].rebuilt);
        std::vector<std::unique_ptr<WritersOut>> writersOut;
        for (const StoreSwitch& s : plan)
            if (!s.saved.isEmpty())
                writersOut.push_back(std::make_unique<WritersOut>(s.target));
        switchAll(plan);
    } catch (...) {
        // Kept while a record needs them to finish the switch.
        if (!QFileInfo::exists(StoreInUse::switchRecord(m_shop.database)))
            for (const StoreSwitch& s : plan)
                QFile::remove(s.rebuilt);
        throw;
    }
    steps.next();
}

// The two stores are switched by four renames. The switch record written
// first lets a restore run after an interruption finish them; should a
// rename fail, the stores switched are put back, so the two stores never
// come from different times.
void StoreBackup::switchAll(const std::vector<StoreSwitch>& plan) const
{
    const QString record = StoreInUse::switchRecord(m_shop.database);
    for (const StoreSwitch& s : plan) {
        if (!s.saved.isEmpty())
            QFile::remove(s.saved);
        syncFolderOf(s.target);
    }
    writeRecord(record, plan);
    size_t current = 0;
    try {
        for (; current < plan.size(); ++current) {
            const StoreSwitch& s = plan[current];
            if (!s.saved.isEmpty())
                renameFile(s.target, s.saved);
            renameFile(s.rebuilt, s.target);
        }
    } catch (const DatabaseError& failed) {
        try {
            switchBack(plan, current);
        } catch (const DatabaseError& stuck) {
            throw DatabaseError(restoreSource, QStringLiteral("%1; the stores switched before could not be put back (%2): "
                                                              "run \"kolvatur-admin restore\" again to finish the restore")
                                                   .arg(failed.text(), stuck.text()));
        }
        QFile::remove(record);
        throw DatabaseError(restoreSource, QStringLiteral("%1; no store was changed").arg(failed.text()));
    }
    finishSwitch(record, plan);
}

void StoreBackup::finishInterruptedSwitch() const
{
    const QString record = StoreInUse::switchRecord(m_shop.database);
    if (!QFileInfo::exists(record))
        return;
    const std::vector<StoreSwitch> plan = readRecord(record);
    switchForward(plan);
    finishSwitch(record, plan);
}
