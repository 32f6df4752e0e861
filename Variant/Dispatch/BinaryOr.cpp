// The table of Lang::BinaryOr, with its entries and execute bodies. The entries
// follow DispatchRules<BinaryOr> (Variant/Dispatch/ArithmeticRules.h).
#include "Variant/Dispatch/ArithmeticRules.h"
#include "Variant/DispatchTable.h"

namespace Lang {

template struct BinaryDispatch<BinaryOr>;

} // namespace Lang
