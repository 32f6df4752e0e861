// The table of Lang::Cast, with its entries and execute bodies. The entries
// follow DispatchRules<Cast> (Variant/Dispatch/CastRules.h).
#include "Variant/Dispatch/CastRules.h"
#include "Variant/DispatchTable.h"

namespace Lang {

template struct BinaryDispatch<Cast>;

} // namespace Lang
