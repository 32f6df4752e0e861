// The table of Lang::Less, with its entries and execute bodies. The entries
// follow DispatchRules<Less> (Variant/DispatchTable.h).
#include "Variant/DispatchTable.h"

namespace Lang {

template struct BinaryDispatch<Less>;

} // namespace Lang
