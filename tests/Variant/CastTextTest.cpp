// The casts of numbers and characters into the three text kinds, one table
// over kind x width: null values, the character 0, characters as
// characters or as numbers, and the double text of each width.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "AtomText.h"
#include "Support/Thrown.h"
#include "Variant/Atom.h"

namespace {

using Lang::Atom;

struct TextRow
{
    char const* label;
    Atom value;
    // The quoted text of each result (AtomText.h).
    char const* string8;
    char const* string16;
    char const* string32;
};

// Null values are cast like other numbers: the Int8 null gives -128 and both float nulls give inf.
// What varies by width is the characters: a Char8 is a character in String8 and String32 but a
// number in String16, a Char16 is a number in all three, and a Char32 is a character in String8
// only.
TEST(CastText, KindByWidth)
{
    // Char8 0xE9 keeps its single byte in String8 and counts as unsigned, so String16 gets 233 and
    // not -23, while Char32 U+00E9 is encoded in String8 as the two bytes C3 A9. Doubles show six
    // significant digits and a three-digit exponent: 1234567.0 becomes 1.23457e+006. The row for
    // U+1F641 needs a wchar_t wider than 16 bits.
    TextRow const rows[] = {
        {"Bool true", Atom(true), "\"true\"", "\"true\"", "\"true\""},
        {"Bool false", Atom(false), "\"false\"", "\"false\"", "\"false\""},
        {"Int8 -5", Atom(static_cast<signed char>(-5)), "\"-5\"", "\"-5\"", "\"-5\""},
        {"Int8 null", Atom(static_cast<signed char>(-128)), "\"-128\"", "\"-128\"", "\"-128\""},
        {"Int16 null", Atom(static_cast<short>(-32768)), "\"-32768\"", "\"-32768\"", "\"-32768\""},
        {"Int32 null", Atom(std::numeric_limits<int>::min()), "\"-2147483648\"", "\"-2147483648\"",
         "\"-2147483648\""},
        {"Int64 null", Atom(std::numeric_limits<long long>::min()), "\"-9223372036854775808\"",
         "\"-9223372036854775808\"", "\"-9223372036854775808\""},
        {"Uint8 null", Atom(static_cast<unsigned char>(255)), "\"255\"", "\"255\"", "\"255\""},
        {"Uint16 null", Atom(static_cast<unsigned short>(65535)), "\"65535\"", "\"65535\"", "\"65535\""},
        {"Uint32 null", Atom(4294967295u), "\"4294967295\"", "\"4294967295\"", "\"4294967295\""},
        {"Uint64 null", Atom(~0ull), "\"18446744073709551615\"", "\"18446744073709551615\"",
         "\"18446744073709551615\""},
        {"Char8 A", Atom('A'), "\"A\"", "\"65\"", "\"A\""},
        {"Char8 0", Atom('\0'), "\"\"", "\"0\"", "\"\""},
        {"Char8 LF", Atom('\n'), "\"\\x0A\"", "\"10\"", "\"\\u{A}\""},
        {"Char8 CR", Atom('\r'), "\"\\x0D\"", "\"13\"", "\"\\u{D}\""},
        {"Char8 0xE9", Atom('\xE9'), "\"\\xE9\"", "\"233\"", "\"\\u{E9}\""},
        {"Char16 65", atomWithCode(Lang::Char16, static_cast<unsigned short>(65)), "\"65\"", "\"65\"", "\"65\""},
        {"Char16 0", atomWithCode(Lang::Char16, static_cast<unsigned short>(0)), "\"0\"", "\"0\"", "\"0\""},
        {"Char32 U+00E9", Atom(static_cast<wchar_t>(0xE9)), "\"\\xC3\\xA9\"", "\"233\"", "\"233\""},
        {"Char32 U+1F641", Atom(static_cast<wchar_t>(0x1F641)), "\"\\xF0\\x9F\\x99\\x81\"", "\"128577\"",
         "\"128577\""},
        {"Char32 0", Atom(static_cast<wchar_t>(0)), "\"\"", "\"0\"", "\"0\""},
        {"Float32 null", Atom(Lang::NULL_FLOAT32), "\"inf\"", "\"inf\"", "\"inf\""},
        {"Float64 null", Atom(Lang::NULL_FLOAT64), "\"inf\"", "\"inf\"", "\"inf\""},
        {"Float32 0.1", Atom(0.1f), "\"0.1\"", "\"0.1\"", "\"0.1\""},
        {"Float64 -2.5", Atom(-2.5), "\"-2.5\"", "\"-2.5\"", "\"-2.5\""},
        {"Float64 1234567", Atom(1234567.0), "\"1.23457e+006\"", "\"1.23457e+006\"", "\"1.23457e+006\""},
        {"Float64 0.00001", Atom(0.00001), "\"1e-005\"", "\"1e-005\"", "\"1e-005\""},
    };
    for (TextRow const& row : rows) {
        SCOPED_TRACE(row.label);
        // atomText puts the kind before the quoted text, so the right characters under a wrong
        // kind fail as well.
        EXPECT_EQ(atomText(row.value.cast(Lang::String8)), std::string("String8 ") + row.string8);
        EXPECT_EQ(atomText(row.value.cast(Lang::String16)), std::string("String16 ") + row.string16);
        EXPECT_EQ(atomText(row.value.cast(Lang::String32)), std::string("String32 ") + row.string32);
    }
}

// A code point that UTF-8 cannot hold: the encoder's exception from the
// String8 cast; the wider casts write its number.
TEST(CastText, Char32BeyondUnicode)
{
    // 0x110000 is one past U+10FFFF, the last code point, and is 1114112 in decimal.
    Atom const big(static_cast<wchar_t>(0x110000));
    EXPECT_EQ(Thrown([&] { big.cast(Lang::String8); }), "invalid_argument: code point exceeds valid UTF-32 range");
    EXPECT_EQ(atomText(big.cast(Lang::String16)), "String16 \"1114112\"");
    EXPECT_EQ(atomText(big.cast(Lang::String32)), "String32 \"1114112\"");
}

// The readers and atom_cast see the same texts.
TEST(CastText, ReadersFollowTheCasts)
{
    EXPECT_EQ(Atom('A').asString8().str(), "A");
    // The String16 result becomes a Lang::String only so that it can be compared with a narrow
    // literal; the 65 comes from the Char8 rule for String16.
    EXPECT_EQ(Lang::String(Atom('A').asString16()).str(), "65");
    EXPECT_EQ(Atom('A').asString32().str(), std::wstring(L"A"));
    EXPECT_EQ(Atom(static_cast<wchar_t>(0xE9)).toString().str(), "\xC3\xA9");
    EXPECT_EQ(Lang::atom_cast<Lang::String>(Lang::NULL_FLOAT64).str(), "inf");
}

} // namespace
