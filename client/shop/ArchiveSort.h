#pragma once
// The sort order of the archive list: one of four columns, either direction.
// The where slot and its bound period stay in force.
#include "ShopStatements.h"

class Dataset;

namespace ArchiveSort {
inline constexpr int OrderSlot = 3;
// Writes the order slot and shows the rows in that order, exactly as
// closing the query, writing the slot and opening it again would: the rows
// held are sorted in memory while the store says the archive has not
// changed since they were read, and read again otherwise.
void applyTo(Dataset& query, ArchiveSortKey key, bool descending);
// The same by reading the rows again, whatever the store says.
void reread(Dataset& query, ArchiveSortKey key, bool descending);
}
