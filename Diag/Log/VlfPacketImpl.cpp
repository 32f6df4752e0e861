#include "Diag/Log/VlfPacketImpl.h"

#include "Diag/Log/VlfFileImpl.h"
#include "Lang/BufferCast.h"

namespace Diag::Log {

namespace {

// Command ids the item reports for log codes that carry no command byte.
constexpr unsigned char kLogResponseCommand = 0x10;
constexpr unsigned char kMessageCommand = 0x1F;
constexpr unsigned char kExtendedMessageCommand = 0x79;
constexpr unsigned char kEventReportCommand = 0x60;
constexpr unsigned short kLegacyMessageLogId = 0x1018;

// The log codes whose record holds a command, command code first.
bool isCommandFirst(unsigned short logId)
{
    return logId == LogId::RequestLogId || logId == LogId::ExtendedMessageLogId || logId == LogId::ResponseLogId ||
           logId == LogId::ResponseAltLogId;
}

} // namespace

VlfPacketImpl::VlfPacketImpl(unsigned long long index, Rc::Pointer<System::Memory::SharedBuffer> const& buffer)
    : m_index(index), m_buffer(buffer)
{
}

VlfHeader const* VlfPacketImpl::header() const
{
    return Lang::buffer_cast<VlfHeader const*>(m_buffer->data(), m_buffer->capacity());
}

unsigned long long VlfPacketImpl::getLogIndex() const
{
    return m_index;
}

Record const* VlfPacketImpl::getRecord() const
{
    header();
    return reinterpret_cast<Record const*>(m_buffer->data() + VlfFileImpl::PACKET_RECORD_OFFSET);
}

unsigned char VlfPacketImpl::getSubscriptionId() const
{
    return header()->subscriptionId;
}

unsigned short VlfPacketImpl::getProcessorId() const
{
    return header()->getProcessorId();
}

System::Time::DateTime VlfPacketImpl::getPcTime() const
{
    return System::Time::DateTime::fromTicks(header()->getPcTicks());
}

unsigned char const* VlfPacketImpl::getResponsePayload() const
{
    header();
    return m_buffer->data() + VlfFileImpl::PACKET_RESPONSE_OFFSET;
}

VlfItemImpl::VlfItemImpl(unsigned long long index, Rc::Pointer<VlfPacketImpl> const& packet)
    : m_index(index), m_packet(packet)
{
}

unsigned long long VlfItemImpl::getLogIndex() const
{
    return m_index;
}

CommandDirection VlfItemImpl::getDirection() const
{
    return m_packet->getRecord()->getLogId() == LogId::RequestLogId ? CommandDirection::Request
                                                                     : CommandDirection::Response;
}

CommandId VlfItemImpl::getCommandId() const
{
    Record const* const record = m_packet->getRecord();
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

unsigned long long VlfItemImpl::getPayloadLength() const
{
    unsigned char const* const payload = getPayload();
    return payload == nullptr ? 0 : static_cast<unsigned long long>(getEndPayload() - payload);
}

unsigned char const* VlfItemImpl::getPayload() const
{
    Record const* const record = m_packet->getRecord();
    if (isCommandFirst(record->getLogId()))
        return record->getPayloadLength() != 0 ? record->getPayload() + sizeof(CommandRecord) : nullptr;
    return m_packet->getResponsePayload();
}

unsigned char const* VlfItemImpl::getEndPayload() const
{
    return m_packet->getRecord()->getEndPayload();
}

unsigned char VlfItemImpl::getSubscriptionId() const
{
    return m_packet->getSubscriptionId();
}

unsigned short VlfItemImpl::getProcessorId() const
{
    return m_packet->getProcessorId();
}

System::Time::DateTime VlfItemImpl::getPcTime() const
{
    return m_packet->getPcTime();
}

} // namespace Diag::Log
