#include "Pakettor/dplpacket.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "Pakettor/Messages.h"
#include "Pakettor/RunFailure.h"
#include "Shared/ByteOrder.h"

namespace {

const char kSource[] = "dplpacket";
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

// The bytes an IP length field needs at data.
unsigned int ipLengthFieldEnd(const char* data)
{
    bool ipv4 = (static_cast<unsigned char>(data[0]) >> kIpVersionShift) == kIpVersion4;
    return (ipv4 ? kIpv4TotalLengthOffset : kIpv6PayloadLengthOffset) + kIpLengthFieldSize;
}

void writeRecordHeader(Xtl::BasicOstream<char>& stream, unsigned long long timeStamp, unsigned int capturedLength,
                       unsigned int wireLength)
{
    unsigned int seconds = 0;
    unsigned int microseconds = 0;
    gps_to_local_time(timeStamp, &seconds, &microseconds);
    unsigned char header[kPcapRecordHeaderSize];
    PutLE32(header + kPcapRecordSecondsOffset, seconds);
    PutLE32(header + kPcapRecordMicrosecondsOffset, microseconds);
    PutLE32(header + kPcapRecordCapturedLengthOffset, capturedLength);
    PutLE32(header + kPcapRecordWireLengthOffset, wireLength);
    stream.write(reinterpret_cast<const char*>(header), sizeof header);
}

} // namespace

void gps_to_local_time(unsigned long long timeStamp, unsigned int* seconds, unsigned int* microseconds)
{
    *seconds = static_cast<unsigned int>(timeStamp / kRawUnitsPerSecond + kGpsEpochInUnixSeconds);
    unsigned long long milliseconds = (timeStamp >> kUnitShift) * 5 / 4;
    unsigned long long subMilliseconds = (timeStamp >> kSubMillisecondShift) & kSubMillisecondMask;
    *microseconds =
        static_cast<unsigned int>(milliseconds % 1000 * 1000 + subMilliseconds * 1000 / kSubMillisecondsPerMillisecond);
}

Segment::Segment(unsigned short number, bool last, const char* data, unsigned int length)
    : segment_number(number & kSegmentNumberMask), last_segment(last), segment_length(length), segment_data(nullptr)
{
    if (length == 0)
        return;
    segment_data = new (std::nothrow) char[length];
    if (segment_data == nullptr) {
        PKTG_Ensure(kSource, kLineSegmentData, "segment_data");
        PKTG_FailRun();
    }
    std::memcpy(segment_data, data, length);
}

Segment::~Segment()
{
    delete[] segment_data;
}

DPLPacket::DPLPacket(unsigned short sequenceNumber)
    : m_sequenceNumber(sequenceNumber), m_timeStamp(0), m_finalSegmentReceived(false), m_numberOfSegments(0),
      m_totalLength(0)
{
}

DPLPacket::~DPLPacket()
{
    for (Segment* segment : m_segments)
        delete segment;
}

void DPLPacket::insertSegment(_dpl_hdr& header, const char* data, unsigned int length, unsigned long long timeStamp)
{
    unsigned int segmentNumber = header.seg_num & kSegmentNumberMask;
    bool last = (header.seg_num & kLastSegmentBit) != 0;
    // 1.
    if (segmentNumber >= m_segments.size()) {
        if (!m_segments.empty() && m_timeStamp > timeStamp)
            PKTG_Error(kSource, kLineOutOfOrder, "Segment numbers out of order");
        else
            m_timeStamp = timeStamp;
        m_segments.resize(segmentNumber + 1, nullptr);
    }
    // 3. first, so a failed copy leaves the packet as it was.
    Segment* segment = new Segment(static_cast<unsigned short>(segmentNumber), last, data, length);
    // 2.
    if (m_segments[segmentNumber] != nullptr) {
        PKTG_Ensure(kSource, kLineDuplicate, "!m_segments[ segmentNumber ]");
        delete m_segments[segmentNumber];
    } else {
        ++m_numberOfSegments;
    }
    m_segments[segmentNumber] = segment;
    // 4.
    if (last)
        m_finalSegmentReceived = true;
    // 5.
    m_totalLength += length;
}

bool DPLPacket::isComplete() const
{
    return m_finalSegmentReceived && m_numberOfSegments == m_segments.size();
}

unsigned short DPLPacket::getPacketLength(const char* data) const
{
    if ((static_cast<unsigned char>(data[0]) >> kIpVersionShift) == kIpVersion4)
        return readBigEndian16(data + kIpv4TotalLengthOffset);
    return static_cast<unsigned short>(readBigEndian16(data + kIpv6PayloadLengthOffset) + kIpv6HeaderSize);
}

void DPLPacket::writeToPcap(Xtl::BasicOstream<char>* outputStream)
{
    // 1.
    PKTG_Debug(kSource, kLineWriting, " Writing Seq no " + std::to_string(m_sequenceNumber) + " to pcap ");
    // 2.
    if (!outputStream->good()) {
        PKTG_Ensure(kSource, kLineNotGood, "outputStream->good()");
        return;
    }
    // 3.
    std::size_t leading = 0;
    unsigned int leadingLength = 0;
    while (leading < m_segments.size() && m_segments[leading] != nullptr)
        leadingLength += m_segments[leading++]->segment_length;

    unsigned int capturedLength = leadingLength;
    unsigned int wireLength = leadingLength;
    if (isComplete()) {
        // 4. The IP length, never below what was captured; a first segment
        // too short for the field keeps the captured length.
        const Segment& first = *m_segments[0];
        if (first.segment_length > 0 && first.segment_length >= ipLengthFieldEnd(first.segment_data))
            wireLength = std::max<unsigned int>(getPacketLength(first.segment_data), capturedLength);
    } else {
        // 5.1
        PKTG_Warning(kSource, kLineIncomplete,
                     "Incomplete packet seq no " + std::to_string(m_sequenceNumber) + " logging " +
                         std::to_string(leadingLength) + " bytes out of " + std::to_string(m_totalLength) +
                         " Missing " + std::to_string(m_segments.size() - m_numberOfSegments) +
                         " Segments, Final Segment recieved? " + (m_finalSegmentReceived ? "yes" : "no"));
        // 5.2
        capturedLength = leadingLength + kPlaceholderSize;
        wireLength = capturedLength + kPlaceholderWireExtra;
        // 5.3
        Segment* placeholder = new Segment(static_cast<unsigned short>(leading), false, kPlaceholder, kPlaceholderSize);
        if (leading < m_segments.size()) {
            m_segments[leading] = placeholder;
        } else {
            if (!m_finalSegmentReceived)
                PKTG_Ensure(kSource, kLineNoFinal, "m_finalSegmentReceived");
            m_segments.push_back(placeholder);
        }
        // 5.4
        ++leading;
    }
    // 6.
    writeRecordHeader(*outputStream, m_timeStamp, capturedLength, wireLength);
    for (std::size_t i = 0; i < leading; ++i)
        outputStream->write(m_segments[i]->segment_data, m_segments[i]->segment_length);
}

void DPLPacket::writePcapMalformedPacket(Xtl::BasicOstream<char>* outputStream, unsigned int sequenceNumber,
                                         unsigned long long timeStamp, const char* text)
{
    // 1.
    PKTG_Warning(kSource, kLineMalformed, " Writing Malformed packet for Seq no " + std::to_string(sequenceNumber));
    // 2.
    if (!outputStream->good()) {
        PKTG_Ensure(kSource, kLineMalformedNotGood, "outputStream->good()");
        return;
    }
    // 3.
    unsigned int capturedLength = static_cast<unsigned int>(std::strlen(text)) + 1;
    writeRecordHeader(*outputStream, timeStamp, capturedLength, capturedLength + 1);
    outputStream->write(text, capturedLength);
}
