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
