// Lang::Atom::parse in its three widths: one classification table of ASCII
// texts, each row the Atom expected from the UTF-8, UTF-16 and UTF-32 forms.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "AtomText.h"
#include "Lang/String.h"
#include "Variant/Atom.h"

namespace {

using Lang::Atom;

Atom parse8(std::string const& text)
{
    Atom atom;
    return atom.parse(Lang::String(text.data(), text.size()));
}

Atom parse16(std::string const& text)
{
    Atom atom;
    return atom.parse(Lang::StringUtf16(Lang::String(text.data(), text.size())));
}

Atom parse32(std::string const& text)
{
    Atom atom;
    return atom.parse(Lang::StringUtf32(Lang::String(text.data(), text.size())));
}

struct ParseRow
{
    char const* text;
    char const* utf8;
    char const* utf16;
    char const* utf32;
};

// The expected Atoms as atomText writes them; a text result holds the
// original text, white space kept.
ParseRow const kRows[] = {
    // empty and white space
    {"", "Empty", "Empty", "Empty"},
    {" \t\r\n ", "Empty", "Empty", "Empty"},
    // boolean words: the whole text, any case in UTF-8, lower case wider
    {"true", "Bool true", "Bool true", "Bool true"},
    {"false", "Bool false", "Bool false", "Bool false"},
    {"TRUE", "Bool true", "Int8 1", "Int8 1"},
    {"False", "Bool false", "Int8 0", "Int8 0"},
    {" true", "Int8 1", "Int8 1", "Int8 1"},
    // one character
    {"x", "Char8 120", "Uint16 120", "Char32 120"},
    {" x ", "Char8 120", "Uint16 120", "Char32 120"},
    {"-", "Char8 45", "Uint16 45", "Char32 45"},
    {"7", "Int8 7", "Int8 7", "Int8 7"},
    // range boundaries: each kind without its minimum and its maximum
    {"126", "Int8 126", "Int8 126", "Int8 126"},
    {"-127", "Int8 -127", "Int8 -127", "Int8 -127"},
    {"127", "Int16 127", "Int16 127", "Int16 127"},
    {"-128", "Int16 -128", "Int16 -128", "Int16 -128"},
    {"32766", "Int16 32766", "Int16 32766", "Int16 32766"},
    {"-32767", "Int16 -32767", "Int16 -32767", "Int16 -32767"},
    {"32767", "Int32 32767", "Int32 32767", "Int32 32767"},
    {"-32768", "Int32 -32768", "Int32 -32768", "Int32 -32768"},
    {"2147483646", "Int32 2147483646", "Int32 2147483646", "Int32 2147483646"},
    {"-2147483647", "Int32 -2147483647", "Int32 -2147483647", "Int32 -2147483647"},
    {"2147483647", "Int64 2147483647", "Int64 2147483647", "Int64 2147483647"},
    {"-2147483648", "Int64 -2147483648", "Int64 -2147483648", "Int64 -2147483648"},
    {"9223372036854775807", "Int64 9223372036854775807", "Int64 9223372036854775807",
     "Int64 9223372036854775807"},
    // notations
    {"1.5", "Float64 1.5", "Float64 1.5", "Float64 1.5"},
    {"1e3", "Float64 1000", "Float64 1000", "Float64 1000"},
    {"0x1F", "Int8 31", "Int8 31", "Int8 31"},
    {"017", "Int8 15", "Int8 15", "Int8 15"},
    {"101b", "Int8 5", "Int8 5", "Int8 5"},
    {" 42 ", "Int8 42", "Int8 42", "Int8 42"},
    // not a number: the original text
    {"12abc", "String8 \"12abc\"", "String16 \"12abc\"", "String32 \"12abc\""},
    {" 4x ", "String8 \" 4x \"", "String16 \" 4x \"", "String32 \" 4x \""},
    {"ab", "String8 \"ab\"", "String16 \"ab\"", "String32 \"ab\""},
};

TEST(AtomParse, ClassificationTableInThreeWidths)
{
    for (ParseRow const& row : kRows) {
        SCOPED_TRACE(std::string("text \"") + row.text + "\"");
        EXPECT_EQ(atomText(parse8(row.text)), row.utf8);
        EXPECT_EQ(atomText(parse16(row.text)), row.utf16);
        EXPECT_EQ(atomText(parse32(row.text)), row.utf32);
    }
}

// U+00E9 alone: two bytes in UTF-8, so a text there; one unit in UTF-16
// and UTF-32, which the one-character step takes as that unit.
TEST(AtomParse, EAcuteAloneFollowsTheOneCharacterStepNotTheTextOfEveryWidth)
{
    EXPECT_EQ(atomText(parse8("\xC3\xA9")), "String8 \"\\xC3\\xA9\"");
    EXPECT_EQ(atomText(parse16("\xC3\xA9")), "Uint16 233");
    EXPECT_EQ(atomText(parse32("\xC3\xA9")), "Char32 233");
}

TEST(AtomParse, NonAsciiDigitAloneIsReadAsANumberAndEndsAsText)
{
    // U+0663 ARABIC-INDIC DIGIT THREE: a digit, so not one character; the
    // number parser does not read it.
    EXPECT_EQ(atomText(parse16("\xD9\xA3")), "String16 \"\\u{663}\"");
    EXPECT_EQ(atomText(parse32("\xD9\xA3")), "String32 \"\\u{663}\"");
}

TEST(AtomParse, ReplacesTheValueAndKeepsItWhenAUnitDoesNotDecode)
{
    Atom atom("old");
    atom.parse(Lang::String("12"));
    EXPECT_EQ(atomText(atom), "Int8 12");

    Atom kept(5);
    EXPECT_ANY_THROW(kept.parse(Lang::String("\x80", 1)));
    EXPECT_EQ(atomText(kept), "Int32 5");

    unsigned short const loneSurrogate[] = {0xD800};
    Lang::StringUtf16 surrogate;
    surrogate.assign(loneSurrogate, 1);
    EXPECT_ANY_THROW(kept.parse(surrogate));
    EXPECT_EQ(atomText(kept), "Int32 5");
}

} // namespace
