// The string buffer and the string streams over it, for the encodings E =
// Lang::Platform::Utf8, Utf16 and Utf32 (units char, unsigned short and
// wchar_t).
//
// Xtl::BasicStringBuffer<E, A> keeps its text in one string with a get index
// and a put index (unit positions in it) and sets up no get or put area:
// every unit read or written goes through its virtual operations. Of the
// open mode it tests four bits:
//
//   in       reading allowed
//   out      single-unit writes (overflow) allowed; bulk writes always are
//   app      every write goes to the end of the text
//   binary   no line-end translation
//
// Line ends, unless binary: a line feed is written as carriage return plus
// line feed and a lone carriage return is dropped, so "a\nb" and "a\r\nb"
// both give "a\r\nb". Reading translates nothing.
//
// Seeking: an offset of -1 fails in every direction; from the beginning the
// offset must lie in [0, length]; from the end in [-length, 0]; from the
// current position exactly one of in and out is moved and must stay inside
// the text. A failure answers the position -1 and changes nothing.
//
//   Xtl::BasicOstringStream<E, A>   BasicOstream, mode plus out
//   Xtl::BasicStringStream<E, A>    BasicIostream, mode as given
//   Xtl::BasicIstringStream<E, A>   std::basic_istream, mode plus in (UTF-8)
//
// str() is the whole text, whatever the indexes are.
#pragma once

#include <ios>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

#include "Lang/Platform/BasicString.h"
#include "Xtl/Ostream.h"

namespace Xtl {

template <class E, class A = std::allocator<typename E::Storage>>
class BasicStringBuffer : public std::basic_streambuf<typename E::Storage, typename E::Traits>
{
public:
    typedef typename E::Storage char_type;
    typedef typename E::Traits traits_type;
    typedef typename traits_type::int_type int_type;
    typedef typename traits_type::pos_type pos_type;
    typedef typename traits_type::off_type off_type;
    typedef Lang::Platform::BasicString<E, A> String;

    explicit BasicStringBuffer(std::ios_base::openmode mode) : m_mode(mode) {}

    // The text and the put index (its end with app or ate, else 0).
    BasicStringBuffer(String const& text, std::ios_base::openmode mode)
        : m_mode(mode), m_text(text.str()),
          m_put((mode & (std::ios_base::app | std::ios_base::ate)) ? m_text.size() : 0)
    {
    }

    String str() const { return String(m_text); }

protected:
    int_type overflow(int_type c) override
    {
        if (!(m_mode & std::ios_base::out))
            return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        doPutc(traits_type::to_char_type(c));
        return c;
    }

    std::streamsize xsputn(char_type const* s, std::streamsize n) override
    {
        for (std::streamsize i = 0; i < n; ++i)
            doPutc(s[i]);
        return n;
    }

    int_type underflow() override
    {
        if (!(m_mode & std::ios_base::in) || m_get >= m_text.size())
            return traits_type::eof();
        return traits_type::to_int_type(m_text[m_get]);
    }

    int_type uflow() override
    {
        int_type c = underflow();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            ++m_get;
        return c;
    }

    int_type pbackfail(int_type c) override
    {
        if (!(m_mode & std::ios_base::in) || traits_type::eq_int_type(c, traits_type::eof()) || m_get == 0)
            return traits_type::eof();
        --m_get;
        m_text[m_get] = traits_type::to_char_type(c);
        return c;
    }

    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override
    {
        pos_type const failed = pos_type(off_type(-1));
        bool const in = (which & std::ios_base::in) != 0;
        bool const out = (which & std::ios_base::out) != 0;
        if (offset == -1 || (!in && !out))
            return failed;
        off_type const length = static_cast<off_type>(m_text.size());
        off_type target;
        if (direction == std::ios_base::beg) {
            if (offset < 0 || offset > length)
                return failed;
            target = offset;
        } else if (direction == std::ios_base::end) {
            // Compared without negating: -offset overflows for the least
            // offset.
            if (offset > 0 || offset < -length)
                return failed;
            target = length + offset;
        } else if (direction == std::ios_base::cur) {
            if (in == out)
                return failed;
            off_type const from = static_cast<off_type>(in ? m_get : m_put);
            // Both lie in [0, length], so the tests cannot overflow.
            if (offset < -from || offset > length - from)
                return failed;
            target = from + offset;
        } else {
            return failed;
        }
        if (in)
            m_get = static_cast<unsigned long long>(target);
        if (out)
            m_put = static_cast<unsigned long long>(target);
        return pos_type(target);
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    static constexpr char_type kCarriageReturn = 13;
    static constexpr char_type kLineFeed = 10;

    // One unit with the line-end translation of text mode.
    void doPutc(char_type c)
    {
        if (!(m_mode & std::ios_base::binary)) {
            if (c == kCarriageReturn)
                return;
            if (c == kLineFeed)
                uncheckedWrite(kCarriageReturn);
        }
        uncheckedWrite(c);
    }

    // One unit at the put index (the end with app), overwriting what is
    // there or appending; the text's capacity grows by doubling.
    void uncheckedWrite(char_type c)
    {
        if (m_mode & std::ios_base::app)
            m_put = m_text.size();
        if (m_put == m_text.size())
            m_text.push_back(c);
        else
            m_text[m_put] = c;
        ++m_put;
    }

    std::ios_base::openmode m_mode;
    typename String::StdString m_text;
    unsigned long long m_get = 0;
    unsigned long long m_put = 0;
};

namespace Private {

// The string buffer of a string stream, a base placed before the stream's
// own so that the buffer exists when the stream is given it.
template <class E, class A>
class StringBufferOwner
{
public:
    typedef Lang::Platform::BasicString<E, A> String;

    String str() const { return m_buffer.str(); }
    BasicStringBuffer<E, A>* rdbuf() const { return const_cast<BasicStringBuffer<E, A>*>(&m_buffer); }

protected:
    template <class... Args>
    explicit StringBufferOwner(Args const&... args) : m_buffer(args...)
    {
    }

    BasicStringBuffer<E, A> m_buffer;
};

} // namespace Private

template <class E, class A = std::allocator<typename E::Storage>>
class BasicOstringStream : public Private::StringBufferOwner<E, A>, public BasicOstream<typename E::Storage>
{
public:
    explicit BasicOstringStream(std::ios_base::openmode mode = std::ios_base::out)
        : Private::StringBufferOwner<E, A>(mode | std::ios_base::out),
          BasicOstream<typename E::Storage>(&this->m_buffer)
    {
    }

    using Private::StringBufferOwner<E, A>::rdbuf;
};

template <class E, class A = std::allocator<typename E::Storage>>
class BasicStringStream : public Private::StringBufferOwner<E, A>, public BasicIostream<typename E::Storage>
{
public:
    explicit BasicStringStream(std::ios_base::openmode mode = std::ios_base::in | std::ios_base::out)
        : Private::StringBufferOwner<E, A>(mode), BasicIostream<typename E::Storage>(&this->m_buffer)
    {
    }

    using Private::StringBufferOwner<E, A>::rdbuf;
};

template <class E, class A = std::allocator<typename E::Storage>>
class BasicIstringStream : public Private::StringBufferOwner<E, A>,
                           public std::basic_istream<typename E::Storage, typename E::Traits>
{
public:
    typedef Lang::Platform::BasicString<E, A> String;

    explicit BasicIstringStream(String const& text, std::ios_base::openmode mode = std::ios_base::in)
        : Private::StringBufferOwner<E, A>(text, mode | std::ios_base::in),
          std::basic_istream<typename E::Storage, typename E::Traits>(&this->m_buffer)
    {
    }

    using Private::StringBufferOwner<E, A>::rdbuf;
};

typedef BasicOstringStream<Lang::Platform::Utf8> OstringStream;
typedef BasicOstringStream<Lang::Platform::Utf16> OstringStreamUtf16;
typedef BasicOstringStream<Lang::Platform::Utf32> OstringStreamUtf32;
typedef BasicStringStream<Lang::Platform::Utf8> StringStream;
typedef BasicStringStream<Lang::Platform::Utf16> StringStreamUtf16;
typedef BasicStringStream<Lang::Platform::Utf32> StringStreamUtf32;
typedef BasicIstringStream<Lang::Platform::Utf8> IstringStream;

} // namespace Xtl
