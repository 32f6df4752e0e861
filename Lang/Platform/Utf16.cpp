/*
 * Decodes one UTF-16 character, telling an empty range from malformed units by exception type.
 */
#include "Lang/Platform/Utf16.h"

namespace Lang::Platform {

wchar_t Utf16::toChar(Storage const*& p, Storage const* end)
{
    checkPointerRange(p, end, 1, "toChar");
    Storage const high = *p;
    if (isLowSurrogate(high))
        throw std::invalid_argument("Unpaired UTF-16 low-surrogate");
    ++p;
    if (!isHighSurrogate(high))
        return static_cast<wchar_t>(high);
    // Tested before the range check, which would throw std::range_error for a cut pair instead.
    if (p == end)
        throw std::invalid_argument("Incomplete UTF-16 surrogate pair");
    checkPointerRange(p, end, 1, "toChar");
    Storage const low = *p;
    if (!isLowSurrogate(low))
        throw std::invalid_argument("Unpaired UTF-16 high-surrogate");
    ++p;
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return static_cast<wchar_t>(0x10000 + ((high - 0xD800u) << 10) + (low - 0xDC00u));
}

} // namespace Lang::Platform
