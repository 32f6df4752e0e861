// printf over Atom arguments: well-formed formats give the engine's texts,
// and formats from outside (any byte, any argument kinds) neither read what
// was not passed nor allocate beyond a bound.
#include "Xtl/AtomFormat/AtomFormat.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "Support/Thrown.h"
#include "Variant/AtomText.h"
#include "Xtl/Format.h"

// The largest single block asked of operator new while a check watches.
namespace {
std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gLargestBlock{0};
} // namespace

// Out of line, so that no caller sees the malloc and free behind new and delete.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    if (gWatching.load(std::memory_order_relaxed)) {
        std::size_t seen = gLargestBlock.load(std::memory_order_relaxed);
        while (size > seen && !gLargestBlock.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* block) noexcept
{
    std::free(block);
}

[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

using Lang::Atom;
using Args = std::vector<Atom>;

std::string Formatted(std::string const& format, Args const& args = {})
{
    return Xtl::Private::formatv<Lang::Platform::Utf8>(Lang::String(format.data(), format.size()), args).str();
}

struct Case
{
    char const* format;
    Args args;
    std::string expected;
};

TEST(AtomFormat, WellFormedFormats)
{
    Atom const empty;
    Case const cases[] = {
        // Literal text, "%%", and formats that end early.
        {"plain", {}, "plain"},
        {"100%% sure", {}, "100% sure"},
        {"ends in %", {}, "ends in %"},
        {"ends in %-5", {Atom(1)}, "ends in %-5"},
        {"ends in %.", {}, "ends in %."},
        // Missing and Empty arguments.
        {"%d", {}, "(empty)"},
        {"%d %d", {Atom(5)}, "5 (empty)"},
        {"%d|%d", {empty, Atom(7)}, "(empty)|7"},
        {"%s", {empty}, "(empty)"},
        {"%n", {}, "(empty)"},
        {"[%n]%d", {Atom(1), Atom(2)}, "[]2"},
        // Integers: a single 'l' goes, "ll" and 'h' stay.
        {"%d %i", {Atom(-42), Atom(17)}, "-42 17"},
        {"%ld", {Atom(-1)}, "-1"},
        {"%lu", {Atom(-1)}, "4294967295"},
        {"%llu", {Atom(-1)}, "18446744073709551615"},
        {"%lld", {Atom(-5000000000LL)}, "-5000000000"},
        {"%x", {Atom(1ULL << 32)}, "0"},
        {"%llx %lX %o", {Atom(0x123456789ULL), Atom(255), Atom(8)}, "123456789 FF 10"},
        {"%hd %hhd %hu", {Atom(65537), Atom(257), Atom(-1)}, "1 1 65535"},
        {"%hld", {Atom(65537)}, "1"},
        {"%05d|%-5d|%+d|% d", {Atom(42), Atom(42), Atom(42), Atom(42)}, "00042|42   |+42| 42"},
        {"%#x %#o %.3d", {Atom(255), Atom(8), Atom(7)}, "0xff 010 007"},
        {"%d", {Atom("12")}, "12"},
        {"%u", {Atom(2.9)}, "2"},
        // '*' widths and precisions, each taking an argument, width first.
        {"%*d", {Atom(0), Atom(0)}, ""},
        {"%*d|", {Atom(3), Atom(0)}, "  0|"},
        {"%*d|", {Atom(-3), Atom(7)}, "7  |"},
        {"%*x|", {Atom(0), Atom(10)}, "a|"},
        // A '*' width of 0 prints nothing for a value the engine reads as 0,
        // also where the Atom comparison ("0x0" against 0) says it is not 0.
        {"%*x|", {Atom(0), Atom("0x0")}, "|"},
        {"%.*d", {Atom(3), Atom(5)}, "005"},
        {"%*.*d|", {Atom(6), Atom(3), Atom(5)}, "   005|"},
        {"%*d", {Atom(3)}, "(empty)"},
        {"%*d%d", {Atom(3), empty, Atom(9)}, "(empty)(empty)"},
        {"%*s|%.*s|%.*s", {Atom(4), Atom("ab"), Atom(2), Atom("abcdef"), Atom(-1), Atom("xyz")}, "  ab|ab|xyz"},
        {"%-*.*f|", {Atom(8), Atom(2), Atom(1.5)}, "1.50    |"},
        // Characters and strings; length letters before them go.
        {"%c%c", {Atom(65), Atom('z')}, "Az"},
        {"%3c|%-3c|", {Atom('x'), Atom('y')}, "  x|y  |"},
        {"%s %s %s", {Atom(42), Atom(true), Atom(-1.5)}, "42 true -1.5"},
        {"%ls %ws %hs", {Atom("wide"), Atom("w"), Atom("h")}, "wide w h"},
        {"%s", {text16(u"\u00e9")}, "\xC3\xA9"},
        {"%lc", {Atom(66)}, "B"},
        // The engine has no C or S: its text before the letter stays.
        {"%S|%d", {Atom("x"), Atom(4)}, "%|4"},
        {"%5C|%d", {Atom('x'), Atom(4)}, "%5|4"},
        // Floating point, the 'L' and 'l' letters dropped.
        {"%f", {Atom(3)}, "3.000000"},
        {"%.2f %.0f %.12f", {Atom(0.125), Atom(0.5), Atom(0.125)}, "0.13 1 0.125000000000"},
        // The tie adjustment: the fixed text of 0.55185 at 4 digits ends in 8,
        // so "%.4g" is given the next double up (the engine alone writes 0.5518).
        {"%.4g|%.*g", {Atom(0.55185), Atom(4), Atom(0.55185)}, "0.5519|0.5519"},
        {"%Lf %lf %llf", {Atom(1.5), Atom(2.5), Atom(3.5)}, "1.500000 2.500000 3.500000"},
        {"%e %G %a", {Atom(12345.678), Atom(0.00001), Atom(1.0)}, "1.23457e+004 1E-005 0x1.000000p+0"},
        {"%g %f", {Atom(std::numeric_limits<double>::infinity()), Atom(kNaN)}, "inf NaN"},
        {"%f", {Atom(1.5f)}, "1.500000"},
        // Pointers: eight upper-case digits whatever the conversion held.
        {"%p", {Atom(4779)}, "000012AB"},
        {"%-20.3p|%#p", {Atom(4779), Atom(0x1122334455667788ULL)}, "000012AB|55667788"},
        {"%*p", {Atom(30), Atom(1)}, "00000001"},
        // Other characters end the conversion and take an argument unread.
        {"%y %d", {Atom(1), Atom(2)}, "%y 2"},
        {"%5%|%d", {Atom(1), Atom(2)}, "%5%|2"},
        {"%jd|%d", {Atom(1), Atom(2)}, "%jd|2"},
        {"%\xC3\xA9|%d", {Atom(1), Atom(2)}, "%\xC3\xA9|2"},
        {"%\x01|%d", {Atom(1), Atom(2)}, "%\x01|2"},
    };
    for (Case const& c : cases) {
        std::string args;
        for (Atom const& a : c.args)
            args += " [" + atomText(a) + "]";
        EXPECT_EQ(Formatted(c.format, c.args), c.expected) << c.format << args;
    }
}

// Each index is taken once and in order, also across conversions of every kind.
TEST(AtomFormat, ArgumentsAreTakenInOrder)
{
    Args const args{Atom(1), Atom("two"), Atom(3.0), Atom(4), Atom(5), Atom(6), Atom(7)};
    EXPECT_EQ(Formatted("%d %s %g %*d %n%q %d", args), "1 two 3    5 %q (empty)");
}

TEST(AtomFormat, MalformedUtf8InsideAConversionThrows)
{
    EXPECT_EQ(Thrown([] { Formatted("%\xC3(d", {Atom(1)}); }), "invalid_argument: illegal UTF-8 sequence");
    EXPECT_EQ(Thrown([] { Formatted("%5\x80" "d", {Atom(1)}); }), "invalid_argument: illegal UTF-8 sequence");
    // A sequence cut off by the end of the format is a range error.
    EXPECT_EQ(Thrown([] { Formatted("%\xC3", {Atom(1)}); }).substr(0, 12), "range_error:");
    // Literal text is copied as it stands.
    EXPECT_EQ(Formatted("\xFF%d\xC3", {Atom(1)}), "\xFF" "1\xC3");
}

// The arguments of every kind, one Empty and one absent text among them.
std::vector<Atom> EveryKind()
{
    using namespace Lang;
    return {
        Atom(),
        Atom(true),
        Atom(static_cast<signed char>(-128)),
        Atom(static_cast<short>(-32768)),
        Atom(0x7fffffff),
        Atom(std::numeric_limits<long long>::min()),
        Atom(static_cast<unsigned char>(255)),
        Atom(static_cast<unsigned short>(65535)),
        Atom(0xffffffffu),
        Atom(std::numeric_limits<unsigned long long>::max()),
        Atom('%'),
        char16(0xD800),
        Atom(std::numeric_limits<float>::max()),
        Atom(-std::numeric_limits<double>::max()),
        Atom("%s%n%*.*d"),
        Atom(kAbsent),
        text16(u"\U0001F641"),
        bits({0xFF, 0x01}, 12),
        atomWithCode(Char32, 0x10FFFFu),
        text32(U"%ls"),
        Atom(kNaN),
        Atom(-2147483647 - 1),
    };
}

// Formats that make an engine which trusts its format read arguments never
// passed, dereference garbage or allocate gigabytes. Every one must finish
// with a bounded text and without a large block.
TEST(AtomFormat, HostileFormatsStayInBounds)
{
    std::vector<std::string> formats = {
        "%ls", "%Lf", "%llf", "%Lg", "%*.*s", "%.*d", "%*.*d", "%.*x", "%99999999d", "%2147483647d", "%.2147483647f",
        "%.99999999s", "%*d", "%-*d", "%.*f", "%.*g", "%*.*p", "%*c", "%*.*C", "%*.*S", "%hhn", "%lln", "%*n", "%",
        "%*", "%.*", "%l", "%0", "%**d", "%*5*d", "%.5.*f", "%.*.*f", "%.9999999999999999999999d", "%99999999999999999999s",
        "%-0+ #123456789.987654321lld", "%s%s%s%s%s%s%s%s", "%n%n%n%n", "%d%d%d%d%d%d%d%d%d%d%d",
    };
    std::string const letters = "diouxXcCsSeEaAfFgGpn%yjz";
    char const* const prefixes[] = {"", "l", "ll", "L", "h", "hh", "w", "lh", "*", ".*", "*.*", "-08.3", "#+ 4096.4096"};
    for (char letter : letters)
        for (char const* prefix : prefixes)
            formats.push_back(std::string("%") + prefix + letter);

    std::vector<Atom> const kinds = EveryKind();
    // A '*' of the largest int, then every kind as the value.
    std::vector<Args> argumentLists{{}, {Atom(0x7fffffff), Atom(0x7fffffff), Atom(7)}};
    for (Atom const& kind : kinds) {
        argumentLists.push_back(Args(3, kind));
        argumentLists.push_back(Args{Atom(0x7fffffff), Atom(-1), kind});
        argumentLists.push_back(Args{Atom(-2147483647 - 1), Atom(4096), kind});
    }

    constexpr std::size_t kTextBound = 64 * 1024;
    constexpr std::size_t kBlockBound = 4 * 1024 * 1024;
    gLargestBlock = 0;
    gWatching = true;
    for (std::string const& format : formats) {
        for (Args const& args : argumentLists) {
            std::string text;
            std::string const thrown = Thrown([&] { text = Formatted(format, args); });
            EXPECT_EQ(thrown, "") << format;
            EXPECT_LE(text.size(), kTextBound) << format;
        }
    }
    gWatching = false;
    EXPECT_LE(gLargestBlock.load(), kBlockBound);
}

// The clamps: a width or precision above 4096 is 4096.
TEST(AtomFormat, WidthsAndPrecisionsAreClampedTo4096)
{
    EXPECT_EQ(Formatted("%99999999d", {Atom(1)}).size(), 4096u);
    EXPECT_EQ(Formatted("%*d", {Atom(0x7fffffff), Atom(1)}).size(), 4096u);
    EXPECT_EQ(Formatted("%-*d|", {Atom(-2147483647 - 1), Atom(1)}).size(), 4097u);
    EXPECT_EQ(Formatted("%.5000d", {Atom(1)}).size(), 4096u);
    EXPECT_EQ(Formatted("%.*f", {Atom(0x7fffffff), Atom(1.0)}).size(), 4098u);
    std::string const longText(5000, 'a');
    EXPECT_EQ(Formatted("%.5000s", {Atom(longText.c_str())}).size(), 4096u);
    EXPECT_EQ(Formatted("%s", {Atom(longText.c_str())}).size(), 5000u);
    EXPECT_EQ(Formatted("%4096d", {Atom(1)}).size(), 4096u);
}

} // namespace
