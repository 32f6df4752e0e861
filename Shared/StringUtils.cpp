/*
 * Turns C text into integers and back, splits command lines and token lists, and checks printf
 * formats with a table-driven state machine. Number parsing ends in one of two cores,
 * ConvertUnsigned and ConvertSigned; for signed results ChoosePath picks the core from the base
 * and the prefix. The FromString overloads for types up to int parse through StringToLONG or
 * StringToULONG in base 0 and then narrow, while the wider ones pass straight through. A number is
 * stored in the caller's variable only after its checks have passed, and no state is kept between
 * calls.
 */
#include "Shared/StringUtils.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsSpace(char c)
{
    // isspace is undefined for negative values other than EOF, so a char above 0x7F must become
    // unsigned first.
    return isspace(static_cast<unsigned char>(c)) != 0;
}

const char* SkipSpace(const char* p)
{
    // The terminating NUL is not white space, so the loop stops at the end of the text.
    while (IsSpace(*p))
        ++p;
    return p;
}

// Text whose first characters after white space and an optional '+' are 0x.
bool IsHexText(const char* text)
{
    const char* p = SkipSpace(text);
    if (*p == '+')
        ++p;
    // The && reads p[1] only after a '0', so nothing past the NUL is touched. "0x" without digits
    // passes here but fails later, because the conversion stops at the x.
    return p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
}

// A minus sign in front of a 0x prefix.
bool IsNegativeHexText(const char* text)
{
    const char* p = SkipSpace(text);
    return p[0] == '-' && p[1] == '0' && (p[2] == 'x' || p[2] == 'X');
}

// The number must have consumed something and be followed by the end or white space.
bool EndsCleanly(const char* text, const char* end)
{
    // Only the first character after the number is examined: "12abc" fails, "12 abc" gives 12.
    return end != text && (*end == '\0' || IsSpace(*end));
}

// The bases the C library converts in. For any other it fails without
// setting the end pointer, so such a base is refused before the call.
constexpr int kMinBase = 2;
constexpr int kMaxBase = 36;

bool IsConvertibleBase(int base)
{
    return base == 0 || (base >= kMinBase && base <= kMaxBase);
}

enum class ePath { Signed, Unsigned, Fail };

// Hexadecimal goes the unsigned way so that a full bit pattern is not an overflow. In base 0,
// "0xFFFFFFFF" is Unsigned, "-0x10" is Fail, and "-10" and the octal "010" are Signed.
ePath ChoosePath(const char* text, int base, bool hasSignedPath)
{
    if (base == 16 || !hasSignedPath)
        return ePath::Unsigned;
    if (base == 0) {
        if (IsHexText(text))
            return ePath::Unsigned;
        // strtoll itself would accept "-0x10" as -16, so it has to be caught before the call.
        if (IsNegativeHexText(text))
            return ePath::Fail;
    }
    return ePath::Signed;
}

bool ConvertUnsigned(const char* text, int base, unsigned long long& value)
{
    // strtoull accepts a minus sign and wraps the result, turning "-1" into the largest value;
    // hence the sign is refused beforehand.
    if (!IsConvertibleBase(base) || *SkipSpace(text) == '-')
        return false;
    char* end = nullptr;
    // A successful call does not reset errno, so an old ERANGE could otherwise be taken for an
    // overflow.
    errno = 0;
    unsigned long long v = strtoull(text, &end, base);
    // The limit alone is no error: "18446744073709551615" yields ULLONG_MAX without ERANGE and is
    // accepted; one more overflows and fails.
    if ((errno == ERANGE && v == ULLONG_MAX) || !EndsCleanly(text, end))
        return false;
    value = v;
    return true;
}

bool ConvertSigned(const char* text, int base, long long& value)
{
    if (!IsConvertibleBase(base))
        return false;
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(text, &end, base);
    if ((errno == ERANGE && (v == LLONG_MAX || v == LLONG_MIN)) || !EndsCleanly(text, end))
        return false;
    value = v;
    return true;
}

bool IsEmpty(const char* text)
{
    return text == nullptr || *text == '\0';
}

// Runs the wide core and narrows into T when the value lies in [low, high].
template <typename T>
bool FromSigned(const char* text, T& value, long long low, long long high, long long hexHigh)
{
    long v = 0;
    if (!StringToLONG(text, 0, v))
        return false;
    // The prefix decides the upper bound: for a char, "200" exceeds 127 and fails, while "0xC8",
    // also 200, is within 255 and is stored as -56.
    long long limit = IsHexText(text) ? hexHigh : high;
    // Where long has 32 bits, "0xFFFFFFFF" arrives here as -1. The floor of 0 keeps it from
    // passing as a small negative number.
    long long floor = IsHexText(text) ? 0 : low;
    if (v < floor || v > limit)
        return false;
    value = static_cast<T>(v);
    return true;
}

template <typename T>
bool FromUnsigned(const char* text, T& value, unsigned long long high)
{
    unsigned int v = 0;
    if (!StringToULONG(text, 0, v) || v > high)
        return false;
    value = static_cast<T>(v);
    return true;
}

// T must be exactly the type the format names, since snprintf cannot check it. The longest 64-bit
// decimal takes 20 characters, so the text is not cut.
template <typename T>
bool Format(const char* format, T value, char* text)
{
    if (text == nullptr)
        return false;
    // The result buffer holds 63 characters and the NUL.
    if (snprintf(text, 64, format, value) < 0) {
        text[0] = '\0';
        return false;
    }
    return true;
}

} // namespace

bool StringToLONG(const char* text, int base, long& value)
{
    if (IsEmpty(text))
        return false;
    switch (ChoosePath(text, base, true)) {
    case ePath::Unsigned: {
        unsigned long long v = 0;
        if (!ConvertUnsigned(text, base, v) || v > UINT_MAX)
            return false;
        // The same pattern differs by platform: 0xFFFFFFFF becomes -1 with a 32-bit long and stays
        // 4294967295 with a 64-bit one.
        value = static_cast<long>(v);
        return true;
    }
    case ePath::Signed: {
        long long v = 0;
        // The core works in long long, so this range check matters where long is narrower.
        if (!ConvertSigned(text, base, v) || v < LONG_MIN || v > LONG_MAX)
            return false;
        value = static_cast<long>(v);
        return true;
    }
    case ePath::Fail:
        break;
    }
    return false;
}

bool StringToULONG(const char* text, int base, unsigned int& value)
{
    unsigned long long v = 0;
    if (IsEmpty(text) || !ConvertUnsigned(text, base, v) || v > UINT_MAX)
        return false;
    value = static_cast<unsigned int>(v);
    return true;
}

bool StringToLONGLONG(const char* text, int base, long long& value)
{
    if (IsEmpty(text))
        return false;
    // On the unsigned path "0xFFFFFFFFFFFFFFFF" becomes -1; in decimal, values above LLONG_MAX
    // fail.
    switch (ChoosePath(text, base, true)) {
    case ePath::Unsigned: {
        unsigned long long v = 0;
        if (!ConvertUnsigned(text, base, v))
            return false;
        // The whole 64-bit pattern is kept.
        value = static_cast<long long>(v);
        return true;
    }
    case ePath::Signed:
        return ConvertSigned(text, base, value);
    case ePath::Fail:
        break;
    }
    return false;
}

bool StringToULONGLONG(const char* text, int base, unsigned long long& value)
{
    return !IsEmpty(text) && ConvertUnsigned(text, base, value);
}

bool FromString(const char* text, char& value)
{
    // The SCHAR limits, not CHAR_MIN and CHAR_MAX, keep the range at -128 to 127 even where plain
    // char is unsigned.
    return FromSigned(text, value, SCHAR_MIN, SCHAR_MAX, UCHAR_MAX);
}

bool FromString(const char* text, unsigned char& value)
{
    return FromUnsigned(text, value, UCHAR_MAX);
}

bool FromString(const char* text, short& value)
{
    return FromSigned(text, value, SHRT_MIN, SHRT_MAX, USHRT_MAX);
}

bool FromString(const char* text, unsigned short& value)
{
    return FromUnsigned(text, value, USHRT_MAX);
}

bool FromString(const char* text, int& value)
{
    return FromSigned(text, value, INT_MIN, INT_MAX, INT_MAX);
}

bool FromString(const char* text, unsigned int& value)
{
    return FromUnsigned(text, value, UINT_MAX);
}

bool FromString(const char* text, long& value)
{
    // Nothing to narrow, but the 32-bit limit on hexadecimal remains: "0x100000000" fails even
    // with a 64-bit long.
    return StringToLONG(text, 0, value);
}

bool FromString(const char* text, long long& value)
{
    return StringToLONGLONG(text, 0, value);
}

bool FromString(const char* text, unsigned long long& value)
{
    return StringToULONGLONG(text, 0, value);
}

// char is a signed 8-bit number here on every platform, as FromString reads it.
bool ToString(char value, char* text)
{
    return Format("%d", static_cast<int>(static_cast<signed char>(value)), text);
}
bool ToString(unsigned char value, char* text) { return Format("%u", static_cast<unsigned>(value), text); }
bool ToString(short value, char* text) { return Format("%d", static_cast<int>(value), text); }
bool ToString(unsigned short value, char* text) { return Format("%u", static_cast<unsigned>(value), text); }
bool ToString(int value, char* text) { return Format("%d", value, text); }
bool ToString(unsigned int value, char* text) { return Format("%u", value, text); }
bool ToString(long value, char* text) { return Format("%ld", value, text); }
bool ToString(long long value, char* text) { return Format("%lld", value, text); }
bool ToString(unsigned long long value, char* text) { return Format("%llu", value, text); }

// Only the space separates words, so a tab stays inside one. A quote counts only at the start of a
// word: a"b c" gives a"b and c", while "" gives an empty word.
bool ParseCommandLine(std::string line, std::vector<std::string>& words)
{
    size_t pos = 0;
    while (pos < line.size()) {
        pos = line.find_first_not_of(' ', pos);
        if (pos == std::string::npos)
            break;
        if (line[pos] == '"') {
            size_t close = line.find('"', pos + 1);
            if (close == std::string::npos)
                break; // unclosed quote: the word is dropped
            words.push_back(line.substr(pos + 1, close - pos - 1));
            // Scanning resumes right behind the closing quote, so "b c"d gives two words, b c and
            // d, without a space between them.
            pos = close + 1;
        } else {
            size_t end = line.find(' ', pos);
            if (end == std::string::npos)
                end = line.size();
            words.push_back(line.substr(pos, end - pos));
            pos = end;
        }
    }
    return true;
}

// The pointers lead into text itself, where strtok_r overwrites delimiters with NULs, so they last
// only as long as that buffer. Runs of delimiters count as one: "a,,b" gives two tokens. Text made
// only of delimiters succeeds with none.
bool ParseTokens(const char* delimiters, char* text, std::vector<char*>& tokens)
{
    if (IsEmpty(delimiters) || IsEmpty(text))
        return false;
    char* save = nullptr;
    for (char* token = strtok_r(text, delimiters, &save); token != nullptr;
         token = strtok_r(nullptr, delimiters, &save))
        tokens.push_back(token);
    return true;
}

namespace {

// States of the format checker.
enum eFormatState {
    // The state values are the column numbers of kTransition, and the class values below are its
    // rows; renumbering either means rearranging the table.
    kNormal = 0,
    kPercent = 1,
    kFlag = 2,
    kWidth = 3,
    kDot = 4,
    kPrecision = 5,
    kSize = 6,
    kConversion = 7,
    kInvalid = 8,
    kStateCount = 9,
};

// Classes of the characters the format checker reads.
enum eFormatClass {
    kOtherChar = 0,      // everything not below
    kPercentChar = 1,    // %
    kDotChar = 2,        // .
    kStarChar = 3,       // *
    kZeroChar = 4,       // 0
    kDigitChar = 5,      // 1-9
    kFlagChar = 6,       // space # + -
    kSizeChar = 7,       // F I L N h l w
    kConversionChar = 8, // C E G S X Z c d e f g i o p s u x
    kClassCount = 9,
};

eFormatClass CharacterClass(char c)
{
    switch (c) {
    case '%': return kPercentChar;
    case '.': return kDotChar;
    case '*': return kStarChar;
    // Zero has its own class because it acts as a flag after the percent sign or another flag, but
    // as a digit within a width or precision.
    case '0': return kZeroChar;
    case ' ': case '#': case '+': case '-': return kFlagChar;
    case 'F': case 'I': case 'L': case 'N': case 'h': case 'l': case 'w': return kSizeChar;
    case 'C': case 'E': case 'G': case 'S': case 'X': case 'Z': case 'c': case 'd': case 'e':
    case 'f': case 'g': case 'i': case 'o': case 'p': case 's': case 'u': case 'x':
        return kConversionChar;
    default:
        return (c >= '1' && c <= '9') ? kDigitChar : kOtherChar;
    }
}

// kTransition[class][state] is the next state; the cells hold eFormatState
// values (0 normal ... 8 invalid).
constexpr unsigned char kTransition[kClassCount][kStateCount] = {
    // state: Normal Percent Flag Width Dot Precision Size Conversion Invalid
    /* other      */ {0, 8, 8, 8, 8, 8, 8, 0, 0},
    /* %          */ {1, 0, 8, 8, 8, 8, 8, 1, 0},
    /* .          */ {0, 4, 4, 4, 8, 8, 8, 0, 0},
    /* *          */ {0, 3, 3, 8, 5, 8, 8, 0, 0},
    /* 0          */ {0, 2, 2, 3, 5, 5, 8, 0, 0},
    /* 1-9        */ {0, 3, 3, 3, 5, 5, 8, 0, 0},
    /* flag       */ {0, 2, 2, 8, 8, 8, 8, 0, 0},
    /* size       */ {0, 6, 6, 6, 6, 6, 6, 0, 0},
    /* conversion */ {0, 7, 7, 7, 7, 7, 7, 0, 0},
};

bool IsIntegerConversion(char c)
{
    // strchr also finds the terminating NUL of its string, so without the first test the end of
    // the format would count as a conversion.
    return c != '\0' && strchr("Xdioux", c) != nullptr;
}

} // namespace

bool ParseFormatSpecifier(const char* format, unsigned int maxLength, std::vector<char>& arguments)
{
    if (format == nullptr)
        return false;
    // The format must end within maxLength characters.
    if (maxLength == 0)
        return format[0] == '\0';
    // strnlen looks at no more than maxLength characters, so an unterminated buffer is refused
    // without reading beyond it. A maxLength of 4 admits three characters and the NUL.
    if (strnlen(format, maxLength) >= maxLength)
        return false;

    // Run the state machine.
    int state = kNormal;
    for (const char* p = format; *p != '\0'; ++p) {
        char c = *p;
        // For "%-5.2f" the states run 1, 2, 3, 4, 5, 7. In "%%" the second sign leads back to
        // kNormal, so no argument is listed.
        state = kTransition[CharacterClass(c)][state];
        switch (state) {
        case kWidth:
        case kPrecision:
            // Digits reach these states too but consume no argument. "%*.*f" lists '*', '*', 'f'.
            if (c == '*')
                arguments.push_back('*');
            break;
        case kConversion:
            arguments.push_back(c);
            break;
        case kSize:
            if (c == 'l' && p[1] == 'l') {
                ++p;
            } else if (c == 'I') {
                if ((p[1] == '3' && p[2] == '2') || (p[1] == '6' && p[2] == '4'))
                    p += 2;
                else if (!IsIntegerConversion(p[1]))
                    state = kNormal;
            }
            break;
        case kInvalid:
            return false;
        default:
            break;
        }
    }

    // A format ends outside a specifier or right after its conversion.
    return state == kNormal || state == kConversion;
}
