#pragma once
// How a grid's columns share its width. Each column asks for a width (its
// title and typical content) and names the least it can do with (its title);
// the stretch column takes whatever the others leave. When the room is short
// the widest columns give way first, down to their least, so the short ones
// (a count, a price) keep their size; if even that is too much, every column
// that may change shrinks in proportion, so all of them show. A fixed column
// (a width the clerk dragged or the window chose) is never changed.
#include <QList>

namespace ColumnFit {
struct Column {
    int wanted = 0; // pixels
    int least = 0;  // pixels, at most wanted
    bool fixed = false;
};

// Widths in pixels, one per column; stretch = -1 when no column stretches.
QList<int> widths(const QList<Column>& columns, int stretch, int room);
}
