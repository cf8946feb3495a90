/*
 * Packs store files into one checksummed archive and hands them back once checked. write() sends
 * the mark, the header line and the payloads through a HashingWriter, so the trailer's digest
 * covers exactly the bytes before it. read() verifies that digest, then adds up the header's sizes
 * to find where each payload starts; payload() picks one by name and extract() copies it out.
 * Contents carries the open file from read() to extract(), which share its read position. Failures
 * are thrown as DatabaseError, with one source for writing and another for reading back.
 */
#include "BackupArchive.h"

#include "DatabaseError.h"
#include "DiskSpace.h"
#include "SqlDialect.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString backupSource = QStringLiteral("Backup");
const QString restoreSource = QStringLiteral("Restore");

const QByteArray magic = QByteArrayLiteral("KOLVATUR BACKUP\n");
const QByteArray trailerTag = QByteArrayLiteral("SHA256 ");
// The tag's 7 bytes, 64 hex digits of the digest and the line end: 72 bytes, which read() counts
// back from the end of the file.
constexpr qint64 trailerSize = 7 + 64 + 1;
constexpr int formatVersion = 1;
// A longer header line is cut at this length when read, no longer parses as JSON and is refused.
constexpr qint64 maxHeaderSize = 64 * 1024;
constexpr qint64 chunkSize = 1024 * 1024;

// A backup that does not fit says which disk is full; QSaveFile drops its
// part-written file, so an earlier backup of that name stays as it was.
[[noreturn]] void cannotWrite(const QString& file, const QFileDevice& out)
{
    const QString shown = QDir::toNativeSeparators(file);
    if (DiskSpace::ranOut(out)) {
        // The target name is untouched until commit(), so a file found under it here is the
        // earlier backup.
        const QString kept = QFileInfo::exists(file) ? QStringLiteral(", and the earlier %1 is kept as it was").arg(shown) : QString();
        throw DatabaseError(backupSource, QStringLiteral("%1: the backup was not written%2 (%3)")
                                              .arg(DiskSpace::full(QFileInfo(file).absolutePath()), kept, out.errorString()));
    }
    throw DatabaseError(backupSource, QStringLiteral("Cannot write %1: %2").arg(shown, out.errorString()));
}

// A store that cannot be rebuilt for want of room says on which disk.
[[noreturn]] void cannotExtract(const QString& to, const QFileDevice& out)
{
    if (DiskSpace::ranOut(out))
        throw DatabaseError(restoreSource, QStringLiteral("%1: no store was changed (%2)")
                                               .arg(DiskSpace::full(QFileInfo(to).absolutePath()), out.errorString()));
    throw DatabaseError(restoreSource, QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(to), out.errorString()));
}

// Keeps the digest in step with the file: content must go through write(), or read() will refuse
// the archive.
class HashingWriter {
public:
    explicit HashingWriter(QSaveFile& file) : m_file(file) {}
    void write(const QByteArray& bytes)
    {
        m_hash.addData(bytes);
        if (m_file.write(bytes) != bytes.size())
            cannotWrite(m_file.fileName(), m_file);
    }
    void writeFile(const QString& path)
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            throw DatabaseError(backupSource, QStringLiteral("Cannot read %1").arg(path));
        while (!in.atEnd())
            write(in.read(chunkSize));
    }
    // Call it after the last write(). The trailer itself is not hashed.
    QByteArray trailer() { return trailerTag + m_hash.result().toHex() + '\n'; }

private:
    QSaveFile& m_file;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

void checkChecksum(QFile& in, const QString& file)
{
    // A file of 1000 bytes has 928 hashed. read() has already refused files too short for a
    // trailer, so this is not negative.
    const qint64 contentSize = in.size() - trailerSize;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    in.seek(0);
    for (qint64 left = contentSize; left > 0;) {
        const QByteArray chunk = in.read(qMin(left, chunkSize));
        // Without this a failed read would leave `left` unchanged and the loop would not end.
        if (chunk.isEmpty())
            BackupArchive::refuse(file, QStringLiteral("cannot be read"));
        hash.addData(chunk);
        left -= chunk.size();
    }
    const QByteArray trailer = in.read(trailerSize);
    if (!trailer.startsWith(trailerTag) || !trailer.endsWith('\n'))
        BackupArchive::refuse(file, QStringLiteral("is damaged (its checksum is missing)"));
    if (trailer.mid(trailerTag.size(), 64) != hash.result().toHex())
        BackupArchive::refuse(file, QStringLiteral("is damaged (its checksum does not match)"));
}

void copyPayload(QFile& in, const BackupArchive::Payload& payload, const QString& to)
{
    QFile out(to);
    // Seeking first lets payloads be extracted in any order, wherever the last read stopped.
    if (!in.seek(payload.offset) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        cannotExtract(to, out);
    for (qint64 left = payload.size; left > 0;) {
        const QByteArray chunk = in.read(qMin(left, chunkSize));
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            cannotExtract(to, out);
        left -= chunk.size();
    }
    // flush() hands Qt's buffer to the system first; fsync() alone would not see those bytes.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        cannotExtract(to, out);
}

// A backend as an administrator knows it: "PostgreSQL" rather than the driver's name.
QString backendName(const QString& driver)
{
    try {
        return makeDialect(driver)->name();
    } catch (const DatabaseError&) {
        // The name may come from a file's header, so an unknown one is shown as it stands instead
        // of replacing the refusal with another error.
        return driver.isEmpty() ? QStringLiteral("unknown") : driver;
    }
}
}

// The message promises untouched stores, so call this only before a restore changes one.
void BackupArchive::refuse(const QString& file, const QString& why)
{
    throw DatabaseError(restoreSource, QStringLiteral("%1 %2; no store was changed").arg(QDir::toNativeSeparators(file), why));
}

void BackupArchive::write(const QString& file, QJsonObject header, const QString& backend,
                          const std::vector<std::pair<QString, QString>>& payloadFiles)
{
    QJsonArray stores;
    // Sizes are taken now and the bytes copied later: the files must not change in between, or the
    // header will not match the contents.
    for (const auto& [name, path] : payloadFiles)
        stores.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("size"), QFileInfo(path).size()}});
    header.insert(QStringLiteral("format"), formatVersion);
    header.insert(QStringLiteral("backend"), backend);
    header.insert(QStringLiteral("created"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    header.insert(QStringLiteral("stores"), stores);
    // The file appears only when complete: an interrupted backup leaves no torn archive.
    QSaveFile out(file);
    // The mode is set while the file is still empty, before any customer data is in it.
    if (!out.open(QIODevice::WriteOnly) || ::fchmod(out.handle(), S_IRUSR | S_IWUSR) != 0)
        cannotWrite(file, out);
    HashingWriter writer(out);
    writer.write(magic);
    // Compact JSON contains no raw line break, so this one marks the header's end for readLine().
    writer.write(QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n');
    for (const auto& payloadFile : payloadFiles)
        writer.writeFile(payloadFile.second);
    const QByteArray trailer = writer.trailer();
    if (out.write(trailer) != trailer.size() || !out.commit())
        cannotWrite(file, out);
}

// Checks the whole file before anything is read from it: the mark, the
// checksum, then the header's account of the payloads.
BackupArchive::Contents BackupArchive::read(const QString& file, const QString& backend)
{
    auto checked = std::make_shared<QFile>(file);
    QFile& in = *checked;
    if (!in.open(QIODevice::ReadOnly))
        refuse(file, QStringLiteral("cannot be opened: %1").arg(in.errorString()));
    if (in.read(magic.size()) != magic || in.size() < magic.size() + trailerSize)
        refuse(file, QStringLiteral("is not a Kolvatur backup"));
    checkChecksum(in, file);
    in.seek(magic.size());
    const QByteArray line = in.readLine(maxHeaderSize);
    // Text that is not JSON gives an empty object, whose format reads as 0 and is refused below.
    const QJsonObject header = QJsonDocument::fromJson(line).object();
    if (header.value(QLatin1String("format")).toInt() != formatVersion)
        refuse(file, QStringLiteral("is a backup of a format this program does not know"));
    const QString written = header.value(QLatin1String("backend")).toString();
    if (written != backend)
        refuse(file, QStringLiteral("is a backup of a shop on %1, and this shop's stores are on %2")
                         .arg(backendName(written), backendName(backend)));
    Contents contents{header, {}, checked};
    qint64 offset = in.pos();
    for (const QJsonValue& v : header.value(QLatin1String("stores")).toArray()) {
        const QJsonObject store = v.toObject();
        // A missing or non-integer size becomes -1; it moves the offset by nothing, and payload()
        // passes over it.
        const qint64 size = store.value(QLatin1String("size")).toInteger(-1);
        contents.payloads.push_back({store.value(QLatin1String("name")).toString(), offset, size});
        offset += qMax<qint64>(size, 0);
    }
    // With payloads starting at 200 and sizes 1000 and 500, the offsets are 200 and 1200, the sum
    // ends at 1700, and the file must be 1772 bytes long.
    if (offset != in.size() - trailerSize)
        refuse(file, QStringLiteral("is damaged (its contents do not match its header)"));
    return contents;
}

// The result refers into `contents`, which must outlive it. The first match wins, and an empty
// payload counts as absent.
const BackupArchive::Payload& BackupArchive::payload(const Contents& contents, const QString& name, const QString& file)
{
    for (const Payload& p : contents.payloads)
        if (p.name == name && p.size > 0)
            return p;
    refuse(file, QStringLiteral("holds no %1 store").arg(name));
}

void BackupArchive::extract(const Contents& contents, const Payload& payload, const QString& to)
{
    copyPayload(*contents.checked, payload, to);
}

