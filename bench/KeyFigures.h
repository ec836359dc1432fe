#pragma once
// The median and the slowest of a set of key times, as the key benchmarks
// print them.

#include <algorithm>
#include <vector>

struct Figures {
    double median = 0;
    double slowest = 0;
};

inline Figures Summary(std::vector<double> times) {
    Figures f;
    if (times.empty())
        return f;
    std::sort(times.begin(), times.end());
    f.median = times[times.size() / 2];
    f.slowest = times.back();
    return f;
}
