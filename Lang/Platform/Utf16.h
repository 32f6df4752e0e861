// UTF-16, the encoding of Lang::StringUtf16 (path text): one 16-bit unit
// per code point below U+10000, a surrogate pair above it.
//
//   U+0000..U+FFFF      xxxxxxxx xxxxxxxx                     (D800..DFFF: surrogates)
//   U+10000..U+10FFFF   110110hh hhhhhhhh  110111ll llllllll
//                       high = D800 + ((c - 0x10000) >> 10), low = DC00 | (c & 0x3FF)
//
// The encoder refuses code points above U+10FFFF (they have no pair) but
// writes a surrogate code point as a lone unit, which decoding refuses.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "Lang/Platform/PointerRange.h"
#include "Lang/Traits/CharTraits.h"

namespace Lang::Platform {

struct Utf16
{
    typedef unsigned short Storage;
    typedef Lang::Traits::CharTraits<unsigned short> Traits;

    // A surrogate pair.
    static constexpr unsigned MAX_STORAGE = 2;

    // Decodes the character at p, joining a surrogate pair, moves p past it
    // and returns its code point. A lone low surrogate throws "Unpaired
    // UTF-16 low-surrogate" (p stays); a high surrogate as the last unit
    // "Incomplete UTF-16 surrogate pair", and one followed by anything but a
    // low surrogate "Unpaired UTF-16 high-surrogate" (p is then past it).
    static wchar_t toChar(Storage const*& p, Storage const* end);

    static bool isHighSurrogate(Storage unit) { return (unit & 0xFC00) == 0xD800; }
    static bool isLowSurrogate(Storage unit) { return (unit & 0xFC00) == 0xDC00; }

    // 1 below U+10000, 2 up to U+10FFFF; beyond it throws
    // std::invalid_argument "code point exceeds valid UTF-32 range".
    static unsigned long long storageRequired(wchar_t c)
    {
        std::uint32_t const u = static_cast<std::uint32_t>(c);
        if (u < 0x10000)
            return 1;
        if (u < 0x110000)
            return 2;
        throw std::invalid_argument("code point exceeds valid UTF-32 range");
    }

    // Writes the one or two units of c into [out, end) and returns the end
    // of what it wrote.
    static Storage* toStorage(wchar_t c, Storage* out, Storage* end)
    {
        unsigned long long const n = storageRequired(c);
        checkPointerRange<Storage>(out, end, n, "toStorage");
        std::uint32_t const u = static_cast<std::uint32_t>(c);
        if (n == 1) {
            out[0] = static_cast<Storage>(u);
        } else {
            out[0] = static_cast<Storage>(0xD800 + ((u - 0x10000) >> 10));
            out[1] = static_cast<Storage>(0xDC00 | (u & 0x3FF));
        }
        return out + n;
    }

    // Units of the character at p: 1, 2 for a surrogate pair, 0 for a lone
    // surrogate.
    static unsigned long long storageUsed(Storage const* p, Storage const* end)
    {
        checkPointerRange(p, end, 1, "storageUsed");
        if (isLowSurrogate(p[0]))
            return 0;
        if (!isHighSurrogate(p[0]))
            return 1;
        return end - p >= 2 && isLowSurrogate(p[1]) ? 2 : 0;
    }
};

} // namespace Lang::Platform
