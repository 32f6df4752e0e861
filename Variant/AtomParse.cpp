// Lang::Atom::parse: a text of 8, 16 or 32-bit units turned into the Atom it
// most plausibly denotes. One algorithm for the three widths, in steps:
//
//   1. no units                       Empty
//   2. the whole text "true"/"false"  Bool (UTF-8 in any ASCII case, the
//                                     wider forms in lower case only)
//   3. trim white space at both ends  U
//   4. U one unit, not a digit        that unit: Char8, Uint16 or Char32
//   5. U not wholly a number          a text of the width: the original,
//                                     white space kept
//   6. a number                       Float64, or the narrowest of Int8,
//                                     Int16, Int32, Int64 whose range holds
//                                     it without its minimum (the null
//                                     value) and its maximum; anything
//                                     else (U empty) Empty
//
// A unit that does not decode (a lone UTF-8 byte from 0x80, a lone
// surrogate) throws out of front() or the trimming; the Atom is only
// replaced once the result is known, so it keeps its value then.
#include <limits>

#include "Lang/Platform/CharacterClass.h"
#include "Lang/StringAlgorithms.h"
#include "Variant/Atom.h"
#include "Xtl/NumberParser.h"

namespace Lang {

namespace {

char const kTrueWord[] = "true";
char const kFalseWord[] = "false";

// The ASCII lower case of a unit; every other unit unchanged.
template <class U>
U asciiLower(U unit)
{
    return unit >= 'A' && unit <= 'Z' ? static_cast<U>(unit - 'A' + 'a') : unit;
}

// Whether the whole text is the word: UTF-8 ignoring the case of ASCII
// letters, the wider encodings unit by unit.
template <class E>
bool isWord(Platform::BasicString<E> const& text, char const* word)
{
    constexpr bool kIgnoreCase = sizeof(typename E::Storage) == 1;
    std::size_t const length = std::char_traits<char>::length(word);
    if (text.size() != length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        typename E::Storage const unit = text[i];
        if ((kIgnoreCase ? asciiLower(unit) : unit) != static_cast<typename E::Storage>(word[i]))
            return false;
    }
    return true;
}

// The one-unit result of step 4 per width.
void setUnit(Atom& atom, char unit)
{
    atom.set(unit); // Char8
}
void setUnit(Atom& atom, unsigned short unit)
{
    atom.set(unit); // Uint16
}
void setUnit(Atom& atom, wchar_t unit)
{
    atom.set(unit); // Char32
}

// Whether v lies within the kind T's range without its minimum and maximum.
template <class T>
bool inInnerRange(long long v)
{
    return v > std::numeric_limits<T>::min() && v < std::numeric_limits<T>::max();
}

} // namespace

template <class E>
Atom& Atom::parseText(Platform::BasicString<E> const& text)
{
    typedef typename E::Storage Unit;
    Atom result;

    // 1. Empty text.
    if (text.empty())
        return set(result);

    // 2. Boolean words, the text untrimmed.
    if (isWord(text, kTrueWord))
        return set(true);
    if (isWord(text, kFalseWord))
        return set(false);

    // 3. Trim.
    Platform::BasicString<E> const trimmed = trimCopyIf(text, Platform::isWhiteSpace);

    // 4. One character that is not a digit.
    if (trimmed.size() == 1) {
        wchar_t const c = trimmed.front();
        if (!Platform::isDigit(c)) {
            setUnit(result, trimmed[0]);
            return set(result);
        }
    }

    // 5. Number: the whole of the trimmed text, else the original text.
    Unit const* const begin = trimmed.c_str();
    Unit const* const end = begin + trimmed.size();
    Unit const* numberEnd = begin;
    Text::NumberReading const reading = Text::stringToNumber(begin, end, &numberEnd);
    if (numberEnd != end) {
        result.set(text.c_str());
        return set(result);
    }

    // 6. Kind of the number.
    if (reading.type == Float64) {
        result.set(reading.asFloat64());
    } else if (reading.type == Int64) {
        long long const v = reading.asInt64();
        if (inInnerRange<signed char>(v))
            result.set(static_cast<signed char>(v));
        else if (inInnerRange<short>(v))
            result.set(static_cast<short>(v));
        else if (inInnerRange<int>(v))
            result.set(static_cast<int>(v));
        else
            result.set(v);
    }
    return set(result);
}

Atom& Atom::parse(String const& text)
{
    return parseText(text);
}

Atom& Atom::parse(StringUtf16 const& text)
{
    return parseText(text);
}

Atom& Atom::parse(StringUtf32 const& text)
{
    return parseText(text);
}

} // namespace Lang
