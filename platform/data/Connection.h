#pragma once
// One named database connection with the dialect its backend speaks.
#include "SqlDialect.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <vector>

struct ConnectionParams {
    QString driver = QStringLiteral("QSQLITE");
    QString database;       // SQLite: the file; PostgreSQL: the database name
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString workstation;    // shown to the server as the client's name
};

class Connection : public QObject {
    Q_OBJECT
public:
    Connection(QString name, ConnectionParams params, std::unique_ptr<SqlDialect> dialect, QObject* parent = nullptr);
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the connection and creates the given tables if missing; throws DatabaseError.
    void open(const std::vector<TableSpec>& tables);
    void close();
    bool isOpen() const;

    QString name() const { return m_name; }
    QSqlDatabase database() const;
    const SqlDialect& dialect() const { return *m_dialect; }

    // Runs a statement that returns no rows and returns the rows it touched;
    // throws DatabaseError naming `source`. `insertedKey` receives the key of
    // a row the statement inserted.
    int exec(const QString& source, const QString& sql, const QVariantMap& params = {},
             QVariant* insertedKey = nullptr) const;

private:
    QString m_name;
    ConnectionParams m_params;
    std::unique_ptr<SqlDialect> m_dialect;
};

std::unique_ptr<SqlDialect> makeDialect(const QString& driver);
