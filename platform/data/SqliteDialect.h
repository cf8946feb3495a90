#pragma once
// The embedded default backend: one SQLite file per store.
#include "SqlDialect.h"

#include <QSqlDatabase>

class SqliteDialect : public SqlDialect {
public:
    // Adds the functions our vocabulary uses to an open SQLite connection;
    // false when the driver gives no SQLite handle.
    static bool installFunctions(const QSqlDatabase& db);

    QString name() const override { return QStringLiteral("SQLite"); }
    QString driver() const override { return QStringLiteral("QSQLITE"); }
    QString quoteIdentifier(const QString& name) const override;
    QString dateText(const QString& quotedColumn) const override;
    QString between(const QString& quotedColumn, const QString& from, const QString& to) const override;
    QString nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const override;
    QString textEquals(const QString& quotedColumn, const QString& placeholder) const override;
    QVariant toParameter(const QVariant& value) const override;
    // The audit triggers are the connection's own (TEMP), so every change
    // Kolvatur makes names its workstation; other programs' writes are not
    // refused for lack of a function of ours.
    QStringList sessionAudit(const TableSpec& table, const QString& workstation) const override;
    // A plain BEGIN takes the write lock only at the first write, so another
    // workstation could still write between a transaction's reads and writes.
    QString beginWriteTransaction() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    // A table is stored in the order of its integer key.
    bool keepsKeyOrder() const override { return true; }
    // NULL is the least value; text compares by its bytes (BINARY).
    bool nullsSortFirst() const override { return true; }
    QString tableExists() const override
    {
        return QStringLiteral("select count(*) from sqlite_master where type = 'table' and lower(name) = lower(:name)");
    }

protected:
    QString columnDefinition(const ColumnSpec& column) const override;
    QStringList tableExtras(const TableSpec& table) const override;
};
