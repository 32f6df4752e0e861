// A console reporter that also prints, at the end, how each measured
// benchmark compares with its baseline (the floor of the same work). With
// repetitions the medians are compared.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Pairs of (measured, baseline) benchmark names.
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs) : mPairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                mTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                mMedians[run.run_name.str()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [measured, baseline] : mPairs) {
            double m = 0;
            double b = 0;
            const char* kind = Find(mMedians, measured, m) && Find(mMedians, baseline, b) ? "median "
                             : Find(mTimes, measured, m) && Find(mTimes, baseline, b)     ? ""
                                                                                          : nullptr;
            if (kind == nullptr || b <= 0)
                continue;
            printf("ratio %s%s / %s = %.2f\n", kind, measured.c_str(), baseline.c_str(), m / b);
        }
    }

private:
    static bool Find(const std::map<std::string, double>& times, const std::string& name, double& time)
    {
        auto it = times.find(name);
        if (it == times.end())
            return false;
        time = it->second;
        return true;
    }

    std::vector<std::pair<std::string, std::string>> mPairs;
    std::map<std::string, double> mTimes;
    // Keyed by the run's name without the aggregate's.
    std::map<std::string, double> mMedians;
};

// Runs the registered benchmarks and prints the ratios of the given pairs.
inline int RunWithRatios(int argc, char** argv, std::vector<std::pair<std::string, std::string>> pairs)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
