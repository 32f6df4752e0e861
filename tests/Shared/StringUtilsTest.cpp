/*
 * Checks conversion between text and numbers, splitting of text into words or tokens, and scanning
 * of printf-style formats, mostly through tables of inputs and expected results. The typed
 * FromString cases share one helper, which also checks that a failed conversion leaves the output
 * alone. The StringTo functions beneath are called with an explicit base, because base and prefix
 * decide whether text is read as signed or unsigned.
 */
#include "Shared/StringUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

// One input and the outcome FromString must give. The value is ignored when ok is false, so
// failing rows just carry 0.
template <typename T>
struct FromCase
{
    const char* text;
    bool ok;
    T value;
};

template <typename T>
void CheckFrom(const std::vector<FromCase<T>>& cases)
{
    for (const auto& c : cases) {
        // 77 fits every tested type, even char, and is no row's expected value, so a write to out
        // on failure shows up.
        T out = static_cast<T>(77);
        bool ok = FromString(c.text, out);
        EXPECT_EQ(ok, c.ok) << '"' << (c.text ? c.text : "(null)") << '"';
        EXPECT_EQ(out, c.ok ? c.value : static_cast<T>(77)) << '"' << (c.text ? c.text : "(null)") << '"';
    }
}

} // namespace

TEST(StringUtils, FromStringUnsignedInt)
{
    // Blanks and tabs may follow the number, other text may not. A minus sign must be refused
    // explicitly, since strtoul would accept "-1" and wrap it to the largest value.
    CheckFrom<unsigned int>({
        {"3", true, 3},
        {"013", true, 11},  // base 0: a leading 0 is octal
        {"0x1F", true, 31},
        {"  42", true, 42},
        {"12 ", true, 12},
        {"12\t", true, 12},
        {"12abc", false, 0},
        {"", false, 0},
        {nullptr, false, 0},
        {"-1", false, 0},
        {"4294967295", true, 4294967295u},
        {"4294967296", false, 0},            // outside the type's range
        {"18446744073709551616", false, 0},  // range error of the C library
        {"x", false, 0},
    });
}

TEST(StringUtils, FromStringSignedNarrowTypes)
{
    // Decimal text must lie in -128 to 127, while hex text may fill all 8 bits: "0xFF" is taken as
    // a bit pattern but "128" is refused. Hex text with a minus sign fails.
    CheckFrom<char>({
        {"0xFF", true, static_cast<char>(0xFF)},
        {"-128", true, static_cast<char>(-128)},
        {"127", true, 127},
        {"-129", false, 0},
        {"128", false, 0},
        {"-0x1", false, 0},
        {"0x100", false, 0},
    });
    CheckFrom<short>({
        {"0xFFFF", true, static_cast<short>(-1)},
        {"-32768", true, SHRT_MIN},
        {"32768", false, 0},
        {"0x10000", false, 0},
    });
    // Unlike the narrower types, int does not take hex text as a bit pattern: "0x80000000" fits in
    // 32 bits but exceeds INT_MAX, so it is refused.
    CheckFrom<int>({
        {"-2147483648", true, INT_MIN},
        {"2147483647", true, INT_MAX},
        {"0x7FFFFFFF", true, INT_MAX},
        {"0x80000000", false, 0},
        {"2147483648", false, 0},
        {"+5", true, 5},
    });
    CheckFrom<unsigned char>({{"255", true, 255}, {"256", false, 0}, {"0xff", true, 255}});
    CheckFrom<unsigned short>({{"65535", true, 65535}, {"65536", false, 0}});
}

TEST(StringUtils, FromStringWideTypes)
{
    CheckFrom<long long>({
        {"-9223372036854775808", true, LLONG_MIN},
        {"9223372036854775808", false, 0},
        {"0xFFFFFFFFFFFFFFFF", true, -1}, // the whole 64-bit pattern
        {"-0x5", false, 0},
    });
    CheckFrom<unsigned long long>({
        {"18446744073709551615", true, ULLONG_MAX},
        {"18446744073709551616", false, 0},
        {"-1", false, 0},
    });
    // The expected 4294967295 needs a 64-bit long; there the 32 set bits do not reach the sign
    // bit, so the value stays positive.
    CheckFrom<long>({{"-7", true, -7}, {"0xFFFFFFFF", true, 4294967295L}});
}

TEST(StringUtils, CoreConversionsChooseTheirPath)
{
    long l = 0;
    EXPECT_FALSE(StringToLONG("0x100000001", 0, l)) << "more than 32 bits on the unsigned path";
    EXPECT_TRUE(StringToLONG("ff", 16, l));
    EXPECT_EQ(l, 255);
    EXPECT_FALSE(StringToLONG("-ff", 16, l)) << "base 16 reads unsigned";
    EXPECT_TRUE(StringToLONG("-12", 10, l));
    EXPECT_EQ(l, -12);
    EXPECT_TRUE(StringToLONG("777", 8, l));
    EXPECT_EQ(l, 511);

    unsigned int u = 0;
    EXPECT_TRUE(StringToULONG("zz", 36, u));
    // z is digit 35, so "zz" is 35 * 36 + 35 = 1295.
    EXPECT_EQ(u, 36u * 36u - 1);
    // The C library skips leading blanks, so the check for a minus sign has to look past them too.
    EXPECT_FALSE(StringToULONG(" -3", 10, u));

    long long ll = 0;
    EXPECT_TRUE(StringToLONGLONG("-0x10", 16, ll) == false);
    // Only the top bit is set, which as a signed 64-bit pattern is LLONG_MIN.
    EXPECT_TRUE(StringToLONGLONG("0x8000000000000000", 0, ll));
    EXPECT_EQ(ll, LLONG_MIN);

    unsigned long long ull = 0;
    EXPECT_TRUE(StringToULONGLONG("0x10", 0, ull));
    EXPECT_EQ(ull, 16u);
}

// The C library refuses these bases without setting its end pointer; each
// core function fails on them and leaves its result alone. Bases 2 and 36,
// the ends of the range, still convert.
TEST(StringUtils, CoreConversionsRefuseBasesOutsideTheCLibrarysRange)
{
    for (int base : {1, 37, -1, 64, INT_MIN}) {
        SCOPED_TRACE(base);
        long l = 5;
        unsigned int u = 5;
        long long ll = 5;
        unsigned long long ull = 5;
        EXPECT_FALSE(StringToLONG("10", base, l));
        EXPECT_FALSE(StringToULONG("10", base, u));
        EXPECT_FALSE(StringToLONGLONG("10", base, ll));
        EXPECT_FALSE(StringToULONGLONG("10", base, ull));
        EXPECT_EQ(l, 5);
        EXPECT_EQ(u, 5u);
        EXPECT_EQ(ll, 5);
        EXPECT_EQ(ull, 5u);
    }
    long l = 0;
    // Base 2 accepts a sign, as base 10 does and base 16 does not: -(4 + 1) is -5.
    EXPECT_TRUE(StringToLONG("-101", 2, l));
    EXPECT_EQ(l, -5);
    unsigned long long ull = 0;
    EXPECT_TRUE(StringToULONGLONG("Z", 36, ull));
    EXPECT_EQ(ull, 35u);
}

TEST(StringUtils, ToString)
{
    // The calls pass no size, so the array must hold the longest result: 20 characters plus the
    // NUL for ULLONG_MAX.
    char text[64];
    EXPECT_TRUE(ToString(-1LL, text));
    EXPECT_STREQ(text, "-1");
    EXPECT_TRUE(ToString(ULLONG_MAX, text));
    EXPECT_STREQ(text, "18446744073709551615");
    EXPECT_TRUE(ToString(static_cast<unsigned char>(200), text));
    EXPECT_STREQ(text, "200");
    EXPECT_TRUE(ToString(static_cast<short>(-300), text));
    EXPECT_STREQ(text, "-300");
    // Adding 0 promotes the value to int, so this call converts an int and not a signed char.
    EXPECT_TRUE(ToString(static_cast<signed char>(-5) + 0, text));
    EXPECT_STREQ(text, "-5");
    // char as FromString reads it, whatever the platform's char signedness.
    EXPECT_TRUE(ToString(static_cast<char>(0x80), text));
    EXPECT_STREQ(text, "-128");
    char back = 0;
    EXPECT_TRUE(FromString(text, back));
    EXPECT_EQ(back, static_cast<char>(0x80));
    EXPECT_TRUE(ToString(LONG_MIN, text));
    EXPECT_STREQ(text, std::to_string(LONG_MIN).c_str());
    EXPECT_FALSE(ToString(1, nullptr));
}

TEST(StringUtils, ParseCommandLine)
{
    struct Case { const char* line; std::vector<std::string> words; };
    // A quote groups words only at the start of a word; inside one, as in the last row, it is an
    // ordinary character and the blank still splits. An unclosed quote drops its word, yet the
    // call succeeds.
    const Case cases[] = {
        {"a \"b c\" d", {"a", "b c", "d"}},
        {"a \"b", {"a"}},
        {"", {}},
        {"   ", {}},
        {"  one   two  ", {"one", "two"}},
        {"\"\" x", {"", "x"}},
        {"tab\tinside", {"tab\tinside"}}, // only the blank separates words
        {"x\"y z\"", {"x\"y", "z\""}},
    };
    for (const Case& c : cases) {
        // The word already in the vector must survive, which shows that parsing appends and does
        // not clear.
        std::vector<std::string> words = {"kept"};
        EXPECT_TRUE(ParseCommandLine(c.line, words));
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(words, expected) << c.line;
    }
}

TEST(StringUtils, ParseTokens)
{
    // A writable array is needed because tokens are cut in place: the first one points at the text
    // itself and reads "a", so its comma has become a NUL. The adjacent separators ";;" yield no
    // empty token, hence three.
    char text[] = "a,b;;c";
    std::vector<char*> tokens;
    EXPECT_TRUE(ParseTokens(",;", text, tokens));
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_STREQ(tokens[0], "a");
    EXPECT_STREQ(tokens[2], "c");
    EXPECT_EQ(tokens[0], text) << "tokens point into the text";

    char empty[] = "";
    EXPECT_FALSE(ParseTokens(",", empty, tokens));
    EXPECT_FALSE(ParseTokens("", text, tokens));
    EXPECT_FALSE(ParseTokens(nullptr, text, tokens));
    // The failed calls leave the tokens of the earlier success in place.
    EXPECT_EQ(tokens.size(), 3u);
}

TEST(StringUtils, ParseFormatSpecifier)
{
    struct Case { const char* format; bool ok; std::string arguments; };
    // Each conversion adds its letter and each star a '*', in the order the arguments are
    // consumed: "%d %*.*s" gives "d**s". Length modifiers add nothing. A failure keeps what was
    // collected before it, so "%**d" leaves one star.
    const Case cases[] = {
        {"%d %*.*s", true, "d**s"},
        {"%%", true, ""},
        {"%", false, ""},
        {"", true, ""},
        {"plain text", true, ""},
        {"%-08.3f|%+x", true, "fx"},
        {"%lld %lu %hd", true, "dud"},
        {"%I64d %I32x %Id", true, "dxd"},
        {"%Iq", true, ""},    // an 'I' that leads nowhere returns to plain text
        {"%5", false, ""},
        {"%.*d", true, "*d"},
        {"%**d", false, "*"}, // a second star is invalid
        {"%.5.d", false, ""},
        {"%q", false, ""},
        {"100%", false, ""},
        {"%d%%%s", true, "ds"},
    };
    for (const Case& c : cases) {
        std::vector<char> arguments;
        // The bound of 100 exceeds every format here, so the scan has to stop at the NUL.
        EXPECT_EQ(ParseFormatSpecifier(c.format, 100, arguments), c.ok) << c.format;
        EXPECT_EQ(std::string(arguments.begin(), arguments.end()), c.arguments) << c.format;
    }
}

TEST(StringUtils, ParseFormatSpecifierLengthBound)
{
    std::vector<char> arguments;
    // The bound counts the NUL: "%d" takes 3 bytes, so 3 passes and 2 fails. An empty format
    // passes even with a bound of 0.
    EXPECT_TRUE(ParseFormatSpecifier("%d", 3, arguments));
    EXPECT_FALSE(ParseFormatSpecifier("%d", 2, arguments)) << "NUL not within the bound";
    EXPECT_TRUE(ParseFormatSpecifier("", 0, arguments));
    EXPECT_FALSE(ParseFormatSpecifier("%d", 0, arguments));
    EXPECT_FALSE(ParseFormatSpecifier(nullptr, 10, arguments));
}
