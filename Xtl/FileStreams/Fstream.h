// The UTF-8 file text streams. Their stream buffer is a chain of stream
// layers over a System::Io::File, each layer a counted object held by the
// one above:
//
//   Xtl::BasicOfileStream / BasicIfileStream    standard stream
//   Xtl::BasicFileBuffer                         put area 511 + 1, get area 32 + 512
//   Xtl::BasicNewlineStreamFilter                text mode only: CR, LF, CR LF -> LF; 0xFF dropped
//   Xtl::BasicTextStreamAdapter                  char <-> byte, unchanged
//   System::Io::BasicStreamBuffer<unsigned char> 4096 bytes
//   System::Io::File                             C file stream
//
// Closing or destroying a layer closes the layers below it first; the block
// buffer writes its pending bytes and then closes the file. Nothing
// translates on reading (Lang::getline drops the CR of a CR LF line).
//
// Open modes (only in, out, trunc and app take part; ate seeks to the end):
//
//   in   out  trunc  app   access     open mode     append
//   no   no   any    any   throws "Invalid file open flags"
//   no   yes  no     any   Write      OpenAlways    as app
//   no   yes  yes    any   Write      CreateAlways  as app
//   yes  no   no     no    Read       OpenExisting  none
//   yes  no   yes    any   throws "Invalid file open flags"
//   yes  no   no     yes   throws "Invalid file open flags"
//   yes  yes  no     any   ReadWrite  OpenAlways    as app
//   yes  yes  yes    any   ReadWrite  CreateAlways  as app
//
// Positions are the stream's own: the position query (offset 0 from the
// current position) writes nothing and counts the characters waiting in the
// put area in and the unread ones of the get area out; a seek from the
// current position starts there too. Every write is completed down the
// chain or reported: a layer that takes none of what it is handed throws,
// which the standard stream turns into badbit. close() of an output stream
// reports a failed write of the pending text or a failed close with
// failbit; the destructor closes quietly.
#pragma once

#include <ios>
#include <istream>
#include <streambuf>

#include "Lang/Platform/Utf8.h"
#include "Mem/RefCount.h"
#include "System/Io/BasicStream.h"
#include "System/Io/BasicStreamFilter.h"
#include "System/Path.h"
#include "Xtl/Ostream.h"

namespace Xtl {

namespace Private {

// Hands data[0, n) to the stream until all of it is taken; a write that
// takes nothing throws Lang::Exception "Stream took none of the text".
void writeAll(System::Io::BasicStream<char>& stream, char const* data, unsigned long long n);

} // namespace Private

template <class E>
class BasicTextStreamAdapter;
template <class E>
class BasicNewlineStreamFilter;
template <class E>
class BasicStdStreamBufferAdapter;
template <class E>
class BasicFileBuffer;
template <class E>
class BasicOfileStream;
template <class E>
class BasicIfileStream;

// Characters to and from a byte stream, unchanged.
template <>
class BasicTextStreamAdapter<Lang::Platform::Utf8> : public System::Io::BasicStream<char>
{
public:
    explicit BasicTextStreamAdapter(Rc::Pointer<System::Io::BasicStream<unsigned char>> const& stream);
    ~BasicTextStreamAdapter() override;

    void close() override;
    unsigned long long read(char* data, unsigned long long count) override;
    unsigned long long write(char const* data, unsigned long long count) override;
    unsigned long long seek(long long offset, System::Io::SeekFrom origin) override;
    void flush() override;
    void setSize(unsigned long long size) override;

private:
    Rc::Pointer<System::Io::BasicStream<unsigned char>> m_stream;
};

// Writes every line end as the platform newline (LF): CR, LF and CR LF each
// give one LF, LF CR gives two; the byte 0xFF is dropped. The previous
// character survives between writes (a CR at the end of one and an LF at
// the start of the next are one line end) and is forgotten by every seek
// but the position query. Reading passes through unchanged.
template <>
class BasicNewlineStreamFilter<Lang::Platform::Utf8> : public System::Io::BasicStreamFilter<char>
{
public:
    explicit BasicNewlineStreamFilter(Rc::Pointer<System::Io::BasicStream<char>> const& stream);
    // Closes the layers below (quietly), unlike a plain filter.
    ~BasicNewlineStreamFilter() override;

    // Returns count once everything went down (the characters taken).
    unsigned long long write(char const* data, unsigned long long count) override;
    unsigned long long seek(long long offset, System::Io::SeekFrom origin) override;

private:
    char m_previous = 0;
};

// The standard stream buffer over a stream of characters.
template <>
class BasicStdStreamBufferAdapter<Lang::Platform::Utf8> : public std::basic_streambuf<char>
{
public:
    BasicStdStreamBufferAdapter();
    ~BasicStdStreamBufferAdapter() override;

    BasicStdStreamBufferAdapter(BasicStdStreamBufferAdapter const&) = delete;
    BasicStdStreamBufferAdapter& operator=(BasicStdStreamBufferAdapter const&) = delete;

    // Writes the pending text and closes the layers; false when either
    // failed (the layers are closed and released all the same).
    bool close();

protected:
    int_type overflow(int_type c) override;
    int sync() override;
    int_type underflow() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    std::streamsize showmanyc() override { return 0; }
    int_type pbackfail(int_type) override { return traits_type::eof(); }
    void imbue(std::locale const&) override {}

    // Hands over the pending text, empties both areas and holds stream.
    void replaceStream(Rc::Pointer<System::Io::BasicStream<char>> const& stream);

private:
    static constexpr std::size_t kPutSize = 512;
    static constexpr std::size_t kPutBackSize = 32;
    static constexpr std::size_t kReadSize = 512;

    void writePending();
    void emptyAreas();

    char m_put[kPutSize];
    char m_get[kPutBackSize + kReadSize];
    Rc::Pointer<System::Io::BasicStream<char>> m_stream;
};

template <>
class BasicFileBuffer<Lang::Platform::Utf8> : public BasicStdStreamBufferAdapter<Lang::Platform::Utf8>
{
public:
    // Opens the file as the mode asks and stacks the layers; returns this.
    // Throws "Invalid file open flags" for the refused modes, and the file's
    // exceptions; the buffer then keeps the stream it had.
    BasicFileBuffer* open(System::Path const& path, std::ios_base::openmode mode);
};

template <>
class BasicOfileStream<Lang::Platform::Utf8> : public BasicOstream<char>
{
public:
    BasicOfileStream(System::Path const& path, std::ios_base::openmode mode);

    // Writes the pending text and closes the file; failbit when that failed.
    void close();

    BasicFileBuffer<Lang::Platform::Utf8>* rdbuf() const
    {
        return const_cast<BasicFileBuffer<Lang::Platform::Utf8>*>(&m_buffer);
    }

private:
    BasicFileBuffer<Lang::Platform::Utf8> m_buffer;
};

template <>
class BasicIfileStream<Lang::Platform::Utf8> : public std::basic_istream<char>
{
public:
    BasicIfileStream(System::Path const& path, std::ios_base::openmode mode);

    BasicFileBuffer<Lang::Platform::Utf8>* rdbuf() const
    {
        return const_cast<BasicFileBuffer<Lang::Platform::Utf8>*>(&m_buffer);
    }

private:
    BasicFileBuffer<Lang::Platform::Utf8> m_buffer;
};

typedef BasicOfileStream<Lang::Platform::Utf8> OfileStream;
typedef BasicIfileStream<Lang::Platform::Utf8> IfileStream;

} // namespace Xtl
