// Bit::Buffer: views, packing and unpacking of every value type, field
// resizing, shrinking of shared views, and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "Bit/BitFields.h"
#include "Bit/Buffer.h"
#include "BitTestSupport.h"
#include "Lang/OutOfRangeException.h"
#include "Support/LangThrown.h"

namespace {

constexpr unsigned int kAppend = Bit::Buffer::kAppend;
constexpr unsigned int kSame = Bit::Buffer::kSameWidth;

Bit::Buffer bufferOf(std::initializer_list<unsigned char> bytes)
{
    Bit::Buffer buffer;
    for (unsigned char b : bytes)
        EXPECT_EQ(buffer.pack(b, kAppend, 8, 0, kSame), 8u);
    return buffer;
}

TEST(Buffer, AppendsGrowTheBuffer)
{
    Bit::Buffer buffer;
    EXPECT_TRUE(buffer.empty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(buffer.pack(static_cast<unsigned char>(0xA5), kAppend, 8, 0, kSame), 8u);
    EXPECT_EQ(buffer.getLength(), 24u);
    EXPECT_EQ(viewBytes(buffer), "A5 A5 A5");
}

// Two nibbles appended keep the first in every order.
TEST(Buffer, AppendKeepsTheBitsBeforeIt)
{
    // order, the byte after 0xA then 0x5
    struct Row { unsigned int order; char const* bytes; };
    Row const rows[] = {{0, "5A"}, {1, "A5"}, {2, "5A"}, {3, "A5"}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.order);
        Bit::Buffer buffer;
        EXPECT_EQ(buffer.pack(static_cast<unsigned char>(0xA), kAppend, 4, row.order, kSame), 4u);
        EXPECT_EQ(buffer.pack(static_cast<unsigned char>(0x5), kAppend, 4, row.order, kSame), 4u);
        EXPECT_EQ(buffer.getLength(), 8u);
        EXPECT_EQ(viewBytes(buffer), row.bytes);
    }
}

TEST(Buffer, MsbStreamFieldGrowsInPlaceInItsNumbering)
{
    Bit::Buffer buffer = bufferOf({});
    buffer.pack(static_cast<unsigned char>(0xA), kAppend, 4, Bit::kMsbStream, kSame);
    buffer.pack(static_cast<unsigned char>(0x5), kAppend, 4, Bit::kMsbStream, kSame);
    // A new 4-bit field at position 4 (old width 0) pushes 0x5 behind it.
    EXPECT_EQ(buffer.pack(static_cast<unsigned char>(0xF), 4, 4, Bit::kMsbStream, 0), 4u);
    EXPECT_EQ(buffer.getLength(), 12u);
    unsigned short all = 0;
    EXPECT_EQ(buffer.unpack(all, 0, 12, Bit::kMsbStream), 12u);
    EXPECT_EQ(all, 0xAF5);
}

TEST(Buffer, FieldsResizeInPlace)
{
    // 0x3 in 4 bits where 2 stood: bits 4..7 move to 6..9.
    Bit::Buffer grown = bufferOf({0xB0});
    EXPECT_EQ(grown.pack(static_cast<unsigned char>(0x3), 2, 4, 0, 2), 4u);
    EXPECT_EQ(grown.getLength(), 10u);
    unsigned short bits = 0;
    grown.unpack(bits, 0, 10, 0);
    EXPECT_EQ(bits, 0x2CCu); // 10 1100 1100: 0xB moved up by 2, 0x3 at 2
    // 0x3 in 2 bits where 4 stood: 6 bits remain.
    Bit::Buffer shrunk = bufferOf({0xB0});
    EXPECT_EQ(shrunk.pack(static_cast<unsigned char>(0x3), 2, 2, 0, 4), 2u);
    EXPECT_EQ(shrunk.getLength(), 6u);
    unsigned char six = 0;
    shrunk.unpack(six, 0, 6, 0);
    EXPECT_EQ(six, 0x2C); // 10 11 00
}

TEST(Buffer, SignExtension)
{
    Bit::Buffer extended;
    EXPECT_EQ(extended.pack(static_cast<unsigned char>(0x80), 0, 12, Bit::kSignExtend, kSame), 12u);
    unsigned short field = 0;
    extended.unpack(field, 0, 12, 0);
    EXPECT_EQ(field, 0xF80);
    Bit::Buffer plain;
    EXPECT_EQ(plain.pack(static_cast<unsigned char>(0x80), 0, 12, 0, kSame), 12u);
    plain.unpack(field, 0, 12, 0);
    EXPECT_EQ(field, 0x080);

    Bit::Buffer nibble = bufferOf({0x0A});
    unsigned char out = 0;
    EXPECT_EQ(nibble.unpack(out, 0, 4, Bit::kSignExtend), 4u);
    EXPECT_EQ(out, 0xFA);
    EXPECT_EQ(nibble.unpack(out, 0, 4, 0), 4u);
    EXPECT_EQ(out, 0x0A);
}

TEST(Buffer, UnpackCutsAtTheViewsEnd)
{
    Bit::Buffer buffer = bufferOf({0x34, 0x12});
    unsigned char out = 0xEE;
    EXPECT_EQ(buffer.unpack(out, 0, 12, 0), 12u);
    EXPECT_EQ(out, 0x34);
    unsigned long long wide = 1;
    EXPECT_EQ(buffer.unpack(wide, 4, 64, 0), 12u);
    EXPECT_EQ(wide, 0x123u);
    EXPECT_EQ(buffer.unpack(out, 16, 8, 0), 0u);
    EXPECT_EQ(out, 0);
}

TEST(Buffer, FloatingPointNeedsItsWidth)
{
    Bit::Buffer buffer;
    EXPECT_EQ(buffer.pack(1.5f, 0, 16, 0, kSame), 0u);
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.pack(1.5f, kAppend, 32, 0, kSame), 32u);
    EXPECT_EQ(buffer.pack(-2.25, kAppend, 64, Bit::kSignExtend, kSame), 64u);
    float f = 0;
    double d = 0;
    EXPECT_EQ(buffer.unpack(f, 0, 16, 0), 0u);
    EXPECT_EQ(buffer.unpack(f, 0, 32, 0), 32u);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(buffer.unpack(d, 32, 64, 0), 64u);
    EXPECT_EQ(d, -2.25);
}

TEST(Buffer, Texts)
{
    unsigned short const two[] = {0x4241, 0x4443, 0};
    Bit::Buffer first;
    EXPECT_EQ(first.pack(two, 0, 16, 0, kSame), 16u);
    EXPECT_EQ(viewBytes(first), "41 42");
    Bit::Buffer whole;
    EXPECT_EQ(whole.pack(two, 0, kAppend, 0, kSame), 48u);
    EXPECT_EQ(viewBytes(whole), "41 42 43 44 00 00");
    Bit::Buffer longer = bufferOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(longer.pack(two, 0, 64, 0, kSame), 64u);
    EXPECT_EQ(viewBytes(longer), "41 42 43 44 00 00 00 00");
    EXPECT_EQ(longer.pack(static_cast<char const*>(nullptr), 0, 8, 0, kSame), 0u);

    Bit::Buffer abc;
    abc.pack("abc", 0, kAppend, 0, kSame);
    abc.pack("zz", kAppend, kAppend, 0, kSame);
    EXPECT_EQ(abc.unpack(static_cast<char*>(nullptr), 0, kAppend, 0), 32u);
    // As 32-bit characters: "abc\0" is one, and the view ends inside the
    // next one.
    EXPECT_EQ(abc.unpack(static_cast<wchar_t*>(nullptr), 0, kAppend, 0), 56u);
    char text[8] = {};
    EXPECT_EQ(abc.unpack(text, 32, 16, 0), 16u);
    EXPECT_EQ(std::string(text), "zz");
    text[0] = 'x';
    EXPECT_EQ(abc.unpack(text, 56, 8, 0), 0u);
    EXPECT_EQ(text[0], 0);

    // In the MSB stream numbering each byte is written and read as a number.
    Bit::Buffer msb;
    EXPECT_EQ(msb.pack("AB", 3, 24, Bit::kMsbStream, kSame), 24u);
    char back[4] = {};
    EXPECT_EQ(msb.unpack(back, 3, 24, Bit::kMsbStream), 24u);
    EXPECT_EQ(std::string(back), "AB");
}

TEST(Buffer, BufferFieldsAndSegments)
{
    Bit::Buffer source = bufferOf({0x12, 0x34, 0x56});
    Bit::Buffer target = bufferOf({0xFF});
    EXPECT_EQ(target.pack(source, kAppend, 32, 0, kSame), 0u); // longer than the source
    EXPECT_EQ(target.pack(source, 4, kAppend, 0, kSame), 24u);
    EXPECT_EQ(target.getLength(), 28u);
    unsigned int all = 0;
    target.unpack(all, 0, 28, 0);
    EXPECT_EQ(all, 0x563412Fu);

    Bit::Buffer copy;
    EXPECT_EQ(source.unpack(copy, 8, 100, 0), 16u);
    EXPECT_EQ(viewBytes(copy), "34 56");
    EXPECT_TRUE(copy.fillBits(0, 8, false));
    EXPECT_EQ(viewBytes(source), "12 34 56"); // independent

    Bit::Buffer shared = source.getSegment(8, 8, true);
    EXPECT_EQ(shared.getLength(), 8u);
    EXPECT_TRUE(shared.fillBits(0, 100, true)); // cut at the view's end
    EXPECT_EQ(viewBytes(source), "12 FF 56");
    EXPECT_EQ(source.getSegment(30, 8, true).getLength(), 0u);
}

// A source view on the destination's own storage is read as it stood
// before the field moved the bits, in front of the source or over it.
TEST(Buffer, PackedIntoItsOwnStorage)
{
    struct Row
    {
        unsigned int from, bits; // the source view on the storage AB CD EF
        unsigned int position, oldWidth;
        char const* result;
    };
    Row const rows[] = {
        {8, 8, 0, 0, "CD AB CD EF"},    // inserted in front of the source
        {8, 16, 4, 0, "DB FC AE CD EF"}, // the gap opens inside the first byte
        {0, 8, 24, 0, "AB CD EF AB"},   // appended behind it
        {8, 8, 0, 8, "CD CD EF"},       // written over a field of its width
        {0, 24, 8, 8, "AB AB CD EF EF"}, // the whole storage over its own middle byte
    };
    for (Row const& row : rows) {
        Bit::Buffer storage = bufferOf({0xAB, 0xCD, 0xEF});
        Bit::Buffer const source = storage.getSegment(row.from, row.bits, true);
        EXPECT_EQ(storage.pack(source, row.position, row.bits, 0, row.oldWidth), row.bits) << row.result;
        EXPECT_EQ(viewBytes(storage), row.result);
    }
}

// A limited view over shared storage loses its own tail when it shrinks;
// the bits behind it stay.
TEST(Buffer, SharedViewShrinksAtItsOwnEnd)
{
    Bit::Buffer storage = bufferOf({0x11, 0x22, 0x33});
    Bit::Buffer view = storage.getSegment(0, 16, true);
    EXPECT_TRUE(view.setLength(8));
    EXPECT_EQ(view.getLength(), 8u);
    EXPECT_EQ(viewBytes(storage), "11 33");

    Bit::Buffer other = bufferOf({0x11, 0x22, 0x33});
    Bit::Buffer part = other.getSegment(0, 16, true);
    // A 4-bit field at 8 where a 10-bit one ran past the view's end.
    EXPECT_EQ(part.pack(static_cast<unsigned char>(0xF), 8, 4, 0, 10), 4u);
    EXPECT_EQ(part.getLength(), 12u);
    EXPECT_EQ(other.getLength(), 20u);
    unsigned int all = 0;
    EXPECT_EQ(other.unpack(all, 0, 32, 0), 20u);
    EXPECT_EQ(all, 0x33F11u); // 0x22's high nibble is gone, 0x33 follows
}

TEST(Buffer, MsbUnitFieldsCoverWholeUnits)
{
    Bit::Buffer buffer;
    EXPECT_EQ(buffer.pack(static_cast<unsigned short>(0x9), kAppend, 4, Bit::kMsbUnit, kSame), 4u);
    EXPECT_EQ(buffer.getLength(), 16u);
    EXPECT_EQ(viewBytes(buffer), "00 90");
    unsigned short out = 0;
    EXPECT_EQ(buffer.unpack(out, 0, 4, Bit::kMsbUnit), 4u);
    EXPECT_EQ(out, 0x9);
    // A unit read past the storage's bytes sees zeros there.
    Bit::Buffer one = bufferOf({0x5A});
    EXPECT_EQ(one.unpack(out, 0, 8, Bit::kMsbUnit), 8u);
    EXPECT_EQ(out, 0x00);
}

TEST(Buffer, BorrowedMemory)
{
    unsigned char memory[3] = {0xF0, 0x0F, 0xAA};
    Bit::Buffer buffer(Lang::VoidPtr(memory), 12, 4);
    EXPECT_EQ(buffer.getLength(), 12u);
    EXPECT_EQ(buffer.getOffset(), 4u);
    EXPECT_FALSE(buffer.isResizeable());
    EXPECT_FALSE(buffer.setLength(13));
    EXPECT_EQ(buffer.pack(static_cast<unsigned char>(0), kAppend, 8, 0, kSame), 0u);
    unsigned short out = 0;
    buffer.unpack(out, 0, 12, 0);
    EXPECT_EQ(out, 0x0FF);
    EXPECT_EQ(buffer.pack(static_cast<unsigned char>(0x5), 0, 4, 0, kSame), 4u);
    EXPECT_EQ(memory[0], 0x50);
    EXPECT_TRUE(buffer.setLength(8));
    EXPECT_TRUE(buffer.setLength(12));
    EXPECT_FALSE(buffer.setLength(16));
    EXPECT_EQ(memory[2], 0xAA);
}

TEST(Buffer, CopyAndLimits)
{
    Bit::Buffer empty = Bit::Buffer::copy(Lang::const_VoidPtr("x"), 0, 0);
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(empty.isResizeable());
    EXPECT_EQ(empty.pack(static_cast<unsigned char>(7), kAppend, 3, 0, kSame), 3u);

    unsigned char const bytes[] = {0x34, 0x12};
    Bit::Buffer copied = Bit::Buffer::copy(Lang::const_VoidPtr(bytes), 12, 4);
    unsigned short out = 0;
    copied.unpack(out, 0, 12, 0);
    EXPECT_EQ(out, 0x123);

    Bit::Buffer buffer;
    EXPECT_FALSE(buffer.setOffset(0xFFFFFFF));
    EXPECT_TRUE(buffer.setOffset(0xFFFFFFE));
    EXPECT_EQ(buffer.getMaxLength(), 1u);
    EXPECT_EQ(buffer.pack(static_cast<unsigned char>(1), 0, 8, 0, kSame), 0u);
    EXPECT_FALSE(buffer.setLength(1u << 28));

    Bit::Buffer a = bufferOf({0x01});
    Bit::Buffer b = bufferOf({0x02, 0x03});
    a.swap(b);
    EXPECT_EQ(viewBytes(a), "02 03");
    EXPECT_EQ(viewBytes(b), "01");
}

// Appends are refused once the position, the growth and the length
// together reach the largest length: at about 2^27 bits.
TEST(Buffer, AppendsStopAtAbout2To27Bits)
{
    constexpr unsigned int kHalf = 1u << 27;
    Bit::Buffer buffer;
    ASSERT_TRUE(buffer.setLength(kHalf - 8));
    EXPECT_EQ(buffer.pack(static_cast<unsigned char>(1), kAppend, 8, 0, kSame), 8u);
    EXPECT_EQ(buffer.pack(static_cast<unsigned char>(1), kAppend, 8, 0, kSame), 0u);
    EXPECT_EQ(buffer.getLength(), kHalf);
    EXPECT_TRUE(buffer.setLength(kHalf + 8)); // the length itself may grow on
}

TEST(Buffer, FillRefusals)
{
    Bit::Buffer buffer = bufferOf({0x00});
    EXPECT_TRUE(buffer.fillBits(2, 3, true));
    EXPECT_EQ(viewBytes(buffer), "1C");
    {
        LangThrown const thrown = CatchLang([&] { buffer.fillBits(8, 1, true); });
        EXPECT_TRUE(thrown.Is<Lang::OutOfRangeException>());
        EXPECT_EQ(thrown.what, "offset (8) out of range");
        EXPECT_EQ(thrown.where, "Bit/Buffer(404) : fillBits");
    }

    // A read-only storage refuses writes; the fill throws before any range
    // test.
    Bit::Buffer readOnly = bufferOf({0x00});
    readOnly.getStorage()->setReadOnly(true);
    EXPECT_TRUE(readOnly.isReadOnly());
    EXPECT_FALSE(readOnly.isResizeable());
    EXPECT_EQ(readOnly.pack(static_cast<unsigned char>(1), 0, 8, 0, kSame), 0u);
    EXPECT_EQ(readOnly.pack("a", 0, 8, 0, kSame), 0u);
    LangThrown const thrown = CatchLang([&] { readOnly.fillBits(8, 1, true); });
    EXPECT_TRUE(thrown.Is<Lang::Exception>());
    EXPECT_EQ(thrown.what, "Attempted fill on read-only buffer");
    EXPECT_EQ(viewBytes(readOnly), "00");
}

} // namespace
