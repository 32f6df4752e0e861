/*
 * Raises the range error for the cache's inline get and set, which pass their own name so that one
 * throw serves both.
 */
#include "Diag/Log/TimeStampCache.h"

#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/TimeStampCache";
constexpr int kOutOfRangeLine = 17;

} // namespace

void TimeStampCache::throwOutOfRange(unsigned long long n, char const* function)
{
    LANG_THROW_IN(kSource, kOutOfRangeLine, function, Lang::OutOfRangeException("n", n));
}

} // namespace Diag::Log
