// Text::BasicFieldFormat<E>: one value written into a text stream of the
// encoding E (Utf8, Utf16, Utf32: units char, unsigned short, wchar_t) under
// a field format. The record is an aggregate; its user sets the fields.
//
//   value                   base chosen by                     written by
//   bool under boolalpha    -                                  the stream, padded by it
//   integers, bool          hex, else binary, else oct, else   writeHex, writeBinary, writeOctal,
//                           decimal (flags, binary)            writeDecimal
//   char, wchar_t           the stream's own base              one insertion (8-bit char as a
//                                                              character, else its code)
//   double                  -                                  Xtl::format "%[+][#].*f|e|g|E|G"
//   a terminated text       -                                  the text overload (padding)
//
// Hexadecimal, octal and binary digits cover the value's bit count: the
// type's width W, or (precision -m) the least multiple of the digit size
// from m on that holds the value; leadingZeros keeps the zeros of that
// count. Hexadecimal, binary, octal, centred and double texts are padded
// by the text overload: the fill encoded once (UTF-8 1 to 4 bytes, UTF-16
// a unit or a surrogate pair, UTF-32 one unit), pad / 2 fills before a
// centred text and the rest after it, left puts them after, anything else
// before. Decimal integers and characters that are not centred are padded
// by the stream itself under the record's settings.
//
// Every path that sets the record's flags, fill, width and precision on the
// target stream (manip) puts the stream's own back after its one insertion,
// in the order precision, width, fill, flags; a centred value is formatted
// in a string stream of its own and never touches the target's settings.
#pragma once

#include <cstdint>
#include <ios>

#include "Lang/Platform/Utf16.h"
#include "Lang/Platform/Utf32.h"
#include "Lang/Platform/Utf8.h"
#include "Xtl/Ostream.h"

namespace Text {

template <class E>
struct BasicFieldFormat
{
    typedef typename E::Storage Unit;
    typedef Xtl::BasicOstream<Unit> Stream;

    bool binary;       // integers in base 2, unless hex is among the flags
    bool center;       // centre in the field; before left
    bool leadingZeros; // keep the leading zero digits of hexadecimal, octal and binary
    std::int32_t width;
    // double: the precision (negative: 6). Hexadecimal, octal, binary: -m
    // asks for digits covering at least m bits. Decimal integers: unused.
    std::int32_t precision;
    std::uint32_t fill; // a code point
    std::ios_base::fmtflags flags;
    Stream* stream; // the target of the Atom's own formatting
    // The target's settings between manip and the restore of one call.
    mutable std::int32_t savedWidth;
    mutable std::int32_t savedPrecision;
    mutable std::uint32_t savedFill;
    mutable std::ios_base::fmtflags savedFlags;
    Unit const* infinityText; // for plus and minus infinity
    Unit const* nanText;

    // Digit rows, each ended by a terminator: lower case, upper case.
    static constexpr Unit HEX_CHARS[2][17] = {
        {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', 0},
        {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F', 0},
    };
    static constexpr Unit BIN_CHARS[3] = {'0', '1', 0};

    // Puts flags, fill (cut to one unit), width and precision (negative:
    // 6) into the stream and keeps its previous ones in the saved fields.
    Stream& manip(Stream& stream) const;

    Stream& print(Stream& stream, bool const& value) const;
    Stream& print(Stream& stream, signed char const& value) const;
    Stream& print(Stream& stream, short const& value) const;
    Stream& print(Stream& stream, int const& value) const;
    Stream& print(Stream& stream, long long const& value) const;
    Stream& print(Stream& stream, unsigned char const& value) const;
    Stream& print(Stream& stream, unsigned short const& value) const;
    Stream& print(Stream& stream, unsigned int const& value) const;
    Stream& print(Stream& stream, unsigned long long const& value) const;
    Stream& print(Stream& stream, char const& value) const;
    Stream& print(Stream& stream, wchar_t const& value) const;
    Stream& print(Stream& stream, double const& value) const;
    // The text padded to the width; a null text writes nothing, counts 0
    // and sets the stream's badbit.
    Stream& print(Stream& stream, Unit const* text) const;

    // The digits of the low bits (1 to 64) of a value given as its bytes,
    // least significant first.
    Stream& writeHex(Stream& stream, unsigned char const* bytes, unsigned long long bits) const;
    Stream& writeBinary(Stream& stream, unsigned char const* bytes, unsigned long long bits) const;
    // Octal digits, with leading zeros for a bit count under leadingZeros.
    template <class T>
    Stream& writeOctal(Stream& stream, T value, unsigned long long bits) const;
    // Decimal digits as the stream writes them.
    template <class T>
    Stream& writeDecimal(Stream& stream, T value) const;

private:
    // The target's settings back from the saved fields.
    void restore(Stream& stream) const;
    // The bit count of a value of width W bits for digits of d bits.
    template <class T>
    unsigned long long bitCount(T value, unsigned long long d) const;
    // bool and the integers: the base, then the writer.
    template <class T, class Decimal>
    Stream& printInteger(Stream& stream, T value) const;
    // One insertion, centred through a string stream or under manip.
    template <class T>
    Stream& insertOnce(Stream& stream, T value) const;
    // The fill, encoded, count times.
    void putFill(Stream& stream, Unit const* units, std::size_t length, long long count) const;
};

typedef BasicFieldFormat<Lang::Platform::Utf8> FieldFormat;
typedef BasicFieldFormat<Lang::Platform::Utf16> FieldFormatUtf16;
typedef BasicFieldFormat<Lang::Platform::Utf32> FieldFormatUtf32;

extern template struct BasicFieldFormat<Lang::Platform::Utf8>;
extern template struct BasicFieldFormat<Lang::Platform::Utf16>;
extern template struct BasicFieldFormat<Lang::Platform::Utf32>;

} // namespace Text
