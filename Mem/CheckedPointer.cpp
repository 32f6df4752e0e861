#include "Mem/CheckedPointer.h"

#include "Lang/NullPointerException.h"
#include "Lang/Throw.h"

namespace Mem::Private {

void throwNullPointer(std::type_info const& pointer)
{
    LANG_THROW_IN("Mem/CheckedPointer", 119, "operator->", Lang::NullPointerException(pointer));
}

} // namespace Mem::Private
