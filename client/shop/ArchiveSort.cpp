/*
 * Changes the archive order by offering the dataset an in-memory sort first and falling back to
 * reading the rows again.
 */
#include "ArchiveSort.h"

#include "DataSource.h"
#include "Dataset.h"

namespace {
// The field of the list each order sorts by: the stored Date, not the Дата text.
const char* sortField(ArchiveSortKey key)
{
    switch (key) {
    case ArchiveSortKey::ClientNumber: return "idcust";
    case ArchiveSortKey::Name: return "фирма";
    case ArchiveSortKey::Price: return "Цена(шт)";
    case ArchiveSortKey::Date: return archiveMomentField;
    }
    return "";
}
}

void ArchiveSort::applyTo(Dataset& query, ArchiveSortKey key, bool descending)
{
    RowOrder::Term term;
    term.column = query.fieldIndex(QString::fromUtf8(sortField(key)));
    term.descending = descending;
    term.moments = key == ArchiveSortKey::Date;
    // A field the query does not have gives a column below zero, which skips the in-memory sort; a
    // false from reorderAs falls through to reread in the same way.
    if (term.column >= 0 && query.reorderAs(OrderSlot, ShopStatements::archiveOrder(key, descending), term))
        return;
    reread(query, key, descending);
}

void ArchiveSort::reread(Dataset& query, ArchiveSortKey key, bool descending)
{
    query.close();
    query.setSqlLine(OrderSlot, ShopStatements::archiveOrder(key, descending));
    query.open();
}
