// 10^7 sequential sets and then gets of 8-byte elements through
// Lang::Containers::large_vector (over its temporary file) beside a
// std::vector of the same. Prints the median time of each over repetitions,
// their ratio, and the peak resident memory after the large_vector runs
// (before the std::vector exists) and at the end: the large_vector's share
// stays a few cache blocks whatever the count.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Lang/Containers/LargeVector.h"
#include "Timing.h"

namespace {

constexpr unsigned long long kCount = 10000000;
constexpr int kRepetitions = 5;

// A value per index that the compiler cannot fold into the sums.
unsigned long long valueOf(unsigned long long n)
{
    return n * 0x9E3779B97F4A7C15ull;
}

unsigned long long largeVector()
{
    Lang::Containers::large_vector<unsigned long long, 4096> v;
    v.resize(kCount);
    for (unsigned long long n = 0; n < kCount; ++n)
        v.set(n, valueOf(n));
    unsigned long long sum = 0;
    for (unsigned long long n = 0; n < kCount; ++n)
        sum += v.get(n);
    return sum;
}

unsigned long long stdVector()
{
    std::vector<unsigned long long> v;
    v.resize(kCount);
    for (unsigned long long n = 0; n < kCount; ++n)
        v[n] = valueOf(n);
    unsigned long long sum = 0;
    for (unsigned long long n = 0; n < kCount; ++n)
        sum += v[n];
    return sum;
}

// The peak resident set of the process so far, in MiB.
double peakMiB()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main()
{
    double const atStart = peakMiB();
    std::vector<double> largeTimes;
    std::vector<double> stdTimes;
    unsigned long long largeSum = 0;
    unsigned long long stdSum = 0;
    for (int i = 0; i < kRepetitions; ++i)
        largeTimes.push_back(seconds(largeVector, largeSum));
    double const afterLarge = peakMiB();
    for (int i = 0; i < kRepetitions; ++i)
        stdTimes.push_back(seconds(stdVector, stdSum));
    double const afterStd = peakMiB();
    if (largeSum != stdSum) {
        std::printf("sums disagree: %llu != %llu\n", largeSum, stdSum);
        return 1;
    }
    double const l = median(largeTimes);
    double const s = median(stdTimes);
    std::printf("%llu sequential sets then gets of 8-byte elements, median of %d\n", kCount, kRepetitions);
    std::printf("large_vector  %8.2f ns/element (set + get)\n", l / kCount * 1e9);
    std::printf("std::vector   %8.2f ns/element (set + get)\n", s / kCount * 1e9);
    std::printf("ratio large_vector / std::vector = %.2f\n", l / s);
    std::printf("peak RSS: %.1f MiB at start, %.1f MiB after large_vector, %.1f MiB after std::vector\n", atStart,
                afterLarge, afterStd);
    return 0;
}
