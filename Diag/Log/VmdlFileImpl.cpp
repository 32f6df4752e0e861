#include "Diag/Log/VmdlFileImpl.h"

#include <mutex>

#include "Diag/Log/RecordFile.h"
#include "Diag/Log/VlfFileImpl.h"
#include "Lang/Throw.h"
#include "System/FileSystem.h"
#include "System/Io/File.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/VmdlFileImpl";
// The fixed line number that the location text of this file's throw
// carries: a frozen value, never to be updated to this source's own line.
constexpr int kNotOpenLine = 20;

constexpr wchar_t kVlfExtension[] = L"vlf";

// The temporary file is written one record at a time and then read one
// packet at a time: a buffer that stays in the processor's cache hands its
// bytes on faster than a larger one, and one of 256 KiB still makes few
// enough calls into the file system (fewer than 32 KiB, whose writes cost
// the kernel more).
constexpr unsigned long long kTemporaryBufferSize = 262144;

[[noreturn]] void throwNotOpen(char const* source, char const* function)
{
    LANG_THROW_IN(source, kNotOpenLine, function, Lang::Exception("File not open"));
}

// The conversions of the process, numbered as they start, and the lock
// under which a number is taken or a file removed: a removal never meets a
// file that a later conversion made.
std::mutex gConversionLock;
unsigned long long gLatestConversion = 0;

} // namespace

namespace Private {

ConvertedFileImpl::ConvertedFileImpl(char const* source, Rc::Pointer<File> const& inner,
                                     System::Path const& temporaryPath, unsigned long long conversion)
    : m_source(source), m_inner(inner), m_innerImpl(inner ? inner->getImpl() : Rc::Pointer<FileImpl>()),
      m_temporaryPath(temporaryPath), m_conversion(conversion), m_removed(false)
{
}

// The temporary file goes, then the path and the facade, whose last
// reference closes the VLF file.
ConvertedFileImpl::~ConvertedFileImpl()
{
    try {
        close();
    } catch (...) {
        // Nothing can be reported from here.
    }
}

// The file is removed, but stays open: the reader still reads it.
void ConvertedFileImpl::close()
{
    if (m_removed)
        return;
    m_removed = true;
    removeTemporaryVlf(m_temporaryPath, m_conversion);
}

unsigned long long ConvertedFileImpl::getItemCount()
{
    return m_inner ? m_inner->getItemCount() : 0;
}

unsigned long long ConvertedFileImpl::getPacketCount()
{
    return m_inner ? m_inner->getPacketCount() : 0;
}

FileImpl& ConvertedFileImpl::innerImpl(char const* function) const
{
    if (!m_innerImpl)
        throwNotOpen(m_source, function);
    return *m_innerImpl;
}

Rc::Pointer<ItemImpl> ConvertedFileImpl::getItem(unsigned long long index)
{
    return innerImpl("getItem").getItem(index);
}

Rc::Pointer<PacketImpl> ConvertedFileImpl::getPacket(unsigned long long index)
{
    return innerImpl("getPacket").getPacket(index);
}

// A recording is read only: appends change nothing.
void ConvertedFileImpl::appendItem(CommandDirection const&, Rc::Pointer<Command> const&,
                                   System::Time::DateTime const&, unsigned char, unsigned short)
{
}

void ConvertedFileImpl::appendItem(CommandDirection const&, CommandId const&, Rc::Pointer<Buffer> const&,
                                   System::Time::DateTime const&, unsigned char, unsigned short)
{
}

void ConvertedFileImpl::appendItem(CommandDirection const&, CommandId const&, unsigned char const*,
                                   unsigned long long, System::Time::DateTime const&, unsigned char, unsigned short)
{
}

void ConvertedFileImpl::appendPacket(Record const*, System::Time::DateTime const&, unsigned char, unsigned short) {}

void ConvertedFileImpl::appendPacket(Record const*, unsigned char const*, System::Time::DateTime const&,
                                     unsigned char, unsigned short)
{
}

System::Path temporaryVlfPath()
{
    System::FileSystem const& fileSystem = System::FileSystem::getInstance();
    System::Path path = fileSystem.createTempFileName(fileSystem.prepareTempDirectory());
    path.setExtension(System::Path(Lang::StringUtf16(kVlfExtension)));
    return path;
}

unsigned long long startConversion()
{
    std::lock_guard<std::mutex> const lock(gConversionLock);
    return ++gLatestConversion;
}

void removeTemporaryVlf(System::Path const& path, unsigned long long conversion)
{
    std::lock_guard<std::mutex> const lock(gConversionLock);
    if (conversion == gLatestConversion)
        System::FileSystem::getInstance().deleteFile(path);
}

Rc::Pointer<File> convertToVlf(ResponseFile& responseFile, System::Path const& path,
                               App::IMessagePublisher* publisher, Mem::CheckedPointer<App::ProgressReporter> progress)
{
    // A VLF target of the conversion's own, private to the owner: the old
    // file is removed and the new one created exclusively with mode 0600,
    // for reading and writing through the stream buffer.
    Rc::Pointer<VlfFileImpl::Stream> const stream = openRecordStream(
        path, System::Io::FileAccessMode::ReadWrite, System::Io::File::Flags::OwnerOnly, kTemporaryBufferSize, nullptr);
    Rc::Pointer<FileImpl> const impl = VlfFileImpl::attach(stream, progress);
    Rc::Pointer<File> const vlf = File::attach(impl, Mem::CheckedPointer<App::ProgressReporter>());
    responseFile.convert(vlf, true, publisher, progress);
    // Every record reaches the file before it is read as the recording: a
    // write that fails fails the conversion.
    stream->flush();
    return vlf;
}

} // namespace Private

VmdlFileImpl::VmdlFileImpl(Rc::Pointer<File> const& inner, System::Path const& temporaryPath,
                           unsigned long long conversion)
    : ConvertedFileImpl(kSource, inner, temporaryPath, conversion)
{
}

VmdlFileImpl::~VmdlFileImpl() = default;

Rc::Pointer<FileImpl> VmdlFileImpl::open(System::Path const& path, Lang::String const& toolName,
                                         unsigned short majorVersion, unsigned short minorVersion,
                                         Lang::String const& version, Rc::Pointer<VShrink3Hash> const& hash3,
                                         Rc::Pointer<VShrink4Hash> const& hash4, App::IMessagePublisher* publisher,
                                         Progress progress)
{
    // The conversion.
    ResponseFile responseFile(toolName, majorVersion, minorVersion, version, hash3, hash4, publisher);
    // The recording, read straight from the file.
    Rc::Pointer<System::Io::File> input;
    input.create();
    input->open(path, System::Io::FileOpenMode::OpenExisting, System::Io::FileAccessMode::Read,
                static_cast<System::Io::FileAccessMode::Enum>(0), System::Io::File::Flags::Enum(0));
    // As HDLC frames.
    responseFile.attach(input, true);
    // Converted into a temporary VLF file, read from there; the recording
    // closes with the response file.
    return Private::convertRecording<VmdlFileImpl>(responseFile, publisher, progress);
}

Rc::Pointer<FileImpl> VmdlFileImpl::attach(Rc::Pointer<Stream> const& stream, Lang::String const& toolName,
                                           unsigned short majorVersion, unsigned short minorVersion,
                                           Lang::String const& version, Rc::Pointer<VShrink3Hash> const& hash3,
                                           Rc::Pointer<VShrink4Hash> const& hash4, App::IMessagePublisher* publisher,
                                           Progress progress)
{
    ResponseFile responseFile(toolName, majorVersion, minorVersion, version, hash3, hash4, publisher);
    responseFile.attach(stream, true);
    return Private::convertRecording<VmdlFileImpl>(responseFile, publisher, progress);
}

} // namespace Diag::Log
