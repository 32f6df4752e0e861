#include "System/Io/BasicStreamAdapter.h"

#include "Lang/NullPointerException.h"
#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"

namespace System::Io::Private {

namespace {

constexpr char kSource[] = "System/Io/BasicStreamAdapter";

constexpr int kNoStreamLine = 44;
// No lines are fixed for these sites: they name their own.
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
