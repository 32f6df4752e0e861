// UTF-8 to UTF-16 and UTF-32 and back with the platform strings, beside
// glibc's iconv on the same text (the ratios compare the two), for mixed,
// ASCII and CJK text.
#include <iconv.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Lang/String.h"
#include "RatioReporter.h"

namespace {

// The texts: about 3 M characters each.
enum TextKind
{
    kMixed, // mostly ASCII words, with 2-, 3- and 4-byte characters mixed in
    kAscii, // ASCII words and punctuation only
    kCjk,   // CJK ideographs, with ASCII spaces and punctuation now and then
    kTextKinds
};

constexpr std::size_t kTextCharacters = 3 * 1024 * 1024;

std::uint32_t MixedCharacter(std::mt19937& random, unsigned kind)
{
    if (kind < 70)
        return 'a' + random() % 26;
    if (kind < 85)
        return 0xC0 + random() % 0x1C0; // Latin-1 and Latin Extended
    if (kind < 92)
        return 0x391 + random() % 0x100; // Greek and Cyrillic
    if (kind < 98)
        return 0x4E00 + random() % 0x5000; // CJK
    return 0x1F600 + random() % 0x50; // emoji
}

// Words of 1 to 8 characters, each followed by a space (ASCII words now
// and then by a comma or a full stop first).
Lang::String MakeText(TextKind textKind)
{
    std::mt19937 random(52 + textKind);
    std::vector<wchar_t> units;
    while (units.size() < kTextCharacters) {
        unsigned const kind = random() % 100;
        unsigned const length = 1 + random() % 8;
        for (unsigned i = 0; i < length; ++i) {
            std::uint32_t c = textKind == kMixed ? MixedCharacter(random, kind)
                              : textKind == kAscii ? 'a' + random() % 26
                                                   : 0x4E00 + random() % 0x5000;
            units.push_back(static_cast<wchar_t>(c));
        }
        if (textKind != kMixed && kind < 10)
            units.push_back(kind < 5 ? L',' : L'.');
        units.push_back(L' ');
    }
    return Lang::String(Lang::StringUtf32(units.data(), units.size()));
}

template <class S>
S const& Text(TextKind kind)
{
    static std::vector<S> const texts = [] {
        std::vector<S> all;
        for (int k = 0; k < kTextKinds; ++k)
            all.emplace_back(MakeText(static_cast<TextKind>(k)));
        return all;
    }();
    return texts[kind];
}

// Throughput counts the bytes of the UTF-8 form.
void SetBytes(benchmark::State& state, TextKind kind)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text<Lang::String>(kind).size()));
}

template <class To, class From>
void Ours(benchmark::State& state, TextKind kind)
{
    From const& from = Text<From>(kind);
    for (auto _ : state) {
        To to(from);
        benchmark::DoNotOptimize(to.data());
    }
    SetBytes(state, kind);
}

// iconv into a buffer sized for the whole result, opened once.
template <class From>
void Iconv(benchmark::State& state, char const* to, char const* from, TextKind kind)
{
    From const& text = Text<From>(kind);
    void const* data = text.data();
    size_t const bytes = text.size() * sizeof(typename From::Storage);
    iconv_t handle = iconv_open(to, from);
    std::vector<char> out(Text<Lang::String>(kind).size() * 4);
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
    SetBytes(state, kind);
}

void BM_Utf8ToUtf16(benchmark::State& state, TextKind kind) { Ours<Lang::StringUtf16, Lang::String>(state, kind); }
void BM_Utf16ToUtf8(benchmark::State& state, TextKind kind) { Ours<Lang::String, Lang::StringUtf16>(state, kind); }
void BM_Utf8ToUtf32(benchmark::State& state, TextKind kind) { Ours<Lang::StringUtf32, Lang::String>(state, kind); }
void BM_Utf32ToUtf8(benchmark::State& state, TextKind kind) { Ours<Lang::String, Lang::StringUtf32>(state, kind); }

void BM_IconvUtf8ToUtf16(benchmark::State& state, TextKind kind)
{
    Iconv<Lang::String>(state, "UTF-16LE", "UTF-8", kind);
}
void BM_IconvUtf16ToUtf8(benchmark::State& state, TextKind kind)
{
    Iconv<Lang::StringUtf16>(state, "UTF-8", "UTF-16LE", kind);
}
void BM_IconvUtf8ToUtf32(benchmark::State& state, TextKind kind)
{
    Iconv<Lang::String>(state, "UTF-32LE", "UTF-8", kind);
}
void BM_IconvUtf32ToUtf8(benchmark::State& state, TextKind kind)
{
    Iconv<Lang::StringUtf32>(state, "UTF-8", "UTF-32LE", kind);
}

} // namespace

#define MISTREL_STRING_CASE(Name)                                                                   \
    BENCHMARK_CAPTURE(BM_##Name, Mixed, kMixed)->Unit(benchmark::kMillisecond);                     \
    BENCHMARK_CAPTURE(BM_Iconv##Name, Mixed, kMixed)->Unit(benchmark::kMillisecond);                \
    BENCHMARK_CAPTURE(BM_##Name, Ascii, kAscii)->Unit(benchmark::kMillisecond);                     \
    BENCHMARK_CAPTURE(BM_Iconv##Name, Ascii, kAscii)->Unit(benchmark::kMillisecond);                \
    BENCHMARK_CAPTURE(BM_##Name, Cjk, kCjk)->Unit(benchmark::kMillisecond);                         \
    BENCHMARK_CAPTURE(BM_Iconv##Name, Cjk, kCjk)->Unit(benchmark::kMillisecond);

MISTREL_STRING_CASE(Utf8ToUtf16)
MISTREL_STRING_CASE(Utf16ToUtf8)
MISTREL_STRING_CASE(Utf8ToUtf32)
MISTREL_STRING_CASE(Utf32ToUtf8)

int main(int argc, char** argv)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (char const* name : {"Utf8ToUtf16", "Utf16ToUtf8", "Utf8ToUtf32", "Utf32ToUtf8"})
        for (char const* text : {"Mixed", "Ascii", "Cjk"})
            pairs.emplace_back(std::string("BM_") + name + "/" + text, std::string("BM_Iconv") + name + "/" + text);
    return RunWithRatios(argc, argv, pairs);
}
