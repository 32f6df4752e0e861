/*
 * Forwards the getters to the format's view that the Handle base holds, so this class has no data
 * of its own to keep in step. Copying hands on the same counted view and file pointer; a copy
 * therefore shares the payload bytes with its source.
 */
#include "Diag/Log/Item.h"

namespace Diag::Log {

namespace {

constexpr char kNoImplMessage[] = "Item implementation ptr is null";

} // namespace

Item::Item(Rc::Pointer<ItemImpl> const& impl, File const* file) : Handle(impl, file, kNoImplMessage, "Item")
{
}

Item::Item(Item const& other) : Handle(other.impl(), other.getFile(), kNoImplMessage, "Item")
{
}

Item& Item::operator=(Item const& other)
{
    Handle::operator=(other);
    return *this;
}

Item::~Item() = default;

CommandDirection Item::getDirection() const
{
    return impl()->getDirection();
}

CommandId Item::getCommandId() const
{
    return impl()->getCommandId();
}

unsigned long long Item::getPayloadLength() const
{
    return impl()->getPayloadLength();
}

unsigned char const* Item::getPayload() const
{
    return impl()->getPayload();
}

unsigned char const* Item::getEndPayload() const
{
    return impl()->getEndPayload();
}

} // namespace Diag::Log
