/*
 * Throws for the dereference operators of Rc::Pointer, so their location text uses this source
 * file's buffer.
 */
#include "Mem/RefCount.h"

#include "Lang/NullPointerException.h"
#include "Lang/Throw.h"

namespace Rc::Private {

void throwNullPointer(std::type_info const& pointee, int line, char const* function)
{
    LANG_THROW_IN("Mem/RefCount", line, function, Lang::NullPointerException(pointee));
}

} // namespace Rc::Private
