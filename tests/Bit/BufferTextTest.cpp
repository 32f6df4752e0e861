// The text form of Bit::Buffer in its three widths, and the written forms.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Bit/Buffer.h"
#include "BitTestSupport.h"
#include "Xtl/FormatSupport.h"

namespace {

struct Row
{
    char const* text; // tokens separated by single spaces
    char const* bytes;
};

// clang-format off
Row const kRows[] = {
    // text                   bytes read     why
    {"A5 0F",                 "A5 0F"},   // hexadecimal
    {"10100101 11110000",     "A5 F0"},   // binary, most significant digit first
    {"10100101 1",            "A5 01"},   // the first token decides
    {"10100101 zzzzzzzz",     "A5 FF"},   // nothing readable
    {"A5 zz",                 "A5 00"},   // the prefix alone reads as 0
    {"A5 0xFF",               "A5 00"},   // the reading stops after 0x0
    {"1FF",                   "FF"},      // the low byte
    {"A5 ",                   "A5 00"},   // an empty last token
    {"A5  0F",                "A5 00 0F"},// the empty token between two spaces
    {"1.5",                   "01"},      // hexadecimal floating point 0x1.5, truncated
    {"1.50e300 -1.50e30",     "FF 00"},   // binary notation read as doubles: too large, negative
    {"+nan0000",              "00"},      // NaN gives 0
    {"1p70",                  "FF"},      // 0x1p70 lies beyond 64 bits
    {"",                      ""},        // an empty buffer
};
// clang-format on

template <class C>
void checkRows(char const* width)
{
    for (Row const& row : kRows) {
        SCOPED_TRACE(std::string(width) + " \"" + row.text + "\"");
        std::vector<C> const units = Widen<C>(row.text);
        Bit::Buffer const buffer = Bit::Buffer::fromString(units.data());
        EXPECT_EQ(viewBytes(buffer), row.bytes);
        EXPECT_EQ(buffer.getLength(), (std::string(row.bytes).size() + 1) / 3 * 8);
        EXPECT_TRUE(buffer.isResizeable());
    }
}

TEST(BufferText, ReadNarrow) { checkRows<char>("8-bit"); }
TEST(BufferText, ReadUtf16) { checkRows<unsigned short>("16-bit"); }
TEST(BufferText, ReadWide) { checkRows<wchar_t>("32-bit"); }

TEST(BufferText, Written)
{
    Bit::Buffer const bytes = Bit::Buffer::fromString("A5 0F");
    EXPECT_EQ(bytes.toString(Bit::Buffer::Hexadecimal).str(), "A5 0F");
    // Binary is written from bit 0 up and read most significant digit
    // first: a round trip reverses the bits of each byte.
    EXPECT_EQ(bytes.toString(Bit::Buffer::Binary).str(), "10100101 11110000");
    EXPECT_EQ(viewBytes(Bit::Buffer::fromString("10100101 11110000")), "A5 F0");

    Bit::Buffer const twelve = bytes.getSegment(0, 12, true);
    EXPECT_EQ(twelve.toString(Bit::Buffer::Hexadecimal).str(), "A5 0F");
    EXPECT_EQ(twelve.toString(Bit::Buffer::Binary).str(), "10100101 1111");

    // A view from bit 3 is written from its whole first byte.
    Bit::Buffer const shifted = bytes.getSegment(3, 13, true);
    EXPECT_EQ(shifted.toString(Bit::Buffer::Hexadecimal).str(), "A5 0F");
    EXPECT_EQ(Bit::Buffer().toString(Bit::Buffer::Binary).str(), "");
    EXPECT_EQ(bytes.toString(static_cast<Bit::Buffer::Base>(16)).str(), "A5 0F");
}

TEST(BufferText, PrintFollowsTheStreamsBase)
{
    Bit::Buffer const bytes = Bit::Buffer::fromString("A5 0F");
    std::ostringstream hex;
    hex << std::hex;
    bytes.print(hex);
    EXPECT_EQ(hex.str(), "A5 0F");
    std::ostringstream plain;
    bytes.print(plain) << "!";
    EXPECT_EQ(plain.str(), "10100101 11110000!");
}

} // namespace
