/*
 * Times the archive list's own sort in eight orders against a plain sort of row numbers in memory.
 * For each order the list is first put into a different one, then sorted with the clock running;
 * the baseline copies one column out of the list and sorts row numbers by it. Both sides keep the
 * best of the same number of runs. The list passed in is re-sorted throughout, so nothing else
 * should depend on its order meanwhile.
 */
#include "SortRows.h"

#include "ArchiveSort.h"
#include "DataSource.h"
#include "Dataset.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <string>

namespace {
constexpr int Runs = 3;

struct Order {
    ArchiveSortKey key;
    bool descending;
    const char* name;
    const char* field;
};

// key drives the list's own sort and field names the column the baseline copies, so the two must
// mean the same column.
const Order orders[] = {
    {ArchiveSortKey::ClientNumber, false, "client asc", "idcust"}, {ArchiveSortKey::ClientNumber, true, "client desc", "idcust"},
    {ArchiveSortKey::Name, false, "firm asc", "фирма"},           {ArchiveSortKey::Name, true, "firm desc", "фирма"},
    {ArchiveSortKey::Price, false, "price asc", "Цена(шт)"},      {ArchiveSortKey::Price, true, "price desc", "Цена(шт)"},
    {ArchiveSortKey::Date, false, "date asc", "Date"},            {ArchiveSortKey::Date, true, "date desc", "Date"},
};

double msOf(const std::function<void()>& body)
{
    QElapsedTimer t;
    t.start();
    body();
    return t.nsecsElapsed() / 1e6;
}

// The rows as they stand, each value in its plain C++ type: what the
// baseline sorts the row numbers of.
template <typename T>
std::vector<T> valuesOf(const Dataset& ds, int field, const std::function<T(const QVariant&)>& convert)
{
    std::vector<T> values;
    values.reserve(std::size_t(ds.recordCount()));
    for (int r = 0; r < ds.recordCount(); ++r)
        values.push_back(convert(ds.value(r, field)));
    return values;
}

template <typename T>
double baselineMs(const std::vector<T>& values, bool descending)
{
    double best = 1e30;
    for (int run = 0; run < Runs; ++run) {
        // Fresh row numbers for each run, filled before the clock starts; sorting an already
        // sorted vector would flatter the baseline.
        std::vector<int> rows(values.size());
        std::iota(rows.begin(), rows.end(), 0);
        best = std::min(best, msOf([&] {
            // Descending swaps the operands instead of reversing the result, so rows with equal
            // values keep their present order both ways.
            if (descending)
                std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return values[std::size_t(b)] < values[std::size_t(a)]; });
            else
                std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return values[std::size_t(a)] < values[std::size_t(b)]; });
        }));
    }
    return best;
}

double baselineFor(const Dataset& ds, const Order& order)
{
    const int field = ds.fieldIndex(QString::fromUtf8(order.field));
    switch (order.key) {
    case ArchiveSortKey::ClientNumber:
        return baselineMs(valuesOf<qint64>(ds, field, [](const QVariant& v) { return v.toLongLong(); }), order.descending);
    case ArchiveSortKey::Price:
        return baselineMs(valuesOf<double>(ds, field, [](const QVariant& v) { return v.toDouble(); }), order.descending);
    // Text is compared as UTF-8 bytes, without any locale rules. The conversion happens before the
    // timing.
    case ArchiveSortKey::Name:
    case ArchiveSortKey::Date:
        return baselineMs(valuesOf<std::string>(ds, field, [](const QVariant& v) { return v.toString().toStdString(); }),
                          order.descending);
    }
    return 0;
}
}

std::vector<SortRows::Figure> SortRows::measure(Dataset& archiveList)
{
    std::vector<Figure> figures;
    for (std::size_t i = 0; i < std::size(orders); ++i) {
        const Order& order = orders[i];
        // Each run starts from another order, as a clerk's next click does.
        const Order& before = orders[(i + 3) % std::size(orders)];
        std::fprintf(stderr, "... sorting the archive by %s\n", order.name);
        double ours = 1e30;
        bool inMemory = true;
        for (int run = 0; run < Runs; ++run) {
            ArchiveSort::applyTo(archiveList, before.key, before.descending);
            // Asked before the timed sort; one run without current rows marks the whole figure as
            // not sorted in memory.
            inMemory = inMemory && archiveList.heldRowsCurrent();
            ours = std::min(ours, msOf([&] { ArchiveSort::applyTo(archiveList, order.key, order.descending); }));
        }
        // Puts the list back into the starting order, so the baseline sorts the same sequence of
        // rows as the timed runs did.
        ArchiveSort::applyTo(archiveList, before.key, before.descending);
        const double baseline = baselineFor(archiveList, order);
        figures.push_back({QStringLiteral("archive sort by %1, %2 lines").arg(QLatin1String(order.name)).arg(archiveList.recordCount()),
                           ours, baseline, inMemory});
    }
    ArchiveSort::applyTo(archiveList, ArchiveSortKey::Date, false);
    return figures;
}
