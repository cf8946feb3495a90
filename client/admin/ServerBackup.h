#pragma once
// Backup and restore of both stores when they live on a PostgreSQL server:
// one database holds the shop's tables in its schema and the car store in
// its own. pg_dump writes both schemas from one snapshot into the backup
// file; a restore rebuilds them in a new database, checks it, and puts it in
// place of the live one by renaming both in one transaction.
#include "BackupArchive.h"
#include "Connection.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

class ServerBackup {
public:
    ServerBackup(ConnectionParams shop, ConnectionParams cars);

    // Throws DatabaseError; `file` is then left as it was.
    void backup(const QString& file, const BackupArchive::Progress& progress = {}) const;
    // Refused while any other session is connected to the shop's database;
    // throws DatabaseError with the live database untouched and the new one dropped.
    // Drops first what an unfinished restore left (see removeRestoreLeftovers).
    void restore(const QString& file, const BackupArchive::Progress& progress = {}) const;
    // Drops the databases that restores of the shop's database left behind
    // unfinished (their new copy, or the store they replaced); one line per
    // database, saying whether it was dropped. One a running restore still
    // uses is left.
    QStringList removeRestoreLeftovers() const;

private:
    void restoreInto(const QString& database, const QString& dump, const QString& folder) const;
    void verify(const QString& database, const QJsonObject& header) const;

    ConnectionParams m_shop;
    ConnectionParams m_cars;
};
