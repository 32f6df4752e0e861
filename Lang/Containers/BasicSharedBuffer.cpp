#include "Lang/Containers/BasicSharedBuffer.h"

#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"

namespace Lang::Containers::Private {

namespace {

// The lines of this source's throw sites: the fixed line numbers that their
// location texts carry, frozen values never to be updated to this source's
// own lines.
constexpr int kUnownedExpansionLine = 301;
// A failed malloc, in reserve and (at the same site's line) in assign.
constexpr int kAllocationLine = 308;
constexpr int kUnownedResizeLine = 372;
constexpr int kBorrowedAssignLine = 533;
constexpr int kIndexLine = 574;

constexpr char kSource[] = "Lang/Containers/BasicSharedBuffer";

} // namespace

void throwUnownedExpansion()
{
    LANG_THROW_IN(kSource, kUnownedExpansionLine, "reserve", Lang::Exception("Attempted expansion of unowned buffer"));
}

void throwAllocationFailed(char const* function)
{
    LANG_THROW_IN(kSource, kAllocationLine, function, Lang::Exception("Buffer allocation failed"));
}

void throwUnownedResize()
{
    LANG_THROW_IN(kSource, kUnownedResizeLine, "resize", Lang::Exception("Attempted resize of unowned buffer"));
}

void throwBorrowedAssign()
{
    LANG_THROW_IN(kSource, kBorrowedAssignLine, "assign",
                  Lang::Exception("Operation requires resizing borrowed buffer"));
}

void throwIndexOutOfRange(unsigned long long index)
{
    LANG_THROW_IN(kSource, kIndexLine, "at", Lang::OutOfRangeException("index", index));
}

} // namespace Lang::Containers::Private
