// Operands of every kind and the expected result kinds of the ten
// arithmetic operators, written from the kinds' classes and not from the
// library's own common-kind code.
#pragma once

#include <cmath>
#include <cstring>
#include <string>

#include "AtomText.h"
#include "Variant/BinaryDispatch.h"

namespace ArithmeticTest {

using Lang::Atom;
using Operator = Atom (*)(Atom const&, Atom const&);

inline Atom I8(int v) { return Atom(static_cast<signed char>(v)); }
inline Atom I16(int v) { return Atom(static_cast<short>(v)); }
inline Atom I32(long long v) { return Atom(static_cast<int>(v)); }
inline Atom I64(long long v) { return Atom(v); }
inline Atom U8(unsigned v) { return Atom(static_cast<unsigned char>(v)); }
inline Atom U16(unsigned v) { return Atom(static_cast<unsigned short>(v)); }
inline Atom U32(unsigned long long v) { return Atom(static_cast<unsigned int>(v)); }
inline Atom U64(unsigned long long v) { return Atom(v); }
inline Atom C8(unsigned v) { return Atom(static_cast<char>(static_cast<unsigned char>(v))); }
inline Atom C16(unsigned v) { return char16(static_cast<unsigned short>(v)); }
inline Atom C32(unsigned long long v) { return Atom(static_cast<wchar_t>(static_cast<unsigned int>(v))); }
inline Atom F32(float v) { return Atom(v); }
inline Atom F64(double v) { return Atom(v); }
inline Atom B(bool v) { return Atom(v); }
inline Atom withCode(Lang::TypeCode code, unsigned long long slot) { return atomWithCode(code, slot); }

// The eight bytes of the value slot.
inline unsigned long long slotOf(Atom const& atom) { return atom.get<unsigned long long>(); }

// An operand of the kind of each dispatch index (Empty first), then two
// codes outside the kinds.
inline Atom operandOf(unsigned int index)
{
    switch (index) {
    case 0: return Atom();
    case 1: return B(true);
    case 2: return I8(1);
    case 3: return I16(1);
    case 4: return I32(1);
    case 5: return I64(1);
    case 6: return U8(1);
    case 7: return U16(1);
    case 8: return U32(1);
    case 9: return U64(1);
    case 10: return C8('1');
    case 11: return C16(1);
    case 12: return F32(1);
    case 13: return F64(1);
    case 14: return Atom("1");
    case 15: return text16(u"1");
    case 16: return bits({0x5A}, 8);
    case 17: return C32('1');
    case 18: return Atom(L"1");
    case 19: return withCode(static_cast<Lang::TypeCode>(18), 1);
    default: return withCode(static_cast<Lang::TypeCode>(0x40000000), 1);
    }
}
inline constexpr unsigned int kOperandCount = 21;

// The class of each operand above:
//   E Empty, B BitBuffer, i the 32-bit signed class (Bool, Int8, Int16,
//   Int32, Uint8, Uint16, Char8, Char16), u the 32-bit unsigned class
//   (Uint32, Char32), l Int64, q Uint64, f Float32, d Float64, 8/6/3 the
//   String8/16/32 kinds.
inline constexpr char kClassOf[kOperandCount + 1] = "Eiiiiliiuqiifd86Bu3EE";

} // namespace ArithmeticTest
