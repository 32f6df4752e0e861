// UTF-8, the encoding of Lang::String: one to four bytes per code point.
//
//   code points          byte 1    byte 2    byte 3    byte 4
//   U+0000..U+007F       0xxxxxxx
//   U+0080..U+07FF       110xxxxx  10xxxxxx
//   U+0800..U+FFFF       1110xxxx  10xxxxxx  10xxxxxx
//   U+10000..U+10FFFF    11110xxx  10xxxxxx  10xxxxxx  10xxxxxx
//
// The tables are those of the published ConvertUTF scheme. Lead bytes F8..FF
// announce the five- and six-byte sequences of the old scheme: they are
// measured (so a text cut short reports a range error) but never legal.
// Bytes are read as unsigned char, whatever the signedness of char.
#pragma once

#include <cstdint>
#include <string>

#include "Lang/Platform/PointerRange.h"

namespace Lang::Platform {

struct Utf8
{
    typedef char Storage;
    typedef std::char_traits<char> Traits;

    // Units of the longest legal sequence: a buffer this long holds any character.
    static constexpr unsigned MAX_STORAGE = 4;

    // Continuation bytes announced by a lead byte.
    static constexpr unsigned char TRAILING_BYTES[256] = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 00
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 20
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 40
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 60
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 80
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // A0
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // C0
        2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, // E0
    };

    // What the sum of a sequence's bytes (each added after a shift by 6)
    // exceeds its code point by, indexed by the sequence length 1 to 6.
    static constexpr std::uint32_t OFFSETS_FROM_UTF8[7] = {
        0, 0x00000000, 0x00003080, 0x000E2080, 0x03C82080, 0xFA082080, 0x82082080,
    };

    // The length marker of a lead byte, indexed by the sequence length.
    static constexpr unsigned char FIRST_BYTE_MARK[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

    // Decodes the character at p, moves p past it and returns its code point.
    // A cut-off sequence throws std::range_error, an ill-formed one
    // std::invalid_argument "illegal UTF-8 sequence"; p then stays.
    static wchar_t toChar(char const*& p, char const* end);

    // Writes the 1 to 4 bytes of c into [out, end) and returns the end of
    // what it wrote.
    static char* toStorage(wchar_t c, char* out, char* end);

    // Bytes needed for c; from U+110000 on it throws std::invalid_argument.
    // Surrogate code points are not refused: they take 3 bytes.
    static unsigned long long storageRequired(wchar_t c);

    // Bytes of the character at p, or 0 when they are not well-formed.
    static unsigned long long storageUsed(char const* p, char const* end)
    {
        checkPointerRange(p, end, 1, "storageUsed");
        unsigned char const* s = reinterpret_cast<unsigned char const*>(p);
        unsigned n = TRAILING_BYTES[*s] + 1u;
        checkPointerRange(s, reinterpret_cast<unsigned char const*>(end), n, "storageUsed");
        return isLegal(s, n) ? n : 0;
    }

    // ConvertUTF's legality test of the n bytes at s (the well-formed byte
    // sequences of the Unicode standard).
    static bool isLegal(unsigned char const* s, unsigned n)
    {
        if (n > 4)
            return false;
        for (unsigned i = 1; i < n; ++i)
            if (s[i] < 0x80 || s[i] > 0xBF)
                return false;
        if (n >= 2) {
            unsigned char const second = s[1];
            switch (s[0]) {
            case 0xE0: if (second < 0xA0) return false; break; // overlong
            case 0xED: if (second > 0x9F) return false; break; // surrogates
            case 0xF0: if (second < 0x90) return false; break; // overlong
            case 0xF4: if (second > 0x8F) return false; break; // beyond U+10FFFF
            default: break;
            }
        }
        // Continuation bytes and the overlong leads C0, C1 never start a character.
        if (s[0] >= 0x80 && s[0] < 0xC2)
            return false;
        return s[0] <= 0xF4;
    }
};

} // namespace Lang::Platform
