// The text form of a bit buffer: space-separated tokens of one byte each.
#include <cmath>
#include <cstdint>
#include <vector>

#include "Bit/Buffer.h"
#include "Lang/StringAlgorithms.h"
#include "Xtl/NumberParser.h"

namespace Bit {
namespace {

constexpr unsigned int kByteBits = 8;
// A first token of this many units chooses the binary notation.
constexpr std::size_t kBinaryTokenLength = 8;
// The byte of a token with nothing readable.
constexpr unsigned char kUnreadable = 0xFF;
constexpr char const kHexDigits[] = "0123456789ABCDEF";

// A double truncated toward zero to an unsigned 64-bit integer: negative
// numbers and NaN give 0, numbers beyond the range all ones.
std::uint64_t truncateToUnsigned(double value)
{
    constexpr double kTwoTo64 = 18446744073709551616.0;
    if (!(value >= 0.0))
        return 0;
    if (value >= kTwoTo64)
        return ~std::uint64_t(0);
    return static_cast<std::uint64_t>(value);
}

unsigned char byteOf(Text::NumberReading const& reading)
{
    switch (reading.type) {
    case Lang::Int64: return static_cast<unsigned char>(reading.slot);
    case Lang::Float64: return static_cast<unsigned char>(truncateToUnsigned(reading.asFloat64()));
    default: return kUnreadable;
    }
}

} // namespace

template <class C>
Buffer Buffer::readText(C const* text)
{
    typedef Lang::Platform::BasicString<std::conditional_t<
        sizeof(C) == 1, Lang::Platform::Utf8,
        std::conditional_t<sizeof(C) == 2, Lang::Platform::Utf16, Lang::Platform::Utf32>>>
        String;
    if (text == nullptr)
        return Buffer();
    // The tokens, empty ones included.
    std::vector<String> tokens;
    Lang::split(tokens, String(text), L' ');
    // No tokens, no bits; a first token as long as a byte in binary makes every
    // token binary, any other hexadecimal.
    if (tokens.empty())
        return Buffer();
    bool const binary = tokens.front().size() == kBinaryTokenLength;
    String const binarySuffix("b");
    String const hexPrefix("0x");
    // One byte per token.
    Buffer buffer;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        String const number = binary ? tokens[i] + binarySuffix : hexPrefix + tokens[i];
        unsigned char const byte = byteOf(Text::stringToNumber(number.c_str(), nullptr, nullptr));
        buffer.pack(byte, static_cast<unsigned int>(kByteBits * i), kByteBits, 0, kSameWidth);
    }
    return buffer;
}

Buffer Buffer::fromString(char const* text)
{
    return readText(text);
}

Buffer Buffer::fromString(unsigned short const* text)
{
    return readText(text);
}

Buffer Buffer::fromString(wchar_t const* text)
{
    return readText(text);
}

Lang::String Buffer::toString(Base base) const
{
    unsigned int const length = getLength();
    unsigned char const* bytes = getReadBits();
    std::string text;
    for (unsigned int k = 0; k * kByteBits < length; ++k) {
        if (k != 0)
            text += ' ';
        unsigned char const byte = bytes[k];
        if (base != Binary) {
            // The last byte whole, even when the view ends inside it.
            text += kHexDigits[byte >> 4];
            text += kHexDigits[byte & 0xF];
            continue;
        }
        // From bit 0 up, only the bits below the view's end.
        unsigned int const left = length - k * kByteBits;
        unsigned int const digits = left < kByteBits ? left : kByteBits;
        for (unsigned int b = 0; b < digits; ++b)
            text += ((byte >> b) & 1) != 0 ? '1' : '0';
    }
    return Lang::String(text.data(), text.size());
}

std::ostream& Buffer::print(std::ostream& stream) const
{
    Lang::String const text = toString((stream.flags() & std::ios_base::hex) != 0 ? Hexadecimal : Binary);
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    return stream;
}

} // namespace Bit
