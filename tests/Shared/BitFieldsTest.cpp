/*
 * Checks the bit packer and the bit parser with tables of result codes, fixed byte patterns and
 * random round trips. Both classes work on a buffer the test supplies and keep a public bit
 * position, so the tests set mBitPos directly, call Set or Get, and then compare the result code,
 * the position and the bytes. A result of 0 means the field was handled and the position moved on
 * by its width; 8 and 87 are refusals that leave the position alone. The bit order is a separate
 * setting, and one buffer read in the two orders can give different values.
 */
#include "Shared/BitPacker.h"
#include "Shared/BitParser.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "Support/Bytes.h"

namespace {

// One call of Set: position is loaded into the packer before the call, and code is the result
// expected from it.
struct PackCase
{
    const char* name;
    bool nullBuffer;
    u32 capacity;
    u32 position;
    u32 width;
    u32 code;
};

TEST(BitPacker, ResultCodes)
{
    // The end of the buffer is judged in two ways. A position equal to the capacity gives 87, even
    // for width 0, while a position beyond it, or a field that overruns it, gives 8. With capacity
    // 8 and position 5, width 4 would end at 9 and is refused, and width 3 ends at exactly 8 and
    // fits.
    const PackCase cases[] = {
        {"no buffer", true, 64, 0, 1, 87},
        {"width 0 with room", false, 8, 3, 0, 0},
        {"width 0 at the capacity", false, 8, 8, 0, 87},
        {"at the capacity", false, 8, 8, 1, 87},
        {"past the capacity", false, 8, 9, 1, 8},
        {"too few bits left", false, 8, 5, 4, 8},
        {"exactly up to the capacity", false, 8, 5, 3, 0},
        {"64 bits", false, 128, 0, 64, 0},
        {"wider than 64 bits", false, 128, 0, 65, 87},
        {"far wider than 64 bits", false, 128, 0, 100, 87},
    };
    for (const PackCase& c : cases) {
        // Sixteen bytes are 128 bits, the largest capacity in the table, so no accepted field can
        // leave the vector.
        Bytes bytes(16, 0);
        cBitPacker packer(c.nullBuffer ? nullptr : bytes.data(), c.capacity);
        // Written directly because packing cannot bring the position past the capacity, which one
        // of the rows needs.
        packer.mBitPos = c.position;
        packer.mBitsUsed = c.position;
        // All bits are ones, so a refused call that still wrote something would show up in the
        // zeroed buffer.
        EXPECT_EQ(packer.Set(c.width, ~0ULL), c.code) << c.name;
        if (c.code == 0) {
            EXPECT_EQ(packer.mBitPos, c.position + c.width) << c.name;
            EXPECT_EQ(packer.mBitsUsed, c.position + c.width) << c.name;
        } else {
            EXPECT_EQ(packer.mBitPos, c.position) << c.name;
            EXPECT_EQ(bytes, Bytes(16, 0)) << c.name;
        }
    }
    // A default-built packer has capacity 0, and its first Set is refused with the same code as a
    // packer given a null buffer.
    cBitPacker none;
    EXPECT_EQ(none.mBitCount, 0u);
    EXPECT_EQ(none.Set(1, static_cast<unsigned char>(1)), 87u);
}

// Names the output type of a read. The overload of Get is fixed at compile time by that type, so a
// table row can only carry a tag for it.
enum eReadType { kUChar, kUShort, kUInt, kULongLong };

// Calls the overload of Get that the tag selects and widens its output into out. Each output is
// preloaded with 0xAA bytes and copied out on failure too, which lets the caller see whether a
// refused read wrote to it.
u32 Read(cBitParser& parser, eReadType type, u32 width, unsigned long long& out)
{
    u32 code = 0;
    switch (type) {
    case kUChar: {
        unsigned char v = 0xAA;
        code = parser.Get(width, v);
        out = v;
        break;
    }
    case kUShort: {
        unsigned short v = 0xAAAA;
        code = parser.Get(width, v);
        out = v;
        break;
    }
    case kUInt: {
        unsigned int v = 0xAAAAAAAA;
        code = parser.Get(width, v);
        out = v;
        break;
    }
    case kULongLong:
        // No local is needed here, because out already has the type this overload takes; the
        // preload replaces whatever the caller had in it.
        out = 0xAAAAAAAAAAAAAAAAULL;
        code = parser.Get(width, out);
        break;
    }
    return code;
}

TEST(BitParser, ResultCodes)
{
    // The width is checked first, against the output type: 9 bits into a byte give 87 even where
    // no bits are left. Only then does the room count, so 7 bits from position 10 of 16 give 8 and
    // 6 bits succeed. Unlike the packer, the parser refuses width 0 with room left, and answers 8
    // for a missing buffer.
    struct
    {
        const char* name;
        bool nullBuffer;
        u32 capacity;
        u32 position;
        eReadType type;
        u32 width;
        u32 code;
    } const cases[] = {
        {"no buffer", true, 64, 0, kUChar, 1, 8},
        {"width 0", false, 64, 0, kUChar, 0, 87},
        {"9 bits into a byte", false, 64, 0, kUChar, 9, 87},
        {"17 bits into a short", false, 64, 0, kUShort, 17, 87},
        {"33 bits into an int", false, 64, 0, kUInt, 33, 87},
        {"65 bits", false, 128, 0, kULongLong, 65, 87},
        {"width checked before room", false, 8, 8, kUChar, 9, 87},
        {"at the end", false, 16, 16, kUChar, 1, 8},
        {"past the end", false, 16, 17, kUChar, 1, 8},
        {"too few bits left", false, 16, 10, kUChar, 7, 8},
        {"exactly to the end", false, 16, 10, kUChar, 6, 0},
        {"full 64 bits", false, 64, 0, kULongLong, 64, 0},
    };
    // All ones, so a byte stored by a read that is then refused would differ from the 0xAA
    // preload.
    const Bytes bytes(16, 0xFF);
    for (const auto& c : cases) {
        cBitParser parser(c.nullBuffer ? nullptr : bytes.data(), c.capacity);
        parser.mBitPos = c.position;
        unsigned long long out = 0;
        EXPECT_EQ(Read(parser, c.type, c.width, out), c.code) << c.name;
        if (c.code == 0) {
            EXPECT_EQ(parser.mBitPos, c.position + c.width) << c.name;
        } else {
            EXPECT_EQ(parser.mBitPos, c.position) << c.name;
            // The low byte is enough for every output type, since each preload has 0xAA there.
            EXPECT_EQ(out & 0xFF, 0xAAu) << c.name << ": output untouched";
        }
    }
}

TEST(BitFields, BitOrders)
{
    // The value 5 is 101 in binary. Least-significant-bit first it fills bits 0 to 2 and gives 05;
    // most-significant-bit first it becomes 1010 0000, which is A0.
    for (bool lsb : {true, false}) {
        u8 byte = 0;
        cBitPacker packer(&byte, 8);
        packer.mLsbFirst = lsb;
        ASSERT_EQ(packer.Set(3, static_cast<unsigned char>(5)), 0u);
        EXPECT_EQ(byte, lsb ? 0x05 : 0xA0);
    }

    // Taking 8 bits at position 4 of AB CD shows the rule. Least-significant-bit first, the high
    // half of AB comes first and is the low digit, giving DA; most-significant-bit first, the low
    // half B is the high digit, giving BC. The 64-bit reads at position 4 touch nine bytes. In the
    // last row bits 11 to 14 of 12 34 are 1, 0, 1, 0, which is 10, taken across a byte boundary.
    struct
    {
        Bytes bytes;
        bool lsb;
        u32 position;
        u32 width;
        unsigned long long value;
    } const reads[] = {
        {Hex("3C"), false, 2, 4, 15},
        {Hex("3C"), true, 2, 4, 15},
        {Hex("3C"), false, 0, 4, 3},
        {Hex("3C"), true, 0, 4, 12},
        {Hex("AB CD"), true, 4, 8, 0xDA},
        {Hex("AB CD"), false, 4, 8, 0xBC},
        {Hex("01 02 03 04 05 06 07 08"), true, 0, 64, 0x0807060504030201ULL},
        {Hex("01 02 03 04 05 06 07 08"), false, 0, 64, 0x0102030405060708ULL},
        {Hex("12 34 56 78 9A BC DE F0 01"), true, 4, 64, 0x1F0DEBC9A7856341ULL},
        {Hex("12 34 56 78 9A BC DE F0 01"), false, 4, 64, 0x23456789ABCDEF00ULL},
        {Hex("12 34"), false, 11, 4, 10},
    };
    for (const auto& r : reads) {
        cBitParser parser(r.bytes.data(), static_cast<u32>(8 * r.bytes.size()));
        parser.mLsbFirst = r.lsb;
        parser.mBitPos = r.position;
        unsigned long long out = 0;
        ASSERT_EQ(parser.Get(r.width, out), 0u);
        EXPECT_EQ(out, r.value) << ToHex(r.bytes) << " lsb " << r.lsb << " at " << r.position;
    }

    // The aligned shortcuts agree with the general path.
    const Bytes le = Hex("34 12 78 56");
    // Least-significant-bit first makes the first byte the lowest, so 34 12 reads as 0x1234; the
    // other order makes it the highest and gives 0x3412.
    for (bool lsb : {true, false}) {
        cBitParser parser(le.data(), 32);
        parser.mLsbFirst = lsb;
        unsigned short half = 0;
        unsigned int whole = 0;
        ASSERT_EQ(parser.Get(16, half), 0u);
        EXPECT_EQ(half, lsb ? 0x1234 : 0x3412);
        // The 16-bit read moved the position to 16, where a 32-bit field no longer fits into the
        // 32 bits.
        parser.mBitPos = 0;
        ASSERT_EQ(parser.Get(32, whole), 0u);
        EXPECT_EQ(whole, lsb ? 0x56781234u : 0x34127856u);
    }
}

TEST(BitParser, SignedReadsExtendTheTopBit)
{
    const Bytes bits101 = Hex("A0"); // 1, 0, 1 most-significant-bit first
    cBitParser parser(bits101.data(), 8);
    parser.mLsbFirst = false;
    char c = 0;
    ASSERT_EQ(parser.Get(3, c), 0u);
    // Whether plain char is signed depends on the platform, so the cast comes before the
    // comparison. The field 101 is 5, and with its top bit worth minus 4 it is -3.
    EXPECT_EQ(static_cast<signed char>(c), -3) << "signed 8-bit whatever char is";
    // Bits 1 to 3 are 0, 1, 0: the top bit is clear, so the value stays 2.
    parser.mBitPos = 1;
    ASSERT_EQ(parser.Get(3, c), 0u);
    EXPECT_EQ(static_cast<signed char>(c), 2);

    const Bytes fd = Hex("FD");
    cBitParser whole(fd.data(), 8);
    ASSERT_EQ(whole.Get(8, c), 0u);
    EXPECT_EQ(static_cast<unsigned char>(c), 0xFD);

    // 33 bits, top bit set, least-significant-bit first.
    const Bytes wide = Hex("01 00 00 00 01");
    // The bit order is left as constructed, so the expected values also pin least-significant-bit
    // first as the parser's default.
    cBitParser parser33(wide.data(), 40);
    long long ll = 0;
    ASSERT_EQ(parser33.Get(33, ll), 0u);
    EXPECT_LT(ll, 0);
    EXPECT_EQ(static_cast<unsigned long long>(ll) & ((1ULL << 33) - 1), 0x100000001ULL);
    // A 33-bit field leaves 64 - 33 = 31 bits above it, and all of them must be copies of the
    // sign.
    EXPECT_EQ(static_cast<unsigned long long>(ll) >> 33, (1ULL << 31) - 1);

    // 40 bits with bit 39 set: bits 40-63 set, bits 0-39 the field.
    const Bytes forty = Hex("05 00 00 00 80");
    cBitParser parser40(forty.data(), 40);
    // The expected value needs a long of 64 bits.
    long l = 0;
    ASSERT_EQ(parser40.Get(40, l), 0u);
    EXPECT_EQ(static_cast<unsigned long long>(l), 0xFFFFFF8000000005ULL);

    const Bytes top = Hex("00 80");
    cBitParser parser16(top.data(), 16);
    short s = 0;
    ASSERT_EQ(parser16.Get(16, s), 0u);
    EXPECT_EQ(s, -32768);
    // The second byte is 80 on its own, so the sign is taken from bit 7 of the field and not from
    // bit 15 of the short.
    parser16.mBitPos = 8;
    ASSERT_EQ(parser16.Get(8, s), 0u);
    EXPECT_EQ(s, -128);
}

TEST(BitPacker, WidthsAboveTheTypeExtendAsTheTypeShifts)
{
    // The fields are wider than the values packed. A short of -1 in 20 bits gives 20 ones, FF FF
    // 0F, whereas a char of -1 in 12 bits gives 8 ones and then zeros, although the other signed
    // types here repeat their sign.
    struct
    {
        const char* name;
        u32 width;
        // A lambda for each row fixes the overload of Set by the type of its argument.
        std::function<u32(cBitPacker&, u32)> set;
        Bytes packed;
    } const cases[] = {
        {"short repeats its sign", 20, [](cBitPacker& p, u32 w) { return p.Set(w, static_cast<short>(-1)); },
         Hex("FF FF 0F 00 00")},
        {"long repeats its sign", 40, [](cBitPacker& p, u32 w) { return p.Set(w, -2L); }, Hex("FE FF FF FF FF")},
        {"long long repeats its sign", 36, [](cBitPacker& p, u32 w) { return p.Set(w, -1LL); },
         Hex("FF FF FF FF 0F")},
        {"char gives zeros", 12, [](cBitPacker& p, u32 w) { return p.Set(w, static_cast<char>(-1)); },
         Hex("FF 00 00 00 00")},
        {"unsigned char gives zeros", 12,
         [](cBitPacker& p, u32 w) { return p.Set(w, static_cast<unsigned char>(0xFF)); }, Hex("FF 00 00 00 00")},
        {"unsigned short gives zeros", 24,
         [](cBitPacker& p, u32 w) { return p.Set(w, static_cast<unsigned short>(0xFFFF)); },
         Hex("FF FF 00 00 00")},
        {"unsigned int gives zeros", 40, [](cBitPacker& p, u32 w) { return p.Set(w, 0xFFFFFFFFu); },
         Hex("FF FF FF FF 00")},
    };
    for (const auto& c : cases) {
        Bytes bytes(5, 0);
        // The 40 bits hold the widest row, and the narrower rows also check that the bytes after
        // their field stay zero.
        cBitPacker packer(bytes.data(), 40);
        ASSERT_EQ(c.set(packer, c.width), 0u) << c.name;
        EXPECT_EQ(ToHex(bytes), ToHex(c.packed)) << c.name;
    }
}

TEST(BitPacker, OrsIntoTheBufferAndKeepsItsSettings)
{
    u8 byte = 0;
    cBitPacker packer(&byte, 8);
    packer.mLsbFirst = false;
    ASSERT_EQ(packer.Set(1, static_cast<unsigned char>(1)), 0u);
    // Three zero bits bring the position to 4, which is what mBitsUsed must still say after the
    // rewinds below.
    ASSERT_EQ(packer.Set(3, static_cast<unsigned char>(0)), 0u);
    packer.mBitPos = 0;
    ASSERT_EQ(packer.Set(1, static_cast<unsigned char>(1)), 0u);
    EXPECT_EQ(byte, 0x80) << "a 1 packed twice stays set";
    packer.mBitPos = 0;
    ASSERT_EQ(packer.Set(1, static_cast<unsigned char>(0)), 0u);
    EXPECT_EQ(byte, 0x80) << "a 0 does not clear a set bit";
    EXPECT_EQ(packer.mBitsUsed, 4u) << "the used length keeps the highest position";

    u8 other[2] = {0, 0};
    // Switching buffers starts again at position 0 with nothing used; the bit order is the one
    // setting that must survive, or the next field would land at the wrong end of the byte.
    packer.SetData(other, 16);
    EXPECT_FALSE(packer.mLsbFirst) << "SetData keeps the bit order";
    EXPECT_EQ(packer.mBitPos, 0u);
    EXPECT_EQ(packer.mBitsUsed, 0u);
    ASSERT_EQ(packer.Set(3, static_cast<unsigned char>(5)), 0u);
    EXPECT_EQ(other[0], 0xA0);

    // The given size of 16 is dropped when there is no buffer, so the next Set is refused.
    packer.SetData(nullptr, 16);
    EXPECT_EQ(packer.mBitCount, 0u);
    EXPECT_EQ(packer.Set(1, static_cast<unsigned char>(1)), 87u);

    cBitParser parser(other, 16);
    parser.mLsbFirst = false;
    parser.SetData(other, 16);
    unsigned char v = 0;
    ASSERT_EQ(parser.Get(3, v), 0u);
    EXPECT_EQ(v, 5) << "the parser's SetData keeps the bit order too";
    // After the release a read gets the same answer as from a parser without a buffer.
    parser.ReleaseData();
    EXPECT_EQ(parser.Get(1, v), 8u);
}

// Random fields packed one after another read back the same, in both orders,
// as unsigned values and sign-extended.
TEST(BitFields, RandomFieldsRoundTrip)
{
    // The fixed seed repeats the same fields on every run, so a failure can be reproduced.
    std::mt19937_64 random(20240611);
    for (int round = 0; round < 200; ++round) {
        for (bool lsb : {true, false}) {
            Bytes bytes(64, 0);
            cBitPacker packer(bytes.data(), 8 * 64);
            packer.mLsbFirst = lsb;
            std::vector<std::pair<u32, unsigned long long>> fields;
            // Fields are added until one is refused, so the loop ends within 512 bits. The refused
            // field must leave no trace, since it is not in the list.
            while (true) {
                u32 width = 1 + static_cast<u32>(random() % 64);
                unsigned long long value = random();
                if (packer.Set(width, value) != 0)
                    break;
                // Shifting a 64-bit value by 64 is undefined, hence the separate case. The packer
                // receives the unmasked value and has to drop the upper bits itself; if it did
                // not, they would be ORed into the next field.
                unsigned long long mask = width == 64 ? ~0ULL : (1ULL << width) - 1;
                fields.push_back({width, value & mask});
            }
            ASSERT_EQ(packer.mBitsUsed, packer.mBitPos);

            // The capacity is the number of bits used, not the buffer's size, so the single-bit
            // read after the last field must fail.
            cBitParser parser(bytes.data(), packer.mBitsUsed);
            parser.mLsbFirst = lsb;
            for (const auto& [width, value] : fields) {
                u32 start = parser.mBitPos;
                unsigned long long unsignedOut = 0;
                ASSERT_EQ(parser.Get(width, unsignedOut), 0u);
                ASSERT_EQ(unsignedOut, value) << "width " << width << " lsb " << lsb;

                // Goes back so that the signed overload reads the same field.
                parser.mBitPos = start;
                long long signedOut = 0;
                ASSERT_EQ(parser.Get(width, signedOut), 0u);
                // A 64-bit field has nothing above it to extend, and shifting by 64 below would be
                // undefined. For width 3 and value 5 the extended form is all ones down to the
                // field, ending in FD.
                bool negative = width < 64 && ((value >> (width - 1)) & 1) != 0;
                unsigned long long extended = negative ? value | (~0ULL << width) : value;
                ASSERT_EQ(static_cast<unsigned long long>(signedOut), extended);
            }
            unsigned char rest = 0;
            EXPECT_EQ(parser.Get(1, rest), 8u);
        }
    }
}

} // namespace
