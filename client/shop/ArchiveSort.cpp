/*
 * Re-sorts a list by rewriting its order line between close and reopen.
 */
#include "ArchiveSort.h"

#include "DataSource.h"
#include "Dataset.h"

void ArchiveSort::applyTo(Dataset& query, ArchiveSortKey key, bool descending)
{
    query.close();
    query.setSqlLine(OrderSlot, ShopStatements::archiveOrder(key, descending));
    query.open();
}
