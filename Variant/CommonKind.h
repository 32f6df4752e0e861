// The kind in which two numeric operands of the operator tables meet, by
// their operand types (Variant/BinaryDispatch.h).
//
// 1. Float64 if either is Float64, else Float32 if either is Float32.
// 2. Else each is promoted alone: Bool, Int8, Int16, Uint8, Uint16, Char8
//    and Char16 to Int32; Char32 to Uint32; the 32- and 64-bit integers
//    stay.
// 3. The promoted pair gives the common kind:
//
//      left \ right  Int32   Uint32  Int64   Uint64
//      Int32         Int32   Uint32  Int64   Uint64
//      Uint32        Uint32  Uint32  Int64   Uint64
//      Int64         Int64   Int64   Int64   Uint64
//      Uint64        Uint64  Uint64  Uint64  Uint64
//
// The shifts return the promoted kind of the left operand alone.
#pragma once

#include <type_traits>

#include "Variant/Atom.h"

namespace Lang {

// The thirteen numeric operand types: bool, the integers, char, wchar_t,
// float and double.
template <class T>
inline constexpr bool isNumericOperand = std::is_arithmetic_v<T>;

// The promoted type of a numeric operand type (step 2).
template <class T>
struct Promoted
{
    using Type = T; // int, unsigned int, long long, unsigned long long, float, double
};
template <class T>
    requires(std::is_same_v<T, bool> || std::is_same_v<T, signed char> || std::is_same_v<T, short> ||
             std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned short> || std::is_same_v<T, char>)
struct Promoted<T>
{
    using Type = int;
};
template <>
struct Promoted<wchar_t>
{
    using Type = unsigned int;
};
template <class T>
using PromotedType = typename Promoted<T>::Type;

namespace CommonKindDetail {

template <class P1, class P2>
constexpr auto pick()
{
    if constexpr (std::is_same_v<P1, double> || std::is_same_v<P2, double>)
        return double();
    else if constexpr (std::is_same_v<P1, float> || std::is_same_v<P2, float>)
        return float();
    else if constexpr (std::is_same_v<P1, unsigned long long> || std::is_same_v<P2, unsigned long long>)
        return (unsigned long long)0;
    else if constexpr (std::is_same_v<P1, long long> || std::is_same_v<P2, long long>)
        return (long long)0;
    else if constexpr (std::is_same_v<P1, unsigned int> || std::is_same_v<P2, unsigned int>)
        return 0u;
    else
        return 0;
}

} // namespace CommonKindDetail

// The type of the common kind of two numeric operand types (steps 1-3).
template <class T1, class T2>
using CommonType = decltype(CommonKindDetail::pick<PromotedType<T1>, PromotedType<T2>>());

// The kind of a result type.
template <class R>
inline constexpr TypeCode kindOf = std::is_same_v<R, int>                  ? Int32
                                   : std::is_same_v<R, unsigned int>       ? Uint32
                                   : std::is_same_v<R, long long>          ? Int64
                                   : std::is_same_v<R, unsigned long long> ? Uint64
                                   : std::is_same_v<R, float>              ? Float32
                                   : std::is_same_v<R, double>             ? Float64
                                                                           : Empty;

} // namespace Lang
