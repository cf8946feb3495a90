#pragma once
// Bars squeezed onto pixel columns: where bars are narrower than a pixel, each
// column keeps the highest and the lowest of its bars, so a tall bar among a
// thousand short ones still shows and the picture stays truthful.
#include <vector>

struct BarColumn {
    double high = 0;      // the highest visible bar of the column (at least 0)
    double low = 0;       // the lowest (at most 0)
    bool hasBar = false;  // some bar of the column is visible
    int firstBar = -1;    // the first bar that falls into the column
};

namespace BarColumns {
// Spreads `values` evenly over `columns` pixel columns; NaN is no bar.
std::vector<BarColumn> reduce(const std::vector<double>& values, int columns);
}
