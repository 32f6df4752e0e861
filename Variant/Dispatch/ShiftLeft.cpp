// The table of Lang::ShiftLeft, with its entries and execute bodies. The entries
// follow DispatchRules<ShiftLeft> (Variant/Dispatch/ArithmeticRules.h).
#include "Variant/Dispatch/ArithmeticRules.h"
#include "Variant/DispatchTable.h"

namespace Lang {

template struct BinaryDispatch<ShiftLeft>;

} // namespace Lang
