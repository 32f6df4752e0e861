// Text::stringToNumber in its three widths over one table of texts, with
// the end positions; the C library's own readings are the reference where
// the parser keeps them.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Xtl/FormatSupport.h"
#include "Xtl/NumberParser.h"

namespace {

constexpr long kNoEnd = -1; // endOut untouched

struct Case
{
    char const* text;
    Lang::TypeCode type;
    double value; // the integer or the double read
    long end;     // characters consumed, or kNoEnd
};

// clang-format off
Case const kCases[] = {
    //  text        type           value   end
    {"101b",     Lang::Int64,      5,     4},
    {"-11B",     Lang::Int64,     -3,     4},
    {"b",        Lang::Int64,      0,     1},
    {"12b",      Lang::Int64,     12,     2},
    {"10 b",     Lang::Int64,      2,     2},
    {"0x1F",     Lang::Int64,     31,     4},
    {"017",      Lang::Int64,     15,     3},
    {"08",       Lang::Float64,    8,     2},
    {"  42",     Lang::Int64,     42,     4},
    {"42  ",     Lang::Int64,     42,     2},
    {"1.5",      Lang::Float64,  1.5,     3},
    {"1e3",      Lang::Float64, 1000,     3},
    {"1.5x",     Lang::Float64,  1.5,     3},
    {"0xzz",     Lang::Int64,      0,     2},   // glibc consumes "0x" before a non-hex digit
    {"0x1.5",    Lang::Float64, 1.3125,   5},
    {"abc",      Lang::Empty,      0, kNoEnd},
    {"",         Lang::Empty,      0, kNoEnd},
    {"true",     Lang::Int64,      1,     4},
    {"TRUE",     Lang::Int64,      1,     4},
    {"True",     Lang::Int64,      1,     4},
    {"false",    Lang::Int64,      0,     5},
    {"FALSE",    Lang::Int64,      0,     5},
    {" true",    Lang::Empty,      0, kNoEnd},
    {"true ",    Lang::Empty,      0, kNoEnd},
};
// clang-format on

template <class C>
void checkTable(char const* width)
{
    for (Case const& c : kCases) {
        SCOPED_TRACE(std::string(width) + " \"" + c.text + "\"");
        std::vector<C> const units = Widen<C>(c.text);
        C const* const begin = units.data();
        C const* end = begin; // callers that test completeness preset it
        Text::NumberReading const r = Text::stringToNumber(begin, nullptr, &end);
        EXPECT_EQ(r.type, c.type);
        if (c.type == Lang::Int64)
            EXPECT_EQ(r.asInt64(), static_cast<long long>(c.value));
        else if (c.type == Lang::Float64)
            EXPECT_DOUBLE_EQ(r.asFloat64(), c.value);
        else
            EXPECT_EQ(r.slot, 0u);
        EXPECT_EQ(end - begin, c.end == kNoEnd ? 0 : c.end);
    }
}

TEST(NumberParser, EdgeTableNarrow) { checkTable<char>("8-bit"); }
TEST(NumberParser, EdgeTableWide) { checkTable<wchar_t>("32-bit"); }
TEST(NumberParser, EdgeTableUtf16) { checkTable<unsigned short>("16-bit"); }

TEST(NumberParser, NullBeginIsZeroAndLeavesEnd)
{
    char const* sentinel = "x";
    char const* end = sentinel;
    Text::NumberReading const r = Text::stringToNumber(static_cast<char const*>(nullptr), nullptr, &end);
    EXPECT_EQ(r.type, Lang::Int64);
    EXPECT_EQ(r.slot, 0u);
    EXPECT_EQ(end, sentinel);
    EXPECT_EQ(Text::stringToNumber(static_cast<unsigned short const*>(nullptr)).type, Lang::Int64);
    EXPECT_EQ(Text::stringToNumber(static_cast<wchar_t const*>(nullptr)).type, Lang::Int64);
}

TEST(NumberParser, InfinityAndOverflowAreTheLibrarys)
{
    Text::NumberReading const inf = Text::stringToNumber("inf");
    EXPECT_EQ(inf.type, Lang::Float64);
    EXPECT_TRUE(std::isinf(inf.asFloat64()));
    // "%lli" saturates in glibc; the integer and float readings tie on
    // length, and the integer wins.
    Text::NumberReading const big = Text::stringToNumber("99999999999999999999");
    long long expected = 0;
    std::sscanf("99999999999999999999", "%lli", &expected);
    EXPECT_EQ(big.type, Lang::Int64);
    EXPECT_EQ(big.asInt64(), expected);
}

// An end shorter than the text: the 16-bit form scans only up to it, the
// 8-bit form reads through to the NUL and so finds no complete reading.
TEST(NumberParser, EndBoundsTheUtf16FormOnly)
{
    char const text[] = "1234";
    char const* end8 = nullptr;
    Text::NumberReading const narrow = Text::stringToNumber(text, text + 2, &end8);
    EXPECT_EQ(narrow.asInt64(), 1234);
    EXPECT_EQ(end8 - text, 4);

    std::vector<unsigned short> const units = Widen<unsigned short>(text);
    unsigned short const* end16 = nullptr;
    Text::NumberReading const utf16 = Text::stringToNumber(units.data(), units.data() + 2, &end16);
    EXPECT_EQ(utf16.asInt64(), 12);
    EXPECT_EQ(end16 - units.data(), 2);
}

TEST(NumberParser, MalformedUtf16Throws)
{
    unsigned short const lone[] = {0xD800, '1', 0};
    EXPECT_THROW(Text::stringToNumber(lone), std::invalid_argument);
}

} // namespace
