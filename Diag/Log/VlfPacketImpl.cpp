/*
 * Interprets one packet buffer of a VLF file in place: the packet view reads capture details from
 * the header at the front and hands out pointers into the record behind it. The item view holds no
 * bytes of its own and derives its command and payload bounds from its packet.
 */
#include "Diag/Log/VlfPacketImpl.h"

#include "Diag/Log/VlfFileImpl.h"
#include "Lang/BufferCast.h"

namespace Diag::Log {

VlfPacketImpl::VlfPacketImpl(unsigned long long index, Rc::Pointer<System::Memory::SharedBuffer> const& buffer)
    : RecordPacketImpl(index, buffer)
{
}

VlfHeader const* VlfPacketImpl::header() const
{
    return Lang::buffer_cast<VlfHeader const*>(data(), dataSize());
}

Record const* VlfPacketImpl::getRecord() const
{
    // The result is dropped: the call runs the cast that is given dataSize(), which the pointer
    // arithmetic below does not consult.
    header();
    return reinterpret_cast<Record const*>(data() + VlfFileImpl::PACKET_RECORD_OFFSET);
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
    return data() + VlfFileImpl::PACKET_RESPONSE_OFFSET;
}

VlfItemImpl::VlfItemImpl(unsigned long long index, Rc::Pointer<VlfPacketImpl> const& packet)
    : RecordItemImpl(index, packet)
{
}

CommandId VlfItemImpl::getCommandId() const
{
    return Private::recordCommandId(packet().getRecord());
}

unsigned char const* VlfItemImpl::getPayload() const
{
    Record const* const record = packet().getRecord();
    // The log code decides where the payload starts: inside the record for a command-first code,
    // otherwise at offset 12, three bytes before the record at 15.
    if (Private::isCommandFirst(record->getLogId()))
        return Private::commandFirstPayload(record);
    return packet().getResponsePayload();
}

unsigned char const* VlfItemImpl::getEndPayload() const
{
    return packet().getRecord()->getEndPayload();
}

} // namespace Diag::Log
