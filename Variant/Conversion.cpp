// The readers of Lang::Atom and Atom::cast, which turn a value of one kind
// into another through the Cast table (Variant/Dispatch/CastRules.h).
#include <limits>

#include "Bit/Buffer.h"
#include "Variant/BinaryDispatch.h"

namespace Lang {

namespace {

// Bits of the value slot that asBitBuffer copies, per width of a kind.
constexpr unsigned int kBits8 = 8;
constexpr unsigned int kBits16 = 16;
constexpr unsigned int kBits32 = 32;
constexpr unsigned int kBits64 = 64;

bool isTextKind(TypeCode code)
{
    return code == String8 || code == String16 || code == String32;
}

// A present text Atom of the kind (String8, String16 or String32) holding
// the UTF-8 text, transcoded where the kind is wider.
Atom textAtom(TypeCode kind, String const& text)
{
    switch (kind) {
    case String16:
        return Atom(StringUtf16(text).c_str());
    case String32:
        return Atom(StringUtf32(text).c_str());
    default:
        return Atom(text.c_str());
    }
}

// The result of casting Empty (or a code outside the kinds) to a kind.
Atom nullValueOf(TypeCode target)
{
    Atom result;
    switch (target) {
    case Int8:
        result.setValue(Int8, std::numeric_limits<signed char>::min());
        break;
    case Int16:
        result.setValue(Int16, std::numeric_limits<short>::min());
        break;
    case Int32:
        result.setValue(Int32, std::numeric_limits<int>::min());
        break;
    case Int64:
        result.setValue(Int64, std::numeric_limits<long long>::min());
        break;
    case Uint8:
        result.setValue(Uint8, std::numeric_limits<unsigned char>::max());
        break;
    case Uint16:
        result.setValue(Uint16, std::numeric_limits<unsigned short>::max());
        break;
    case Uint32:
        result.setValue(Uint32, std::numeric_limits<unsigned int>::max());
        break;
    case Uint64:
        result.setValue(Uint64, std::numeric_limits<unsigned long long>::max());
        break;
    case Char8:
        result.setValue(Char8, static_cast<unsigned char>(0));
        break;
    case Char16: // the null code in the type it shares with Uint16
        result.setValue(Uint16, static_cast<unsigned short>(0));
        break;
    case Char32:
        result.setValue(Char32, static_cast<std::uint32_t>(0));
        break;
    case Float32:
        result.setValue(Float32, NULL_FLOAT32);
        break;
    case Float64:
        result.setValue(Float64, NULL_FLOAT64);
        break;
    case String8:
    case String16:
    case String32:
        return textAtom(target, String());
    default: // Bool and BitBuffer have no null value
        break;
    }
    return result;
}

// The value of a native kind (either of two), the Empty result for Empty,
// else the value of cast(castTo) when it is of a native kind.
template <class T, class R>
R readValue(Atom const& atom, TypeCode native, TypeCode alsoNative, TypeCode castTo, R emptyResult)
{
    TypeCode const code = atom.getTypeCode();
    if (code == native || code == alsoNative)
        return static_cast<R>(atom.get<T>());
    if (code == Empty)
        return emptyResult;
    Atom const converted = atom.cast(castTo);
    TypeCode const convertedCode = converted.getTypeCode();
    if (convertedCode == native || convertedCode == alsoNative)
        return static_cast<R>(converted.get<T>());
    return emptyResult;
}

template <class T, class R>
R readValue(Atom const& atom, TypeCode native, R emptyResult)
{
    return readValue<T, R>(atom, native, native, native, emptyResult);
}

// The text of a text Atom of the kind (absent: empty).
template <class S, class C>
S ownText(Atom const& atom)
{
    C const* text = atom.get<C*>();
    return text == nullptr ? S() : S(text);
}

template <class S, class C>
S readText(Atom const& atom, TypeCode kind)
{
    TypeCode const code = atom.getTypeCode();
    if (code == kind)
        return ownText<S, C>(atom);
    if (code == Empty)
        return S();
    Atom const converted = atom.cast(kind);
    if (converted.getTypeCode() == kind)
        return ownText<S, C>(converted);
    return S();
}

} // namespace

bool Atom::asBool() const
{
    switch (mCode) {
    case Empty:
        return false;
    case Bool:
        return get<bool>();
    default: {
        Atom const converted = cast(Bool);
        return converted.mCode == Bool && converted.get<bool>();
    }
    }
}

signed char Atom::asInt8() const
{
    return readValue<signed char>(*this, Int8, std::numeric_limits<signed char>::min());
}

short Atom::asInt16() const
{
    return readValue<short>(*this, Int16, std::numeric_limits<short>::min());
}

int Atom::asInt32() const
{
    return readValue<int>(*this, Int32, std::numeric_limits<int>::min());
}

long long Atom::asInt64() const
{
    return readValue<long long>(*this, Int64, std::numeric_limits<long long>::min());
}

unsigned char Atom::asUint8() const
{
    return readValue<unsigned char>(*this, Uint8, std::numeric_limits<unsigned char>::max());
}

unsigned short Atom::asUint16() const
{
    return readValue<unsigned short>(*this, Uint16, Char16, Uint16, std::numeric_limits<unsigned short>::max());
}

unsigned int Atom::asUint32() const
{
    return readValue<unsigned int>(*this, Uint32, std::numeric_limits<unsigned int>::max());
}

unsigned long long Atom::asUint64() const
{
    return readValue<unsigned long long>(*this, Uint64, std::numeric_limits<unsigned long long>::max());
}

char Atom::asChar8() const
{
    return readValue<char>(*this, Char8, static_cast<char>(0));
}

unsigned short Atom::asChar16() const
{
    return readValue<unsigned short>(*this, Char16, Uint16, Char16, static_cast<unsigned short>(0));
}

wchar_t Atom::asChar32() const
{
    return readValue<wchar_t>(*this, Char32, static_cast<wchar_t>(0));
}

float Atom::asFloat32() const
{
    return readValue<float>(*this, Float32, NULL_FLOAT32);
}

double Atom::asFloat64() const
{
    return readValue<double>(*this, Float64, NULL_FLOAT64);
}

String Atom::asString8() const
{
    return readText<String, char>(*this, String8);
}

StringUtf16 Atom::asString16() const
{
    return readText<StringUtf16, unsigned short>(*this, String16);
}

StringUtf32 Atom::asString32() const
{
    return readText<StringUtf32, wchar_t>(*this, String32);
}

String Atom::toString() const
{
    switch (mCode) {
    case Empty:
        return String();
    case String8:
        return ownText<String, char>(*this);
    case String16:
        return ownText<String, unsigned short>(*this);
    case String32:
        return ownText<String, wchar_t>(*this);
    default:
        return readText<String, char>(*this, String8);
    }
}

Bit::Buffer Atom::asBitBuffer() const
{
    unsigned int bits = 0;
    switch (mCode) {
    case Bool:
    case Int8:
    case Uint8:
    case Char8:
        bits = kBits8;
        break;
    case Int16:
    case Uint16:
    case Char16:
        bits = kBits16;
        break;
    case Int32:
    case Uint32:
    case Float32:
    case Char32:
        bits = kBits32;
        break;
    case Int64:
    case Uint64:
    case Float64:
        bits = kBits64;
        break;
    case String8: {
        char const* text = get<char*>();
        return text == nullptr ? Bit::Buffer() : Bit::Buffer::fromString(text);
    }
    case String16: {
        unsigned short const* text = get<unsigned short*>();
        return text == nullptr ? Bit::Buffer() : Bit::Buffer::fromString(text);
    }
    case String32: {
        wchar_t const* text = get<wchar_t*>();
        return text == nullptr ? Bit::Buffer() : Bit::Buffer::fromString(text);
    }
    case BitBuffer:
        return *getBitBuffer();
    default: // Empty and codes outside the kinds
        return Bit::Buffer();
    }
    // The slot's bytes in memory order: the value's little-endian bytes.
    return Bit::Buffer::copy(Lang::const_VoidPtr(mSlot), bits, 0);
}

Atom Atom::cast(TypeCode target) const
{
    // A target outside the kinds.
    if (static_cast<unsigned int>(target) >= kKindCount)
        return Atom();
    // Nothing to convert: the target's null value.
    if (getDispatchIndex() == 0)
        return nullValueOf(target);
    // A bit buffer becomes text as hexadecimal byte pairs.
    if (mCode == BitBuffer && isTextKind(target))
        return textAtom(target, getBitBuffer()->toString(Bit::Buffer::Hexadecimal));
    // The table: a zero Atom of the target kind (owning nothing) and the
    // value.
    Atom targetTemplate;
    targetTemplate.store(target, 0ull);
    return dispatchBinary<Cast>(targetTemplate, *this);
}

} // namespace Lang
