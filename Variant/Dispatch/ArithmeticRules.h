// The entries of the ten arithmetic tables (Variant/BinaryDispatch.h): one
// generic core, and per tag a small entry that says which operand pairs it
// defines, the kind of their result, a one-line kernel and what execute
// gives for the other pairs.
//
//   tag         pairs computed       result kind           execute (other pairs)
//   Add         both numeric         common kind           concatenation (Add.cpp)
//   Subtract    both numeric         common kind           Empty, texts checked
//   Multiply    both numeric         common kind           Empty, texts checked
//   Divide      both numeric         common kind           Empty, texts checked
//   Modulus     both integral        common kind           Empty
//   ShiftRight  both integral        promoted left kind    Empty
//   ShiftLeft   both integral        promoted left kind    Empty
//   BinaryAnd   both integral        common kind           Empty
//   BinaryOr    both integral        common kind           Empty
//   BinaryXor   both integral        common kind           Empty
//
// Integral operand types: bool, the eight integers, char (Char8) and
// wchar_t (Char32); float and double are numeric but not integral.
//
// The core reads both operands at their own width (Atom::get), converts
// each once to the result type R and applies the kernel. The conversions
// are the usual ones: signed values sign-extend, the others zero-extend, a
// negative value taken to an unsigned R keeps its two's complement bits, an
// integer taken to float or double is rounded once, directly (a 64-bit
// integer never passes through double on its way to float). Converting the
// right operand of a shift to R keeps its low five or six bits, which are
// all the count uses.
//
// No kernel has undefined behaviour: integer sums, differences, products
// and left shifts are made in the unsigned counterpart of R and wrap modulo
// 2^32 or 2^64; the edges of division and remainder are tested before the
// operation:
//
//   R integral    a / 0 = 0    a % 0 = a    min / -1 = min    min % -1 = 0
//
// and a shift count is the right value modulo the width of R (its low five
// bits for a 32-bit R, six for a 64-bit one), so a negative count or one of
// the width or more wraps. Null values are plain numbers here.
//
// "Texts checked": a string operand of -, * or / gives Empty, but its text
// is converted to UTF-8 first, left operand first, and the text dropped, so
// that a String16 that is not well-formed UTF-16 or a String32 above
// U+10FFFF raises the strings' std::invalid_argument as the operator's only
// outward effect. The pairs of remainder, shifts and bitwise operators give
// Empty without looking at the operands.
#pragma once

#include <limits>
#include <type_traits>

#include "Lang/String.h"
#include "Variant/BinaryDispatch.h"
#include "Variant/CommonKind.h"

namespace Lang {

// The hook of Variant/DispatchTable.h, declared here so that the rules below
// come before the table builder that reads them (the table sources include
// that header after this one).
template <template <class, class> class Op>
struct DispatchRules;

namespace ArithmeticDetail {

template <class T>
inline constexpr bool isIntegralOperand = std::is_integral_v<T>;

template <class R>
using Unsigned = std::make_unsigned_t<R>;

// The shift count: the low bits of the right value that address a bit of R.
template <class R>
constexpr Unsigned<R> shiftCount(R count)
{
    return static_cast<Unsigned<R>>(count) & (std::numeric_limits<Unsigned<R>>::digits - 1);
}

// Which pairs an entry computes.
struct NumericPairs
{
    template <class T1, class T2>
    static constexpr bool defined = isNumericOperand<T1> && isNumericOperand<T2>;
    template <class T1, class T2>
    using Result = CommonType<T1, T2>;
};

struct IntegralPairs
{
    template <class T1, class T2>
    static constexpr bool defined = isIntegralOperand<T1> && isIntegralOperand<T2>;
    template <class T1, class T2>
    using Result = CommonType<T1, T2>;
};

struct ShiftPairs : IntegralPairs
{
    template <class T1, class T2>
    using Result = PromotedType<T1>;
};

// The kernels, one per tag.
struct AddKernel : NumericPairs
{
    template <class R>
    static R apply(R a, R b)
    {
        if constexpr (std::is_floating_point_v<R>)
            return a + b;
        else
            return static_cast<R>(static_cast<Unsigned<R>>(a) + static_cast<Unsigned<R>>(b));
    }
};

struct SubtractKernel : NumericPairs
{
    template <class R>
    static R apply(R a, R b)
    {
        if constexpr (std::is_floating_point_v<R>)
            return a - b;
        else
            return static_cast<R>(static_cast<Unsigned<R>>(a) - static_cast<Unsigned<R>>(b));
    }
};

struct MultiplyKernel : NumericPairs
{
    template <class R>
    static R apply(R a, R b)
    {
        if constexpr (std::is_floating_point_v<R>)
            return a * b;
        else
            return static_cast<R>(static_cast<Unsigned<R>>(a) * static_cast<Unsigned<R>>(b));
    }
};

struct DivideKernel : NumericPairs
{
    template <class R>
    static R apply(R a, R b)
    {
        if constexpr (std::is_floating_point_v<R>) {
            return a / b; // IEEE 754: a zero divisor gives an infinity or NaN
        } else {
            if (b == 0)
                return 0;
            if constexpr (std::is_signed_v<R>)
                if (a == std::numeric_limits<R>::min() && b == -1)
                    return a;
            return a / b;
        }
    }
};

struct ModulusKernel : IntegralPairs
{
    template <class R>
    static R apply(R a, R b)
    {
        if (b == 0)
            return a;
        if constexpr (std::is_signed_v<R>)
            if (a == std::numeric_limits<R>::min() && b == -1)
                return 0;
        return a % b;
    }
};

struct ShiftRightKernel : ShiftPairs
{
    // Arithmetic for a signed R, logical for an unsigned one.
    template <class R>
    static R apply(R a, R b)
    {
        return static_cast<R>(a >> shiftCount(b));
    }
};

struct ShiftLeftKernel : ShiftPairs
{
    template <class R>
    static R apply(R a, R b)
    {
        return static_cast<R>(static_cast<Unsigned<R>>(a) << shiftCount(b));
    }
};

struct BinaryAndKernel : IntegralPairs
{
    template <class R>
    static R apply(R a, R b)
    {
        return a & b;
    }
};

struct BinaryOrKernel : IntegralPairs
{
    template <class R>
    static R apply(R a, R b)
    {
        return a | b;
    }
};

struct BinaryXorKernel : IntegralPairs
{
    template <class R>
    static R apply(R a, R b)
    {
        return a ^ b;
    }
};

// The generic core: the computed pairs through the kernel, every other pair
// to execute (binaryOp forwards where numeric is not defined).
template <class Kernel>
struct Rules
{
    template <class T1, class T2>
        requires(Kernel::template defined<T1, T2>)
    static Atom numeric(Atom const& a, Atom const& b)
    {
        using R = typename Kernel::template Result<T1, T2>;
        R const left = static_cast<R>(a.get<T1>());
        R const right = static_cast<R>(b.get<T2>());
        Atom result;
        result.setValue(kindOf<R>, Kernel::apply(left, right));
        return result;
    }

    template <class T1, class T2>
    static Atom execute(Atom const&, Atom const&)
    {
        return Atom();
    }
};

// Converts the text of a string operand to UTF-8 and drops it; other
// operands convert without failure and are not looked at.
template <class T>
void checkText(Atom const& atom)
{
    if constexpr (std::is_same_v<T, unsigned short*> || std::is_same_v<T, wchar_t*>) {
        if (T const text = atom.get<T>())
            static_cast<void>(String(text));
    }
}

// The string pairs of -, * and /.
template <class Kernel>
struct CheckedTextRules : Rules<Kernel>
{
    template <class T1, class T2>
    static Atom execute(Atom const& a, Atom const& b)
    {
        checkText<T1>(a);
        checkText<T2>(b);
        return Atom();
    }
};

} // namespace ArithmeticDetail

template <>
struct DispatchRules<Add> : ArithmeticDetail::Rules<ArithmeticDetail::AddKernel>
{
    // The concatenations (Variant/Dispatch/Add.cpp).
    template <class T1, class T2>
    static Atom execute(Atom const& a, Atom const& b);
};
template <>
struct DispatchRules<Subtract> : ArithmeticDetail::CheckedTextRules<ArithmeticDetail::SubtractKernel>
{
};
template <>
struct DispatchRules<Multiply> : ArithmeticDetail::CheckedTextRules<ArithmeticDetail::MultiplyKernel>
{
};
template <>
struct DispatchRules<Divide> : ArithmeticDetail::CheckedTextRules<ArithmeticDetail::DivideKernel>
{
};
template <>
struct DispatchRules<Modulus> : ArithmeticDetail::Rules<ArithmeticDetail::ModulusKernel>
{
};
template <>
struct DispatchRules<ShiftRight> : ArithmeticDetail::Rules<ArithmeticDetail::ShiftRightKernel>
{
};
template <>
struct DispatchRules<ShiftLeft> : ArithmeticDetail::Rules<ArithmeticDetail::ShiftLeftKernel>
{
};
template <>
struct DispatchRules<BinaryAnd> : ArithmeticDetail::Rules<ArithmeticDetail::BinaryAndKernel>
{
};
template <>
struct DispatchRules<BinaryOr> : ArithmeticDetail::Rules<ArithmeticDetail::BinaryOrKernel>
{
};
template <>
struct DispatchRules<BinaryXor> : ArithmeticDetail::Rules<ArithmeticDetail::BinaryXorKernel>
{
};

} // namespace Lang
