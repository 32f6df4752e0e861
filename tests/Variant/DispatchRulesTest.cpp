// The generic table builder filled in through DispatchRules, as a tag's own
// source does: a test tag whose numeric pairs add in the common kind and
// whose other pairs report their operand types through execute.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Variant/DispatchTable.h"

namespace Test {

template <class T1, class T2>
struct Sum
{
    // The operands have no names because the result depends on T1 and T2 alone.
    static Lang::Atom execute(Lang::Atom const&, Lang::Atom const&);
};

} // namespace Test

namespace Lang {

template <>
struct DispatchRules<Test::Sum>
{
    template <class T1, class T2>
    static Atom numeric(Atom const& a, Atom const& b)
    {
        using R = CommonType<T1, T2>;
        // Both operands are converted before the addition, so it cannot wrap in a narrower kind:
        // Uint32 0xFFFFFFFF plus Int64 1 is 0x100000000. The outer cast keeps the sum an R even
        // where the addition would promote it.
        R sum = static_cast<R>(static_cast<R>(a.get<T1>()) + static_cast<R>(b.get<T2>()));
        Atom result;
        result.setValue(kindOf<R>, sum);
        return result;
    }
};

} // namespace Lang

// Which execute body ran: the sizes of the two operand types.
template <class T1, class T2>
Lang::Atom Test::Sum<T1, T2>::execute(Lang::Atom const&, Lang::Atom const&)
{
    // With 8-byte pointers, a String8 and an Int32 give 804. The factor 100 keeps the two sizes
    // apart and shows their order, but types of equal size, such as two pointers, look the same.
    return Lang::Atom(static_cast<unsigned int>(sizeof(T1) * 100 + sizeof(T2)));
}

// This must follow both the DispatchRules specialization and the body of execute, because
// instantiating the table uses them.
template struct Lang::BinaryDispatch<Test::Sum>;

namespace {

using Lang::Atom;
using Sum = Lang::BinaryDispatch<Test::Sum>;

Atom sum(Atom const& a, Atom const& b)
{
    return Lang::dispatchBinary<Test::Sum>(a, b);
}

// Needed for Char16, since an Atom built from an unsigned short is a Uint16.
Atom withCode(Lang::TypeCode code, unsigned long long slot)
{
    Atom atom;
    atom.setValue(code, slot);
    return atom;
}

TEST(DispatchRules, NumericPairsComputeInTheCommonKind)
{
    struct Row
    {
        char const* name;
        Atom a;
        Atom b;
        Lang::TypeCode code;
        // The full 64 bits are compared, so Char32 1 plus Int32 -2 must leave 0xFFFFFFFF with a
        // zero upper half, not a sign-extended -1.
        unsigned long long slot;
    };
    float const rounded = 16777216.0f;
    unsigned int roundedBits;
    // The slot is read as an integer, so the expected float is needed as its bit pattern. 16777217
    // does not fit a float and rounds to 16777216.
    std::memcpy(&roundedBits, &rounded, sizeof roundedBits);
    Row const rows[] = {
        {"Int8 100 + Int8 100", Atom(static_cast<signed char>(100)), Atom(static_cast<signed char>(100)),
         Lang::Int32, 200},
        {"Bool + Bool", Atom(true), Atom(true), Lang::Int32, 2},
        {"Char8 200 + Int8 -1", Atom('\xC8'), Atom(static_cast<signed char>(-1)), Lang::Int32, 199},
        {"Char32 + Int32", Atom(static_cast<wchar_t>(1)), Atom(-2), Lang::Uint32, 0xFFFFFFFF},
        {"Uint32 + Int64", Atom(0xFFFFFFFFu), Atom(1LL), Lang::Int64, 0x100000000},
        {"Int32 -1 + Uint64 0", Atom(-1), Atom(0ull), Lang::Uint64, ~0ull},
        {"Int64 + Float32", Atom(16777217LL), Atom(0.0f), Lang::Float32, roundedBits},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Atom result = sum(row.a, row.b);
        EXPECT_EQ(result.getTypeCode(), row.code);
        EXPECT_EQ(result.get<unsigned long long>(), row.slot);
    }
}

// A Char16 operand takes the Uint16 entries on either side.
TEST(DispatchRules, Char16IsUint16)
{
    Atom const char16 = withCode(Lang::Char16, 0xFFFF);
    Atom const uint16(static_cast<unsigned short>(0xFFFF));
    // The copy of char16 covers the pair with Char16 on both sides.
    Atom const others[] = {Atom(1), Atom(-1LL), Atom(2.0), Atom(char16), Atom("x")};
    for (Atom const& other : others) {
        Atom viaChar = sum(char16, other);
        Atom viaUint = sum(uint16, other);
        EXPECT_EQ(viaChar.getTypeCode(), viaUint.getTypeCode());
        EXPECT_EQ(viaChar.get<unsigned long long>(), viaUint.get<unsigned long long>());
        viaChar = sum(other, char16);
        viaUint = sum(other, uint16);
        EXPECT_EQ(viaChar.getTypeCode(), viaUint.getTypeCode());
        EXPECT_EQ(viaChar.get<unsigned long long>(), viaUint.get<unsigned long long>());
    }
}

TEST(DispatchRules, StringPairsForwardToExecute)
{
    unsigned short const text16[] = {'1', 0};
    Atom result = sum(Atom("1"), Atom(2));
    EXPECT_EQ(result.getTypeCode(), Lang::Uint32);
    // The sizes appear in operand order, text first here and number first in the next case.
    EXPECT_EQ(result.get<unsigned int>(), sizeof(char*) * 100 + sizeof(int));
    result = sum(Atom(2.0), Atom(text16));
    EXPECT_EQ(result.get<unsigned int>(), sizeof(double) * 100 + sizeof(unsigned short*));
    // Empty and BitBuffer sides never reach execute.
    EXPECT_EQ(sum(Atom(), Atom("1")).getTypeCode(), Lang::Empty);
}

// The dispatch pointer is shared by the whole process and the first call replaces it, so the first
// check needs a process in which sum has not run yet. That first call must already return the
// right result, not just switch the pointer.
TEST(DispatchRules, FirstCallSwitchesToDoDispatch)
{
    EXPECT_EQ(Sum::dispatch.load(), &Sum::thunk_doDispatch);
    EXPECT_EQ(sum(Atom(1), Atom(2)).get<int>(), 3);
    EXPECT_EQ(Sum::dispatch.load(), &Sum::doDispatch);
    EXPECT_EQ(sum(Atom(1), Atom(2)).get<int>(), 3);
}

} // namespace
