#include "Diag/Log/DlfPacketImpl.h"

#include <algorithm>

#include "Diag/Log/DlfFileImpl.h"
#include "Diag/Log/RecordFile.h"
#include "Lang/BufferCast.h"
#include "Lang/Throw.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/DlfPacketImpl";
constexpr int kPayloadNotBuiltLine = 39;

constexpr unsigned char kNoMultiSimId = 255;
constexpr unsigned short kNoProcessorId = 255;

// The pseudo commands of the records DLF presents its own way.
constexpr unsigned char kGpsCommand = 0xFE;
constexpr unsigned char kAnnotationCommand = 0xFD;

bool isBuilt(unsigned short logId)
{
    return logId == LogId::GpsLogId || logId == LogId::AnnotationLogId;
}

// The record's bytes up to its end, cut at the end of the packet's data.
unsigned char const* recordEnd(Record const* record, unsigned char const* endData)
{
    return std::min(record->getEndPayload(), endData);
}

// Builds the command payload of a GPS (0x1FEE) or annotation (0x1FFC)
// record. The GPS and annotation commands are not part of the library yet.
void buildCommandPayload(Record const*, std::vector<unsigned char>&)
{
    LANG_THROW_IN(kSource, kPayloadNotBuiltLine, "buildCommandPayload",
                  Lang::Exception("GPS and annotation payloads cannot be built yet"));
}

} // namespace

DlfPacketImpl::DlfPacketImpl(unsigned long long index, Rc::Pointer<System::Memory::SharedBuffer> const& buffer)
    : m_index(index), m_buffer(buffer)
{
}

unsigned long long DlfPacketImpl::getLogIndex() const
{
    return m_index;
}

Record const* DlfPacketImpl::getRecord() const
{
    return Lang::buffer_cast<Record const*>(m_buffer->data() + DlfFileImpl::PACKET_RECORD_OFFSET, getEndData());
}

unsigned char DlfPacketImpl::getSubscriptionId() const
{
    return kNoMultiSimId;
}

unsigned short DlfPacketImpl::getProcessorId() const
{
    return kNoProcessorId;
}

System::Time::DateTime DlfPacketImpl::getPcTime() const
{
    return System::Time::DateTime();
}

unsigned char const* DlfPacketImpl::getResponsePayload() const
{
    return m_buffer->data();
}

unsigned char const* DlfPacketImpl::getEndData() const
{
    return m_buffer->data() + m_buffer->capacity();
}

DlfItemImpl::DlfItemImpl(unsigned long long index, Rc::Pointer<DlfPacketImpl> const& packet)
    : m_index(index), m_packet(packet), m_built(false)
{
}

unsigned long long DlfItemImpl::getLogIndex() const
{
    return m_index;
}

CommandDirection DlfItemImpl::getDirection() const
{
    return Private::recordDirection(m_packet->getRecord());
}

CommandId DlfItemImpl::getCommandId() const
{
    Record const* const record = m_packet->getRecord();
    unsigned short const logId = record->getLogId();
    if (logId == LogId::GpsLogId)
        return static_cast<CommandId::Enum>(kGpsCommand);
    if (logId == LogId::AnnotationLogId)
        return static_cast<CommandId::Enum>(kAnnotationCommand);
    return Private::recordCommandId(record);
}

unsigned long long DlfItemImpl::getPayloadLength() const
{
    unsigned char const* const payload = getPayload();
    return payload == nullptr ? 0 : static_cast<unsigned long long>(getEndPayload() - payload);
}

unsigned char const* DlfItemImpl::getPayload() const
{
    Record const* const record = m_packet->getRecord();
    unsigned short const logId = record->getLogId();
    if (isBuilt(logId))
        return builtPayload().data();
    if (Private::isCommandFirst(logId))
        return Private::commandFirstPayload(record);
    return m_packet->getResponsePayload();
}

unsigned char const* DlfItemImpl::getEndPayload() const
{
    Record const* const record = m_packet->getRecord();
    if (isBuilt(record->getLogId())) {
        std::vector<unsigned char> const& payload = builtPayload();
        return payload.data() + payload.size();
    }
    return recordEnd(record, m_packet->getEndData());
}

unsigned char DlfItemImpl::getSubscriptionId() const
{
    return m_packet->getSubscriptionId();
}

unsigned short DlfItemImpl::getProcessorId() const
{
    return m_packet->getProcessorId();
}

System::Time::DateTime DlfItemImpl::getPcTime() const
{
    return m_packet->getPcTime();
}

std::vector<unsigned char> const& DlfItemImpl::builtPayload() const
{
    if (!m_built) {
        buildCommandPayload(m_packet->getRecord(), m_payload);
        m_built = true;
    }
    return m_payload;
}

} // namespace Diag::Log
