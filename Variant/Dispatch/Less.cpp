// The table of Lang::Less, with its entries and execute bodies. The entries
// follow DispatchRules<Less> (Variant/Dispatch/ComparisonRules.h).
#include "Variant/Dispatch/ComparisonRules.h"
#include "Variant/DispatchTable.h"

namespace Lang {

template struct BinaryDispatch<Less>;

} // namespace Lang
