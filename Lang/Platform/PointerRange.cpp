/*
 * Formats and throws the error behind a failed pointer range check, and instantiates that check
 * for four unit types.
 */
#include "Lang/Platform/PointerRange.h"

#include <stdexcept>
#include <string>

namespace Lang::Platform {

void throwPointerRangeError(char const* function, char const* typeName, unsigned long long required,
                            long long available)
{
    // Both counts are elements, not bytes, and available is signed: a range reversed by two
    // reports available=-2.
    throw std::range_error(std::string("Invalid pointer range passed to ") + function + ": type=" + typeName +
                           ", required=" + std::to_string(required) + ", available=" + std::to_string(available));
}

// The element types the encodings check, exported from the library.
template void checkPointerRange<char>(char const*, char const*, unsigned long long, char const*);
// Utf8 reads its bytes through this type, checking the range again once the lead byte gives the
// sequence length.
template void checkPointerRange<unsigned char>(unsigned char const*, unsigned char const*, unsigned long long,
                                               char const*);
template void checkPointerRange<unsigned short>(unsigned short const*, unsigned short const*, unsigned long long,
                                                char const*);
template void checkPointerRange<wchar_t>(wchar_t const*, wchar_t const*, unsigned long long, char const*);

} // namespace Lang::Platform
