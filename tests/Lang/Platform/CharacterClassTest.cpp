// The generated Unicode 5.2.0 tables: flag words of known characters, the
// version boundary, the complete white-space list and the lower-casing.
#include "Lang/Platform/CharacterClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace Lang::Platform;

TEST(CharacterClass, FlagWordsOfKnownCharacters)
{
    struct Case
    {
        std::uint32_t codePoint;
        std::uint32_t flags;
    };
    Case const cases[] = {
        {0x0000, 0x001},  // Cc
        {0x0009, 0x011},  // Cc, White_Space
        {0x0020, 0x010},  // Zs
        {0x0024, 0x004},  // $: Sc
        {0x002B, 0x044},  // +: Sm, Math
        {0x002D, 0x002},  // -: Pd
        {0x0030, 0x028},  // 0: Nd, Hex_Digit
        {0x0041, 0x2A0},  // A: Hex_Digit, Alphabetic, Uppercase
        {0x0047, 0x280},  // G
        {0x005F, 0x002},  // _: Pc
        {0x0061, 0x1A0},  // a: Hex_Digit, Alphabetic, Lowercase
        {0x00AD, 0x000},  // soft hyphen: Cf
        {0x00E9, 0x180},  // e acute
        {0x01C5, 0x080},  // title case: alphabetic only
        {0x0524, 0x280},  // added in 5.2
        {0x0525, 0x180},
        {0x0526, 0x000},  // added in 6.0
        {0x0660, 0x008},  // Arabic-Indic digit zero
        {0x180E, 0x010},  // Mongolian vowel separator: white space in 5.2
        {0x2028, 0x010},  // Zl
        {0x20B8, 0x004},  // tenge sign, 5.2
        {0x20B9, 0x000},  // rupee sign, 6.0
        {0x2160, 0x280},  // Roman numeral one: Nl, Other_Uppercase
        {0x24B6, 0x284},  // circled A: So, Other_Uppercase
        {0x9FCB, 0x080},  // the last CJK ideograph of 5.2
        {0x9FCC, 0x000},  // 6.1
        {0xFEFF, 0x000},
        {0xFF10, 0x028},  // fullwidth digit zero
        {0xFF21, 0x2A0},  // fullwidth A
        {0x1D400, 0x2C0}, // mathematical bold capital A
        {0x2FA1D, 0x080}, // the last entry of the table
    };
    for (Case const& c : cases)
        EXPECT_EQ(UCS_CTYPE_DATA[c.codePoint], c.flags) << std::hex << c.codePoint;
    EXPECT_EQ(UCS_CTYPE_DATA.size(), 195102u);
    EXPECT_EQ(UCS_CASING_DATA.size(), 66640u);
    for (std::uint32_t flags : UCS_CTYPE_DATA)
        ASSERT_EQ(flags & ~0x3FFu, 0u);
}

TEST(CharacterClass, WhiteSpaceIsExactlyTheUnicodeList)
{
    std::vector<std::uint32_t> expected = {0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
                                           0x180E, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (std::uint32_t c = 0x2000; c <= 0x200A; ++c)
        expected.push_back(c);
    std::sort(expected.begin(), expected.end());
    std::vector<std::uint32_t> found;
    for (std::uint32_t c = 0; c < 0x110000; ++c)
        if (isWhiteSpace(static_cast<wchar_t>(c)))
            found.push_back(c);
    EXPECT_EQ(found, expected);
    for (std::uint32_t c : {0x0000u, 0x0008u, 0x200Bu, 0xFEFFu, 0x2FA1Eu, 0x110000u, 0xFFFFFFFFu})
        EXPECT_FALSE(isWhiteSpace(static_cast<wchar_t>(c))) << std::hex << c;
}

TEST(CharacterClass, TestsOfDigitsLettersAndCase)
{
    EXPECT_TRUE(isDigit(L'7'));
    EXPECT_TRUE(isDigit(0x0660));
    EXPECT_FALSE(isDigit(L'a'));
    EXPECT_TRUE(isAlphabetic(L'a'));
    EXPECT_TRUE(isAlphabetic(0x01C5));
    EXPECT_TRUE(isAlphabetic(0x2160));
    EXPECT_FALSE(isAlphabetic(L'1'));
    EXPECT_FALSE(isAlphabetic(static_cast<wchar_t>(0x2FA1E)));
    EXPECT_TRUE(isUpperCase(0x0130));
    EXPECT_FALSE(isUpperCase(0x01C5));
}

TEST(CharacterClass, LowerCasingFollowsTheSimpleCaseFolding)
{
    struct Case
    {
        std::uint32_t from;
        std::uint32_t to;
    };
    Case const cases[] = {
        {0x0041, 0x0061}, {0x005A, 0x007A}, {0x00C0, 0x00E0}, {0x0178, 0x00FF}, {0x1E9E, 0x00DF},
        {0x212A, 0x006B}, {0x2160, 0x2170}, {0x24B6, 0x24D0}, {0x10400, 0x10428}, {0x10427, 0x1044F},
        {0x2102, 0x2102}, {0x0130, 0x0130}, {0x0100, 0x0101}, {0x0524, 0x0525}, {0x0391, 0x03B1},
        {0x0410, 0x0430}, {0x01C4, 0x01C6}, {0x2126, 0x03C9},
        // Not upper case, or beyond the casing table: unchanged.
        {0x01C5, 0x01C5}, {0x0061, 0x0061}, {0x1D400, 0x1D400}, {0x3000, 0x3000},
    };
    for (Case const& c : cases)
        EXPECT_EQ(static_cast<std::uint32_t>(toLower(static_cast<wchar_t>(c.from))), c.to) << std::hex << c.from;
    // Every upper-case code point lowers to itself or to a lower-case one.
    for (std::uint32_t c = 0; c < UCS_CASING_SIZE; ++c)
        if (UCS_CTYPE_DATA[c] & CTYPE_UPPER) {
            std::uint32_t const lowered = UCS_CASING_DATA[c];
            ASSERT_TRUE(lowered == c || (UCS_CTYPE_DATA[lowered] & CTYPE_LOWER)) << std::hex << c;
        }
}
