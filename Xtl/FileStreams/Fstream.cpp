#include "Xtl/FileStreams/Fstream.h"

#include <cstring>
#include <utility>

#include "Lang/Throw.h"
#include "System/Io/BasicStreamBuffer.h"
#include "System/Io/File.h"

namespace Xtl {

namespace {

constexpr char kSource[] = "Xtl/Fstream";
// The fixed line numbers that the location texts of this file's throws
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kInWithTruncLine = 135;
constexpr int kInWithAppLine = 140;
constexpr int kNeitherInNorOutLine = 175;
// The write that took nothing.
constexpr int kNothingTakenLine = 29;

constexpr unsigned long long kBlockBufferSize = 4096;
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
constexpr char kDropped = static_cast<char>(0xFF);

[[noreturn]] void throwNothingTaken()
{
    LANG_THROW_IN(kSource, kNothingTakenLine, "writeAll", Lang::Exception("Stream took none of the text"));
}

// A new counted T. Kept out of line: inlined into open(), the release
// inside Rc::Pointer::create makes GCC see a use after free that cannot
// happen (the count is 2 there).
template <class T, class... Args>
[[gnu::noinline]] Rc::Pointer<T> make(Args&&... args)
{
    Rc::Pointer<T> object;
    object.create(std::forward<Args>(args)...);
    return object;
}

} // namespace

namespace Private {

void writeAll(System::Io::BasicStream<char>& stream, char const* data, unsigned long long n)
{
    while (n > 0) {
        unsigned long long taken = stream.write(data, n);
        if (taken == 0)
            throwNothingTaken();
        if (taken > n)
            taken = n;
        data += taken;
        n -= taken;
    }
}

} // namespace Private

typedef Lang::Platform::Utf8 Utf8;

// ---- text adapter ----

BasicTextStreamAdapter<Utf8>::BasicTextStreamAdapter(Rc::Pointer<System::Io::BasicStream<unsigned char>> const& stream)
    : m_stream(stream)
{
}

BasicTextStreamAdapter<Utf8>::~BasicTextStreamAdapter()
{
    try {
        close();
    } catch (...) {
    }
}

void BasicTextStreamAdapter<Utf8>::close()
{
    if (!m_stream)
        return;
    m_stream->close();
    m_stream.reset();
}

unsigned long long BasicTextStreamAdapter<Utf8>::read(char* data, unsigned long long count)
{
    return m_stream->read(reinterpret_cast<unsigned char*>(data), count);
}

unsigned long long BasicTextStreamAdapter<Utf8>::write(char const* data, unsigned long long count)
{
    return m_stream->write(reinterpret_cast<unsigned char const*>(data), count);
}

unsigned long long BasicTextStreamAdapter<Utf8>::seek(long long offset, System::Io::SeekFrom origin)
{
    return m_stream->seek(offset, origin);
}

void BasicTextStreamAdapter<Utf8>::flush()
{
    m_stream->flush();
}

void BasicTextStreamAdapter<Utf8>::setSize(unsigned long long size)
{
    m_stream->setSize(size);
}

// ---- newline filter ----

BasicNewlineStreamFilter<Utf8>::BasicNewlineStreamFilter(Rc::Pointer<System::Io::BasicStream<char>> const& stream)
    : System::Io::BasicStreamFilter<char>(stream)
{
}

BasicNewlineStreamFilter<Utf8>::~BasicNewlineStreamFilter()
{
    try {
        close();
    } catch (...) {
    }
}

unsigned long long BasicNewlineStreamFilter<Utf8>::write(char const* data, unsigned long long n)
{
    static char const NEWLINE[] = {kLineFeed};
    System::Io::BasicStream<char>& inner = *getStream();
    // Nothing to write: the inner stream is asked all the same.
    if (n == 0)
        return inner.write(data, 0);
    // Runs of ordinary characters go down in one piece each.
    unsigned long long run = 0;
    for (unsigned long long i = 0; i < n; ++i) {
        char const c = data[i];
        if (c == kLineFeed || c == kCarriageReturn || c == kDropped) {
            Private::writeAll(inner, data + run, i - run);
            run = i + 1;
            if (c == kCarriageReturn || (c == kLineFeed && m_previous != kCarriageReturn))
                Private::writeAll(inner, NEWLINE, sizeof NEWLINE);
        }
        m_previous = c;
    }
    // The final run.
    Private::writeAll(inner, data + run, n - run);
    return n;
}

unsigned long long BasicNewlineStreamFilter<Utf8>::seek(long long offset, System::Io::SeekFrom origin)
{
    if (offset != 0 || origin != System::Io::SeekFrom::Current)
        m_previous = 0;
    return System::Io::BasicStreamFilter<char>::seek(offset, origin);
}

// ---- standard stream buffer adapter ----

BasicStdStreamBufferAdapter<Utf8>::BasicStdStreamBufferAdapter()
{
    // The last place of the put array takes the character of overflow().
    setp(m_put, m_put + kPutSize - 1);
    emptyAreas();
}

BasicStdStreamBufferAdapter<Utf8>::~BasicStdStreamBufferAdapter()
{
    close();
}

bool BasicStdStreamBufferAdapter<Utf8>::close()
{
    if (!m_stream)
        return true;
    // The flush reaches the C stream; a failing flush or close of the file
    // makes the result false.
    bool ok = true;
    try {
        writePending();
        m_stream->flush();
    } catch (...) {
        ok = false;
    }
    emptyAreas();
    try {
        m_stream->close();
    } catch (...) {
        ok = false;
    }
    m_stream.reset();
    return ok;
}

void BasicStdStreamBufferAdapter<Utf8>::emptyAreas()
{
    setp(m_put, m_put + kPutSize - 1);
    char* const reading = m_get + kPutBackSize;
    setg(reading, reading, reading);
}

// The put area is empty again before the text goes down: a failing write
// loses it (the stream reports badbit) and never leaves the put pointer
// past the array.
void BasicStdStreamBufferAdapter<Utf8>::writePending()
{
    unsigned long long const pending = static_cast<unsigned long long>(pptr() - pbase());
    setp(m_put, m_put + kPutSize - 1);
    if (pending != 0)
        Private::writeAll(*m_stream, m_put, pending);
}

void BasicStdStreamBufferAdapter<Utf8>::replaceStream(Rc::Pointer<System::Io::BasicStream<char>> const& stream)
{
    if (m_stream) {
        try {
            writePending();
        } catch (...) {
        }
    }
    emptyAreas();
    m_stream = stream;
}

BasicStdStreamBufferAdapter<Utf8>::int_type BasicStdStreamBufferAdapter<Utf8>::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return 0;
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    writePending();
    return c;
}

int BasicStdStreamBufferAdapter<Utf8>::sync()
{
    if (!m_stream)
        return 0;
    try {
        writePending();
        m_stream->flush();
    } catch (...) {
        return -1;
    }
    return 0;
}

BasicStdStreamBufferAdapter<Utf8>::int_type BasicStdStreamBufferAdapter<Utf8>::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    // Keep the last characters read in front of the reading places, where
    // they can be put back.
    std::size_t const readSoFar = static_cast<std::size_t>(gptr() - eback());
    std::size_t const kept = readSoFar < kPutBackSize ? readSoFar : kPutBackSize;
    char* const reading = m_get + kPutBackSize;
    std::memmove(reading - kept, gptr() - kept, kept);
    unsigned long long const count = m_stream->read(reading, kReadSize);
    if (count == 0) {
        setg(reading - kept, reading, reading);
        return traits_type::eof();
    }
    setg(reading - kept, reading, reading + (count < kReadSize ? count : kReadSize));
    return traits_type::to_int_type(*gptr());
}

BasicStdStreamBufferAdapter<Utf8>::pos_type BasicStdStreamBufferAdapter<Utf8>::seekoff(off_type offset,
                                                                                         std::ios_base::seekdir direction,
                                                                                         std::ios_base::openmode)
{
    pos_type const failed = pos_type(off_type(-1));
    if (!m_stream)
        return failed;
    long long const pending = static_cast<long long>(pptr() - pbase());
    long long const unread = static_cast<long long>(egptr() - gptr());
    if (offset == 0 && direction == std::ios_base::cur)
        return pos_type(
            static_cast<off_type>(m_stream->seek(0, System::Io::SeekFrom::Current) + pending - unread));
    writePending();
    emptyAreas();
    System::Io::SeekFrom origin = System::Io::SeekFrom::Begin;
    if (direction == std::ios_base::cur) {
        // The layers below stand past the unread characters just dropped.
        origin = System::Io::SeekFrom::Current;
        offset -= unread;
    } else if (direction == std::ios_base::end) {
        origin = System::Io::SeekFrom::End;
    }
    return pos_type(static_cast<off_type>(m_stream->seek(offset, origin)));
}

BasicStdStreamBufferAdapter<Utf8>::pos_type BasicStdStreamBufferAdapter<Utf8>::seekpos(pos_type position,
                                                                                         std::ios_base::openmode which)
{
    if (!m_stream)
        return pos_type(off_type(-1));
    return seekoff(off_type(position), std::ios_base::beg, which);
}

// ---- file buffer ----

BasicFileBuffer<Utf8>* BasicFileBuffer<Utf8>::open(System::Path const& path, std::ios_base::openmode mode)
{
    using System::Io::File;
    using System::Io::FileAccessMode;
    using System::Io::FileOpenMode;

    // The mode's access, open mode and append flag.
    bool const in = (mode & std::ios_base::in) != 0;
    bool const out = (mode & std::ios_base::out) != 0;
    bool const trunc = (mode & std::ios_base::trunc) != 0;
    bool const app = (mode & std::ios_base::app) != 0;
    FileAccessMode access = FileAccessMode::Read;
    FileOpenMode openMode = FileOpenMode::OpenExisting;
    if (out) {
        access = in ? FileAccessMode::ReadWrite : FileAccessMode::Write;
        openMode = trunc ? FileOpenMode::CreateAlways : FileOpenMode::OpenAlways;
    } else if (in) {
        if (trunc)
            LANG_THROW(kSource, kInWithTruncLine, Lang::Exception("Invalid file open flags"));
        if (app)
            LANG_THROW(kSource, kInWithAppLine, Lang::Exception("Invalid file open flags"));
    } else {
        LANG_THROW(kSource, kNeitherInNorOutLine, Lang::Exception("Invalid file open flags"));
    }
    File::Flags::Enum const flags = out && app ? File::Flags::Append : static_cast<File::Flags::Enum>(0);
    FileAccessMode const share = access == FileAccessMode::Read ? FileAccessMode::Read
                                                                : static_cast<FileAccessMode::Enum>(0);

    // The file.
    Rc::Pointer<File> file = make<File>();
    file->open(path, openMode, access, share, flags);

    // With ate, at the end.
    if (mode & std::ios_base::ate)
        file->seek(0, System::Io::SeekFrom::End);

    // The layers.
    Rc::Pointer<System::Io::BasicStream<unsigned char>> block =
        make<System::Io::BasicStreamBuffer<unsigned char>>(file, kBlockBufferSize);
    Rc::Pointer<System::Io::BasicStream<char>> top = make<BasicTextStreamAdapter<Utf8>>(block);
    if (!(mode & std::ios_base::binary))
        top = make<BasicNewlineStreamFilter<Utf8>>(top);

    // Hand over what the old stream still had, hold the new one.
    replaceStream(top);
    return this;
}

// ---- file streams ----

BasicOfileStream<Utf8>::BasicOfileStream(System::Path const& path, std::ios_base::openmode mode)
    : BasicOstream<char>(nullptr)
{
    init(&m_buffer);
    if (m_buffer.open(path, mode) == nullptr)
        setstate(std::ios_base::failbit);
}

void BasicOfileStream<Utf8>::close()
{
    if (!m_buffer.close())
        setstate(std::ios_base::failbit);
}

BasicIfileStream<Utf8>::BasicIfileStream(System::Path const& path, std::ios_base::openmode mode)
    : std::basic_istream<char>(nullptr)
{
    init(&m_buffer);
    if (m_buffer.open(path, mode) == nullptr)
        setstate(std::ios_base::failbit);
}

} // namespace Xtl
