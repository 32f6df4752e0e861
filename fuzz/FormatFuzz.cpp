// Xtl::format over fuzzed format strings in all three widths. The harness
// supplies the arguments, so it cuts the format into pieces of at most one
// conversion, reads each piece with the formatter's own grammar, and calls
// the formatter with exactly the arguments that piece consumes: the '*'
// values, then an integer, a double, a long double, a text or an int
// pointer. Pieces that ask for more than three '*' values, or whose digits
// ask for a width or precision above 9999 (a legitimate but huge text),
// are left out.
//
// Input: four bytes for the '*' values (signed), one byte choosing the
// integer and floating-point values, then the format.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Xtl/Format.h"

namespace {

enum class Value { None, Integer, Double, LongDouble, Text, Count };

struct Piece
{
    std::size_t length = 0; // units of the format in the piece
    unsigned stars = 0;
    Value value = Value::None;
    bool tooWide = false;
};

constexpr unsigned kMaxStars = 3;
constexpr unsigned kMaxDigits = 4;

// The text handed to %s: readable as a narrow string ("A") and as a wide one.
constexpr wchar_t kText[] = {L'A', L'\u00E9', L'\U0001F600', 0};

const long long kIntegers[] = {0, 1, -1, 42, -42, 255, 65536, std::numeric_limits<long long>::min(),
                               std::numeric_limits<long long>::max(), 0x80000000LL};
const double kDoubles[] = {0.0, -0.0, 1.5, -2.25, 1e300, 5e-324, 123456789.125,
                           std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                           0.1};

// Reads one piece from format: plain units up to a '%', then one
// specification, as the formatter reads it.
template <class C>
Piece Next(C const* format)
{
    Piece piece;
    C const* p = format;
    while (*p != 0 && *p != C('%'))
        ++p;
    if (*p == 0) {
        piece.length = static_cast<std::size_t>(p - format);
        return piece;
    }
    ++p;
    // The size class as the formatter tracks it: only its 64-bit class
    // reads a long double.
    enum { kInt, kChar, kShort, kWide, kLongLong } size = kInt;
    // Width digits accumulate across flags; each '.' starts a new precision.
    unsigned widthDigits = 0;
    for (bool inSpec = true; inSpec;) {
        C const unit = *p;
        switch (unit) {
        case 0:
            piece.length = static_cast<std::size_t>(p - format);
            return piece;
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
            if (++widthDigits > kMaxDigits)
                piece.tooWide = true;
            break;
        case '*':
            ++piece.stars;
            break;
        case '.': {
            unsigned precisionDigits = 0;
            for (++p;; ++p) {
                if (*p >= C('0') && *p <= C('9')) {
                    if (++precisionDigits > kMaxDigits)
                        piece.tooWide = true;
                } else {
                    if (*p == C('*')) {
                        ++piece.stars;
                        ++p;
                    }
                    break;
                }
            }
            continue;
        }
        case ' ': case '#': case '+': case '-': break;
        case 'h': size = size == kShort ? kChar : kShort; break;
        case 'l': size = size == kWide ? kLongLong : kWide; break;
        case 'L': case 'j': case 't': case 'z': size = kLongLong; break;
        case 'w': size = kWide; break;
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': case 'c':
            piece.value = Value::Integer;
            inSpec = false;
            break;
        case 'p': case 's':
            piece.value = Value::Text;
            inSpec = false;
            break;
        case 'a': case 'e': case 'f': case 'g': case 'A': case 'E': case 'F': case 'G':
            piece.value = size == kLongLong ? Value::LongDouble : Value::Double;
            inSpec = false;
            break;
        case 'n':
            piece.value = Value::Count;
            inSpec = false;
            break;
        default: // '%' and unknown units take nothing
            inSpec = false;
            break;
        }
        ++p;
    }
    piece.length = static_cast<std::size_t>(p - format);
    return piece;
}

struct Arguments
{
    int stars[kMaxStars + 1];
    long long integer;
    double real;
};

template <class C, class... Stars>
void Call(C const* format, Value value, Arguments const& args, Stars... stars)
{
    int count = 0;
    switch (value) {
    case Value::None: (void)Xtl::format(format, stars...); break;
    case Value::Integer: (void)Xtl::format(format, stars..., args.integer); break;
    case Value::Double: (void)Xtl::format(format, stars..., args.real); break;
    case Value::LongDouble: (void)Xtl::format(format, stars..., static_cast<long double>(args.real)); break;
    case Value::Text: (void)Xtl::format(format, stars..., kText); break;
    case Value::Count:
        (void)Xtl::format(format, stars..., &count);
        FUZZ_CHECK(count >= 0);
        break;
    }
}

template <class C>
void FormatAll(std::basic_string<C> const& format, Arguments const& args)
{
    std::size_t pos = 0;
    while (pos < format.size()) {
        Piece piece = Next(format.c_str() + pos);
        if (piece.length == 0)
            break;
        std::basic_string<C> text = format.substr(pos, piece.length);
        pos += piece.length;
        if (piece.tooWide || piece.stars > kMaxStars)
            continue;
        C const* f = text.c_str();
        switch (piece.stars) {
        case 0: Call(f, piece.value, args); break;
        case 1: Call(f, piece.value, args, args.stars[0]); break;
        case 2: Call(f, piece.value, args, args.stars[0], args.stars[1]); break;
        default: Call(f, piece.value, args, args.stars[0], args.stars[1], args.stars[2]); break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    Arguments args;
    for (unsigned i = 0; i <= kMaxStars; ++i)
        args.stars[i] = static_cast<signed char>(in.byte());
    std::uint8_t values = in.byte();
    args.integer = kIntegers[(values & 0x0F) % std::size(kIntegers)];
    args.real = kDoubles[(values >> 4) % std::size(kDoubles)];

    std::vector<std::uint8_t> bytes = in.rest();
    std::string narrow;
    for (std::uint8_t b : bytes)
        if (b != 0)
            narrow.push_back(static_cast<char>(b));
    std::basic_string<unsigned short> utf16(narrow.begin(), narrow.end());
    std::wstring utf32(narrow.begin(), narrow.end());
    FormatAll(narrow, args);
    FormatAll(utf16, args);
    FormatAll(utf32, args);
    return 0;
}
