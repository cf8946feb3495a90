/*
 * Finds the automatic backups by listing the folder on each call and parsing the file names, so
 * nothing is cached and the files' own timestamps play no part. The constructor settles one clean
 * path; backups() lists and filters it, and newest() and hasBackupOf() work on that list.
 * fileFor() writes names in the same time format the parser reads, so the two must change
 * together.
 */
#include "BackupFolder.h"

#include "Settings.h"
#include "Unit3.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
// Largest unit first and zero-padded, so that text order is time order; newest() depends on this.
const QString timeFormat = QStringLiteral("yyyy-MM-dd-HHmmss");

QString defaultFolder(const Settings& settings)
{
    const ConnectionParams shop = shopStoreParams(settings);
    if (shop.driver == QLatin1String("QSQLITE"))
        return QFileInfo(shop.database).absoluteDir().filePath(QStringLiteral("backups"));
    // A server's files are the server's own: the backups stay with the user.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QStringLiteral("Kolvatur/backups"));
}

// The moment a backup file of ours was made, from its name; invalid for any other file.
QDateTime madeAt(const QString& fileName)
{
    // The pattern checks only where the digits stand. A name such as
    // kolvatur-2024-13-01-101500.kbak matches, but fromString refuses month 13 and the file is
    // left out.
    static const QRegularExpression own(
        QRegularExpression::anchoredPattern(QStringLiteral("kolvatur-(\\d{4}-\\d\\d-\\d\\d-\\d{6})\\.kbak")));
    const QRegularExpressionMatch match = own.match(fileName);
    return match.hasMatch() ? QDateTime::fromString(match.captured(1), timeFormat) : QDateTime();
}
}

BackupFolder::BackupFolder(const Settings& settings)
{
    const QString configured = settings.value(QLatin1String(Settings::AutoBackupFolder));
    m_path = configured.isEmpty() ? defaultFolder(settings)
                                  : QFileInfo(settings.path()).absoluteDir().absoluteFilePath(configured);
    m_path = QDir::cleanPath(m_path);
}

std::vector<BackupFolder::Backup> BackupFolder::backups() const
{
    std::vector<Backup> found;
    const QFileInfoList files = QDir(m_path).entryInfoList(QDir::Files, QDir::Name | QDir::Reversed);
    for (const QFileInfo& file : files) {
        const QDateTime made = madeAt(file.fileName());
        if (made.isValid())
            found.push_back({file.absoluteFilePath(), made, file.size()});
    }
    // The names sort as the moments they hold.
    return found;
}

std::optional<BackupFolder::Backup> BackupFolder::newest() const
{
    const std::vector<Backup> all = backups();
    if (all.empty())
        return std::nullopt;
    // The front is the latest because backups() lists the names in reverse.
    return all.front();
}

bool BackupFolder::hasBackupOf(QDate day) const
{
    for (const Backup& backup : backups())
        if (backup.made.date() == day)
            return true;
    return false;
}

QString BackupFolder::fileFor(const QDateTime& made) const
{
    return QDir(m_path).filePath(QStringLiteral("kolvatur-%1.kbak").arg(made.toString(timeFormat)));
}
