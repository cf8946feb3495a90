#pragma once
// One named connection to one store, with the dialect its backend speaks and
// the schema of its tables. Opening finds an existing store; only create()
// makes a new one, so a mistyped path never starts an empty shop.
#include "SqlDialect.h"
#include "StoreSchema.h"
#include "StoreVersion.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <memory>
#include <optional>

struct ConnectionParams {
    QString driver = QStringLiteral("QSQLITE");
    QString database;       // SQLite: the file; PostgreSQL: the database name
    QString host;           // PostgreSQL: one host, or several "db1,db2": the writable one is used
    int port = 0;
    QString user;
    QString password;
    QString workstation;    // shown to the server as the client's name
    QString schema;         // PostgreSQL: the schema the store's tables are in; empty: the default
    QString sslMode;        // PostgreSQL: libpq's sslmode (verify-full ...); empty: libpq's default
    QString sslRootCert;    // PostgreSQL: the CA certificate file that verify-ca/verify-full check against

    // An embedded store in one file.
    static ConnectionParams sqliteFile(const QString& file)
    {
        ConnectionParams p;
        p.database = file;
        return p;
    }
};

// libpq's options for a server store beyond host, port, database and user,
// each "key='value'": the writable host of several, the workstation's name,
// the encryption. Every connection to the shop's server uses them.
QStringList serverConnectOptions(const ConnectionParams& params);
// Host, port, user, password and those options on a server handle not yet opened.
void setServerLogin(QSqlDatabase& db, const ConnectionParams& params);
// A libpq connection value, quoted so that blanks and quotes stay inside it.
QString libpqValue(QString value);

class Connection : public QObject {
    Q_OBJECT
public:
    // The dialect follows params.driver; throws DatabaseError for an unknown driver.
    Connection(QString name, ConnectionParams params, StoreSchema schema, QObject* parent = nullptr);
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the existing store; throws DatabaseError when it or one of its tables is missing.
    void open();
    // Creates the store and its missing tables, then leaves it open; for the administrator.
    void create();
    void close();
    bool isOpen() const;

    QString name() const { return m_name; }
    // The open connection. A server connection that was lost (the server
    // stopped or restarted) is opened again first, so the next command after
    // a failure works once the server is back; throws DatabaseError while it
    // is still out of reach.
    QSqlDatabase database() const;
    // A second connection to the same store under `name`, opened and set up
    // as this one is (the car store's schema, the text comparison), for a
    // worker thread: call it there. Throws DatabaseError; the caller closes
    // it and removes `name`.
    QSqlDatabase openCopy(const QString& name) const;
    const SqlDialect& dialect() const { return *m_dialect; }
    const StoreSchema& schema() const { return m_schema; }
    // Where the store is, as a clerk would name it (a file, or a database on a server).
    QString location() const;

    // The state of `table` as the store tells it now: on a file, the
    // engine's count of commits by other connections and of this
    // connection's own changes (of any table); on a server, the store's
    // count of committed changes to a counted table. Unknown when the store
    // keeps no count (a server store from before the count: "kolvatur-admin
    // init" adds it) or inside a transaction. Throws DatabaseError.
    StoreVersion versionOf(const QString& table) const;

    // Runs a statement that returns no rows and returns the rows it touched;
    // throws DatabaseError naming `source`. `insertedKey` receives the key of
    // a row the statement inserted.
    int exec(const QString& source, const QString& sql, const QVariantMap& params = {},
             QVariant* insertedKey = nullptr) const;
    // Runs the statements in one transaction: all of them take effect, or none.
    void execAll(const QString& source, const QStringList& statements) const;
    // A transaction whose statements no other workstation's write can come
    // between; throws DatabaseError naming `source`.
    void beginWrite(const QString& source) const;
    void commit(const QString& source) const;
    void rollback() const;

private:
    bool isFileStore() const;
    QSqlDatabase handle() const;
    void openDriver();
    void prepareSession(const QSqlDatabase& db) const;
    void reconnect(QSqlDatabase& db) const;
    void createServerDatabase() const;
    void createSchema() const;
    void requireTables() const;
    bool hasTable(const QString& name) const;
    void setUpSessionAudit() const;
    int run(const QString& source, const QString& sql, const QVariantMap& params = {}, QVariant* insertedKey = nullptr) const;
    QString unreachable(const QString& libpqWords) const;
    QString hosts() const;
    QString failure(const QSqlDatabase& db, const QSqlError& error) const;
    void beginServerWrite(QSqlDatabase& db, const QString& source) const;
    void commitServerWrite(QSqlDatabase& db, const QString& source) const;
    bool committedBeforeLoss(QSqlDatabase& db, const QString& source) const;
    StoreVersion fileVersion() const;
    StoreVersion serverVersion(const QString& table) const;
    std::optional<bool> lastWriteMarked(const QSqlDatabase& db) const;
    bool standbyHasLastWrite(const QSqlDatabase& db) const;
    void requireCommitMarks() const;
    void pruneCommitMarks() const;

    QString m_name;
    ConnectionParams m_params;
    StoreSchema m_schema;
    std::unique_ptr<SqlDialect> m_dialect;
    bool m_opened = false; // open() or create() succeeded and close() was not called since
    // A server write transaction under way: this connection's row in the
    // commit marks, numbered by its writes, tells after a lost connection
    // whether the server committed it before it went away; its id tells
    // whether the server is still ending it.
    mutable bool m_inTransaction = false;
    QString m_markSession; // this connection's row in the commit marks
    mutable qint64 m_writes = 0;
    mutable qint64 m_xid = 0;
    // Counts the driver's openings: a file's counts start again with each.
    qint64 m_session = 0;
    // Whether the server store keeps the change count; asked once.
    mutable int m_countKept = -1;
};
