// Text::stringToNumber in its three widths over arbitrary text. The end it
// reports lies inside the text (or keeps its old value for an Empty
// reading), and an ASCII text reads the same in every width.
//
// Input: one byte, bit 0 set giving the 16-bit form an end one unit short
// of the text's; then the text (NUL bytes cut the 8- and 32-bit scans).
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Xtl/NumberParser.h"

namespace {

struct Reading
{
    Text::NumberReading number;
    std::size_t consumed; // units, or npos for an end left alone
};

template <class C>
Reading Read(std::vector<C> const& units, std::size_t length)
{
    // units ends in a NUL; length is where the reading may end.
    C const* const begin = units.data();
    C const* const untouched = begin + units.size(); // not a position the parser gives
    C const* end = untouched;
    Text::NumberReading number = Text::stringToNumber(begin, begin + length, &end);
    if (end == untouched) {
        FUZZ_CHECK(number.type == Lang::Empty);
        return {number, std::string::npos};
    }
    FUZZ_CHECK(end >= begin && end <= begin + length);
    return {number, static_cast<std::size_t>(end - begin)};
}

template <class C>
std::vector<C> Widen(std::vector<std::uint8_t> const& bytes)
{
    std::vector<C> units(bytes.begin(), bytes.end());
    units.push_back(0);
    return units;
}

bool Same(Reading const& a, Reading const& b)
{
    return a.number.type == b.number.type && a.consumed == b.consumed &&
           (a.number.type == Lang::Empty || a.number.slot == b.number.slot);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    bool shortEnd = (in.byte() & 1) != 0;
    std::vector<std::uint8_t> bytes = in.rest();

    // The 8- and 32-bit forms read to the NUL whatever the end says.
    std::size_t toNul = std::strlen(reinterpret_cast<char const*>(Widen<char>(bytes).data()));
    Reading narrow = Read(Widen<char>(bytes), toNul);
    Reading wide = Read(Widen<wchar_t>(bytes), toNul);
    std::size_t utf16End = shortEnd && toNul > 0 ? toNul - 1 : toNul;
    Reading utf16 = Read(Widen<unsigned short>(bytes), utf16End);

    bool ascii = true;
    for (std::size_t i = 0; i < toNul; ++i)
        ascii = ascii && bytes[i] < 0x80;
    if (ascii) {
        FUZZ_CHECK(Same(narrow, wide));
        if (!shortEnd)
            FUZZ_CHECK(Same(narrow, utf16));
    }
    return 0;
}
