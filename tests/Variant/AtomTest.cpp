// Lang::Atom: construction of every kind (code and the whole slot), null
// values, the unary operators, texts absent and owned, bit-buffer copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

#include "AtomText.h"
#include "Bit/Buffer.h"
#include "Variant/Atom.h"

namespace {

using Lang::Atom;
using Lang::TypeCode;

// The eight bytes of the slot, the first one lowest (both hosts are
// little-endian).
std::uint64_t slotOf(Atom const& atom)
{
    // Reads the slot whatever the kind is, so leftover bytes above a narrow value show up. For a
    // text it yields the address and not the characters.
    return atom.get<unsigned long long>();
}

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    // Copying the bytes gives the exact pattern, which tells -0.0 from 0.0 and lets NaN be
    // compared; a comparison of doubles can do neither.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::uint64_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The 32 bits are widened with zeros, which matches a slot whose upper half must be zero for a
    // Float32.
    return bits;
}

Atom withCode(TypeCode code, std::uint64_t slot)
{
    Atom atom;
    // Reaches codes that the constructors used here do not give, such as Char16 or 18. Text and
    // BitBuffer codes cannot be made this way, because setValue throws for them.
    atom.setValue(code, slot);
    return atom;
}

struct KindRow
{
    char const* name;
    Atom atom;
    TypeCode code;
    std::uint64_t slot;
};

// A macro keeps failures on the line of the calling test, and the do-while makes it a single
// statement. The atom argument is evaluated twice, so it must not have side effects.
#define EXPECT_ATOM(atom, expectedCode, expectedSlot)                                                          \
    do {                                                                                                       \
        EXPECT_EQ((atom).getTypeCode(), (expectedCode));                                                       \
        EXPECT_EQ(slotOf(atom), (expectedSlot));                                                               \
    } while (0)

TEST(Atom, DefaultIsEmpty)
{
    Atom atom;
    EXPECT_ATOM(atom, Lang::Empty, 0u);
    EXPECT_TRUE(atom.isNull());
    EXPECT_EQ(atom.getDispatchIndex(), 0u);
    EXPECT_FALSE(atom.asBool());
    EXPECT_TRUE(!atom);
}

// Each value type gives its kind, its value at its own width and a zero
// rest of the slot, also over an Atom whose slot was all ones.
TEST(Atom, EveryValueTypeGivesItsKind)
{
    // Slots hold the value at its own width without sign extension: the signed char -1 is 0xFF and
    // the short -2 is 0xFFFE.
    KindRow const rows[] = {
        {"bool", Atom(true), Lang::Bool, 1},
        {"signed char", Atom(static_cast<signed char>(-1)), Lang::Int8, 0xFF},
        {"short", Atom(static_cast<short>(-2)), Lang::Int16, 0xFFFE},
        {"int", Atom(-3), Lang::Int32, 0xFFFFFFFD},
        {"long long", Atom(-4LL), Lang::Int64, 0xFFFFFFFFFFFFFFFC},
        {"std::int64_t", Atom(std::int64_t{-5}), Lang::Int64, 0xFFFFFFFFFFFFFFFB},
        {"unsigned char", Atom(static_cast<unsigned char>(200)), Lang::Uint8, 200},
        {"unsigned short", Atom(static_cast<unsigned short>(65)), Lang::Uint16, 65},
        {"unsigned int", Atom(7u), Lang::Uint32, 7},
        {"unsigned long long", Atom(~0ull), Lang::Uint64, ~0ull},
        {"std::size_t", Atom(std::size_t{9}), Lang::Uint64, 9},
        {"char", Atom('\xE9'), Lang::Char8, 0xE9},
        {"wchar_t", Atom(static_cast<wchar_t>(0x10FFFF)), Lang::Char32, 0x10FFFF},
        {"float", Atom(1.5f), Lang::Float32, 0x3FC00000},
        {"double", Atom(1.5), Lang::Float64, 0x3FF8000000000000},
    };
    for (KindRow const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_ATOM(row.atom, row.code, row.slot);
        // The dispatch index is the code plus one for these kinds, which leaves 0 for Empty and
        // for codes out of range.
        EXPECT_EQ(row.atom.getDispatchIndex(), static_cast<unsigned int>(row.code) + 1);
        // Starting from all ones exposes an assignment that copies only the value's own bytes: a
        // Bool would then leave seven bytes of 0xFF.
        Atom reused(~0ull);
        reused = row.atom;
        EXPECT_ATOM(reused, row.code, row.slot);
    }
}

TEST(Atom, DispatchIndexOfEveryCode)
{
    EXPECT_EQ(Atom(static_cast<wchar_t const*>(nullptr)).getDispatchIndex(), 18u);
    EXPECT_EQ(Atom(Bit::Buffer()).getDispatchIndex(), 16u);
    // Codes on either side of the valid range, 18 and -2, fall back to index 0, the one Empty
    // uses, instead of indexing outside a table.
    EXPECT_EQ(withCode(static_cast<TypeCode>(18), 0).getDispatchIndex(), 0u);
    EXPECT_EQ(withCode(static_cast<TypeCode>(-2), 0).getDispatchIndex(), 0u);
}

TEST(Atom, NullValues)
{
    struct Row
    {
        char const* name;
        Atom atom;
        bool null;
    };
    unsigned short const emptyText16[] = {0};
    // Null is one reserved value per kind: the minimum for signed integers, the maximum for
    // unsigned ones, 0 for characters, minus infinity for floating point, and an absent or empty
    // text. Hence 0 is an ordinary integer, false is not null, and neither is a BitBuffer of
    // length 0.
    Row const rows[] = {
        {"Empty", Atom(), true},
        {"Bool false", Atom(false), false},
        {"Int8 -128", Atom(static_cast<signed char>(-128)), true},
        {"Int8 -127", Atom(static_cast<signed char>(-127)), false},
        {"Int16 min", Atom(std::numeric_limits<short>::min()), true},
        {"Int32 min", Atom(std::numeric_limits<int>::min()), true},
        {"Int64 min", Atom(std::numeric_limits<long long>::min()), true},
        {"Int64 0", Atom(0LL), false},
        {"Uint8 255", Atom(static_cast<unsigned char>(255)), true},
        {"Uint16 65535", Atom(static_cast<unsigned short>(65535)), true},
        {"Uint32 max", Atom(0xFFFFFFFFu), true},
        {"Uint64 max", Atom(~0ull), true},
        {"Uint64 0", Atom(0ull), false},
        {"Char8 0", Atom('\0'), true},
        {"Char16 0", withCode(Lang::Char16, 0), true},
        {"Char16 65535", withCode(Lang::Char16, 65535), false},
        {"Char32 0", Atom(L'\0'), true},
        {"Float32 -inf", Atom(-INFINITY), true},
        {"Float64 -inf", Atom(-std::numeric_limits<double>::infinity()), true},
        {"Float64 +inf", Atom(std::numeric_limits<double>::infinity()), false},
        {"Float64 NaN", Atom(std::nan("")), false},
        {"String8 empty", Atom(""), true},
        {"String8 absent", Atom(static_cast<char const*>(nullptr)), true},
        {"String8 a", Atom("a"), false},
        {"String16 empty", Atom(emptyText16), true},
        {"String32 absent", Atom(static_cast<wchar_t const*>(nullptr)), true},
        {"BitBuffer of length 0", Atom(Bit::Buffer()), false},
        {"code 18", withCode(static_cast<TypeCode>(18), 0), false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.atom.isNull(), row.null);
    }
    // The logarithm of zero is minus infinity, so the null constants have to compare equal to it.
    EXPECT_EQ(Lang::NULL_FLOAT64, std::log10(0.0));
    EXPECT_EQ(Lang::NULL_FLOAT32, static_cast<float>(std::log10(0.0)));
}

TEST(Atom, LogicalNot)
{
    struct Row
    {
        char const* name;
        Atom atom;
        bool notValue;
    };
    unsigned char const byte = 0x81;
    // Not asks for zero, which differs from null: Int8 0 gives true here though it is not null.
    // The whole width counts, as 1 << 40 and 0x10000 would look like zero if cut to 32 or 16 bits.
    // NaN does not equal zero, so its result is false, while -0.0 gives true.
    Row const rows[] = {
        {"Empty", Atom(), true},
        {"Bool false", Atom(false), true},
        {"Bool true", Atom(true), false},
        {"Int8 0", Atom(static_cast<signed char>(0)), true},
        {"Int64 1 << 40", Atom(1LL << 40), false},
        {"Char16 0", withCode(Lang::Char16, 0), true},
        {"Char32 0x10000", Atom(static_cast<wchar_t>(0x10000)), false},
        {"Float32 -0", Atom(-0.0f), true},
        {"Float64 0.5", Atom(0.5), false},
        {"Float64 NaN", Atom(std::nan("")), false},
        {"String8 absent", Atom(static_cast<char const*>(nullptr)), true},
        {"String8 empty", Atom(""), true},
        {"String32 x", Atom(L"x"), false},
        {"BitBuffer empty", Atom(Bit::Buffer()), true},
        {"BitBuffer of 8 bits", Atom(Bit::Buffer::copy(&byte, 8, 0)), false},
        {"BitBuffer whose view lies past the storage", Atom(Bit::Buffer::copy(&byte, 8, 0).getSegment(8, 8, true)),
         true},
        {"code 18", withCode(static_cast<TypeCode>(18), 0), false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(!row.atom, row.notValue);
    }
}

struct UnaryRow
{
    char const* name;
    Atom operand;
    TypeCode code;
    std::uint64_t slot;
};

// Takes a plain function pointer, so the lambdas passed in must not capture anything.
void expectUnary(UnaryRow const* rows, std::size_t count, Atom (*op)(Atom const&))
{
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i].name);
        // Copied before the operator runs, so a change to the operand would show. The slot
        // comparison below suits numbers only: a copied text has its own address and would look
        // changed.
        Atom before(rows[i].operand);
        Atom result = op(rows[i].operand);
        EXPECT_ATOM(result, rows[i].code, rows[i].slot);
        EXPECT_ATOM(rows[i].operand, before.getTypeCode(), slotOf(before)); // unchanged
    }
}

TEST(Atom, Complement)
{
    // Narrow integers are widened without their sign before the bits flip: Int8 -1 becomes
    // 0x000000FF and then 0xFFFFFF00, where sign extension would have given 0. The result is Int32
    // for the 8 and 16 bit kinds other than Bool, and unsigned for 32 and 64 bits. Bool stays a
    // Bool, and Float32 and Empty come back unchanged.
    UnaryRow const rows[] = {
        {"Bool false", Atom(false), Lang::Bool, 1},
        {"Bool true", Atom(true), Lang::Bool, 0},
        {"Int8 -1", Atom(static_cast<signed char>(-1)), Lang::Int32, 0xFFFFFF00},      // -256
        {"Uint8 0", Atom(static_cast<unsigned char>(0)), Lang::Int32, 0xFFFFFFFF},    // -1
        {"Char8 0x41", Atom('A'), Lang::Int32, 0xFFFFFFBE},
        {"Int16 -1", Atom(static_cast<short>(-1)), Lang::Int32, 0xFFFF0000},          // -65536
        {"Char16 1", withCode(Lang::Char16, 1), Lang::Int32, 0xFFFFFFFE},
        {"Int32 0", Atom(0), Lang::Uint32, 0xFFFFFFFF},
        {"Char32 0x10FFFF", Atom(static_cast<wchar_t>(0x10FFFF)), Lang::Uint32, 0xFFEF0000},
        {"Int64 0", Atom(0LL), Lang::Uint64, ~0ull},
        {"Uint64 1", Atom(1ull), Lang::Uint64, ~1ull},
        {"Float32 1.5", Atom(1.5f), Lang::Float32, bitsOf(1.5f)},
        {"Empty", Atom(), Lang::Empty, 0},
    };
    expectUnary(rows, std::size(rows), [](Atom const& a) { return ~a; });
}

TEST(Atom, Negation)
{
    // Unlike the complement, negation keeps the sign when it widens: Int8 -128 gives 128. Char8
    // counts as unsigned, so 0xFF gives -255. Minimum values wrap to themselves, and unsigned 1
    // wraps to all ones. For floating point the sign bit flips, so 0.0 gives -0.0, which
    // subtracting from zero would not.
    UnaryRow const rows[] = {
        {"Bool false", Atom(false), Lang::Int32, 0},
        {"Bool true", Atom(true), Lang::Int32, 0xFFFFFFFF},
        {"Int8 -128", Atom(static_cast<signed char>(-128)), Lang::Int32, 128},
        {"Int16 5", Atom(static_cast<short>(5)), Lang::Int32, 0xFFFFFFFB},
        {"Int32 min", Atom(std::numeric_limits<int>::min()), Lang::Int32, 0x80000000},
        {"Uint8 200", Atom(static_cast<unsigned char>(200)), Lang::Int32, 0xFFFFFF38},   // -200
        {"Char8 0xFF", Atom('\xFF'), Lang::Int32, 0xFFFFFF01},                           // -255
        {"Char16 1", withCode(Lang::Char16, 1), Lang::Int32, 0xFFFFFFFF},
        {"Int64 min", Atom(std::numeric_limits<long long>::min()), Lang::Int64, 0x8000000000000000},
        {"Uint32 1", Atom(1u), Lang::Uint32, 0xFFFFFFFF},
        {"Char32 2", Atom(static_cast<wchar_t>(2)), Lang::Uint32, 0xFFFFFFFE},
        {"Uint64 1", Atom(1ull), Lang::Uint64, ~0ull},
        {"Float64 0", Atom(0.0), Lang::Float64, bitsOf(-0.0)},
        {"Float32 -2", Atom(-2.0f), Lang::Float32, bitsOf(2.0f)},
        {"Float64 NaN", Atom(std::nan("")), Lang::Float64, bitsOf(std::nan("")) ^ 0x8000000000000000},
        {"code 18", withCode(static_cast<TypeCode>(18), 7), static_cast<TypeCode>(18), 7},
    };
    expectUnary(rows, std::size(rows), [](Atom const& a) { return -a; });
}

TEST(Atom, IncrementAndDecrement)
{
    struct Row
    {
        char const* name;
        Atom atom;
        std::uint64_t incremented;
        std::uint64_t decremented;
    };
    // The kind stays and the result wraps at its own width with the rest of the slot zero: Int8
    // 127 goes up to 0x80, not 0xFFFFFF80, and Char8 0 goes down to 0xFF. Bool toggles in both
    // directions. Minus infinity, the null value, stays itself whichever way it is stepped.
    Row const rows[] = {
        {"Bool true", Atom(true), 0, 0},
        {"Bool false", Atom(false), 1, 1},
        {"Uint8 255", Atom(static_cast<unsigned char>(255)), 0, 254},
        {"Int8 127", Atom(static_cast<signed char>(127)), 0x80, 126},
        {"Uint16 0", Atom(static_cast<unsigned short>(0)), 1, 0xFFFF},
        {"Char16 0xFFFF", withCode(Lang::Char16, 0xFFFF), 0, 0xFFFE},
        {"Char8 0", Atom('\0'), 1, 0xFF},
        {"Int32 -1", Atom(-1), 0, 0xFFFFFFFE},
        {"Char32 0", Atom(L'\0'), 1, 0xFFFFFFFF},
        {"Int64 min", Atom(std::numeric_limits<long long>::min()), 0x8000000000000001,
         0x7FFFFFFFFFFFFFFF},
        {"Uint64 max", Atom(~0ull), 0, ~1ull},
        {"Float32 0.5", Atom(0.5f), bitsOf(1.5f), bitsOf(-0.5f)},
        {"Float64 -inf", Atom(-INFINITY * 1.0), bitsOf(-INFINITY * 1.0), bitsOf(-INFINITY * 1.0)},
        {"Empty", Atom(), 0, 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Atom up(row.atom);
        // The prefix form must answer the Atom itself and not a copy, so that steps can be chained
        // on one object.
        EXPECT_EQ(&++up, &up);
        EXPECT_ATOM(up, row.atom.getTypeCode(), row.incremented);
        Atom down(row.atom);
        EXPECT_EQ(&--down, &down);
        EXPECT_ATOM(down, row.atom.getTypeCode(), row.decremented);
    }

    Atom text("a");
    // Stepping a text has no effect: neither the characters nor the stored pointer may move, since
    // the pointer is what the Atom later frees.
    ++text;
    --text;
    EXPECT_EQ(text.getTypeCode(), Lang::String8);
    EXPECT_STREQ(text.get<char*>(), "a");
}

TEST(Atom, PostfixReturnsTheValueBefore)
{
    Atom atom(41);
    // The postfix form answers a separate Atom with the old value, 41, while the operand moves on
    // to 42.
    Atom before = atom++;
    EXPECT_ATOM(before, Lang::Int32, 41u);
    EXPECT_ATOM(atom, Lang::Int32, 42u);
    before = atom--;
    EXPECT_ATOM(before, Lang::Int32, 42u);
    EXPECT_ATOM(atom, Lang::Int32, 41u);
}

TEST(Atom, AsBoolOfBool)
{
    EXPECT_TRUE(Atom(true).asBool());
    EXPECT_FALSE(Atom(false).asBool());
    EXPECT_TRUE(withCode(Lang::Bool, 2).asBool()); // any byte but 0
}

TEST(Atom, UnsignedShortGivesUint16)
{
    Atom atom;
    // An unsigned short is a number, even when it holds the code of a letter; Char16 has to be
    // asked for by its code.
    atom.set(static_cast<unsigned short>(65));
    EXPECT_ATOM(atom, Lang::Uint16, 65u);
}

// Texts are owned copies; an absent text stays absent through copies.
TEST(Atom, TextsAreOwnedCopies)
{
    char text8[] = "abc";
    // The two middle units form a surrogate pair, which must be copied as it is, unit by unit.
    unsigned short text16[] = {0x61, 0xD800, 0xDC00, 0};
    wchar_t text32[] = {0x61, 0x10FFFF, 0};

    Atom a8(text8);
    Atom a16(text16);
    Atom a32(text32);
    // Changing the sources after construction shows whether the Atoms kept copies or only the
    // callers' pointers.
    text8[0] = text16[0] = 'z';
    text32[0] = L'z';
    EXPECT_EQ(a8.getTypeCode(), Lang::String8);
    EXPECT_EQ(a16.getTypeCode(), Lang::String16);
    EXPECT_EQ(a32.getTypeCode(), Lang::String32);
    EXPECT_STREQ(a8.get<char*>(), "abc");
    unsigned short const expected16[] = {0x61, 0xD800, 0xDC00, 0};
    // The comparison includes the terminator, so a copy that forgot the final 0 fails too.
    EXPECT_EQ(std::memcmp(a16.get<unsigned short*>(), expected16, sizeof expected16), 0);
    wchar_t const expected32[] = {0x61, 0x10FFFF, 0};
    EXPECT_EQ(std::memcmp(a32.get<wchar_t*>(), expected32, sizeof expected32), 0);

    Atom copies[] = {a8, a16, a32};
    Atom const* originals[] = {&a8, &a16, &a32};
    // Sizes are in bytes with the terminator: "abc" takes 4, and the wider arrays give theirs by
    // sizeof.
    std::size_t const sizes[] = {4, sizeof expected16, sizeof expected32};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copies[i].getTypeCode(), originals[i]->getTypeCode());
        // Distinct addresses matter as much as equal contents: two Atoms that shared one block
        // would both free it.
        EXPECT_NE(copies[i].get<void*>(), originals[i]->get<void*>());
        EXPECT_EQ(std::memcmp(copies[i].get<void*>(), originals[i]->get<void*>(), sizes[i]), 0);
    }

    Atom const& self = a8;
    // Releasing the old text before copying would read freed memory here, since source and target
    // are the same object.
    a8 = self; // itself: nothing changes
    EXPECT_STREQ(a8.get<char*>(), "abc");
    a8 = 5; // the text is released (asan sees a leak otherwise)
    EXPECT_ATOM(a8, Lang::Int32, 5u);
}

TEST(Atom, AbsentTexts)
{
    // The casts choose the text width, since a bare nullptr does not say which pointer constructor
    // is meant.
    Atom const absent[] = {Atom(static_cast<char const*>(nullptr)),
                           Atom(static_cast<unsigned short const*>(nullptr)),
                           Atom(static_cast<wchar_t const*>(nullptr))};
    TypeCode const codes[] = {Lang::String8, Lang::String16, Lang::String32};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The kind is kept although the pointer is null, so an absent text is a String8, String16
        // or String32 with a zero slot and not an Empty Atom.
        EXPECT_ATOM(absent[i], codes[i], 0u);
        EXPECT_TRUE(absent[i].isNull());
        EXPECT_TRUE(!absent[i]);
        // Copying must test for the null pointer first, as there is no text to measure or
        // duplicate.
        Atom copy(absent[i]);
        EXPECT_ATOM(copy, codes[i], 0u);
    }
}

// A copy gets its own view on the same storage: bits written through one
// are read through the other, and either outlives the other.
TEST(Atom, BitBufferCopiesShareStorage)
{
    unsigned char const bytes[] = {0x12, 0x34};
    // Held by a pointer so that the original can be destroyed in the middle of the test, while its
    // copy lives on.
    auto original = std::make_unique<Atom>(Bit::Buffer::copy(bytes, 16, 0));
    Atom copy(*original);
    ASSERT_EQ(copy.getTypeCode(), Lang::BitBuffer);
    // The view objects differ while the storage is one: each Atom can free its own view, and the
    // reference count keeps the bits alive.
    EXPECT_NE(copy.getBitBuffer(), original->getBitBuffer());
    EXPECT_EQ(copy.getBitBuffer()->getStorage().get(), original->getBitBuffer()->getStorage().get());
    EXPECT_EQ(original->getBitBuffer()->getStorage()->getRef(), 2); // the two Atoms' views
    // A third view on the storage. Its 8 bits of 0xAB replace 0x12 and are then read through the
    // original, which proves that nothing was duplicated on write.
    Bit::Buffer writer(*copy.getBitBuffer());
    EXPECT_EQ(writer.pack(static_cast<unsigned char>(0xAB), 0, 8, 0, Bit::Buffer::kSameWidth), 8u);
    unsigned char read = 0;
    EXPECT_EQ(original->getBitBuffer()->unpack(read, 0, 8, 0), 8u);
    EXPECT_EQ(read, 0xAB);

    // Dropping the original takes one reference away, and the second byte, 0x34, must still be
    // readable from bit 8.
    original.reset();
    read = 0;
    EXPECT_EQ(copy.getBitBuffer()->unpack(read, 8, 8, 0), 8u);
    EXPECT_EQ(read, 0x34);
    // Two Atoms and the writer made three references; with the original gone, two are left.
    EXPECT_EQ(copy.getBitBuffer()->getStorage()->getRef(), 2); // the copy and the writer
}

// An Atom set or unpacked from its own text or bit buffer: the new value is
// made before the old one goes (AddressSanitizer sees any read of the old).
TEST(Atom, AssignedFromItsOwnValue)
{
    Atom const buffer = bits({0x12, 0x34}, 16);
    Atom const text = bits({'h', 'i', 0}, 24);
    struct Row
    {
        char const* label;
        Atom atom;
        std::function<void(Atom&)> assign;
        char const* result;
    };
    // Each assignment reads from what the Atom itself owns. For the unpack rows the source is the
    // Atom's own view: bits 8 to 15 of 12 34 are 0x34, so 52 as a Uint8 and 34 as a BitBuffer.
    Row const rows[] = {
        {"String8 text", Atom("abc"), [](Atom& a) { a.set(a.get<char*>()); }, "String8 \"abc\""},
        {"String16 text", text16(u"ab"), [](Atom& a) { a.set(a.get<unsigned short*>()); }, "String16 \"ab\""},
        {"String32 text", text32(U"xyz"), [](Atom& a) { a.set(a.get<wchar_t*>()); }, "String32 \"xyz\""},
        {"bit buffer", buffer, [](Atom& a) { a.set(*a.getBitBuffer()); }, "BitBuffer 12 34"},
        {"unpack Uint8", buffer, [](Atom& a) { a.unpack(Lang::Uint8, *a.getBitBuffer(), 8, 8, 0); }, "Uint8 52"},
        {"unpack String8", text, [](Atom& a) { a.unpack(Lang::String8, *a.getBitBuffer(), 0, 0xFFFFFFFF, 0); },
         "String8 \"hi\""},
        {"unpack BitBuffer", buffer, [](Atom& a) { a.unpack(Lang::BitBuffer, *a.getBitBuffer(), 8, 8, 0); },
         "BitBuffer 34"},
    };
    for (Row const& row : rows) {
        // A fresh copy is assigned because the rows are const. For a BitBuffer the storage stays
        // alive through the row, but the view belongs to this Atom alone, so releasing it too
        // early would still be a read of freed memory.
        Atom atom(row.atom);
        row.assign(atom);
        EXPECT_EQ(atomText(atom), row.result) << row.label;
    }
}

// setValue holds numbers only: a text or bit-buffer code would make the
// Atom free the number as a pointer.
TEST(Atom, SetValueRefusesTextAndBitBufferCodes)
{
    for (TypeCode const code : {Lang::String8, Lang::String16, Lang::String32, Lang::BitBuffer}) {
        Atom atom(5);
        // The number would be taken for an address: with String8, 0x1234 would be freed when the
        // Atom goes.
        EXPECT_THROW(atom.setValue(code, 0x1234ull), std::invalid_argument) << code;
        // The refusal comes before any change, so the Atom still holds its Int32 5 after the
        // exception.
        EXPECT_ATOM(atom, Lang::Int32, 5u);
    }
}

} // namespace
