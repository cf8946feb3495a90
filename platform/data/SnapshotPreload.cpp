/*
 * Reads the datasets' rows in a thread pool and later opens the datasets with them. The
 * constructor makes a job per dataset, share() may pair two jobs, start() queues those not
 * followed, and install() waits, checks for errors and hands the rows over. A job is filled by one
 * worker at a time and its rows are taken once the pool is idle, so jobs need no lock; the atomic
 * m_left counts the jobs still to end.
 */
#include "SnapshotPreload.h"

#include "Connection.h"
#include "DataSource.h"
#include "DatabaseError.h"
#include "Dataset.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>
#include <utility>

// What a read needs is put into the job here, on the caller's thread, so the workers never touch a
// Dataset. A statement or parameter changed later is not seen by the read.
SnapshotPreload::SnapshotPreload(const QList<Dataset*>& datasets, QObject* parent) : QObject(parent)
{
    // Two readers at least: the shop's largest reads are independent and a
    // second core halves the wait even where Qt counts only one.
    m_pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    // Each version is taken on the dataset's own connection before any worker reads.
    for (Dataset* ds : datasets)
        m_jobs.push_back(std::make_unique<Job>(Job{ds, ds->connection(), &ds->connection()->dialect(),
                                                   ds->selectText(), ds->params(), ds->linkFieldName(), std::nullopt,
                                                   QString(), ds->updateTableVersion(), nullptr, {}, false}));
    m_left = int(m_jobs.size());
}

SnapshotPreload::Job* SnapshotPreload::jobOf(const Dataset* dataset) const
{
    for (const auto& job : m_jobs)
        if (job->dataset == dataset)
            return job.get();
    return nullptr;
}

void SnapshotPreload::share(Dataset* leader, Dataset* follower, const QString& followerSql,
                            std::vector<SnapshotLoader::FollowColumn> columns)
{
    Job* lead = jobOf(leader);
    Job* follow = jobOf(follower);
    // Only the statement the caller vouched for: a changed one is read as it stands.
    if (m_started || !lead || !follow || lead == follow || lead->follower || follow->followed || follow->follower
        || lead->connection != follow->connection || follow->sql != followerSql || !follow->params.isEmpty()
        || !lead->params.isEmpty())
        return;
    // The pair is read over one connection, which is why both had to name the same one. A refused
    // pair leaves both jobs unchanged.
    lead->follower = follow;
    lead->followColumns = std::move(columns);
    follow->followed = true;
}

void SnapshotPreload::start()
{
    if (std::exchange(m_started, true))
        return;
    // With no jobs no worker would ever report the end. Queued, the signal arrives after the
    // caller has returned to its event loop.
    if (m_jobs.empty())
        QMetaObject::invokeMethod(this, &SnapshotPreload::finished, Qt::QueuedConnection);
    for (const auto& job : m_jobs)
        if (!job->followed)
            m_pool.start([this, j = job.get()] { read(*j); });
}

void SnapshotPreload::ended()
{
    if (--m_left == 0)
        QMetaObject::invokeMethod(this, &SnapshotPreload::finished, Qt::QueuedConnection);
}

SnapshotPreload::~SnapshotPreload()
{
    m_pool.waitForDone();
}

void SnapshotPreload::waitForFinished()
{
    start();
    // This covers followers too: a worker queues its follower's read while it is itself still
    // running, so the pool is not idle in between.
    m_pool.waitForDone();
}

namespace {
// The index a detail needs at open, built off the window thread.
void buildIndex(SnapshotLoader::Snapshot& rows, const QString& field)
{
    if (field.isEmpty())
        return;
    // The first column of that name is indexed, whatever its case. If none matches, indexField
    // stays empty, which tells that there is no index.
    for (std::size_t i = 0; i < rows.columns.size(); ++i)
        if (rows.columns[i].name.compare(field, Qt::CaseInsensitive) == 0) {
            rows.index.build(rows.store, int(i));
            rows.indexField = field;
            return;
        }
}
}

// The leader's rows, and its follower's over them where they can be;
// false when the follower is to be read on its own.
bool SnapshotPreload::readShared(const QSqlDatabase& db, Job& job)
{
    Job& follower = *job.follower;
    SnapshotLoader::Snapshot rows, followerRows;
    const bool shared = SnapshotLoader::loadShared(db, *job.dialect, job.sql, rows, follower.sql, job.followColumns, followerRows);
    buildIndex(rows, job.linkField);
    rows.version = job.version;
    job.rows = std::move(rows);
    if (shared) {
        buildIndex(followerRows, follower.linkField);
        followerRows.version = follower.version;
        follower.rows = std::move(followerRows);
    }
    return shared;
}

void SnapshotPreload::read(Job& job)
{
    // Qt's connection names are shared by the whole process; the job's address in hexadecimal
    // keeps apart the copies of one connection that are open at the same time.
    const QString name = QStringLiteral("%1-preload-%2").arg(job.connection->name()).arg(quintptr(&job), 0, 16);
    bool followerRead = false;
    try {
        QSqlDatabase db = job.connection->openCopy(name);
        // The inner try keeps a failed read from skipping close(); the outer one takes the error
        // of a copy that could not be opened.
        try {
            if (job.sql.isEmpty())
                throw DatabaseError(QString(), QStringLiteral("No SQL statement to open"));
            if (job.follower) {
                followerRead = readShared(db, job);
            } else {
                SnapshotLoader::Snapshot rows;
                rows.columns = SnapshotLoader::load(db, *job.dialect, job.sql, job.params, rows.store);
                buildIndex(rows, job.linkField);
                rows.version = job.version;
                job.rows = std::move(rows);
            }
        } catch (const DatabaseError& e) {
            job.error = e.databaseMessage();
        } catch (const std::exception& e) {
            job.error = QString::fromUtf8(e.what());
        }
        db.close();
    } catch (const DatabaseError& e) {
        job.error = e.databaseMessage();
    }
    // By now `db` is out of scope, as Qt requires: removing a connection while a QSqlDatabase
    // still refers to it leaves it in use.
    QSqlDatabase::removeDatabase(name);
    // A follower not served here, also because its leader failed, gets its own read and ends its
    // own count. Otherwise this worker ends both: of three jobs with one shared pair, the pair
    // takes m_left from 3 to 1 and the third job takes it to 0.
    if (job.follower && !followerRead)
        m_pool.start([this, f = job.follower] { read(*f); });
    else if (job.follower)
        ended();
    ended();
}

void SnapshotPreload::install()
{
    waitForFinished();
    // Errors are looked for in a pass of their own, so a failure in the last job still leaves the
    // first dataset unopened. A dataset destroyed meanwhile is passed over, with its error.
    for (const auto& job : m_jobs)
        if (job->dataset && !job->error.isEmpty())
            throw DatabaseError(job->dataset->objectName(), job->error);
    for (const auto& job : m_jobs) {
        if (job->dataset && job->rows)
            job->dataset->open(std::move(*job->rows));
        // Lets go of the rows even where their dataset is gone; a second install() then has
        // nothing to open.
        job->rows.reset();
    }
}
