#include "Lang/BufferCast.h"

#include "Lang/Throw.h"
#include "Xtl/Format.h"

namespace Lang::Private {

namespace {

// Where the throws of buffer_cast say they come from. The lines are fixed
// values of the output: frozen, never to be updated to this source's own
// lines.
constexpr char const* kSource = "Lang/BufferCast";
constexpr int kLineInsufficientBuffer = 12; // a range shorter than the record
constexpr int kLineInvalidPointers = 20;    // a range whose end lies before its start

} // namespace

// A range shorter than a record is shorter than the largest record (56
// bytes), so both numbers fit the 32-bit "%u".
void throwInsufficientBuffer(unsigned long long length, char const* typeName, unsigned long long size)
{
    LANG_THROW_IN(kSource, kLineInsufficientBuffer, "buffer_cast",
                  Lang::InsufficientBufferException(Xtl::format("Insufficient bytes (%u) for cast to %s (%u)",
                                                                static_cast<unsigned>(length), typeName,
                                                                static_cast<unsigned>(size))));
}

void throwInvalidBufferPointers()
{
    LANG_THROW_IN(kSource, kLineInvalidPointers, "buffer_cast", Lang::Exception("invalid buffer pointers"));
}

} // namespace Lang::Private
