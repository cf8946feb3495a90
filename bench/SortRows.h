#pragma once
// The archive sort rows of the large-shop benchmark: each of the eight
// orders of the archive list as the clerk's click runs it, against the same
// rows' numbers sorted by std::stable_sort on their values in memory.
#include <QString>
#include <vector>

class Dataset;

namespace SortRows {
struct Figure {
    QString operation;
    double oursMs;
    double baselineMs;
    bool inMemory; // the rows held were sorted, not read again
};
// Sorts `archiveList` (the archive query, open) by every order in turn; it
// is left sorted by date, ascending.
std::vector<Figure> measure(Dataset& archiveList);
}
