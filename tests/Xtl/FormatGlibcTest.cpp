// Differential test of the printf engine against glibc's snprintf, on random
// formats and values drawn only from the subset where the two must agree.
//
// The engine differs from C on purpose, so the generator never produces:
//   - 'l' or 'w' on integers (32 bits here, 64 bits in glibc), "%lc", "%ls",
//     "%p", "%S", "%C" or any unknown conversion;
//   - '+' on a zero value of d or i, or a zero under precision 0, or a zero
//     in a '*' width of 0 without a precision;
//   - '#' on a zero under o, x or X, '#' on o with a precision, '#' on d, i,
//     u, c, s or g;
//   - '0' together with a precision on an integer, or '0' on c or s;
//   - a null string, a %c of 0, a precision on %c;
//   - infinity, NaN or -0.0, and '+' on a floating-point zero;
//   - an e conversion without a precision or with an exponent below 100 in
//     magnitude (three exponent digits here, two in glibc);
//   - a decimal tie at the rounding position (rounded up here, to the
//     binary value in glibc), or more than 15 significant digits shown
//     (digits past a double's precision are not computed here);
//   - a g value outside [0.0001, 999999] or with more significant digits than
//     its precision, or precision 0 on g (the choice of form differs);
//   - an a conversion whose cut digits are not all zero (cut here, rounded
//     in glibc), or of zero or a subnormal value, or with precision 0.
// Every other combination of flags, widths ('*' too, negative ones
// included), precisions ('.*' too, negative ones included), sizes hh, h, ll
// and L and conversions d i u o x X c s f F e E g G a A and %% is fair.
#include "Xtl/Format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "FormatSupport.h"

namespace {

enum class Kind { Int, LongLong, Unsigned, UnsignedLongLong, Char, String, Double, LongDouble, Percent };

struct Case
{
    std::string format;
    Kind kind = Kind::Int;
    bool starWidth = false;
    int width = 0;
    bool starPrecision = false;
    int precision = 0;
    long long integer = 0;
    double real = 0;
    std::string text;
};

// Calls f with the arguments of the case, '*' fields first.
template <class F, class V>
std::string Expand(Case const& c, F f, V value)
{
    if (c.starWidth && c.starPrecision)
        return f(c.width, c.precision, value);
    if (c.starWidth)
        return f(c.width, value);
    if (c.starPrecision)
        return f(c.precision, value);
    return f(value);
}

template <class F>
std::string WithArguments(Case const& c, F f)
{
    switch (c.kind) {
    case Kind::Int: return Expand(c, f, static_cast<int>(c.integer));
    case Kind::LongLong: return Expand(c, f, c.integer);
    case Kind::Unsigned: return Expand(c, f, static_cast<unsigned>(c.integer));
    case Kind::UnsignedLongLong: return Expand(c, f, static_cast<unsigned long long>(c.integer));
    case Kind::Char: return Expand(c, f, static_cast<int>(c.integer));
    case Kind::String: return Expand(c, f, c.text.c_str());
    case Kind::Double: return Expand(c, f, c.real);
    case Kind::LongDouble: return Expand(c, f, static_cast<long double>(c.real));
    case Kind::Percent: return f(0); // an unused argument
    }
    return {};
}

class Generator
{
public:
    explicit Generator(unsigned seed) : mRandom(seed) {}

    Case next()
    {
        Case c;
        std::string spec = "%";
        switch (below(9)) {
        case 0: integer(c, spec, true); break;
        case 1: integer(c, spec, false); break;
        case 2: character(c, spec); break;
        case 3: string(c, spec); break;
        case 4: fixed(c, spec); break;
        case 5: exponent(c, spec); break;
        case 6: general(c, spec); break;
        case 7: hexadecimal(c, spec); break;
        default: c.kind = Kind::Percent; spec += "%"; break;
        }
        c.format = literal() + spec + literal();
        return c;
    }

private:
    unsigned below(unsigned n) { return static_cast<unsigned>(mRandom() % n); }
    bool chance(unsigned percent) { return below(100) < percent; }

    // Up to four printable characters other than '%'.
    std::string literal()
    {
        std::string s;
        for (unsigned n = below(5); n > 0; --n) {
            char ch = static_cast<char>(' ' + below(95));
            s += ch == '%' ? '=' : ch;
        }
        return s;
    }

    std::string flags(std::string const& allowed)
    {
        std::string s;
        for (char f : allowed)
            if (chance(25))
                s += f;
        return s;
    }

    // Width: none, digits, or '*' with a value from -30 to 30.
    void width(Case& c, std::string& spec, bool zeroStarAllowed = true)
    {
        switch (below(3)) {
        case 0: break;
        case 1: spec += std::to_string(1 + below(30)); break;
        default:
            c.starWidth = true;
            do
                c.width = static_cast<int>(below(61)) - 30;
            while (!zeroStarAllowed && c.width == 0);
            spec += "*";
            break;
        }
    }

    // Precision from 0 to max as digits or '.*'; a '.*' may also be negative
    // (no precision). Returns the precision in effect, -1 for none.
    int precision(Case& c, std::string& spec, int max, int min = 0)
    {
        int p = min + static_cast<int>(below(static_cast<unsigned>(max - min + 1)));
        if (chance(50)) {
            spec += "." + std::to_string(p);
            return p;
        }
        c.starPrecision = true;
        if (min == 0 && chance(15)) {
            c.precision = -1 - static_cast<int>(below(5));
            spec += ".*";
            return -1;
        }
        c.precision = p;
        spec += ".*";
        return p;
    }

    void integer(Case& c, std::string& spec, bool isSigned)
    {
        char const* conversions = isSigned ? "di" : "uoxX";
        char conversion = conversions[below(isSigned ? 2 : 4)];
        // A value of any size; small ones and zero often.
        unsigned size = below(4); // hh, h, none, ll
        std::uint64_t bits = mRandom();
        switch (below(4)) {
        case 0: bits = 0; break;
        case 1: bits %= 1000; break;
        default: break;
        }
        c.integer = static_cast<long long>(bits);
        if (size != 3) {
            c.integer = isSigned ? static_cast<int>(bits) : static_cast<long long>(static_cast<unsigned>(bits));
            c.kind = isSigned ? Kind::Int : Kind::Unsigned;
        } else {
            c.kind = isSigned ? Kind::LongLong : Kind::UnsignedLongLong;
        }
        long long shown = c.integer;
        if (size == 0)
            shown = isSigned ? static_cast<signed char>(shown) : static_cast<unsigned char>(shown);
        if (size == 1)
            shown = isSigned ? static_cast<short>(shown) : static_cast<unsigned short>(shown);
        bool const zero = shown == 0;

        bool withPrecision = chance(40);
        std::string f = flags(isSigned ? "-+ 0" : "-+ #0");
        std::string kept;
        for (char flag : f) {
            if (flag == '+' && isSigned && zero)
                continue;
            if (flag == '#' && (zero || (conversion == 'o' && withPrecision) || conversion == 'u'))
                continue;
            if (flag == '0' && withPrecision)
                continue;
            kept += flag;
        }
        spec += kept;
        width(c, spec, !zero || withPrecision);
        if (withPrecision)
            precision(c, spec, 25, zero ? 1 : 0);
        static char const* const sizes[] = {"hh", "h", "", "ll"};
        spec += sizes[size];
        spec += conversion;
    }

    void character(Case& c, std::string& spec)
    {
        c.kind = Kind::Char;
        c.integer = 1 + below(255);
        spec += flags("-");
        width(c, spec);
        spec += "c";
    }

    void string(Case& c, std::string& spec)
    {
        c.kind = Kind::String;
        for (unsigned n = below(40); n > 0; --n)
            c.text += static_cast<char>(1 + below(255));
        spec += flags("-");
        width(c, spec);
        if (chance(50))
            precision(c, spec, 45);
        spec += "s";
    }

    // A decimal of `digits` significant digits with `integerDigits` digits
    // before the point (0 or negative: zeros after the point first); returns
    // its digit string through `out`.
    double decimal(int digits, int integerDigits, std::string& out)
    {
        out.clear();
        out += static_cast<char>('1' + below(9));
        for (int i = 1; i < digits; ++i)
            out += static_cast<char>('0' + below(10));
        std::string text = out.substr(0, 1) + "." + out.substr(1) + "e" + std::to_string(integerDigits - 1);
        double value = std::strtod(text.c_str(), nullptr);
        return chance(50) ? -value : value;
    }

    // Whether rounding the digit string after `kept` digits is a decimal tie.
    static bool tie(std::string const& digits, int kept)
    {
        if (kept < 0 || kept >= static_cast<int>(digits.size()) || digits[kept] != '5')
            return false;
        return digits.find_first_not_of('0', kept + 1) == std::string::npos;
    }

    // Flags (no '+' on zero), width, the precision already drawn, the size
    // (L: a long double holding the same value) and the conversion letter.
    void finishFloat(Case& c, std::string& spec, std::string const& allowed, bool zero, std::string const& rest,
                     char const* letters)
    {
        for (char flag : flags(allowed))
            if (!(zero && flag == '+'))
                spec += flag;
        width(c, spec);
        spec += rest;
        c.kind = chance(20) ? Kind::LongDouble : Kind::Double;
        if (c.kind == Kind::LongDouble)
            spec += "L";
        spec += letters[below(2)];
    }

    void fixed(Case& c, std::string& spec)
    {
        std::string digits;
        int integerDigits;
        int p;
        std::string rest;
        bool zero = chance(5);
        do {
            rest.clear();
            c.starPrecision = false;
            integerDigits = static_cast<int>(below(24)) - 8;
            c.real = zero ? 0.0 : decimal(1 + static_cast<int>(below(13)), integerDigits, digits);
            int shownLimit = 15 - integerDigits;
            if (shownLimit > 25)
                shownLimit = 25;
            p = chance(20) ? -1 : precision(c, rest, shownLimit < 0 ? 0 : shownLimit);
            if (p < 0)
                p = 6;
        } while (integerDigits + p > 15 || (!zero && tie(digits, integerDigits + p)));
        finishFloat(c, spec, "-+ #0", zero, rest, "fF");
    }

    void exponent(Case& c, std::string& spec)
    {
        std::string digits;
        int p;
        std::string rest;
        do {
            rest.clear();
            c.starPrecision = false;
            int magnitude = 100 + static_cast<int>(below(201));
            int e = chance(50) ? magnitude : -magnitude;
            c.real = decimal(1 + static_cast<int>(below(11)), e + 1, digits);
            p = precision(c, rest, 11);
        } while (p < 0 || tie(digits, 1 + p));
        finishFloat(c, spec, "-+ #0", false, rest, "eE");
    }

    void general(Case& c, std::string& spec)
    {
        std::string rest;
        int p = chance(20) ? -1 : precision(c, rest, 15, 1);
        if (p < 0) {
            rest.clear();
            c.starPrecision = false;
            p = 6;
        }
        bool zero = chance(5);
        if (zero) {
            c.real = 0.0;
        } else {
            std::string digits;
            int integerDigits = -3 + static_cast<int>(below(static_cast<unsigned>((p < 6 ? p : 6) + 4)));
            int most = integerDigits == 6 ? 6 : p;
            c.real = decimal(1 + static_cast<int>(below(static_cast<unsigned>(most))), integerDigits, digits);
        }
        finishFloat(c, spec, "-+ 0", zero, rest, "gG");
    }

    void hexadecimal(Case& c, std::string& spec)
    {
        // A normal double whose fraction has `nibbles` significant hex digits.
        int nibbles = static_cast<int>(below(14));
        std::uint64_t fraction = nibbles == 0 ? 0 : (mRandom() & ((std::uint64_t(1) << 52) - 1)) >> (52 - 4 * nibbles) << (52 - 4 * nibbles);
        std::uint64_t biased = 1 + mRandom() % 2046;
        std::uint64_t sign = chance(50) ? std::uint64_t(1) << 63 : 0;
        c.real = std::bit_cast<double>(sign | biased << 52 | fraction);
        std::string rest;
        int low = nibbles < 1 ? 1 : nibbles;
        int p = precision(c, rest, 20, low);
        if (p < 0) {
            // no precision: 6 here, shortest in glibc; give one instead
            rest = "." + std::to_string(low);
            c.starPrecision = false;
        }
        spec += flags("-+ #0");
        width(c, spec);
        spec += rest;
        c.kind = Kind::Double;
        spec += chance(50) ? "a" : "A";
    }

    std::mt19937_64 mRandom;
};

std::string Glibc(Case const& c)
{
    return WithArguments(c, [&](auto... args) {
        char buffer[1024];
        int n = std::snprintf(buffer, sizeof buffer, c.format.c_str(), args...);
        return std::string(buffer, static_cast<std::size_t>(n));
    });
}

template <class C>
std::string Ours(Case const& c)
{
    return WithArguments(c, [&](auto... args) {
        return Show(Formatted<C>(c.format, args...));
    });
}

TEST(FormatGlibc, RandomFormatsInsideTheAgreeingSubsetMatchSnprintf)
{
    Generator generator(20240607);
    int failures = 0;
    for (int i = 0; i < 40000 && failures < 20; ++i) {
        Case c = generator.next();
        std::string const glibc = Glibc(c);
        std::string expected = Show(std::vector<char>(glibc.begin(), glibc.end()));
        std::string narrow = Ours<char>(c);
        if (narrow != expected) {
            ++failures;
            ADD_FAILURE() << "format \"" << c.format << "\" value " << c.integer << " / " << c.real << " / \""
                          << c.text << "\" w " << c.width << " p " << c.precision << "\n  glibc: " << expected
                          << "\n  ours:  " << narrow;
        }
        // Every width gives the same text for a format of ASCII.
        if (c.kind != Kind::String && c.kind != Kind::Char) {
            EXPECT_EQ(Ours<unsigned short>(c), narrow) << c.format;
            EXPECT_EQ(Ours<wchar_t>(c), narrow) << c.format;
        }
    }
}

} // namespace
