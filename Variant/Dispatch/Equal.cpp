// The table of Lang::Equal, with its entries and execute bodies. The entries
// follow DispatchRules<Equal> (Variant/Dispatch/ComparisonRules.h), except
// the three cells where Empty meets Empty or Bool.
#include "Variant/Dispatch/ComparisonRules.h"
#include "Variant/DispatchTable.h"

namespace Lang {

// Empty equals Empty.
template <>
Atom binaryOp<Equal, void, void>(Atom const&, Atom const&)
{
    return Atom(true);
}

// Empty equals a false Bool, on either side.
template <>
Atom binaryOp<Equal, void, bool>(Atom const&, Atom const& b)
{
    return Atom(!b.asBool());
}

template <>
Atom binaryOp<Equal, bool, void>(Atom const& a, Atom const&)
{
    return Atom(!a.asBool());
}

template struct BinaryDispatch<Equal>;

} // namespace Lang
