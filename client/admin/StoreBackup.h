#pragma once
// Backup and restore of both stores in one archive file (see BackupArchive).
// SQLite stores are copied here; stores on a PostgreSQL server go to ServerBackup.
#include "BackupArchive.h"
#include "Connection.h"

#include <QString>
#include <functional>
#include <vector>

class Settings;
struct StoreSwitch;

class StoreBackup {
public:
    // Called after each step with the steps done and the steps in all.
    using Progress = BackupArchive::Progress;

    StoreBackup(ConnectionParams shop, ConnectionParams cars);
    explicit StoreBackup(const Settings& settings);

    // Writes both stores to `file`, both from one moment even while
    // workstations write. Throws DatabaseError; `file` is then left as it
    // was. A store or one of its side files is refused as `file`.
    void backup(const QString& file, const Progress& progress = {}) const;
    // Replaces both stores with the archive's. The archive is checked and each
    // store rebuilt and verified beside it (a new file, or a new database on
    // the server) before anything is switched; throws DatabaseError with the
    // stores untouched. A switch an earlier restore left half done is
    // finished first.
    void restore(const QString& file, const Progress& progress = {}) const;

    // The store (as shown to the user) that `file` is, or one of whose side
    // files it is; empty when it is neither.
    QString storeFileAt(const QString& file) const;

    static constexpr int backupSteps = 3;
    static constexpr int restoreSteps = 4;

private:
    bool onServer() const;
    void switchAll(const std::vector<StoreSwitch>& plan) const;
    void finishInterruptedSwitch() const;

    ConnectionParams m_shop;
    ConnectionParams m_cars;
};
