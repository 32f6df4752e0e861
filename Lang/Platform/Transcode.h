// Conversion of text between the three encodings, one code point at a time:
// decode a character with the source encoding, encode it with the target
// encoding into a small buffer and append the buffer. Decoding is strict, so
// malformed UTF-8 or UTF-16 throws the source encoding's error.
//
// A unit below 0x80 is the same character in all three encodings and is
// well-formed wherever it stands, so runs of them are copied across without
// decoding; every other unit goes through the encodings' functions, the
// frequent well-formed forms in line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Lang/Platform/Utf16.h"
#include "Lang/Platform/Utf32.h"
#include "Lang/Platform/Utf8.h"

namespace Lang::Platform {

// The encoding whose code unit is Unit: char text is UTF-8, unsigned short
// text UTF-16 and wchar_t text UTF-32.
template <class Unit>
struct EncodingOf;
template <>
struct EncodingOf<char>
{
    typedef Utf8 Type;
};
template <>
struct EncodingOf<unsigned short>
{
    typedef Utf16 Type;
};
template <>
struct EncodingOf<wchar_t>
{
    typedef Utf32 Type;
};

// A word of units whose lanes all have this mask clear holds only units
// below 0x80 (the same lanes in either byte order).
template <class Unit>
constexpr std::uint64_t ASCII_LANE_MASK = sizeof(Unit) == 1 ? 0x8080808080808080ull : 0xFF80FF80FF80FF80ull;

template <class Unit>
bool isAscii(Unit unit)
{
    return static_cast<std::uint32_t>(unit) < 0x80;
}

// Copies the units below 0x80 at the start of [p, end), at most room of
// them, into out (widened or narrowed to its unit), moves p past them and
// returns how many there were. Narrow units are tested a 64-bit word at a
// time, 32-bit units one at a time.
template <class ToUnit, class FromUnit>
[[gnu::always_inline]] inline std::size_t copyAscii(FromUnit const*& p, FromUnit const* end, ToUnit* out,
                                                    std::size_t room)
{
    std::size_t const available = static_cast<std::size_t>(end - p);
    std::size_t const limit = available < room ? available : room;
    std::size_t n = 0;
    if constexpr (sizeof(FromUnit) <= 2) {
        constexpr std::size_t WORD_UNITS = sizeof(std::uint64_t) / sizeof(FromUnit);
        while (limit - n >= WORD_UNITS) {
            std::uint64_t word;
            std::memcpy(&word, p + n, sizeof word);
            if ((word & ASCII_LANE_MASK<FromUnit>) != 0)
                break;
            for (std::size_t i = 0; i < WORD_UNITS; ++i)
                out[n + i] = static_cast<ToUnit>(p[n + i]);
            n += WORD_UNITS;
        }
    }
    while (n < limit && isAscii(p[n])) {
        out[n] = static_cast<ToUnit>(p[n]);
        ++n;
    }
    p += n;
    return n;
}

// Decodes the character at p with From::toChar, taking the frequent
// well-formed forms in line: UTF-8 sequences of two and three bytes (the
// same legality test: lead C2..EF, continuations 80..BF, after E0 at least
// A0, after ED at most 9F) and UTF-16 units outside the surrogates.
template <class From>
[[gnu::always_inline]] inline wchar_t decodeCharacter(typename From::Storage const*& p,
                                                      typename From::Storage const* end)
{
    if constexpr (std::is_same_v<From, Utf8>) {
        unsigned char const* s = reinterpret_cast<unsigned char const*>(p);
        std::size_t const left = static_cast<std::size_t>(end - p);
        // 1 for a continuation byte; a number, so that the tests below combine
        // with & without a bitwise operation on bool results.
        auto continuation = [](unsigned char b) -> unsigned { return (b & 0xC0) == 0x80; };
        if (left >= 2 && s[0] >= 0xC2 && s[0] <= 0xDF && continuation(s[1])) {
            p += 2;
            return static_cast<wchar_t>(((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu));
        }
        if (left >= 3 && (s[0] & 0xF0) == 0xE0) {
            // The tests combine with & rather than &&: the second byte of
            // real text varies too much for a branch on each.
            bool const overlong = (s[0] == 0xE0) & (s[1] < 0xA0);
            bool const surrogate = (s[0] == 0xED) & (s[1] > 0x9F);
            if (continuation(s[1]) & continuation(s[2]) & !overlong & !surrogate) {
                p += 3;
                return static_cast<wchar_t>(((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu));
            }
        }
    } else if constexpr (std::is_same_v<From, Utf16>) {
        if (p != end && (*p & 0xF800) != 0xD800)
            return static_cast<wchar_t>(*p++);
    }
    return From::toChar(p, end);
}

// Encodes c with To::toStorage into the MAX_STORAGE units at out, writing
// UTF-8 of two and three bytes in line (surrogate code points, which
// toStorage does not refuse, take three bytes there too).
template <class To>
[[gnu::always_inline]] inline typename To::Storage* encodeCharacter(wchar_t c, typename To::Storage* out)
{
    if constexpr (std::is_same_v<To, Utf8>) {
        std::uint32_t const u = static_cast<std::uint32_t>(c);
        if (u < 0x800) {
            out[0] = static_cast<char>(0xC0 | (u >> 6));
            out[1] = static_cast<char>(0x80 | (u & 0x3F));
            return out + 2;
        }
        if (u < 0x10000) {
            out[0] = static_cast<char>(0xE0 | (u >> 12));
            out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out[2] = static_cast<char>(0x80 | (u & 0x3F));
            return out + 3;
        }
    }
    return To::toStorage(c, out, out + To::MAX_STORAGE);
}

// Appends the text [p, end) of encoding From to out (a standard string of
// To's units), re-encoded in To. The characters are encoded into a small
// buffer that is appended whenever it fills, so that out grows by one copy
// per buffer rather than per character. On a failure out is left with an
// unspecified part of the text: callers discard it.
template <class To, class From, class Out>
void transcode(typename From::Storage const* p, typename From::Storage const* end, Out& out)
{
    // Units gathered before they are appended.
    constexpr unsigned BATCH = 256;
    typename To::Storage buffer[BATCH + To::MAX_STORAGE];
    typename To::Storage* put = buffer;
    while (p != end) {
        put += copyAscii(p, end, put, static_cast<std::size_t>(buffer + BATCH - put));
        // The characters up to the next ASCII unit, one at a time.
        while (p != end && put < buffer + BATCH && !isAscii(*p)) {
            wchar_t const c = decodeCharacter<From>(p, end);
            put = encodeCharacter<To>(c, put);
        }
        if (put >= buffer + BATCH) {
            out.append(buffer, static_cast<typename Out::size_type>(put - buffer));
            put = buffer;
        }
    }
    out.append(buffer, static_cast<typename Out::size_type>(put - buffer));
}

} // namespace Lang::Platform
