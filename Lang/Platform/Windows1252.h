// Lang::Platform::Windows1252: the single-byte code page of the fixed-width
// text fields inside log records (Lang::Varchar), from Unicode to bytes.
//
// TRANSLATE[b] is the code point that byte b stands for, the windows-1252
// index of the WHATWG Encoding Standard:
//
//   bytes          code points
//   0x00 - 0x7F    the same value (ASCII)
//   0x80 - 0x9F    Microsoft's code page 1252 (0x80 U+20AC ... 0x9F U+0178);
//                  the five bytes it leaves undefined, 0x81, 0x8D, 0x8F,
//                  0x90 and 0x9D, stand for the code points of their value
//   0xA0 - 0xFF    the same value (Latin-1)
//
// No code point occurs twice. toStorage writes a code point as its byte, or,
// when it has none, as the numeric character reference "&#x<HEX>;" (upper-
// case hexadecimal without leading zeros): U+0080 becomes the six bytes
// &#x80; and U+4E2D the eight bytes &#x4E2D;.
#pragma once

namespace Lang::Platform {

struct Windows1252
{
    static constexpr unsigned long long TABLE_SIZE = 256;
    static unsigned short const TRANSLATE[TABLE_SIZE];

    // Writes codePoint into [out, end) and returns one past the last byte
    // written. No room for the byte, or for the whole reference, throws
    // std::range_error (the pointer-range check, "toStorage"); nothing is
    // written then.
    static char* toStorage(wchar_t codePoint, char* out, char* end);
};

} // namespace Lang::Platform

// The bounded formatting function of other platforms: at most size bytes,
// the terminating zero included; returns what vsnprintf returns.
int sprintf_s(char* buffer, unsigned long size, char const* format, ...) __attribute__((format(printf, 3, 4)));
