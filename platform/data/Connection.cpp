#include "Connection.h"

#include "DatabaseError.h"
#include "PostgresReader.h"
#include "SqlText.h"
#include "SqliteDialect.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cerrno>

namespace {
// SQLite says SQLITE_FULL when a write finds no room; a sync or a truncate
// that the disk refuses for want of room (delayed allocation, a network
// disk) comes as an I/O error whose system error is ENOSPC. A failed commit
// reaches us without SQLite's code, so the engine itself is asked.
bool diskFull(const QSqlDatabase& db, const QSqlError& error)
{
    if ((error.nativeErrorCode().toInt() & 0xff) == SQLITE_FULL)
        return true;
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* native = *static_cast<sqlite3* const*>(handle.data());
    const int code = native ? sqlite3_errcode(native) & 0xff : SQLITE_OK; // the driver turns on extended codes
    return code == SQLITE_FULL || (code == SQLITE_IOERR && sqlite3_system_errno(native) == ENOSPC);
}

// A server that found no room for a table or index says disk_full, in its
// own language; libpq's words keep the system's ENOSPC text when the code is
// missing (a message from before the statement ran).
bool serverDiskFull(const QSqlError& error)
{
    return error.nativeErrorCode() == QLatin1String("53100")
        || error.databaseText().contains(QLatin1String("No space left on device"));
}

// A server connection whose socket the server closed; libpq notices at the
// first command after that, which fails with the server's own message.
bool serverConnectionLost(const QSqlDatabase& db)
{
    if (!db.isOpen())
        return true; // the driver itself closes a connection it found broken
    PGconn* native = PostgresReader::handleOf(db);
    return native && PQstatus(native) == CONNECTION_BAD;
}


// Each server write marks its connection's row here, in the same
// transaction: after a lost commit the row says whether it was stored. A
// transaction id alone cannot say it: a standby promoted in the old
// primary's place (or a server after a crash) hands out again every id
// whose changes it never received, to another workstation's write.
const QString commitMarkTable = QStringLiteral("commitMark");

// How long a write whose commit was cut off waits for a server (the one it
// wrote to, or a standby promoted in its place) to say whether it was stored.
constexpr int inDoubtWaitMs = 30000;
constexpr int reconnectPauseMs = 250;

// A database name exactly as the configuration spells it.
QString quotedName(QString name)
{
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}
}

Connection::Connection(QString name, ConnectionParams params, StoreSchema schema, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_params(std::move(params)), m_schema(std::move(schema)),
      m_markSession(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    setObjectName(m_name);
    try {
        m_dialect = makeDialect(m_params.driver);
    } catch (const DatabaseError& e) {
        throw DatabaseError(m_name, e.databaseMessage());
    }
}

Connection::~Connection()
{
    close();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Connection::handle() const
{
    return QSqlDatabase::database(m_name, false);
}

QSqlDatabase Connection::database() const
{
    QSqlDatabase db = handle();
    if (m_opened && !isFileStore() && serverConnectionLost(db)) {
        // A new session would run the rest of a transaction without its
        // start: the rest must fail, and the caller rolls back.
        if (m_inTransaction)
            throw DatabaseError(m_name, QStringLiteral("The connection to the server of %1 (%2) was lost during a change; nothing of the change was stored")
                                            .arg(m_params.database, hosts()));
        reconnect(db);
    }
    return db;
}

QSqlDatabase Connection::openCopy(const QString& name) const
{
    QSqlDatabase copy = QSqlDatabase::cloneDatabase(m_name, name);
    if (!copy.open())
        throw DatabaseError(m_name, SqlText::errorText(copy.lastError()));
    prepareSession(copy);
    return copy;
}

void Connection::reconnect(QSqlDatabase& db) const
{
    m_inTransaction = false; // the server ended it with the session
    db.close();
    if (!db.open())
        throw DatabaseError(m_name, unreachable(SqlText::errorText(db.lastError())));
    prepareSession(db);
}

// The hosts tried and libpq's own words, so that the clerk or the
// administrator sees which server was asked and what it answered.
QString Connection::unreachable(const QString& libpqWords) const
{
    return QStringLiteral("No writable server for %1 among %2: %3").arg(m_params.database, hosts(), libpqWords);
}

QString Connection::hosts() const
{
    return m_params.host.isEmpty() ? QStringLiteral("the default server") : m_params.host;
}

// A statement that failed because the server went away says which one.
QString Connection::failure(const QSqlDatabase& db, const QSqlError& error) const
{
    const QString words = SqlText::errorText(error);
    // SQLite's words name neither the disk nor the store: the clerk could not act on them.
    if (isFileStore() && diskFull(db, error))
        return QStringLiteral("The disk holding %1 is full: nothing was stored (%2)").arg(location(), words);
    if (isFileStore())
        return words;
    if (serverDiskFull(error))
        return QStringLiteral("The disk of the server %1 holding %2 is full: nothing was stored (%3)").arg(hosts(), m_params.database, words);
    if (!serverConnectionLost(db))
        return words;
    return QStringLiteral("The connection to the server of %1 (%2) was lost: %3").arg(m_params.database, hosts(), words);
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && handle().isOpen();
}

bool Connection::isFileStore() const
{
    return m_dialect->driver() == QLatin1String("QSQLITE");
}

QString Connection::location() const
{
    if (isFileStore())
        return QDir::toNativeSeparators(QFileInfo(m_params.database).absoluteFilePath());
    const QString server = m_params.host.isEmpty() ? QStringLiteral("the default server") : m_params.host;
    const QString database = m_params.schema.isEmpty() ? m_params.database : m_params.database + QLatin1Char('.') + m_params.schema;
    return QStringLiteral("%1 on %2").arg(database, server);
}

void Connection::open()
{
    // SQLite would quietly make a new empty file: a mistyped path must not
    // start the shop on an empty store whose car numbers match strangers'.
    if (isFileStore() && !QFileInfo(m_params.database).isFile())
        throw DatabaseError(m_name, QStringLiteral("The store %1 does not exist; the administrator creates it with \"kolvatur-admin init\"")
                                        .arg(location()));
    openDriver();
    requireTables();
    requireCommitMarks();
    setUpSessionAudit();
}

void Connection::create()
{
    if (isFileStore()) {
        const QFileInfo file(m_params.database);
        if (!QDir().mkpath(file.absolutePath()))
            throw DatabaseError(m_name, QStringLiteral("Cannot create the folder %1").arg(file.absolutePath()));
    } else {
        createServerDatabase();
    }
    openDriver();
    createSchema();
    requireCommitMarks();
    QStringList ddl;
    for (const TableSpec& table : m_schema.tables())
        ddl << m_dialect->createTable(table);
    execAll(m_name, ddl);
    setUpSessionAudit();
}

void Connection::openDriver()
{
    if (!QSqlDatabase::isDriverAvailable(m_dialect->driver()))
        throw DatabaseError(m_name, QStringLiteral("The database driver %1 is not installed").arg(m_dialect->driver()));
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                     : QSqlDatabase::addDatabase(m_dialect->driver(), m_name);
    db.setDatabaseName(m_params.database);
    if (isFileStore()) {
        // Several workstations may share one file: wait for a lock instead of failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    } else {
        // The password is never configured here: libpq takes it from the
        // user's .pgpass, a service file or the server's own login.
        setServerLogin(db, m_params);
    }
    if (!db.open()) {
        const QString words = SqlText::errorText(db.lastError());
        throw DatabaseError(m_name, isFileStore() ? words : unreachable(words));
    }
    prepareSession(db);
    m_opened = true;
    ++m_session;
    m_countKept = -1;
}

void setServerLogin(QSqlDatabase& db, const ConnectionParams& params)
{
    db.setHostName(params.host);
    if (params.port > 0)
        db.setPort(params.port);
    db.setUserName(params.user);
    db.setPassword(params.password);
    db.setConnectOptions(serverConnectOptions(params).join(QLatin1Char(';')));
}

QString libpqValue(QString value)
{
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// Kolvatur writes, so of several hosts only the one that takes writes will
// do: after a failover that is the promoted standby, whichever is listed first.
QStringList serverConnectOptions(const ConnectionParams& params)
{
    QStringList options{QStringLiteral("target_session_attrs=read-write")};
    if (!params.workstation.isEmpty())
        options << QStringLiteral("application_name=%1").arg(libpqValue(params.workstation));
    if (!params.sslMode.isEmpty())
        options << QStringLiteral("sslmode=%1").arg(libpqValue(params.sslMode));
    if (!params.sslRootCert.isEmpty())
        options << QStringLiteral("sslrootcert=%1").arg(libpqValue(params.sslRootCert));
    return options;
}

void Connection::prepareSession(const QSqlDatabase& db) const
{
    if (isFileStore()) {
        if (!SqliteDialect::installFunctions(db))
            throw DatabaseError(m_name, QStringLiteral("The SQLite driver gives no handle to add the text comparison to"));
        return;
    }
    QSqlQuery q(db);
    // The server's notices ("already exists, skipping") are not for the clerk's console.
    QStringList setup{QStringLiteral("SET client_min_messages TO warning")};
    if (!m_params.schema.isEmpty())
        setup << QStringLiteral("SET search_path TO ") + m_dialect->quoteIdentifier(m_params.schema);
    for (const QString& statement : setup)
        if (!q.exec(statement))
            throw DatabaseError(m_name, SqlText::errorText(q.lastError()));
}

namespace {
// Creates the database unless the server has it; returns the server's
// message when that fails.
QString createDatabaseIfMissing(const QSqlDatabase& server, const QString& name)
{
    QSqlQuery q(server);
    q.prepare(QStringLiteral("select count(*) from pg_database where datname = ?"));
    q.addBindValue(name);
    if (!q.exec() || !q.next())
        return SqlText::errorText(q.lastError());
    if (q.value(0).toInt() == 0
        && !q.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(quotedName(name))))
        return SqlText::errorText(q.lastError());
    return {};
}
}

// The administrator may start on a server that has no shop database yet.
// Without the server's own database "postgres" nothing is checked here:
// opening the shop database then says why.
void Connection::createServerDatabase() const
{
    const QString serverName = m_name + QStringLiteral("-server");
    QString failure;
    {
        QSqlDatabase server = QSqlDatabase::addDatabase(m_dialect->driver(), serverName);
        server.setDatabaseName(QStringLiteral("postgres"));
        setServerLogin(server, m_params);
        if (server.open())
            failure = createDatabaseIfMissing(server, m_params.database);
        server.close();
    }
    QSqlDatabase::removeDatabase(serverName);
    if (!failure.isEmpty())
        throw DatabaseError(m_name, failure);
}

void Connection::createSchema() const
{
    if (isFileStore() || m_params.schema.isEmpty())
        return;
    QSqlQuery q(handle());
    if (!q.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + m_dialect->quoteIdentifier(m_params.schema)))
        throw DatabaseError(m_name, SqlText::errorText(q.lastError()));
    prepareSession(handle());
}

void Connection::setUpSessionAudit() const
{
    for (const TableSpec& table : m_schema.tables())
        for (const QString& statement : m_dialect->sessionAudit(table, m_params.workstation))
            exec(m_name, statement);
}

void Connection::requireTables() const
{
    for (const TableSpec& table : m_schema.tables()) {
        if (!hasTable(table.name))
            throw DatabaseError(m_name, QStringLiteral("The store %1 has no table %2; the administrator creates it with \"kolvatur-admin init\"")
                                            .arg(location(), table.name));
    }
}

bool Connection::hasTable(const QString& name) const
{
    QSqlDatabase db = database();
    QSqlQuery q(db);
    SqlText::prepare(q, m_dialect->tableExists(), {{QStringLiteral("name"), name}}, *m_dialect);
    if (!q.exec() || !q.next())
        throw DatabaseError(m_name, failure(db, q.lastError()));
    return q.value(0).toInt() != 0;
}

// A store made before writes were marked gets the table at its first open,
// where the login may create it; else the administrator's "init" makes it.
void Connection::requireCommitMarks() const
{
    if (isFileStore())
        return;
    if (hasTable(commitMarkTable)) {
        pruneCommitMarks();
        return;
    }
    QSqlQuery q(handle());
    // Another counter starting at the same moment may make it first.
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (session text PRIMARY KEY, writes bigint NOT NULL, "
                               "markedAt timestamptz NOT NULL DEFAULT now())").arg(commitMarkTable))
        && !hasTable(commitMarkTable))
        throw DatabaseError(m_name, QStringLiteral("The store %1 has no table %2 and it cannot be made here (%3); "
                                                   "the administrator creates it with \"kolvatur-admin init\"")
                                        .arg(location(), commitMarkTable, SqlText::errorText(q.lastError())));
}

// A row is only asked for right after its own write was cut off, within
// seconds; a connection that writes again after a day simply marks anew. So
// rows a day old belong to programs long ended and go, lest every start of
// every workstation leave one more behind. A login that may not delete keeps them.
void Connection::pruneCommitMarks() const
{
    QSqlQuery q(handle());
    q.exec(QStringLiteral("delete from %1 where markedAt < now() - interval '1 day'").arg(commitMarkTable));
}

void Connection::close()
{
    m_opened = false;
    if (QSqlDatabase::contains(m_name))
        handle().close();
}

StoreVersion Connection::versionOf(const QString& table) const
{
    if (!m_opened || m_inTransaction)
        return {};
    return isFileStore() ? fileVersion() : serverVersion(table);
}

// PRAGMA data_version changes with every commit of another connection, but
// not with this connection's own: those the engine counts apart, rolled-back
// ones included, which only ever makes a re-read more likely.
StoreVersion Connection::fileVersion() const
{
    QSqlDatabase db = handle();
    const QVariant native = db.driver()->handle();
    if (!native.isValid() || qstrcmp(native.typeName(), "sqlite3*") != 0)
        return {};
    sqlite3* engine = *static_cast<sqlite3* const*>(native.data());
    sqlite3_stmt* stmt = nullptr;
    if (!engine || sqlite3_prepare_v2(engine, "PRAGMA data_version", -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw DatabaseError(m_name, QString::fromUtf8(sqlite3_errmsg(engine)));
    }
    StoreVersion v;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        v.known = true;
        v.session = m_session;
        v.others = sqlite3_column_int64(stmt, 0);
        v.own = sqlite3_total_changes64(engine);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW)
        throw DatabaseError(m_name, QString::fromUtf8(sqlite3_errmsg(engine)));
    return v;
}

// The count covers every session, so marks from two sessions compare.
StoreVersion Connection::serverVersion(const QString& table) const
{
    const TableSpec* def = m_schema.table(table);
    if (!def || !def->counted || m_dialect->changeCount().isEmpty())
        return {};
    QSqlDatabase db = database();
    QSqlQuery q(db);
    if (m_countKept < 0)
        m_countKept = hasTable(QLatin1String(changeCountTableName)) ? 1 : 0;
    if (m_countKept == 0)
        return {};
    SqlText::prepare(q, m_dialect->changeCount(), {{QStringLiteral("name"), def->name}}, *m_dialect);
    if (!q.exec() || !q.next())
        throw DatabaseError(m_name, failure(db, q.lastError()));
    StoreVersion v;
    v.known = true;
    v.others = q.value(0).toLongLong();
    return v;
}

int Connection::exec(const QString& source, const QString& sql, const QVariantMap& params, QVariant* insertedKey) const
{
    if (isFileStore() || m_inTransaction)
        return run(source, sql, params, insertedKey);
    // On a server a change gets a transaction of its own, so that a commit
    // cut off by a lost server is looked up instead of guessed.
    QSqlDatabase db = database();
    beginServerWrite(db, source);
    int rows = 0;
    try {
        rows = run(source, sql, params, insertedKey);
    } catch (...) {
        rollback();
        throw;
    }
    commitServerWrite(db, source);
    return rows;
}

int Connection::run(const QString& source, const QString& sql, const QVariantMap& params, QVariant* insertedKey) const
{
    QSqlQuery q(database());
    bool done = false;
    if (SqlText::placeholders(sql).isEmpty()) {
        // A server prepares queries and row changes only, never DDL.
        done = q.exec(sql);
    } else {
        try {
            SqlText::prepare(q, sql, params, *m_dialect);
        } catch (const DatabaseError& e) {
            throw DatabaseError(source, e.databaseMessage());
        }
        done = q.exec();
    }
    if (!done)
        throw DatabaseError(source, failure(handle(), q.lastError()));
    if (insertedKey)
        *insertedKey = q.isSelect() && q.next() ? q.value(0) : q.lastInsertId();
    return q.numRowsAffected();
}

void Connection::execAll(const QString& source, const QStringList& statements) const
{
    QSqlDatabase db = database();
    if (!isFileStore())
        beginServerWrite(db, source);
    else if (db.transaction())
        m_inTransaction = true;
    else
        throw DatabaseError(source, SqlText::errorText(db.lastError()));
    try {
        for (const QString& sql : statements)
            run(source, sql);
    } catch (...) {
        rollback();
        throw;
    }
    commit(source);
}

void Connection::beginWrite(const QString& source) const
{
    QSqlDatabase db = database();
    const QString begin = m_dialect->beginWriteTransaction();
    if (!isFileStore() && begin.isEmpty()) {
        beginServerWrite(db, source);
        return;
    }
    if (begin.isEmpty()) {
        if (!db.transaction())
            throw DatabaseError(source, SqlText::errorText(db.lastError()));
    } else {
        QSqlQuery q(db);
        if (!q.exec(begin))
            throw DatabaseError(source, SqlText::errorText(q.lastError()));
    }
    m_inTransaction = true;
}

void Connection::commit(const QString& source) const
{
    QSqlDatabase db = handle();
    if (!isFileStore()) {
        commitServerWrite(db, source);
        return;
    }
    m_inTransaction = false;
    if (!db.commit())
        throw DatabaseError(source, failure(db, db.lastError()));
}

void Connection::rollback() const
{
    m_inTransaction = false;
    // A lost connection took its transaction with it: nothing to roll back.
    QSqlDatabase db = handle();
    if (db.isOpen() && !(!isFileStore() && serverConnectionLost(db)))
        db.rollback();
}

// Opens a server transaction whose first change marks it as this
// connection's next write, and notes its id before anything else is written.
void Connection::beginServerWrite(QSqlDatabase& db, const QString& source) const
{
    // A server that went away since the last command is noticed here first.
    if (!db.transaction())
        throw DatabaseError(source, failure(db, db.lastError()));
    m_inTransaction = true;
    QSqlQuery q(db);
    // The session is a UUID made here and the number ours: no outside text in the statement.
    const QString mark = QStringLiteral("insert into %1 (session, writes) values ('%2', %3) on conflict (session) "
                                        "do update set writes = excluded.writes, markedAt = now() returning txid_current()")
                             .arg(commitMarkTable, m_markSession)
                             .arg(++m_writes);
    if (!q.exec(mark) || !q.next()) {
        const QString words = failure(db, q.lastError());
        rollback();
        throw DatabaseError(source, words);
    }
    m_xid = q.value(0).toLongLong();
}

void Connection::commitServerWrite(QSqlDatabase& db, const QString& source) const
{
    m_inTransaction = false;
    if (db.commit())
        return;
    const QString words = SqlText::errorText(db.lastError());
    if (!serverConnectionLost(db))
        throw DatabaseError(source, failure(db, db.lastError()));
    if (!committedBeforeLoss(db, source))
        throw DatabaseError(source, QStringLiteral("The connection to the server of %1 (%2) was lost before the change was stored; "
                                                   "it was not stored and can be made again (%3)").arg(m_params.database, hosts(), words));
}

// The server went away while it committed: the one that answers now (the
// same, or a standby promoted in its place, which holds every commit the
// old one confirmed) says whether the transaction was stored.
bool Connection::committedBeforeLoss(QSqlDatabase& db, const QString& source) const
{
    QString lastWords;
    for (int waited = 0; waited < inDoubtWaitMs; waited += reconnectPauseMs) {
        try {
            reconnect(db);
            const std::optional<bool> stored = lastWriteMarked(db);
            if (stored && (!*stored || standbyHasLastWrite(db)))
                return *stored;
        } catch (const DatabaseError& e) {
            lastWords = e.databaseMessage();
        }
        QThread::msleep(reconnectPauseMs);
    }
    throw DatabaseError(source, QStringLiteral("The server of %1 went away while a change was being stored, and none of %2 answered "
                                               "within %3 s whether it was stored; look before you make it again (%4)")
                                    .arg(m_params.database, hosts()).arg(inDoubtWaitMs / 1000).arg(lastWords));
}

// Whether this connection's row holds the write in doubt; nothing yet while
// the server still ends that transaction (the session cut off from us may
// be finishing its commit) or cannot be asked.
std::optional<bool> Connection::lastWriteMarked(const QSqlDatabase& db) const
{
    QSqlQuery q(db);
    // An id this server never handed out is refused ("in the future"): nothing to wait for.
    if (q.exec(QStringLiteral("select txid_status(%1)").arg(m_xid)) && q.next() && q.value(0).toString() == QLatin1String("in progress"))
        return std::nullopt;
    if (!q.exec(QStringLiteral("select writes from %1 where session = '%2'").arg(commitMarkTable, m_markSession)))
        return std::nullopt;
    return q.next() && q.value(0).toLongLong() == m_writes;
}

// A commit found on the server it was made on may never have reached the
// standby: the session cut off from us stopped waiting for it. A later
// write that the standby confirms (synchronous replication) brings it there
// too, as it follows in the server's log.
bool Connection::standbyHasLastWrite(const QSqlDatabase& db) const
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("update %1 set markedAt = now() where session = '%2'").arg(commitMarkTable, m_markSession));
}
