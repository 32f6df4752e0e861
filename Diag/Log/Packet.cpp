/*
 * Presents a log packet by reading its record afresh through the view held in the Handle base.
 * Copies share that view and its record bytes; nothing is duplicated.
 */
#include "Diag/Log/Packet.h"

#include "Diag/Log/File.h"
#include "Mem/CheckedPointer.h"

namespace Diag::Log {

Packet::Packet(Rc::Pointer<PacketImpl> const& impl, File const* file)
    : Handle(impl, file, kNoImplMessage, "Packet")
{
}

Packet::Packet(Packet const& other) : Handle(other.impl(), other.getFile(), kNoImplMessage, "Packet")
{
}

Packet& Packet::operator=(Packet const& other)
{
    Handle::operator=(other);
    return *this;
}

Packet::~Packet() = default;

Record const* Packet::getRecord() const
{
    return impl()->getRecord();
}

unsigned short Packet::getLogId() const
{
    return impl()->getRecord()->getLogId();
}

unsigned short Packet::getLength() const
{
    return impl()->getRecord()->getLength();
}

// Unlike the other getters this one goes through the owning file, which receives both the index
// and the view, so it can answer by index or fall back to the record.
TimeStamp Packet::getTimeStamp() const
{
    return Mem::CheckedPointer<File const>(getFile())->timeStampOf(impl()->getLogIndex(), impl().get());
}

unsigned long long Packet::getPayloadLength() const
{
    return impl()->getRecord()->getPayloadLength();
}

unsigned char const* Packet::getPayload() const
{
    return impl()->getRecord()->getPayload();
}

unsigned char const* Packet::getEndPayload() const
{
    return impl()->getRecord()->getEndPayload();
}

} // namespace Diag::Log
