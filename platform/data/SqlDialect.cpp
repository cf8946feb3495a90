/*
 * Chooses a dialect by driver name and assembles the DDL that backends share. createTable fixes
 * the order of the statements and leaves quoting, column definitions and extras to the virtual
 * methods.
 */
#include "SqlDialect.h"

#include "DatabaseError.h"
#include "PostgresDialect.h"
#include "SqliteDialect.h"

std::unique_ptr<SqlDialect> makeDialect(const QString& driver)
{
    if (driver.compare(QStringLiteral("QSQLITE"), Qt::CaseInsensitive) == 0)
        return std::make_unique<SqliteDialect>();
    if (driver.compare(QStringLiteral("QPSQL"), Qt::CaseInsensitive) == 0)
        return std::make_unique<PostgresDialect>();
    throw DatabaseError(QString(), QStringLiteral("Unknown database driver \"%1\"").arg(driver));
}

QStringList SqlDialect::createTable(const TableSpec& table) const
{
    QStringList columns;
    for (const ColumnSpec& c : table.columns)
        columns << columnDefinition(c);
    // The table comes first because the indexes and extras that follow refer to it.
    QStringList ddl{QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(quoteIdentifier(table.name), columns.join(QStringLiteral(", ")))};
    for (const IndexSpec& i : table.indexes)
        ddl << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                   .arg(quoteIdentifier(i.name), quoteIdentifier(table.name), quoteIdentifier(i.column));
    return ddl + tableExtras(table);
}

QString SqlDialect::limitedText(const ColumnSpec& c, const QString& type, const QString& lengthFunction) const
{
    // With double quotes as identifier quotes, a column Model of type TEXT, size 40 and length
    // function length ends in CHECK (length("Model") <= 40). The constraint's name carries the
    // readable message.
    return QStringLiteral("%1 %2 CONSTRAINT %3 CHECK (%4(%1) <= %5)")
        .arg(quoteIdentifier(c.name), type, quoteIdentifier(QStringLiteral("%1: не более %2 символов").arg(c.name).arg(c.size)),
             lengthFunction, QString::number(c.size));
}
