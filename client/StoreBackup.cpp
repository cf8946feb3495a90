/*
 * Copies the shop and cars SQLite stores into one checksummed archive and puts them back from it.
 * A backup snapshots both databases into a temporary folder, then writes a mark, a one-line JSON
 * header, the raw copies and a hash trailer. A restore checks the archive, rebuilds and verifies
 * each store beside its target, and only then renames the new files into place. Both directions
 * walk the stores in the order entries() gives, and the switch pairs rebuilt files with targets by
 * that position.
 */
#include "StoreBackup.h"

#include "DatabaseError.h"
#include "Settings.h"
#include "Unit3.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>

#include <filesystem>
#include <vector>

namespace {
const QString backupSource = QStringLiteral("Backup");
const QString restoreSource = QStringLiteral("Restore");

const QByteArray magic = QByteArrayLiteral("KOLVATUR BACKUP\n");
const QByteArray trailerTag = QByteArrayLiteral("SHA256 ");
// 7 bytes of tag, 64 hex digits for the 32-byte hash and a newline: 72 bytes. The reader finds the
// end of the payloads by subtracting this, so it must change together with trailerTag and
// trailer().
constexpr qint64 trailerSize = 7 + 64 + 1;
constexpr int formatVersion = 1;
// Limits what readLine() takes in; a longer header would be cut off, fail to parse as JSON and be
// refused.
constexpr qint64 maxHeaderSize = 64 * 1024;
constexpr qint64 chunkSize = 1024 * 1024;

// The stores in the order the archive holds them.
struct StoreEntry {
    QString name;
    ConnectionParams params;
    StoreSchema schema;
};

// The names double as payload names in the archive, so renaming one would make payloadOf() refuse
// archives already written.
std::vector<StoreEntry> entries(const ConnectionParams& shop, const ConnectionParams& cars)
{
    return {{QStringLiteral("shop"), shop, StoreSchema::shop()}, {QStringLiteral("cars"), cars, StoreSchema::cars()}};
}

// Owns one raw connection and closes it when destroyed; a copy would close the same handle twice,
// hence the deleted copy operations.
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
        // Errors end the loop as well as the last row does; only SQLITE_DONE means the list is
        // complete.
        if (rc != SQLITE_DONE)
            fail(QString());
        return values;
    }

    // A failed open still leaves a handle that carries the message, unless SQLite could not
    // allocate one; that is the null case.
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
    // sqlite3_backup_init leaves its error on the destination connection, so the reason is read
    // from target.
    if (!copy)
        target.fail(QStringLiteral("Cannot copy %1").arg(QDir::toNativeSeparators(from)));
    int rc;
    // A writer holding its lock makes the step busy; it lets go within moments.
    for (int tries = 0; (rc = sqlite3_backup_step(copy, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED; ++tries) {
        // Allows 200 pauses of 50 ms, about 10 seconds besides any waiting inside the step.
        // Breaking out leaves rc busy or locked, which the check after the finish turns into an
        // error.
        if (tries == 200)
            break;
        QThread::msleep(50);
    }
    sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE)
        throw DatabaseError(backupSource, QStringLiteral("Cannot copy %1: %2")
                                              .arg(QDir::toNativeSeparators(from), QString::fromUtf8(sqlite3_errstr(rc))));
}

// Sends the same bytes to the hash and the file, so the digest covers the mark, the header and the
// payloads. The trailer goes straight to the file instead, since a hash cannot cover itself.
class HashingWriter {
public:
    explicit HashingWriter(QSaveFile& file) : m_file(file) {}
    void write(const QByteArray& bytes)
    {
        m_hash.addData(bytes);
        if (m_file.write(bytes) != bytes.size())
            throw DatabaseError(backupSource, QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
    }
    void writeFile(const QString& path)
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            throw DatabaseError(backupSource, QStringLiteral("Cannot read %1").arg(path));
        while (!in.atEnd())
            write(in.read(chunkSize));
    }
    QByteArray trailer() { return trailerTag + m_hash.result().toHex() + '\n'; }

private:
    QSaveFile& m_file;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

// ---------------------------------------------------------------- reading

struct Payload {
    QString name;
    qint64 offset = 0;
    // A missing or non-numeric size is stored as -1, which payloadOf() treats as no payload.
    qint64 size = 0;
};

struct Archive {
    QJsonObject header;
    std::vector<Payload> payloads;
};

// Its message promises that no store was changed, so it may be used only before the switch begins.
[[noreturn]] void refuse(const QString& file, const QString& why)
{
    throw DatabaseError(restoreSource, QStringLiteral("%1 %2; no store was changed").arg(QDir::toNativeSeparators(file), why));
}

// Needs a file at least trailerSize long, which readArchive() checks first. Leaves the position at
// the end of the file, so the caller must seek before reading on.
void checkChecksum(QFile& in, const QString& file)
{
    const qint64 contentSize = in.size() - trailerSize;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The mark has already been read by the caller, but the hash covers it too.
    in.seek(0);
    for (qint64 left = contentSize; left > 0;) {
        const QByteArray chunk = in.read(qMin(left, chunkSize));
        // An empty read while bytes are still due would otherwise repeat forever.
        if (chunk.isEmpty())
            refuse(file, QStringLiteral("cannot be read"));
        hash.addData(chunk);
        left -= chunk.size();
    }
    const QByteArray trailer = in.read(trailerSize);
    if (!trailer.startsWith(trailerTag) || !trailer.endsWith('\n'))
        refuse(file, QStringLiteral("is damaged (its checksum is missing)"));
    if (trailer.mid(trailerTag.size(), 64) != hash.result().toHex())
        refuse(file, QStringLiteral("is damaged (its checksum does not match)"));
}

// Checks the whole file before anything is read from it: the mark, the
// checksum, then the header's account of the payloads.
Archive readArchive(const QString& file, const QString& backend)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        refuse(file, QStringLiteral("cannot be opened: %1").arg(in.errorString()));
    if (in.read(magic.size()) != magic || in.size() < magic.size() + trailerSize)
        refuse(file, QStringLiteral("is not a Kolvatur backup"));
    checkChecksum(in, file);
    in.seek(magic.size());
    // The header is compact JSON and thus holds no line break of its own; readLine() stops just
    // past the newline, at the first payload byte.
    const QByteArray line = in.readLine(maxHeaderSize);
    // Text that is not a JSON object gives an empty one, whose format reads as 0 and is refused.
    const QJsonObject header = QJsonDocument::fromJson(line).object();
    if (header.value(QLatin1String("format")).toInt() != formatVersion)
        refuse(file, QStringLiteral("is a backup of a format this program does not know"));
    if (header.value(QLatin1String("backend")).toString() != backend)
        refuse(file, QStringLiteral("is a backup of a %1 shop, not of this %2 shop")
                         .arg(header.value(QLatin1String("backend")).toString(), backend));
    Archive archive{header, {}};
    // Payloads lie back to back, so each offset is a running sum. With a header ending at byte 200
    // and sizes 4096 and 8192, the offsets are 200 and 4296 and the end is 12488, which fits only
    // a file of 12560 bytes.
    qint64 offset = in.pos();
    for (const QJsonValue& v : header.value(QLatin1String("stores")).toArray()) {
        const QJsonObject store = v.toObject();
        const qint64 size = store.value(QLatin1String("size")).toInteger(-1);
        archive.payloads.push_back({store.value(QLatin1String("name")).toString(), offset, size});
        // A negative size counts as 0 here, so it cannot move the next offset backwards.
        offset += qMax<qint64>(size, 0);
    }
    if (offset != in.size() - trailerSize)
        refuse(file, QStringLiteral("is damaged (its contents do not match its header)"));
    return archive;
}

// The first entry of that name with a positive size wins; an empty or unsized one counts as
// missing. The reference points into the archive, which must outlive it.
const Payload& payloadOf(const Archive& archive, const QString& name, const QString& file)
{
    for (const Payload& p : archive.payloads)
        if (p.name == name && p.size > 0)
            return p;
    refuse(file, QStringLiteral("holds no %1 store").arg(name));
}

void extract(const QString& file, const Payload& payload, const QString& to)
{
    QFile in(file);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !in.seek(payload.offset) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DatabaseError(restoreSource, QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(to), out.errorString()));
    for (qint64 left = payload.size; left > 0;) {
        const QByteArray chunk = in.read(qMin(left, chunkSize));
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            throw DatabaseError(restoreSource, QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(to), out.errorString()));
        left -= chunk.size();
    }
    // Buffered bytes may fail to reach the file only now, after each write() has reported success.
    if (!out.flush())
        throw DatabaseError(restoreSource, QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(to), out.errorString()));
}

// The rebuilt store must be sound and hold every table the program opens.
void verify(const StoreEntry& store, const QString& path)
{
    {
        // The inner block closes this handle before Connection opens the same file.
        SqliteFile db(restoreSource, path, SQLITE_OPEN_READONLY);
        // SQLite answers with the single row "ok" for a sound database, otherwise with rows
        // describing the problems, which go into the message.
        const QStringList check = db.column("PRAGMA integrity_check");
        if (check != QStringList{QStringLiteral("ok")})
            throw DatabaseError(restoreSource, QStringLiteral("The backup's %1 store is damaged: %2").arg(store.name, check.join(QLatin1String("; "))));
    }
    // Qt keeps connections in a registry by name; a random name cannot displace one already in
    // use.
    const QString name = QStringLiteral("restore-check-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        Connection check(name, ConnectionParams::sqliteFile(path), store.schema);
        check.open(); // throws naming the missing table
        check.close();
    }
    // Must wait until the block has destroyed the connection, as Qt warns when a database is
    // removed while still in use.
    QSqlDatabase::removeDatabase(name);
}

// A store left with a hot journal by a crashed writer would replay it onto
// the restored file under the same name: reading it once settles it first.
void settleJournal(const QString& path)
{
    if (!QFileInfo::exists(path + QStringLiteral("-journal")))
        return;
    // Opened for writing because rolling a journal back changes the database file.
    SqliteFile db(restoreSource, path, SQLITE_OPEN_READWRITE);
    // Opening alone does not touch the journal; the first query that reads the database makes
    // SQLite roll it back.
    db.column("SELECT count(*) FROM sqlite_master");
}

// Uses std::filesystem because its rename replaces an existing file, while QFile::rename refuses
// to. Both paths must lie on one file system.
void switchTo(const QString& rebuilt, const QString& store)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(rebuilt.toStdU16String()), std::filesystem::path(store.toStdU16String()), error);
    if (error)
        throw DatabaseError(restoreSource, QStringLiteral("Cannot replace %1: %2")
                                               .arg(QDir::toNativeSeparators(store), QString::fromStdString(error.message())));
}

// Reports steps done and the total, counting from 1; an empty callback is accepted. It holds the
// callback by reference, so it must not outlive the caller's argument.
class StepCounter {
public:
    StepCounter(const StoreBackup::Progress& progress, int total) : m_progress(progress), m_total(total) {}
    void next()
    {
        if (m_progress)
            m_progress(++m_done, m_total);
    }

private:
    const StoreBackup::Progress& m_progress;
    int m_total;
    int m_done = 0;
};
}

StoreBackup::StoreBackup(ConnectionParams shop, ConnectionParams cars) : m_shop(std::move(shop)), m_cars(std::move(cars)) {}

StoreBackup::StoreBackup(const Settings& settings) : StoreBackup(shopStoreParams(settings), carStoreParams(settings)) {}

// Both entry points call this first, because the code after it treats params.database as a file
// path.
void StoreBackup::requireFileStores() const
{
    if (m_shop.driver != QLatin1String("QSQLITE"))
        throw DatabaseError(backupSource, QStringLiteral("Backup and restore are not yet for PostgreSQL: use pg_dump and pg_restore"));
}

// Both copies are made before the archive is opened, since the header at its front states their
// sizes. The scratch folder goes with its object, on a throw too. Progress moves three times: once
// for each store and once after the commit.
void StoreBackup::backup(const QString& file, const Progress& progress) const
{
    requireFileStores();
    StepCounter steps(progress, backupSteps);
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw DatabaseError(backupSource, QStringLiteral("Cannot make a temporary folder: %1").arg(scratch.errorString()));
    QJsonArray stores;
    for (const StoreEntry& store : entries(m_shop, m_cars)) {
        const QString copy = scratch.filePath(store.name);
        copyStore(store.params.database, copy);
        // The size comes from the copy, as the live store may change while the backup runs.
        stores.append(QJsonObject{{QStringLiteral("name"), store.name}, {QStringLiteral("size"), QFileInfo(copy).size()}});
        steps.next();
    }
    const QJsonObject header{{QStringLiteral("format"), formatVersion},
                             {QStringLiteral("backend"), m_shop.driver},
                             {QStringLiteral("created"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                             {QStringLiteral("stores"), stores}};
    // The file appears only when complete: an interrupted backup leaves no torn archive.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw DatabaseError(backupSource, QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(file), out.errorString()));
    HashingWriter writer(out);
    writer.write(magic);
    writer.write(QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n');
    for (const StoreEntry& store : entries(m_shop, m_cars))
        writer.writeFile(scratch.filePath(store.name));
    const QByteArray trailer = writer.trailer();
    // commit() moves the temporary file to its final name; without it QSaveFile discards what was
    // written.
    if (out.write(trailer) != trailer.size() || !out.commit())
        throw DatabaseError(backupSource, QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(file), out.errorString()));
    steps.next();
}

// No live store is replaced until both rebuilt files have passed verify(); a throw before that
// removes them. Progress moves four times: after the archive check, after each store and after the
// switch.
void StoreBackup::restore(const QString& file, const Progress& progress) const
{
    requireFileStores();
    StepCounter steps(progress, restoreSteps);
    const Archive archive = readArchive(file, m_shop.driver);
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
            // A store that does not exist yet can be restored, even when its folder is missing.
            if (!QDir().mkpath(target.absolutePath()))
                throw DatabaseError(restoreSource, QStringLiteral("Cannot create the folder %1").arg(target.absolutePath()));
            const QString path = target.absoluteFilePath() + QStringLiteral(".restoring");
            // Recorded before the extraction, so that a half-written file is also removed if
            // extract() throws.
            rebuilt.push_back(path);
            extract(file, payloadOf(archive, store.name, file), path);
            verify(store, path);
            steps.next();
        }
        for (const StoreEntry& store : entries(m_shop, m_cars))
            settleJournal(QFileInfo(store.params.database).absoluteFilePath());
    } catch (...) {
        removeRebuilt();
        throw;
    }
    // Stays outside the try block because switchAll() removes the rebuilt files itself, on success
    // and on failure.
    switchAll(rebuilt);
    steps.next();
}

// Each store is switched by one rename; should the second fail, the first is
// put back from a copy, so the two stores never come from different times.
void StoreBackup::switchAll(const std::vector<QString>& rebuilt) const
{
    // targets, saved and rebuilt run in parallel, all in entries() order. An empty string in saved
    // marks a store that does not exist yet and has nothing to copy.
    std::vector<QString> targets;
    std::vector<QString> saved;
    for (const StoreEntry& store : entries(m_shop, m_cars)) {
        targets.push_back(QFileInfo(store.params.database).absoluteFilePath());
        saved.push_back(QFileInfo::exists(targets.back()) ? targets.back() + QStringLiteral(".before-restore") : QString());
    }
    // Files that were renamed away are no longer under these names; QFile::remove then just
    // returns false.
    const auto cleanUp = [&] {
        for (const std::vector<QString>* files : {&std::as_const(saved), &rebuilt})
            for (const QString& path : *files)
                if (!path.isEmpty())
                    QFile::remove(path);
    };
    // Counts finished renames and lives outside the try block so that the handler can read it: if
    // the second rename fails it is 1, and only index 0 is put back.
    size_t switched = 0;
    try {
        // Both copies are finished before the first rename; a failure here leaves switched at 0
        // and nothing to undo.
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
