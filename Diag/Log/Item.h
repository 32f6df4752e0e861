// Diag::Log::Item: one DIAG command item of a log file (a request or
// response, its command id and payload) as the rest of the system sees it,
// the format's view (Diag::Log::ItemImpl) paired with the facade that made
// it. The facade hands items out as Rc::Pointer<Item> (an Rc::Heap object);
// a plain value is an Rc::Local<Item>.
//
// Every getter asks the view on each call. The view keeps its bytes alive,
// so the payload stays valid while the item lives, also after the file was
// closed. The owning file is a plain, uncounted pointer, meaningful only
// while the facade that made the item exists.
#pragma once

#include "Diag/Command.h"
#include "Diag/Log/Handle.h"
#include "Diag/Log/ItemImpl.h"
#include "Mem/RefCount.h"
#include "System/Time/DateTime.h"

namespace Diag::Log {

class Item : public Private::Handle<ItemImpl>
{
public:
    // An empty view throws Lang::NullPointerException "Item implementation
    // ptr is null".
    Item(Rc::Pointer<ItemImpl> const& impl, File const* file);
    Item(Item const& other);
    Item& operator=(Item const& other);

    // getFilePosition, getPcTime, getSubscriptionId, getProcessorId and
    // getFile come from the handle.
    CommandDirection getDirection() const;
    CommandId getCommandId() const;
    unsigned long long getPayloadLength() const;
    unsigned char const* getPayload() const;
    unsigned char const* getEndPayload() const;

    ~Item() override;
};

} // namespace Diag::Log
