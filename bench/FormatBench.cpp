// Xtl::format on typical message formats beside glibc's snprintf writing
// the same text into a stack buffer.
#include <cstdio>
#include <string>

#include "RatioReporter.h"
#include "Xtl/Format.h"

namespace {

std::string const kLongText(200, 'm');

// A log line of the capture road, a hexadecimal code, a GPS-style fraction
// and a long file-name-sized string.
#define MISTREL_FORMAT_CASE(Name, ...)                                     \
    void BM_Format_##Name(benchmark::State& state)                         \
    {                                                                      \
        for (auto _ : state) {                                             \
            Lang::String text = Xtl::format(__VA_ARGS__);                  \
            benchmark::DoNotOptimize(text.data());                         \
        }                                                                  \
    }                                                                      \
    void BM_Snprintf_##Name(benchmark::State& state)                       \
    {                                                                      \
        char buffer[512];                                                  \
        for (auto _ : state) {                                             \
            int n = std::snprintf(buffer, sizeof buffer, __VA_ARGS__);     \
            benchmark::DoNotOptimize(n);                                   \
            benchmark::DoNotOptimize(buffer);                              \
        }                                                                  \
    }                                                                      \
    BENCHMARK(BM_Format_##Name);                                           \
    BENCHMARK(BM_Snprintf_##Name);

MISTREL_FORMAT_CASE(LogLine, "%s:%d: Running Pakettor on %s to %s\n", "jni/Mistrel", 113,
                    "/data/vendor/Dovecrest/VNLogs/log_0001.isf", "/data/vendor/Dovecrest/VNLogs/")
MISTREL_FORMAT_CASE(Hex, "%08X", 0x412Fu)
MISTREL_FORMAT_CASE(Fixed, "%.3f", 1234.5678)
MISTREL_FORMAT_CASE(Exponent, "%.3e", 1234.5678)
MISTREL_FORMAT_CASE(LargeFixed, "%.2f", 30863142263527.0)
MISTREL_FORMAT_CASE(LongString, "%s", kLongText.c_str())

} // namespace

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv,
                         {{"BM_Format_LogLine", "BM_Snprintf_LogLine"},
                          {"BM_Format_Hex", "BM_Snprintf_Hex"},
                          {"BM_Format_Fixed", "BM_Snprintf_Fixed"},
                          {"BM_Format_Exponent", "BM_Snprintf_Exponent"},
                          {"BM_Format_LargeFixed", "BM_Snprintf_LargeFixed"},
                          {"BM_Format_LongString", "BM_Snprintf_LongString"}});
}
