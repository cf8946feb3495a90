#pragma once
// The daily automatic backup: at the first start of a day both stores are
// written into the backup folder with the administrator's own backup, and
// the oldest automatic backups beyond Backup/Keep are deleted. It runs off
// the window thread, so it may take as long as the backup takes.
#include "BackupFolder.h"
#include "Connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class Settings;

class AutoBackup {
public:
    static constexpr int defaultKeep = 14;
    // Held by the program making the day's backup: on a server the advisory
    // lock of this number on the shop's database, on SQLite this file in the
    // backup folder. Another program finds it held and leaves the backup to it.
    static constexpr qint64 serverLockKey = 7301152040;
    static QString lockFile(const QString& folder);

    enum class Outcome {
        Made,    // today's backup was written
        NotDue,  // the folder already holds one made today
        Busy,    // another program is making it right now
    };
    struct Result {
        Outcome outcome = Outcome::NotDue;
        QString file;        // the backup written
        QStringList removed; // older backups deleted to keep Backup/Keep
    };

    explicit AutoBackup(const Settings& settings);

    const BackupFolder& folder() const { return m_folder; }
    // Writes the backup of `now`'s day unless the folder holds one, then
    // deletes the oldest beyond Backup/Keep. Throws DatabaseError saying why
    // (a folder that cannot be written, a full disk, pg_dump missing, a
    // Backup/Keep that is no count, a damaged store); no backup is deleted then.
    Result runIfDue(const QDateTime& now = QDateTime::currentDateTime()) const;

private:
    int keep() const;
    void requireWholeCopies(const QString& file) const;
    QStringList removeBeyondKeep(int keep) const;

    BackupFolder m_folder;
    QString m_keep;
    QString m_configuration;
    ConnectionParams m_shop;
    ConnectionParams m_cars;
};
