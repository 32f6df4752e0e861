// The table of Lang::Divide, with its entries and execute bodies. The entries
// follow DispatchRules<Divide> (Variant/Dispatch/ArithmeticRules.h).
#include "Variant/Dispatch/ArithmeticRules.h"
#include "Variant/DispatchTable.h"

namespace Lang {

template struct BinaryDispatch<Divide>;

} // namespace Lang
