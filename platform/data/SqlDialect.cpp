#include "SqlDialect.h"

#include "DatabaseError.h"
#include "SqliteDialect.h"

std::unique_ptr<SqlDialect> makeDialect(const QString& driver)
{
    if (driver.compare(QStringLiteral("QSQLITE"), Qt::CaseInsensitive) == 0)
        return std::make_unique<SqliteDialect>();
    throw DatabaseError(QString(), QStringLiteral("Unknown database driver \"%1\"").arg(driver));
}
