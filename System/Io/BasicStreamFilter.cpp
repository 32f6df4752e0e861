#include "System/Io/BasicStreamFilter.h"

#include "Lang/NullPointerException.h"
#include "Lang/Throw.h"

namespace System::Io::Private {

namespace {

// The fixed line number that the location text of this file's throw
// carries: a frozen value, never to be updated to this source's own line.
constexpr int kNoInnerStreamLine = 43;

} // namespace

void throwNoInnerStream()
{
    // The text names an output stream for every inner stream.
    LANG_THROW_IN("System/Io/BasicStreamFilter", kNoInnerStreamLine, "BasicStreamFilter",
                  Lang::NullPointerException(Lang::String("Output stream pointer is NULL")));
}

} // namespace System::Io::Private
