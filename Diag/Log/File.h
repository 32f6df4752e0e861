// Diag::Log::File: the one object through which the system opens and uses a
// log file of any format. open picks the format by the path's extension
// (the text after the last '.' of the last component, compared exactly,
// case and all):
//
//   extension           format    what the format's open receives
//   "isf"               ISF       path, toolName, versions, version, access
//   "vmdl"              VMDL      path, toolName, versions, version, hash3,
//                                 hash4, publisher, progress
//   "vmdl2"             VMDL2     the same as VMDL
//   "vlf"               VLF       path, access, progress
//   anything else       DLF       path, access, progress
//   (none, "ISF", ...)
//
// The facade forwards counts, item and packet access and appends to the
// format's implementation (Diag::Log::FileImpl) under its own recursive
// mutex, hands out Diag::Log::Item and Diag::Log::Packet handles that point
// back at it (uncounted: the facade must outlive every packet whose time
// stamp is read), and keeps a cache of the packets' DIAG time stamps.
//
// Every operation holds the mutex for its whole call, close and getImpl
// included, so a close on one thread never drops the implementation under
// a call on another; saveAs holds it through the calls it makes. Calls made on the implementation itself (getImpl) are
// not serialised by the facade.
//
// Closed (after close): getItemCount and getPacketCount return 0, getItem
// and getPacket throw Lang::Exception "File is closed", an append throws
// Lang::NullPointerException (there is no implementation), getImpl returns
// an empty pointer, close does nothing. Exceptions of the implementation
// pass through unchanged, the mutex released.
#pragma once

#include "Diag/Command.h"
#include "Diag/Log/FileImpl.h"
#include "Diag/Log/Item.h"
#include "Diag/Log/Packet.h"
#include "Diag/Log/Record.h"
#include "Diag/Log/TimeStamp.h"
#include "Diag/VShrinkHash.h"
#include "Lang/Containers/BasicSharedBuffer.h"
#include "Lang/Containers/LargeVector.h"
#include "Lang/String.h"
#include "Mem/CheckedPointer.h"
#include "Mem/RefCount.h"
#include "System/Io/BasicStream.h"
#include "System/Io/File.h"
#include "System/Path.h"
#include "System/Threading/Mutex.h"
#include "System/Time/DateTime.h"
#include "messaging/IMessagePublisher.h"
#include "messaging/ProgressReporter.h"

namespace Diag::Log {

// The formats open can pick.
struct FormatEnumerationTraits
{
    enum Enum : unsigned char {
        Isf,
        Vmdl,
        Vmdl2,
        Vlf,
        Dlf,
    };
};

typedef Lang::Enumeration<FormatEnumerationTraits> Format;

class File : public Rc::IRefCount
{
public:
    typedef Lang::Containers::BasicSharedBuffer<unsigned char> Buffer;
    typedef System::Io::BasicStream<unsigned char> Stream;
    typedef Mem::CheckedPointer<App::ProgressReporter> Progress;
    // The time-stamp cache lives in a temporary file behind 4096-byte
    // blocks (512 entries a block), so a log of millions of packets needs no
    // memory per packet.
    static constexpr unsigned long long TIME_STAMP_BLOCK_SIZE = 4096;
    typedef Lang::Containers::large_vector<TimeStamp, TIME_STAMP_BLOCK_SIZE> TimeStampCache;

    // The format of a path by its extension (the table above).
    static Format getFormat(System::Path const& path);

    // Creates the format's implementation (its exceptions pass through) and
    // a facade over it. hash3 and hash4 may be empty, publisher and
    // progress null.
    static Rc::Pointer<File> open(System::Path const& path, System::Io::FileAccessMode const& access,
                                  Lang::String const& toolName, unsigned short majorVersion,
                                  unsigned short minorVersion, Lang::String const& version,
                                  Rc::Pointer<VShrink3Hash> const& hash3, Rc::Pointer<VShrink4Hash> const& hash4,
                                  App::IMessagePublisher* publisher, Progress progress);
    // A facade over an implementation the caller made; progress is not used.
    static Rc::Pointer<File> attach(Rc::Pointer<FileImpl> const& impl, Progress progress);
    // A facade over a byte stream the caller opened, read as DLF.
    static Rc::Pointer<File> attach(Rc::Pointer<Stream> const& stream, Progress progress);

    // The implementations that open and the stream form of attach wrap.
    static Rc::Pointer<FileImpl> createFileImpl(System::Path const& path, System::Io::FileAccessMode const& access,
                                                Lang::String const& toolName, unsigned short majorVersion,
                                                unsigned short minorVersion, Lang::String const& version,
                                                Rc::Pointer<VShrink3Hash> const& hash3,
                                                Rc::Pointer<VShrink4Hash> const& hash4,
                                                App::IMessagePublisher* publisher, Progress progress);
    static Rc::Pointer<FileImpl> createFileImpl(Rc::Pointer<Stream> const& stream, Progress progress);

    unsigned long long getItemCount() const;
    Rc::Pointer<Item> getItem(unsigned long long index) const;
    unsigned long long getPacketCount() const;
    Rc::Pointer<Packet> getPacket(unsigned long long index) const;

    void appendItem(CommandDirection const& direction, Rc::Pointer<Command> const& command,
                    System::Time::DateTime const& pcTime, unsigned char subscriptionId, unsigned short processorId);
    void appendItem(CommandDirection const& direction, CommandId const& commandId, Rc::Pointer<Buffer> const& payload,
                    System::Time::DateTime const& pcTime, unsigned char subscriptionId, unsigned short processorId);
    void appendItem(CommandDirection const& direction, CommandId const& commandId, unsigned char const* payload,
                    unsigned long long length, System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                    unsigned short processorId);
    void appendPacket(Record const* record, System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                      unsigned short processorId);
    void appendPacket(Record const* record, unsigned char const* payload, System::Time::DateTime const& pcTime,
                      unsigned char subscriptionId, unsigned short processorId);

    // The raw DIAG time stamp of packet n (convert it with
    // TimeStamp::toDateTime in the mode the caller knows). A stamp other
    // than 0 is read from the packet's record once and cached; a stamp of
    // 0 is read again on every call.
    //
    // The cache covers the packets the file had when the facade was made
    // (one entry each, set up then): a packet appended through the facade
    // later is counted and can be fetched, but its n is past the cache and
    // throws Lang::OutOfRangeException "n (<n>) out of range", as does any
    // n past the packets. On a closed file an entry cached before is still
    // returned and one not cached throws "File is closed".
    //
    // A packet of a format the facade made itself (open, or attach of a
    // stream) that asks for its own stamp hands over the record it holds:
    // the stamp is taken from there, not from the packet fetched again,
    // with the same cache, range and closed checks (Packet::getTimeStamp).
    // A caller's own implementation (attach of an implementation) is asked
    // for the packet again.
    TimeStamp getTimeStamp(unsigned long long n) const;

    // Copies every packet into a new file at path, whose format follows its
    // extension like open's (read-write access), each with its PC time and
    // ids, then closes it. A VMDL or VMDL2 destination, which cannot be
    // written, is refused with Lang::Exception before anything is opened.
    void saveAs(System::Path const& path, Lang::String const& toolName, unsigned short majorVersion,
                unsigned short minorVersion, Lang::String const& version, App::IMessagePublisher* publisher,
                Progress progress) const;

    // A new reference to the implementation; empty once closed.
    Rc::Pointer<FileImpl> getImpl() const;

    // Closes the implementation and drops it; the facade is closed even
    // when that close throws (the exception passes on).
    void close();

    // Closes as close does, and swallows what that close throws.
    virtual ~File();

protected:
    // Made only in an Rc::Heap, by open and attach: takes a reference to
    // the implementation and gives the cache one entry, 0, per packet.
    explicit File(Rc::Pointer<FileImpl> const& impl);

private:
    friend class Packet;

    File(File const&) = delete;
    File& operator=(File const&) = delete;

    // The stamp of packet n; held, when not null, is that packet's view.
    TimeStamp timeStampOf(unsigned long long n, PacketImpl const* held) const;

    Rc::Pointer<FileImpl> m_impl;
    // The implementation is one of the formats above, made by the facade:
    // a packet fetched again presents the record it presented before.
    bool m_ownFormat = false;
    // The packet handed out last, made again for the next getPacket when
    // nothing else holds it any more, so its view can be made again too.
    mutable Rc::Pointer<Packet> m_lastPacket;
    mutable TimeStampCache m_timeStamps;
    mutable System::Threading::Mutex m_mutex;
};

} // namespace Diag::Log
