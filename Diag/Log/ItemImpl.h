// Diag::Log::ItemImpl: a format's view of one DIAG command item of a log
// file (a request or response, its command id and payload). Items are made
// in an Rc::Heap and deleted by their last release.
//
// The payload pointers point into storage the item owns, valid as long as
// the item is referenced, also after its file was closed. The subscription
// and processor ids name the multi-SIM source; 255 in both means none.
#pragma once

#include "Diag/Command.h"
#include "Mem/RefCount.h"
#include "System/Time/DateTime.h"

namespace Diag::Log {

class ItemImpl : public Rc::IRefCount
{
public:
    // The item's index in its file.
    virtual unsigned long long getLogIndex() const = 0;
    virtual CommandDirection getDirection() const = 0;
    virtual CommandId getCommandId() const = 0;
    // The bytes from getPayload to getEndPayload.
    virtual unsigned long long getPayloadLength() const = 0;
    // The bytes after the command code, and one past the last of them.
    virtual unsigned char const* getPayload() const = 0;
    virtual unsigned char const* getEndPayload() const = 0;
    virtual unsigned char getSubscriptionId() const = 0;
    virtual unsigned short getProcessorId() const = 0;
    // The time on the host at which the item was captured.
    virtual System::Time::DateTime getPcTime() const = 0;

    virtual ~ItemImpl() = default;
};

} // namespace Diag::Log
