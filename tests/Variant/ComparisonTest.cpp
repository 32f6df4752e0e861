// Equality and ordering of Atoms: the family matrix as one table, the
// failures of the text conversions, and Char16 against Uint16 as a
// property over every comparison and cast.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AtomText.h"
#include "Support/Thrown.h"
#include "Variant/BinaryDispatch.h"

namespace {

using Lang::Atom;

// A BitBuffer of the eight bits 0x5A. The matrix sets it against Int32 0x5A and the text "5A",
// which must stay unequal to it although the content looks alike.
Atom bitBuffer()
{
    return bits({0x5A}, 8);
}

// Three flags describe all six operators, because the loop derives !=, <= and >= from them by
// negation. A row with all three false is an unordered pair.
struct CompareRow
{
    char const* label;
    Atom a;
    Atom b;
    // a == b, a < b, a > b
    bool equal;
    bool less;
    bool greater;
};

// Each row goes through one of three routes: Empty and BitBuffer have fixed answers, two numbers
// meet in their common kind, and a text on either side turns the comparison into one of texts.
// Empty equals itself and Bool false but has no order, and a BitBuffer does not even equal itself.
TEST(Comparison, FamilyMatrix)
{
    Atom const buffer = bitBuffer();
    // The common kind decides the surprising rows. Int32 -1 against Uint32 becomes 0xFFFFFFFF, so
    // it equals the Uint32 maximum and is greater than 0, while Int64 -1 against Uint32 0 stays
    // negative and is less. Int64 16777217 rounds to 16777216 in Float32 and compares equal, but
    // Float64 holds it exactly and it is greater. The Float32 null orders below the Int64 null,
    // although its text is inf.
    CompareRow const rows[] = {
        // Empty.
        {"Empty, Empty", Atom(), Atom(), true, false, false},
        {"Empty, Bool false", Atom(), Atom(false), true, false, false},
        {"Empty, Bool true", Atom(), Atom(true), false, false, false},
        {"Bool false, Empty", Atom(false), Atom(), true, false, false},
        {"Empty, Int32 0", Atom(), Atom(0), false, false, false},
        {"Empty, \"\"", Atom(), Atom(""), false, false, false},
        {"\"\", Empty", Atom(""), Atom(), false, false, false},
        // BitBuffer, itself included.
        {"BitBuffer, itself", buffer, buffer, false, false, false},
        {"BitBuffer, Int32", buffer, Atom(0x5A), false, false, false},
        {"String8, BitBuffer", Atom("5A"), buffer, false, false, false},
        // Numbers in their common kind.
        {"Bool false, Bool true", Atom(false), Atom(true), false, true, false},
        {"Bool true, Int32 1", Atom(true), Atom(1), true, false, false},
        {"Bool true, Float64 1", Atom(true), Atom(1.0), true, false, false},
        {"Int8 -1, Int64 -1", Atom(static_cast<signed char>(-1)), Atom(-1LL), true, false, false},
        {"Uint8 255, Int8 -1", Atom(static_cast<unsigned char>(255)), Atom(static_cast<signed char>(-1)), false,
         false, true},
        {"Char8 200, Int8 -56", Atom('\xC8'), Atom(static_cast<signed char>(-56)), false, false, true},
        {"Int32 -1, Uint32 max", Atom(-1), Atom(0xFFFFFFFFu), true, false, false},
        {"Int32 -1, Uint32 0", Atom(-1), Atom(0u), false, false, true},
        {"Int64 -1, Uint32 0", Atom(-1LL), Atom(0u), false, true, false},
        {"Char32 0, Int32 -1", Atom(static_cast<wchar_t>(0)), Atom(-1), false, true, false},
        {"Int32 -1, Uint64 0", Atom(-1), Atom(0ull), false, false, true},
        {"NaN, NaN", Atom(kNaN), Atom(kNaN), false, false, false},
        {"NaN, Int32 0", Atom(kNaN), Atom(0), false, false, false},
        {"Float32 -0.0, Int32 0", Atom(-0.0f), Atom(0), true, false, false},
        {"Int64 16777217, Float32 16777216", Atom(16777217LL), Atom(16777216.0f), true, false, false},
        {"Int64 16777217, Float64 16777216", Atom(16777217LL), Atom(16777216.0), false, false, true},
        {"Float32 null, Int64 null", Atom(Lang::NULL_FLOAT32), Atom(std::numeric_limits<long long>::min()),
         false, true, false},
        // String8 with String8: bytes in place.
        {"\"abc\", \"abd\"", Atom("abc"), Atom("abd"), false, true, false},
        {"\"abd\", \"abcd\"", Atom("abd"), Atom("abcd"), false, false, true},
        {"\"abc\", \"abcd\"", Atom("abc"), Atom("abcd"), false, true, false},
        {"\"\", absent", Atom(""), Atom(kAbsent), true, false, false},
        {"\"\\xE9\", \"e\"", Atom("\xC3\xA9"), Atom("e"), false, false, true},
        // Numbers through their text.
        {"Int32 10, \"10\"", Atom(10), Atom("10"), true, false, false},
        {"Int32 10, \"9\"", Atom(10), Atom("9"), false, true, false},
        {"\"10\", Int32 9", Atom("10"), Atom(9), false, true, false},
        {"Bool true, \"true\"", Atom(true), Atom("true"), true, false, false},
        {"Float64 1.5, String16 \"1.5\"", Atom(1.5), text16(u"1.5"), true, false, false},
        {"Int32 null, \"-2147483648\"", Atom(std::numeric_limits<int>::min()), Atom("-2147483648"),
         true, false, false},
        // Characters: Char8 as its character except in UTF-16, Char16 as its number.
        {"Char8 A, \"A\"", Atom('A'), Atom("A"), true, false, false},
        {"Char8 A, String32 \"A\"", Atom('A'), text32(U"A"), true, false, false},
        {"Char8 A, String16 \"A\"", Atom('A'), text16(u"A"), false, true, false},
        {"Char8 A, String16 \"65\"", Atom('A'), text16(u"65"), true, false, false},
        {"Char16 65, \"A\"", char16(65), Atom("A"), false, true, false},
        {"Char16 65, \"65\"", char16(65), Atom("65"), true, false, false},
        {"Char32 A, \"A\"", Atom(static_cast<wchar_t>('A')), Atom("A"), true, false, false},
        {"Char32 A, String32 \"65\"", Atom(static_cast<wchar_t>('A')), text32(U"65"), true, false, false},
        // Mixed widths.
        {"String16 \"abc\", \"abc\"", text16(u"abc"), Atom("abc"), true, false, false},
        {"String32 \"abc\", String16 \"abc\"", text32(U"abc"), text16(u"abc"), true, false, false},
        {"String16 absent, String32 \"\"", Atom(static_cast<unsigned short const*>(nullptr)), text32(U""), true,
         false, false},
        // U+10000 (a surrogate pair) against U+E000: code point order within
        // one wide kind, UTF-16 unit order once a String8 side is made UTF-16.
        {"String16 U+10000, String16 U+E000", text16(u"\U00010000"), text16(u"\uE000"), false, false, true},
        {"String32 U+10000, String32 U+E000", text32(U"\U00010000"), text32(U"\uE000"), false, false, true},
        {"String16 U+10000, String8 U+E000", text16(u"\U00010000"), Atom("\xEE\x80\x80"), false, true, false},
        {"String8 U+E000, String16 U+10000", Atom("\xEE\x80\x80"), text16(u"\U00010000"), false, false, true},
        {"String8 U+10000, String8 U+E000", Atom("\xF0\x90\x80\x80"), Atom("\xEE\x80\x80"), false, false, true},
        {"String32 U+10000, String16 U+E000", text32(U"\U00010000"), text16(u"\uE000"), false, false, true},
    };
    for (CompareRow const& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.a == row.b, row.equal);
        // Against a text, a number is ordered by its digits as characters: Int32 10 is less than
        // "9" because '1' comes before '9'.
        EXPECT_EQ(row.a < row.b, row.less);
        EXPECT_EQ(row.a > row.b, row.greater);
        EXPECT_EQ(row.a != row.b, !row.equal);
        // This is the negation of >, not "less or equal": for NaN against Int32 0 neither < nor >
        // holds, so both <= and >= are true, unlike the built-in operators on doubles.
        EXPECT_EQ(row.a <= row.b, !row.greater);
        EXPECT_EQ(row.a >= row.b, !row.less);
    }
}

// The entries' results are Bool Atoms with a clean slot, or Empty.
TEST(Comparison, ResultAtoms)
{
    EXPECT_EQ(atomText(Lang::dispatchBinary<Lang::Equal>(Atom(1), Atom(1.0))), "Bool true");
    // Reading the whole 64-bit slot, not just the bool, proves that no bits of the operands are
    // left above the result.
    EXPECT_EQ(Lang::dispatchBinary<Lang::Equal>(Atom(1), Atom(1.0)).get<unsigned long long>(), 1u);
    EXPECT_EQ(atomText(Lang::dispatchBinary<Lang::Less>(Atom("b"), text32(U"a"))), "Bool false");
    // An unordered pair gives Empty here, while operator< reports plain false for the same
    // operands; only the entry's result tells the two apart.
    EXPECT_EQ(atomText(Lang::dispatchBinary<Lang::Less>(Atom(), Atom())), "Empty");
    EXPECT_EQ(atomText(Lang::dispatchBinary<Lang::Equal>(Atom(), Atom(0))), "Empty");
}

// A text that must be re-encoded and is not well-formed: the strings'
// exception leaves the comparison; a String8 read as bytes never throws.
TEST(Comparison, IllFormedTextThrowsWhenReEncoded)
{
    // A high surrogate must be followed by a low one; here an 'a' follows.
    unsigned short const lone[] = {0xD800, 'a', 0};
    // 0x80 is a UTF-8 continuation byte with no lead byte before it.
    Atom const badUtf8("a\x80");
    Atom const badUtf16(lone);
    // The String16 side forces the String8 side out of its bytes, which is where the bad sequence
    // is found. The next check has the bad text on the right.
    EXPECT_EQ(Thrown([&] { (void)(badUtf8 == text16(u"a")); }), "invalid_argument: illegal UTF-8 sequence");
    EXPECT_EQ(Thrown([&] { (void)(text32(U"a") < badUtf8); }), "invalid_argument: illegal UTF-8 sequence");
    // Two texts of the same wide kind are decoded too, since they are ordered by code point, so
    // equal kinds do not avoid the exception.
    EXPECT_EQ(Thrown([&] { (void)(badUtf16 < text16(u"a")); }), "invalid_argument: Unpaired UTF-16 high-surrogate");
    EXPECT_EQ(Thrown([&] { (void)(text32(U"\x110000") == text32(U"a")); }),
              "invalid_argument: code point exceeds valid UTF-32 range");
    // Thrown gives an empty string when nothing was thrown. Both sides are String8 here, and in
    // the next check the number becomes String8 text, so no byte is decoded.
    EXPECT_EQ(Thrown([&] { (void)(badUtf8 == Atom("a\x80")); }), "");
    EXPECT_EQ(Thrown([&] { (void)(badUtf8 < Atom(5)); }), "");
    // A UTF-32 unit beyond Unicode compares as an unsigned unit in UTF-32.
    EXPECT_TRUE(text32(U"\x80000000") > Atom("a"));
}

// Every operand, and every cast, gives the same result for a Char16 as for
// the Uint16 of the same value; only a copy keeps its own kind.
TEST(Comparison, Char16IsUint16InEveryComparisonAndCast)
{
    // Several operands match one of the tested values in some reading, so that equality is also
    // seen to be true: "65" and "A" separate the number 65 from its character, and 0xFFFFu and the
    // String32 "65535" meet the largest value.
    std::vector<Atom> const others = {
        Atom(),         Atom(false),    Atom(true),           Atom(static_cast<signed char>(-1)),
        Atom(65),       Atom(-1LL),     Atom(0xFFFFu),         Atom(~0ull),
        Atom('A'),      Atom(65.0f),    Atom(kNaN),            Atom(static_cast<wchar_t>(0xD800)),
        Atom("65"),     Atom("A"),      Atom(""),              Atom(kAbsent),
        text16(u"65"),  text16(u"A"),   text32(U"65535"),      bitBuffer(),
        char16(65),     Atom(static_cast<unsigned short>(65)), atomWithCode(static_cast<Lang::TypeCode>(30), 1),
    };
    // Compares two cast results by kind and value, but lets the first be a Char16 where the second
    // is a Uint16. Only the first side is rewritten, so a Char16 coming from the Uint16 source
    // still fails.
    auto sameExceptCopiedKind = [](Atom const& viaChar, Atom const& viaUint) {
        std::string a = atomText(viaChar);
        std::string const b = atomText(viaUint);
        // Searching backwards from position 0 tests for a prefix only. Both kind names have six
        // characters, so "Char16 65" becomes "Uint16 65" with its value untouched.
        if (a.rfind("Char16 ", 0) == 0)
            a.replace(0, 6, "Uint16");
        return a == b;
    };
    // The values include both ends of the range, a lone surrogate (0xD800) that would be
    // ill-formed if read as a character, and 0xFFFF, the null of Uint16.
    for (unsigned short const value : {0, 1, 65, 0xD800, 0xFFFF}) {
        Atom const viaChar = char16(value);
        Atom const viaUint(value);
        for (Atom const& other : others) {
            SCOPED_TRACE(std::to_string(value) + " against " + atomText(other));
            EXPECT_EQ(viaChar == other, viaUint == other);
            EXPECT_EQ(other == viaChar, other == viaUint);
            EXPECT_EQ(viaChar < other, viaUint < other);
            EXPECT_EQ(other < viaChar, other < viaUint);
            // The operators turn an Empty result into false, so the entries are also compared as
            // text, which keeps Empty and Bool false apart.
            EXPECT_EQ(atomText(Lang::dispatchBinary<Lang::Equal>(viaChar, other)),
                      atomText(Lang::dispatchBinary<Lang::Equal>(viaUint, other)));
            EXPECT_EQ(atomText(Lang::dispatchBinary<Lang::Less>(other, viaChar)),
                      atomText(Lang::dispatchBinary<Lang::Less>(other, viaUint)));
        }
        // The loop starts at -1 and includes kKindCount itself, so the two sources must also agree
        // for a negative code and for the count used as a code.
        for (int target = -1; target <= static_cast<int>(Lang::kKindCount); ++target) {
            SCOPED_TRACE(std::to_string(value) + " cast to " + std::to_string(target));
            auto const code = static_cast<Lang::TypeCode>(target);
            EXPECT_TRUE(sameExceptCopiedKind(viaChar.cast(code), viaUint.cast(code)))
                << atomText(viaChar.cast(code)) << " / " << atomText(viaUint.cast(code));
        }
        EXPECT_EQ(viaChar.asUint16(), viaUint.asUint16());
        EXPECT_EQ(viaChar.asChar16(), viaUint.asChar16());
        EXPECT_EQ(viaChar.toString(), viaUint.toString());
    }
    // As a target: cast(Char16) runs the Uint16 row for every non-Empty
    // source (Empty gives the null of each: Uint16 0 and Uint16 65535).
    for (Atom const& other : others) {
        if (other.getDispatchIndex() == 0)
            continue;
        SCOPED_TRACE(atomText(other));
        // The texts include the kind, so both targets must give the same kind as well as the same
        // value.
        EXPECT_EQ(atomText(other.cast(Lang::Char16)), atomText(other.cast(Lang::Uint16)));
    }
}

} // namespace
