#pragma once
// The clock and the middle value every row of the benchmark measures with.
#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <vector>

namespace Timing {
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double secondsOf(const std::function<void()>& body)
{
    QElapsedTimer t;
    t.start();
    body();
    return t.nsecsElapsed() / 1e9;
}
}
