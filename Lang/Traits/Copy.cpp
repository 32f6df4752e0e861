#include "Lang/Traits/Copy.h"

#include "Lang/Throw.h"

namespace Lang::Traits::Private {

namespace {

// The fixed line number that the location text of this file's throw
// carries: a frozen value, never to be updated to this source's own line.
constexpr int kInsufficientDestinationLine = 99;

} // namespace

void throwInsufficientDestination()
{
    LANG_THROW_IN("Lang/Traits/Copy", kInsufficientDestinationLine, "copy",
                  Lang::Exception("Insufficient destination range"));
}

} // namespace Lang::Traits::Private
