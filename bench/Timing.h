// Timing helpers of the plain benchmark programs: the wall-clock seconds of
// one run, which also hands back the run's checksum, and the median of
// repeated runs.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

template <class F, class Sum>
double seconds(F const& run, Sum& sum)
{
    auto const start = std::chrono::steady_clock::now();
    sum = run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
