#include "Lang/Platform/Utf8.h"

#include <stdexcept>

namespace Lang::Platform {

namespace {

// Out of line, so that the checks around them stay small enough to inline.
[[noreturn, gnu::noinline, gnu::cold]] void throwInvalid(char const* what)
{
    throw std::invalid_argument(what);
}

} // namespace

wchar_t Utf8::toChar(char const*& p, char const* end)
{
    checkPointerRange(p, end, 1, "toChar");
    unsigned char const* s = reinterpret_cast<unsigned char const*>(p);
    unsigned const n = TRAILING_BYTES[*s] + 1u;
    // A sequence cut short by the end of the text is a range error, not an
    // invalid sequence.
    checkPointerRange(s, reinterpret_cast<unsigned char const*>(end), n, "toChar");
    if (!isLegal(s, n))
        throwInvalid("illegal UTF-8 sequence");
    std::uint32_t sum = 0;
    for (unsigned i = 0; i < n; ++i)
        sum = (sum << 6) + s[i];
    p += n;
    return static_cast<wchar_t>(sum - OFFSETS_FROM_UTF8[n]);
}

unsigned long long Utf8::storageRequired(wchar_t c)
{
    std::uint32_t const u = static_cast<std::uint32_t>(c);
    if (u < 0x80)
        return 1;
    if (u < 0x800)
        return 2;
    if (u < 0x10000)
        return 3;
    if (u < 0x110000)
        return 4;
    throwInvalid("code point exceeds valid UTF-32 range");
}

char* Utf8::toStorage(wchar_t c, char* out, char* end)
{
    unsigned long long const n = storageRequired(c);
    if (out > end || static_cast<unsigned long long>(end - out) < n)
        throwInvalid("insufficient space for UTF-32 to UTF-8 conversion");
    std::uint32_t u = static_cast<std::uint32_t>(c);
    for (unsigned long long i = n - 1; i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (u & 0x3F));
        u >>= 6;
    }
    out[0] = static_cast<char>(u | FIRST_BYTE_MARK[n]);
    return out + n;
}

} // namespace Lang::Platform
