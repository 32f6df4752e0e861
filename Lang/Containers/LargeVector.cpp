#include "Lang/Containers/LargeVector.h"

#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"

namespace Lang::Containers::Private {

namespace {

constexpr char kSource[] = "Lang/Containers/LargeVector";

// The fixed line numbers that the location texts of this file's throws
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kSetLine = 498;
constexpr int kGetLine = 518;
constexpr int kReferenceLine = 635;
// back() of an empty vector and a resize beyond the limit.
constexpr int kBackLine = 39;
constexpr int kResizeLine = 44;

} // namespace

void throwSetOutOfRange(unsigned long long n)
{
    LANG_THROW_IN(kSource, kSetLine, "set", Lang::OutOfRangeException(Lang::String("n"), n));
}

void throwGetOutOfRange(unsigned long long n)
{
    LANG_THROW_IN(kSource, kGetLine, "get", Lang::OutOfRangeException(Lang::String("n"), n));
}

void throwReferenceOutOfRange(unsigned long long n)
{
    LANG_THROW_IN(kSource, kReferenceLine, "get_const_reference", Lang::OutOfRangeException(Lang::String("n"), n));
}

void throwBackOfEmpty(unsigned long long n)
{
    LANG_THROW_IN(kSource, kBackLine, "back", Lang::OutOfRangeException(Lang::String("n"), n));
}

void throwResizeBeyondLimit(unsigned long long n)
{
    LANG_THROW_IN(kSource, kResizeLine, "resize", Lang::OutOfRangeException(Lang::String("n"), n));
}

} // namespace Lang::Containers::Private
