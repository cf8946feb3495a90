#pragma once
// Reads the rows of several datasets ahead of their open, on worker threads,
// while the window thread goes on (the splash plays meanwhile). A Qt database
// connection may only be used by the thread that made it, so every read runs
// on a clone of its dataset's connection, made, used and dropped by its
// worker; any driver works, the generic reader serving all but SQLite.
#include "SnapshotLoader.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class Connection;
class Dataset;
class SqlDialect;

class SnapshotPreload : public QObject {
    Q_OBJECT
public:
    // Takes what each dataset will read; the datasets stay closed until install().
    explicit SnapshotPreload(const QList<Dataset*>& datasets, QObject* parent = nullptr);
    // Waits for reads still running: a worker must not outlive its dataset's connection.
    ~SnapshotPreload() override;

    // The follower's rows are the leader's (its statement, followerSql, asks
    // the same table in the same order for the columns given): they are read
    // once, and the follower holds the leader's columns, not a copy (see
    // SnapshotLoader::loadShared). A follower whose statement is no longer
    // followerSql, or where either binds parameters, is read on its own, as
    // is one whose columns are not found as given. Before start().
    void share(Dataset* leader, Dataset* follower, const QString& followerSql,
               std::vector<SnapshotLoader::FollowColumn> columns);
    // Starts the reads; a second call does nothing. The caller picks the
    // moment: reads take every core, and the first window needs one to appear.
    void start();
    bool isFinished() const { return m_started && m_left.load() == 0; }
    // Starts the reads if no one has, and waits for them.
    void waitForFinished();
    // Opens the datasets in the order given, each with its rows, as open()
    // would have; throws DatabaseError, naming the first dataset whose read
    // failed, before opening any.
    void install();

signals:
    void finished(); // every read has ended, well or not; delivered on the window thread

private:
    struct Job {
        QPointer<Dataset> dataset;
        const Connection* connection; // read on a copy of it
        const SqlDialect* dialect;
        QString sql;
        QVariantMap params;
        QString linkField; // the dataset's link field: its index is built here too
        std::optional<SnapshotLoader::Snapshot> rows;
        QString error;
        StoreVersion version;
        Job* follower = nullptr; // read with this one where it can be
        std::vector<SnapshotLoader::FollowColumn> followColumns;
        bool followed = false;   // read by its leader's job
    };
    Job* jobOf(const Dataset* dataset) const;
    void read(Job& job);
    bool readShared(const QSqlDatabase& db, Job& job);
    void ended();

    std::vector<std::unique_ptr<Job>> m_jobs;
    QThreadPool m_pool;
    std::atomic<int> m_left{0};
    bool m_started = false;
};
