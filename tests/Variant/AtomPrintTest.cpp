// Lang::Atom::print and printDebug on streams of the three widths: one
// table of every kind, the wider streams' text read back as UTF-8.
#include <gtest/gtest.h>

#include <ios>
#include <string>
#include <typeinfo>

#include "AtomText.h"
#include "Bit/Buffer.h"
#include "Variant/Atom.h"
#include "Xtl/StringStream.h"

namespace {

using Lang::Atom;

// Prints Atoms on string streams of three widths, plainly or with a label for the kind in front,
// and compares the text as UTF-8. The form picks print or printDebug in the helpers. The main
// table keeps label and value apart, so the labelled text is expected to be exactly the label
// followed by the plain text of the same width. Later tests tie the short labels to typeid names
// and show which stream settings reach the label and the value.
enum class Form { Plain, Debug };

std::string print8(Atom const& atom, Form form, std::ios_base::fmtflags flags = {})
{
    Xtl::OstringStream stream;
    // Without flags the stream keeps its default decimal base. With them, the basefield mask
    // clears the old base first, since two base bits set together would not select hexadecimal.
    if (flags)
        stream.setf(flags, std::ios_base::basefield);
    form == Form::Debug ? atom.printDebug(stream) : atom.print(stream);
    return stream.str().str();
}

std::string print16(Atom const& atom, Form form)
{
    Xtl::OstringStreamUtf16 stream;
    form == Form::Debug ? atom.printDebug(stream) : atom.print(stream);
    return Lang::String(stream.str()).str();
}

std::string print32(Atom const& atom, Form form)
{
    Xtl::OstringStreamUtf32 stream;
    form == Form::Debug ? atom.printDebug(stream) : atom.print(stream);
    return Lang::String(stream.str()).str();
}

unsigned short const kText16[] = {'h', 0xE9, 0};
wchar_t const kText32[] = {L'h', 0x1F600, 0};
// Used with a length of 12, so only the low nibble of the second byte belongs to the buffer.
unsigned char const kBlobBytes[] = {0xA5, 0x0C};

struct PrintRow
{
    char const* name;
    Atom atom;
    char const* label; // the printDebug label on every width
    char const* plain8;
    char const* plain16;
    char const* plain32;
};

TEST(AtomPrint, EveryKindOnEveryWidthPlainAndLabelled)
{
    // Characters are cut to the stream's unit. 0x141 leaves 0x41 on 8 bits and prints as A.
    // 0x1F642 leaves 0x42, so B, on 8 bits, 0xF642 or 63042 on 16, and the full 128578 on 32.
    // Uint8 65 is a number on each width, unlike Char8.
    PrintRow const rows[] = {
        {"Empty", Atom(), "Empty: ", "(empty)", "(empty)", "(empty)"},
        {"Bool", Atom(true), "b: ", "1", "1", "1"},
        {"Int8", Atom(static_cast<signed char>(-1)), "Int8: ", "-1", "-1", "-1"},
        {"Int16", Atom(static_cast<short>(-300)), "s: ", "-300", "-300", "-300"},
        {"Int32", Atom(7), "i: ", "7", "7", "7"},
        {"Int64", Atom(-5000000000ll), "x: ", "-5000000000", "-5000000000", "-5000000000"},
        {"Uint8", Atom(static_cast<unsigned char>(65)), "Uint8: ", "65", "65", "65"},
        {"Uint16", Atom(static_cast<unsigned short>(65535)), "t: ", "65535", "65535", "65535"},
        {"Uint32", Atom(4000000000u), "j: ", "4000000000", "4000000000", "4000000000"},
        {"Uint64", Atom(18446744073709551615ull), "y: ", "18446744073709551615", "18446744073709551615",
         "18446744073709551615"},
        {"Char8", Atom('A'), "Char8: ", "A", "65", "65"},
        {"Char16", char16(0x141), "Char16: ", "A", "321", "321"},
        {"Char32", Atom(static_cast<wchar_t>(0x1F642)), "Char32: ", "B", "63042", "128578"},
        {"Float32", Atom(1.5f), "f: ", "1.5", "1.5", "1.5"},
        {"Float64", Atom(0.1), "d: ", "0.1", "0.1", "0.1"},
        {"String8", Atom("h\xC3\xA9"), "String8: ", "h\xC3\xA9", "h\xC3\xA9", "h\xC3\xA9"},
        {"String16", Atom(kText16), "Lang::StringUtf16: ", "h\xC3\xA9", "h\xC3\xA9", "h\xC3\xA9"},
        {"String32", Atom(kText32), "Lang::StringUtf32: ", "h\xF0\x9F\x98\x80", "h\xF0\x9F\x98\x80",
         "h\xF0\x9F\x98\x80"},
        {"BitBuffer", Atom(Bit::Buffer::copy(kBlobBytes, 12, 0)), "blob<12>: ", "10100101 0011", "10100101 0011",
         "10100101 0011"},
    };
    for (PrintRow const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(print8(row.atom, Form::Plain), row.plain8);
        EXPECT_EQ(print16(row.atom, Form::Plain), row.plain16);
        EXPECT_EQ(print32(row.atom, Form::Plain), row.plain32);
        // The expected text is joined from label and plain text, so a change to how a kind prints
        // needs only one edit in the table.
        EXPECT_EQ(print8(row.atom, Form::Debug), std::string(row.label) + row.plain8);
        EXPECT_EQ(print16(row.atom, Form::Debug), std::string(row.label) + row.plain16);
        EXPECT_EQ(print32(row.atom, Form::Debug), std::string(row.label) + row.plain32);
    }
}

// The one-letter labels are the host's type codes of the value types.
TEST(AtomPrint, OneLetterLabelsAreTheTypeCodesOfTheValueTypes)
{
    struct Row
    {
        Atom atom;
        char const* typeName;
    };
    // The values are all 1 so that one suffix fits bool, integers and floating point alike. The
    // 8-bit and character kinds are absent because their labels are words and not typeid names.
    Row const rows[] = {
        {Atom(true), typeid(bool).name()},
        {Atom(static_cast<short>(1)), typeid(short).name()},
        {Atom(1), typeid(int).name()},
        {Atom(1ll), typeid(long long).name()},
        {Atom(static_cast<unsigned short>(1)), typeid(unsigned short).name()},
        {Atom(1u), typeid(unsigned int).name()},
        {Atom(1ull), typeid(unsigned long long).name()},
        {Atom(1.0f), typeid(float).name()},
        {Atom(1.0), typeid(double).name()},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(atomText(row.atom));
        EXPECT_EQ(print8(row.atom, Form::Debug), std::string(row.typeName) + ": 1");
    }
}

TEST(AtomPrint, StreamSettingsApplyToTheValue)
{
    // Four digits show that the signed byte is widened to 16 bits before it is inserted: -1
    // becomes 0xFFFF, where its own width would give ff.
    EXPECT_EQ(print8(Atom(static_cast<signed char>(-1)), Form::Plain, std::ios_base::hex), "ffff");
    EXPECT_EQ(print8(Atom(255u), Form::Debug, std::ios_base::hex), "j: ff");
    unsigned char const bytes[] = {0xA5, 0x0C};
    // The length in the label goes through the same stream as the value, so 12 bits read as c in
    // hexadecimal.
    EXPECT_EQ(print8(Atom(Bit::Buffer::copy(bytes, 12, 0)), Form::Debug, std::ios_base::hex), "blob<c>: A5 0C");

    // The helper can change only the number base, so this stream is set up by hand for boolalpha.
    Xtl::OstringStream words;
    words << std::boolalpha;
    Atom(false).printDebug(words);
    EXPECT_EQ(words.str().str(), "b: false");
}

} // namespace
