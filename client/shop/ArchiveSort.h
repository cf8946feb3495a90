#pragma once
// The sort order of the archive list: one of four columns, either direction.
// The where slot and its bound period stay in force.
#include "ShopStatements.h"

class Dataset;

namespace ArchiveSort {
inline constexpr int OrderSlot = 3;
// Closes the query, writes its order slot and opens it again.
void applyTo(Dataset& query, ArchiveSortKey key, bool descending);
}
