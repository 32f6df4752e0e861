// The printf engine on its own buffer, in all three widths: the format
// grammar, the integer, character and string conversions, field assembly
// and long outputs.
#include "Xtl/Format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "FormatSupport.h"

namespace {

TEST(FormatEngine, GrammarOfSpecifications)
{
    EXPECT_EQ(AllWidths("plain text"), "plain text");
    EXPECT_EQ(AllWidths(""), "");
    EXPECT_EQ(AllWidths("abc%"), "abc%");
    EXPECT_EQ(AllWidths("%5"), "%5");
    EXPECT_EQ(AllWidths("x%-08.3l"), "x%-08.3l");
    EXPECT_EQ(AllWidths("%%"), "%");
    EXPECT_EQ(AllWidths("%5%"), "%");
    EXPECT_EQ(AllWidths("%-+ #08.3%"), "%");
    // Unknown conversions keep what came before them, drop themselves and
    // take no argument: the 7 goes to the %d after them.
    EXPECT_EQ(AllWidths("%y", 7), "%");
    EXPECT_EQ(AllWidths("%-5y|%d", 7), "%-5|7");
    EXPECT_EQ(AllWidths("%S%C%q%I%Z|%d", 7), "%%%%%|7");
    // A width given twice adds digits to the first; '*' replaces it.
    EXPECT_EQ(AllWidths("%*5d|", 3, 42), std::string(33, ' ') + "42|");
    EXPECT_EQ(AllWidths("%5*d|", 3, 42), " 42|");
    // Flags, width, precision and size letters in any order.
    EXPECT_EQ(AllWidths("%8-d|", 42), "42      |");
    EXPECT_EQ(AllWidths("%.3+d", 4), "+004");
    EXPECT_EQ(AllWidths("%.3-6d|", 4), "004   |");
    EXPECT_EQ(AllWidths("%l5d", 42), "   42");
    // A '0' after '-' still sets the fill, but the field is filled with spaces.
    EXPECT_EQ(AllWidths("%-05d|", -5), "-5   |");
    EXPECT_EQ(AllWidths("%5.*s|%d", 2, "abc", 9), "   ab|9");
    EXPECT_EQ(AllWidths("%.*-5d|", 3, 7), "007  |");
}

TEST(FormatEngine, IntegerConversions)
{
    EXPECT_EQ(AllWidths("%d %i %u", -42, 42, 42u), "-42 42 42");
    EXPECT_EQ(AllWidths("%05d", -5), "-0005");
    EXPECT_EQ(AllWidths("%-05d|", -5), "-5   |");
    EXPECT_EQ(AllWidths("%+d", 0), "0");
    EXPECT_EQ(AllWidths("% d", 0), " 0");
    EXPECT_EQ(AllWidths("%+ d", 0), " 0");
    EXPECT_EQ(AllWidths("%+d", 7), "+7");
    EXPECT_EQ(AllWidths("%+ d", 7), "+7");
    EXPECT_EQ(AllWidths("% d", -7), "-7");
    EXPECT_EQ(AllWidths("%+u", 7u), "7");
    EXPECT_EQ(AllWidths("%.0d", 0), "0");
    EXPECT_EQ(AllWidths("[%*d]", 0, 0), "[]");
    EXPECT_EQ(AllWidths("[%+*d]", 0, 0), "[]");
    EXPECT_EQ(AllWidths("[%*.0d]", 0, 0), "[0]");
    EXPECT_EQ(AllWidths("[%*d]", 0, 5), "[5]");
    EXPECT_EQ(AllWidths("%.3d", 5), "005");
    EXPECT_EQ(AllWidths("%.3d", -5), "-005");
    EXPECT_EQ(AllWidths("%08.3d", -5), "-0000005");
    EXPECT_EQ(AllWidths("%8.3d", -5), "    -005");
    EXPECT_EQ(AllWidths("%#o", 0u), "00");
    EXPECT_EQ(AllWidths("%#o", 15u), "017");
    EXPECT_EQ(AllWidths("%#.4o", 15u), "00017");
    EXPECT_EQ(AllWidths("%o", 8u), "10");
    EXPECT_EQ(AllWidths("%#x", 0u), "0x0");
    EXPECT_EQ(AllWidths("%#X", 255u), "0XFF");
    EXPECT_EQ(AllWidths("%x %X", 0xBEEFu, 0xBEEFu), "beef BEEF");
    EXPECT_EQ(AllWidths("%#06x", 5u), "0x0005");
    EXPECT_EQ(AllWidths("%#6x", 5u), "   0x5");
    EXPECT_EQ(AllWidths("%#-6x|", 5u), "0x5   |");
    EXPECT_EQ(AllWidths("%08X", 0xABCu), "00000ABC");
    EXPECT_EQ(AllWidths("%*d|", -5, 42), "42   |");
    EXPECT_EQ(AllWidths("%-*d|", -5, 42), "42   |");
    EXPECT_EQ(AllWidths("%d %u", INT_MIN, UINT_MAX), "-2147483648 4294967295");
}

TEST(FormatEngine, SizeClasses)
{
    EXPECT_EQ(AllWidths("%hhd %hhu %hhx", 255, 256, 0x1FF), "-1 0 ff");
    EXPECT_EQ(AllWidths("%hd %hu", 65535, 65536 + 7), "-1 7");
    EXPECT_EQ(AllWidths("%hhhd|%hhhhd", 65535, 255), "-1|-1"); // h, hh, h again, hh again
    // 'l' and 'w' are 32 bits: a 64-bit value shows its low half.
    unsigned long long both = 0x0000000100000001ull;
    EXPECT_EQ(AllWidths("%lu", both), "1");
    EXPECT_EQ(AllWidths("%wu", both), "1");
    EXPECT_EQ(AllWidths("%ld", 0xFFFFFFFFFFFFFFFFull), "-1");
    EXPECT_EQ(AllWidths("%llu", both), "4294967297");
    for (char const* letter : {"ll", "L", "j", "t", "z"}) {
        SCOPED_TRACE(letter);
        EXPECT_EQ(AllWidths(std::string("%") + letter + "d", LLONG_MIN), "-9223372036854775808");
        EXPECT_EQ(AllWidths(std::string("%") + letter + "x", 0xFEDCBA9876543210ull), "fedcba9876543210");
    }
    EXPECT_EQ(AllWidths("%llu", ULLONG_MAX), "18446744073709551615");
    EXPECT_EQ(AllWidths("%llo", ULLONG_MAX), "1777777777777777777777");
    EXPECT_EQ(AllWidths("%lld", LLONG_MAX), "9223372036854775807");
}

TEST(FormatEngine, PointerPrintsLowHalfInEightUpperCaseDigits)
{
    void const* p = reinterpret_cast<void const*>(static_cast<std::uintptr_t>(0x123456789ABCDEF0ull));
    EXPECT_EQ(AllWidths("%p", p), "9ABCDEF0");
    EXPECT_EQ(AllWidths("%p", static_cast<void const*>(nullptr)), "00000000");
    EXPECT_EQ(AllWidths("[%12p]", reinterpret_cast<void const*>(std::uintptr_t(0xAB))), "[    000000AB]");
    EXPECT_EQ(AllWidths("%#p", reinterpret_cast<void const*>(std::uintptr_t(0xAB))), "0X000000AB");
}

TEST(FormatEngine, StringsAndCharacters)
{
    char const* none = nullptr;
    EXPECT_EQ(AllWidths("[%s]", none), "[]");
    EXPECT_EQ(AllWidths("[%5s]", none), "[     ]");
    EXPECT_EQ(AllWidths("%.2s", "abcdef"), "ab");
    EXPECT_EQ(AllWidths("%5.2s", "abcdef"), "   ab");
    EXPECT_EQ(AllWidths("%-5.2s|", "abcdef"), "ab   |");
    EXPECT_EQ(AllWidths("%.*s", 3, "abcdef"), "abc");
    EXPECT_EQ(AllWidths("[%.0s]", "abc"), "[]");
    EXPECT_EQ(AllWidths("%05s", "ab"), "000ab");
    EXPECT_EQ(AllWidths("%s%s", "con", "cat"), "concat");
    // The precision bounds the read: the text need not end within it.
    char const unterminated[3] = {'x', 'y', 'z'};
    EXPECT_EQ(AllWidths("%.3s", unterminated), "xyz");

    EXPECT_EQ(AllWidths("%c%c", 'o', 'k'), "ok");
    EXPECT_EQ(AllWidths("[%c]", 0), "[]");
    EXPECT_EQ(AllWidths("[%3c]", 0), "[  ]");
    EXPECT_EQ(AllWidths("[%03c]", 'x'), "[00x]");
    EXPECT_EQ(AllWidths("[%-3c]", 'x'), "[x  ]");
    EXPECT_EQ(AllWidths("[%.0c]", 'x'), "[x]");
    EXPECT_EQ(AllWidths("%lc", 'x'), "x");
}

// What each width makes of bytes, wide units and %c values outside ASCII.
TEST(FormatEngine, WidthTable)
{
    char const latin1[] = "\xE9!";
    wchar_t const wide[] = {0xE9, 0x100, 0x10000, 0x41, 0};

    EXPECT_EQ(Formatted<char>("%s", latin1), (std::vector<char>{'\xE9', '!'}));
    EXPECT_EQ(Formatted<unsigned short>("%s", latin1), (std::vector<unsigned short>{0xE9, '!'}));
    EXPECT_EQ(Formatted<wchar_t>("%s", latin1), (std::vector<wchar_t>{0xE9, '!'}));

    EXPECT_EQ(Formatted<char>("%ls", wide), (std::vector<char>{'\xE9', 'A'}));
    EXPECT_EQ(Formatted<unsigned short>("%ls", wide), (std::vector<unsigned short>{0xE9, 0x100, 0x41}));
    EXPECT_EQ(Formatted<wchar_t>("%ls", wide), (std::vector<wchar_t>{0xE9, 0x100, 0x10000, 0x41}));
    // A unit that stores nothing still counts against the precision.
    EXPECT_EQ(Formatted<char>("%.2ls", wide), (std::vector<char>{'\xE9'}));
    EXPECT_EQ(Formatted<unsigned short>("%.3ls", wide), (std::vector<unsigned short>{0xE9, 0x100}));
    EXPECT_EQ(Formatted<char>("%4.2ls|", wide), (std::vector<char>{' ', ' ', '\xE9', '|'}));
    EXPECT_EQ(Formatted<char>("%-4.2ls|", wide), (std::vector<char>{'\xE9', ' ', ' ', '|'}));
    EXPECT_EQ(Formatted<wchar_t>("[%ls]", static_cast<wchar_t const*>(nullptr)), (std::vector<wchar_t>{L'[', L']'}));

    EXPECT_EQ(Formatted<char>("%c", 0x1E9), (std::vector<char>{'\xE9'}));
    EXPECT_EQ(Formatted<char>("[%c]", 0x100), (std::vector<char>{'[', ']'}));
    EXPECT_EQ(Formatted<unsigned short>("%c", 0x1F600), (std::vector<unsigned short>{0xF600}));
    EXPECT_EQ(Formatted<unsigned short>("[%c]", 0x10000), (std::vector<unsigned short>{'[', ']'}));
    EXPECT_EQ(Formatted<wchar_t>("%c", 0x1F600), (std::vector<wchar_t>{0x1F600}));

    // Format units outside ASCII are copied unchanged; no encoding happens.
    unsigned short const format16[] = {0xD83D, 0xDE00, '%', 'd', 0};
    EXPECT_EQ(Units<unsigned short>(format16, 5), (std::vector<unsigned short>{0xD83D, 0xDE00, '5'}));
    wchar_t const format32[] = {0x1F600, '%', 's', 0};
    EXPECT_EQ(Units<wchar_t>(format32, "\xC3\xA9"), (std::vector<wchar_t>{0x1F600, 0xC3, 0xA9}));
}

TEST(FormatEngine, CountStoresUnitsWrittenSoFar)
{
    int first = -1;
    int second = -1;
    EXPECT_EQ(AllWidths("ab%ncd%s%n!", &first, "xyz", &second), "abcdxyz!");
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 7);
    int none = -1;
    EXPECT_EQ(AllWidths("%hhn|%d", &none, 4), "|4");
    EXPECT_EQ(none, 0);
}

TEST(FormatEngine, NegativeStarPrecisionIsNoPrecision)
{
    EXPECT_EQ(AllWidths("%.*d", -1, 5), "5");
    EXPECT_EQ(AllWidths("%.*s", -3, "abcdef"), "abcdef");
    EXPECT_EQ(AllWidths("%.*f", INT_MIN, 1.5), "1.500000");
}

TEST(FormatEngine, LongOutputsAreWhole)
{
    std::string letters(1000, 'q');
    EXPECT_EQ(AllWidths("%s", letters.c_str()), letters);
    EXPECT_EQ(AllWidths("%1000s", "end"), std::string(997, ' ') + "end");
    EXPECT_EQ(AllWidths("%-1000s|", "end"), "end" + std::string(997, ' ') + "|");
    EXPECT_EQ(AllWidths("%.1000d", -7), "-" + std::string(999, '0') + "7");
    EXPECT_EQ(AllWidths("%01000d", -7), "-" + std::string(998, '0') + "7");
    EXPECT_EQ(AllWidths("%1000c", 'c'), std::string(999, ' ') + "c");
    EXPECT_EQ(AllWidths("%.300f", 1048576.5), "1048576.5" + std::string(299, '0'));

    // Literal runs and many short conversions past the first buffer.
    std::string a(300, 'a');
    std::string b(300, 'b');
    EXPECT_EQ(AllWidths(a + "%d" + b + "%s", 5, "end"), a + "5" + b + "end");
    std::string format;
    std::string expected;
    for (int i = 0; i < 30; ++i) {
        format += "%08d,";
        expected += "0000000" + std::to_string(i % 3) + ",";
    }
    EXPECT_EQ(AllWidths(format, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2),
              expected);
}

// Xtl::format gathers 256 units before it moves the text into the result:
// texts, fills and strings that end just before, at and after that point,
// and a long string that comes after a short start.
TEST(FormatEngine, TextsAroundTheFirstWorkingArray)
{
    for (int length : {254, 255, 256, 257, 258}) {
        std::string const start(static_cast<std::size_t>(length - 3), 's');
        EXPECT_EQ(AllWidths(start + "%s", "abc"), start + "abc");
        EXPECT_EQ(AllWidths("%0*d|", length, 7), std::string(static_cast<std::size_t>(length - 1), '0') + "7|");
        EXPECT_EQ(AllWidths("%-*c|", length, 'c'), "c" + std::string(static_cast<std::size_t>(length - 1), ' ') + "|");
    }
    std::string const longText(3000, 'x');
    EXPECT_EQ(AllWidths("ab%s%d%s", longText.c_str(), 12, longText.c_str()), "ab" + longText + "12" + longText);
}

// The engine's buffer contract: written text, then at least one zero unit;
// the buffer doubles from its given size.
TEST(FormatEngine, BufferDoublesAndKeepsATerminatingZero)
{
    auto fill = [](std::vector<char>& buffer, char const* format, ...) {
        va_list args;
        va_start(args, format);
        Xtl::Private::formatv<char>(buffer, format, args);
        va_end(args);
    };
    std::vector<char> one(1);
    fill(one, "abc");
    EXPECT_EQ(one.size(), 4u);
    EXPECT_EQ(std::string(one.data()), "abc");

    std::vector<char> four(4);
    fill(four, "%s", "abcd");
    EXPECT_EQ(four.size(), 8u);
    EXPECT_EQ(std::string(four.data()), "abcd");

    std::vector<char> exact(256);
    fill(exact, "%255s", "x");
    EXPECT_EQ(exact.size(), 256u);
    fill(exact, "%256s", "x");
    EXPECT_EQ(exact.size(), 512u);
    EXPECT_EQ(exact[256], 0);
}

// The engine reads a copy of the caller's list.
TEST(FormatEngine, CallersListIsNotAdvanced)
{
    auto twice = [](char const* format, ...) {
        va_list args;
        va_start(args, format);
        std::vector<char> a(256);
        std::vector<char> b(256);
        Xtl::Private::formatv<char>(a, format, args);
        Xtl::Private::formatv<char>(b, format, args);
        va_end(args);
        return std::string(a.data()) + "|" + std::string(b.data());
    };
    EXPECT_EQ(twice("%d %s", 1, "one"), "1 one|1 one");
}

} // namespace
