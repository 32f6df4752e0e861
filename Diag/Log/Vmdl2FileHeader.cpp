#include "Diag/Log/Vmdl2FileHeader.h"

#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"
#include "Shared/ByteOrder.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/Vmdl2FileHeader";
// The fixed line number that the location text of this file's throw
// carries: a frozen value, never to be updated to this source's own line.
constexpr int kSeekRangeLine = 18;

typedef System::Io::SeekFrom SeekFrom;

[[noreturn]] void throwSeekOutOfRange(long long offset)
{
    LANG_THROW_IN(kSource, kSeekRangeLine, "seek", Lang::OutOfRangeException("offset", offset));
}

// Reads a little-endian u32 over value: a byte the file does not have
// leaves that byte of value as it was.
void readLE32Over(System::Io::File& file, unsigned int& value)
{
    unsigned char bytes[Vmdl2Layout::LENGTH_SIZE];
    PutLE32(bytes, value);
    file.File::read(bytes, sizeof bytes);
    value = GetLE32(bytes);
}

} // namespace

Vmdl2FileStream::Vmdl2FileStream() : m_headerLength(Vmdl2Layout::UNREAD_LENGTH) {}

Vmdl2FileStream::~Vmdl2FileStream() = default;

unsigned long long Vmdl2FileStream::seek(long long offset, Lang::Enumeration<System::Io::SeekFromEnumerationTraits> origin)
{
    if (origin != SeekFrom::Begin)
        return File::seek(offset, origin);
    // The header length, read by the stream itself the first time.
    if (m_headerLength == Vmdl2Layout::UNREAD_LENGTH) {
        File::seek(static_cast<long long>(Vmdl2Layout::LENGTH_OFFSET), SeekFrom::Begin);
        readLE32Over(*this, m_headerLength);
    }
    // The offset counted from the first frame.
    long long position;
    if (__builtin_add_overflow(offset, static_cast<long long>(m_headerLength), &position))
        throwSeekOutOfRange(offset);
    return File::seek(position, SeekFrom::Begin);
}

Vmdl2FileHeader::Vmdl2FileHeader(System::Path const& path)
    : m_path(path), m_length(Vmdl2Layout::UNREAD_LENGTH), m_version(Vmdl2Layout::UNREAD_VERSION),
      m_dataType(Vmdl2Layout::UNREAD_DATA_TYPE)
{
    parseVmdl2FileHeader();
}

Vmdl2FileHeader::~Vmdl2FileHeader() = default;

Rc::Pointer<System::Io::BasicStream<unsigned char>> Vmdl2FileHeader::getFilePayload() const
{
    return m_stream;
}

void Vmdl2FileHeader::parseVmdl2FileHeader()
{
    // The file, for reading.
    Rc::Pointer<Vmdl2FileStream> stream;
    stream.create();
    stream->open(m_path, System::Io::FileOpenMode::OpenExisting, System::Io::FileAccessMode::Read,
                 static_cast<System::Io::FileAccessMode::Enum>(0), System::Io::File::Flags::Enum(0));
    // The three fields in order; what a short file lacks stays as it was.
    readLE32Over(*stream, m_length);
    stream->read(&m_version, 1);
    stream->read(&m_dataType, 1);
    // Kept, standing at the first frame.
    m_stream = stream;
    m_stream->seek(0, SeekFrom::Begin);
}

} // namespace Diag::Log
