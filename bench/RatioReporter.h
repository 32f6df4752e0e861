// A console reporter that also prints, at the end, how each measured
// benchmark compares with its baseline (the floor of the same work). Every
// benchmark runs seven times unless the command line says otherwise, and a
// benchmark run with repetitions is compared by the median of them.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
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
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && mMedians.count(run.benchmark_name()) == 0)
                mTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                mMedians.insert(run.run_name.str());
                mTimes[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [measured, baseline] : mPairs) {
            auto m = mTimes.find(measured);
            auto b = mTimes.find(baseline);
            if (m == mTimes.end() || b == mTimes.end() || b->second <= 0)
                continue;
            double const ratio = m->second / b->second;
            printf("ratio %s / %s = %.2f (time, medians; speed %.2fx)\n", measured.c_str(), baseline.c_str(), ratio,
                   1 / ratio);
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> mPairs;
    std::map<std::string, double> mTimes;
    std::set<std::string> mMedians; // names whose time is a median
};

// Runs the registered benchmarks and prints the ratios of the given pairs.
inline int RunWithRatios(int argc, char** argv, std::vector<std::pair<std::string, std::string>> pairs)
{
    // The defaults go first, so that flags given on the command line win.
    static char repetitions[] = "--benchmark_repetitions=7";
    static char aggregatesOnly[] = "--benchmark_display_aggregates_only=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + (argc > 0 ? 1 : 0), {repetitions, aggregatesOnly});
    args.push_back(nullptr);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
