#include "System/Io/BasicStreamAdapter.h"

#include "Lang/NullPointerException.h"
#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"

namespace System::Io::Private {

namespace {

constexpr char kSource[] = "System/Io/BasicStreamAdapter";

// The fixed line numbers that the location texts of this file's throws
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kNoStreamLine = 44;
constexpr int kNoTransferLine = 28;
constexpr int kSeekRangeLine = 34;

} // namespace

void throwNoUnitStream()
{
    LANG_THROW_IN(kSource, kNoStreamLine, "BasicStreamAdapter",
                  Lang::NullPointerException(Lang::String("Output stream pointer is NULL")));
}

void throwNoElementTransfer(char const* function)
{
    LANG_THROW_IN(kSource, kNoTransferLine, function,
                  Lang::Exception("Stream adapter does not move raw units into elements"));
}

void throwSeekOutOfRange(long long offset)
{
    LANG_THROW_IN(kSource, kSeekRangeLine, "seek", Lang::OutOfRangeException("offset", offset));
}

} // namespace System::Io::Private
