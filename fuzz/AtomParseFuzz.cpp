// Lang::Atom::parse over arbitrary text in its three widths, and
// Lang::Atom::unpack of every kind from the same bytes as a bit buffer.
// A parse gives one of the kinds of its width, a number inside the range
// of its kind and outside that of the narrower kinds, or the text itself;
// a unit that does not decode throws std::invalid_argument (a sequence cut
// by the end std::range_error) and leaves the Atom as it was. An ASCII text without NUL parses alike in the 16- and
// 32-bit widths. An unpack reads no more bits than the buffer holds.
//
// Input: one byte (the unpack's position, and its bits count as the next
// byte times 16, 0xFF standing for the natural count), then the text: its
// bytes as UTF-8, pairs of bytes as little-endian UTF-16 units, groups of
// four as UTF-32 units.
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bit/Buffer.h"
#include "FuzzSupport.h"
#include "Lang/String.h"
#include "Variant/Atom.h"

namespace {

constexpr long long kSentinel = 0x5EED;

template <class T>
bool inInner(long long v)
{
    return v > std::numeric_limits<T>::min() && v < std::numeric_limits<T>::max();
}

// The kinds a parse of the width may give and the number's range.
void CheckKind(Lang::Atom const& atom, Lang::TypeCode character, Lang::TypeCode text)
{
    Lang::TypeCode const code = atom.getTypeCode();
    switch (code) {
    case Lang::Empty:
    case Lang::Bool:
    case Lang::Float64:
        return;
    case Lang::Int8:
        FUZZ_CHECK(inInner<signed char>(atom.get<signed char>()));
        return;
    case Lang::Int16:
        FUZZ_CHECK(inInner<short>(atom.get<short>()) && !inInner<signed char>(atom.get<short>()));
        return;
    case Lang::Int32:
        FUZZ_CHECK(inInner<int>(atom.get<int>()) && !inInner<short>(atom.get<int>()));
        return;
    case Lang::Int64:
        FUZZ_CHECK(!inInner<int>(atom.get<long long>()));
        return;
    default:
        FUZZ_CHECK(code == character || code == text);
        return;
    }
}

// The parse of the text, or the sentinel Atom when a unit did not decode.
template <class S>
Lang::Atom Parse(S const& text, Lang::TypeCode character, Lang::TypeCode kind)
{
    Lang::Atom atom(kSentinel);
    try {
        atom.parse(text);
    } catch (std::invalid_argument const&) { // a unit that does not decode
        FUZZ_CHECK(atom.getTypeCode() == Lang::Int64 && atom.get<long long>() == kSentinel);
        return atom;
    } catch (std::range_error const&) { // a sequence cut by the text's end
        FUZZ_CHECK(atom.getTypeCode() == Lang::Int64 && atom.get<long long>() == kSentinel);
        return atom;
    }
    CheckKind(atom, character, kind);
    return atom;
}

template <class U>
std::vector<U> Units(std::vector<std::uint8_t> const& bytes)
{
    std::vector<U> units(bytes.size() / sizeof(U));
    for (std::size_t i = 0; i < units.size(); ++i) {
        unsigned long long u = 0;
        for (std::size_t b = 0; b < sizeof(U); ++b)
            u |= static_cast<unsigned long long>(bytes[i * sizeof(U) + b]) << (8 * b);
        units[i] = static_cast<U>(u);
    }
    return units;
}

void Unpack(std::vector<std::uint8_t> const& bytes, unsigned position, unsigned bits)
{
    if (bytes.empty())
        return;
    Bit::Buffer const buffer = Bit::Buffer::copy(bytes.data(), static_cast<unsigned>(bytes.size() * 8), 0);
    unsigned const length = buffer.getLength();
    for (unsigned type = 0; type < Lang::kKindCount; ++type) {
        Lang::Atom atom;
        unsigned const read = atom.unpack(static_cast<Lang::TypeCode>(type), buffer, position, bits, 0);
        if (type != Lang::BitBuffer)
            FUZZ_CHECK(read == 0 || (position < length && read <= length - position));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    unsigned const position = in.byte();
    std::uint8_t const count = in.byte();
    std::vector<std::uint8_t> const bytes = in.rest();
    Unpack(bytes, position, count == 0xFF ? 0xFFFFFFFFu : count * 16u);

    std::string const narrow(bytes.begin(), bytes.end());
    Parse(Lang::String(narrow.data(), narrow.size()), Lang::Char8, Lang::String8);

    std::vector<unsigned short> const units16 = Units<unsigned short>(bytes);
    Lang::StringUtf16 text16;
    text16.assign(units16.data(), units16.size());
    Parse(text16, Lang::Uint16, Lang::String16);

    std::vector<std::uint32_t> const units32 = Units<std::uint32_t>(bytes);
    std::vector<wchar_t> const wide(units32.begin(), units32.end());
    Lang::StringUtf32 text32;
    text32.assign(wide.data(), wide.size());
    Parse(text32, Lang::Char32, Lang::String32);

    // The same ASCII text in the two wider forms.
    bool ascii = true;
    for (std::uint8_t const b : bytes)
        ascii = ascii && b != 0 && b < 0x80;
    if (ascii) {
        std::vector<unsigned short> const a16(bytes.begin(), bytes.end());
        std::vector<wchar_t> const a32(bytes.begin(), bytes.end());
        Lang::StringUtf16 s16;
        s16.assign(a16.data(), a16.size());
        Lang::StringUtf32 s32;
        s32.assign(a32.data(), a32.size());
        Lang::Atom const p16 = Parse(s16, Lang::Uint16, Lang::String16);
        Lang::Atom const p32 = Parse(s32, Lang::Char32, Lang::String32);
        Lang::TypeCode const k16 = p16.getTypeCode();
        Lang::TypeCode const k32 = p32.getTypeCode();
        if (k16 == Lang::Uint16)
            FUZZ_CHECK(k32 == Lang::Char32 && p16.get<unsigned short>() == p32.get<unsigned int>());
        else if (k16 == Lang::String16)
            FUZZ_CHECK(k32 == Lang::String32 && p16.toString() == p32.toString());
        else
            FUZZ_CHECK(k16 == k32 && p16.toString() == p32.toString());
    }
    return 0;
}
