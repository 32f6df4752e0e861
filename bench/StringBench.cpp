// UTF-8 to UTF-16 and UTF-32 and back with the platform strings, beside
// glibc's iconv on the same text (the ratios compare the two).
#include <iconv.h>

#include <random>
#include <string>
#include <vector>

#include "Lang/String.h"
#include "RatioReporter.h"

namespace {

// About 4 MB of UTF-8: mostly ASCII words, with accented Latin, Cyrillic
// and Greek (2 bytes), CJK (3 bytes) and emoji (4 bytes) mixed in.
Lang::String const& Text()
{
    static Lang::String const text = [] {
        std::mt19937 random(52);
        std::vector<wchar_t> units;
        while (units.size() < 3 * 1024 * 1024) {
            unsigned const kind = random() % 100;
            unsigned const length = 1 + random() % 8;
            for (unsigned i = 0; i < length; ++i) {
                std::uint32_t c;
                if (kind < 70)
                    c = 'a' + random() % 26;
                else if (kind < 85)
                    c = 0xC0 + random() % 0x1C0; // Latin-1 and Latin Extended
                else if (kind < 92)
                    c = 0x391 + random() % 0x100; // Greek and Cyrillic
                else if (kind < 98)
                    c = 0x4E00 + random() % 0x5000; // CJK
                else
                    c = 0x1F600 + random() % 0x50; // emoji
                units.push_back(static_cast<wchar_t>(c));
            }
            units.push_back(L' ');
        }
        return Lang::String(Lang::StringUtf32(units.data(), units.size()));
    }();
    return text;
}

Lang::StringUtf16 const& Text16()
{
    static Lang::StringUtf16 const text(Text());
    return text;
}

Lang::StringUtf32 const& Text32()
{
    static Lang::StringUtf32 const text(Text());
    return text;
}

template <class To, class From>
void Ours(benchmark::State& state, From const& from)
{
    for (auto _ : state) {
        To to(from);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}

// iconv into a buffer sized for the whole result, opened once.
void Iconv(benchmark::State& state, char const* to, char const* from, void const* data, size_t bytes)
{
    iconv_t handle = iconv_open(to, from);
    std::vector<char> out(Text().size() * 4);
    for (auto _ : state) {
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
        char* in = static_cast<char*>(const_cast<void*>(data));
        size_t inLeft = bytes;
        char* outp = out.data();
        size_t outLeft = out.size();
        if (iconv(handle, &in, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1))
            state.SkipWithError("iconv failed");
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(handle);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}

void BM_Utf8ToUtf16(benchmark::State& state) { Ours<Lang::StringUtf16>(state, Text()); }
void BM_Utf16ToUtf8(benchmark::State& state) { Ours<Lang::String>(state, Text16()); }
void BM_Utf8ToUtf32(benchmark::State& state) { Ours<Lang::StringUtf32>(state, Text()); }
void BM_Utf32ToUtf8(benchmark::State& state) { Ours<Lang::String>(state, Text32()); }

void BM_IconvUtf8ToUtf16(benchmark::State& state)
{
    Iconv(state, "UTF-16LE", "UTF-8", Text().data(), Text().size());
}
void BM_IconvUtf16ToUtf8(benchmark::State& state)
{
    Iconv(state, "UTF-8", "UTF-16LE", Text16().data(), Text16().size() * 2);
}
void BM_IconvUtf8ToUtf32(benchmark::State& state)
{
    Iconv(state, "UTF-32LE", "UTF-8", Text().data(), Text().size());
}
void BM_IconvUtf32ToUtf8(benchmark::State& state)
{
    Iconv(state, "UTF-8", "UTF-32LE", Text32().data(), Text32().size() * 4);
}

} // namespace

BENCHMARK(BM_Utf8ToUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvUtf8ToUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf16ToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvUtf16ToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToUtf32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvUtf8ToUtf32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf32ToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvUtf32ToUtf8)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv,
                         {{"BM_Utf8ToUtf16", "BM_IconvUtf8ToUtf16"},
                          {"BM_Utf16ToUtf8", "BM_IconvUtf16ToUtf8"},
                          {"BM_Utf8ToUtf32", "BM_IconvUtf8ToUtf32"},
                          {"BM_Utf32ToUtf8", "BM_IconvUtf32ToUtf8"}});
}
