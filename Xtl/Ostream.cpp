/*
 * Turns floating-point, integer, bool and pointer values into text under a stream's format flags,
 * appending to a NumberText. Floating-point flags are translated into a FloatSpec for appendFloat,
 * while the integer path writes sign or prefix and digits itself and also serves numeric bools.
 * The stream is only read: its width and fill are not applied here. The integer and bool forms
 * return an offset that separates the sign or prefix from the digits.
 */
#include "Xtl/Ostream.h"

#include <cstdint>

#include "Xtl/FloatText.h"

namespace Xtl {
namespace Private {
namespace {

// Fraction digits of the fixed and scientific forms when the stream's
// precision is negative (printf's default).
constexpr long long kDefaultPrecision = 6;
constexpr unsigned kDecimal = 10;
constexpr unsigned kOctal = 8;
constexpr unsigned kHexadecimal = 16;

} // namespace

void appendStreamDouble(NumberText& text, double value, std::ios_base const& format)
{
    std::ios_base::fmtflags const flags = format.flags();
    bool const fixed = (flags & std::ios_base::fixed) != 0;
    bool const scientific = (flags & std::ios_base::scientific) != 0;
    FloatSpec spec;
    if (!fixed && !scientific) {
        // Automatic: six significant digits whatever the precision.
        spec.conversion = 'g';
        spec.precision = -1;
    } else {
        // Scientific wins when both flags are set. A precision of 0 is kept; only a negative one
        // is replaced.
        spec.conversion = scientific ? 'e' : 'f';
        long long const precision = static_cast<long long>(format.precision());
        spec.precision = precision < 0 ? kDefaultPrecision : precision;
    }
    spec.upper = (flags & std::ios_base::uppercase) != 0;
    spec.plus = (flags & std::ios_base::showpos) != 0;
    spec.alternate = (flags & std::ios_base::showpoint) != 0;
    appendFloat(text, value, spec);
}

// In hexadecimal and octal, negative is ignored and the bits of magnitude are printed as passed.
// On an empty text, 255 with hex, showbase and uppercase gives "0XFF" and returns 2.
std::size_t appendStreamInteger(NumberText& text, unsigned long long magnitude, bool negative, bool signedType,
                                std::ios_base const& format)
{
    std::ios_base::fmtflags const flags = format.flags();
    std::ios_base::fmtflags const basefield = flags & std::ios_base::basefield;
    bool const upper = (flags & std::ios_base::uppercase) != 0;
    // Stays decimal when basefield holds no bit or a combination of them.
    unsigned base = kDecimal;
    if (basefield == std::ios_base::hex)
        base = kHexadecimal;
    else if (basefield == std::ios_base::oct)
        base = kOctal;

    if (base == kDecimal) {
        // Zero does get '+' here under showpos, unlike in signCharacter.
        if (negative)
            text.push('-');
        else if (signedType && (flags & std::ios_base::showpos))
            text.push('+');
    } else if ((flags & std::ios_base::showbase) && magnitude != 0) {
        if (base == kHexadecimal)
            text.append(upper ? "0X" : "0x", 2);
        else
            text.push('0');
    }
    std::size_t const internal = text.size();
    text.appendUnsigned(magnitude, base, upper, 1);
    return internal;
}

// A word has no sign or prefix, hence offset 0; a numeric bool counts as signed, so showpos gives
// "+1".
std::size_t appendStreamBool(NumberText& text, bool value, std::ios_base const& format)
{
    if (format.flags() & std::ios_base::boolalpha) {
        if (value)
            text.append("true", 4);
        else
            text.append("false", 5);
        return 0;
    }
    return appendStreamInteger(text, value ? 1 : 0, false, true, format);
}

void appendStreamPointer(NumberText& text, void const* pointer)
{
    std::uintptr_t const address = reinterpret_cast<std::uintptr_t>(pointer);
    // Null prints as a bare "0".
    if (address != 0)
        text.append("0x", 2);
    text.appendUnsigned(address, kHexadecimal, false, 1);
}

} // namespace Private
} // namespace Xtl
