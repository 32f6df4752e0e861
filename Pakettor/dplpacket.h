// One DPL data packet being reassembled from its segments, and the libpcap
// records the capture files are made of.
//
// libpcap record (microsecond time stamps), every field little-endian:
//
//   offset  size  field
//   0       4     seconds since 1970-01-01 00:00 (gps_to_local_time)
//   4       4     microseconds (gps_to_local_time)
//   8       4     captured length: the number of data bytes that follow
//   12      4     wire length
//   16      ...   data
//
//   kind        data                                  captured   wire
//   complete    every segment in slot order           L = sum    max(IP length, L)
//   incomplete  leading run, then the placeholder     run + 45   max(run + 46, IP length)
//   lost        "PACKET <n>DROPPED BY DIAG." and NUL  text + 1   text + 2
//
// The IP length is read from segment 0 when it holds the field (IPv4 total
// length, or the IPv6 payload length plus 40); an incomplete packet takes it
// only when segment 0 begins with IP version 4 or 6. A wire length is never
// below what the packet holds. No record holds more captured bytes than the snap
// length in its file's header: a longer one holds its first snap-length
// bytes, with the wire length unchanged, as libpcap cuts a packet.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "Pakettor/logpoint.h"
#include "Xtl/Ostream.h"

constexpr unsigned int kPcapRecordHeaderSize = 16;
constexpr unsigned int kPcapRecordSecondsOffset = 0;
constexpr unsigned int kPcapRecordMicrosecondsOffset = kPcapRecordSecondsOffset + 4;
constexpr unsigned int kPcapRecordCapturedLengthOffset = kPcapRecordMicrosecondsOffset + 4;
constexpr unsigned int kPcapRecordWireLengthOffset = kPcapRecordCapturedLengthOffset + 4;

// Bits of the segment word.
constexpr std::uint16_t kSegmentNumberMask = 0x7FFF;
constexpr std::uint16_t kLastSegmentBit = 0x8000;

// Converts a raw DIAG time stamp (bits 16-63: units of 1.25 ms since
// 1980-01-06 00:00 UTC; bits 10-15: units of 1/32 ms) into record time.
void gps_to_local_time(unsigned long long timeStamp, unsigned int* seconds, unsigned int* microseconds);

// One segment's own copy of its bytes, in storage that a later segment can
// reuse: a copy goes into the storage in hand when it fits there and is no
// shorter than the bytes held, else into new storage of exactly its length,
// so a segment never keeps more unused storage than it had before the copy.
// A copy that cannot be allocated ends the run (ensure text "segment_data")
// and leaves the segment as it was.
class Segment
{
public:
    Segment() = default;
    Segment(Segment&&) noexcept = default;
    Segment& operator=(Segment&&) noexcept = default;

    void assign(const char* data, unsigned int length);
    // No bytes held; the storage stays for the next copy.
    void forget() { m_length = 0; }
    // No bytes held and no storage.
    void release();

    const char* data() const { return m_storage.get(); }
    unsigned int length() const { return m_length; }
    unsigned int capacity() const { return m_capacity; }

private:
    std::unique_ptr<char[]> m_storage;
    std::uint32_t m_length = 0;
    std::uint32_t m_capacity = 0;
};

// What a held segment costs beside its bytes (its object and its place in
// the packet), as the bound of held packets counts it (Pakettor/RunBounds.h).
constexpr unsigned long long kHeldBytesPerSegment = 64;

typedef std::map<std::uint16_t, Segment> tSegmentsByNumber;

// Places of segments that no packet holds, each with its storage and no
// bytes, for the segments of later packets: a run keeps at most kMaxPlaces
// of them. Storage that no held byte counts, kept here or borrowed by a
// packet in hand (where a copy may leave part of it unused), stays within
// kMaxBytes: a borrowed place's storage counts here until its packet gives
// its places back.
class cSpareSegments
{
public:
    static constexpr unsigned int kMaxPlaces = 64;
    static constexpr unsigned long long kMaxBytes = 256ull << 10;

    cSpareSegments() = default;
    cSpareSegments(const cSpareSegments&) = delete;
    cSpareSegments& operator=(const cSpareSegments&) = delete;

    bool empty() const { return m_count == 0; }
    bool full() const { return m_count == kMaxPlaces; }
    // The place the next new segment takes; it stays here until taken.
    tSegmentsByNumber::node_type& next() { return m_places[m_count - 1]; }
    // The next place has been taken.
    void taken() { --m_count; }
    // Storage that packets borrowed is back here or gone.
    void returnBorrowed(unsigned long long bytes) { m_bytes -= bytes; }
    // Keeps the place of a segment no longer held (never when full), with
    // its storage while that stays within kMaxBytes.
    void keep(tSegmentsByNumber::node_type&& place);

private:
    tSegmentsByNumber::node_type m_places[kMaxPlaces];
    unsigned int m_count = 0;
    unsigned long long m_bytes = 0;
};

// Nothing derives from it: its destructor is not virtual. A log point keeps
// one for all its packets: each begins with start and ends with clear.
class DPLPacket final
{
public:
    DPLPacket() = default;

    DPLPacket(const DPLPacket&) = delete;
    DPLPacket& operator=(const DPLPacket&) = delete;

    // A new packet of this number, with no segment, on a clear packet. Its
    // segments take their places from spares (null: new ones), and give them
    // back when it is cleared.
    void start(unsigned short sequenceNumber, cSpareSegments* spares)
    {
        m_sequenceNumber = sequenceNumber;
        m_spares = spares;
    }
    // No segment, as before start.
    void clear();

    virtual void insertSegment(_dpl_hdr& header, const char* data, unsigned int length, unsigned long long timeStamp);
    // The last segment seen and every slot up to it filled.
    bool isComplete() const;
    // The length of the IP packet at data: IPv4 total length, else the IPv6
    // payload length plus 40 (modulo 65536). Needs 4 (IPv4) or 6 bytes.
    unsigned short getPacketLength(const char* data) const;
    unsigned short getSequenceNumber() const { return m_sequenceNumber; }
    unsigned long long getTimeStamp() const { return m_timeStamp; }
    // The segments' bytes, and kHeldBytesPerSegment for each.
    unsigned long long getHeldBytes() const { return m_heldBytes; }

    // Writes the packet as one record (complete or incomplete), of at most
    // snapLength captured bytes.
    void writeToPcap(Xtl::BasicOstream<char>* outputStream, unsigned int snapLength);
    // Writes the record writeToPcap writes for a packet of one segment, the
    // last, of these bytes, received at timeStamp: a packet that arrives
    // whole goes out without a copy.
    static void writeWholeToPcap(Xtl::BasicOstream<char>* outputStream, unsigned int snapLength,
                                 unsigned short sequenceNumber, unsigned long long timeStamp, const char* data,
                                 unsigned int length);
    // Writes one lost-packet record whose data are text and its NUL, of at
    // most snapLength captured bytes.
    static void writePcapMalformedPacket(Xtl::BasicOstream<char>* outputStream, unsigned int sequenceNumber,
                                         unsigned long long timeStamp, const char* text, unsigned int snapLength);

private:
    std::uint16_t m_sequenceNumber = 0;
    std::uint64_t m_timeStamp = 0;
    bool m_finalSegmentReceived = false;
    std::uint32_t m_numberOfSegments = 0;
    std::uint32_t m_totalLength = 0;
    // The segments received, by segment number: a packet holds only what it
    // received, never a slot for every number below the highest.
    tSegmentsByNumber m_segments;
    // One more than the highest segment number received, 0 before the
    // first: the slots of a packet complete when all are held.
    std::uint32_t m_numberOfSlots = 0;
    unsigned long long m_heldBytes = 0;
    // Where the places come from, and the storage borrowed from there.
    cSpareSegments* m_spares = nullptr;
    unsigned long long m_borrowedBytes = 0;
};
