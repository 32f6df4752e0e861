/*
 * Routes the C++ operators on two Atoms to the dispatch of the matching tag, which picks an entry
 * by both operand kinds. Arithmetic, shift and bitwise operators return the entry's Atom as it is.
 * The six comparisons rest on Equal and Less alone, so a change to those rules reaches them all.
 */
#include "Variant/BinaryDispatch.h"

namespace Lang {

Atom operator+(Atom const& a, Atom const& b)
{
    return dispatchBinary<Add>(a, b);
}

Atom operator-(Atom const& a, Atom const& b)
{
    return dispatchBinary<Subtract>(a, b);
}

Atom operator*(Atom const& a, Atom const& b)
{
    return dispatchBinary<Multiply>(a, b);
}

Atom operator/(Atom const& a, Atom const& b)
{
    return dispatchBinary<Divide>(a, b);
}

Atom operator%(Atom const& a, Atom const& b)
{
    return dispatchBinary<Modulus>(a, b);
}

Atom operator>>(Atom const& a, Atom const& b)
{
    return dispatchBinary<ShiftRight>(a, b);
}

Atom operator<<(Atom const& a, Atom const& b)
{
    return dispatchBinary<ShiftLeft>(a, b);
}

Atom operator&(Atom const& a, Atom const& b)
{
    return dispatchBinary<BinaryAnd>(a, b);
}

Atom operator|(Atom const& a, Atom const& b)
{
    return dispatchBinary<BinaryOr>(a, b);
}

Atom operator^(Atom const& a, Atom const& b)
{
    return dispatchBinary<BinaryXor>(a, b);
}

bool operator==(Atom const& a, Atom const& b)
{
    return dispatchBinary<Equal>(a, b).asBool();
}

bool operator<(Atom const& a, Atom const& b)
{
    return dispatchBinary<Less>(a, b).asBool();
}

// Int32 10 > "9" asks for "9" < "10" in text order, which is false because '9' sorts after '1'.
bool operator>(Atom const& a, Atom const& b)
{
    return b < a;
}

bool operator!=(Atom const& a, Atom const& b)
{
    return !(a == b);
}

// Holds whenever b is not less, so a NaN operand gives true.
bool operator<=(Atom const& a, Atom const& b)
{
    return !(b < a);
}

bool operator>=(Atom const& a, Atom const& b)
{
    return !(a < b);
}

// As an overload it gets both operands already evaluated; a false a skips only the truth test of
// b.
bool operator&&(Atom const& a, Atom const& b)
{
    if (!a)
        return false;
    return !!b;
}

bool operator||(Atom const& a, Atom const& b)
{
    if (!a)
        return !!b;
    return true;
}

} // namespace Lang
