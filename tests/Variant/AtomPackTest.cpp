// Lang::Atom::pack and unpack over Bit::Buffer fields, and the buffer's
// getSegment that the BitBuffer unpacker uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AtomText.h"
#include "Bit/BitFields.h"
#include "Bit/Buffer.h"
#include "Support/LangThrown.h"
#include "Variant/Atom.h"

namespace {

using Lang::Atom;

// Packs Atoms into bit buffers, unpacks them again and compares kind and value through atomText. A
// buffer holds bits and no kind, so the reader has to supply the type, position, count and bit
// order that the writer used. The count answered by pack is what the round trip hands to unpack.
// Other tests cover the edges: refused writes, reads at or past the end, oversized text counts,
// and segments that share or copy their storage.
constexpr unsigned int kNatural = 0xFFFFFFFF;
constexpr unsigned int kSameWidth = Bit::Buffer::kSameWidth;
constexpr unsigned int kPrefixBits = 3; // puts every field off a byte boundary
// 5 is 101 in binary, so it fits the three prefix bits and has both outer bits set.
constexpr unsigned char kPrefix = 5;

unsigned short const kText16[] = {'h', 0xE9, 0x263A, 0};
wchar_t const kText32[] = {L'h', 0x1F600, 0};

// The whole of a buffer read as a field of the type.
Atom unpacked(Lang::TypeCode type, Bit::Buffer const& buffer)
{
    Atom atom;
    // The count that unpack answers is dropped, so a caller sees the outcome only in the Atom. Bit
    // order 0 is fixed here, so the buffer must have been filled in that order.
    atom.unpack(type, buffer, 0, buffer.getLength(), 0);
    return atom;
}

// One Atom of every kind that packs, with a value whose bits all matter.
std::vector<Atom> everyPackableKind()
{
    // Empty and BitBuffer are left out because neither can make the round trip: pack answers 0 for
    // the first and throws for the second.
    return {Atom(true),
            Atom(static_cast<signed char>(-100)),
            Atom(static_cast<short>(-2)),
            Atom(-123456789),
            Atom(-1234567890123456789ll),
            Atom(static_cast<unsigned char>(200)),
            Atom(static_cast<unsigned short>(0xBEEF)),
            Atom(0xDEADBEEFu),
            Atom(0xFEDCBA9876543210ull),
            Atom('A'),
            char16(0x263A),
            Atom(1.25f),
            Atom(-3.0e100),
            Atom("text"),
            Atom(kText16),
            Atom(static_cast<wchar_t>(0x1F600)),
            Atom(kText32)};
}

// Round trip of every kind behind a 3-bit prefix in each bit order.
TEST(AtomPack, RoundTripOfEveryKindAtAnUnalignedPositionInEachBitOrder)
{
    unsigned int const orders[] = {Bit::kLsbStream, Bit::kMsbUnit, Bit::kSwappedChunks, Bit::kMsbStream};
    for (unsigned int const order : orders) {
        for (Atom const& atom : everyPackableKind()) {
            SCOPED_TRACE("order " + std::to_string(order) + ", " + atomText(atom));
            Bit::Buffer buffer;
            // Asserted, not just expected: the later reads assume that the field starts at bit 3,
            // which holds only if the prefix took exactly three bits.
            ASSERT_EQ(Atom(kPrefix).pack(buffer, 0, kPrefixBits, order, kSameWidth), kPrefixBits);
            unsigned int const written = atom.pack(buffer, Bit::Buffer::kAppend, kNatural, order, kSameWidth);
            // Zero is the answer of a pack that wrote nothing, so there would be no field to read
            // back.
            ASSERT_NE(written, 0u);

            Atom back;
            // The count from pack is used again as the field's width: "text" gives five units with
            // its NUL, so 40 bits are read from bit 3.
            EXPECT_EQ(back.unpack(atom.getTypeCode(), buffer, kPrefixBits, written, order), written);
            EXPECT_EQ(atomText(back), atomText(atom));
            // The MSB unit order places the bits of an 8-bit prefix and a
            // wider field in units of different sizes: only the others keep
            // the prefix apart from the field.
            if (order == Bit::kMsbUnit)
                continue;
            // Reading the prefix after the append shows that the field did not spill into the
            // three bits before it.
            Atom prefix;
            prefix.unpack(Lang::Uint8, buffer, 0, kPrefixBits, order);
            EXPECT_EQ(atomText(prefix), "Uint8 5");
        }
    }
}

TEST(AtomPack, NaturalWidthsPerKind)
{
    struct Row
    {
        Atom atom;
        unsigned int bits;
    };
    // Texts count their terminator: kText32 has two characters and the NUL, three units of 32
    // bits, so 96.
    Row const rows[] = {
        {Atom(true), 8},      {Atom(static_cast<signed char>(1)), 8}, {Atom(static_cast<short>(-2)), 16},
        {Atom(1), 32},        {Atom(1ll), 64},                        {Atom('A'), 8},
        {char16(65), 16},     {Atom(static_cast<wchar_t>(65)), 32},   {Atom(1.0f), 32},
        {Atom(1.0), 64},      {Atom("ab"), 24}, // two units and the NUL
        {Atom(kText32), 96},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(atomText(row.atom));
        Bit::Buffer buffer;
        EXPECT_EQ(row.atom.pack(buffer, 0, kNatural, 0, kSameWidth), row.bits);
        // The buffer starts empty and the field goes to position 0, so its length must equal the
        // answered count, with no rounding or slack.
        EXPECT_EQ(buffer.getLength(), row.bits);
    }
}

TEST(AtomPack, Int16MinusTwoAndBoolTrueFields)
{
    Bit::Buffer buffer;
    ASSERT_EQ(Atom(static_cast<short>(-2)).pack(buffer, 0, kNatural, 0, kSameWidth), 16u);
    // -2 on 16 bits is 0xFFFE and the low byte comes first in this order, hence FE before FF.
    EXPECT_EQ(buffer.toString(Bit::Buffer::Hexadecimal).str(), "FE FF");
    Bit::Buffer flag;
    ASSERT_EQ(Atom(true).pack(flag, 0, kNatural, 0, kSameWidth), 8u);
    EXPECT_EQ(flag.toString(Bit::Buffer::Hexadecimal).str(), "01");
}

TEST(AtomPack, EmptyWritesNothingAndBitBufferThrows)
{
    Bit::Buffer buffer;
    EXPECT_EQ(Atom().pack(buffer, 0, kNatural, 0, kSameWidth), 0u);
    // An answer of 0 also has to leave the buffer's length alone, so an Empty Atom takes no place
    // among packed fields.
    EXPECT_EQ(buffer.getLength(), 0u);

    unsigned char const byte = 0xA5;
    Atom const blob(Bit::Buffer::copy(&byte, 8, 0));
    // Unlike Empty, a BitBuffer Atom is refused by an exception and not by a count of 0, so
    // callers that only look at the count do not learn of it.
    LangThrown const thrown = CatchLang([&] { blob.pack(buffer, 0, kNatural, 0, kSameWidth); });
    EXPECT_TRUE(thrown.Is<Lang::Exception>());
    EXPECT_EQ(thrown.what, "Attempted to pack invalid Atom");
    // The position is matched literally, number included, so this text has to change together with
    // the place that the throw reports.
    EXPECT_EQ(thrown.where, "Variant/Atom(1625) : invalidPack");
}

TEST(AtomPack, RefusalOfTheBufferComesBackAsZero)
{
    // A buffer over the caller's memory cannot grow beyond it.
    unsigned char memory = 0;
    // The view covers the 8 bits of one byte, so an append would start at bit 8, where no room is
    // left.
    Bit::Buffer fixed(Lang::VoidPtr(&memory), 8, 0);
    EXPECT_EQ(Atom(1).pack(fixed, Bit::Buffer::kAppend, kNatural, 0, kSameWidth), 0u);
    EXPECT_EQ(Atom("ab").pack(fixed, Bit::Buffer::kAppend, kNatural, 0, kSameWidth), 0u);
    // The byte is still 0, so a refused pack leaves no partial field behind.
    EXPECT_EQ(memory, 0);
}

TEST(AtomUnpack, Char16ComesOnlyFromTheUnpackType)
{
    Bit::Buffer buffer;
    ASSERT_EQ(Atom(static_cast<unsigned short>(65)).pack(buffer, 0, kNatural, 0, kSameWidth), 16u);
    Atom atom;
    // The bits were packed from a Uint16, and the type argument alone makes them a Char16. Packing
    // and unpacking therefore keep the kind only if the caller carries it along.
    EXPECT_EQ(atom.unpack(Lang::Char16, buffer, 0, 16, 0), 16u);
    EXPECT_EQ(atomText(atom), "Char16 65");
}

TEST(AtomUnpack, BoolFromAByteOtherThanZeroOrOneKeepsTheByteAndReadsTrue)
{
    unsigned char const byte = 0x02;
    Bit::Buffer const buffer = Bit::Buffer::copy(&byte, 8, 0);
    Atom atom;
    EXPECT_EQ(atom.unpack(Lang::Bool, buffer, 0, 8, 0), 8u);
    EXPECT_EQ(atom.getTypeCode(), Lang::Bool);
    // The raw byte stays 2 in the slot, so code that compares the slot with 1 would disagree with
    // asBool.
    EXPECT_EQ(atom.get<unsigned char>(), 0x02);
    EXPECT_TRUE(atom.asBool());
    EXPECT_FALSE(!atom);
    // Packed again it is a 1.
    Bit::Buffer again;
    // Packing writes the truth value, not the stored byte: 2 goes in by unpack and 01 comes out.
    ASSERT_EQ(atom.pack(again, 0, kNatural, 0, kSameWidth), 8u);
    EXPECT_EQ(again.toString(Bit::Buffer::Hexadecimal).str(), "01");
}

TEST(AtomUnpack, TypeAboveTheKindsKeepsTheValueAndZeroBitsLeaveEmpty)
{
    unsigned char const byte = 7;
    Bit::Buffer const buffer = Bit::Buffer::copy(&byte, 8, 0);
    Atom atom("kept");
    // Code 18 is one past String32, the highest kind. The type is refused before the old value is
    // dropped, so the text survives.
    EXPECT_EQ(atom.unpack(static_cast<Lang::TypeCode>(18), buffer, 0, 8, 0), 0u);
    EXPECT_EQ(atomText(atom), "String8 \"kept\"");

    for (Lang::TypeCode const type : {Lang::Int32, Lang::String8, Lang::String32}) {
        Atom emptied("old");
        // Here the type is valid but position 8 of an 8-bit buffer has no bits left. The old text
        // is dropped all the same, so an answer of 0 does not tell whether the value was kept.
        EXPECT_EQ(emptied.unpack(type, buffer, 8, 8, 0), 0u); // at the end
        EXPECT_EQ(atomText(emptied), "Empty");
        EXPECT_TRUE(emptied.isNull());
    }
}

TEST(AtomUnpack, TextOfTheNaturalCountStopsAtTheNul)
{
    Bit::Buffer buffer;
    ASSERT_EQ(Atom("abc").pack(buffer, 0, kNatural, 0, kSameWidth), 32u);
    ASSERT_EQ(Atom(7).pack(buffer, Bit::Buffer::kAppend, kNatural, 0, kSameWidth), 32u);
    Atom atom;
    // The number packed behind the text must stay out of it. Three letters and the NUL are 32
    // bits, and the answer counts the NUL, so a caller can go on from there to the next field.
    EXPECT_EQ(atom.unpack(Lang::String8, buffer, 0, kNatural, 0), 32u);
    EXPECT_EQ(atomText(atom), "String8 \"abc\"");
}

// A count read from a file near 2^32 must neither wrap the block's size nor
// ask for gigabytes: the block is sized from the 64 bits present.
TEST(AtomUnpack, TextCountNearTheTopIsCutToTheBitsPresent)
{
    unsigned char const bytes[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    Bit::Buffer const buffer = Bit::Buffer::copy(bytes, 64, 0);
    // Rounding such counts up to whole units in 32 bits would wrap: 0xFFFFFFFA + 7 gives 1, and
    // 0xFFFFFFF0 + 31 gives 15.
    for (unsigned int const bits : {0xFFFFFFFAu, 0xFFFFFFF0u, 0x80000000u}) {
        SCOPED_TRACE(bits);
        Atom narrow;
        EXPECT_EQ(narrow.unpack(Lang::String8, buffer, 0, bits, 0), 64u);
        EXPECT_EQ(atomText(narrow), "String8 \"abcdefgh\"");
        Atom wide;
        EXPECT_EQ(wide.unpack(Lang::String32, buffer, 0, bits, 0), 64u);
        // Only the kind is checked: four ASCII letters read as one 32-bit unit are far above the
        // last Unicode code point.
        EXPECT_EQ(wide.getTypeCode(), Lang::String32);
    }
}

TEST(AtomUnpack, BitBufferSharesTheStorageAndAnswersTheRequestedCount)
{
    unsigned char const bytes[] = {0xF0, 0x0F};
    Bit::Buffer const buffer = Bit::Buffer::copy(bytes, 16, 0);
    Atom atom;
    // Bits 4 to 11 are the high nibble of 0xF0 and the low nibble of 0x0F, all ones, which is why
    // they read as 255 below.
    EXPECT_EQ(atom.unpack(Lang::BitBuffer, buffer, 4, 8, 0), 8u);
    ASSERT_EQ(atom.getTypeCode(), Lang::BitBuffer);
    EXPECT_EQ(atom.getBitBuffer()->getLength(), 8u);
    EXPECT_EQ(atom.getBitBuffer()->getStorage().get(), buffer.getStorage().get());
    EXPECT_EQ(atomText(unpacked(Lang::Uint8, *atom.getBitBuffer())), "Uint8 255");

    Atom beyond;
    // Position 40 lies past the 16 bits, yet the answer is still the requested 8. For a BitBuffer
    // the length of the result, here 0, tells what was really there.
    EXPECT_EQ(beyond.unpack(Lang::BitBuffer, buffer, 40, 8, 0), 8u);
    ASSERT_EQ(beyond.getTypeCode(), Lang::BitBuffer);
    EXPECT_EQ(beyond.getBitBuffer()->getLength(), 0u);
}

TEST(BufferSegment, SharedAndUnsharedOnATwelveBitView)
{
    unsigned char const bytes[] = {0xA5, 0x3C};
    Bit::Buffer const storage = Bit::Buffer::copy(bytes, 16, 0);
    // The view is shorter than its storage, so the cuts below show which limit applies: from bit 4
    // the view leaves 8 bits, the storage would leave 12.
    Bit::Buffer const view = storage.getSegment(0, 12, true);
    ASSERT_EQ(view.getLength(), 12u);

    Bit::Buffer const shared = view.getSegment(4, 100, true);
    EXPECT_EQ(shared.getLength(), 8u);
    EXPECT_EQ(shared.getStorage().get(), storage.getStorage().get());
    EXPECT_EQ(atomText(unpacked(Lang::Uint8, shared)), "Uint8 202"); // 0xCA: the high nibble of A5, the low one of 3C

    // Without sharing, the same 8 bits must land in new storage with the same value, although they
    // straddle a byte boundary in the source.
    Bit::Buffer const copied = view.getSegment(4, 100, false);
    EXPECT_EQ(copied.getLength(), 8u);
    EXPECT_NE(copied.getStorage().get(), storage.getStorage().get());
    EXPECT_EQ(atomText(unpacked(Lang::Uint8, copied)), "Uint8 202");

    Bit::Buffer const none = view.getSegment(20, 4, false);
    EXPECT_EQ(none.getLength(), 0u);
    // A start past the view gives an empty buffer, and even then the unshared form does not hold
    // on to the source's storage.
    EXPECT_NE(none.getStorage().get(), storage.getStorage().get());
}

} // namespace
