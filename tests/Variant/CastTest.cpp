// Atom::cast through the Cast table, and the readers built on it: the cast
// matrix (target x source, with the failure columns and the Char16
// quirks), the readers' Empty and undefined results, asBitBuffer and
// atom_cast.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AtomText.h"
#include "Support/Thrown.h"
#include "Variant/Atom.h"

namespace {

using Lang::Atom;
using Lang::TypeCode;

// One cast to try. As expected names the kind as well as the value, a right number in the wrong
// kind still fails.
struct CastRow
{
    char const* label;
    Atom source;
    TypeCode target;
    char const* expected; // atomText of the result
};

// Where source and target have the same operand type, the source's kind survives: Uint16 from
// Char16 stays Char16. A real conversion to Char16 yields kind Uint16. Failures depend on the
// target: for the text "abc", Int8 and Int32 give 0, Int64 its minimum, Uint8, Uint32 and Uint64
// their maximum, floats minus infinity, and Bool and Char32 give Empty. An absent text is not such
// a failure and gives 0 or false for the numeric targets listed.
TEST(Cast, Matrix)
{
    // Narrow integer targets keep the low bits of a wider clamped value. Float64 1e10 to Int16
    // clamps to 0x7FFFFFFF, whose low 16 bits are 0xFFFF, so -1; 300.7 to Uint8 truncates to 300,
    // and 300 - 256 = 44. The text "1e30" to Int32 gives -1, the low half of the Int64 maximum,
    // whereas Float64 1e20 clamps at 2147483647. Char8 from text keeps the low byte of the first
    // character: 0x1F641 gives 0x41, so 65. Int64 16777217 lies halfway between two Float32 values
    // and goes to the even one, 16777216.
    CastRow const rows[] = {
        // Empty: the target's null value; Bool, BitBuffer Empty; Char16 gives Uint16 0.
        {"Int8 <- Empty", Atom(), Lang::Int8, "Int8 -128"},
        {"Int32 <- Empty", Atom(), Lang::Int32, "Int32 -2147483648"},
        {"Int64 <- Empty", Atom(), Lang::Int64, "Int64 -9223372036854775808"},
        {"Uint16 <- Empty", Atom(), Lang::Uint16, "Uint16 65535"},
        {"Uint64 <- Empty", Atom(), Lang::Uint64, "Uint64 18446744073709551615"},
        {"Char8 <- Empty", Atom(), Lang::Char8, "Char8 0"},
        {"Char16 <- Empty", Atom(), Lang::Char16, "Uint16 0"},
        {"Char32 <- Empty", Atom(), Lang::Char32, "Char32 0"},
        {"Float32 <- Empty", Atom(), Lang::Float32, "Float32 -inf"},
        {"Float64 <- Empty", Atom(), Lang::Float64, "Float64 -inf"},
        {"Bool <- Empty", Atom(), Lang::Bool, "Empty"},
        {"BitBuffer <- Empty", Atom(), Lang::BitBuffer, "Empty"},
        {"String8 <- Empty", Atom(), Lang::String8, "String8 \"\""},
        {"String16 <- Empty", Atom(), Lang::String16, "String16 \"\""},
        {"String32 <- Empty", Atom(), Lang::String32, "String32 \"\""},
        {"Int32 <- code 18", atomWithCode(static_cast<TypeCode>(18), 5), Lang::Int32, "Int32 -2147483648"},
        // Targets outside the kinds.
        {"Empty <- Int32", Atom(5), Lang::Empty, "Empty"},
        {"code 18 <- Int32", Atom(5), static_cast<TypeCode>(18), "Empty"},
        // Same operand type: an unchanged copy keeping the source's kind.
        {"Int32 <- Int32", Atom(7), Lang::Int32, "Int32 7"},
        {"Uint16 <- Char16", char16(0x41), Lang::Uint16, "Char16 65"},
        {"Char16 <- Uint16", Atom(static_cast<unsigned short>(0x41)), Lang::Char16, "Uint16 65"},
        {"Char16 <- Char16", char16(0x41), Lang::Char16, "Char16 65"},
        // Bool.
        {"Bool <- Int32 2", Atom(2), Lang::Bool, "Bool true"},
        {"Bool <- Float64 NaN", Atom(kNaN), Lang::Bool, "Bool true"},
        {"Bool <- Float64 -0.0", Atom(-0.0), Lang::Bool, "Bool false"},
        {"Int32 <- Bool true", Atom(true), Lang::Int32, "Int32 1"},
        {"Float64 <- Bool true", Atom(true), Lang::Float64, "Float64 1"},
        // Integers: modulo the target width, signed sources sign-extended.
        {"Uint8 <- Int32 300", Atom(300), Lang::Uint8, "Uint8 44"},
        {"Uint16 <- Int8 -1", Atom(static_cast<signed char>(-1)), Lang::Uint16, "Uint16 65535"},
        {"Char32 <- Int8 -1", Atom(static_cast<signed char>(-1)), Lang::Char32, "Char32 4294967295"},
        {"Uint64 <- Int8 -1", Atom(static_cast<signed char>(-1)), Lang::Uint64, "Uint64 18446744073709551615"},
        {"Int8 <- Char8 200", Atom('\xC8'), Lang::Int8, "Int8 -56"},
        {"Int32 <- Char8 200", Atom('\xC8'), Lang::Int32, "Int32 200"},
        {"Int64 <- Char32 max", Atom(static_cast<wchar_t>(-1)), Lang::Int64, "Int64 4294967295"},
        {"Char8 <- Int32 0x141", Atom(0x141), Lang::Char8, "Char8 65"},
        {"Char16 <- Int32 66", Atom(66), Lang::Char16, "Uint16 66"},
        // Integers to floats: nearest, ties to even, one rounding.
        {"Float32 <- Int64 16777217", Atom(16777217LL), Lang::Float32, "Float32 16777216"},
        {"Float32 <- Uint64 max", Atom(~0ull), Lang::Float32, "Float32 1.84467441e+19"},
        {"Float64 <- Uint64 2^63+1", Atom((1ull << 63) + 1), Lang::Float64, "Float64 9.2233720368547758e+18"},
        {"Float32 <- Float64 0.1", Atom(0.1), Lang::Float32, "Float32 0.100000001"},
        // Floats to integers: truncated toward zero and clamped.
        {"Int8 <- Float64 -1.9", Atom(-1.9), Lang::Int8, "Int8 -1"},
        {"Uint32 <- Float32 -5", Atom(-5.0f), Lang::Uint32, "Uint32 0"},
        {"Int32 <- Float64 1e20", Atom(1e20), Lang::Int32, "Int32 2147483647"},
        {"Int32 <- Float64 -1e20", Atom(-1e20), Lang::Int32, "Int32 -2147483648"},
        {"Int32 <- Float64 NaN", Atom(kNaN), Lang::Int32, "Int32 0"},
        {"Int64 <- Float64 1e19", Atom(1e19), Lang::Int64, "Int64 9223372036854775807"},
        {"Int64 <- Float64 -inf", Atom(-std::numeric_limits<double>::infinity()), Lang::Int64, "Int64 -9223372036854775808"},
        {"Uint64 <- Float64 1e30", Atom(1e30), Lang::Uint64, "Uint64 18446744073709551615"},
        {"Uint64 <- Float64 1.8e19", Atom(1.8e19), Lang::Uint64, "Uint64 18000000000000000000"},
        {"Uint64 <- Float64 NaN", Atom(kNaN), Lang::Uint64, "Uint64 0"},
        {"Char32 <- Float64 -3", Atom(-3.0), Lang::Char32, "Char32 0"},
        {"Uint8 <- Float64 300.7", Atom(300.7), Lang::Uint8, "Uint8 44"},
        {"Uint8 <- Float64 -1", Atom(-1.0), Lang::Uint8, "Uint8 255"},
        {"Int16 <- Float64 1e10", Atom(1e10), Lang::Int16, "Int16 -1"},
        {"Char8 <- Float32 65.9", Atom(65.9f), Lang::Char8, "Char8 65"},
        {"Char16 <- Float64 -1", Atom(-1.0), Lang::Char16, "Uint16 65535"},
        // Number rule: a leading number; the failure column.
        {"Int32 <- \"12abc\"", Atom("12abc"), Lang::Int32, "Int32 12"},
        {"Int32 <- \"0x10\"", Atom("0x10"), Lang::Int32, "Int32 16"},
        {"Int32 <- \"2.9\"", Atom("2.9"), Lang::Int32, "Int32 2"},
        {"Int32 <- \"1e30\"", Atom("1e30"), Lang::Int32, "Int32 -1"},
        {"Uint8 <- \"300\"", Atom("300"), Lang::Uint8, "Uint8 44"},
        {"Uint8 <- \"-1\"", Atom("-1"), Lang::Uint8, "Uint8 255"},
        {"Uint32 <- \"-2.5\"", Atom("-2.5"), Lang::Uint32, "Uint32 0"},
        {"Uint64 <- \"-1\"", Atom("-1"), Lang::Uint64, "Uint64 18446744073709551615"},
        {"Int64 <- \"1e30\"", Atom("1e30"), Lang::Int64, "Int64 9223372036854775807"},
        {"Float32 <- String32 \"1.5\"", text32(U"1.5"), Lang::Float32, "Float32 1.5"},
        {"Int32 <- String16 \"42\"", text16(u"42"), Lang::Int32, "Int32 42"},
        {"Bool <- \"true\"", Atom("true"), Lang::Bool, "Bool true"},
        {"Bool <- \"0.5\"", Atom("0.5"), Lang::Bool, "Bool false"},
        {"Bool <- \"abc\"", Atom("abc"), Lang::Bool, "Empty"},
        {"Int8 <- \"abc\"", Atom("abc"), Lang::Int8, "Int8 0"},
        {"Int32 <- \"abc\"", Atom("abc"), Lang::Int32, "Int32 0"},
        {"Int64 <- \"abc\"", Atom("abc"), Lang::Int64, "Int64 -9223372036854775808"},
        {"Uint8 <- \"abc\"", Atom("abc"), Lang::Uint8, "Uint8 255"},
        {"Uint32 <- String16 \"abc\"", text16(u"abc"), Lang::Uint32, "Uint32 4294967295"},
        {"Uint64 <- \"abc\"", Atom("abc"), Lang::Uint64, "Uint64 18446744073709551615"},
        {"Float32 <- \"abc\"", Atom("abc"), Lang::Float32, "Float32 -inf"},
        {"Float64 <- \"abc\"", Atom("abc"), Lang::Float64, "Float64 -inf"},
        {"Char16 <- \"A\"", Atom("A"), Lang::Char16, "Uint16 65535"},
        {"Char16 <- \"65\"", Atom("65"), Lang::Char16, "Uint16 65"},
        {"Int32 <- absent String8", Atom(kAbsent), Lang::Int32, "Int32 0"},
        {"Int64 <- absent String8", Atom(kAbsent), Lang::Int64, "Int64 0"},
        {"Bool <- absent String8", Atom(kAbsent), Lang::Bool, "Bool false"},
        {"Float64 <- absent String8", Atom(kAbsent), Lang::Float64, "Float64 0"},
        // Characters from text.
        {"Char8 <- \"Ab\"", Atom("Ab"), Lang::Char8, "Char8 65"},
        {"Char8 <- String16 U+00E9", text16(u"\u00E9"), Lang::Char8, "Char8 233"},
        {"Char8 <- String32 U+1F641", text32(U"\U0001F641"), Lang::Char8, "Char8 65"},
        {"Char8 <- absent String8", Atom(kAbsent), Lang::Char8, "Char8 0"},
        {"Char8 <- \"\"", Atom(""), Lang::Char8, "Char8 0"},
        {"Char32 <- \"A\"", Atom("A"), Lang::Char32, "Empty"},
        {"Char32 <- String16 \"A\"", text16(u"A"), Lang::Char32, "Empty"},
        {"Char32 <- String32 \"AB\"", text32(U"AB"), Lang::Char32, "Char32 65"},
        {"Char32 <- absent String32", Atom(static_cast<wchar_t const*>(nullptr)), Lang::Char32, "Char32 0"},
        // Texts between widths; an absent text is copied absent, transcoded present.
        {"String16 <- \"\\xC3\\xA9\"", Atom("\xC3\xA9"), Lang::String16, "String16 \"\\u{E9}\""},
        {"String8 <- String16 U+10000", text16(u"\U00010000"), Lang::String8, "String8 \"\\xF0\\x90\\x80\\x80\""},
        {"String16 <- String32 U+10000", text32(U"\U00010000"), Lang::String16,
         "String16 \"\\u{D800}\\u{DC00}\""},
        {"String32 <- String16 U+10000", text16(u"\U00010000"), Lang::String32, "String32 \"\\u{10000}\""},
        {"String8 <- absent String8", Atom(kAbsent), Lang::String8, "String8 absent"},
        {"String16 <- absent String8", Atom(kAbsent), Lang::String16, "String16 \"\""},
        {"String8 <- absent String32", Atom(static_cast<wchar_t const*>(nullptr)), Lang::String8, "String8 \"\""},
        // Numbers into text (the full list is in CastTextTest).
        {"String8 <- Bool true", Atom(true), Lang::String8, "String8 \"true\""},
        {"String8 <- Char8 65", Atom('A'), Lang::String8, "String8 \"A\""},
        {"String8 <- Char32 U+20AC", Atom(static_cast<wchar_t>(0x20AC)), Lang::String8,
         "String8 \"\\xE2\\x82\\xAC\""},
        {"String32 <- Char32 65", Atom(static_cast<wchar_t>(65)), Lang::String32, "String32 \"65\""},
        // Bit buffers: only to text, as hexadecimal pairs.
        {"String8 <- BitBuffer 12 bits", bits({0xAB, 0x0C}, 12), Lang::String8, "String8 \"AB 0C\""},
        {"String32 <- BitBuffer 12 bits", bits({0xAB, 0x0C}, 12), Lang::String32, "String32 \"AB 0C\""},
        {"Int32 <- BitBuffer", bits({0xAB}, 8), Lang::Int32, "Empty"},
        {"BitBuffer <- BitBuffer", bits({0xAB}, 8), Lang::BitBuffer, "Empty"},
        {"BitBuffer <- Int32", Atom(1), Lang::BitBuffer, "Empty"},
    };
    for (CastRow const& row : rows) {
        // Adds the row's label to a failure message, as the loop shares one source line among the
        // rows.
        SCOPED_TRACE(row.label);
        // Taken before the cast, so that a cast which altered its source would show up in the
        // second comparison.
        Atom const before(row.source);
        EXPECT_EQ(atomText(row.source.cast(row.target)), row.expected);
        EXPECT_EQ(atomText(row.source), atomText(before)); // the source is unchanged
    }
}

// The slot of every numeric result is zero past the value's width.
TEST(Cast, ResultSlotBeyondTheWidthIsZero)
{
    // The 64-bit read looks past the value's own width: sign bits left over from -1 would give
    // more than 0xFF.
    EXPECT_EQ(Atom(-1).cast(Lang::Uint8).get<unsigned long long>(), 0xFFull);
    // A signed result is not sign-extended in the slot either: Int16 -1 is stored as 0xFFFF.
    EXPECT_EQ(Atom(-1LL).cast(Lang::Int16).get<unsigned long long>(), 0xFFFFull);
    // Zero because a negative float is clamped for a 32-bit unsigned target, not wrapped as an
    // integer source would be.
    EXPECT_EQ(Atom(-1.0).cast(Lang::Char32).get<unsigned long long>(), 0ull);
    EXPECT_EQ(Atom(3).cast(Lang::Bool).get<unsigned long long>(), 1ull);
    // 0xBF800000 is the bit pattern of -1.0f; the upper half of the slot must stay zero.
    EXPECT_EQ(Atom(-1LL).cast(Lang::Float32).get<unsigned long long>(), 0xBF800000ull);
}

// A text that is not well-formed raises the strings' exception when it is
// transcoded, through cast and the readers alike.
TEST(Cast, IllFormedTextThrowsWhenTranscoded)
{
    // A low surrogate with no high one before it, followed by the zero that ends the text.
    unsigned short const lowSurrogate[] = {0xDC00, 0};
    // 0x80 is a continuation byte, which cannot follow the plain letter a.
    EXPECT_EQ(Thrown([] { Atom("a\x80").cast(Lang::String16); }), "invalid_argument: illegal UTF-8 sequence");
    EXPECT_EQ(Thrown([&] { Atom(lowSurrogate).toString(); }), "invalid_argument: Unpaired UTF-16 low-surrogate");
    // 0x110000 is one past U+10FFFF, the last code point.
    EXPECT_EQ(Thrown([] { text32(U"\x110000").asString16(); }),
              "invalid_argument: code point exceeds valid UTF-32 range");
    // The source is a single Char32 and not a text, yet encoding it as UTF-8 applies the same
    // range check.
    EXPECT_EQ(Thrown([] { Atom(static_cast<wchar_t>(0x110000)).asString8(); }),
              "invalid_argument: code point exceeds valid UTF-32 range");
    // A String8 read as String8 is never re-encoded.
    EXPECT_EQ(Atom("\xFF").asString8().str(), "\xFF");
}

// Follows the readers through three cases: Empty, a conversion with no meaning, and one that
// works. For Empty the numeric readers return the null values that the matrix lists for their
// targets.
TEST(Cast, ReadersOfTheNativeKindEmptyAndUndefinedResults)
{
    Atom const empty;
    EXPECT_EQ(empty.asInt8(), -128);
    EXPECT_EQ(empty.asInt16(), -32768);
    EXPECT_EQ(empty.asInt32(), std::numeric_limits<int>::min());
    EXPECT_EQ(empty.asInt64(), std::numeric_limits<long long>::min());
    EXPECT_EQ(empty.asUint8(), 255);
    EXPECT_EQ(empty.asUint16(), 65535);
    EXPECT_EQ(empty.asUint32(), 4294967295u);
    EXPECT_EQ(empty.asUint64(), ~0ull);
    EXPECT_EQ(empty.asChar8(), 0);
    EXPECT_EQ(empty.asChar16(), 0);
    EXPECT_EQ(empty.asChar32(), 0);
    // Infinity equals itself, so an exact comparison works here.
    EXPECT_EQ(empty.asFloat32(), -INFINITY);
    EXPECT_EQ(empty.asFloat64(), -INFINITY);
    // The cast of Empty to Bool gives Empty, not a Bool, and the reader turns that into false. A
    // caller cannot tell it from a real false.
    EXPECT_FALSE(empty.asBool());
    EXPECT_TRUE(empty.asString8().empty());
    EXPECT_TRUE(empty.asString16().empty());
    EXPECT_TRUE(empty.asString32().empty());
    EXPECT_TRUE(empty.toString().empty());

    // Undefined conversions read as the Empty result.
    EXPECT_EQ(bits({1, 2, 3, 4}, 32).asInt32(), std::numeric_limits<int>::min());
    // A Char32 is read just from a String32; an 8-bit text gives Empty, and so 0.
    EXPECT_EQ(Atom("A").asChar32(), 0);
    EXPECT_FALSE(Atom("abc").asBool());
    EXPECT_FALSE(bits({1}, 8).asBool());

    // The 16-bit readers take Uint16 and Char16 alike.
    EXPECT_EQ(char16(0x41).asUint16(), 0x41);
    EXPECT_EQ(Atom(static_cast<unsigned short>(7)).asChar16(), 7);
    // The cast to Char16 labels its result Uint16, so asChar16 has to accept that kind or this
    // value would be lost.
    EXPECT_EQ(Atom(66).asChar16(), 66);
    // The low 16 bits of -1 are all ones, which is 65535.
    EXPECT_EQ(Atom(-1).asChar16(), 65535);

    // Through the cast.
    EXPECT_EQ(Atom("  -17").asInt16(), -17);
    EXPECT_EQ(Atom(2.5).asInt64(), 2);
    EXPECT_EQ(Atom('\xE9').asChar8(), '\xE9');
    EXPECT_EQ(Atom(static_cast<wchar_t>(0x1F641)).asChar32(), static_cast<wchar_t>(0x1F641));
    EXPECT_EQ(Atom(1u).asFloat32(), 1.0f);
    // The number 0.5 is true because it is not zero, while the matrix expects false for the text
    // "0.5".
    EXPECT_TRUE(Atom(0.5).asBool());
    EXPECT_TRUE(Atom("true").asBool());

    // Texts: an absent text reads empty; other widths transcoded.
    EXPECT_TRUE(Atom(kAbsent).asString8().empty());
    EXPECT_EQ(text16(u"abc").toString().str(), "abc");
    EXPECT_EQ(text32(U"\u00E9").toString().str(), "\xC3\xA9");
    EXPECT_EQ(Atom(-5).toString().str(), "-5");
    // The two units are the minus sign and the digit.
    EXPECT_EQ(Atom(-5).asString16().size(), 2u);
    // Two bytes of UTF-8 become one 32-bit unit.
    EXPECT_EQ(Atom("\xC3\xA9").asString32().str(), std::wstring(L"\u00E9"));
    // Twelve bits need two bytes, and the second is printed as a full pair.
    EXPECT_EQ(bits({0xAB, 0x0C}, 12).toString().str(), "AB 0C");
    // A code outside the kinds reads like Empty.
    EXPECT_TRUE(atomWithCode(static_cast<TypeCode>(20), 1).toString().empty());
}

// Numbers give their bytes at the kind's own width, texts are parsed as hexadecimal pairs, and an
// absent text, Empty or an unknown code gives a buffer of no bits.
TEST(Cast, AsBitBuffer)
{
    struct Row
    {
        char const* label;
        Atom atom;
        char const* expected; // hexadecimal pairs
    };
    // Number bytes come lowest first, as a little-endian machine stores them: 0x12345678 gives 78
    // 56 34 12. Float32 1.0 is 0x3F800000, so its bytes read 00 00 80 3F. A text is not dumped as
    // characters: "AB 0C" becomes the two bytes AB and 0C.
    Row const rows[] = {
        {"Bool true", Atom(true), "01"},
        {"Char8", Atom('A'), "41"},
        {"Char16", char16(0x1234), "34 12"},
        {"Int32", Atom(0x12345678), "78 56 34 12"},
        {"Float32 1.0", Atom(1.0f), "00 00 80 3F"},
        {"Char32", Atom(static_cast<wchar_t>(0x20AC)), "AC 20 00 00"},
        {"Uint64", Atom(0x0102030405060708ull), "08 07 06 05 04 03 02 01"},
        {"Float64 -2.0", Atom(-2.0), "00 00 00 00 00 00 00 C0"},
        {"String8", Atom("AB 0C"), "AB 0C"},
        {"String16", text16(u"12 34"), "12 34"},
        {"absent String8", Atom(kAbsent), ""},
        {"Empty", Atom(), ""},
        {"code 20", atomWithCode(static_cast<TypeCode>(20), 1), ""},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.atom.asBitBuffer().toString(Bit::Buffer::Hexadecimal).str(), row.expected);
    }
    // Lengths are counted in bits. The printed pairs cannot show this, since 12 and 16 bits both
    // print as two pairs.
    EXPECT_EQ(Atom(short(1)).asBitBuffer().getLength(), 16u);
    EXPECT_EQ(Atom().asBitBuffer().getLength(), 0u);

    // A BitBuffer gives a view sharing its storage, offset and length.
    Bit::Buffer held = Bit::Buffer::copy(Lang::const_VoidPtr("\x0F\xF0"), 12, 2);
    Atom const atom(held);
    Bit::Buffer const view = atom.asBitBuffer();
    // Equal contents would not prove sharing, so the storage addresses are compared.
    EXPECT_EQ(view.getStorage().get(), held.getStorage().get());
    // The offset must carry over with the storage, or the view would start at a different bit of
    // the same bytes.
    EXPECT_EQ(view.getOffset(), held.getOffset());
    EXPECT_EQ(view.getLength(), 12u);
}

// Takes plain C++ values in and out, with the same conversion rules as the casts above.
TEST(Cast, AtomCast)
{
    EXPECT_EQ(Lang::atom_cast<Lang::String>(42).str(), "42");
    EXPECT_EQ(Lang::atom_cast<Lang::String>(1.5).str(), "1.5");
    // A signed char is a number and gives "-7"; a plain char is a character, so 'A' gives "A" in
    // the matrix.
    EXPECT_EQ(Lang::atom_cast<Lang::String>(static_cast<signed char>(-7)).str(), "-7");
    EXPECT_EQ(Lang::atom_cast<Lang::StringUtf16>(7u).size(), 1u);
    EXPECT_EQ(Lang::atom_cast<int>("12abc"), 12);
    // 300 does not fit in 8 bits and wraps: 300 - 256 = 44.
    EXPECT_EQ(Lang::atom_cast<unsigned char>(300), 44);
    EXPECT_EQ(Lang::atom_cast<double>("2.5"), 2.5);
    // The type long is absent from the operand types listed in BinaryDispatchTest, yet atom_cast
    // must accept it as a target.
    EXPECT_EQ(Lang::atom_cast<long>(-3), -3L);
    EXPECT_TRUE(Lang::atom_cast<bool>(7));
}

} // namespace
