#include "Connection.h"

#include "DatabaseError.h"
#include "SqlText.h"
#include "SqliteDialect.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

std::unique_ptr<SqlDialect> makeDialect(const QString& driver)
{
    if (driver.compare(QStringLiteral("QSQLITE"), Qt::CaseInsensitive) == 0)
        return std::make_unique<SqliteDialect>();
    throw DatabaseError(QString(), QStringLiteral("Unknown database driver \"%1\"").arg(driver));
}

Connection::Connection(QString name, ConnectionParams params, std::unique_ptr<SqlDialect> dialect, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_params(std::move(params)), m_dialect(std::move(dialect))
{
    setObjectName(m_name);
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

void Connection::open(const std::vector<TableSpec>& tables)
{
    if (!QSqlDatabase::isDriverAvailable(m_dialect->driver()))
        throw DatabaseError(m_name, QStringLiteral("The database driver %1 is not installed").arg(m_dialect->driver()));
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                     : QSqlDatabase::addDatabase(m_dialect->driver(), m_name);
    db.setDatabaseName(m_params.database);
    if (m_dialect->driver() == QLatin1String("QSQLITE")) {
        // A missing folder would only give SQLite's vague "unable to open".
        const QFileInfo file(m_params.database);
        if (!file.absoluteDir().exists())
            throw DatabaseError(m_name, QStringLiteral("The database folder %1 does not exist").arg(file.absolutePath()));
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
        throw DatabaseError(m_name, db.lastError().text());
    for (const TableSpec& table : tables)
        for (const QString& ddl : m_dialect->createTable(table))
            exec(m_name, ddl);
}

void Connection::close()
{
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::database(m_name, false).close();
}

int Connection::exec(const QString& source, const QString& sql, const QVariantMap& params, QVariant* insertedKey) const
{
    QSqlQuery q(database());
    if (!q.prepare(sql))
        throw DatabaseError(source, q.lastError().text());
    try {
        SqlText::bind(q, sql, params, *m_dialect);
    } catch (const DatabaseError& e) {
        throw DatabaseError(source, e.databaseMessage());
    }
    if (!q.exec())
        throw DatabaseError(source, q.lastError().text());
    if (insertedKey)
        *insertedKey = q.lastInsertId();
    return q.numRowsAffected();
}
