/*
 * Raises the errors of the block cache template, one function per refused operation. The template
 * tests the condition and calls in here; each function throws a Lang::Exception under a fixed
 * source name, line and method name, and none returns, so the callers need no path after the call.
 */
#include "System/Io/BasicBlockStreamCache.h"

#include "Lang/Throw.h"

namespace System::Io::Private {

namespace {

constexpr char kSource[] = "System/Io/BasicBlockStreamCache";

// The fixed line numbers that the location texts of this file's throws
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kDirtyIdChangeLine = 188;
constexpr int kIdChangeInUseLine = 193;
constexpr int kModifyInvalidLine = 247;
constexpr int kOutOfBoundsWriteLine = 252;
constexpr int kPointerIntoInvalidLine = 271;
constexpr int kLoadInvalidLine = 286;
constexpr int kReadIntoDirtyLine = 291;
constexpr int kWriteInvalidLine = 308;
// A stream that takes none of a block.
constexpr int kBlockNotTakenLine = 67;

} // namespace

void throwDirtyIdChange()
{
    LANG_THROW_IN(kSource, kDirtyIdChangeLine, "setId", Lang::Exception("Attempt to change id of dirty cache block!"));
}

// The list's own reference counts as one, so setId refuses from a count of 2.
void throwIdChangeInUse()
{
    LANG_THROW_IN(kSource, kIdChangeInUseLine, "setId", Lang::Exception("Attempt to change id of cache block in use!"));
}

void throwModifyInvalid()
{
    LANG_THROW_IN(kSource, kModifyInvalidLine, "set", Lang::Exception("Attempt to modify invalid block"));
}

// The bounds test subtracts instead of adding, so a huge offset cannot wrap: size 4096, length
// 100, offset 4000 exceeds 3996 and is refused.
void throwOutOfBoundsWrite()
{
    LANG_THROW_IN(kSource, kOutOfBoundsWriteLine, "set", Lang::Exception("Out of bounds write to cache block"));
}

void throwPointerIntoInvalid()
{
    LANG_THROW_IN(kSource, kPointerIntoInvalidLine, "getConstPtr",
                  Lang::Exception("Attempt to get ptr into invalid block"));
}

void throwLoadInvalid()
{
    LANG_THROW_IN(kSource, kLoadInvalidLine, "read", Lang::Exception("Attempt to load invalid block"));
}

// Loading would overwrite changes not yet written back.
void throwReadIntoDirty()
{
    LANG_THROW_IN(kSource, kReadIntoDirtyLine, "read", Lang::Exception("Attempt to read into dirty cache block!"));
}

void throwWriteInvalid()
{
    LANG_THROW_IN(kSource, kWriteInvalidLine, "write", Lang::Exception("Attempt to write invalid block"));
}

// Without this throw, a stream that keeps returning 0 would hold the write loop forever.
void throwBlockNotTaken()
{
    LANG_THROW_IN(kSource, kBlockNotTakenLine, "write", Lang::Exception("Stream took none of the cache block"));
}

} // namespace System::Io::Private
