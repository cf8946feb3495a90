/*
 * Reduces a list of bar values to one high and low per pixel column in a single pass.
 */
#include "BarColumns.h"

#include <algorithm>

std::vector<BarColumn> BarColumns::reduce(const std::vector<double>& values, int columns)
{
    std::vector<BarColumn> out(std::size_t(std::max(columns, 0)));
    if (out.empty() || values.empty())
        return out;
    const long long n = static_cast<long long>(values.size());
    for (long long i = 0; i < n; ++i) {
        // Integer division keeps the index below columns: with 1000 bars on 300 columns, bar 10
        // goes to column 3.
        BarColumn& c = out[std::size_t(i * columns / n)];
        if (c.firstBar < 0)
            c.firstBar = int(i);
        const double v = values[std::size_t(i)];
        if (v != v)
            continue;
        c.high = std::max(c.high, v);
        c.low = std::min(c.low, v);
        c.hasBar = true;
    }
    return out;
}
