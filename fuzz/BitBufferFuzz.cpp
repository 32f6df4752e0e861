// Bit::Buffer read from its text form in the three widths, written back in
// both forms, and unpacked at arbitrary positions, widths and flags. A
// buffer read from text holds whole bytes, so its hexadecimal text reads
// back as the same buffer.
//
// Input: a byte choosing the text width (modulo 3), a step count n, n steps
// of four bytes (position, width, flags, value type), then the text.
#include <string>
#include <vector>

#include "Bit/Buffer.h"
#include "FuzzSupport.h"

namespace {

constexpr unsigned kByteBits = 8;

template <class T>
void Unpack(Bit::Buffer const& buffer, unsigned position, unsigned bits, unsigned flags)
{
    T out{};
    unsigned n = buffer.unpack(out, position, bits, flags);
    unsigned length = buffer.getLength();
    FUZZ_CHECK(n <= bits);
    FUZZ_CHECK(n == 0 || (position < length && n <= length - position));
}

void Step(Bit::Buffer const& buffer, std::uint8_t const* step)
{
    unsigned length = buffer.getLength();
    unsigned position = length == 0 ? step[0] % 9 : step[0] % (length + 9);
    unsigned bits = step[1] % 70;
    unsigned flags = step[2] & 7;
    switch (step[3] % 8) {
    case 0: Unpack<unsigned char>(buffer, position, bits, flags); break;
    case 1: Unpack<unsigned short>(buffer, position, bits, flags); break;
    case 2: Unpack<unsigned int>(buffer, position, bits, flags); break;
    case 3: Unpack<unsigned long long>(buffer, position, bits, flags); break;
    case 4: Unpack<float>(buffer, position, bits, flags); break;
    case 5: Unpack<double>(buffer, position, bits, flags); break;
    default: {
        Bit::Buffer segment = buffer.getSegment(position, bits, (step[3] & 1) != 0);
        FUZZ_CHECK(segment.getLength() <= bits);
        (void)segment.toString(Bit::Buffer::Binary);
        break;
    }
    }
}

template <class C>
Bit::Buffer Read(std::vector<std::uint8_t> const& bytes)
{
    // One unit per byte, up to the first zero.
    std::vector<C> units;
    for (std::uint8_t b : bytes) {
        if (b == 0)
            break;
        units.push_back(static_cast<C>(b));
    }
    units.push_back(0);
    return Bit::Buffer::fromString(units.data());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    unsigned width = in.byte() % 3;
    std::vector<std::uint8_t> steps = in.bytes(4u * in.byte());
    std::vector<std::uint8_t> text = in.rest();
    Bit::Buffer buffer = width == 0 ? Read<char>(text) : width == 1 ? Read<unsigned short>(text) : Read<wchar_t>(text);
    FUZZ_CHECK(buffer.getLength() % kByteBits == 0);
    FUZZ_CHECK(buffer.getLength() / kByteBits <= text.size() + 1);

    Lang::String hex = buffer.toString(Bit::Buffer::Hexadecimal);
    Lang::String binary = buffer.toString(Bit::Buffer::Binary);
    FUZZ_CHECK(Bit::Buffer::fromString(hex.c_str()).toString(Bit::Buffer::Hexadecimal) == hex);
    // The binary text is written from bit 0 up but read most significant
    // digit first, so it reads back as the same number of bytes, each with
    // its bits reversed.
    if (buffer.getLength() >= kByteBits)
        FUZZ_CHECK(Bit::Buffer::fromString(binary.c_str()).getLength() == buffer.getLength());

    for (std::size_t i = 0; i + 4 <= steps.size(); i += 4)
        Step(buffer, steps.data() + i);
    return 0;
}
