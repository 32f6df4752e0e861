// The binary operators of Lang::Atom, resolved by the kinds of the two
// operands through one table of functions per operation.
//
// Each operation is a tag, a class template Op<T1, T2> whose static execute
// holds the out-of-line bodies (string operands, undefined pairs). The
// thirteen tags, in order:
//
//    1 Add         +        6 ShiftRight  >>      11 Equal  == !=
//    2 Subtract    -        7 ShiftLeft   <<      12 Less   < > <= >=
//    3 Multiply    *        8 BinaryAnd   &       13 Cast   Atom conversion
//    4 Divide      /        9 BinaryOr    |
//    5 Modulus     %       10 BinaryXor   ^
//
// BinaryDispatch<Op>::dispatchTable, 19 x 19 entries stored row after row:
// the row is the dispatch index of the left operand, the column that of the
// right one (Atom::getDispatchIndex). The operand type of each index:
//
//   index  0 Empty     void            10 Char8     char
//          1 Bool      bool            11 Char16    unsigned short
//          2 Int8      signed char     12 Float32   float
//          3 Int16     short           13 Float64   double
//          4 Int32     int             14 String8   char*
//          5 Int64     long long       15 String16  unsigned short*
//          6 Uint8     unsigned char   16 BitBuffer Bit::Buffer
//          7 Uint16    unsigned short  17 Char32    wchar_t
//          8 Uint32    unsigned int    18 String32  wchar_t*
//          9 Uint64    unsigned long long
//
// Cell (r, c) holds BinaryDispatch<Op>::emptyOp when r or c is 0 or 16,
// else binaryOp<Op, T_r, T_c>; Char16 shares unsigned short with Uint16, so
// rows and columns 7 and 11 are the same. The Equal table alone holds
// binaryOp<Equal, void, void>, <Equal, void, bool> and <Equal, bool, void>
// in the cells (0, 0), (0, 1) and (1, 0). The tables are constant-
// initialised (Variant/DispatchTable.h builds them; each tag's table lives
// in Variant/Dispatch/<Tag>.cpp).
//
// dispatch, the pointer every use goes through, starts at thunk_doDispatch
// and holds doDispatch after the first call of the tag (an atomic pointer:
// release store once, acquire loads).
//
// What the entries of a tag compute comes from DispatchRules<Op>
// (Variant/DispatchTable.h): a tag is filled in by specialising it in a
// header that Variant/Dispatch/<Tag>.cpp includes, with numeric<T1, T2> for
// the pairs of two numeric types and execute<T1, T2> for the bodies of
// Op<T1, T2>::execute. A tag without its own rules gives Empty for every
// pair, as an undefined pair does.
#pragma once

#include <array>
#include <atomic>

#include "Variant/Atom.h"

namespace Lang {

// The operation tags. execute is defined with the tables; by default it is
// the undefined-pair body and gives Empty.
#define LANG_OPERATOR_TAG(Tag)                                                                                 \
    template <class T1, class T2>                                                                              \
    struct Tag                                                                                                 \
    {                                                                                                          \
        [[gnu::used]] static Atom execute(Atom const& a, Atom const& b);                                       \
    }
LANG_OPERATOR_TAG(Add);
LANG_OPERATOR_TAG(Subtract);
LANG_OPERATOR_TAG(Multiply);
LANG_OPERATOR_TAG(Divide);
LANG_OPERATOR_TAG(Modulus);
LANG_OPERATOR_TAG(ShiftRight);
LANG_OPERATOR_TAG(ShiftLeft);
LANG_OPERATOR_TAG(BinaryAnd);
LANG_OPERATOR_TAG(BinaryOr);
LANG_OPERATOR_TAG(BinaryXor);
LANG_OPERATOR_TAG(Equal);
LANG_OPERATOR_TAG(Less);
LANG_OPERATOR_TAG(Cast);
#undef LANG_OPERATOR_TAG

// A function of a table: two operands in, a new Atom out.
using BinaryEntry = Atom (*)(Atom const& a, Atom const& b);

template <template <class, class> class Op>
struct BinaryDispatch
{
    using Table = std::array<BinaryEntry, kDispatchIndexCount * kDispatchIndexCount>;

    static std::atomic<BinaryEntry> dispatch;
    static Table dispatchTable;

    // Calls the entry at (index of a, index of b).
    static Atom doDispatch(Atom const& a, Atom const& b);
    // The first call: fills unset entries with invalidDispatch (there are
    // none) and switches dispatch to doDispatch, once; then dispatches.
    static Atom thunk_doDispatch(Atom const& a, Atom const& b);
    static Atom emptyOp(Atom const& a, Atom const& b);
    static Atom invalidDispatch(Atom const& a, Atom const& b);
};

// The entry of one pair of operand types: reads a as T1 and b as T2.
template <template <class, class> class Op, class T1, class T2>
Atom binaryOp(Atom const& a, Atom const& b);

// The tables are instantiated once each, in their own source files.
extern template struct BinaryDispatch<Add>;
extern template struct BinaryDispatch<Subtract>;
extern template struct BinaryDispatch<Multiply>;
extern template struct BinaryDispatch<Divide>;
extern template struct BinaryDispatch<Modulus>;
extern template struct BinaryDispatch<ShiftRight>;
extern template struct BinaryDispatch<ShiftLeft>;
extern template struct BinaryDispatch<BinaryAnd>;
extern template struct BinaryDispatch<BinaryOr>;
extern template struct BinaryDispatch<BinaryXor>;
extern template struct BinaryDispatch<Equal>;
extern template struct BinaryDispatch<Less>;
extern template struct BinaryDispatch<Cast>;

// Calls the tag's dispatch pointer.
template <template <class, class> class Op>
Atom dispatchBinary(Atom const& a, Atom const& b)
{
    return BinaryDispatch<Op>::dispatch.load(std::memory_order_acquire)(a, b);
}

Atom operator+(Atom const& a, Atom const& b);
Atom operator-(Atom const& a, Atom const& b);
Atom operator*(Atom const& a, Atom const& b);
Atom operator/(Atom const& a, Atom const& b);
Atom operator%(Atom const& a, Atom const& b);
Atom operator>>(Atom const& a, Atom const& b);
Atom operator<<(Atom const& a, Atom const& b);
Atom operator&(Atom const& a, Atom const& b);
Atom operator|(Atom const& a, Atom const& b);
Atom operator^(Atom const& a, Atom const& b);
// asBool of the Equal or Less result: an Empty result reads as false.
bool operator==(Atom const& a, Atom const& b);
bool operator<(Atom const& a, Atom const& b);
bool operator>(Atom const& a, Atom const& b);
bool operator!=(Atom const& a, Atom const& b);
bool operator<=(Atom const& a, Atom const& b);
bool operator>=(Atom const& a, Atom const& b);
// Judged by Atom::operator!; the right operand only when the left does not
// decide. They never dispatch.
bool operator&&(Atom const& a, Atom const& b);
bool operator||(Atom const& a, Atom const& b);

} // namespace Lang
