// The table of Lang::Multiply, with its entries and execute bodies. The entries
// follow DispatchRules<Multiply> (Variant/Dispatch/ArithmeticRules.h).
#include "Variant/Dispatch/ArithmeticRules.h"
#include "Variant/DispatchTable.h"

namespace Lang {

template struct BinaryDispatch<Multiply>;

} // namespace Lang
