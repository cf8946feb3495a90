#pragma once
// Puts held rows in the order a statement ending "ORDER BY column [DESC],
// key" returns them from the backend of a connection: nulls where that
// backend puts them, texts in its collation (asked of the server where it
// is not the texts' bytes), equal values by the key. A sort over the rows
// in memory, for when the store has not changed since they were read.
#include "ColumnStore.h"

#include <vector>

class Connection;

namespace RowOrder {
struct Term {
    int column = -1;
    bool descending = false;
    // The column holds moments as text in their stored form
    // ("yyyy-MM-dd HH:mm:ss"), which the backend orders as moments: as
    // their bytes, whatever the collation of text.
    bool moments = false;
};
// Sorts `rows` (row numbers of `store`); `keyColumn` holds a unique integer.
// Throws DatabaseError when the server cannot be asked the texts' order.
void sort(std::vector<int>& rows, const ColumnStore& store, const Term& term, int keyColumn, const Connection& connection);
}
