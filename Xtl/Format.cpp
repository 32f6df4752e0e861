#include "Xtl/Format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <new>
#include <type_traits>

#include "Xtl/FloatText.h"
#include "Xtl/NumberText.h"

namespace Xtl {
namespace Private {
namespace {

// Size classes: the size of an integer argument and the kind of a string.
enum SizeClass
{
    kSizeChar = 0,    // hh: int, low 8 bits
    kSizeShort = 1,   // h: int, low 16 bits
    kSizeInt = 2,     // no letter: 32-bit
    kSizeWide = 3,    // l, w: 32-bit; "%ls" is a wchar_t string
    kSizeLongLong = 4 // ll, L, j, t, z: 64-bit; long double for a, e, f, g
};

// "%p" prints this many hexadecimal digits: the pointer's low 32 bits.
constexpr long long kPointerDigits = 8;

// State of one conversion specification, reset at every '%'.
struct Spec
{
    char fill = ' ';
    int sizeClass = kSizeInt;
    bool left = false;
    long long precision = -1;
    long long width = -1;
    bool upper = false;
    bool space = false;
    bool alternate = false;
    bool plus = false;
};

// Digits of a width or precision accumulate without signed overflow.
long long addDigit(long long value, unsigned digit)
{
    return static_cast<long long>(static_cast<unsigned long long>(value) * 10 + digit);
}

// A copy of the caller's argument list, so that the caller's is not
// advanced; ended when the call ends.
class ListCopy
{
public:
    explicit ListCopy(std::va_list args) { va_copy(mList, args); }
    ~ListCopy() { va_end(mList); }
    ListCopy(ListCopy const&) = delete;
    ListCopy& operator=(ListCopy const&) = delete;

    std::va_list* list() { return &mList; }

private:
    std::va_list mList;
};

// The argument list the engine reads: a copy of a caller's list, or the
// list that Xtl::format started itself (nobody else reads that one, so it
// is read as it stands).
class Arguments
{
public:
    explicit Arguments(std::va_list* list) : mList(list) {}

    template <class T>
    T next()
    {
        return va_arg(*mList, T);
    }

private:
    std::va_list* mList;
};

// A unit of the width C from a narrow byte (widened, 0 to 255) or from a
// wide unit or int (cut to the width's low bits).
template <class C>
C fromByte(char byte)
{
    if constexpr (std::is_same_v<C, char>)
        return byte;
    else
        return static_cast<C>(static_cast<unsigned char>(byte));
}

template <class C>
C fromWide(std::uint32_t unit)
{
    if constexpr (std::is_same_v<C, char>)
        return static_cast<char>(static_cast<unsigned char>(unit));
    else
        return static_cast<C>(unit);
}

// The caller's buffer and the count of units written into it. Before units
// are stored up to position n, the buffer is doubled until n + 1 is less
// than its size, so a zero unit always follows the text.
template <class C>
class VectorStore
{
public:
    explicit VectorStore(std::vector<C>& buffer) : mBuffer(buffer) {}

    std::size_t count() const { return mCount; }

    void write(C const* units, std::size_t n)
    {
        std::memcpy(room(n), units, n * sizeof(C));
        mCount += n;
    }

    void fill(C unit, std::size_t n)
    {
        std::fill_n(room(n), n, unit);
        mCount += n;
    }

private:
    C* room(std::size_t n)
    {
        if (n >= mBuffer.size() - mCount)
            grow(n);
        return mBuffer.data() + mCount;
    }

    void grow(std::size_t n)
    {
        std::size_t const max = mBuffer.max_size();
        if (n >= max - mCount)
            throw std::bad_alloc();
        std::size_t needed = mCount + n;
        std::size_t size = mBuffer.size();
        while (needed >= size) {
            if (size > max / 2)
                throw std::bad_alloc();
            size *= 2;
        }
        mBuffer.resize(size);
    }

    std::vector<C>& mBuffer;
    std::size_t mCount = 0;
};

// The text of Xtl::formatv: units gather in a working array on the stack
// (not filled beforehand); a text that outgrows it moves into the result's
// own storage and goes on there, so the result is built once and its length
// is the count written.
template <class C, class StdString>
class ResultStore
{
public:
    std::size_t count() const { return mSpilled ? mResult.size() : mCount; }

    void write(C const* units, std::size_t n)
    {
        if (!mSpilled) {
            if (n <= kStackUnits - mCount) {
                std::memcpy(mStack + mCount, units, n * sizeof(C));
                mCount += n;
                return;
            }
            if (mCount == 0) {
                // A long text first (a long string): the result starts as its copy.
                checkRoom(n);
                mResult.assign(units, n);
                mSpilled = true;
                return;
            }
            spill(n);
        }
        checkRoom(n);
        mResult.append(units, n);
    }

    void fill(C unit, std::size_t n)
    {
        if (!mSpilled) {
            if (n <= kStackUnits - mCount) {
                std::fill_n(mStack + mCount, n, unit);
                mCount += n;
                return;
            }
            spill(n);
        }
        checkRoom(n);
        mResult.append(n, unit);
    }

    StdString take()
    {
        if (!mSpilled)
            return StdString(mStack, mCount);
        return std::move(mResult);
    }

private:
    // Most texts fit here.
    static constexpr std::size_t kStackUnits = 256;

    // Moves the units gathered so far into the result, with room for n more.
    void spill(std::size_t n)
    {
        checkRoom(mCount + n);
        mResult.reserve(std::max(2 * kStackUnits, mCount + n));
        mResult.append(mStack, mCount);
        mSpilled = true;
    }

    // A text beyond what a string can hold is an allocation failure.
    void checkRoom(std::size_t n) const
    {
        if (n > mResult.max_size() - mResult.size())
            throw std::bad_alloc();
    }

    C mStack[kStackUnits];
    std::size_t mCount = 0;
    bool mSpilled = false;
    StdString mResult;
};

// The units of a text going into a store.
template <class C, class Store>
class Output
{
public:
    explicit Output(Store& store) : mStore(store) {}

    std::size_t count() const { return mStore.count(); }

    // Zero units are never stored.
    void put(C unit)
    {
        if (unit != 0)
            mStore.write(&unit, 1);
    }

    void fill(C unit, std::size_t n) { mStore.fill(unit, n); }

    // Units of the format itself, none of them zero.
    void append(C const* units, std::size_t n) { mStore.write(units, n); }

    // Bytes of a narrow text without zeros (a numeric text or a string).
    void appendBytes(char const* bytes, std::size_t n)
    {
        if constexpr (std::is_same_v<C, char>) {
            mStore.write(bytes, n);
        } else {
            // Widened through a small array, a piece at a time.
            constexpr std::size_t kPiece = 64;
            C widened[kPiece];
            while (n != 0) {
                std::size_t const piece = std::min(n, kPiece);
                for (std::size_t i = 0; i < piece; ++i)
                    widened[i] = fromByte<C>(bytes[i]);
                mStore.write(widened, piece);
                bytes += piece;
                n -= piece;
            }
        }
    }

private:
    Store& mStore;
};

// Field assembly of a numeric text: fill to the width on the left (zeros go
// between the sign part and the body) or spaces on the right.
template <class C, class Store>
void assemble(Output<C, Store>& out, NumberText const& text, std::size_t signLength, Spec const& spec)
{
    long long length = static_cast<long long>(text.size());
    if (spec.width <= length) {
        out.appendBytes(text.data(), text.size());
        return;
    }
    std::size_t pad = static_cast<std::size_t>(spec.width - length);
    if (spec.left) {
        out.appendBytes(text.data(), text.size());
        out.fill(C(' '), pad);
    } else if (spec.fill == '0') {
        out.appendBytes(text.data(), signLength);
        out.fill(C('0'), pad);
        out.appendBytes(text.data() + signLength, text.size() - signLength);
    } else {
        out.fill(C(' '), pad);
        out.appendBytes(text.data(), text.size());
    }
}

// d, i, o, u, x, X and p.
std::size_t convertInteger(NumberText& text, char conversion, Spec const& spec, Arguments& args)
{
    bool const isSigned = conversion == 'd' || conversion == 'i';
    unsigned long long magnitude;
    bool negative = false;
    if (conversion == 'p') {
        magnitude = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(args.next<void const*>()));
    } else if (isSigned) {
        long long value;
        switch (spec.sizeClass) {
        case kSizeChar: value = static_cast<signed char>(args.next<int>()); break;
        case kSizeShort: value = static_cast<short>(args.next<int>()); break;
        case kSizeLongLong: value = args.next<long long>(); break;
        default: value = args.next<int>(); break;
        }
        negative = value < 0;
        magnitude = negative ? 0 - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    } else {
        switch (spec.sizeClass) {
        case kSizeChar: magnitude = static_cast<unsigned char>(args.next<int>()); break;
        case kSizeShort: magnitude = static_cast<unsigned short>(args.next<int>()); break;
        case kSizeLongLong: magnitude = args.next<unsigned long long>(); break;
        default: magnitude = args.next<unsigned>(); break;
        }
    }

    // Zero in a field of width exactly 0 without a precision: nothing at all.
    if (magnitude == 0 && spec.width == 0 && spec.precision < 0)
        return 0;

    unsigned base = 10;
    if (isSigned) {
        char sign = signCharacter(negative, magnitude == 0, spec.plus, spec.space);
        if (sign != 0)
            text.push(sign);
    } else if (conversion == 'o') {
        base = 8;
        if (spec.alternate)
            text.push('0');
    } else if (conversion != 'u') {
        base = 16;
        if (spec.alternate)
            text.append(spec.upper ? "0X" : "0x", 2);
    }
    std::size_t signLength = text.size();
    text.appendUnsigned(magnitude, base, spec.upper, spec.precision < 0 ? 1 : static_cast<unsigned long long>(spec.precision));
    return signLength;
}

// a, e, f, g and their upper-case forms.
std::size_t convertFloat(NumberText& text, char conversion, Spec const& spec, Arguments& args)
{
    double x = spec.sizeClass == kSizeLongLong ? static_cast<double>(args.next<long double>()) : args.next<double>();
    FloatSpec floatSpec;
    floatSpec.conversion = conversion;
    floatSpec.precision = spec.precision;
    floatSpec.upper = spec.upper;
    floatSpec.plus = spec.plus;
    floatSpec.space = spec.space;
    floatSpec.alternate = spec.alternate;
    return appendFloat(text, x, floatSpec);
}

template <class C, class Store>
void convertChar(Output<C, Store>& out, Spec const& spec, Arguments& args)
{
    C unit = fromWide<C>(static_cast<std::uint32_t>(args.next<int>()));
    bool const padded = spec.width >= 2;
    if (padded && !spec.left)
        out.fill(C(spec.fill), static_cast<std::size_t>(spec.width - 1));
    out.put(unit);
    if (padded && spec.left)
        out.fill(C(' '), static_cast<std::size_t>(spec.width - 1));
}

// Units of a wide string, cut to the width; a unit whose low part is zero
// stores nothing but still counts.
template <class C, class Store>
void appendWide(Output<C, Store>& out, wchar_t const* s, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out.put(fromWide<C>(static_cast<std::uint32_t>(s[i])));
}

template <class C, class Store>
void convertString(Output<C, Store>& out, Spec const& spec, Arguments& args)
{
    bool const wide = spec.sizeClass == kSizeWide;
    void const* s = wide ? static_cast<void const*>(args.next<wchar_t const*>())
                         : static_cast<void const*>(args.next<char const*>());
    // A null pointer counts as an empty string; a precision limits the units shown.
    std::size_t count = 0;
    if (s != nullptr) {
        if (wide) {
            wchar_t const* w = static_cast<wchar_t const*>(s);
            count = spec.precision < 0 ? std::wcslen(w) : wcsnlen(w, static_cast<std::size_t>(spec.precision));
        } else {
            char const* b = static_cast<char const*>(s);
            count = spec.precision < 0 ? std::strlen(b) : strnlen(b, static_cast<std::size_t>(spec.precision));
        }
    }
    long long const shown = static_cast<long long>(count);
    if (!spec.left && spec.width > shown)
        out.fill(C(spec.fill), static_cast<std::size_t>(spec.width - shown));
    if (count != 0) {
        if (wide)
            appendWide(out, static_cast<wchar_t const*>(s), count);
        else
            out.appendBytes(static_cast<char const*>(s), count);
    }
    if (spec.left && spec.width > shown)
        out.fill(C(' '), static_cast<std::size_t>(spec.width - shown));
}

// The engine proper, writing into any store.
template <class C, class Store>
void run(Store& store, C const* format, std::va_list* args)
{
    Output<C, Store> out(store);
    Arguments arguments(args);
    NumberText text;
    C const* p = format;
    for (;;) {
        // Plain units up to the next '%' or the end.
        C const* run = p;
        while (*p != 0 && *p != C('%'))
            ++p;
        if (p != run)
            out.append(run, static_cast<std::size_t>(p - run));
        if (*p == 0)
            return;

        C const* const percent = p++;
        Spec spec;
        bool inSpec = true;
        while (inSpec) {
            C const unit = *p;
            switch (unit) {
            case 0:
                // Cut off by the end of the format: copied as it stands.
                out.append(percent, static_cast<std::size_t>(p - percent));
                return;
            case ' ': spec.space = true; break;
            case '#': spec.alternate = true; break;
            case '+': spec.plus = true; break;
            case '-': spec.left = true; break;
            case '0':
                if (spec.width == -1)
                    spec.fill = '0';
                else
                    spec.width = addDigit(spec.width, 0);
                break;
            case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
                spec.width = addDigit(spec.width == -1 ? 0 : spec.width, static_cast<unsigned>(unit - C('0')));
                break;
            case '*': {
                int width = arguments.next<int>();
                if (width < 0) {
                    spec.left = true;
                    spec.width = -static_cast<long long>(width);
                } else {
                    spec.width = width;
                }
                break;
            }
            case '.':
                spec.precision = 0;
                for (++p;; ++p) {
                    if (*p >= C('0') && *p <= C('9')) {
                        spec.precision = addDigit(spec.precision, static_cast<unsigned>(*p - C('0')));
                    } else {
                        if (*p == C('*')) {
                            // A negative argument is taken as no precision, as in C.
                            int precision = arguments.next<int>();
                            spec.precision = precision < 0 ? -1 : precision;
                            ++p;
                        }
                        break;
                    }
                }
                continue; // the unit that ended the precision belongs to the specification
            case 'h': spec.sizeClass = spec.sizeClass == kSizeShort ? kSizeChar : kSizeShort; break;
            case 'l': spec.sizeClass = spec.sizeClass == kSizeWide ? kSizeLongLong : kSizeWide; break;
            case 'L': case 'j': case 't': case 'z': spec.sizeClass = kSizeLongLong; break;
            case 'w': spec.sizeClass = kSizeWide; break;
            case '%':
                out.put(C('%'));
                inSpec = false;
                break;
            case 'X':
            case 'p':
                spec.upper = true;
                [[fallthrough]];
            case 'd': case 'i': case 'o': case 'u': case 'x': {
                char conversion = static_cast<char>(unit);
                if (conversion == 'p') {
                    spec.sizeClass = kSizeWide;
                    spec.precision = kPointerDigits;
                }
                text.clear();
                std::size_t signLength = convertInteger(text, conversion, spec, arguments);
                assemble(out, text, signLength, spec);
                inSpec = false;
                break;
            }
            case 'A': case 'E': case 'F': case 'G':
                spec.upper = true;
                [[fallthrough]];
            case 'a': case 'e': case 'f': case 'g': {
                char conversion = static_cast<char>(unit | 0x20);
                text.clear();
                std::size_t signLength = convertFloat(text, conversion, spec, arguments);
                assemble(out, text, signLength, spec);
                inSpec = false;
                break;
            }
            case 'c':
                convertChar(out, spec, arguments);
                inSpec = false;
                break;
            case 's':
                convertString(out, spec, arguments);
                inSpec = false;
                break;
            case 'n':
                *arguments.next<int*>() = static_cast<int>(out.count());
                inSpec = false;
                break;
            default:
                // Unknown unit: the specification so far stays, the unit is dropped.
                out.append(percent, static_cast<std::size_t>(p - percent));
                inSpec = false;
                break;
            }
            ++p;
        }
    }
}

// The text of Xtl::format and Xtl::formatv, built straight into the result.
template <class String, class C>
String formatString(C const* format, std::va_list* args)
{
    ResultStore<C, typename String::StdString> store;
    run(store, format, args);
    return String(store.take());
}

} // namespace

template <class C>
void formatv(std::vector<C>& buffer, C const* format, std::va_list args)
{
    VectorStore<C> store(buffer);
    ListCopy copy(args);
    run(store, format, copy.list());
}

template void formatv<char>(std::vector<char>&, char const*, std::va_list);
template void formatv<unsigned short>(std::vector<unsigned short>&, unsigned short const*, std::va_list);
template void formatv<wchar_t>(std::vector<wchar_t>&, wchar_t const*, std::va_list);

} // namespace Private

namespace {

// Ends the argument list also when the engine throws.
struct ListEnd
{
    std::va_list& list;
    ~ListEnd() { va_end(list); }
};

} // namespace

Lang::String formatv(char const* format, std::va_list args)
{
    Private::ListCopy copy(args);
    return Private::formatString<Lang::String>(format, copy.list());
}

Lang::StringUtf16 formatv(unsigned short const* format, std::va_list args)
{
    Private::ListCopy copy(args);
    return Private::formatString<Lang::StringUtf16>(format, copy.list());
}

Lang::StringUtf32 formatv(wchar_t const* format, std::va_list args)
{
    Private::ListCopy copy(args);
    return Private::formatString<Lang::StringUtf32>(format, copy.list());
}

Lang::String format(char const* format, ...)
{
    std::va_list args;
    va_start(args, format);
    ListEnd end{args};
    return Private::formatString<Lang::String>(format, &args);
}

Lang::StringUtf16 format(unsigned short const* format, ...)
{
    std::va_list args;
    va_start(args, format);
    ListEnd end{args};
    return Private::formatString<Lang::StringUtf16>(format, &args);
}

Lang::StringUtf32 format(wchar_t const* format, ...)
{
    std::va_list args;
    va_start(args, format);
    ListEnd end{args};
    return Private::formatString<Lang::StringUtf32>(format, &args);
}

} // namespace Xtl
