// The operator tables: their structure for each of the thirteen tags, the
// common kind of every numeric pair, and what the operators give for
// Empty, BitBuffer and out-of-range operands.
#include <gtest/gtest.h>

#include <set>
#include <type_traits>

#include "Bit/Buffer.h"
#include "Variant/BinaryDispatch.h"
#include "Variant/CommonKind.h"

namespace {

using Lang::Atom;

// The common kind against the language's own usual arithmetic conversions
// of the promoted values (a Char8 read as unsigned char, a Char32 as a
// 32-bit unsigned number), over all 13 x 13 numeric operand types.
template <class T>
using LanguagePromoted = decltype(+std::declval<typename Lang::SlotTraits<T>::Value>());

// Carries a list of types and no data. An object of it passed as an argument lets rowAgrees and
// allAgree deduce the pack.
template <class... T>
struct Types
{
};
using NumericOperands = Types<bool, signed char, short, int, long long, unsigned char, unsigned short, unsigned int,
                              unsigned long long, char, float, double, wchar_t>;

// Fixes the left operand type T1 and folds over the right ones with &&, so one differing pair
// makes the whole row false.
template <class T1, class... T2>
constexpr bool rowAgrees(Types<T2...>)
{
    return (std::is_same_v<Lang::CommonType<T1, T2>, std::common_type_t<LanguagePromoted<T1>, LanguagePromoted<T2>>> &&
            ...);
}
// Expands to one rowAgrees call per left type, each given the full list again, which covers both
// orders of a mixed pair.
template <class... T1>
constexpr bool allAgree(Types<T1...>)
{
    return (rowAgrees<T1>(NumericOperands()) && ...);
}
// Checked while compiling: a CommonType that departs from the language rule in one of the 169
// pairs stops the build instead of failing a test.
static_assert(allAgree(NumericOperands()));
// At equal width unsigned wins over signed, and wchar_t counts here as a 32-bit unsigned number.
static_assert(std::is_same_v<Lang::CommonType<wchar_t, int>, unsigned int>);
// A long long holds the whole range of unsigned int, so the result stays signed.
static_assert(std::is_same_v<Lang::CommonType<long long, unsigned int>, long long>);
// A floating operand wins over an integer whatever the widths, so 64-bit integers can lose digits
// here.
static_assert(std::is_same_v<Lang::CommonType<float, long long>, float>);
static_assert(std::is_same_v<Lang::CommonType<bool, bool>, int>);
// Both operands fit in int after promotion, so two 8-bit operands give a 32-bit kind.
static_assert(Lang::kindOf<Lang::CommonType<char, signed char>> == Lang::Int32);

// The tags, as types for a typed test.
template <template <class, class> class Op>
struct Tag
{
    using Dispatch = Lang::BinaryDispatch<Op>;
    // Names the function expected in the cell with T1 as row and T2 as column. Cells are compared
    // by address, so swapped operand types count as a mismatch.
    template <class T1, class T2>
    static Lang::BinaryEntry entry()
    {
        return &Lang::binaryOp<Op, T1, T2>;
    }
    // Equal has its own cells for Empty and Bool, so Structure needs to know which tag it runs
    // for. Op is a template and cannot go into is_same directly, hence the comparison of the
    // dispatch classes built from it.
    static constexpr bool isEqual = std::is_same_v<Lang::BinaryDispatch<Op>, Lang::BinaryDispatch<Lang::Equal>>;
};
using Tags = ::testing::Types<Tag<Lang::Add>, Tag<Lang::Subtract>, Tag<Lang::Multiply>, Tag<Lang::Divide>,
                              Tag<Lang::Modulus>, Tag<Lang::ShiftRight>, Tag<Lang::ShiftLeft>, Tag<Lang::BinaryAnd>,
                              Tag<Lang::BinaryOr>, Tag<Lang::BinaryXor>, Tag<Lang::Equal>, Tag<Lang::Less>,
                              Tag<Lang::Cast>>;

template <class T>
class DispatchTable : public ::testing::Test
{
};
TYPED_TEST_SUITE(DispatchTable, Tags);

// The table is square with 19 indices, 0 to 18. Index 0 is Empty, and each kind sits one above its
// place in the list of atomKindName: Bool is 0 there and 1 here.
constexpr unsigned int kRows = Lang::kDispatchIndexCount;
constexpr unsigned int kEmptyIndex = 0;
constexpr unsigned int kBitBufferIndex = 16;
constexpr unsigned int kUint16Index = 7;
constexpr unsigned int kChar16Index = 11;

TYPED_TEST(DispatchTable, Structure)
{
    using Dispatch = typename TypeParam::Dispatch;
    auto const& table = Dispatch::dispatchTable;
    // The table is one flat array stored row by row, with the left operand choosing the row.
    auto at = [&](unsigned int row, unsigned int column) { return table[row * kRows + column]; };

    unsigned int emptyCells = 0;
    // A set, so that cells sharing one function count once. The size check below relies on
    // different instantiations having different addresses.
    std::set<Lang::BinaryEntry> typed;
    for (unsigned int row = 0; row < kRows; ++row) {
        for (unsigned int column = 0; column < kRows; ++column) {
            Lang::BinaryEntry entry = at(row, column);
            EXPECT_NE(entry, nullptr) << row << ", " << column;
            EXPECT_NE(entry, &Dispatch::invalidDispatch) << row << ", " << column;
            // Two of the 19 rows and two of the 19 columns qualify: 2 * 19 + 2 * 19 - 4 = 72
            // cells, with the four crossings counted once.
            bool emptySide = row == kEmptyIndex || row == kBitBufferIndex || column == kEmptyIndex ||
                             column == kBitBufferIndex;
            if (entry == &Dispatch::emptyOp) {
                EXPECT_TRUE(emptySide) << row << ", " << column;
                ++emptyCells;
            } else if (!emptySide) {
                typed.insert(entry);
            }
        }
        // Uint16 and Char16 are both read as unsigned short, so their rows and columns must match.
        // This is why 17 kinds give 16 operand types.
        EXPECT_EQ(at(row, kUint16Index), at(row, kChar16Index)) << row;
        EXPECT_EQ(at(kUint16Index, row), at(kChar16Index, row)) << row;
    }
    // 16 x 16 operand types over the 17 x 17 cells without an Empty side.
    EXPECT_EQ(typed.size(), 256u);

    if constexpr (TypeParam::isEqual) {
        // Three of the 72 cells hold real comparisons for Equal: Empty with Empty, and Empty with
        // Bool in either order.
        EXPECT_EQ(emptyCells, 69u);
        EXPECT_EQ(at(0, 0), (&Lang::binaryOp<Lang::Equal, void, void>));
        EXPECT_EQ(at(0, 1), (&Lang::binaryOp<Lang::Equal, void, bool>));
        EXPECT_EQ(at(1, 0), (&Lang::binaryOp<Lang::Equal, bool, void>));
    } else {
        EXPECT_EQ(emptyCells, 72u);
    }

    // The operand types by index.
    EXPECT_EQ(at(1, 1), (TypeParam::template entry<bool, bool>()));
    EXPECT_EQ(at(2, 3), (TypeParam::template entry<signed char, short>()));
    EXPECT_EQ(at(5, 9), (TypeParam::template entry<long long, unsigned long long>()));
    EXPECT_EQ(at(6, 8), (TypeParam::template entry<unsigned char, unsigned int>()));
    EXPECT_EQ(at(11, 10), (TypeParam::template entry<unsigned short, char>()));
    EXPECT_EQ(at(17, 12), (TypeParam::template entry<wchar_t, float>()));
    EXPECT_EQ(at(13, 4), (TypeParam::template entry<double, int>()));
    EXPECT_EQ(at(14, 15), (TypeParam::template entry<char*, unsigned short*>()));
    EXPECT_EQ(at(18, 14), (TypeParam::template entry<wchar_t*, char*>()));
}

// Every operator gives Empty where Empty, a BitBuffer or an unknown code
// meets anything.
TEST(BinaryOperators, EmptyAndBitBufferGiveEmpty)
{
    unsigned char const byte = 0x5A;
    Atom odd;
    // The kinds end at code 17, so 18 is the first unknown one. The slot gets a nonzero 5 to show
    // that the code, not the slot, decides the outcome.
    odd.setValue(static_cast<Lang::TypeCode>(18), 5);
    Atom const others[] = {Atom(), Atom(5), Atom("5"), Atom(Bit::Buffer::copy(&byte, 8, 0)), odd};
    Atom const emptySides[] = {Atom(), Atom(Bit::Buffer::copy(&byte, 8, 0)), odd};
    Atom (*const operators[])(Atom const&, Atom const&) = {
        Lang::operator+, Lang::operator-, Lang::operator*,  Lang::operator/, Lang::operator%,
        Lang::operator>>, Lang::operator<<, Lang::operator&, Lang::operator|, Lang::operator^,
    };
    for (Atom const& side : emptySides) {
        for (Atom const& other : others) {
            for (auto op : operators) {
                Atom left = op(side, other);
                Atom right = op(other, side);
                EXPECT_EQ(left.getTypeCode(), Lang::Empty);
                // Read at the full 64 bits, so stale operand bits left in an Empty result would
                // show.
                EXPECT_EQ(left.get<unsigned long long>(), 0u);
                EXPECT_EQ(right.getTypeCode(), Lang::Empty);
            }
            EXPECT_FALSE(side < other);
            EXPECT_FALSE(other < side);
            EXPECT_FALSE(side > other);
        }
    }
}

TEST(BinaryOperators, EqualityWithEmpty)
{
    unsigned char const byte = 0x5A;
    Atom const buffer(Bit::Buffer::copy(&byte, 8, 0));
    Atom odd;
    odd.setValue(static_cast<Lang::TypeCode>(18), 5);

    EXPECT_TRUE(Atom() == Atom());
    EXPECT_TRUE(odd == Atom()); // an unknown code is Empty
    // Empty equals false but not the number 0 or the empty text below, because just the Bool cells
    // compare with Empty.
    EXPECT_TRUE(Atom() == Atom(false));
    EXPECT_TRUE(Atom(false) == Atom());
    EXPECT_FALSE(Atom() == Atom(true));
    EXPECT_FALSE(Atom(true) == Atom());
    EXPECT_TRUE(Atom() != Atom(true));
    EXPECT_FALSE(Atom() == Atom(0));
    EXPECT_FALSE(Atom() == Atom(""));
    // Comparing a BitBuffer gives Empty, which reads as false, so a buffer is unequal even to
    // itself.
    EXPECT_FALSE(buffer == buffer);
    EXPECT_TRUE(buffer != buffer);

    Atom result = Lang::dispatchBinary<Lang::Equal>(Atom(), Atom(true));
    // The kind must be checked too: an Empty result would read as false just the same, yet here a
    // real comparison took place.
    EXPECT_EQ(result.getTypeCode(), Lang::Bool);
    EXPECT_EQ(result.get<unsigned long long>(), 0u);

    // An Empty result reads as false: <= and >= are then true.
    EXPECT_TRUE(Atom() <= Atom());
    EXPECT_TRUE(Atom() >= Atom(0));
    EXPECT_FALSE(Atom() < Atom());
}

TEST(BinaryOperators, LogicalAndOr)
{
    struct Row
    {
        Atom a;
        Atom b;
        bool both;
        bool either;
    };
    // A text counts as true here when it has characters: "x" is true and "" is false. This differs
    // from asBool, which gives false for "abc" in CastTest.
    Row const rows[] = {
        {Atom(), Atom(), false, false},
        {Atom(1), Atom(), false, true},
        {Atom(), Atom("x"), false, true},
        {Atom(2.5), Atom(true), true, true},
        {Atom(""), Atom(0u), false, false},
    };
    for (Row const& row : rows) {
        EXPECT_EQ(row.a && row.b, row.both);
        EXPECT_EQ(row.a || row.b, row.either);
    }
}

} // namespace
