#include "Lang/Traits/Copy.h"

#include "Lang/Throw.h"

namespace Lang::Traits::Private {

namespace {

constexpr int kInsufficientDestinationLine = 99;

} // namespace

void throwInsufficientDestination()
{
    LANG_THROW_IN("Lang/Traits/Copy", kInsufficientDestinationLine, "copy",
                  Lang::Exception("Insufficient destination range"));
}

} // namespace Lang::Traits::Private
