// Xtl::BasicOstream<C>: the framework's output stream over the standard one,
// for C = char (UTF-8), unsigned short (UTF-16) and wchar_t (UTF-32).
// Xtl::BasicIostream<C> adds the standard input side over the same buffer.
//
// A double (and a float, widened) is written with the framework's own digit
// core (Xtl/FloatText), never the C library's:
//
//   flags                    form        precision
//   neither fixed nor sci.   automatic   not used: six significant digits, zeros trimmed
//   scientific (any fixed)   e           the stream's (a negative one as 6)
//   fixed alone              f           the stream's (a negative one as 6)
//   showpos, showpoint and uppercase as in printf's '+', '#' and 'E'.
//
// The text is inserted as one string: width, fill and adjustment apply to it
// as a whole, and the width is reset to 0.
//
// A bool is written by the stream itself, in every width. Every other
// insertion of a char stream is the standard stream's. A 16- or
// 32-bit stream writes numbers and characters itself (formatted in
// 8 bits, then widened by zero extension), never through the locale: the
// standard library has no num_put, numpunct or ctype facets for unsigned
// short, and a 16-bit standard stream would only set badbit. For the same
// reason such a stream keeps its own fill character (fill() here) and pads
// its insertions itself; std::endl, std::ends and std::flush work on it.
#pragma once

#include <cstddef>
#include <ios>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Lang/Platform/Transcode.h"
#include "Xtl/NumberText.h"

namespace Xtl {

namespace Private {

template <class C>
using StreamTraits = typename Lang::Platform::EncodingOf<C>::Type::Traits;

// Never a character type: stands in for overloads a char stream has not.
struct NoUnit
{
};

// The text of a double as the stream's flags and precision ask.
void appendStreamDouble(NumberText& text, double value, std::ios_base const& format);

// The text of an integer: the magnitude in the stream's base with its sign
// (decimal) or base prefix (showbase). As in the standard's num_put, showpos
// gives '+' only to a non-negative value of a signed type (a bool counts as
// one). Returns where internal padding goes.
std::size_t appendStreamInteger(NumberText& text, unsigned long long magnitude, bool negative, bool signedType,
                                std::ios_base const& format);

// "true"/"false" with boolalpha, else "1"/"0" as a number.
std::size_t appendStreamBool(NumberText& text, bool value, std::ios_base const& format);

// A pointer as "0x" and lower-case hexadecimal digits; a null pointer as "0".
void appendStreamPointer(NumberText& text, void const* pointer);

} // namespace Private

template <class C>
class BasicOstream : public std::basic_ostream<C, Private::StreamTraits<C>>
{
    static constexpr bool kNarrow = std::is_same_v<C, char>;
    typedef std::conditional_t<kNarrow, Private::NoUnit, C> WideUnit;
    typedef std::conditional_t<std::is_same_v<C, wchar_t>, wchar_t, Private::NoUnit> WideChar;

public:
    typedef Private::StreamTraits<C> traits_type;
    typedef std::basic_ostream<C, traits_type> Base;
    typedef std::basic_ios<C, traits_type> Ios;
    typedef std::basic_streambuf<C, traits_type> Streambuf;

    explicit BasicOstream(Streambuf* buffer) : Base(buffer) {}

    // The fill character (a 16- or 32-bit stream keeps its own).
    C fill() const
    {
        if constexpr (kNarrow)
            return Base::fill();
        else
            return m_fill;
    }

    C fill(C c)
    {
        if constexpr (kNarrow) {
            return Base::fill(c);
        } else {
            C old = m_fill;
            m_fill = c;
            return old;
        }
    }

    BasicOstream& operator<<(double value)
    {
        Private::NumberText text;
        Private::appendStreamDouble(text, value, *this);
        return insertText(text.data(), text.size(), 0);
    }

    BasicOstream& operator<<(float value) { return *this << static_cast<double>(value); }
    BasicOstream& operator<<(long double value) { return *this << static_cast<double>(value); }

    // A bool on every stream, a char one too: the standard libraries differ
    // here (libc++ pads no "true" to the width and signs no 1 under
    // showpos, libstdc++ does both, as this does).
    BasicOstream& operator<<(bool value)
    {
        Private::NumberText text;
        std::size_t internal = Private::appendStreamBool(text, value, *this);
        return insertText(text.data(), text.size(), internal);
    }

    BasicOstream& operator<<(short value) { return insertSigned(value); }
    BasicOstream& operator<<(int value) { return insertSigned(value); }
    BasicOstream& operator<<(long value) { return insertSigned(value); }
    BasicOstream& operator<<(long long value) { return insertSigned(value); }
    // On a 16-bit stream unsigned short is a number too: single units go
    // through put().
    BasicOstream& operator<<(unsigned short value) { return insertUnsigned(value); }
    BasicOstream& operator<<(unsigned int value) { return insertUnsigned(value); }
    BasicOstream& operator<<(unsigned long value) { return insertUnsigned(value); }
    BasicOstream& operator<<(unsigned long long value) { return insertUnsigned(value); }

    BasicOstream& operator<<(void const* pointer)
    {
        if constexpr (kNarrow)
            return base(static_cast<Base&>(*this) << pointer);
        Private::NumberText text;
        Private::appendStreamPointer(text, pointer);
        return insertText(text.data(), text.size(), 0);
    }

    // A character: on a wider stream its byte widened to one unit.
    BasicOstream& operator<<(char c)
    {
        if constexpr (kNarrow)
            return base(static_cast<Base&>(*this) << c);
        return insertText(&c, 1, 0);
    }
    BasicOstream& operator<<(signed char c) { return *this << static_cast<char>(c); }
    BasicOstream& operator<<(unsigned char c) { return *this << static_cast<char>(c); }

    // A NUL-terminated text of bytes, each widened to one unit.
    // A null text sets badbit in every width (libc++'s own char stream
    // would read through it).
    BasicOstream& operator<<(char const* s)
    {
        if (s == nullptr) {
            this->setstate(std::ios_base::badbit);
            return *this;
        }
        if constexpr (kNarrow)
            return base(static_cast<Base&>(*this) << s);
        return insertText(s, std::char_traits<char>::length(s), 0);
    }

    // A NUL-terminated text of the stream's own units (16- and 32-bit).
    BasicOstream& operator<<(WideUnit const* s)
    {
        if (s == nullptr) {
            this->setstate(std::ios_base::badbit);
            return *this;
        }
        return insertUnits(s, traits_type::length(s), 0);
    }

    // One unit of a 32-bit stream.
    BasicOstream& operator<<(WideChar c) { return insertUnits(&c, 1, 0); }

    template <class A>
    BasicOstream& operator<<(std::basic_string<C, traits_type, A> const& s)
    {
        return insertUnits(s.data(), s.size(), 0);
    }

    BasicOstream& operator<<(std::basic_string_view<C, traits_type> s) { return insertUnits(s.data(), s.size(), 0); }

    BasicOstream& operator<<(Streambuf* buffer) { return base(static_cast<Base&>(*this) << buffer); }

    // Manipulators. On a 16- or 32-bit stream std::endl, std::ends and
    // std::flush are taken in their char form and put their unit directly:
    // their own form would widen through a ctype facet, which no standard
    // library has for unsigned short (libc++ cannot even instantiate it).
    // Any other char manipulator fails a wider stream.
    BasicOstream& operator<<(std::ostream& (*manipulator)(std::ostream&))
    {
        if constexpr (kNarrow) {
            manipulator(*this);
        } else if (manipulator == &std::endl<char, std::char_traits<char>>) {
            this->put(C('\n'));
            this->flush();
        } else if (manipulator == &std::ends<char, std::char_traits<char>>) {
            this->put(C());
        } else if (manipulator == &std::flush<char, std::char_traits<char>>) {
            this->flush();
        } else {
            this->setstate(std::ios_base::failbit);
        }
        return *this;
    }

    // A manipulator of a wider stream's own type. As a template it takes no
    // part when std::endl and its kin are named, which the form above
    // takes (a function template cannot be deduced from them).
    template <class Manipulator>
        requires(!kNarrow && std::is_same_v<Manipulator, Base& (*)(Base&)>)
    BasicOstream& operator<<(Manipulator manipulator)
    {
        manipulator(*this);
        return *this;
    }

    BasicOstream& operator<<(Ios& (*manipulator)(Ios&))
    {
        manipulator(*this);
        return *this;
    }

    BasicOstream& operator<<(std::ios_base& (*manipulator)(std::ios_base&))
    {
        manipulator(*this);
        return *this;
    }

    // Enumerations are numbers; every other class type (std::setw, the
    // framework's strings, ...) is the standard stream's insertion, and the
    // result is this stream again, so that a double further along the chain
    // still comes here.
    template <class T>
        requires(std::is_enum_v<std::remove_cvref_t<T>> || std::is_class_v<std::remove_cvref_t<T>>)
    BasicOstream& operator<<(T&& value)
    {
        if constexpr (std::is_enum_v<std::remove_cvref_t<T>>) {
            return *this << static_cast<std::underlying_type_t<std::remove_cvref_t<T>>>(value);
        } else {
            static_cast<Base&>(*this) << std::forward<T>(value);
            return *this;
        }
    }

protected:
    // For BasicIostream, whose istream base sets the buffer.
    BasicOstream() : Base() {}

private:
    BasicOstream& base(Base&) { return *this; }

    template <class T>
    BasicOstream& insertSigned(T value)
    {
        if constexpr (kNarrow)
            return base(static_cast<Base&>(*this) << value);
        typedef std::make_unsigned_t<T> U;
        std::ios_base::fmtflags const basefield = this->flags() & std::ios_base::basefield;
        Private::NumberText text;
        std::size_t internal;
        if (basefield == std::ios_base::hex || basefield == std::ios_base::oct) {
            // Other bases show the bits of the type, as the standard does.
            internal = Private::appendStreamInteger(text, static_cast<U>(value), false, true, *this);
        } else {
            U magnitude = value < 0 ? static_cast<U>(U(0) - static_cast<U>(value)) : static_cast<U>(value);
            internal = Private::appendStreamInteger(text, magnitude, value < 0, true, *this);
        }
        return insertText(text.data(), text.size(), internal);
    }

    template <class T>
    BasicOstream& insertUnsigned(T value)
    {
        if constexpr (kNarrow)
            return base(static_cast<Base&>(*this) << value);
        Private::NumberText text;
        std::size_t internal = Private::appendStreamInteger(text, value, false, false, *this);
        return insertText(text.data(), text.size(), internal);
    }

    // Writes the 8-bit text s[0, n) widened, padded to the width with the
    // fill: before it (right, the default), after it (left) or at internal
    // (internal). Resets the width.
    BasicOstream& insertText(char const* s, std::size_t n, std::size_t internal)
    {
        constexpr std::size_t kChunk = 64;
        C units[kChunk];
        return insertWith(n, internal, [&](std::size_t from, std::size_t count) {
            Streambuf* buffer = this->rdbuf();
            while (count > 0) {
                std::size_t step = count < kChunk ? count : kChunk;
                for (std::size_t i = 0; i < step; ++i)
                    units[i] = static_cast<C>(static_cast<unsigned char>(s[from + i]));
                if (buffer->sputn(units, static_cast<std::streamsize>(step)) != static_cast<std::streamsize>(step))
                    return false;
                from += step;
                count -= step;
            }
            return true;
        });
    }

    BasicOstream& insertUnits(C const* s, std::size_t n, std::size_t internal)
    {
        return insertWith(n, internal, [&](std::size_t from, std::size_t count) {
            return this->rdbuf()->sputn(s + from, static_cast<std::streamsize>(count))
                == static_cast<std::streamsize>(count);
        });
    }

    template <class Write>
    BasicOstream& insertWith(std::size_t n, std::size_t internal, Write const& write)
    {
        typename Base::sentry guard(*this);
        if (!guard)
            return *this;
        bool ok = true;
        try {
            std::streamsize const width = this->width();
            std::size_t pad = width > 0 && static_cast<std::size_t>(width) > n ? static_cast<std::size_t>(width) - n : 0;
            std::ios_base::fmtflags const adjust = this->flags() & std::ios_base::adjustfield;
            std::size_t before = adjust == std::ios_base::left ? n : adjust == std::ios_base::internal ? internal : 0;
            C const padUnit = fill();
            ok = write(0, before);
            for (std::size_t i = 0; ok && i < pad; ++i)
                ok = !traits_type::eq_int_type(this->rdbuf()->sputc(padUnit), traits_type::eof());
            ok = ok && write(before, n - before);
            this->width(0);
        } catch (...) {
            // As the standard stream does: badbit, and the layer's own
            // exception when badbit is among the exceptions.
            bool const rethrow = (this->exceptions() & std::ios_base::badbit) != 0;
            try {
                this->setstate(std::ios_base::badbit);
            } catch (std::ios_base::failure const&) {
            }
            if (rethrow)
                throw;
            return *this;
        }
        if (!ok)
            this->setstate(std::ios_base::badbit);
        return *this;
    }

    C m_fill = C(' ');
};

template <class C>
class BasicIostream : public BasicOstream<C>, public std::basic_istream<C, Private::StreamTraits<C>>
{
public:
    typedef Private::StreamTraits<C> traits_type;

    explicit BasicIostream(std::basic_streambuf<C, traits_type>* buffer)
        : BasicOstream<C>(), std::basic_istream<C, traits_type>(buffer)
    {
    }

    using BasicOstream<C>::fill;
    using BasicOstream<C>::operator<<;
};

} // namespace Xtl
