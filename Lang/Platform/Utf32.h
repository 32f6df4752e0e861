// UTF-32, the encoding of Lang::StringUtf32: each 32-bit wchar_t unit is
// one code point. No value is refused on either side.
#pragma once

#include <string>

#include "Lang/Platform/PointerRange.h"

namespace Lang::Platform {

struct Utf32
{
    typedef wchar_t Storage;
    typedef std::char_traits<wchar_t> Traits;

    static constexpr unsigned MAX_STORAGE = 1;

    static wchar_t toChar(Storage const*& p, Storage const* end)
    {
        checkPointerRange(p, end, 1, "toChar");
        return *p++;
    }

    static Storage* toStorage(wchar_t c, Storage* out, Storage* end)
    {
        checkPointerRange<Storage>(out, end, 1, "toStorage");
        *out = c;
        return out + 1;
    }

    static unsigned long long storageRequired(wchar_t) { return 1; }

    static unsigned long long storageUsed(Storage const* p, Storage const* end)
    {
        checkPointerRange(p, end, 1, "storageUsed");
        return 1;
    }
};

} // namespace Lang::Platform
