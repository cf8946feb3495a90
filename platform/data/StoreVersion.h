#pragma once
// A mark of a table's state as its store tells it: two equal known marks,
// taken at two moments, mean the table cannot have changed in between, so
// rows read from it after the first are still what it holds at the second.
#include <QtGlobal>

struct StoreVersion {
    bool known = false;
    qint64 session = 0; // the connection's own session the counts belong to
    qint64 others = 0;  // changes by other connections, as the store counts them
    qint64 own = 0;     // changes made through this connection itself

    bool sameAs(const StoreVersion& later) const
    {
        return known && later.known && session == later.session && others == later.others && own == later.own;
    }
};
