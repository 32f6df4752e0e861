#include "Xtl/AtomFormat/AtomFormat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "Variant/BinaryDispatch.h"
#include "Xtl/Format.h"

namespace Xtl {
namespace Private {
namespace {

// What a conversion whose argument is missing or Empty prints.
constexpr char kEmptyArgument[] = "(empty)";

// Widths and precisions given to the engine are at most this.
constexpr long long kFieldLimit = 4096;
// Digits of a width or precision stop growing here; clamped, they mean the same.
constexpr long long kNumberCap = 1000000000;

// The tie adjustment is made for precisions up to this.
constexpr unsigned long long kMaxTieDigits = 11;
// "%.11f" of the largest double: sign, 309 integer digits, point, 11 digits.
constexpr std::size_t kFixedTextRoom = 512;

// The rebuilt text of "%p".
constexpr char kPointerFormat[] = "%08X";

// What a conversion letter does with its value.
enum class Family
{
    Signed,       // d i
    Count,        // n: the value is taken, nothing is written
    Unsigned,     // o u x X
    Character,    // c
    String,       // s
    Float,        // a A e E
    TiedFloat,    // f F g G: after the tie adjustment
    Pointer,      // p
    NotConverted, // C S: the engine has no such conversion and reads nothing
    None,         // not a conversion letter
};

Family familyOf(wchar_t letter)
{
    switch (letter) {
    case 'd': case 'i': return Family::Signed;
    case 'n': return Family::Count;
    case 'o': case 'u': case 'x': case 'X': return Family::Unsigned;
    case 'c': return Family::Character;
    case 's': return Family::String;
    case 'a': case 'A': case 'e': case 'E': return Family::Float;
    case 'f': case 'F': case 'g': case 'G': return Family::TiedFloat;
    case 'p': return Family::Pointer;
    case 'C': case 'S': return Family::NotConverted;
    default: return Family::None;
    }
}

bool isInteger(Family family)
{
    return family == Family::Signed || family == Family::Count || family == Family::Unsigned;
}

// Characters that go on a conversion.
bool isFlagDigitOrLength(wchar_t c)
{
    switch (c) {
    case ' ': case '#': case '+': case '-':
    case 'h': case 'l': case 'L': case 'w':
        return true;
    default:
        return c >= '0' && c <= '9';
    }
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

long long addDigit(long long value, char digit)
{
    return value >= kNumberCap ? value : value * 10 + (digit - '0');
}

// The engine's integer sizes, as its length letters set them.
enum SizeClass
{
    kSizeChar,     // hh
    kSizeShort,    // h
    kSizeInt,      // none
    kSizeWide,     // l, w: 32 bits as well
    kSizeLongLong, // ll, L
};

// A conversion as the engine reads its text, with each '*' taking the
// value of its argument.
struct Field
{
    bool space = false;
    bool alternate = false;
    bool plus = false;
    bool left = false;
    bool zeroFill = false;
    long long width = -1;     // none
    long long precision = -1; // none
    int sizeClass = kSizeInt;
};

// The '*' values, read as printf reads its int arguments.
struct Stars
{
    int width = 0;
    int precision = 0;
};

// Reads the conversion text between '%' and its letter as the engine does:
// flags, digits, '*', '.' and length letters in any order, a '0' before
// any width digit being the zero flag.
Field readField(std::string_view text, Stars const& stars)
{
    Field field;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        switch (c) {
        case ' ': field.space = true; break;
        case '#': field.alternate = true; break;
        case '+': field.plus = true; break;
        case '-': field.left = true; break;
        case '0':
            if (field.width == -1)
                field.zeroFill = true;
            else
                field.width = addDigit(field.width, c);
            break;
        case '*':
            if (stars.width < 0) {
                field.left = true;
                field.width = -static_cast<long long>(stars.width);
            } else {
                field.width = stars.width;
            }
            break;
        case '.':
            field.precision = 0;
            while (i + 1 < text.size() && isDigit(text[i + 1]))
                field.precision = addDigit(field.precision, text[++i]);
            if (i + 1 < text.size() && text[i + 1] == '*') {
                ++i;
                field.precision = stars.precision < 0 ? -1 : stars.precision;
            }
            break;
        case 'h': field.sizeClass = field.sizeClass == kSizeShort ? kSizeChar : kSizeShort; break;
        case 'l': field.sizeClass = field.sizeClass == kSizeWide ? kSizeLongLong : kSizeWide; break;
        case 'L': field.sizeClass = kSizeLongLong; break;
        case 'w': field.sizeClass = kSizeWide; break;
        default:
            if (isDigit(c))
                field.width = addDigit(field.width == -1 ? 0 : field.width, c);
            break;
        }
    }
    return field;
}

// The C format of one conversion: flags, the clamped width and precision
// as digits, the integer length letters (others take none) and the letter.
std::string rebuild(Field const& field, char letter, bool integer)
{
    std::string text = "%";
    if (field.space)
        text += ' ';
    if (field.alternate)
        text += '#';
    if (field.plus)
        text += '+';
    if (field.left)
        text += '-';
    if (field.zeroFill)
        text += '0';
    if (field.width > 0)
        text += std::to_string(std::min(field.width, kFieldLimit));
    if (field.precision >= 0) {
        text += '.';
        text += std::to_string(std::min(field.precision, kFieldLimit));
    }
    if (integer) {
        switch (field.sizeClass) {
        case kSizeChar: text += "hh"; break;
        case kSizeShort: text += 'h'; break;
        case kSizeLongLong: text += "ll"; break;
        default: break;
        }
    }
    text += letter;
    return text;
}

// True when the engine, reading the value at the size, sees zero.
bool readsZero(unsigned long long bits, int sizeClass)
{
    switch (sizeClass) {
    case kSizeChar: return static_cast<unsigned char>(bits) == 0;
    case kSizeShort: return static_cast<unsigned short>(bits) == 0;
    case kSizeLongLong: return bits == 0;
    default: return static_cast<std::uint32_t>(bits) == 0;
    }
}

// The value to give "%f", "%F", "%g" and "%G" at the precision p: a value
// that the C library's fixed text at p digits does not end in 0 (a tie of
// the engine's rounding, or a value past one) moves to the next double
// further from zero.
double tieAdjusted(double value, unsigned long long p)
{
    if (!std::isfinite(value) || value == 0 || p > kMaxTieDigits)
        return value;
    std::uint64_t const bits = std::bit_cast<std::uint64_t>(value);
    if ((bits & 3) == 3)
        return value;
    char fixed[kFixedTextRoom];
    int const n = std::snprintf(fixed, sizeof fixed, "%.*f", static_cast<int>(p), value);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof fixed || fixed[n - 1] == '0')
        return value;
    return std::bit_cast<double>(bits + 1);
}

// A '*' precision as the tie adjustment counts it: negative and NaN are 0.
unsigned long long tiePrecision(Lang::Atom const& star)
{
    double const p = star.asFloat64();
    if (!(p > 0))
        return 0;
    if (p >= static_cast<double>(std::numeric_limits<unsigned long long>::max()))
        return std::numeric_limits<unsigned long long>::max();
    return static_cast<unsigned long long>(p);
}

bool usable(std::vector<Lang::Atom> const& arguments, std::size_t index)
{
    if (index >= arguments.size())
        return false;
    unsigned int const code = static_cast<unsigned int>(arguments[index].getTypeCode());
    return code < Lang::kKindCount;
}

// One conversion, from the walk.
struct Conversion
{
    std::string text;          // "%" and every character of it, the letter last
    bool widthStar = false;
    bool precisionStar = false;
    unsigned long long p = 0; // the precision digits, for the tie adjustment
};

// Formats one conversion whose letter is known, taking its arguments from
// index on; appends to out and returns the next index.
std::size_t convert(std::string& out, Conversion& conversion, Family family, std::vector<Lang::Atom> const& arguments,
                    std::size_t index)
{
    std::size_t const stars = (conversion.widthStar ? 1 : 0) + (conversion.precisionStar ? 1 : 0);
    for (std::size_t i = 0; i <= stars; ++i) {
        if (!usable(arguments, index + i)) {
            out += kEmptyArgument;
            return index + 1;
        }
    }
    Lang::Atom const* const widthArgument = conversion.widthStar ? &arguments[index] : nullptr;
    Lang::Atom const* const precisionArgument =
        conversion.precisionStar ? &arguments[index + (conversion.widthStar ? 1 : 0)] : nullptr;
    Lang::Atom const& value = arguments[index + stars];
    std::size_t const next = index + stars + 1;

    if (isInteger(family) && widthArgument != nullptr) {
        Lang::Atom const zero(0);
        if (!(*widthArgument != zero) && !(value != zero))
            return next;
    }
    if (family == Family::Count)
        return next;
    if (family == Family::Pointer) {
        out += Xtl::format(kPointerFormat, static_cast<unsigned int>(value.asUint64())).str();
        return next;
    }

    // A single 'l' goes from d, i, u, x and X; "ll" stays.
    std::string& text = conversion.text;
    char const letter = text.back();
    if (isInteger(family) && letter != 'o' && text.size() >= 3 && text[text.size() - 2] == 'l'
        && text[text.size() - 3] != 'l')
        text.erase(text.size() - 2, 1);

    Stars starValues;
    if (widthArgument != nullptr)
        starValues.width = static_cast<int>(widthArgument->asUint32());
    if (precisionArgument != nullptr)
        starValues.precision = static_cast<int>(precisionArgument->asUint32());
    Field const field = readField(std::string_view(text).substr(1, text.size() - 2), starValues);
    std::string const format = rebuild(field, letter, isInteger(family));
    // A width of exactly 0 (a '*' of 0) cannot be written as digits: the
    // engine would print nothing for a zero there without a precision.
    bool const zeroWidth = field.width == 0 && field.precision < 0;

    switch (family) {
    case Family::Signed: {
        long long const v = value.asInt64();
        if (zeroWidth && readsZero(static_cast<unsigned long long>(v), field.sizeClass))
            break;
        if (field.sizeClass == kSizeLongLong)
            out += Xtl::format(format.c_str(), v).str();
        else
            out += Xtl::format(format.c_str(), static_cast<int>(v)).str();
        break;
    }
    case Family::Unsigned: {
        unsigned long long const v = value.asUint64();
        if (zeroWidth && readsZero(v, field.sizeClass))
            break;
        if (field.sizeClass == kSizeLongLong)
            out += Xtl::format(format.c_str(), v).str();
        else if (field.sizeClass == kSizeChar || field.sizeClass == kSizeShort)
            out += Xtl::format(format.c_str(), static_cast<int>(static_cast<unsigned int>(v))).str();
        else
            out += Xtl::format(format.c_str(), static_cast<unsigned int>(v)).str();
        break;
    }
    case Family::Character:
        out += Xtl::format(format.c_str(), static_cast<int>(static_cast<unsigned char>(value.asChar8()))).str();
        break;
    case Family::String:
        out += Xtl::format(format.c_str(), value.asString8().c_str()).str();
        break;
    case Family::Float:
        out += Xtl::format(format.c_str(), value.asFloat64()).str();
        break;
    case Family::TiedFloat: {
        unsigned long long const p = precisionArgument != nullptr ? tiePrecision(*precisionArgument) : conversion.p;
        out += Xtl::format(format.c_str(), tieAdjusted(value.asFloat64(), p)).str();
        break;
    }
    default: // C and S: the engine keeps the text before the letter
        out += Xtl::format(format.c_str()).str();
        break;
    }
    return next;
}

} // namespace

template <>
Lang::String formatv<Lang::Platform::Utf8>(Lang::String const& format, std::vector<Lang::Atom> const& arguments)
{
    std::string out;
    char const* p = format.data();
    char const* const end = p + format.size();
    std::size_t index = 0;
    for (;;) {
        char const* const percent = std::find(p, end, '%');
        out.append(p, percent);
        if (percent == end)
            break;
        if (end - percent == 1) {
            out += '%';
            break;
        }
        if (percent[1] == '%') {
            out += '%';
            p = percent + 2;
            continue;
        }

        Conversion conversion;
        conversion.text = "%";
        char const* q = percent + 1;
        bool finished = false;
        while (!finished) {
            if (q == end) {
                // Cut off by the end of the format: kept as it stands.
                out += conversion.text;
                return Lang::String(std::move(out));
            }
            char const* const start = q;
            wchar_t const c = Lang::Platform::Utf8::toChar(q, end);
            conversion.text.append(start, q);
            if (isFlagDigitOrLength(c))
                continue;
            if (c == '*') {
                conversion.widthStar = true;
                continue;
            }
            if (c == '.') {
                for (; q != end && isDigit(*q); ++q) {
                    conversion.text += *q;
                    conversion.p = static_cast<unsigned long long>(
                        addDigit(static_cast<long long>(conversion.p), *q));
                }
                if (q != end && *q == '*') {
                    conversion.text += '*';
                    conversion.precisionStar = true;
                    ++q;
                }
                continue;
            }
            Family const family = familyOf(c);
            if (family == Family::None) {
                // Not a conversion: copied as it stands; it still takes an argument.
                out += conversion.text;
                ++index;
            } else {
                index = convert(out, conversion, family, arguments, index);
            }
            finished = true;
        }
        p = q;
    }
    return Lang::String(std::move(out));
}

} // namespace Private
} // namespace Xtl
