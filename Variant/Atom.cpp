/*
 * Implements how the tagged value is written, copied, freed, tested and stepped. The simple
 * setters free the old content through release and then write code and value together through
 * store; the code alone decides whether the slot is treated as an owned pointer, so the two must
 * not disagree. Setters that allocate make their copy before the old content goes, while copying
 * from another Atom releases first and relies on a self test. The unary operators switch on the
 * code and compute integers unsigned, so results wrap. A new kind that owns memory needs a case in
 * both release and the Atom copy.
 */
#include "Variant/Atom.h"

#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

#include "Bit/Buffer.h"

namespace Lang {

// Constant initialisation makes both values usable by static constructors in other sources,
// whatever their order. isNull compares with == against them, which works because infinity, unlike
// NaN, equals itself.
constinit float const NULL_FLOAT32 = -std::numeric_limits<float>::infinity();
constinit double const NULL_FLOAT64 = -std::numeric_limits<double>::infinity();

namespace {

// The sign bits of the two floating formats.
constexpr std::uint32_t kFloat32SignBit = 0x80000000u;
constexpr std::uint64_t kFloat64SignBit = 0x8000000000000000ull;
constexpr unsigned char kBoolBit = 1;

// Counts the units before the terminator, so the text must be non-null and terminated; setWideText
// tests for null first.
template <class C>
std::size_t textLength(C const* text)
{
    std::size_t units = 0;
    while (text[units] != 0)
        ++units;
    return units;
}

// Adds delta (1 or all ones) to the unsigned value of width U, wrapping.
template <class U>
U wrapAdd(U value, U delta)
{
    // Narrow operands are promoted to int, so the cast is what cuts the sum back to U: for 8 bits,
    // 5 + 255 = 260 becomes 4, a step of -1.
    return static_cast<U>(value + delta);
}

} // namespace

Atom& Atom::set(bool const& value)
{
    // Must come before store, which overwrites the slot: an owned pointer still there would be
    // lost and its memory leaked.
    release();
    store(Bool, static_cast<unsigned char>(value ? 1 : 0));
    return *this;
}

Atom& Atom::set(signed char const& value)
{
    release();
    store(Int8, value);
    return *this;
}

Atom& Atom::set(short const& value)
{
    release();
    store(Int16, value);
    return *this;
}

Atom& Atom::set(int const& value)
{
    release();
    store(Int32, value);
    return *this;
}

Atom& Atom::set(long long const& value)
{
    release();
    store(Int64, value);
    return *this;
}

Atom& Atom::set(unsigned char const& value)
{
    release();
    store(Uint8, value);
    return *this;
}

Atom& Atom::set(unsigned short const& value)
{
    release();
    store(Uint16, value);
    return *this;
}

Atom& Atom::set(unsigned int const& value)
{
    release();
    store(Uint32, value);
    return *this;
}

Atom& Atom::set(unsigned long long const& value)
{
    release();
    store(Uint64, value);
    return *this;
}

Atom& Atom::set(char const& value)
{
    release();
    // Through unsigned char, so that a negative char such as -23 is held as the code 233 on every
    // platform.
    store(Char8, static_cast<unsigned char>(value));
    return *this;
}

Atom& Atom::set(wchar_t const& value)
{
    release();
    store(Char32, static_cast<std::uint32_t>(value));
    return *this;
}

Atom& Atom::set(float const& value)
{
    release();
    store(Float32, value);
    return *this;
}

Atom& Atom::set(double const& value)
{
    release();
    store(Float64, value);
    return *this;
}

Atom& Atom::set(long const& value)
{
    return set(static_cast<long long>(value));
}

Atom& Atom::set(unsigned long const& value)
{
    return set(static_cast<unsigned long long>(value));
}

// The text setters copy before they release: the text may be the Atom's own.
Atom& Atom::set(char const* text)
{
    // A copy that cannot be made leaves an absent text.
    char* const copy = text == nullptr ? nullptr : strdup(text);
    release();
    store(String8, copy);
    return *this;
}

// Shared by the 16-bit and 32-bit texts. The unit count includes the terminator, so "ab" takes
// three units and memcpy brings the terminating zero along. A null text skips the allocation and
// is stored as a null pointer without an error.
template <class C>
Atom& Atom::setWideText(TypeCode code, C const* text)
{
    C* copy = nullptr;
    if (text != nullptr) {
        std::size_t const units = textLength(text) + 1;
        copy = static_cast<C*>(std::calloc(units, sizeof(C)));
        if (copy != nullptr)
            std::memcpy(copy, text, units * sizeof(C));
    }
    release();
    // Stored even when the allocation failed, so that the exception leaves a consistent Atom whose
    // null pointer release can pass to free.
    store(code, copy);
    if (text != nullptr && copy == nullptr)
        throw std::bad_alloc(); // the Atom stays an absent text of the kind
    return *this;
}

Atom& Atom::set(unsigned short const* text)
{
    return setWideText(String16, text);
}

Atom& Atom::set(wchar_t const* text)
{
    return setWideText(String32, text);
}

Atom& Atom::set(Bit::Buffer const& buffer)
{
    // The new view first: the buffer may be the Atom's own.
    Bit::Buffer* const copy = new Bit::Buffer(buffer);
    release();
    store(BitBuffer, copy);
    return *this;
}

Atom& Atom::set(Atom const& other)
{
    // Without this test release would free the text or buffer that is about to be copied.
    if (&other == this)
        return *this;
    release();
    try {
        // Owning kinds go back through their own setter for a separate copy; copying the slot's
        // bytes would leave two Atoms freeing one pointer. An absent text stays absent, with its
        // kind kept.
        switch (other.mCode) {
        case String8:
            set(other.get<char*>());
            break;
        case String16:
            set(other.get<unsigned short*>());
            break;
        case String32:
            set(other.get<wchar_t*>());
            break;
        case BitBuffer:
            set(*other.getBitBuffer());
            break;
        default:
            // These kinds own nothing, so the raw slot is the whole value. Until the code is
            // assigned below, this Atom still counts as Empty.
            std::memcpy(mSlot, other.mSlot, sizeof mSlot);
            break;
        }
    } catch (...) {
        release(); // a copy that could not be made leaves the Atom Empty
        throw;
    }
    // The code last, after the value.
    mCode = other.mCode;
    return *this;
}

// Ownership moves with the pointer bytes, so nothing is allocated or freed and the exchange cannot
// fail. unpack uses it to install the new field; the old value then dies with the local Atom.
void Atom::swapValue(Atom& other) noexcept
{
    std::swap(mCode, other.mCode);
    unsigned char slot[sizeof mSlot];
    std::memcpy(slot, mSlot, sizeof slot);
    std::memcpy(mSlot, other.mSlot, sizeof mSlot);
    std::memcpy(other.mSlot, slot, sizeof slot);
}

void Atom::release() noexcept
{
    switch (mCode) {
    case String8:
    case String16:
    case String32:
        // Text blocks come from strdup or calloc, hence free, which accepts the null pointer of an
        // absent text. The buffer view comes from new, hence delete.
        std::free(get<void*>());
        break;
    case BitBuffer:
        delete get<Bit::Buffer*>();
        break;
    default:
        break;
    }
    // Leaves the code Empty, so a second release finds nothing to free.
    clear();
}

// The reserved values cannot be told from ordinary data: a Uint8 of 255 or an Int8 of -128 reads
// as null, while 0 in either does not. NaN and plus infinity are not null. A text is null when
// absent or when its first unit is zero.
bool Atom::isNull() const
{
    switch (mCode) {
    case Empty:
        return true;
    case Int8:
        return get<signed char>() == std::numeric_limits<signed char>::min();
    case Int16:
        return get<short>() == std::numeric_limits<short>::min();
    case Int32:
        return get<int>() == std::numeric_limits<int>::min();
    case Int64:
        return get<long long>() == std::numeric_limits<long long>::min();
    case Uint8:
        return get<unsigned char>() == std::numeric_limits<unsigned char>::max();
    case Uint16:
        return get<unsigned short>() == std::numeric_limits<unsigned short>::max();
    case Uint32:
        return get<unsigned int>() == std::numeric_limits<unsigned int>::max();
    case Uint64:
        return get<unsigned long long>() == std::numeric_limits<unsigned long long>::max();
    case Char8:
        return get<char>() == 0;
    case Char16:
        return get<unsigned short>() == 0;
    case Char32:
        return get<wchar_t>() == 0;
    case Float32:
        return get<float>() == NULL_FLOAT32;
    case Float64:
        return get<double>() == NULL_FLOAT64;
    case String8: {
        char const* text = get<char*>();
        return text == nullptr || text[0] == 0;
    }
    case String16: {
        unsigned short const* text = get<unsigned short*>();
        return text == nullptr || text[0] == 0;
    }
    case String32: {
        wchar_t const* text = get<wchar_t*>();
        return text == nullptr || text[0] == 0;
    }
    default: // Bool, BitBuffer and codes outside the kinds
        return false;
    }
}

// Tests for zero, not for null: an Int32 of 0 gives true here though isNull gives false, and the
// Int32 minimum does the reverse. Signed and unsigned kinds share a case because only zero bits
// matter. Negative zero gives true, NaN gives false.
bool Atom::operator!() const
{
    switch (mCode) {
    case Empty:
        return true;
    case Bool:
    case Int8:
    case Uint8:
    case Char8:
        return get<unsigned char>() == 0;
    case Int16:
    case Uint16:
    case Char16:
        return get<unsigned short>() == 0;
    case Int32:
    case Uint32:
    case Char32:
        return get<unsigned int>() == 0;
    case Int64:
    case Uint64:
        return get<unsigned long long>() == 0;
    case Float32:
        return get<float>() == 0.0f;
    case Float64:
        return get<double>() == 0.0;
    case String8:
    case String16:
    case String32:
        return isNull();
    case BitBuffer:
        return getBitBuffer()->getLength() == 0;
    default:
        return false;
    }
}

Atom Atom::operator~() const
{
    Atom result;
    switch (mCode) {
    case Bool:
        // Flips only the lowest bit, since a full complement of 1 would be 254, which still reads
        // as true.
        result.store(Bool, static_cast<unsigned char>(get<unsigned char>() ^ kBoolBit));
        break;
    case Int8:
    case Uint8:
    case Char8:
        // The byte is widened before the complement, so a Uint8 of 5 gives the Int32 -6.
        result.store(Int32, static_cast<int>(~static_cast<unsigned int>(get<unsigned char>())));
        break;
    case Int16:
    case Uint16:
    case Char16:
        result.store(Int32, static_cast<int>(~static_cast<unsigned int>(get<unsigned short>())));
        break;
    case Int32:
    case Uint32:
    case Char32:
        result.store(Uint32, ~get<unsigned int>());
        break;
    case Int64:
    case Uint64:
        result.store(Uint64, ~get<unsigned long long>());
        break;
    default: // Empty, the floating, text and bit-buffer kinds, other codes
        result.set(*this);
        break;
    }
    return result;
}

// Subtracting from an unsigned zero avoids signed overflow: the Int32 minimum wraps to itself.
// Kinds narrower than 32 bits widen to Int32, so a Uint8 of 200 gives -200 and an Int8 of -128
// gives 128.
Atom Atom::operator-() const
{
    Atom result;
    switch (mCode) {
    case Bool:
    case Uint8:
    case Char8:
        result.store(Int32, static_cast<int>(0u - get<unsigned char>()));
        break;
    case Uint16:
    case Char16:
        result.store(Int32, static_cast<int>(0u - get<unsigned short>()));
        break;
    case Int8:
        // Read as signed char first to extend the sign: -5 becomes 0xFFFFFFFB, and zero minus that
        // is 5.
        result.store(Int32, static_cast<int>(0u - static_cast<unsigned int>(get<signed char>())));
        break;
    case Int16:
        result.store(Int32, static_cast<int>(0u - static_cast<unsigned int>(get<short>())));
        break;
    case Int32:
        result.store(Int32, static_cast<int>(0u - get<unsigned int>()));
        break;
    case Int64:
        result.store(Int64, static_cast<long long>(0ull - get<unsigned long long>()));
        break;
    case Uint32:
    case Char32:
        result.store(Uint32, 0u - get<unsigned int>());
        break;
    case Uint64:
        result.store(Uint64, 0ull - get<unsigned long long>());
        break;
    case Float32:
        // The sign bit flipped, for zeros and NaNs too.
        result.store(Float32, get<std::uint32_t>() ^ kFloat32SignBit);
        break;
    case Float64:
        // The integer has the width of a double, so store writes the same eight bytes under the
        // floating code. The null value, minus infinity, turns into plus infinity.
        result.store(Float64, get<std::uint64_t>() ^ kFloat64SignBit);
        break;
    default: // Empty, the text and bit-buffer kinds, other codes
        result.set(*this);
        break;
    }
    return result;
}

// Keeps the kind, unlike the unary minus. Stepping can reach or leave a reserved value: an Int8 of
// 127 plus 1 wraps to -128, which isNull reports as null.
Atom& Atom::advance(int delta)
{
    // +1 or -1 as an unsigned number of each width: the step wraps there.
    std::uint64_t unsignedDelta = delta > 0 ? 1u : ~0ull;
    switch (mCode) {
    case Bool: // the lowest bit flips either way
        store(Bool, static_cast<unsigned char>(get<unsigned char>() ^ kBoolBit));
        break;
    case Int8:
    case Uint8:
    case Char8:
        store(mCode, wrapAdd(get<std::uint8_t>(), static_cast<std::uint8_t>(unsignedDelta)));
        break;
    case Int16:
    case Uint16:
    case Char16:
        store(mCode, wrapAdd(get<std::uint16_t>(), static_cast<std::uint16_t>(unsignedDelta)));
        break;
    case Int32:
    case Uint32:
    case Char32:
        store(mCode, wrapAdd(get<std::uint32_t>(), static_cast<std::uint32_t>(unsignedDelta)));
        break;
    case Int64:
    case Uint64:
        store(mCode, wrapAdd(get<std::uint64_t>(), unsignedDelta));
        break;
    case Float32:
        // Ordinary float rounding applies: 16777216 plus 1 stays 16777216, and infinities do not
        // move.
        store(Float32, get<float>() + static_cast<float>(delta));
        break;
    case Float64:
        store(Float64, get<double>() + static_cast<double>(delta));
        break;
    default: // Empty, the text and bit-buffer kinds, other codes
        break;
    }
    return *this;
}

Atom& Atom::operator++()
{
    return advance(1);
}

Atom& Atom::operator--()
{
    return advance(-1);
}

Atom Atom::operator++(int)
{
    // A full copy taken before the step; for a text or buffer it allocates, although advance then
    // changes nothing.
    Atom before(*this);
    ++*this;
    return before;
}

Atom Atom::operator--(int)
{
    Atom before(*this);
    --*this;
    return before;
}

} // namespace Lang
