#include "Diag/Log/FileCreator.h"

#include "Diag/Log/DiagVersionRecord.h"

namespace Diag::Log {

namespace {

// Ids of a packet without a multi-SIM source.
constexpr unsigned char kNoSubscriptionId = 255;
constexpr unsigned short kNoProcessorId = 255;

constexpr char kConvertedBy[] = "converted by ";

// A tool name that does not leave room for a zero byte in its field is
// replaced by this one.
constexpr char kShortToolName[] = "ZNT-TOOLS";
static_assert(sizeof(kShortToolName) - 1 < DiagVersionRecord::TOOL_NAME_SIZE, "the replacement fits its field");

// The version packet as it is built, header and record in one piece.
struct DiagVersionPacket
{
    Record header;
    DiagVersionRecord record;
};

static_assert(sizeof(DiagVersionPacket) == DiagVersionRecord::RECORD_LENGTH && DiagVersionRecord::RECORD_LENGTH == 161,
              "the version packet is 161 bytes");

} // namespace

void FileCreator::writeAnnotationPacket(Rc::Pointer<FileImpl> const& file, Lang::String const& text,
                                        System::Time::DateTime const& time, unsigned char subscriptionId,
                                        unsigned short processorId) const
{
    // Also the zero time has its time stamp written.
    Record const header = makeHeader(text.size(), LogId::AnnotationLogId, toTimeStamp(time), "writeAnnotationPacket");
    // The caller's time itself goes beside it, not the stamp read back.
    file->appendPacket(&header, reinterpret_cast<unsigned char const*>(text.data()), time, subscriptionId,
                       processorId);
}

void FileCreator::writeHeader(Rc::Pointer<FileImpl> const& file, Lang::String const& text,
                              System::Time::DateTime const& time) const
{
    Lang::String annotation(text);
    if (!annotation.empty())
        annotation.append(1, L' ');
    annotation += kConvertedBy;
    annotation += m_toolName;
    writeAnnotationPacket(file, annotation, time, kNoSubscriptionId, kNoProcessorId);
}

void FileCreator::writeDiagVersionPacket(Rc::Pointer<FileImpl> const& file, System::Time::DateTime const& versionTime,
                                         System::Time::DateTime const& packetTime) const
{
    // All zero, on the stack, so nothing is left behind when a step throws.
    DiagVersionPacket packet = {};
    // The writer's own name stays as it is.
    Lang::String const toolName =
        m_toolName.size() >= DiagVersionRecord::TOOL_NAME_SIZE ? Lang::String(kShortToolName) : m_toolName;
    packet.record.initialize(m_majorVersion, m_minorVersion, m_version, toolName, versionTime);
    packet.header =
        makeHeader(DiagVersionRecord::SIZE, LogId::DiagVersionLogId, toTimeStamp(packetTime), "writeDiagVersionPacket");
    appendStamped(*file, &packet.header, kNoSubscriptionId, kNoProcessorId);
}

} // namespace Diag::Log
