// The character classes and the lower-casing of the Unicode 5.2.0 character
// database, as two flat constant tables indexed by the code point: every
// test is one bound test and one load.
#pragma once

#include <array>
#include <cstdint>

namespace Lang::Platform {

// Flag words of UCS_CTYPE_DATA.
enum : std::uint32_t {
    CTYPE_CONTROL = 0x1,      // general category Cc
    CTYPE_PUNCTUATION = 0x2,  // Pc, Pd, Ps, Pe, Pi, Pf, Po
    CTYPE_SYMBOL = 0x4,       // Sm, Sc, Sk, So
    CTYPE_DIGIT = 0x8,        // Nd
    CTYPE_SPACE = 0x10,       // White_Space
    CTYPE_HEX_DIGIT = 0x20,   // Hex_Digit
    CTYPE_MATH = 0x40,        // Math
    CTYPE_ALPHABETIC = 0x80,  // Alphabetic
    CTYPE_LOWER = 0x100,      // Lowercase
    CTYPE_UPPER = 0x200,      // Uppercase
};

// U+0000..U+2FA1D: no code point beyond has a flag.
inline constexpr std::uint32_t UCS_CTYPE_SIZE = 195102;
// U+0000..U+1044F: no code point beyond has a case mapping.
inline constexpr std::uint32_t UCS_CASING_SIZE = 66640;

// One flag word per code point; unassigned code points have none.
extern std::array<std::uint32_t, UCS_CTYPE_SIZE> const UCS_CTYPE_DATA;
// For each upper-case code point its lower-case form by the simple case
// folding, or itself where it has none; every other entry is the code
// point itself.
extern std::array<std::uint32_t, UCS_CASING_SIZE> const UCS_CASING_DATA;

// The flag word of c; none beyond the table.
inline std::uint32_t ctypeFlags(wchar_t c)
{
    std::uint32_t const u = static_cast<std::uint32_t>(c);
    return u < UCS_CTYPE_SIZE ? UCS_CTYPE_DATA[u] : 0;
}

inline bool isWhiteSpace(wchar_t c) { return (ctypeFlags(c) & CTYPE_SPACE) != 0; }
inline bool isDigit(wchar_t c) { return (ctypeFlags(c) & CTYPE_DIGIT) != 0; }
// Alphabetic, lower case or upper case.
inline bool isAlphabetic(wchar_t c) { return ctypeFlags(c) >= CTYPE_ALPHABETIC; }
inline bool isUpperCase(wchar_t c) { return (ctypeFlags(c) & CTYPE_UPPER) != 0; }

// c lowered when it is an upper-case code point within the casing table,
// else c.
inline wchar_t toLower(wchar_t c)
{
    std::uint32_t const u = static_cast<std::uint32_t>(c);
    return isUpperCase(c) && u < UCS_CASING_SIZE ? static_cast<wchar_t>(UCS_CASING_DATA[u]) : c;
}

} // namespace Lang::Platform
