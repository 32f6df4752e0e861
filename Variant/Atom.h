// Lang::Atom, the tagged value: a type code and an eight-byte value slot.
//
//   offset 0   TypeCode code   (Lang/TypeCode.h; Empty -1, kinds 0..17)
//   offset 4   padding
//   offset 8   value slot, 8 bytes: the value from the slot's first byte at
//              its own width, every byte past it zero
//
// Rule: every store clears the whole slot first, and every read and write
// of the slot goes through memcpy at the kind's own width (a Bool is one
// byte, read as a byte and never as bool; Char8 is an unsigned byte and
// Char32 an unsigned 32-bit code whatever the signedness of char and
// wchar_t). Texts are C-heap copies owned by the Atom and may be absent (a
// null pointer); a BitBuffer Atom owns its own Bit::Buffer view, which
// shares the bit storage with the buffer it was copied from.
//
// Every numeric kind reserves a null value: the minimum of a signed kind,
// the maximum of an unsigned kind, 0 for characters, minus infinity for
// the floating kinds (NULL_FLOAT32, NULL_FLOAT64).
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "Lang/String.h"
#include "Lang/TypeCode.h"

namespace Bit {
class Buffer;
}

namespace Xtl {
template <class C>
class BasicOstream;
}

namespace Text {
template <class E>
struct BasicFieldFormat;
}

namespace Lang {

// Minus infinity (the base-10 logarithm of 0), constant-initialised.
extern float const NULL_FLOAT32;
extern double const NULL_FLOAT64;

// The number of value kinds (codes 0..17) and of dispatch indexes (Empty
// and the kinds).
inline constexpr unsigned int kKindCount = 18;
inline constexpr unsigned int kDispatchIndexCount = kKindCount + 1;

// How the slot holds a value read through operand type T (the template
// argument of the operator tables): the type stored, and the type the
// value is read as.
template <class T>
struct SlotTraits
{
    using Stored = T;
    using Value = T;
};
template <>
struct SlotTraits<bool>
{
    using Stored = unsigned char; // the byte; true when it is not 0
    using Value = bool;
};
template <>
struct SlotTraits<char>
{
    using Stored = unsigned char;
    using Value = unsigned char;
};
template <>
struct SlotTraits<wchar_t>
{
    using Stored = std::uint32_t;
    using Value = std::uint32_t;
};

class Atom
{
public:
    Atom() noexcept { clear(); }
    Atom(Atom const& other) : Atom() { set(other); }
    Atom(bool value) : Atom() { set(value); }
    Atom(signed char value) : Atom() { set(value); }
    Atom(short value) : Atom() { set(value); }
    Atom(int value) : Atom() { set(value); }
    Atom(long long value) : Atom() { set(value); }
    Atom(unsigned char value) : Atom() { set(value); }
    Atom(unsigned short value) : Atom() { set(value); }
    Atom(unsigned int value) : Atom() { set(value); }
    Atom(unsigned long long value) : Atom() { set(value); }
    Atom(char value) : Atom() { set(value); }
    Atom(wchar_t value) : Atom() { set(value); }
    Atom(float value) : Atom() { set(value); }
    Atom(double value) : Atom() { set(value); }
    Atom(long value) : Atom() { set(value); }
    Atom(unsigned long value) : Atom() { set(value); }
    Atom(char const* text) : Atom() { set(text); }
    Atom(unsigned short const* text) : Atom() { set(text); }
    Atom(wchar_t const* text) : Atom() { set(text); }
    Atom(Bit::Buffer const& buffer) : Atom() { set(buffer); }
    Atom& operator=(Atom const& other) { return set(other); }
    ~Atom() { release(); }

    Atom& set(bool const& value);
    Atom& set(signed char const& value);
    Atom& set(short const& value);
    Atom& set(int const& value);
    Atom& set(long long const& value);
    Atom& set(unsigned char const& value);
    Atom& set(unsigned short const& value); // Uint16, never Char16
    Atom& set(unsigned int const& value);
    Atom& set(unsigned long long const& value);
    Atom& set(char const& value);
    Atom& set(wchar_t const& value);
    Atom& set(float const& value);
    Atom& set(double const& value);
    // long and unsigned long (std::int64_t, std::size_t) are 64-bit here:
    // Int64 and Uint64.
    Atom& set(long const& value);
    Atom& set(unsigned long const& value);
    // A copy of the NUL-terminated text; a null pointer gives an absent text.
    Atom& set(char const* text);
    Atom& set(unsigned short const* text);
    Atom& set(wchar_t const* text);
    // A new view sharing the storage of the argument.
    Atom& set(Bit::Buffer const& buffer);
    // A copy of the other Atom; setting an Atom from itself does nothing.
    Atom& set(Atom const& other);

    TypeCode getTypeCode() const { return mCode; }
    // The row and column of the operator tables: code + 1 for the kinds,
    // 0 for Empty and any other code.
    unsigned int getDispatchIndex() const
    {
        unsigned int code = static_cast<unsigned int>(mCode);
        return code < kKindCount ? code + 1 : 0;
    }
    bool isNull() const;

    // The value read as each type: the value of a native kind (Uint16 and
    // Char16 for both 16-bit readers), the null value of the type for Empty,
    // else the reading of cast(native kind), whose Empty result reads as
    // the null value (asBool: false).
    bool asBool() const;
    signed char asInt8() const;
    short asInt16() const;
    int asInt32() const;
    long long asInt64() const;
    unsigned char asUint8() const;
    unsigned short asUint16() const;
    unsigned int asUint32() const;
    unsigned long long asUint64() const;
    char asChar8() const;
    unsigned short asChar16() const; // through cast(Char16), which gives Uint16
    wchar_t asChar32() const;
    float asFloat32() const;
    double asFloat64() const;
    // The text of the own string kind (absent: empty), empty for Empty, else
    // the text of cast(String8), cast(String16) or cast(String32).
    String asString8() const;
    StringUtf16 asString16() const;
    StringUtf32 asString32() const;
    // UTF-8 text: any string kind transcoded, every other kind through
    // cast(String8).
    String toString() const;
    // The value's bits: the slot's bytes at the kind's width, the bits a
    // text spells, the held buffer (shared), else a new empty buffer.
    Bit::Buffer asBitBuffer() const;

    // The value converted to the target kind (the Cast table); Empty for a
    // target outside the kinds.
    Atom cast(TypeCode target) const;

    // The Atom a text most plausibly denotes: Empty, Bool, one character,
    // the narrowest signed integer kind, Float64, else the text itself
    // (Variant/AtomParse.cpp).
    Atom& parse(String const& text);
    Atom& parse(StringUtf16 const& text);
    Atom& parse(StringUtf32 const& text);

    // The value written to a stream of each width, plainly or after the
    // label of its kind (Variant/AtomPrint.cpp).
    Xtl::BasicOstream<char>& print(Xtl::BasicOstream<char>& stream) const;
    Xtl::BasicOstream<unsigned short>& print(Xtl::BasicOstream<unsigned short>& stream) const;
    Xtl::BasicOstream<wchar_t>& print(Xtl::BasicOstream<wchar_t>& stream) const;
    Xtl::BasicOstream<char>& printDebug(Xtl::BasicOstream<char>& stream) const;
    Xtl::BasicOstream<unsigned short>& printDebug(Xtl::BasicOstream<unsigned short>& stream) const;
    Xtl::BasicOstream<wchar_t>& printDebug(Xtl::BasicOstream<wchar_t>& stream) const;

    // The value written by the field format's record to its stream, under
    // the record's settings; returns the record.
    Text::BasicFieldFormat<Platform::Utf8>& format(Text::BasicFieldFormat<Platform::Utf8>& record) const;
    Text::BasicFieldFormat<Platform::Utf16>& format(Text::BasicFieldFormat<Platform::Utf16>& record) const;
    Text::BasicFieldFormat<Platform::Utf32>& format(Text::BasicFieldFormat<Platform::Utf32>& record) const;

    // The value as a bit field of the buffer (Variant/AtomPack.cpp): the
    // bits written, 0 for Empty or a refusal of the buffer; a BitBuffer
    // throws Lang::Exception.
    unsigned int pack(Bit::Buffer& buffer, unsigned int position, unsigned int bits, unsigned int flags,
                      unsigned int width) const;
    // Replaces the value by a field of the given kind read from the buffer;
    // returns the reader's count. A type above 17 returns 0 and changes
    // nothing.
    unsigned int unpack(TypeCode type, Bit::Buffer const& buffer, unsigned int position, unsigned int bits,
                        unsigned int flags);

    bool operator!() const;
    Atom operator~() const;
    Atom operator-() const;
    Atom& operator++();
    Atom& operator--();
    Atom operator++(int);
    Atom operator--(int);

    // The slot read as operand type T, whatever the code (the operator
    // tables guarantee that they match).
    template <class T>
    typename SlotTraits<T>::Value get() const
    {
        using Stored = typename SlotTraits<T>::Stored;
        Stored stored;
        std::memcpy(&stored, mSlot, sizeof stored);
        if constexpr (std::is_same_v<T, bool>)
            return stored != 0;
        else
            return stored;
    }
    // The bit buffer of a BitBuffer Atom.
    Bit::Buffer const* getBitBuffer() const { return get<Bit::Buffer*>(); }

    // Makes the Atom the given code with a value held in the slot, stored
    // at the width of the value's type: for the kinds that no set overload
    // gives (Char16) and for the unpacking of bit fields. A text or
    // bit-buffer code throws std::invalid_argument and changes nothing: the
    // Atom would own the number as a pointer.
    template <class V>
        requires std::is_arithmetic_v<V>
    Atom& setValue(TypeCode code, V value)
    {
        if (code == String8 || code == String16 || code == String32 || code == BitBuffer)
            throw std::invalid_argument("Atom::setValue: a text or bit-buffer kind holds no number");
        release();
        store(code, value);
        return *this;
    }

private:
    friend struct AtomSlot;

    template <class E>
    Atom& parseText(Platform::BasicString<E> const& text);

    // Frees what the Atom owns and makes it Empty.
    void release() noexcept;
    // Exchanges the codes and slots of two Atoms (and so what they own).
    void swapValue(Atom& other) noexcept;
    void clear() noexcept
    {
        mCode = Empty;
        std::memset(mSlot, 0, sizeof mSlot);
    }
    // Clears the slot, then stores the code and the value at its width.
    template <class V>
    void store(TypeCode code, V value) noexcept
    {
        std::memset(mSlot, 0, sizeof mSlot);
        std::memcpy(mSlot, &value, sizeof value);
        mCode = code;
    }
    template <class C>
    Atom& setWideText(TypeCode code, C const* text);
    // Steps the value by delta (+1 or -1) in place.
    Atom& advance(int delta);

    TypeCode mCode;
    alignas(8) unsigned char mSlot[8];
};

// The unpackers' access to the slot: a value or an owned text block stored
// without a code, which the caller of the unpacker sets.
struct AtomSlot
{
    template <class V>
    static void store(Atom& atom, V value) noexcept
    {
        atom.store(atom.mCode, value);
    }
};

// atom_cast<T>(value): value put into a temporary Atom and read back as T
// by the matching reader (asString8 for Lang::String, asInt32 for int, ...).
namespace AtomCastDetail {

template <class T>
struct Reader;
#define LANG_ATOM_READER(Type, Member)                                                                         \
    template <>                                                                                                \
    struct Reader<Type>                                                                                        \
    {                                                                                                          \
        static Type read(Atom const& atom) { return static_cast<Type>(atom.Member()); }                        \
    }
LANG_ATOM_READER(bool, asBool);
LANG_ATOM_READER(signed char, asInt8);
LANG_ATOM_READER(short, asInt16);
LANG_ATOM_READER(int, asInt32);
LANG_ATOM_READER(long long, asInt64);
LANG_ATOM_READER(long, asInt64);
LANG_ATOM_READER(unsigned char, asUint8);
LANG_ATOM_READER(unsigned short, asUint16);
LANG_ATOM_READER(unsigned int, asUint32);
LANG_ATOM_READER(unsigned long long, asUint64);
LANG_ATOM_READER(unsigned long, asUint64);
LANG_ATOM_READER(char, asChar8);
LANG_ATOM_READER(wchar_t, asChar32);
LANG_ATOM_READER(float, asFloat32);
LANG_ATOM_READER(double, asFloat64);
LANG_ATOM_READER(String, asString8);
LANG_ATOM_READER(StringUtf16, asString16);
LANG_ATOM_READER(StringUtf32, asString32);
#undef LANG_ATOM_READER

} // namespace AtomCastDetail

template <class T, class V>
inline T atom_cast(V const& value)
{
    Atom const temporary(value);
    return AtomCastDetail::Reader<T>::read(temporary);
}

static_assert(sizeof(Atom) == 16 && alignof(Atom) == 8, "a 32-bit code and an aligned 8-byte slot");

} // namespace Lang
