// Xtl::format and Xtl::formatv: the platform strings they return.
#include "Xtl/Format.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <type_traits>
#include <vector>

#include "Lang/String.h"

namespace {

// The result type follows from the format's unit type alone. decltype never evaluates the calls,
// so the null format is not read.
static_assert(std::is_same_v<decltype(Xtl::format("")), Lang::String>);
static_assert(std::is_same_v<decltype(Xtl::format(static_cast<unsigned short const*>(nullptr))), Lang::StringUtf16>);
static_assert(std::is_same_v<decltype(Xtl::format(L"")), Lang::StringUtf32>);

TEST(Format, FrameworkMessages)
{
    EXPECT_EQ(Xtl::format("Insufficient bytes (%u) for cast to %s (%u)", 3u, "sDiagLog", 12u).str(),
              "Insufficient bytes (3) for cast to sDiagLog (12)");
    EXPECT_EQ(Xtl::format("%s%s", "Shared/HDLC(113) : ", "decode").str(), "Shared/HDLC(113) : decode");
    EXPECT_EQ(Xtl::format("%d_Dropped_packets", 17).str(), "17_Dropped_packets");
    EXPECT_EQ(Xtl::format("Frame %u is Empty", 4000000000u).str(), "Frame 4000000000 is Empty");
    // The '*' takes 3 as its width before 42 is read, so %0*u writes 042.
    EXPECT_EQ(Xtl::format("%04u/%02u/%02u %02u:%02u:%02u%c%0*u", 2024u, 6u, 7u, 9u, 5u, 3u, '.', 3, 42u).str(),
              "2024/06/07 09:05:03.042");
    // The width of 10 counts the sign: 12.50000 has 8 characters, '+' makes 9, and one zero goes
    // in after the sign.
    EXPECT_EQ(Xtl::format("%+010.5f", 12.5).str(), "+012.50000");
    EXPECT_EQ(Xtl::format(L"%s=%ls", "k", L"v").str(), L"k=v");
    unsigned short const format16[] = {'%', 'u', '-', '%', 's', 0};
    Lang::StringUtf16 text16 = Xtl::format(format16, 7u, "x");
    EXPECT_EQ(std::vector<unsigned short>(text16.begin(), text16.end()), (std::vector<unsigned short>{'7', '-', 'x'}));
}

// The result takes the units as written: nothing is validated or converted.
TEST(Format, UnitsAreTakenUnchanged)
{
    // 0x80 arrives as an int and must come out as one byte, not as a two-byte UTF-8 sequence.
    Lang::String bytes = Xtl::format("%s|%c", "\xFF\xC0", 0x80);
    EXPECT_EQ(bytes.str(), "\xFF\xC0|\x80");
    // Unpaired surrogates, one in the format and one as an argument, would fail here if either
    // were validated.
    unsigned short const lone[] = {0xDC00, '%', 'c', 0};
    Lang::StringUtf16 units = Xtl::format(lone, 0xD800);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0], 0xDC00);
    EXPECT_EQ(units[1], 0xD800);
}

TEST(Format, ResultHoldsExactlyTheUnitsWritten)
{
    // Starting at -1 shows that %n really stored the 0. A %c of 0 adds no unit, so the text stays
    // empty.
    int count = -1;
    Lang::String text = Xtl::format("%c%s%c%n", 0, "", 0, &count);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(count, 0);

    std::string longText(5000, 'z');
    // 5000 letters and the two brackets make 5002, in both the size and the %n count.
    Lang::StringUtf32 wide = Xtl::format(L"<%s>%n", longText.c_str(), &count);
    EXPECT_EQ(wide.size(), 5002u);
    EXPECT_EQ(count, 5002);
    EXPECT_EQ(Xtl::format("%.1000d", 1).size(), 1000u);
    EXPECT_EQ(Xtl::format("%1000s", "").size(), 1000u);
}

// Both calls share one va_start, so the second text matches only if the first call did not advance
// args.
Lang::String formatTwice(char const* format, ...)
{
    va_list args;
    va_start(args, format);
    Lang::String first = Xtl::formatv(format, args);
    Lang::String second = Xtl::formatv(format, args);
    va_end(args);
    return first + "|" + second.c_str();
}

Lang::StringUtf32 formatWide(wchar_t const* format, ...)
{
    va_list args;
    va_start(args, format);
    Lang::StringUtf32 text = Xtl::formatv(format, args);
    va_end(args);
    return text;
}

TEST(Format, FormatvLeavesTheCallersListAlone)
{
    // 1.25 is an exact tie at one decimal and rounds up to 1.3.
    EXPECT_EQ(formatTwice("%d %s %.1f", 1, "one", 1.25).str(), "1 one 1.3|1 one 1.3");
    EXPECT_EQ(formatWide(L"%d%%", 50).str(), L"50%");
}

} // namespace
