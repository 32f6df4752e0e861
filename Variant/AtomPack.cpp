// Packing of Atoms into bit fields of a Bit::Buffer and unpacking from them,
// each through a constant table of per-kind functions:
//
//   packers    dispatch index 0..18   Empty never reached, BitBuffer throws
//   unpackers  type code 0..17        read into the slot at the field's own
//                                     width; the caller sets the code
//
// A field read from a file is outside input: a text unpacker sizes its block
// from the bits the buffer holds past the position (in 64-bit arithmetic),
// never from the requested count alone. A Bool unpacked from a byte other
// than 0 or 1 keeps that byte in the slot and reads as true.
#include <cstdlib>

#include "Bit/Buffer.h"
#include "Lang/Throw.h"
#include "Variant/Atom.h"

namespace Lang {

namespace {

constexpr char const* kSource = "Variant/Atom";
// The fixed line number that the location text of this file's throw
// carries: a frozen value, never to be updated to this source's own line.
constexpr int kInvalidPackLine = 1625;

// The bits count that stands for the value's natural width.
constexpr unsigned int kNaturalWidth = 0xFFFFFFFF;
constexpr unsigned int kByteBits = 8;

using Packer = unsigned int (*)(Atom const&, Bit::Buffer*, unsigned int, unsigned int, unsigned int, unsigned int);
using Unpacker = unsigned int (*)(Atom&, Bit::Buffer const*, unsigned int, unsigned int, unsigned int);

unsigned int invalidPack(Atom const&, Bit::Buffer*, unsigned int, unsigned int, unsigned int, unsigned int)
{
    LANG_THROW(kSource, kInvalidPackLine, Lang::Exception("Attempted to pack invalid Atom"));
}

// Per operand type: the Bit::Buffer overload's value type and the width a
// bits count of 0xFFFFFFFF becomes (0: a text, passed unchanged).
template <class T>
struct PackTraits;
#define LANG_PACK_TRAITS(Type, Field, Natural)                                                                  \
    template <>                                                                                                \
    struct PackTraits<Type>                                                                                    \
    {                                                                                                          \
        typedef Field Value;                                                                                   \
        static constexpr unsigned int kNatural = Natural;                                                      \
    }
// Bool and Char8 are written in 8-bit units, the width their unpacker
// reads: in the MSB unit order the unit decides where each bit lies.
LANG_PACK_TRAITS(bool, unsigned char, 8);
LANG_PACK_TRAITS(signed char, unsigned char, 8);
LANG_PACK_TRAITS(unsigned char, unsigned char, 8);
LANG_PACK_TRAITS(short, unsigned short, 16);
LANG_PACK_TRAITS(unsigned short, unsigned short, 16);
LANG_PACK_TRAITS(int, unsigned int, 32);
LANG_PACK_TRAITS(unsigned int, unsigned int, 32);
LANG_PACK_TRAITS(char, unsigned char, 8);
LANG_PACK_TRAITS(wchar_t, unsigned int, 32);
LANG_PACK_TRAITS(long long, unsigned long long, 64);
LANG_PACK_TRAITS(unsigned long long, unsigned long long, 64);
LANG_PACK_TRAITS(float, float, 32);
LANG_PACK_TRAITS(double, double, 64);
LANG_PACK_TRAITS(char*, char const*, 0);
LANG_PACK_TRAITS(unsigned short*, unsigned short const*, 0);
LANG_PACK_TRAITS(wchar_t*, wchar_t const*, 0);
#undef LANG_PACK_TRAITS

} // namespace

// The slot's value (a Bool as 0 or 1, a character as its code, a text as
// its pointer) written through the buffer overload of its width.
template <class T>
unsigned int pack(Atom const& atom, Bit::Buffer* buffer, unsigned int position, unsigned int bits,
                  unsigned int flags, unsigned int width)
{
    typedef PackTraits<T> Traits;
    if (Traits::kNatural != 0 && bits == kNaturalWidth)
        bits = Traits::kNatural;
    typename Traits::Value const value = static_cast<typename Traits::Value>(atom.get<T>());
    return buffer->pack(value, position, bits, flags, width);
}

// A numeric field read at its own width straight into the slot; the
// buffer's reader zeroes the value first, so a read of 0 bits leaves a
// zero slot.
template <class T>
unsigned int unpack(Atom& atom, Bit::Buffer const* buffer, unsigned int position, unsigned int bits,
                    unsigned int flags)
{
    typedef typename PackTraits<T>::Value Field;
    Field value = 0;
    unsigned int const read = buffer->unpack(value, position, bits, flags);
    AtomSlot::store(atom, value);
    return read;
}

namespace {

// A text field: the count (asked of the reader for 0xFFFFFFFF), cut to the
// bits present past the position, sizes a zeroed block of
// (bits + 7) / 8 + 1 units; the Atom owns the block once a count is read.
template <class C>
unsigned int unpackText(Atom& atom, Bit::Buffer const* buffer, unsigned int position, unsigned int bits,
                        unsigned int flags)
{
    if (bits == kNaturalWidth)
        bits = buffer->unpack(static_cast<C*>(nullptr), position, bits, flags);
    unsigned long long const length = buffer->getLength();
    unsigned long long const present = position < length ? length - position : 0;
    unsigned long long const wanted = bits < present ? bits : present;
    unsigned long long const units = (wanted + kByteBits - 1) / kByteBits + 1;
    auto* block = static_cast<C*>(std::calloc(units, sizeof(C)));
    if (block == nullptr)
        return 0;
    unsigned int const read = buffer->unpack(block, position, bits, flags);
    if (read == 0) {
        std::free(block);
        return 0;
    }
    AtomSlot::store(atom, block);
    return read;
}

} // namespace

template <>
unsigned int unpack<char*>(Atom& atom, Bit::Buffer const* buffer, unsigned int position, unsigned int bits,
                           unsigned int flags)
{
    return unpackText<char>(atom, buffer, position, bits, flags);
}

template <>
unsigned int unpack<unsigned short*>(Atom& atom, Bit::Buffer const* buffer, unsigned int position,
                                     unsigned int bits, unsigned int flags)
{
    return unpackText<unsigned short>(atom, buffer, position, bits, flags);
}

template <>
unsigned int unpack<wchar_t*>(Atom& atom, Bit::Buffer const* buffer, unsigned int position, unsigned int bits,
                              unsigned int flags)
{
    return unpackText<wchar_t>(atom, buffer, position, bits, flags);
}

// A view sharing the buffer's storage; the result is the requested count,
// not the segment's length.
unsigned int unpackBitBuffer(Atom& atom, Bit::Buffer const* buffer, unsigned int position, unsigned int bits,
                             unsigned int)
{
    atom.set(buffer->getSegment(position, bits, true));
    return bits;
}

namespace {

// By dispatch index: Empty, then the kinds in code order.
constexpr Packer kPackers[kDispatchIndexCount] = {
    invalidPack,                   // Empty (never reached)
    pack<bool>,                    // Bool
    pack<signed char>,             // Int8
    pack<short>,                   // Int16
    pack<int>,                     // Int32
    pack<long long>,               // Int64
    pack<unsigned char>,           // Uint8
    pack<unsigned short>,          // Uint16
    pack<unsigned int>,            // Uint32
    pack<unsigned long long>,      // Uint64
    pack<char>,                    // Char8
    pack<unsigned short>,          // Char16
    pack<float>,                   // Float32
    pack<double>,                  // Float64
    pack<char*>,                   // String8
    pack<unsigned short*>,         // String16
    invalidPack,                   // BitBuffer
    pack<wchar_t>,                 // Char32
    pack<wchar_t*>,                // String32
};

// By type code.
constexpr Unpacker kUnpackers[kKindCount] = {
    unpack<signed char>,        // Bool
    unpack<signed char>,        // Int8
    unpack<short>,              // Int16
    unpack<int>,                // Int32
    unpack<long long>,          // Int64
    unpack<unsigned char>,      // Uint8
    unpack<unsigned short>,     // Uint16
    unpack<unsigned int>,       // Uint32
    unpack<unsigned long long>, // Uint64
    unpack<signed char>,        // Char8
    unpack<unsigned short>,     // Char16
    unpack<float>,              // Float32
    unpack<double>,             // Float64
    unpack<char*>,              // String8
    unpack<unsigned short*>,    // String16
    unpackBitBuffer,            // BitBuffer
    unpack<unsigned int>,       // Char32
    unpack<wchar_t*>,           // String32
};

} // namespace

unsigned int Atom::pack(Bit::Buffer& buffer, unsigned int position, unsigned int bits, unsigned int flags,
                        unsigned int width) const
{
    // Empty and codes outside the kinds write nothing.
    if (static_cast<unsigned int>(mCode) >= kKindCount)
        return 0;
    // The packer of the kind.
    return kPackers[getDispatchIndex()](*this, &buffer, position, bits, flags, width);
}

unsigned int Atom::unpack(TypeCode type, Bit::Buffer const& buffer, unsigned int position, unsigned int bits,
                          unsigned int flags)
{
    // A type outside the kinds changes nothing.
    unsigned int const code = static_cast<unsigned int>(type);
    if (code >= kKindCount)
        return 0;
    // The unpacker of the type fills a new, Empty Atom, which then
    // takes the old value's place: the buffer may be this Atom's own, so
    // the old value goes only after the field has been read.
    Atom field;
    unsigned int const read = kUnpackers[code](field, &buffer, position, bits, flags);
    // A field was read: the Atom is of the type (Char16 only here).
    if (read != 0)
        field.mCode = type;
    swapValue(field);
    return read;
}

} // namespace Lang
