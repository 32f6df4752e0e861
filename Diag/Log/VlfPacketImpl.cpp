#include "Diag/Log/VlfPacketImpl.h"

#include "Diag/Log/RecordFile.h"
#include "Diag/Log/VlfFileImpl.h"
#include "Lang/BufferCast.h"

namespace Diag::Log {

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
    return Private::recordDirection(m_packet->getRecord());
}

CommandId VlfItemImpl::getCommandId() const
{
    return Private::recordCommandId(m_packet->getRecord());
}

unsigned long long VlfItemImpl::getPayloadLength() const
{
    unsigned char const* const payload = getPayload();
    return payload == nullptr ? 0 : static_cast<unsigned long long>(getEndPayload() - payload);
}

unsigned char const* VlfItemImpl::getPayload() const
{
    Record const* const record = m_packet->getRecord();
    if (Private::isCommandFirst(record->getLogId()))
        return Private::commandFirstPayload(record);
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
