/*
 * Checks Xtl::string_cast between narrow, wide and UTF-16 texts: null pointers, characters outside
 * ASCII and malformed UTF-8.
 */
#include "Xtl/StringCast.h"

#include <gtest/gtest.h>

#include "Lang/String.h"
#include "Support/Thrown.h"

TEST(StringCast, ConvertsCStringsAndOtherEncodings)
{
    char const* none = nullptr;
    wchar_t* wideNone = nullptr;
    EXPECT_TRUE(Xtl::string_cast<Lang::StringUtf16>(none).empty());
    EXPECT_TRUE(Xtl::string_cast<Lang::StringUtf16>(wideNone).empty());

    // Seven bytes become four units: U+1F600 lies above U+FFFF and takes the surrogate pair D83D
    // DE00.
    Lang::StringUtf16 const u16 = Xtl::string_cast<Lang::StringUtf16>("a\xC3\xA9\xF0\x9F\x98\x80");
    ASSERT_EQ(u16.size(), 4u);
    EXPECT_EQ(u16[1], 0xE9);
    EXPECT_EQ(u16[2], 0xD83D);
    EXPECT_EQ(u16[3], 0xDE00);

    char text[] = "x\xC3\xA9";
    Lang::StringUtf32 const u32 = Xtl::string_cast<Lang::StringUtf32>(text);
    EXPECT_EQ(u32, Lang::StringUtf32(L"x\u00E9"));
    wchar_t wide[] = L"\U0001F600";
    EXPECT_EQ(Xtl::string_cast<Lang::StringUtf16>(wide), u16.substr(2));

    EXPECT_EQ(Xtl::string_cast<Lang::String>(u16), Lang::String("a\xC3\xA9\xF0\x9F\x98\x80"));
    // C0 80 is an overlong form of NUL, which UTF-8 forbids.
    EXPECT_EQ(Thrown([] { Xtl::string_cast<Lang::StringUtf16>("\xC0\x80"); }), "invalid_argument: illegal UTF-8 sequence");
}
