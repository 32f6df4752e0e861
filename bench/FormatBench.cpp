// Xtl::format on typical message formats beside glibc's snprintf writing
// the same text into a stack buffer.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "RatioReporter.h"
#include "Xtl/Format.h"

namespace {

// Parentheses select the count-and-character constructor, giving 200 copies of 'm'; braces would
// prefer the initializer-list one.
std::string const kLongText(200, 'm');
// With its terminator this takes 2001 bytes, well inside the 4096-byte buffer of the snprintf
// side. A text of 4096 characters or more would be cut there, and the two sides would no longer do
// the same work.
std::string const kLongerText(2000, 'm');

// A log line of the capture road, a log location, a hexadecimal code,
// floating conversions (fixed, large fixed, a GPS field, exponents, general
// in both its forms)
// and strings of 200 and 2000 characters.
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
        char buffer[4096];                                                 \
        for (auto _ : state) {                                             \
            int n = std::snprintf(buffer, sizeof buffer, __VA_ARGS__);     \
            benchmark::DoNotOptimize(n);                                   \
            benchmark::DoNotOptimize(buffer);                              \
        }                                                                  \
    }                                                                      \
    BENCHMARK(BM_Format_##Name);                                           \
    BENCHMARK(BM_Snprintf_##Name);

// Each use defines and registers two benchmarks, here BM_Format_LogLine and BM_Snprintf_LogLine.
// The same arguments are pasted into both calls, so they must suit C varargs: strings go in as
// char pointers, which is why the long texts pass c_str().
MISTREL_FORMAT_CASE(LogLine, "%s:%d: Running Pakettor on %s to %s\n", "jni/Mistrel", 113,
                    "/data/vendor/Dovecrest/VNLogs/log_0001.isf", "/data/vendor/Dovecrest/VNLogs/")
MISTREL_FORMAT_CASE(Location, "%s:%d: %s", "Shared/HDLC", 143, "CheckCRC failure")
MISTREL_FORMAT_CASE(Hex, "%08X", 0x412Fu)
MISTREL_FORMAT_CASE(Fixed, "%.3f", 1234.5678)
MISTREL_FORMAT_CASE(Exponent, "%.3e", 1234.5678)
MISTREL_FORMAT_CASE(LargeFixed, "%.2f", 30863142263527.0)
MISTREL_FORMAT_CASE(Gps, "%+010.5f", -122.419416)
MISTREL_FORMAT_CASE(Scientific, "%.6e", 6.02214076e23)
MISTREL_FORMAT_CASE(General, "%g", 0.000123456)
MISTREL_FORMAT_CASE(GeneralExponent, "%g", 1.602176634e-19)
MISTREL_FORMAT_CASE(LongString, "%s", kLongText.c_str())
MISTREL_FORMAT_CASE(LongerString, "%s", kLongerText.c_str())

} // namespace

int main(int argc, char** argv)
{
    // In each pair the measured benchmark comes first and its baseline second.
    std::vector<std::pair<std::string, std::string>> pairs;
    // These names must match the first macro arguments above: "Hex" becomes the pair BM_Format_Hex
    // and BM_Snprintf_Hex. A case added above but not here is still registered as a benchmark, but
    // no pair is passed on for it.
    for (char const* name : {"LogLine", "Location", "Hex", "Fixed", "Exponent", "LargeFixed", "Gps", "Scientific",
                             "General", "GeneralExponent", "LongString", "LongerString"})
        pairs.emplace_back(std::string("BM_Format_") + name, std::string("BM_Snprintf_") + name);
    return RunWithRatios(argc, argv, pairs);
}
