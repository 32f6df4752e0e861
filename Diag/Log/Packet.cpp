#include "Diag/Log/Packet.h"

#include "Diag/Log/File.h"
#include "Lang/NullPointerException.h"
#include "Lang/Throw.h"
#include "Mem/CheckedPointer.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/Packet";
constexpr int kNoImplLine = 19;

// A packet always has a view.
void requireImpl(Rc::Pointer<PacketImpl> const& impl, char const* function)
{
    if (!impl)
        LANG_THROW_IN(kSource, kNoImplLine, function, Lang::NullPointerException(Lang::String("Packet implementation ptr is null")));
}

} // namespace

Packet::Packet(Rc::Pointer<PacketImpl> const& impl, File const* file) : m_impl(impl), m_file(file)
{
    requireImpl(m_impl, "Packet");
}

Packet::Packet(Packet const& other) : Rc::IRefCount(other), m_impl(other.m_impl), m_file(other.m_file)
{
    requireImpl(m_impl, "Packet");
}

Packet& Packet::operator=(Packet const& other)
{
    m_impl = other.m_impl;
    m_file = other.m_file;
    return *this;
}

Packet::~Packet() = default;

unsigned long long Packet::getFilePosition() const
{
    return m_impl->getLogIndex();
}

Record const* Packet::getRecord() const
{
    return m_impl->getRecord();
}

unsigned short Packet::getLogId() const
{
    return m_impl->getRecord()->getLogId();
}

unsigned short Packet::getLength() const
{
    return m_impl->getRecord()->getLength();
}

TimeStamp Packet::getTimeStamp() const
{
    return Mem::CheckedPointer<File const>(m_file)->getTimeStamp(m_impl->getLogIndex());
}

unsigned long long Packet::getPayloadLength() const
{
    return m_impl->getRecord()->getPayloadLength();
}

unsigned char const* Packet::getPayload() const
{
    return m_impl->getRecord()->getPayload();
}

unsigned char const* Packet::getEndPayload() const
{
    return m_impl->getRecord()->getEndPayload();
}

System::Time::DateTime Packet::getPcTime() const
{
    return m_impl->getPcTime();
}

unsigned char Packet::getSubscriptionId() const
{
    return m_impl->getSubscriptionId();
}

unsigned short Packet::getProcessorId() const
{
    return m_impl->getProcessorId();
}

File const* Packet::getFile() const
{
    return m_file;
}

} // namespace Diag::Log
