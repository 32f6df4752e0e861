/*
 * Presents one packet of a DLF log as a command item whose payload lies either in the packet's
 * buffer or in a vector the item fills itself. Each item accessor fetches the record again and
 * chooses by its log code, so command id, payload start and payload end have to choose alike. For
 * the two built kinds, both payload pointers come from the same cached vector.
 */
#include "Diag/Log/DlfPacketImpl.h"

#include <algorithm>

#include "Diag/Log/DlfFileImpl.h"
#include "Diag/Log/GpsRecord.h"
#include "Diag/Log/StringCommand.h"
#include "Lang/BufferCast.h"

namespace Diag::Log {

namespace {

constexpr unsigned char kNoMultiSimId = 255;
constexpr unsigned short kNoProcessorId = 255;

// The pseudo commands of the records DLF presents its own way.
constexpr unsigned char kGpsCommand = 0xFE;
constexpr unsigned char kAnnotationCommand = 0xFD;

// Start and end of the payload both branch on this test; if they disagreed, one pointer would lie
// in the vector and the other in the packet's buffer.
bool isBuilt(unsigned short logId)
{
    return logId == LogId::GpsLogId || logId == LogId::AnnotationLogId;
}

// The record's bytes up to its end, cut at the end of the packet's data.
unsigned char const* recordEnd(Record const* record, unsigned char const* endData)
{
    return std::min(record->getEndPayload(), endData);
}

// Builds the command payload of a GPS (0x1FEE) or annotation (0x1FFC) record.
void buildCommandPayload(Record const* record, std::vector<unsigned char>& out)
{
    // Any log code other than the annotation's is taken for GPS here, so callers must test isBuilt
    // first.
    if (record->getLogId() == LogId::AnnotationLogId)
        StringCommand::fromLogPacket(record, out);
    else
        GpsCommand::fromLogPacket(record, out);
}

} // namespace

DlfPacketImpl::DlfPacketImpl(unsigned long long index, Rc::Pointer<System::Memory::SharedBuffer> const& buffer)
    : RecordPacketImpl(index, buffer)
{
}

Record const* DlfPacketImpl::getRecord() const
{
    // The cast gets the end of the data so that a record header that does not fit is caught before
    // a field is read.
    return Lang::buffer_cast<Record const*>(data() + DlfFileImpl::PACKET_RECORD_OFFSET, getEndData());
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
    return data();
}

unsigned char const* DlfPacketImpl::getEndData() const
{
    return data() + dataSize();
}

DlfItemImpl::DlfItemImpl(unsigned long long index, Rc::Pointer<DlfPacketImpl> const& packet)
    : RecordItemImpl(index, packet), m_built(false)
{
}

CommandId DlfItemImpl::getCommandId() const
{
    Record const* const record = packet().getRecord();
    unsigned short const logId = record->getLogId();
    if (logId == LogId::GpsLogId)
        return static_cast<CommandId::Enum>(kGpsCommand);
    if (logId == LogId::AnnotationLogId)
        return static_cast<CommandId::Enum>(kAnnotationCommand);
    return Private::recordCommandId(record);
}

unsigned char const* DlfItemImpl::getPayload() const
{
    Record const* const record = packet().getRecord();
    unsigned short const logId = record->getLogId();
    // These bytes belong to the item, not to the packet, and stay valid only as long as the item
    // lives.
    if (isBuilt(logId))
        return builtPayload().data();
    if (Private::isCommandFirst(logId))
        return Private::commandFirstPayload(record);
    return packet().getResponsePayload();
}

unsigned char const* DlfItemImpl::getEndPayload() const
{
    Record const* const record = packet().getRecord();
    if (isBuilt(record->getLogId())) {
        std::vector<unsigned char> const& payload = builtPayload();
        return payload.data() + payload.size();
    }
    return recordEnd(record, packet().getEndData());
}

std::vector<unsigned char> const& DlfItemImpl::builtPayload() const
{
    // A flag, not an empty vector, marks the work as done, so a payload that comes out empty is
    // not built again. It is set after the build, so a build that throws is tried again on the
    // next call.
    if (!m_built) {
        buildCommandPayload(packet().getRecord(), m_payload);
        m_built = true;
    }
    return m_payload;
}

} // namespace Diag::Log
