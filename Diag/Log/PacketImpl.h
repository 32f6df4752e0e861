// Diag::Log::PacketImpl: a format's view of one log packet of a log file,
// its log record (header and payload). Packets are made in an Rc::Heap and
// deleted by their last release.
//
// The record points into storage the packet owns, valid as long as the
// packet is referenced, also after its file was closed. The subscription
// and processor ids name the multi-SIM source; 255 in both means none.
#pragma once

#include "Diag/Log/Record.h"
#include "Mem/RefCount.h"
#include "System/Time/DateTime.h"

namespace Diag::Log {

class PacketImpl : public Rc::IRefCount
{
public:
    // The packet's index in its file.
    virtual unsigned long long getLogIndex() const = 0;
    // The record as the format presents it, after any rewriting on reading.
    virtual Record const* getRecord() const = 0;
    virtual unsigned char getSubscriptionId() const = 0;
    virtual unsigned short getProcessorId() const = 0;
    // The time on the host at which the packet was captured.
    virtual System::Time::DateTime getPcTime() const = 0;

    virtual ~PacketImpl() = default;
};

} // namespace Diag::Log
