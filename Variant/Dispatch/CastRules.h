// The entries of the Cast table (Variant/BinaryDispatch.h): row = the target
// kind (a zero Atom of it, never read), column = the kind of the value.
//
//   target \ value   numbers and characters    String8     String16    String32
//   same type        copy, keeping the kind    copy        copy        copy
//   Bool             value != 0                number rule, Bool
//   Int8 .. Int64    value conversion          number rule, signed
//   Uint8 .. Uint64  value conversion          number rule, unsigned (Char16 too)
//   Char8            low 8 bits                first byte  first unit, low 8 bits
//   Char32           value conversion          Empty       Empty       first unit
//   Float32/64       value conversion          number rule, floating
//   String8/16/32    number text               transcoded between the widths
//
// Char16 shares the Uint16 row and column: a cast to Char16 gives Uint16,
// and only a Char16 copied unchanged stays Char16.
//
// Value conversion: integers are reduced modulo 2^width of the target (a
// signed value sign-extended first); integers become the nearest float;
// floats are truncated toward zero and clamped, coded out below because the
// language leaves an out-of-range conversion undefined:
//   to Int32, Int64                   clamped to the target's range, NaN 0
//   to Uint32, Uint64, Char32         clamped to 0 .. max, negatives and NaN 0
//   to Int8, Int16, Uint8, Uint16,    clamped to the Int32 range (NaN 0),
//      Char8                          then the low 8 or 16 bits
//
// Number rule: the text is read by Text::stringToNumber (a leading number
// counts; an absent text reads as 0):
//   target           Int64 v          Float64 d                        failure
//   Bool             v != 0           d -> Int64 (clamped) != 0         Empty
//   Int8..Int32      low bits of v    d -> Int64 (clamped), low bits    0
//   Int64            v                d -> Int64 (clamped)              minimum (null)
//   Uint8..Uint32    low bits of v    d -> Uint64 (clamped), low bits   all ones (null)
//   Uint64           v as unsigned    d -> Uint64 (clamped)             all ones (null)
//   Float32          double(v), then rounded    d rounded              minus infinity
//   Float64          double(v)        d                                 minus infinity
//
// Number text: Variant/Dispatch/CastText.cpp.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "Lang/String.h"
#include "Variant/BinaryDispatch.h"
#include "Variant/CommonKind.h"
#include "Xtl/NumberParser.h"

namespace Lang {

// The hook of Variant/DispatchTable.h, declared here so that the rules below
// come before the table builder that reads them (the table source includes
// that header after this one).
template <template <class, class> class Op>
struct DispatchRules;

namespace CastDetail {

// The kind of a value stored through operand type T.
template <class T>
inline constexpr TypeCode operandKind = std::is_same_v<T, bool>                 ? Bool
                                        : std::is_same_v<T, signed char>        ? Int8
                                        : std::is_same_v<T, short>              ? Int16
                                        : std::is_same_v<T, int>                ? Int32
                                        : std::is_same_v<T, long long>          ? Int64
                                        : std::is_same_v<T, unsigned char>      ? Uint8
                                        : std::is_same_v<T, unsigned short>     ? Uint16
                                        : std::is_same_v<T, unsigned int>       ? Uint32
                                        : std::is_same_v<T, unsigned long long> ? Uint64
                                        : std::is_same_v<T, char>               ? Char8
                                        : std::is_same_v<T, wchar_t>            ? Char32
                                        : std::is_same_v<T, float>              ? Float32
                                        : std::is_same_v<T, double>             ? Float64
                                        : std::is_same_v<T, char*>              ? String8
                                        : std::is_same_v<T, unsigned short*>    ? String16
                                        : std::is_same_v<T, wchar_t*>           ? String32
                                                                                : Empty;

template <class T>
inline constexpr bool isText = std::is_pointer_v<T>;

// The unit of a text operand type.
template <class T>
using Unit = std::remove_pointer_t<T>;

// d truncated toward zero and clamped to the range of the 32- or 64-bit
// integer type I; NaN gives 0.
template <class I>
I truncateClamped(double d)
{
    if (std::isnan(d))
        return 0;
    // 2^digits is one past the maximum and exact as a double; the minimum
    // (0 or -2^digits) is exact too.
    constexpr double kPastMaximum = 2.0 * static_cast<double>(std::uint64_t(1) << (std::numeric_limits<I>::digits - 1));
    constexpr double kMinimum = static_cast<double>(std::numeric_limits<I>::min());
    double const whole = std::trunc(d);
    if (whole >= kPastMaximum)
        return std::numeric_limits<I>::max();
    if (whole < kMinimum)
        return std::numeric_limits<I>::min();
    return static_cast<I>(whole);
}

// A floating value as the integer target stored as S (the slot type of the
// target: char as unsigned char, wchar_t as a 32-bit code).
template <class S>
S floatToInteger(double d)
{
    if constexpr (sizeof(S) >= sizeof(int))
        return truncateClamped<S>(d);
    else
        return static_cast<S>(truncateClamped<int>(d));
}

// The value conversion of a numeric value v of operand type T2 (read as
// its slot value) into the slot type of T1.
template <class T1, class T2, class V>
typename SlotTraits<T1>::Stored convertValue(V v)
{
    using Stored = typename SlotTraits<T1>::Stored;
    if constexpr (std::is_same_v<T1, bool>) {
        return static_cast<Stored>(v != 0 ? 1 : 0);
    } else if constexpr (std::is_floating_point_v<T1>) {
        return static_cast<T1>(v);
    } else if constexpr (std::is_floating_point_v<T2>) {
        return floatToInteger<Stored>(static_cast<double>(v));
    } else {
        return static_cast<Stored>(v); // modulo 2^width
    }
}

// The number rule for target T1 over the reading of a text.
template <class T1>
Atom numberRule(Text::NumberReading const& reading)
{
    using Stored = typename SlotTraits<T1>::Stored;
    constexpr TypeCode kind = operandKind<T1>;
    Atom result;
    if (reading.type == Int64) {
        long long const v = reading.asInt64();
        if constexpr (std::is_floating_point_v<T1>)
            result.setValue(kind, static_cast<T1>(static_cast<double>(v)));
        else
            result.setValue(kind, convertValue<T1, long long>(v));
    } else if (reading.type == Float64) {
        double const d = reading.asFloat64();
        if constexpr (std::is_floating_point_v<T1>)
            result.setValue(kind, static_cast<T1>(d));
        else if constexpr (std::is_same_v<T1, bool> || std::is_signed_v<T1>)
            result.setValue(kind, convertValue<T1, long long>(truncateClamped<long long>(d)));
        else
            result.setValue(kind, static_cast<Stored>(truncateClamped<unsigned long long>(d)));
    } else {
        // Nothing could be read.
        if constexpr (std::is_same_v<T1, bool>)
            return Atom();
        else if constexpr (std::is_floating_point_v<T1>)
            result.setValue(kind, -std::numeric_limits<T1>::infinity());
        else if constexpr (std::is_same_v<T1, long long>)
            result.setValue(kind, std::numeric_limits<long long>::min());
        else if constexpr (std::is_signed_v<T1>)
            result.setValue(kind, static_cast<Stored>(0));
        else
            result.setValue(kind, std::numeric_limits<Stored>::max());
    }
    return result;
}

} // namespace CastDetail

// The number text of a numeric value (operand type T) as a text Atom of
// unit C (char, unsigned short or wchar_t).
template <class C, class T>
Atom castToText(Atom const& value);

template <>
struct DispatchRules<Cast>
{
    // Numeric target and value: inline in the entry.
    template <class T1, class T2>
    static Atom numeric(Atom const&, Atom const& value)
    {
        if constexpr (std::is_same_v<T1, T2>) {
            return Atom(value);
        } else {
            Atom result;
            result.setValue(CastDetail::operandKind<T1>, CastDetail::convertValue<T1, T2>(value.get<T2>()));
            return result;
        }
    }

    // A text on either side.
    template <class T1, class T2>
    static Atom execute(Atom const&, Atom const& value)
    {
        using namespace CastDetail;
        if constexpr (std::is_same_v<T1, T2>) {
            return Atom(value); // an absent text stays absent
        } else if constexpr (isText<T1> && isText<T2>) {
            // Transcoded; an absent text gives a present empty one.
            using Target = Platform::BasicString<typename Platform::EncodingOf<Unit<T1>>::Type>;
            Unit<T2> const* text = value.get<T2>();
            return Atom(text == nullptr ? Target().c_str() : Target(text).c_str());
        } else if constexpr (isText<T1>) {
            return castToText<Unit<T1>, T2>(value);
        } else if constexpr (std::is_same_v<T1, char>) {
            // The first unit's low 8 bits; an absent text gives 0.
            Unit<T2> const* text = value.get<T2>();
            Atom result;
            result.setValue(Char8, static_cast<unsigned char>(text == nullptr ? 0 : text[0]));
            return result;
        } else if constexpr (std::is_same_v<T1, wchar_t>) {
            if constexpr (!std::is_same_v<T2, wchar_t*>) {
                return Atom(); // Char32 from String8 or String16 is not defined
            } else {
                wchar_t const* text = value.get<wchar_t*>();
                Atom result;
                result.setValue(Char32, static_cast<std::uint32_t>(text == nullptr ? 0 : text[0]));
                return result;
            }
        } else {
            return numberRule<T1>(Text::stringToNumber(static_cast<Unit<T2> const*>(value.get<T2>())));
        }
    }
};

} // namespace Lang
