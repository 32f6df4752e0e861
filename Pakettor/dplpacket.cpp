#include "Pakettor/dplpacket.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "Pakettor/Messages.h"
#include "Pakettor/RunFailure.h"
#include "Shared/ByteOrder.h"

namespace {

const char kSource[] = "dplpacket";
// The fixed line numbers that the location texts of this file's messages
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kLineSegmentData = 92;
constexpr int kLineOutOfOrder = 122;
constexpr int kLineDuplicate = 131;
constexpr int kLineWriting = 159;
constexpr int kLineNotGood = 162;
constexpr int kLineIncomplete = 181;
constexpr int kLineNoFinal = 195;
constexpr int kLineMalformed = 211;
constexpr int kLineMalformedNotGood = 214;

const char kPlaceholder[] = "PARTIALLY LOGGED - REMAINDER DROPPED BY DIAG";
constexpr unsigned int kPlaceholderSize = sizeof kPlaceholder; // with its NUL: 45
// The wire length of a placeholder record counts one byte more than was captured.
constexpr unsigned int kPlaceholderWireExtra = 1;

// Record time.
constexpr unsigned long long kRawUnitsPerSecond = 65536ull * 800; // 800 units of 1.25 ms
constexpr unsigned int kGpsEpochInUnixSeconds = 315964800;        // 1980-01-06 00:00
constexpr unsigned int kUnitShift = 16;
constexpr unsigned int kSubMillisecondShift = 10;
constexpr unsigned long long kSubMillisecondMask = 63; // units of 1/32 ms
constexpr unsigned long long kSubMillisecondsPerMillisecond = 32;

// IP headers.
constexpr unsigned char kIpVersion4 = 4;
constexpr unsigned char kIpVersion6 = 6;
constexpr unsigned int kIpVersionShift = 4;
constexpr unsigned int kIpv4TotalLengthOffset = 2;
constexpr unsigned int kIpv6PayloadLengthOffset = 4;
constexpr unsigned int kIpLengthFieldSize = 2;
constexpr unsigned int kIpv6HeaderSize = 40;

unsigned short readBigEndian16(const char* bytes)
{
    unsigned char field[kIpLengthFieldSize];
    std::memcpy(field, bytes, sizeof field);
    return static_cast<unsigned short>((field[0] << 8) | field[1]);
}

unsigned char ipVersion(const char* data)
{
    return static_cast<unsigned char>(data[0]) >> kIpVersionShift;
}

// The bytes an IP length field needs at data.
unsigned int ipLengthFieldEnd(const char* data)
{
    return (ipVersion(data) == kIpVersion4 ? kIpv4TotalLengthOffset : kIpv6PayloadLengthOffset) + kIpLengthFieldSize;
}

// The IP length field at data: IPv4 total length, else the IPv6 payload
// length plus 40 (modulo 65536).
unsigned short ipLengthField(const char* data)
{
    if (ipVersion(data) == kIpVersion4)
        return readBigEndian16(data + kIpv4TotalLengthOffset);
    return static_cast<unsigned short>(readBigEndian16(data + kIpv6PayloadLengthOffset) + kIpv6HeaderSize);
}

// The IP length of the packet that a first segment of `length` bytes at data
// begins, when the segment holds the field (0 otherwise); ipHeader tells
// whether it begins with IP version 4 or 6.
unsigned long long ipLengthOf(const char* data, unsigned int length, bool& ipHeader)
{
    ipHeader = false;
    if (length == 0 || length < ipLengthFieldEnd(data))
        return 0;
    ipHeader = ipVersion(data) == kIpVersion4 || ipVersion(data) == kIpVersion6;
    return ipLengthField(data);
}

// The debug line and the stream test every packet record begins with;
// false (ensure text written) when the stream is not good.
bool beginPacketRecord(Xtl::BasicOstream<char>* outputStream, unsigned short sequenceNumber)
{
    if (PKTG_DebugEnabled())
        PKTG_Debug(kSource, kLineWriting, " Writing Seq no " + std::to_string(sequenceNumber) + " to pcap ");
    if (!outputStream->good()) {
        PKTG_Ensure(kSource, kLineNotGood, "outputStream->good()");
        return false;
    }
    return true;
}

// One record: the header, then the data in pieces, of which the stream
// receives no more than the snap length.
class cRecordWriter
{
public:
    cRecordWriter(Xtl::BasicOstream<char>& stream, unsigned int snapLength) : m_stream(stream), m_room(snapLength) {}

    // The lengths the packet has; the captured one is cut to the snap length.
    void header(unsigned long long timeStamp, unsigned long long capturedLength, unsigned long long wireLength)
    {
        unsigned int seconds = 0;
        unsigned int microseconds = 0;
        gps_to_local_time(timeStamp, &seconds, &microseconds);
        m_room = std::min<unsigned long long>(capturedLength, m_room);
        unsigned char fields[kPcapRecordHeaderSize];
        PutLE32(fields + kPcapRecordSecondsOffset, seconds);
        PutLE32(fields + kPcapRecordMicrosecondsOffset, microseconds);
        PutLE32(fields + kPcapRecordCapturedLengthOffset, static_cast<std::uint32_t>(m_room));
        PutLE32(fields + kPcapRecordWireLengthOffset,
                static_cast<std::uint32_t>(std::min<unsigned long long>(wireLength, kMaxRecordLength)));
        m_stream.write(reinterpret_cast<const char*>(fields), sizeof fields);
    }

    // The next piece of the data, as far as the record has room.
    void data(const char* bytes, unsigned long long length)
    {
        const unsigned long long taken = std::min(length, m_room);
        if (taken != 0)
            m_stream.write(bytes, static_cast<std::streamsize>(taken));
        m_room -= taken;
    }

private:
    static constexpr unsigned long long kMaxRecordLength = 0xFFFFFFFFu;

    Xtl::BasicOstream<char>& m_stream;
    unsigned long long m_room;
};

} // namespace

void gps_to_local_time(unsigned long long timeStamp, unsigned int* seconds, unsigned int* microseconds)
{
    *seconds = static_cast<unsigned int>(timeStamp / kRawUnitsPerSecond + kGpsEpochInUnixSeconds);
    unsigned long long milliseconds = (timeStamp >> kUnitShift) * 5 / 4;
    unsigned long long subMilliseconds = (timeStamp >> kSubMillisecondShift) & kSubMillisecondMask;
    *microseconds =
        static_cast<unsigned int>(milliseconds % 1000 * 1000 + subMilliseconds * 1000 / kSubMillisecondsPerMillisecond);
}

void Segment::assign(const char* data, unsigned int length)
{
    if (length < m_length || length > m_capacity) {
        std::unique_ptr<char[]> storage;
        if (length != 0) {
            storage.reset(new (std::nothrow) char[length]);
            if (storage == nullptr) {
                PKTG_Ensure(kSource, kLineSegmentData, "segment_data");
                PKTG_FailRun();
            }
        }
        m_storage = std::move(storage);
        m_capacity = length;
    }
    if (length != 0)
        std::memcpy(m_storage.get(), data, length);
    m_length = length;
}

void Segment::release()
{
    m_storage.reset();
    m_length = 0;
    m_capacity = 0;
}

void cSpareSegments::keep(tSegmentsByNumber::node_type&& place)
{
    Segment& segment = place.mapped();
    if (m_bytes + segment.capacity() > kMaxBytes)
        segment.release();
    segment.forget();
    m_bytes += segment.capacity();
    m_places[m_count++] = std::move(place);
}

void DPLPacket::clear()
{
    // The places go back while there is room, the lowest-numbered last: the
    // next new segment takes it.
    if (m_spares != nullptr) {
        m_spares->returnBorrowed(m_borrowedBytes);
        while (!m_segments.empty() && !m_spares->full())
            m_spares->keep(m_segments.extract(std::prev(m_segments.end())));
    }
    m_segments.clear();
    m_spares = nullptr;
    m_borrowedBytes = 0;
    m_sequenceNumber = 0;
    m_timeStamp = 0;
    m_finalSegmentReceived = false;
    m_numberOfSegments = 0;
    m_totalLength = 0;
    m_numberOfSlots = 0;
    m_heldBytes = 0;
}

void DPLPacket::insertSegment(_dpl_hdr& header, const char* data, unsigned int length, unsigned long long timeStamp)
{
    unsigned int segmentNumber = header.seg_num & kSegmentNumberMask;
    bool last = (header.seg_num & kLastSegmentBit) != 0;
    // A segment past the last slot adds the slots up to it and gives the packet
    // its time stamp; one stamped earlier than the packet is out of order.
    if (segmentNumber >= m_numberOfSlots) {
        if (m_numberOfSlots != 0 && m_timeStamp > timeStamp)
            PKTG_Error(kSource, kLineOutOfOrder, "Segment numbers out of order");
        else
            m_timeStamp = timeStamp;
        m_numberOfSlots = segmentNumber + 1;
    }
    // The copy first, so a failed copy leaves the packet as it was.
    const auto number = static_cast<std::uint16_t>(segmentNumber);
    auto slot = m_segments.find(number);
    if (slot != m_segments.end()) {
        // A second segment of the same number replaces the first.
        const unsigned int replaced = slot->second.length();
        slot->second.assign(data, length);
        PKTG_Ensure(kSource, kLineDuplicate, "!m_segments[ segmentNumber ]");
        m_heldBytes -= replaced + kHeldBytesPerSegment;
    } else if (m_spares != nullptr && !m_spares->empty()) {
        // A spare place, with its storage, borrowed.
        tSegmentsByNumber::node_type& place = m_spares->next();
        const unsigned int borrowed = place.mapped().capacity();
        place.mapped().assign(data, length);
        place.key() = number;
        m_segments.insert(m_segments.end(), std::move(place));
        m_spares->taken();
        m_borrowedBytes += borrowed;
        ++m_numberOfSegments;
    } else {
        Segment segment;
        segment.assign(data, length);
        m_segments.try_emplace(m_segments.end(), number, std::move(segment));
        ++m_numberOfSegments;
    }
    m_heldBytes += length + kHeldBytesPerSegment;
    if (last)
        m_finalSegmentReceived = true;
    m_totalLength += length;
}

bool DPLPacket::isComplete() const
{
    return m_finalSegmentReceived && m_numberOfSegments == m_numberOfSlots;
}

unsigned short DPLPacket::getPacketLength(const char* data) const
{
    return ipLengthField(data);
}

void DPLPacket::writeWholeToPcap(Xtl::BasicOstream<char>* outputStream, unsigned int snapLength,
                                 unsigned short sequenceNumber, unsigned long long timeStamp, const char* data,
                                 unsigned int length)
{
    if (!beginPacketRecord(outputStream, sequenceNumber))
        return;
    bool ipHeader = false;
    const unsigned long long ipLength = ipLengthOf(data, length, ipHeader);
    cRecordWriter record(*outputStream, snapLength);
    record.header(timeStamp, length, std::max<unsigned long long>(ipLength, length));
    record.data(data, length);
}

void DPLPacket::writeToPcap(Xtl::BasicOstream<char>* outputStream, unsigned int snapLength)
{
    if (!beginPacketRecord(outputStream, m_sequenceNumber))
        return;
    // The leading run: segments 0, 1, 2, ... up to the first one missing.
    unsigned int leading = 0;
    unsigned long long leadingLength = 0;
    for (auto it = m_segments.begin(); it != m_segments.end() && it->first == leading; ++it, ++leading)
        leadingLength += it->second.length();
    // The IP length, when segment 0 holds its field.
    unsigned long long ipLength = 0;
    bool ipHeader = false;
    if (leading != 0) {
        const Segment& first = m_segments.begin()->second;
        ipLength = ipLengthOf(first.data(), first.length(), ipHeader);
    }

    // A complete packet: all its bytes, on the wire as long as its first
    // segment says, whatever the link type.
    unsigned long long capturedLength = leadingLength;
    unsigned long long wireLength = std::max(ipLength, leadingLength);
    const bool complete = isComplete();
    if (!complete) {
        // An incomplete packet is reported with what it lacks.
        PKTG_Warning(kSource, kLineIncomplete,
                     "Incomplete packet seq no " + std::to_string(m_sequenceNumber) + " logging " +
                         std::to_string(leadingLength) + " bytes out of " + std::to_string(m_totalLength) +
                         " Missing " + std::to_string(m_numberOfSlots - m_numberOfSegments) +
                         " Segments, Final Segment recieved? " + (m_finalSegmentReceived ? "yes" : "no"));
        // The wire length counts one byte more than the placeholder
        // record holds, and no less than the length of the IP packet that
        // segment 0 begins.
        capturedLength = leadingLength + kPlaceholderSize;
        wireLength = std::max(capturedLength + kPlaceholderWireExtra, ipHeader ? ipLength : 0);
        // The placeholder takes the first missing slot, or a new last
        // one when every slot is filled; that only happens without the last
        // segment.
        if (leading == m_numberOfSlots && !m_finalSegmentReceived)
            PKTG_Ensure(kSource, kLineNoFinal, "m_finalSegmentReceived");
    }
    // The leading run (and the placeholder), cut at the snap length.
    cRecordWriter record(*outputStream, snapLength);
    record.header(m_timeStamp, capturedLength, wireLength);
    auto segment = m_segments.begin();
    for (unsigned int i = 0; i < leading; ++i, ++segment)
        record.data(segment->second.data(), segment->second.length());
    if (!complete)
        record.data(kPlaceholder, kPlaceholderSize);
}

void DPLPacket::writePcapMalformedPacket(Xtl::BasicOstream<char>* outputStream, unsigned int sequenceNumber,
                                         unsigned long long timeStamp, const char* text, unsigned int snapLength)
{
    PKTG_Warning(kSource, kLineMalformed, " Writing Malformed packet for Seq no " + std::to_string(sequenceNumber));
    if (!outputStream->good()) {
        PKTG_Ensure(kSource, kLineMalformedNotGood, "outputStream->good()");
        return;
    }
    // The text and its terminating zero, one byte longer on the wire.
    const unsigned int capturedLength = static_cast<unsigned int>(std::strlen(text)) + 1;
    cRecordWriter record(*outputStream, snapLength);
    record.header(timeStamp, capturedLength, capturedLength + kPlaceholderWireExtra);
    record.data(text, capturedLength);
}
