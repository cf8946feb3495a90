#pragma once
// Backup and restore of both stores in one archive file (see BackupArchive).
// SQLite stores are copied here; stores on a PostgreSQL server go to ServerBackup.
#include "BackupArchive.h"
#include "Connection.h"

#include <QString>
#include <functional>
#include <vector>

class Settings;

class StoreBackup {
public:
    // Called after each step with the steps done and the steps in all.
    using Progress = BackupArchive::Progress;

    StoreBackup(ConnectionParams shop, ConnectionParams cars);
    explicit StoreBackup(const Settings& settings);

    // Writes both stores to `file`, each as one consistent state even while
    // workstations write. Throws DatabaseError; `file` is then left as it was.
    void backup(const QString& file, const Progress& progress = {}) const;
    // Replaces both stores with the archive's. The archive is checked and each
    // store rebuilt and verified beside it (a new file, or a new database on
    // the server) before anything is switched; throws DatabaseError with the
    // stores untouched.
    void restore(const QString& file, const Progress& progress = {}) const;

    static constexpr int backupSteps = 3;
    static constexpr int restoreSteps = 4;

private:
    bool onServer() const;
    void switchAll(const std::vector<QString>& rebuilt) const;

    ConnectionParams m_shop;
    ConnectionParams m_cars;
};
