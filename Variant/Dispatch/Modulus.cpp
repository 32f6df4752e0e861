// The table of Lang::Modulus, with its entries and execute bodies. The entries
// follow DispatchRules<Modulus> (Variant/Dispatch/ArithmeticRules.h).
#include "Variant/Dispatch/ArithmeticRules.h"
#include "Variant/DispatchTable.h"

namespace Lang {

template struct BinaryDispatch<Modulus>;

} // namespace Lang
