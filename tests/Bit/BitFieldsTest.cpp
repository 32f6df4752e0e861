// The bit-field primitives: the worked examples of the four orders, a
// differential test against a bit-at-a-time model of the orders, and moves
// over overlapping ranges against a copy made aside.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Bit/BitFields.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// Writes two digits per byte with a space between bytes, so n bytes give 3n - 1 characters; the
// worked examples rely on this to work out a buffer size from the text.
std::string hex(Bytes const& bytes)
{
    static char const digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

// Picks the primitive by unit size n. The casts cut v to n bits before the call, and an n other
// than 8, 16 or 32 goes to the 64-bit one.
void pack(unsigned int n, Bytes& m, unsigned int pos, unsigned int w, std::uint64_t v, unsigned int flags)
{
    switch (n) {
    case 8: Bit::pack8(m.data(), pos, w, static_cast<unsigned char>(v), flags); break;
    case 16: Bit::pack16(m.data(), pos, w, static_cast<unsigned short>(v), flags); break;
    case 32: Bit::pack32(m.data(), pos, w, static_cast<unsigned int>(v), flags); break;
    default: Bit::pack64(m.data(), pos, w, v, flags); break;
    }
}

std::uint64_t unpack(unsigned int n, Bytes const& m, unsigned int pos, unsigned int w, unsigned int flags)
{
    // Each output starts with a non-zero pattern, so an unpack that leaves bits above the field
    // untouched gives a wrong number instead of passing by luck.
    switch (n) {
    case 8: { unsigned char o = 0xAA; Bit::unpack8(o, m.data(), pos, w, flags); return o; }
    case 16: { unsigned short o = 0xAAAA; Bit::unpack16(o, m.data(), pos, w, flags); return o; }
    case 32: { unsigned int o = 0xAAAAAAAA; Bit::unpack32(o, m.data(), pos, w, flags); return o; }
    default: { unsigned long long o = ~0ull; Bit::unpack64(o, m.data(), pos, w, flags); return o; }
    }
}

struct Example
{
    unsigned int n;
    unsigned int pos;
    unsigned int width;
    std::uint64_t value;
    unsigned int order;
    // The whole buffer after packing into zeroed memory, which also fixes its size. Order decides
    // the picture: 0xF in 4 bits at position 3 sets bits 3 to 6 in order 0 (78), but bits 4 to 1
    // in order 1 (1E).
    char const* bytes;
};

// clang-format off
Example const kExamples[] = {
    // N   pos width  value        order  bytes after it
    {  8,   3,   4,   0xF,          0,   "78"},
    {  8,   3,   4,   0xF,          1,   "1E"},
    {  8,   3,   4,   0xF,          3,   "1E"},
    {  8,   6,   4,   0x9,          1,   "02 40"},
    {  8,   6,   4,   0x9,          3,   "02 40"},
    { 16,   4,  12,   0xABC,        0,   "C0 AB"},
    { 16,   0,  12,   0xABC,        1,   "C0 AB"},
    { 16,   4,  12,   0xABC,        1,   "BC 0A"},
    { 16,   8,  16,   0x1234,       1,   "12 00 00 34"},
    { 16,   4,  12,   0xABC,        2,   "B0 CA"},
    { 16,   4,  12,   0xABC,        3,   "0A BC"},
    { 16,   0,  16,   0x1234,       0,   "34 12"},
    { 16,   0,  16,   0x1234,       1,   "34 12"},
    { 16,   0,  16,   0x1234,       2,   "12 34"},
    { 16,   0,  16,   0x1234,       3,   "12 34"},
    { 32,   8,  32,   0x12345678,   0,   "00 78 56 34 12"},
    { 32,   8,  32,   0x12345678,   1,   "56 34 12 00 00 00 00 78"},
    { 32,   8,  24,   0x345678,     2,   "00 34 56 78"},
};
// clang-format on

TEST(BitFields, WorkedExamplesPackAndUnpackBack)
{
    for (Example const& e : kExamples) {
        SCOPED_TRACE("N " + std::to_string(e.n) + " pos " + std::to_string(e.pos) + " order " +
                     std::to_string(e.order));
        std::string const expected = e.bytes;
        // Inverts the length rule of hex(): "C0 AB" has 5 characters, so (5 + 1) / 3 gives 2
        // bytes.
        Bytes m((expected.size() + 1) / 3, 0);
        pack(e.n, m, e.pos, e.width, e.value, e.order);
        EXPECT_EQ(hex(m), expected);
        EXPECT_EQ(unpack(e.n, m, e.pos, e.width, e.order), e.value);
    }
}

// The model: where position p lies, and which bit of the value it holds.
struct Model
{
    unsigned int n;
    unsigned int order;

    // (byte, bit) of position p.
    std::pair<unsigned int, unsigned int> place(unsigned int p) const
    {
        // Order 1 counts from the top bit of an n-bit unit whose bytes lie low byte first. With n
        // = 16, position 4 is unit bit 11, which is byte 1, bit 3. Order 3 counts from the top of
        // each single byte, and orders 0 and 2 from the bottom.
        switch (order) {
        case 1: {
            unsigned int const unitBit = n - 1 - p % n;
            return {p / n * (n / 8) + unitBit / 8, unitBit % 8};
        }
        case 3: return {p / 8, 7 - p % 8};
        default: return {p / 8, p % 8};
        }
    }

    // The value bit at position pos + j of a field of w bits.
    unsigned int valueBit(unsigned int j, unsigned int w) const
    {
        // Orders 1 and 3 put the field's top bit first, order 0 its lowest bit.
        switch (order) {
        case 0: return j;
        case 2: {
            unsigned int const chunk = j / 8;
            // Order 2 stores whole bytes of the value from the top down, each with its low bit
            // first; the w % 8 bits left over are the value's lowest and come last. For 0xABC in
            // 12 bits, 0xAB fills the first eight positions and 0xC the last four, which at
            // position 4 gives B0 CA. A field under 8 bits has no whole byte and behaves as order
            // 0.
            if (chunk < w / 8)
                return w - 8 * (chunk + 1) + j % 8;
            return j % 8;
        }
        default: return w - 1 - j;
        }
    }

    void pack(Bytes& m, unsigned int pos, unsigned int w, std::uint64_t v) const
    {
        for (unsigned int j = 0; j < w; ++j) {
            auto const [byte, bit] = place(pos + j);
            unsigned int const b = (v >> valueBit(j, w)) & 1;
            // Clears the one bit and then sets it to b, so the bits around the field keep their
            // values.
            m[byte] = static_cast<unsigned char>((m[byte] & ~(1u << bit)) | (b << bit));
        }
    }

    std::uint64_t unpack(Bytes const& m, unsigned int pos, unsigned int w) const
    {
        std::uint64_t v = 0;
        for (unsigned int j = 0; j < w; ++j) {
            auto const [byte, bit] = place(pos + j);
            v |= std::uint64_t((m[byte] >> bit) & 1) << valueBit(j, w);
        }
        return v;
    }
};

// The fixed seed makes a failure repeatable. Starts from 0 to 70 pass every alignment within a
// 64-bit unit and go on into the next one.
TEST(BitFields, AgreeWithBitAtATimeModel)
{
    std::mt19937_64 random(22);
    for (unsigned int n : {8u, 16u, 32u, 64u}) {
        for (unsigned int order = 0; order < 4; ++order) {
            Model const model{n, order};
            for (unsigned int pos = 0; pos <= 70; ++pos) {
                for (unsigned int w = 0; w <= n; ++w) {
                    // 32 bytes leave room to spare: the last field ends before position 134, and
                    // order 1 with 64-bit units then reaches into the third unit, up to byte 23.
                    // Random contents reveal a write outside the field.
                    Bytes background(32);
                    for (unsigned char& b : background)
                        b = static_cast<unsigned char>(random());
                    // A shift by 64 is undefined for a 64-bit value, so the full width has its own
                    // case.
                    std::uint64_t const mask = w == 64 ? ~0ull : (1ull << w) - 1;
                    // The value may have bits set above w. Packing has to drop them, which is why
                    // the round trip below is compared with value & mask.
                    std::uint64_t const value = random() & (n == 64 ? ~0ull : (1ull << n) - 1);
                    Bytes ours = background;
                    Bytes theirs = background;
                    pack(n, ours, pos, w, value, order);
                    model.pack(theirs, pos, w, value);
                    ASSERT_EQ(hex(ours), hex(theirs)) << "N " << n << " order " << order << " pos " << pos
                                                      << " width " << w;
                    // Unpacks the untouched background, so reading is checked against the model
                    // independently of what pack wrote.
                    ASSERT_EQ(unpack(n, background, pos, w, order), model.unpack(background, pos, w))
                        << "N " << n << " order " << order << " pos " << pos << " width " << w;
                    ASSERT_EQ(unpack(n, ours, pos, w, order), value & mask);
                }
            }
        }
    }
}

TEST(BitFields, UnpackCutsTheWidthAndClearsAbove)
{
    Bytes const m = {0xFF, 0xFF, 0xFF, 0xFF};
    // A width of 20 is cut to the 16 bits of the output. Memory of all ones makes the result
    // depend on the width alone.
    EXPECT_EQ(unpack(16, m, 0, 20, 0), 0xFFFFu);
    EXPECT_EQ(unpack(16, m, 3, 20, 3), 0xFFFFu);
    // Five bits give 0x1F: the upper three bits of the output, preset by the helper, must come
    // back as zero.
    EXPECT_EQ(unpack(8, m, 2, 5, 1), 0x1Fu);
}

TEST(BitFields, MsbUnitNeighboursStayIntact)
{
    Bytes m(4, 0);
    // The second unit is written before the first, so the next call would show if it spilled over
    // into its neighbour.
    Bit::pack16(m.data(), 16, 16, 0xBEEF, Bit::kMsbUnit);
    Bit::pack16(m.data(), 0, 16, 0x1234, Bit::kMsbUnit);
    EXPECT_EQ(hex(m), "34 12 EF BE");
    // Positions 5 to 9 are unit bits 10 to 6, so this field crosses the byte border inside the
    // first unit.
    Bit::pack16(m.data(), 5, 5, 0x15, Bit::kMsbUnit);
    unsigned short out = 0;
    Bit::unpack16(out, m.data(), 5, 5, Bit::kMsbUnit);
    EXPECT_EQ(out, 0x15);
    Bit::unpack16(out, m.data(), 16, 16, Bit::kMsbUnit);
    EXPECT_EQ(out, 0xBEEF);
}

TEST(BitFields, WideFieldIsZeroExtendedAndZeroWidthWritesNothing)
{
    Bytes m(4, 0xFF);
    // Positions 2 to 21 receive 0x81 extended with zeros to 20 bits. Byte 0 keeps its low two ones
    // and gains value bit 0 (07), value bit 7 lands on position 9 (02), and byte 2 keeps only its
    // top two ones (C0).
    Bit::pack8(m.data(), 2, 20, 0x81, 0);
    EXPECT_EQ(hex(m), "07 02 C0 FF");
    Bytes n(2, 0x5A);
    Bit::pack8(n.data(), 3, 0, 0xFF, 0);
    Bit::fill(Lang::VoidPtr(n.data()), 3, 0, true);
    EXPECT_EQ(hex(n), "5A 5A");
}

TEST(BitFields, FillAndSignExtend)
{
    Bytes m(4, 0);
    // Sets positions 3 to 24, so the run begins and ends inside a byte with whole bytes between.
    // The second fill clears positions 5 to 7, turning F8 into 18.
    Bit::fill(Lang::VoidPtr(m.data()), 3, 22, true);
    EXPECT_EQ(hex(m), "F8 FF FF 01");
    Bit::fill(Lang::VoidPtr(m.data()), 5, 3, false);
    EXPECT_EQ(hex(m), "18 FF FF 01");

    Bytes s = {0x04, 0x00};
    // The 3-bit field 100 has its top bit set, so bits 3 to 7 become ones and 04 turns into FC;
    // the byte after the 8-bit target stays.
    Bit::signExtend(Lang::VoidPtr(s.data()), 0, 3, 8);
    EXPECT_EQ(hex(s), "FC 00");
    Bytes t = {0x04, 0x00};
    // A field wider than its target, 9 against 8, and a field of zero width both leave the bytes
    // as they are.
    Bit::signExtend(Lang::VoidPtr(t.data()), 0, 9, 8);
    Bit::signExtend(Lang::VoidPtr(t.data()), 0, 0, 8);
    EXPECT_EQ(hex(t), "04 00");
}

TEST(BitFields, CopyKeepsAlignedBytesWhateverTheNumbering)
{
    Bytes const source = {0xA5, 0x3C, 0x81};
    for (unsigned int from = 0; from < 2; ++from)
        for (unsigned int to = 0; to < 2; ++to) {
            Bytes destination(5, 0x00);
            // Position 16 is the start of byte 2 in either numbering, so whole bytes arrive
            // unchanged in all four pairings.
            Bit::copy(Lang::const_VoidPtr(source.data()), 0, Lang::VoidPtr(destination.data()), 16, 24, from, to);
            EXPECT_EQ(hex(destination), "00 00 A5 3C 81");
        }
    // A short group keeps its number, and the bits around it stay.
    Bytes destination(2, 0xFF);
    // The low four bits of 0xA5 are 5. At position 3 counted from the top they fill bits 4 to 1
    // and still read as 5, not as the reversed pattern 0xA. The mask 0xE1 selects the four bits
    // outside them.
    Bit::copy(Lang::const_VoidPtr(source.data()), 0, Lang::VoidPtr(destination.data()), 3, 4, 0, 1);
    unsigned char out = 0;
    Bit::unpack8(out, destination.data(), 3, 4, Bit::kMsbStream);
    EXPECT_EQ(out, 0x5);
    EXPECT_EQ(destination[0] & 0xE1, 0xE1);
}

TEST(BitFields, MoveOverOverlapMatchesCopyAside)
{
    std::mt19937 random(7);
    for (int round = 0; round < 4000; ++round) {
        Bytes memory(24);
        for (unsigned char& b : memory)
            b = static_cast<unsigned char>(random());
        unsigned int const count = random() % 100;
        // Both starts are at most 192 - count, so neither range leaves the 24 bytes.
        unsigned int const from = random() % (192 - count + 1);
        unsigned int const to = random() % (192 - count + 1);
        unsigned int const sourceFlags = random() % 2;
        unsigned int const destinationFlags = random() % 2;
        Bytes expected = memory;
        Bytes aside(24, 0);
        // The source is taken aside before the move overwrites memory, in flag 0 numbering from
        // position 0; the second copy then converts it to the destination's numbering.
        Bit::copy(Lang::const_VoidPtr(memory.data()), from, Lang::VoidPtr(aside.data()), 0, count, sourceFlags,
                  0);
        // The exception is equal positions with different numberings. A copy through the side
        // buffer could shift a partial byte there, for example from bits 3 to 6 to bits 4 to 1,
        // while the move is expected to leave memory alone.
        if (from != to || sourceFlags == destinationFlags)
            Bit::copy(Lang::const_VoidPtr(aside.data()), 0, Lang::VoidPtr(expected.data()), to, count, 0,
                      destinationFlags);
        else
            expected = memory; // the same bit of the same byte: nothing is done
        Bit::move(Lang::const_VoidPtr(memory.data()), from, Lang::VoidPtr(memory.data()), to, count, sourceFlags,
                  destinationFlags);
        ASSERT_EQ(hex(memory), hex(expected))
            << "from " << from << " to " << to << " count " << count << " flags " << sourceFlags << destinationFlags;
    }
}

TEST(BitFields, MoveUpwardSameBitWritesEveryBit)
{
    Bytes memory(20, 0);
    Bit::fill(Lang::VoidPtr(memory.data()), 10, 51, true);
    // The distance is 72 bits, exactly nine bytes, so source and destination both start at bit 2
    // of a byte. The ranges 10 to 60 and 82 to 132 do not overlap, so the source run must survive
    // beside its copy.
    Bit::move(Lang::const_VoidPtr(memory.data()), 10, Lang::VoidPtr(memory.data()), 82, 51, 0, 0);
    Bytes expected(20, 0);
    Bit::fill(Lang::VoidPtr(expected.data()), 10, 51, true);
    Bit::fill(Lang::VoidPtr(expected.data()), 82, 51, true);
    EXPECT_EQ(hex(memory), hex(expected));
}

} // namespace
