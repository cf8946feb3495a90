#pragma once
// The folder of the automatic backups and the backups in it. Each is named
// by the moment it was made, kolvatur-YYYY-MM-DD-HHMMSS.kbak; any other file
// in the folder is not one of them and is never listed, counted or deleted.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class Settings;

class BackupFolder {
public:
    struct Backup {
        QString path;
        QDateTime made;
        qint64 size = 0;
    };

    // Backup/Folder, or by default a folder "backups" beside the shop's store
    // file (on a server, in the user's own data folder). A relative
    // Backup/Folder is taken from the configuration file's folder.
    explicit BackupFolder(const Settings& settings);
    explicit BackupFolder(QString path) : m_path(std::move(path)) {}

    QString path() const { return m_path; }
    // The automatic backups in the folder, newest first.
    std::vector<Backup> backups() const;
    std::optional<Backup> newest() const;
    bool hasBackupOf(QDate day) const;
    // Where a backup made at `made` goes.
    QString fileFor(const QDateTime& made) const;

private:
    QString m_path;
};
