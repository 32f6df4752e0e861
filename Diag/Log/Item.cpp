#include "Diag/Log/Item.h"

#include "Lang/NullPointerException.h"
#include "Lang/Throw.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/Item";
constexpr int kNoImplLine = 17;

// A packet always has a view.
void requireImpl(Rc::Pointer<ItemImpl> const& impl, char const* function)
{
    if (!impl)
        LANG_THROW_IN(kSource, kNoImplLine, function, Lang::NullPointerException(Lang::String("Item implementation ptr is null")));
}

} // namespace

Item::Item(Rc::Pointer<ItemImpl> const& impl, File const* file) : m_impl(impl), m_file(file)
{
    requireImpl(m_impl, "Item");
}

Item::Item(Item const& other) : Rc::IRefCount(other), m_impl(other.m_impl), m_file(other.m_file)
{
    requireImpl(m_impl, "Item");
}

Item& Item::operator=(Item const& other)
{
    m_impl = other.m_impl;
    m_file = other.m_file;
    return *this;
}

Item::~Item() = default;

unsigned long long Item::getFilePosition() const
{
    return m_impl->getLogIndex();
}

CommandDirection Item::getDirection() const
{
    return m_impl->getDirection();
}

CommandId Item::getCommandId() const
{
    return m_impl->getCommandId();
}

unsigned long long Item::getPayloadLength() const
{
    return m_impl->getPayloadLength();
}

unsigned char const* Item::getPayload() const
{
    return m_impl->getPayload();
}

unsigned char const* Item::getEndPayload() const
{
    return m_impl->getEndPayload();
}

System::Time::DateTime Item::getPcTime() const
{
    return m_impl->getPcTime();
}

unsigned char Item::getSubscriptionId() const
{
    return m_impl->getSubscriptionId();
}

unsigned short Item::getProcessorId() const
{
    return m_impl->getProcessorId();
}

File const* Item::getFile() const
{
    return m_file;
}

} // namespace Diag::Log
