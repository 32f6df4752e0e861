#include "Lang/BufferCast.h"

#include "Lang/Throw.h"
#include "Xtl/Format.h"

namespace Lang::Private {

// A range shorter than a record is shorter than the largest record (56
// bytes), so both numbers fit the 32-bit "%u".
void throwInsufficientBuffer(unsigned long long length, char const* typeName, unsigned long long size)
{
    LANG_THROW_IN("Lang/BufferCast", 12, "buffer_cast",
                  Lang::InsufficientBufferException(Xtl::format("Insufficient bytes (%u) for cast to %s (%u)",
                                                                static_cast<unsigned>(length), typeName,
                                                                static_cast<unsigned>(size))));
}

void throwInvalidBufferPointers()
{
    LANG_THROW_IN("Lang/BufferCast", 20, "buffer_cast", Lang::Exception("invalid buffer pointers"));
}

} // namespace Lang::Private
