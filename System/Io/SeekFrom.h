// The origin of a stream seek. Filters and buffers pass it on unchanged; a
// file hands it to the C library as the whence value.
#pragma once

#include "Lang/Enumeration.h"

namespace System::Io {

struct SeekFromEnumerationTraits
{
    enum Enum
    {
        Begin = 0,
        Current = 1,
        End = 2
    };
};

typedef Lang::Enumeration<SeekFromEnumerationTraits> SeekFrom;

} // namespace System::Io
