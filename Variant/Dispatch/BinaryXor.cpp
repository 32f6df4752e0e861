// The table of Lang::BinaryXor, with its entries and execute bodies. The entries
// follow DispatchRules<BinaryXor> (Variant/Dispatch/ArithmeticRules.h).
#include "Variant/Dispatch/ArithmeticRules.h"
#include "Variant/DispatchTable.h"

namespace Lang {

template struct BinaryDispatch<BinaryXor>;

} // namespace Lang
