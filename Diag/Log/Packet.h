// Diag::Log::Packet: one log packet of a log file as the rest of the system
// sees it, the format's view (Diag::Log::PacketImpl) paired with the facade
// that made it. The facade hands packets out as Rc::Pointer<Packet> (an
// Rc::Heap object); a plain value is an Rc::Local<Packet>.
//
// Every getter asks the view on each call; nothing is cached here. The
// record getters read the record as the format presents it. The view keeps
// its bytes alive, so the record stays valid while the packet lives, also
// after the file was closed.
//
// The owning file is a plain, uncounted pointer: getTimeStamp and getFile
// mean something only while the facade that made the packet exists, and
// getTimeStamp on a packet without one throws Lang::NullPointerException.
#pragma once

#include "Diag/Log/Handle.h"
#include "Diag/Log/PacketImpl.h"
#include "Diag/Log/Record.h"
#include "Diag/Log/TimeStamp.h"
#include "Mem/RefCount.h"
#include "System/Time/DateTime.h"

namespace Diag::Log {

class Packet : public Private::Handle<PacketImpl>
{
public:
    // An empty view throws Lang::NullPointerException "Packet implementation
    // ptr is null".
    Packet(Rc::Pointer<PacketImpl> const& impl, File const* file);
    Packet(Packet const& other);
    Packet& operator=(Packet const& other);

    // getFilePosition, getPcTime, getSubscriptionId, getProcessorId and
    // getFile come from the handle.
    Record const* getRecord() const;
    unsigned short getLogId() const;
    // The record's length field, header included.
    unsigned short getLength() const;
    // The owning file's time stamp of this packet: from its cache or read
    // from the record (see Diag::Log::File::getTimeStamp).
    TimeStamp getTimeStamp() const;
    // length - 12, or 0 for a length field of 12 or less.
    unsigned long long getPayloadLength() const;
    unsigned char const* getPayload() const;
    unsigned char const* getEndPayload() const;

    ~Packet() override;

private:
    friend class File;

    // The file's packet made again over the view fetch returns; the old
    // view goes first (Handle::replaceView).
    template <class Fetch>
    void refetch(Fetch const& fetch)
    {
        replaceView(fetch, kNoImplMessage, "Packet");
    }

    static constexpr char kNoImplMessage[] = "Packet implementation ptr is null";
};

} // namespace Diag::Log
