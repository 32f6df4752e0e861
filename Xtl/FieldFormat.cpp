/*
 * Turns one value into padded text on a stream. Integers are split into bytes and a count of
 * significant bits, then handed to the digit writer of their base; doubles are rendered through a
 * printf format built on the spot. Digit texts, doubles and centred values all end in the text
 * overload of print, which works out the padding itself, while other values are inserted directly
 * between manip and restore. Those two share the record's mutable saved fields, which hold one set
 * of stream settings, so each manip on a target must be matched by its restore before the record
 * is used again, and two threads must not print through one record at once.
 */
#include "Xtl/FieldFormat.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "Xtl/Format.h"
#include "Xtl/StringStream.h"

namespace Text {

namespace {

// Digit sizes of the bit count.
constexpr unsigned long long kHexDigitBits = 4;
// Three does not divide 8, 16, 32 or 64, so a count rounded up to whole octal digits can pass the
// type's width: 7 bits asked of an 8-bit value give 9.
constexpr unsigned long long kOctalDigitBits = 3;
constexpr unsigned long long kBinaryDigitBits = 1;

constexpr unsigned long long kBitsPerByte = 8;
constexpr unsigned long long kMaxBits = 64;

// The precision given to the stream, and to a double's format, when the
// record's is negative.
constexpr std::int32_t kDefaultPrecision = 6;

// "0x", 16 digits and the terminator.
constexpr std::size_t kHexBufferUnits = 19;
// 64 digits, the suffix and the terminator.
constexpr std::size_t kBinaryBufferUnits = 66;
// "%+#.*f" and the terminator.
constexpr std::size_t kDoubleFormatUnits = 8;

// The bit count that a writer may read: 1 to 64 bits.
unsigned long long writableBits(unsigned long long bits)
{
    // The lower bound matters as much as the upper: writeHex subtracts 1 from the result, which
    // would wrap around for 0.
    return bits < 1 ? 1 : bits > kMaxBits ? kMaxBits : bits;
}

// The value as an unsigned number of its own width (two's complement bits
// for a negative one).
template <class T>
unsigned long long bitsOf(T value)
{
    // bool needs its own branch because std::make_unsigned does not accept it. Going through the
    // type's own unsigned form keeps the sign from spreading into the upper bits: a signed char of
    // -1 gives 0xFF, not 64 set bits.
    if constexpr (std::is_same_v<T, bool>)
        return value ? 1 : 0;
    else
        return static_cast<std::make_unsigned_t<T>>(value);
}

// Width in bits of a value type (bool counts one byte).
template <class T>
constexpr unsigned long long widthOf()
{
    return sizeof(T) * kBitsPerByte;
}

template <class T>
bool isNegative(T value)
{
    if constexpr (std::is_signed_v<T>)
        return value < 0;
    else
        return false;
}

// The text of a string stream of the encoding, NUL-terminated.
template <class E>
using StringStream = Xtl::BasicOstringStream<E>;

// The type an octal value is inserted as: the 8-bit integers as numbers
// (a signed char as an int, so -1 shows 32 bits).
template <class T>
auto octalInsertion(T value)
{
    if constexpr (std::is_same_v<T, signed char>)
        return static_cast<int>(value);
    else if constexpr (std::is_same_v<T, unsigned char>)
        return static_cast<unsigned int>(value);
    else
        return value;
}

} // namespace

// The saved fields are one level deep, so a second manip before restore would overwrite the
// caller's settings with the record's own.
template <class E>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::manip(Stream& stream) const
{
    savedFlags = stream.flags(flags);
    // The old fill passes through the unsigned form of the unit so that a char such as 0xE9 is
    // kept as 233 and not sign-extended to 32 bits.
    savedFill = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(stream.fill(static_cast<Unit>(fill))));
    savedWidth = static_cast<std::int32_t>(stream.width(width));
    savedPrecision = static_cast<std::int32_t>(stream.precision(precision < 0 ? kDefaultPrecision : precision));
    return stream;
}

template <class E>
void BasicFieldFormat<E>::restore(Stream& stream) const
{
    stream.precision(savedPrecision);
    // A formatted insertion resets the stream's width to 0; putting the saved one back leaves the
    // caller's pending width in force for the next insertion.
    stream.width(savedWidth);
    stream.fill(static_cast<Unit>(savedFill));
    stream.flags(savedFlags);
}

template <class E>
template <class T>
unsigned long long BasicFieldFormat<E>::bitCount(T value, unsigned long long d) const
{
    constexpr unsigned long long w = widthOf<T>();
    // A negative value has its top bit set, so no shorter count could hold it.
    if (isNegative(value))
        return w;
    // Widened before the negation, because the lowest 32-bit precision has no positive counterpart
    // in 32 bits.
    unsigned long long const m = precision < 0 ? static_cast<unsigned long long>(-static_cast<long long>(precision)) : 0;
    if (m == 0 || m >= w)
        return w;
    unsigned long long const u = bitsOf(value);
    // Rounds m up to whole digits, then grows until the value fits. For the int 0x1234 with
    // precision -8 and d = 4, the count starts at 8, and 0x1234 >> 8 and >> 12 are not 0, so it
    // ends at 16. The test against w comes first because shifting a 64-bit number by 64 or more is
    // undefined.
    unsigned long long count = (m + d - 1) / d * d;
    // A shift by the width or more leaves nothing, so the count stops there.
    while (count < w && (u >> count) != 0)
        count += d;
    return count;
}

template <class E>
template <class T, class Decimal>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::printInteger(Stream& stream, T value) const
{
    constexpr unsigned long long w = widthOf<T>();
    unsigned char bytes[sizeof(T)];
    unsigned long long const u = bitsOf(value);
    // Taken out by shifts and not by copying memory, so the least significant byte comes first on
    // a machine of either byte order.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<unsigned char>(u >> (i * kBitsPerByte));

    if (flags & std::ios_base::hex)
        return writeHex(stream, bytes, bitCount(value, kHexDigitBits));
    // Hexadecimal has already returned here, so it wins over binary. An octal flag next to binary
    // does not choose octal digits; it only makes the bit count grow in steps of 3.
    if (!binary) {
        if (flags & std::ios_base::oct)
            return writeOctal<T>(stream, value, bitCount(value, kOctalDigitBits));
        return writeDecimal<Decimal>(stream, static_cast<Decimal>(value));
    }
    // For an unsigned char with precision -7 and the octal flag the count is 9, cut to 8 here; bit
    // 8 would be read from bytes[1], past the one-byte array.
    unsigned long long const bits =
        bitCount(value, (flags & std::ios_base::oct) ? kOctalDigitBits : kBinaryDigitBits);
    // Counted in steps of 3, the bits may pass the width: no writer reads beyond the value.
    return writeBinary(stream, bytes, bits > w ? w : bits);
}

template <class E>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::print(Stream& stream, bool const& value) const
{
    // This path inserts straight into the target and does not look at center; only the width, fill
    // and adjustment flags place the word.
    if (flags & std::ios_base::boolalpha) {
        manip(stream);
        stream << value;
        restore(stream);
        return stream;
    }
    return printInteger<bool, bool>(stream, value);
}

template <class E>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::print(Stream& stream, signed char const& value) const
{
    // Never a character: decimal as a 64-bit number.
    return printInteger<signed char, long long>(stream, value);
}

template <class E>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::print(Stream& stream, short const& value) const
{
    return printInteger<short, short>(stream, value);
}

template <class E>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::print(Stream& stream, int const& value) const
{
    return printInteger<int, int>(stream, value);
}

template <class E>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::print(Stream& stream, long long const& value) const
{
    return printInteger<long long, long long>(stream, value);
}

template <class E>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::print(Stream& stream, unsigned char const& value) const
{
    // Never a character: decimal as a 64-bit number.
    return printInteger<unsigned char, unsigned long long>(stream, value);
}

template <class E>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::print(Stream& stream, unsigned short const& value) const
{
    return printInteger<unsigned short, unsigned short>(stream, value);
}

template <class E>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::print(Stream& stream, unsigned int const& value) const
{
    return printInteger<unsigned int, unsigned int>(stream, value);
}

template <class E>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::print(Stream& stream,
                                                                   unsigned long long const& value) const
{
    return printInteger<unsigned long long, unsigned long long>(stream, value);
}

// On the wider streams the char goes through unsigned char first, so 0xE9 shows as 233 even where
// char is signed. The code follows the base flags: 'A' gives 65 in decimal and 41 in hexadecimal.
template <class E>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::print(Stream& stream, char const& value) const
{
    // The 8-bit stream writes the character; the wider ones its code.
    if constexpr (std::is_same_v<Unit, char>)
        return insertOnce(stream, value);
    else
        return insertOnce(stream, static_cast<unsigned int>(static_cast<unsigned char>(value)));
}

// Written as a number in all three encodings, including the one whose own unit is wchar_t: L'A'
// gives 65.
template <class E>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::print(Stream& stream, wchar_t const& value) const
{
    return insertOnce(stream, static_cast<unsigned int>(static_cast<std::uint32_t>(value)));
}

template <class E>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::print(Stream& stream, double const& value) const
{
    // Infinity and NaN are caught before any format is built, so the record's own texts appear in
    // place of the C library's spelling. They are padded like other texts, and showpos adds no
    // sign to them.
    if (std::isinf(value))
        return print(stream, infinityText);
    if (std::isnan(value))
        return print(stream, nanText);
    Unit format[kDoubleFormatUnits];
    std::size_t n = 0;
    format[n++] = Unit('%');
    if (flags & std::ios_base::showpos)
        format[n++] = Unit('+');
    if (flags & std::ios_base::showpoint)
        format[n++] = Unit('#');
    format[n++] = Unit('.');
    format[n++] = Unit('*');
    bool const upper = (flags & std::ios_base::uppercase) != 0;
    // With fixed and scientific both set, fixed wins. It needs no upper-case form, since that
    // differs only for infinity and NaN, which have already returned. With showpos, fixed and
    // precision 2, the format is "%+.*f" and 3.14159 becomes "+3.14".
    if (flags & std::ios_base::fixed)
        format[n++] = Unit('f');
    else if (flags & std::ios_base::scientific)
        format[n++] = Unit(upper ? 'E' : 'e');
    else
        format[n++] = Unit(upper ? 'G' : 'g');
    format[n] = 0;
    int const shown = precision < 0 ? kDefaultPrecision : precision;
    // The format carries no width, because the text overload does the padding. The temporary
    // string lives until the end of this statement, so its pointer stays valid throughout the
    // call.
    return print(stream, Xtl::format(format, shown, value).c_str());
}

// Uses the unformatted write, so the target's own width and fill do not affect the padding. One
// fill may take several units, hence a write for each; a count of 0 writes nothing.
template <class E>
void BasicFieldFormat<E>::putFill(Stream& stream, Unit const* units, std::size_t length, long long count) const
{
    for (long long i = 0; i < count; ++i)
        stream.write(units, static_cast<std::streamsize>(length));
}

template <class E>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::print(Stream& stream, Unit const* text) const
{
    // The length is in storage units, not characters: a UTF-8 text of one two-byte character
    // counts 2, and a width of 5 then adds 3 fills.
    long long const length = text == nullptr ? 0 : static_cast<long long>(E::Traits::length(text));
    Unit fillUnits[E::MAX_STORAGE];
    std::size_t fillLength = 0;
    long long pad = 0;
    // Compared as signed numbers, so a negative width means no padding. The fill is encoded only
    // when it is needed.
    if (static_cast<long long>(width) > length) {
        fillLength = static_cast<std::size_t>(
            E::toStorage(static_cast<wchar_t>(fill), fillUnits, fillUnits + E::MAX_STORAGE) - fillUnits);
        pad = static_cast<long long>(width) - length;
    }
    // Centring "abc" in a width of 8 leaves 5 fills: 2 before and 3 after, so an odd one goes to
    // the right.
    long long const before = center ? pad / 2 : (flags & std::ios_base::left) ? 0 : pad;
    putFill(stream, fillUnits, fillLength, before);
    // The stream's formatted insertion of a text; it refuses a null one.
    if (text == nullptr)
        stream.setstate(std::ios_base::badbit);
    else
        stream << text;
    putFill(stream, fillUnits, fillLength, pad - before);
    return stream;
}

template <class E>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::writeHex(Stream& stream, unsigned char const* bytes,
                                                                      unsigned long long bits) const
{
    Unit text[kHexBufferUnits];
    std::size_t n = 0;
    // The prefix becomes part of the text, so fills stand outside it. The uppercase flag below
    // changes the digits only: 31 gives 0x1F.
    if (flags & std::ios_base::showbase) {
        text[n++] = Unit('0');
        text[n++] = Unit('x');
    }
    Unit const* digits = HEX_CHARS[(flags & std::ios_base::uppercase) ? 1 : 0];
    // Works in whole bytes: 8 bits give index 0, 9 bits index 1 and 64 bits index 7. A count of 12
    // therefore covers two bytes, which is four digits when leading zeros are kept.
    std::size_t const top = static_cast<std::size_t>((writableBits(bits) - 1) / kBitsPerByte);
    std::size_t i = top;
    if (!leadingZeros) {
        // Stops at byte 0 even when it is zero, so the value 0 still gets one digit. For the int
        // 0x305, i falls from 3 to 1; that byte's high half is 0, so "3" is written alone and the
        // loop below adds "05".
        while (i > 0 && bytes[i] == 0)
            --i;
        if ((bytes[i] >> 4) == 0) {
            text[n++] = digits[bytes[i] & 0xF];
            // Must return here: i is unsigned, and stepping below 0 would wrap it to a huge index.
            if (i == 0) {
                text[n] = 0;
                return print(stream, text);
            }
            --i;
        }
    }
    // The end test sits inside the loop for the same reason: a condition of i >= 0 would always
    // hold for an unsigned index.
    for (;; --i) {
        text[n++] = digits[bytes[i] >> 4];
        text[n++] = digits[bytes[i] & 0xF];
        if (i == 0)
            break;
    }
    text[n] = 0;
    return print(stream, text);
}

template <class E>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::writeBinary(Stream& stream, unsigned char const* bytes,
                                                                         unsigned long long bits) const
{
    Unit text[kBinaryBufferUnits];
    std::size_t n = 0;
    unsigned long long i = writableBits(bits);
    bool skipping = !leadingZeros;
    while (i-- > 0) {
        unsigned const bit = (bytes[i / kBitsPerByte] >> (i % kBitsPerByte)) & 1u;
        // The i > 0 test keeps the last digit, so 0 prints as "0". With 8 bits, 5 gives "101", or
        // "00000101" when leading zeros are kept.
        if (skipping && bit == 0 && i > 0)
            continue;
        skipping = false;
        text[n++] = BIN_CHARS[bit];
    }
    if (flags & std::ios_base::showbase)
        text[n++] = Unit((flags & std::ios_base::uppercase) ? 'B' : 'b');
    text[n] = 0;
    return print(stream, text);
}

template <class E>
template <class T>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::writeOctal(Stream& stream, T value,
                                                                        unsigned long long bits) const
{
    StringStream<E> digits;
    if (flags & std::ios_base::showbase)
        digits << '0';
    if (leadingZeros) {
        // One zero for every three bits of the count that the value leaves empty.
        unsigned long long shifted = std::is_signed_v<T> ? static_cast<unsigned long long>(static_cast<long long>(value))
                                                         : static_cast<unsigned long long>(value);
        for (unsigned long long k = bits / kOctalDigitBits; k > 0; --k) {
            shifted >>= kOctalDigitBits;
            if (shifted == 0)
                digits << '0';
        }
    }
    // The base flag is removed because the base zero was already written by hand, ahead of the
    // leading zeros; left in, the stream could add another one between them and the digits. This
    // stream's width stays 0, so padding happens only once, in print.
    digits.flags((flags & ~(std::ios_base::basefield | std::ios_base::showbase)) | std::ios_base::oct);
    digits << octalInsertion(value);
    return print(stream, digits.str().c_str());
}

template <class E>
template <class T>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::insertOnce(Stream& stream, T value) const
{
    // Standard streams have no centre adjustment, so the value is first formatted on its own and
    // then padded as a text.
    if (center) {
        StringStream<E> text;
        manip(text);
        // manip has just set the record's width; without this reset the stream would pad the value
        // and leave nothing to centre. With it, 42 in a width of 7 becomes "42" with 2 fills
        // before and 3 after. No restore follows, as the string stream is thrown away and the next
        // manip overwrites the saved fields.
        text.width(0);
        text << value;
        return print(stream, text.str().c_str());
    }
    manip(stream);
    stream << value;
    restore(stream);
    return stream;
}

template <class E>
template <class T>
typename BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::writeDecimal(Stream& stream, T value) const
{
    return insertOnce(stream, value);
}

// Instantiating the struct does not instantiate its member templates. These two are public but
// defined only in this source, so each type that other sources use with them must be listed for
// the program to link.
#define TEXT_FIELD_FORMAT_MEMBERS(E, T)                                                                           \
    template BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::writeOctal<T>(Stream&, T, unsigned long long) const; \
    template BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::writeDecimal<T>(Stream&, T) const

// The 8-bit integers are listed for octal only, since their decimal digits go out as 64-bit
// numbers, which are already in the list.
#define TEXT_FIELD_FORMAT(E)                                                                                       \
    template struct BasicFieldFormat<E>;                                                                          \
    TEXT_FIELD_FORMAT_MEMBERS(E, bool);                                                                           \
    TEXT_FIELD_FORMAT_MEMBERS(E, short);                                                                          \
    TEXT_FIELD_FORMAT_MEMBERS(E, int);                                                                            \
    TEXT_FIELD_FORMAT_MEMBERS(E, long long);                                                                      \
    TEXT_FIELD_FORMAT_MEMBERS(E, unsigned short);                                                                 \
    TEXT_FIELD_FORMAT_MEMBERS(E, unsigned int);                                                                   \
    TEXT_FIELD_FORMAT_MEMBERS(E, unsigned long long);                                                             \
    template BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::writeOctal<signed char>(Stream&, signed char,        \
                                                                                       unsigned long long) const; \
    template BasicFieldFormat<E>::Stream& BasicFieldFormat<E>::writeOctal<unsigned char>(Stream&, unsigned char,    \
                                                                                         unsigned long long) const

// These match the extern template declarations in the header, which stop other sources from
// instantiating the struct themselves; a new encoding needs a line in both places. They come after
// all the member definitions because an explicit instantiation covers only members defined before
// it.
TEXT_FIELD_FORMAT(Lang::Platform::Utf8);
TEXT_FIELD_FORMAT(Lang::Platform::Utf16);
TEXT_FIELD_FORMAT(Lang::Platform::Utf32);

#undef TEXT_FIELD_FORMAT
#undef TEXT_FIELD_FORMAT_MEMBERS

} // namespace Text
