#include "Diag/Log/RecordFile.h"

#include "Diag/Log/FileCreator.h"

#include <cstring>

#include "System/Io/BasicStreamBuffer.h"
#include "System/Io/ReadFully.h"

namespace Diag::Log::Private {

namespace {

// Command ids for log codes that carry no command byte.
constexpr unsigned char kLogResponseCommand = 0x10;
constexpr unsigned char kMessageCommand = 0x1F;
constexpr unsigned char kExtendedMessageCommand = 0x79;
constexpr unsigned char kEventReportCommand = 0x60;
constexpr unsigned short kLegacyMessageLogId = 0x1018;

} // namespace

Rc::Pointer<System::Io::BasicStream<unsigned char>> openRecordStream(System::Path const& path,
                                                                     System::Io::FileAccessMode const& access,
                                                                     System::Io::File::Flags::Enum createFlags)
{
    Rc::Pointer<System::Io::File> file;
    file.create();
    Rc::Pointer<System::Io::BasicStreamBuffer<unsigned char>> buffered;
    buffered.create(Rc::Pointer<System::Io::BasicStream<unsigned char>>(file), RECORD_STREAM_BUFFER_SIZE);
    if (access == System::Io::FileAccessMode::Read)
        file->open(path, System::Io::FileOpenMode::OpenExisting, System::Io::FileAccessMode::Read,
                   System::Io::FileAccessMode::Read, System::Io::File::Flags::Enum(0));
    else
        file->open(path, System::Io::FileOpenMode::CreateAlways, System::Io::FileAccessMode::ReadWrite,
                   static_cast<System::Io::FileAccessMode::Enum>(0), createFlags);
    return buffered;
}

PacketSpanReader::PacketSpanReader() : m_entry(0), m_valid(false)
{
}

void PacketSpanReader::read(Stream& stream, unsigned long long& position, unsigned long long entry,
                            std::initializer_list<Piece> pieces)
{
    unsigned long long span = 0;
    for (Piece const& piece : pieces)
        span += piece.size();
    if (m_valid && m_entry == entry && m_bytes.size() == span) {
        unsigned char const* kept = m_bytes.data();
        for (Piece const& piece : pieces) {
            if (!piece.empty())
                std::memcpy(piece.data(), kept, piece.size());
            kept += piece.size();
        }
        return;
    }
    m_valid = false;
    m_bytes.clear();
    if (position != entry)
        position = stream.seek(static_cast<long long>(entry), System::Io::SeekFrom::Begin);
    for (Piece const& piece : pieces) {
        unsigned long long const got = System::Io::readFully(stream, piece.data(), piece.size());
        position += got;
        m_bytes.insert(m_bytes.end(), piece.data(), piece.data() + got);
    }
    m_entry = entry;
    m_valid = m_bytes.size() == span;
}

void PacketSpanReader::forget()
{
    m_valid = false;
    m_bytes.clear();
}

bool isCommandFirst(unsigned short logId)
{
    return logId == LogId::RequestLogId || logId == LogId::ExtendedMessageLogId || logId == LogId::ResponseLogId ||
           logId == LogId::ResponseAltLogId;
}

CommandDirection recordDirection(Record const* record)
{
    return record->getLogId() == LogId::RequestLogId ? CommandDirection::Request : CommandDirection::Response;
}

CommandId recordCommandId(Record const* record)
{
    unsigned short const logId = record->getLogId();
    unsigned char code = kLogResponseCommand;
    if (logId == LogId::ExtendedMessageLogId)
        code = kExtendedMessageCommand;
    else if (isCommandFirst(logId))
        code = record->getPayloadLength() != 0 ? record->getPayload()[0] : kLogResponseCommand;
    else if (logId == LogId::MessageLogId || logId == kLegacyMessageLogId)
        code = kMessageCommand;
    else if (logId == LogId::EventLogId)
        code = kEventReportCommand;
    return static_cast<CommandId::Enum>(code);
}

unsigned char const* commandFirstPayload(Record const* record)
{
    return record->getPayloadLength() != 0 ? record->getPayload() + sizeof(CommandRecord) : nullptr;
}

void appendCommand(FileImpl& file, CommandDirection const& direction, Rc::Pointer<Command> const& command,
                   System::Time::DateTime const& pcTime, unsigned char subscriptionId, unsigned short processorId)
{
    FileCreator const creator;
    Rc::Pointer<FileImpl> const target(&file);
    if (direction == CommandDirection::Request)
        creator.writeRequest(target, command, pcTime, LogId::RequestLogId);
    else
        creator.writeResponse(target, command, pcTime, LogId::ResponseLogId, subscriptionId, processorId);
}

} // namespace Diag::Log::Private
