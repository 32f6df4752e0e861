// The table of Lang::Subtract, with its entries and execute bodies. The entries
// follow DispatchRules<Subtract> (Variant/Dispatch/ArithmeticRules.h).
#include "Variant/Dispatch/ArithmeticRules.h"
#include "Variant/DispatchTable.h"

namespace Lang {

template struct BinaryDispatch<Subtract>;

} // namespace Lang
