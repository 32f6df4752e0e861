#include "Mem/CheckedPointer.h"

#include "Lang/NullPointerException.h"
#include "Lang/Throw.h"

namespace Mem::Private {

namespace {

// Where the throw of a null dereference says it comes from: the checked
// pointer's operator->. Its line is a fixed value of the output: frozen,
// never to be updated to this source's own line.
constexpr char const* kSource = "Mem/CheckedPointer";
constexpr int kLineNullDereference = 119;

} // namespace

void throwNullPointer(std::type_info const& pointer)
{
    LANG_THROW_IN(kSource, kLineNullDereference, "operator->", Lang::NullPointerException(pointer));
}

} // namespace Mem::Private
