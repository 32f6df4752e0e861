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
// u64 per packet and one end entry, the end of the data), as every record
// file is scanned (Private::RecordFileImpl, RecordFile.h). An entry with bit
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

#include <unordered_map>
#include <vector>

#include "Diag/Log/RecordFile.h"
#include "System/Path.h"

namespace Diag::Log {

class DlfPacketImpl;
class DlfItemImpl;

class DlfFileImpl : public Private::RecordFileImpl
{
public:
    // Bit 63 of an index entry marks a cached packet.
    static constexpr unsigned long long CACHED_PACKET = 1ull << 63;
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
    Rc::Pointer<ItemImpl> getItem(unsigned long long index) override;
    Rc::Pointer<PacketImpl> getPacket(unsigned long long index) override;

    using RecordFileImpl::appendItem;
    using FileImpl::appendPacket;
    // The pseudo commands 0xFD (annotation), 0xFE (GPS fix) and 0xFF (bad
    // packet) become their own records; every other command is stored as
    // the base stores it.
    void appendItem(CommandDirection const& direction, Rc::Pointer<Command> const& command,
                    System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                    unsigned short processorId) override;
    void appendPacket(Record const* record, unsigned char const* payload, System::Time::DateTime const& pcTime,
                      unsigned char subscriptionId, unsigned short processorId) override;

    DlfFileImpl();
    ~DlfFileImpl() override;

private:
    // An event report is split into its events; any other record is
    // indexed. A length of 0 fails the open unless only zeros follow.
    void scanRecord(unsigned char const* bytes, unsigned long long size, unsigned long long position) override;
    void scanZeroLength(Stream& stream, std::vector<unsigned char>& scratch, unsigned long long size) override;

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

    std::unordered_map<unsigned long long, unsigned long long> m_cacheMap;
    std::vector<unsigned char> m_cacheBuffer;
};

} // namespace Diag::Log
