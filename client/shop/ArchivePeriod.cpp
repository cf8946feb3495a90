#include "ArchivePeriod.h"

#include "Connection.h"
#include "DataSource.h"
#include "Dataset.h"
#include "ShopStatements.h"

QDateTime ArchivePeriod::from() const
{
    return QDateTime(m_start, QTime(0, 0));
}

QDateTime ArchivePeriod::to() const
{
    return QDateTime(m_end, QTime(23, 59, 59, 999));
}

void ArchivePeriod::applyTo(Dataset& query) const
{
    // A blank slot first: the query then has no condition and no parameters,
    // so an earlier press leaves nothing behind.
    query.setSqlLine(WhereSlot, QStringLiteral(" "));
    query.clearParams();
    query.setParam(QStringLiteral("D1"), from());
    query.setParam(QStringLiteral("D2"), to());
    query.setSqlLine(WhereSlot, ShopStatements::archivePeriodCondition(query.connection()->dialect()));
    query.open();
}

void ArchivePeriod::dropFrom(Dataset& query)
{
    query.close();
    query.setSqlLine(WhereSlot, QStringLiteral(" "));
    query.open();
}
