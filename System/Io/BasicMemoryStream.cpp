#include "System/Io/BasicMemoryStream.h"

#include "Lang/Throw.h"

namespace System::Io::Private {

namespace {

// The fixed line number that the location text of this file's throw
// carries: a frozen value, never to be updated to this source's own line.
constexpr int kInvalidSeekLine = 157;

} // namespace

void throwInvalidSeek()
{
    LANG_THROW_IN("System/Io/BasicMemoryStream", kInvalidSeekLine, "seek", Lang::Exception("Invalid seek operation"));
}

} // namespace System::Io::Private
