// The table of Lang::ShiftRight, with its entries and execute bodies. The entries
// follow DispatchRules<ShiftRight> (Variant/Dispatch/ArithmeticRules.h).
#include "Variant/Dispatch/ArithmeticRules.h"
#include "Variant/DispatchTable.h"

namespace Lang {

template struct BinaryDispatch<ShiftRight>;

} // namespace Lang
