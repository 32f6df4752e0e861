#include "Diag/Log/Handle.h"

#include "Lang/NullPointerException.h"
#include "Lang/Throw.h"

namespace Diag::Log::Private {

namespace {

constexpr char kSource[] = "Diag/Log/Handle";
// The fixed line number that the location text of this file's throw
// carries: a frozen value, never to be updated to this source's own line.
constexpr int kNoImplLine = 17;

} // namespace

void throwNoImpl(char const* message, char const* function)
{
    LANG_THROW_IN(kSource, kNoImplLine, function, Lang::NullPointerException(Lang::String(message)));
}

} // namespace Diag::Log::Private
