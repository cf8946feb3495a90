#pragma once
// The server backend for shops with several workstations: one PostgreSQL
// database, the car store in its own schema of it.
#include "SqlDialect.h"

class PostgresDialect : public SqlDialect {
public:
    QString name() const override { return QStringLiteral("PostgreSQL"); }
    QString driver() const override { return QStringLiteral("QPSQL"); }
    QString quoteIdentifier(const QString& name) const override;
    QString dateText(const QString& quotedColumn) const override;
    QString between(const QString& quotedColumn, const QString& from, const QString& to) const override;
    QString nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const override;
    QString textEquals(const QString& quotedColumn, const QString& placeholder) const override;
    QVariant toParameter(const QVariant& value) const override;
    QString tableExists() const override;
    QString returningKey(const QString& quotedKey) const override;
    bool deleteCanFeedInsert() const override { return true; }
    bool nullsSortFirst() const override { return false; }
    QString textOrder() const override;
    QString changeCount() const override;
    // A plain BEGIN locks rows only as they are written: two transactions
    // could both look a row up, find none and both insert it.
    QString lockForWrite(const QString& quotedTable) const override
    {
        return QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(quotedTable);
    }

protected:
    QString columnDefinition(const ColumnSpec& column) const override;
    QStringList tableExtras(const TableSpec& table) const override;

private:
    QStringList auditTriggers(const TableSpec& table) const;
    QStringList appendOnly(const TableSpec& table) const;
    QStringList changeCounter(const TableSpec& table) const;
    static QString foldEndedSessions(const QString& counts);
};
