#include "System/Io/BasicMemoryStream.h"

#include "Lang/Throw.h"

namespace System::Io::Private {

namespace {

constexpr int kInvalidSeekLine = 157;

} // namespace

void throwInvalidSeek()
{
    LANG_THROW_IN("System/Io/BasicMemoryStream", kInvalidSeekLine, "seek", Lang::Exception("Invalid seek operation"));
}

} // namespace System::Io::Private
