#include "System/ZLibFile.h"

#include <zlib.h>

#include <memory>

#include "Lang/Throw.h"

namespace System {

namespace {

// Input per read and output per inflate step.
constexpr unsigned long long kChunkSize = 262144;

// The library version and record size that the zlib macro inflateInit
// hands over; any 1.x library accepts them.
constexpr char kZlibVersion[] = "1.2.3";

constexpr char kSource[] = "System/ZLibFile";
// The fixed line numbers that the location texts of this file's throws
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kCouldNotDecompressLine = 25;
constexpr int kShortWriteLine = 30;

[[noreturn]] void throwCouldNotDecompress()
{
    LANG_THROW_IN(kSource, kCouldNotDecompressLine, "decompress", Lang::Exception("Could not decompress data"));
}

[[noreturn]] void throwShortWrite()
{
    LANG_THROW_IN(kSource, kShortWriteLine, "decompress", Lang::Exception("Did not write all bytes"));
}

// An initialised stream record, released exactly once whichever way the
// decompression ends.
class Inflater
{
public:
    Inflater() : m_stream()
    {
        m_stream.zalloc = Z_NULL;
        m_stream.zfree = Z_NULL;
        m_stream.opaque = Z_NULL;
        m_stream.next_in = Z_NULL;
        m_stream.avail_in = 0;
        m_stream.next_out = Z_NULL;
        m_stream.avail_out = 0;
        if (inflateInit_(&m_stream, kZlibVersion, static_cast<int>(sizeof(z_stream))) != Z_OK)
            throwCouldNotDecompress();
    }

    Inflater(Inflater const&) = delete;
    Inflater& operator=(Inflater const&) = delete;

    ~Inflater() { inflateEnd(&m_stream); }

    z_stream& stream() { return m_stream; }

private:
    z_stream m_stream;
};

} // namespace

ZLibFile::ZLibFile(Path const& path) : m_path(path) {}

ZLibFile::~ZLibFile() = default;

void ZLibFile::decompress(Rc::Pointer<Io::BasicStream<unsigned char>> const& in,
                          Rc::Pointer<Io::BasicStream<unsigned char>> const& out)
{
    Inflater inflater;
    z_stream& stream = inflater.stream();
    std::unique_ptr<unsigned char[]> const input(new unsigned char[kChunkSize]);
    std::unique_ptr<unsigned char[]> const output(new unsigned char[kChunkSize]);
    for (;;) {
        unsigned long long const count = in->read(input.get(), kChunkSize);
        if (count == 0)
            return;
        stream.next_in = input.get();
        stream.avail_in = static_cast<uInt>(count < kChunkSize ? count : kChunkSize);
        int result;
        do {
            stream.next_out = output.get();
            stream.avail_out = static_cast<uInt>(kChunkSize);
            result = inflate(&stream, Z_NO_FLUSH);
            if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR)
                throwCouldNotDecompress();
            unsigned long long const produced = kChunkSize - stream.avail_out;
            if (out->write(output.get(), produced) != produced)
                throwShortWrite();
        } while (stream.avail_out == 0);
        if (result == Z_STREAM_END)
            return;
    }
}

} // namespace System
