// Lang::Atom::format through Text::BasicFieldFormat records of the three
// widths: each kind's value handed to the record, the BitBuffer's text
// inserted under the record's settings with the stream's put back.
#include <gtest/gtest.h>

#include <ios>
#include <string>

#include "AtomText.h"
#include "Bit/Buffer.h"
#include "Variant/Atom.h"
#include "Xtl/FieldFormat.h"
#include "Xtl/StringStream.h"

namespace {

using Lang::Atom;

// Builds a field record around a string stream, lets an Atom format itself through the record, and
// compares what reached the stream. Small helpers do this for the 8, 16 and 32 bit widths and turn
// the wider text back into UTF-8, so one table can hold the results of the three. The record keeps
// only a pointer to its stream, so the stream has to be declared first and outlive it. Further
// tests pin the number form of Char16 and the handling of stream settings for a BitBuffer.
template <class E>
Text::BasicFieldFormat<E> record(typename Text::BasicFieldFormat<E>::Stream& stream, int width,
                                 std::ios_base::fmtflags flags = std::ios_base::dec)
{
    Text::BasicFieldFormat<E> format{};
    format.width = width;
    format.precision = -1;
    format.fill = ' ';
    format.flags = flags;
    format.stream = &stream;
    return format;
}

std::string format8(Atom const& atom, int width, std::ios_base::fmtflags flags = std::ios_base::dec)
{
    Xtl::OstringStream stream;
    Text::FieldFormat format = record<Lang::Platform::Utf8>(stream, width, flags);
    // The call must answer the very record it was given, hence the comparison of addresses and not
    // of contents.
    EXPECT_EQ(&atom.format(format), &format);
    return stream.str().str();
}

std::string format16(Atom const& atom, int width)
{
    Xtl::OstringStreamUtf16 stream;
    Text::FieldFormatUtf16 format = record<Lang::Platform::Utf16>(stream, width);
    atom.format(format);
    // The wider text goes through Lang::String to become UTF-8, so padding was counted in UTF-16
    // units before this point, not in the bytes that the row shows.
    return Lang::String(stream.str()).str();
}

std::string format32(Atom const& atom, int width)
{
    Xtl::OstringStreamUtf32 stream;
    Text::FieldFormatUtf32 format = record<Lang::Platform::Utf32>(stream, width);
    atom.format(format);
    return Lang::String(stream.str()).str();
}

unsigned short const kText16[] = {'h', 0xE9, 0};
// U+1F600 takes one unit here, a surrogate pair in UTF-16 and four bytes in UTF-8, so the padding
// differs at each width.
wchar_t const kText32[] = {L'h', 0x1F600, 0};

struct FormatRow
{
    char const* name;
    Atom atom;
    char const* utf8; // each in a field of 8, read back as UTF-8
    char const* utf16;
    char const* utf32;
};

TEST(AtomFormat, EveryKindInAFieldOfEachWidth)
{
    // The field is a minimum: -5000000000 has 11 characters and comes out whole in a field of 8.
    // For String32 the text is 5 bytes, 3 UTF-16 units or 2 UTF-32 units, which leaves 3, 5 or 6
    // blanks.
    FormatRow const rows[] = {
        {"Empty", Atom(), " (empty)", " (empty)", " (empty)"},
        {"Bool", Atom(true), "       1", "       1", "       1"},
        {"Int8", Atom(static_cast<signed char>(-1)), "      -1", "      -1", "      -1"},
        {"Int16", Atom(static_cast<short>(-300)), "    -300", "    -300", "    -300"},
        {"Int32", Atom(7), "       7", "       7", "       7"},
        {"Int64", Atom(-5000000000ll), "-5000000000", "-5000000000", "-5000000000"},
        {"Uint8", Atom(static_cast<unsigned char>(200)), "     200", "     200", "     200"},
        {"Uint16", Atom(static_cast<unsigned short>(65535)), "   65535", "   65535", "   65535"},
        {"Uint32", Atom(4000000000u), "4000000000", "4000000000", "4000000000"},
        {"Uint64", Atom(18446744073709551615ull), "18446744073709551615", "18446744073709551615",
         "18446744073709551615"},
        {"Char8", Atom('A'), "       A", "      65", "      65"}, // a character on 8 bits, else its code
        {"Char16", char16(65), "      65", "      65", "      65"},
        {"Char32", Atom(static_cast<wchar_t>(65)), "      65", "      65", "      65"},
        {"Float32", Atom(1.5f), "     1.5", "     1.5", "     1.5"},
        {"Float64", Atom(0.25), "    0.25", "    0.25", "    0.25"},
        {"String8", Atom("ab"), "      ab", "      ab", "      ab"},
        // texts: padded by the units of the record's width
        {"String16", Atom(kText16), "     h\xC3\xA9", "      h\xC3\xA9", "      h\xC3\xA9"},
        {"String32", Atom(kText32), "   h\xF0\x9F\x98\x80", "     h\xF0\x9F\x98\x80",
         "      h\xF0\x9F\x98\x80"},
    };
    for (FormatRow const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(format8(row.atom, 8), row.utf8);
        EXPECT_EQ(format16(row.atom, 8), row.utf16);
        EXPECT_EQ(format32(row.atom, 8), row.utf32);
    }
}

TEST(AtomFormat, Char16IsANumberPaddedToTheFieldNotTheLetter)
{
    EXPECT_EQ(format8(char16(65), 5), "   65");
    // The record's flags choose the base, and padding follows the digits: 65 is 41 in hexadecimal,
    // two digits after three blanks.
    EXPECT_EQ(format8(char16(65), 5, std::ios_base::hex), "   41");
}

TEST(AtomFormat, BitBufferTextTakesTheRecordsSettingsAndTheStreamsComeBack)
{
    unsigned char const bytes[] = {0xA5, 0x0C};
    Atom const blob(Bit::Buffer::copy(bytes, 12, 0));
    Xtl::OstringStream stream;
    // Fill and precision are set apart from the record's blank and -1, so a setting left behind by
    // format would show in the checks below.
    stream.fill('*');
    stream.precision(3);
    std::ios_base::fmtflags const before = stream.flags();
    Text::FieldFormat format = record<Lang::Platform::Utf8>(stream, 8, std::ios_base::hex);
    blob.format(format);
    // Twelve bits make two groups in hexadecimal, "A5 0C", five characters padded with the
    // record's three blanks and not with the stream's asterisks.
    EXPECT_EQ(stream.str().str(), "   A5 0C");
    EXPECT_EQ(stream.flags(), before);
    EXPECT_EQ(stream.fill(), '*');
    EXPECT_EQ(stream.precision(), 3);
    EXPECT_EQ(stream.width(), 0);

    Xtl::OstringStreamUtf16 wide;
    Text::FieldFormatUtf16 wideFormat = record<Lang::Platform::Utf16>(wide, 16);
    blob.format(wideFormat);
    // With decimal flags the buffer prints as bits, lowest first within a byte: the low nibble of
    // 0x0C is 1100 and reads 0011. The 13 characters get three blanks in the field of 16.
    EXPECT_EQ(Lang::String(wide.str()).str(), "   10100101 0011");
}

} // namespace
