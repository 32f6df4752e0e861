#include "Lang/Varchar.h"

#include "Lang/NullPointerException.h"
#include "Lang/Throw.h"

namespace Lang::Private {

namespace {

constexpr char kSource[] = "Lang/Varchar";
// The fixed line number that the location text of this file's throw
// carries: a frozen value, never to be updated to this source's own line.
constexpr int kNullTextLine = 163;

} // namespace

void throwVarcharNullText()
{
    LANG_THROW_IN(kSource, kNullTextLine, "assign", NullPointerException(String("NULL string parameter")));
}

} // namespace Lang::Private
