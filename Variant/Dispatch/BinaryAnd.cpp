// The table of Lang::BinaryAnd, with its entries and execute bodies. The entries
// follow DispatchRules<BinaryAnd> (Variant/Dispatch/ArithmeticRules.h).
#include "Variant/Dispatch/ArithmeticRules.h"
#include "Variant/DispatchTable.h"

namespace Lang {

template struct BinaryDispatch<BinaryAnd>;

} // namespace Lang
