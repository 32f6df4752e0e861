// The table of Lang::Add, with its entries and execute bodies. The entries
// follow DispatchRules<Add> (Variant/Dispatch/ArithmeticRules.h).
#include "Variant/Dispatch/ArithmeticRules.h"
#include "Variant/DispatchTable.h"

namespace Lang {

template struct BinaryDispatch<Add>;

} // namespace Lang
