/*
 * Settles the widths in steps: a common cap on the changeable columns if the starting widths
 * exceed the room, then scaling if the cap was not enough. The stretch column enters at its least
 * and gets the remainder last, so its own wanted width never squeezes the others.
 */
#include "ColumnFit.h"

#include <algorithm>
#include <numeric>

namespace {
int sum(const QList<int>& values)
{
    return std::accumulate(values.begin(), values.end(), 0);
}

// Every changeable column at most `level` wide, never below its least.
QList<int> capped(const QList<ColumnFit::Column>& columns, const QList<int>& widths, int level)
{
    QList<int> out = widths;
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (!columns[i].fixed)
            out[i] = std::max(columns[i].least, std::min(widths[i], level));
    return out;
}

// The highest level at which the columns fit the room, found by halving.
QList<int> giveWay(const QList<ColumnFit::Column>& columns, const QList<int>& widths, int room)
{
    // Level 0 puts changeable columns at their least, the result when no level fits. Widths 100,
    // 60, 20 with leasts of 10 and room 140 end at level 60.
    int low = 0;
    int high = *std::max_element(widths.begin(), widths.end());
    while (low < high) {
        // Rounded up: with low 3 and high 4, rounding down would retry 3 forever.
        const int level = (low + high + 1) / 2;
        if (sum(capped(columns, widths, level)) <= room)
            low = level;
        else
            high = level - 1;
    }
    return capped(columns, widths, low);
}

QList<int> shrinkInProportion(const QList<ColumnFit::Column>& columns, const QList<int>& widths, int room)
{
    int fixedWidth = 0;
    int changeable = 0;
    for (qsizetype i = 0; i < columns.size(); ++i)
        (columns[i].fixed ? fixedWidth : changeable) += widths[i];
    // Keeps the division below from a zero divisor and the factor above zero.
    if (changeable <= 0 || fixedWidth >= room)
        return widths;
    const double factor = double(room - fixedWidth) / changeable;
    QList<int> out = widths;
    // Truncation keeps the sum within the room, unless the one-pixel minimum lifts a column.
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (!columns[i].fixed)
            out[i] = std::max(1, int(widths[i] * factor));
    return out;
}
}

QList<int> ColumnFit::widths(const QList<Column>& columns, int stretch, int room)
{
    QList<int> out;
    for (const Column& c : columns)
        out << (c.fixed ? c.wanted : std::max(c.least, c.wanted));
    if (out.isEmpty())
        return out;
    const bool stretching = stretch >= 0 && stretch < columns.size() && !columns[stretch].fixed;
    if (stretching)
        out[stretch] = columns[stretch].least;
    if (sum(out) > room)
        out = giveWay(columns, out, room);
    if (sum(out) > room)
        out = shrinkInProportion(columns, out, room);
    if (stretching)
        out[stretch] += std::max(0, room - sum(out));
    return out;
}
