// cBitParser over random widths, positions and bit orders, each read
// checked against a bit-by-bit reading of the same stream.
//
// Input: a count byte n, then n steps of three bytes (width, type and bit
// order, position jump), then the data; the parser's capacity is the data's
// bit count less the low 3 bits of the count byte.
#include <limits>
#include <type_traits>
#include <vector>

#include "FuzzSupport.h"
#include "Shared/BitParser.h"

namespace {

// Stream bit n of data (Shared/BitFields.h).
bool Bit(const std::vector<std::uint8_t>& data, u32 n, bool lsbFirst)
{
    return (data[BitByteIndex(n)] & BitMask(n, lsbFirst)) != 0;
}

template <typename T>
void Step(cBitParser& parser, const std::vector<std::uint8_t>& data, unsigned int width)
{
    typedef std::make_unsigned_t<T> U;
    constexpr unsigned int typeBits = 8 * sizeof(T);
    const unsigned int before = parser.mBitPos;
    T out = static_cast<T>(0x5A);
    unsigned int code = parser.Get(width, out);
    if (width == 0 || width > typeBits) {
        FUZZ_CHECK(code == kBitInvalid);
    } else if (before >= parser.mBitCount || parser.mBitCount - before < width) {
        FUZZ_CHECK(code == kBitNotEnough);
    } else {
        FUZZ_CHECK(code == kBitOk);
    }
    if (code != kBitOk) {
        FUZZ_CHECK(parser.mBitPos == before);
        FUZZ_CHECK(out == static_cast<T>(0x5A));
        return;
    }
    FUZZ_CHECK(parser.mBitPos == before + width);

    unsigned long long field = 0;
    for (unsigned int k = 0; k < width; ++k)
        if (Bit(data, before + k, parser.mLsbFirst))
            field |= 1ull << (parser.mLsbFirst ? k : width - 1 - k);
    // Signed types (char among them) extend the field's top bit.
    unsigned long long expected = field;
    if (std::is_signed_v<T> || std::is_same_v<T, char>) {
        if (width < 64 && (field >> (width - 1)) != 0)
            expected |= ~0ull << width;
    }
    FUZZ_CHECK(static_cast<U>(out) == static_cast<U>(expected));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    std::uint8_t count = in.byte();
    std::vector<std::uint8_t> steps = in.bytes(3u * count);
    std::vector<std::uint8_t> bytes = in.rest();
    unsigned int bits = static_cast<unsigned int>(bytes.size() * 8);
    bits -= bits >= 8 ? (count & 7) : 0;

    cBitParser parser(bytes.empty() ? nullptr : bytes.data(), bits);
    for (std::size_t i = 0; i + 3 <= steps.size(); i += 3) {
        unsigned int width = steps[i] % 70;
        parser.mLsbFirst = (steps[i + 1] & 0x80) == 0;
        // Jumps stay inside the capacity or one step past it.
        parser.mBitPos = steps[i + 2] == 0 ? parser.mBitPos : (parser.mBitPos + steps[i + 2]) % (bits + 2);
        switch (steps[i + 1] & 7) {
        case 0: Step<char>(parser, bytes, width); break;
        case 1: Step<short>(parser, bytes, width); break;
        case 2: Step<long>(parser, bytes, width); break;
        case 3: Step<long long>(parser, bytes, width); break;
        case 4: Step<unsigned char>(parser, bytes, width); break;
        case 5: Step<unsigned short>(parser, bytes, width); break;
        case 6: Step<unsigned int>(parser, bytes, width); break;
        default: Step<unsigned long long>(parser, bytes, width); break;
        }
    }
    return 0;
}
