#include "Connection.h"

#include "DatabaseError.h"
#include "SqlText.h"
#include "SqliteDialect.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

Connection::Connection(QString name, ConnectionParams params, StoreSchema schema, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_params(std::move(params)), m_schema(std::move(schema))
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

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && database().isOpen();
}

bool Connection::isFileStore() const
{
    return m_dialect->driver() == QLatin1String("QSQLITE");
}

QString Connection::location() const
{
    if (isFileStore())
        return QDir::toNativeSeparators(QFileInfo(m_params.database).absoluteFilePath());
    return QStringLiteral("%1 on %2").arg(m_params.database, m_params.host);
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
}

void Connection::create()
{
    if (isFileStore()) {
        const QFileInfo file(m_params.database);
        if (!QDir().mkpath(file.absolutePath()))
            throw DatabaseError(m_name, QStringLiteral("Cannot create the folder %1").arg(file.absolutePath()));
    }
    openDriver();
    QStringList ddl;
    for (const TableSpec& table : m_schema.tables())
        ddl << m_dialect->createTable(table);
    execAll(m_name, ddl);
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
        db.setHostName(m_params.host);
        if (m_params.port > 0)
            db.setPort(m_params.port);
        db.setUserName(m_params.user);
        db.setPassword(m_params.password);
        if (!m_params.workstation.isEmpty())
            db.setConnectOptions(QStringLiteral("application_name=%1").arg(m_params.workstation));
    }
    if (!db.open())
        throw DatabaseError(m_name, SqlText::errorText(db.lastError()));
    if (isFileStore() && !SqliteDialect::installFunctions(db))
        throw DatabaseError(m_name, QStringLiteral("The SQLite driver gives no handle to add the text comparison to"));
}

void Connection::requireTables() const
{
    const QStringList present = database().tables();
    for (const TableSpec& table : m_schema.tables())
        if (!present.contains(table.name, Qt::CaseInsensitive))
            throw DatabaseError(m_name, QStringLiteral("The store %1 has no table %2; the administrator creates it with \"kolvatur-admin init\"")
                                            .arg(location(), table.name));
}

void Connection::close()
{
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::database(m_name, false).close();
}

int Connection::exec(const QString& source, const QString& sql, const QVariantMap& params, QVariant* insertedKey) const
{
    QSqlQuery q(database());
    try {
        SqlText::prepare(q, sql, params, *m_dialect);
    } catch (const DatabaseError& e) {
        throw DatabaseError(source, e.databaseMessage());
    }
    if (!q.exec())
        throw DatabaseError(source, SqlText::errorText(q.lastError()));
    if (insertedKey)
        *insertedKey = q.lastInsertId();
    return q.numRowsAffected();
}

void Connection::execAll(const QString& source, const QStringList& statements) const
{
    QSqlDatabase db = database();
    if (!db.transaction())
        throw DatabaseError(source, SqlText::errorText(db.lastError()));
    try {
        for (const QString& sql : statements)
            exec(source, sql);
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw DatabaseError(source, SqlText::errorText(db.lastError()));
}

void Connection::beginWrite(const QString& source) const
{
    QSqlDatabase db = database();
    const QString begin = m_dialect->beginWriteTransaction();
    if (begin.isEmpty()) {
        if (!db.transaction())
            throw DatabaseError(source, SqlText::errorText(db.lastError()));
        return;
    }
    QSqlQuery q(db);
    if (!q.exec(begin))
        throw DatabaseError(source, SqlText::errorText(q.lastError()));
}

void Connection::commit(const QString& source) const
{
    QSqlDatabase db = database();
    if (!db.commit())
        throw DatabaseError(source, SqlText::errorText(db.lastError()));
}

void Connection::rollback() const
{
    database().rollback();
}
