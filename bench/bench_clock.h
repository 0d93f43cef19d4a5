// bench_clock.h - the wall clock and the median the benchmarks time with.
#pragma once

#include <time.h>

#include <algorithm>
#include <vector>

namespace ztx_bench {

// Seconds on the monotonic clock.
inline double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace ztx_bench
