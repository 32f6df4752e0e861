// How the operator tables of Variant/BinaryDispatch.h are built. Only the
// table sources (Variant/Dispatch/<Tag>.cpp) include this header: each
// makes its tag's table, entries and execute bodies, once.
//
// One generic builder chooses every cell at compile time from the list of
// the 19 operand types:
//   a special cell of the tag (SpecialCell; Equal's three Empty/Bool cells),
//   else emptyOp when either side is Empty (void) or BitBuffer (Bit::Buffer),
//   else binaryOp<Op, T1, T2>.
//
// Filling in a tag. The entries of a tag come from DispatchRules<Op>; the
// primary template defines no pair, so every entry of the tag gives Empty.
// A tag's own rules are an explicit specialisation, declared in a header
// that its table source includes before the instantiation:
//
//   template <> struct DispatchRules<Add> {
//       // numeric pairs (both types numeric), computed inline in the entry;
//       // without it numeric pairs forward to execute as well
//       template <class T1, class T2> static Atom numeric(Atom const& a, Atom const& b);
//       // the body of Add<T1, T2>::execute: strings and undefined pairs
//       template <class T1, class T2> static Atom execute(Atom const& a, Atom const& b);
//   };
//
// Operands are read with a.get<T1>() and b.get<T2>(); CommonType<T1, T2>
// and kindOf (Variant/CommonKind.h) give the kind of a numeric result.
#pragma once

#include <mutex>
#include <type_traits>
#include <utility>

#include "Variant/BinaryDispatch.h"
#include "Variant/CommonKind.h"

namespace Bit {
class Buffer;
}

namespace Lang {

template <template <class, class> class Op>
struct DispatchRules
{
    template <class T1, class T2>
    static Atom execute(Atom const&, Atom const&)
    {
        return Atom(); // an undefined pair
    }
};

namespace DispatchDetail {

template <class... T>
struct TypeList
{
};

// The operand types of the 19 dispatch indexes; void stands for Empty and
// Bit::Buffer for BitBuffer, which have no entries of their own.
using Operands = TypeList<void, bool, signed char, short, int, long long, unsigned char, unsigned short,
                          unsigned int, unsigned long long, char, unsigned short, float, double, char*,
                          unsigned short*, Bit::Buffer, wchar_t, wchar_t*>;

template <std::size_t I, class List>
struct At;
template <class Head, class... Tail>
struct At<0, TypeList<Head, Tail...>>
{
    using Type = Head;
};
template <std::size_t I, class Head, class... Tail>
struct At<I, TypeList<Head, Tail...>> : At<I - 1, TypeList<Tail...>>
{
};

template <std::size_t I>
using OperandAt = typename At<I, Operands>::Type;

template <class T>
inline constexpr bool hasNoEntries = std::is_void_v<T> || std::is_same_v<T, Bit::Buffer>;

template <class Rules, class T1, class T2>
concept HasNumeric = requires(Atom const& a) { Rules::template numeric<T1, T2>(a, a); };

} // namespace DispatchDetail

// A cell that a tag fills other than by the rule; nullptr where it follows it.
template <template <class, class> class Op, class T1, class T2>
inline constexpr BinaryEntry SpecialCell = nullptr;

// Equal: Empty with Empty, Empty with Bool and Bool with Empty compare.
template <>
Atom binaryOp<Equal, void, void>(Atom const& a, Atom const& b);
template <>
Atom binaryOp<Equal, void, bool>(Atom const& a, Atom const& b);
template <>
Atom binaryOp<Equal, bool, void>(Atom const& a, Atom const& b);
template <>
inline constexpr BinaryEntry SpecialCell<Equal, void, void> = &binaryOp<Equal, void, void>;
template <>
inline constexpr BinaryEntry SpecialCell<Equal, void, bool> = &binaryOp<Equal, void, bool>;
template <>
inline constexpr BinaryEntry SpecialCell<Equal, bool, void> = &binaryOp<Equal, bool, void>;

template <template <class, class> class Op, class T1, class T2>
Atom binaryOp(Atom const& a, Atom const& b)
{
    using Rules = DispatchRules<Op>;
    if constexpr (isNumericOperand<T1> && isNumericOperand<T2> && DispatchDetail::HasNumeric<Rules, T1, T2>)
        return Rules::template numeric<T1, T2>(a, b);
    else
        return Op<T1, T2>::execute(a, b);
}

#define LANG_OPERATOR_EXECUTE(Tag)                                                                             \
    template <class T1, class T2>                                                                              \
    Atom Tag<T1, T2>::execute(Atom const& a, Atom const& b)                                                    \
    {                                                                                                          \
        return DispatchRules<Tag>::template execute<T1, T2>(a, b);                                             \
    }
LANG_OPERATOR_EXECUTE(Add)
LANG_OPERATOR_EXECUTE(Subtract)
LANG_OPERATOR_EXECUTE(Multiply)
LANG_OPERATOR_EXECUTE(Divide)
LANG_OPERATOR_EXECUTE(Modulus)
LANG_OPERATOR_EXECUTE(ShiftRight)
LANG_OPERATOR_EXECUTE(ShiftLeft)
LANG_OPERATOR_EXECUTE(BinaryAnd)
LANG_OPERATOR_EXECUTE(BinaryOr)
LANG_OPERATOR_EXECUTE(BinaryXor)
LANG_OPERATOR_EXECUTE(Equal)
LANG_OPERATOR_EXECUTE(Less)
LANG_OPERATOR_EXECUTE(Cast)
#undef LANG_OPERATOR_EXECUTE

namespace DispatchDetail {

template <template <class, class> class Op, std::size_t Row, std::size_t Column>
constexpr BinaryEntry cell()
{
    using T1 = OperandAt<Row>;
    using T2 = OperandAt<Column>;
    if constexpr (SpecialCell<Op, T1, T2> != nullptr)
        return SpecialCell<Op, T1, T2>;
    else if constexpr (hasNoEntries<T1> || hasNoEntries<T2>)
        return &BinaryDispatch<Op>::emptyOp;
    else
        return &binaryOp<Op, T1, T2>;
}

template <template <class, class> class Op, std::size_t... Cell>
constexpr typename BinaryDispatch<Op>::Table buildTable(std::index_sequence<Cell...>)
{
    return {{cell<Op, Cell / kDispatchIndexCount, Cell % kDispatchIndexCount>()...}};
}

} // namespace DispatchDetail

template <template <class, class> class Op>
constinit typename BinaryDispatch<Op>::Table BinaryDispatch<Op>::dispatchTable =
    DispatchDetail::buildTable<Op>(std::make_index_sequence<kDispatchIndexCount * kDispatchIndexCount>());

template <template <class, class> class Op>
constinit std::atomic<BinaryEntry> BinaryDispatch<Op>::dispatch{&BinaryDispatch<Op>::thunk_doDispatch};

template <template <class, class> class Op>
Atom BinaryDispatch<Op>::doDispatch(Atom const& a, Atom const& b)
{
    return dispatchTable[a.getDispatchIndex() * kDispatchIndexCount + b.getDispatchIndex()](a, b);
}

template <template <class, class> class Op>
Atom BinaryDispatch<Op>::thunk_doDispatch(Atom const& a, Atom const& b)
{
    static constinit std::once_flag once;
    std::call_once(once, [] {
        for (BinaryEntry& entry : dispatchTable)
            if (entry == nullptr)
                entry = &invalidDispatch;
        dispatch.store(&doDispatch, std::memory_order_release);
    });
    return doDispatch(a, b);
}

template <template <class, class> class Op>
Atom BinaryDispatch<Op>::emptyOp(Atom const&, Atom const&)
{
    return Atom();
}

template <template <class, class> class Op>
Atom BinaryDispatch<Op>::invalidDispatch(Atom const&, Atom const&)
{
    return Atom();
}

} // namespace Lang
