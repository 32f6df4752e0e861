#include "Xtl/NumberParser.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "Lang/String.h"
#include "Lang/StringAlgorithms.h"

namespace Text {
namespace {

// The C library functions of one character width.
struct Narrow
{
    typedef char Char;

    static bool isWord(char const* text, char const* word) { return strcasecmp(text, word) == 0; }
    static std::size_t length(char const* text) { return std::strlen(text); }
    static long toBinary(char const* text, char** stop) { return std::strtol(text, stop, 2); }
    static double toDouble(char const* text, char** stop) { return std::strtod(text, stop); }
    static int scanInteger(char const* text, long long* value, int* count)
    {
        return std::sscanf(text, "%lli%n", value, count);
    }
};

struct Wide
{
    typedef wchar_t Char;

    // Words are compared on a lower-cased UTF-32 copy of the whole text.
    static bool isWord(wchar_t const* text, char const* word)
    {
        Lang::StringUtf32 const lowered = Lang::toLowerCopy(Lang::StringUtf32(text));
        return lowered == Lang::StringUtf32(word);
    }
    static std::size_t length(wchar_t const* text) { return std::wcslen(text); }
    static long toBinary(wchar_t const* text, wchar_t** stop) { return std::wcstol(text, stop, 2); }
    static double toDouble(wchar_t const* text, wchar_t** stop) { return std::wcstod(text, stop); }
    static int scanInteger(wchar_t const* text, long long* value, int* count)
    {
        return std::swscanf(text, L"%lli%n", value, count);
    }
};

template <class C>
bool isSuffixB(C c)
{
    return (static_cast<unsigned long>(c) | 0x20u) == 'b';
}

NumberReading integerReading(long long value)
{
    return NumberReading{Lang::Int64, static_cast<std::uint64_t>(value)};
}

// The steps of the reading, alike for both widths; the early results of
// the binary and integer readings give what the final decision would.
template <class Lib>
NumberReading read(typename Lib::Char const* begin, typename Lib::Char const* end,
                   typename Lib::Char const** endOut)
{
    typedef typename Lib::Char Char;
    auto report = [endOut](Char const* at) {
        if (endOut != nullptr)
            *endOut = at;
    };

    // No text.
    if (begin == nullptr)
        return integerReading(0);

    // The words, as the whole text.
    if (Lib::isWord(begin, "true")) {
        report(begin + 4);
        return integerReading(1);
    }
    if (Lib::isWord(begin, "false")) {
        report(begin + 5);
        return integerReading(0);
    }

    // The end of the text.
    if (end == nullptr)
        end = begin + Lib::length(begin);

    // Binary digits before a final 'b': the suffix letter is consumed
    // where the digits stop at it.
    long long binaryValue = 0;
    Char const* binaryEnd = begin;
    if (end != begin && isSuffixB(end[-1])) {
        Char* stop = nullptr;
        binaryValue = Lib::toBinary(begin, &stop);
        binaryEnd = stop;
        if (isSuffixB(*binaryEnd))
            ++binaryEnd;
        if (binaryEnd == end) {
            report(end);
            return integerReading(binaryValue);
        }
    }

    // A C integer.
    long long integerValue = 0;
    int count = 0;
    Char const* integerEnd = begin;
    bool const converted = Lib::scanInteger(begin, &integerValue, &count) == 1;
    if (converted)
        integerEnd = begin + count;
    else
        integerValue = 0;
    if (converted && integerEnd == end) {
        report(end);
        return integerReading(integerValue);
    }

    // A C floating-point number.
    Char* floatStop = nullptr;
    double const floatValue = Lib::toDouble(begin, &floatStop);
    Char const* const floatEnd = floatStop;

    // The longest reading.
    if (floatEnd > integerEnd) {
        report(floatEnd);
        return NumberReading{Lang::Float64, std::bit_cast<std::uint64_t>(floatValue)};
    }
    if (integerEnd > binaryEnd) {
        report(integerEnd);
        return integerReading(integerValue);
    }
    if (binaryEnd == begin)
        return NumberReading{Lang::Empty, 0};
    report(binaryEnd);
    return integerReading(binaryValue);
}

} // namespace

NumberReading stringToNumber(char const* begin, char const* end, char const** endOut)
{
    return read<Narrow>(begin, end, endOut);
}

NumberReading stringToNumber(wchar_t const* begin, wchar_t const* end, wchar_t const** endOut)
{
    return read<Wide>(begin, end, endOut);
}

// Read over a UTF-32 copy of exactly the range; every character a reading
// consumes is one UTF-16 unit, so the end translates back by its count.
NumberReading stringToNumber(unsigned short const* begin, unsigned short const* end, unsigned short const** endOut)
{
    if (begin == nullptr)
        return integerReading(0);
    if (end == nullptr) {
        end = begin;
        while (*end != 0)
            ++end;
    }
    Lang::StringUtf32 const copy(begin, static_cast<std::size_t>(end - begin));
    wchar_t const* const first = copy.c_str();
    wchar_t const* wideEnd = nullptr;
    NumberReading const reading = read<Wide>(first, first + copy.size(), &wideEnd);
    if (endOut != nullptr && wideEnd != nullptr)
        *endOut = begin + (wideEnd - first);
    return reading;
}

} // namespace Text
