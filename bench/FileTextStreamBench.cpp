// Ten million short lines (a number and a text) through the UTF-8 file text
// stream, beside fwrite of the same bytes; the capture road's run log and
// text outputs go this way. Prints the ratio of the medians.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "Lang/String.h"
#include "RatioReporter.h"
#include "Xtl/FileStreams/Fstream.h"

namespace {

constexpr int kLines = 10000000;
constexpr int kRepetitions = 5;

std::string FileName()
{
    return "/tmp/mistrel-bench-text-stream-" + std::to_string(getpid()) + ".txt";
}

void TextStream(benchmark::State& state)
{
    std::string const name = FileName();
    for (auto _ : state) {
        Xtl::OfileStream os(System::Path(Lang::String(name.c_str())), std::ios_base::out | std::ios_base::trunc);
        for (int i = 0; i < kLines; ++i)
            os << i << " packet written\n";
    }
    std::remove(name.c_str());
}

void Fwrite(benchmark::State& state)
{
    std::string const name = FileName();
    for (auto _ : state) {
        FILE* f = std::fopen(name.c_str(), "wb");
        char line[64];
        for (int i = 0; i < kLines; ++i) {
            int n = std::snprintf(line, sizeof line, "%d packet written\n", i);
            std::fwrite(line, 1, static_cast<size_t>(n), f);
        }
        std::fclose(f);
    }
    std::remove(name.c_str());
}

BENCHMARK(TextStream)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->DisplayAggregatesOnly();
BENCHMARK(Fwrite)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->DisplayAggregatesOnly();

} // namespace

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv, {{"TextStream/repeats:5", "Fwrite/repeats:5"}});
}
