// Diag::Log::VmdlFileImpl: VMDL memory-device recordings, read only. A VMDL
// file is HDLC-framed DIAG responses back to back, with no header, no PC
// times and no index:
//
//   [7E]  response  FCS-lo  FCS-hi  7E   response  FCS  7E   ...
//
// open never reads frames itself: it converts the whole recording, frame by
// frame (Diag::ResponseFile), into a temporary VLF file and then forwards
// every read to that file:
//
//   operation                   answered by
//   getItemCount, getPacketCount the VLF file's facade (under its mutex)
//   getItem(n), getPacket(n)    the VLF file's implementation; "File not
//                               open" when the reader holds none
//   close                       removes the temporary file (reads go on)
//   initialize                  nothing
//   appendItem, appendPacket    nothing, without error
//
// The temporary file is the process's temporary file name with the
// extension "vlf", the same for every conversion in one process. Each
// conversion removes the old file and creates the new one exclusively for
// the owner alone (mode 0600), never through a link planted under the name.
// The file is removed when the reader that made it is closed or destroyed,
// and when its conversion fails; a reader keeps reading its own file
// through the file it holds open. A file that a later conversion made
// under the same name is left to the reader of that conversion.
#pragma once

#include "Diag/Log/File.h"
#include "Diag/Log/FileImpl.h"
#include "Diag/Log/ResponseFile.h"
#include "Diag/VShrinkHash.h"
#include "Lang/String.h"
#include "Mem/CheckedPointer.h"
#include "System/Io/BasicStream.h"
#include "System/Path.h"
#include "messaging/IMessagePublisher.h"
#include "messaging/ProgressReporter.h"

namespace Diag::Log {

namespace Private {

// What the VMDL and VMDL2 readers share: the facade over the converted VLF
// file and that file's path, and the forwarding of the table above.
class ConvertedFileImpl : public FileImpl
{
public:
    void close() override;
    unsigned long long getItemCount() override;
    Rc::Pointer<ItemImpl> getItem(unsigned long long index) override;
    unsigned long long getPacketCount() override;
    Rc::Pointer<PacketImpl> getPacket(unsigned long long index) override;

    void appendItem(CommandDirection const& direction, Rc::Pointer<Command> const& command,
                    System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                    unsigned short processorId) override;
    void appendItem(CommandDirection const& direction, CommandId const& commandId, Rc::Pointer<Buffer> const& payload,
                    System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                    unsigned short processorId) override;
    void appendItem(CommandDirection const& direction, CommandId const& commandId, unsigned char const* payload,
                    unsigned long long length, System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                    unsigned short processorId) override;
    void appendPacket(Record const* record, System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                      unsigned short processorId) override;
    void appendPacket(Record const* record, unsigned char const* payload, System::Time::DateTime const& pcTime,
                      unsigned char subscriptionId, unsigned short processorId) override;

    System::Path const& getTemporaryPath() const { return m_temporaryPath; }

    // Removes the temporary file, silently.
    ~ConvertedFileImpl() override;

protected:
    // source names the reader in the location of "File not open";
    // conversion is the number startConversion gave the conversion that
    // made the temporary file.
    ConvertedFileImpl(char const* source, Rc::Pointer<File> const& inner, System::Path const& temporaryPath,
                      unsigned long long conversion);

private:
    FileImpl& innerImpl(char const* function) const;

    char const* m_source;
    Rc::Pointer<File> m_inner;
    // The implementation under m_inner, taken once: nothing closes that
    // facade while the reader holds it.
    Rc::Pointer<FileImpl> m_innerImpl;
    System::Path m_temporaryPath;
    unsigned long long m_conversion;
    bool m_removed;
};

// The process's temporary file name with the extension "vlf", in the
// temporary directory made ready (System::FileSystem::prepareTempDirectory).
System::Path temporaryVlfPath();

// Numbers the conversions of the process that make a temporary VLF file,
// in the order they start; call it before the file is made.
unsigned long long startConversion();

// Removes the temporary VLF file at path unless a conversion that started
// after the numbered one may have made the file there since. The file
// system's "Could not delete" passes on.
void removeTemporaryVlf(System::Path const& path, unsigned long long conversion);

// Converts the recording attached to responseFile into a new VLF file at
// path (the old file removed, the new one created for the owner alone)
// and returns the facade over it.
Rc::Pointer<File> convertToVlf(ResponseFile& responseFile, System::Path const& path,
                               App::IMessagePublisher* publisher, Mem::CheckedPointer<App::ProgressReporter> progress);

// The end of both readers' open: the conversion into the temporary
// VLF file and a new Reader over it. A conversion that fails removes its
// file.
template <class Reader>
Rc::Pointer<FileImpl> convertRecording(ResponseFile& responseFile, App::IMessagePublisher* publisher,
                                       Mem::CheckedPointer<App::ProgressReporter> progress)
{
    System::Path const path = temporaryVlfPath();
    unsigned long long const conversion = startConversion();
    Rc::Pointer<File> inner;
    try {
        inner = convertToVlf(responseFile, path, publisher, progress);
    } catch (...) {
        try {
            removeTemporaryVlf(path, conversion);
        } catch (...) {
            // The conversion's own failure is the one to report.
        }
        throw;
    }
    Rc::Pointer<Reader> reader;
    reader.create(inner, path, conversion);
    return reader;
}

} // namespace Private

class VmdlFileImpl : public Private::ConvertedFileImpl
{
public:
    typedef System::Io::BasicStream<unsigned char> Stream;
    typedef Mem::CheckedPointer<App::ProgressReporter> Progress;

    // Converts the recording at path. The publisher (may be null) and the
    // progress reporter (may be null) serve the conversion; the tool name,
    // versions and hash tables the response writer. A missing file throws
    // "File: <path> does not exist." before any temporary file is made.
    static Rc::Pointer<FileImpl> open(System::Path const& path, Lang::String const& toolName,
                                      unsigned short majorVersion, unsigned short minorVersion,
                                      Lang::String const& version, Rc::Pointer<VShrink3Hash> const& hash3,
                                      Rc::Pointer<VShrink4Hash> const& hash4, App::IMessagePublisher* publisher,
                                      Progress progress);
    // The same over a byte stream the caller opened, read as HDLC frames.
    static Rc::Pointer<FileImpl> attach(Rc::Pointer<Stream> const& stream, Lang::String const& toolName,
                                        unsigned short majorVersion, unsigned short minorVersion,
                                        Lang::String const& version, Rc::Pointer<VShrink3Hash> const& hash3,
                                        Rc::Pointer<VShrink4Hash> const& hash4, App::IMessagePublisher* publisher,
                                        Progress progress);

    VmdlFileImpl(Rc::Pointer<File> const& inner, System::Path const& temporaryPath, unsigned long long conversion);
    ~VmdlFileImpl() override;
};

} // namespace Diag::Log
