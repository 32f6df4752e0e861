// Diag::Log::DlfFileImpl: DLF log files, read and written; the format of
// every path whose extension names no other.
//
// A DLF file is nothing but log records (Diag::Log::Record) back to back,
// from offset 0 to the end, without header, index or trailer:
//
//   offset 0        L0        L0+L1
//          record 0 | record 1 | ...      each: u16 length L (header
//                                         included), u16 log code, u64
//                                         time stamp, L - 12 payload bytes
//
// Opening scans the records once, in order, into a file-backed index (one
// u64 per packet and one end entry, the end of the data). An entry with bit
// 63 clear is the file offset of a file packet; one with bit 63 set is a
// packet kept in memory: an event report (0x1FFB) of several events is
// listed as one packet per event, each its own record with a full time
// stamp, made when the report is scanned or appended and kept in the packet
// cache. The scan stops at the first bad record (length below 12, running
// past the end, or a short read); a length of 0 fails the open, unless
// every byte from it to the end of the file is zero (a zero-filled tail,
// as preallocation or a power loss leaves), which ends the records.
//
// The bytes of the last file packet read are kept (Private::PacketSpanReader):
// the facade's second fetch of a packet, for its time stamp, is served from
// them instead of seeking the stream back.
//
// The class takes no lock: the facade serialises its calls.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "Diag/Log/FileImpl.h"
#include "Diag/Log/RecordFile.h"
#include "Mem/CheckedPointer.h"
#include "System/Io/BasicStream.h"
#include "System/Io/File.h"
#include "System/Path.h"
#include "messaging/ProgressReporter.h"

namespace Diag::Log {

class DlfFileImpl : public FileImpl
{
public:
    typedef System::Io::BasicStream<unsigned char> Stream;
    typedef Private::RecordIndex PacketIndex;
    typedef Mem::CheckedPointer<App::ProgressReporter> Progress;

    // Bit 63 of an index entry marks a cached packet.
    static constexpr unsigned long long CACHED_PACKET = 1ull << 63;
    // The largest record: the span read for one file packet.
    static constexpr unsigned long long MAX_RECORD_LENGTH = 0xFFFF;
    // The smallest data size of a packet buffer.
    static constexpr unsigned long long MIN_PACKET_DATA = 4096;
    // The packet buffer's data: a zero byte and the record's length field
    // before the record (the payload of a DIAG log response).
    static constexpr unsigned long long PACKET_RECORD_OFFSET = 3;

    // Read access opens an existing file; any other access deletes the file
    // and starts an empty one. A file opened for reading refuses appends.
    static Rc::Pointer<FileImpl> open(System::Path const& path, System::Io::FileAccessMode const& access,
                                      Progress progress);
    // Reads a byte stream the caller opened.
    static Rc::Pointer<FileImpl> attach(Rc::Pointer<Stream> const& stream, Progress progress);

    void close() override;
    unsigned long long getItemCount() override;
    Rc::Pointer<ItemImpl> getItem(unsigned long long index) override;
    unsigned long long getPacketCount() override;
    Rc::Pointer<PacketImpl> getPacket(unsigned long long index) override;

    using FileImpl::appendItem;
    using FileImpl::appendPacket;
    void appendItem(CommandDirection const& direction, Rc::Pointer<Command> const& command,
                    System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                    unsigned short processorId) override;
    void appendItem(CommandDirection const& direction, CommandId const& commandId, unsigned char const* payload,
                    unsigned long long length, System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                    unsigned short processorId) override;
    void appendPacket(Record const* record, unsigned char const* payload, System::Time::DateTime const& pcTime,
                      unsigned char subscriptionId, unsigned short processorId) override;

    DlfFileImpl();
    ~DlfFileImpl() override;

private:
    // Keeps the stream and scans it into the given (empty) index.
    void doAttach(Rc::Pointer<Stream> const& stream, std::unique_ptr<PacketIndex> index, Progress progress);

    // How a split report's packets are listed: appended after the last entry
    // (scan), or in place of the last entry, the report's own (append).
    enum class Listing { Append, ReplaceLast };

    // Splits the event report record (held in memory, header and payload
    // together) at file offset offset into one cached packet per event:
    // every event is decoded first, then cached and listed. Returns true
    // when at least one event was listed. A report that is a single event
    // with a full stamp equal to the record's stays a file packet (listed
    // by the Append listing); a report on which the split cannot start, or
    // whose first event cannot be decoded, is listed by neither.
    bool splitEvent(Record const* record, unsigned long long offset, Listing listing);

    // A new zeroed record of length bytes in the cache with its header
    // filled in, under key (bit 63 set), listed when add is set.
    unsigned char* cachePacket(unsigned long long key, unsigned long long length, LogId const& logCode,
                               TimeStamp const& stamp, bool add);

    void appendEntry(unsigned long long entry);
    Rc::Pointer<Stream> const& stream(char const* function) const;

    Rc::Pointer<Stream> m_stream;
    std::unique_ptr<PacketIndex> m_packetIndex;
    Private::PacketSpanReader m_spanReader;
    std::unordered_map<unsigned long long, unsigned long long> m_cacheMap;
    std::vector<unsigned char> m_cacheBuffer;
    unsigned long long m_position;
    bool m_readOnly;
};

} // namespace Diag::Log
