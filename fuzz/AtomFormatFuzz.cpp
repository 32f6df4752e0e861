// printf over Atom arguments (Xtl::Private::formatv<Utf8>) over fuzzed
// formats and argument lists of every kind. Besides not crashing or reading
// out of bounds, the text stays within its bound: every byte of the format
// gives at most 4 bytes ("(empty)" for a two-byte "%d"), and each argument
// at most one conversion's text, whose width and precision are at most 4096.
//
// Input: one byte, the argument count (mod 9); per argument one kind byte
// (mod 20: the codes 0 to 17, then Empty, then an absent String8) and eight
// value bytes (the slot of a number, little-endian; the text of a string
// kind up to its first NUL; for a BitBuffer the first byte mod 57 gives the
// count of bits taken from the other seven); then the format, NUL bytes
// included.
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bit/Buffer.h"
#include "FuzzSupport.h"
#include "Xtl/AtomFormat/AtomFormat.h"

namespace {

constexpr unsigned kMaxArguments = 9;
constexpr unsigned kKindChoices = Lang::kKindCount + 2;
constexpr std::size_t kSlotBytes = 8;
constexpr unsigned kBitChoices = 57;

// Bytes of text a format byte can give, and one argument's conversion at most:
// a width or precision of 4096 and the longest number or text an argument gives.
constexpr std::size_t kBytesPerFormatByte = 4;
constexpr std::size_t kBytesPerArgument = 4096 + 512;

template <class T>
T slotAs(std::vector<std::uint8_t> const& slot)
{
    T value;
    std::memcpy(&value, slot.data(), sizeof value);
    return value;
}

template <class C>
std::vector<C> textOf(std::vector<std::uint8_t> const& slot)
{
    std::vector<C> units;
    for (std::uint8_t b : slot) {
        if (b == 0)
            break;
        units.push_back(static_cast<C>(b));
    }
    units.push_back(0);
    return units;
}

Lang::Atom argument(unsigned kind, std::vector<std::uint8_t> const& slot)
{
    using namespace Lang;
    Atom atom;
    switch (kind) {
    case Bool: atom.set(slotAs<unsigned char>(slot) != 0); break;
    case Int8: atom.setValue(Int8, slotAs<signed char>(slot)); break;
    case Int16: atom.setValue(Int16, slotAs<short>(slot)); break;
    case Int32: atom.setValue(Int32, slotAs<int>(slot)); break;
    case Int64: atom.setValue(Int64, slotAs<long long>(slot)); break;
    case Uint8: atom.setValue(Uint8, slotAs<unsigned char>(slot)); break;
    case Uint16: atom.setValue(Uint16, slotAs<unsigned short>(slot)); break;
    case Uint32: atom.setValue(Uint32, slotAs<unsigned int>(slot)); break;
    case Uint64: atom.setValue(Uint64, slotAs<unsigned long long>(slot)); break;
    case Char8: atom.setValue(Char8, slotAs<unsigned char>(slot)); break;
    case Char16: atom.setValue(Char16, slotAs<unsigned short>(slot)); break;
    case Char32: atom.setValue(Char32, slotAs<std::uint32_t>(slot)); break;
    case Float32: atom.setValue(Float32, slotAs<float>(slot)); break;
    case Float64: atom.setValue(Float64, slotAs<double>(slot)); break;
    case String8: atom.set(textOf<char>(slot).data()); break;
    case String16: atom.set(textOf<unsigned short>(slot).data()); break;
    case String32: atom.set(textOf<wchar_t>(slot).data()); break;
    case BitBuffer:
        atom.set(Bit::Buffer::copy(Lang::const_VoidPtr(slot.data() + 1), slot[0] % kBitChoices, 0));
        break;
    case Lang::kKindCount: break; // Empty
    default: atom.set(static_cast<char const*>(nullptr)); break;
    }
    return atom;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    std::vector<Lang::Atom> arguments;
    unsigned const count = in.byte() % kMaxArguments;
    for (unsigned i = 0; i < count; ++i) {
        unsigned const kind = in.byte() % kKindChoices;
        std::vector<std::uint8_t> slot = in.bytes(kSlotBytes);
        slot.resize(kSlotBytes, 0);
        arguments.push_back(argument(kind, slot));
    }
    std::vector<std::uint8_t> const bytes = in.rest();
    Lang::String const format(reinterpret_cast<char const*>(bytes.data()), bytes.size());
    try {
        Lang::String const text = Xtl::Private::formatv<Lang::Platform::Utf8>(format, arguments);
        FUZZ_CHECK(text.size() <= kBytesPerFormatByte * format.size() + kBytesPerArgument * arguments.size());
    } catch (std::invalid_argument const&) {
        // Malformed UTF-8 in a conversion, or a text argument that cannot be transcoded.
    } catch (std::range_error const&) {
        // A UTF-8 sequence cut off by the end of the format or of a text.
    }
    return 0;
}
