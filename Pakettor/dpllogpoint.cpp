#include "Pakettor/dpllogpoint.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "Pakettor/Messages.h"
#include "Pakettor/RunFailure.h"
#include "Pakettor/RunState.h"
#include "Pakettor/filemanager.h"

namespace {

const char kSource[] = "dpllogpoint";
// The fixed line numbers that the location texts of this file's messages
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kLineStraggler = 89;
constexpr int kLineRestart = 104;
constexpr int kLineTimestamps = 142;
constexpr int kLineNotWritten = 150;

// Numbers below this restart the numbering whenever they fall outside the window.
constexpr unsigned int kFirstStragglerNumber = 2;

struct sWindow
{
    unsigned long long start;
    unsigned long long end;

    bool holds(unsigned long long q) const { return end >= start ? start <= q && q <= end : q >= start || q <= end; }
};

// The window from s, in unsigned 64-bit arithmetic: with MAX_SEQ_NUMBER at
// 65535 a wrapped window reaches one number further than counting modulo 65536.
sWindow windowFrom(unsigned short s)
{
    unsigned long long size = static_cast<unsigned long long>(PACKET_LOG_WINDOW_SIZE);
    unsigned long long maxSeq = static_cast<unsigned long long>(MAX_SEQ_NUMBER);
    unsigned long long start = s;
    if (start <= maxSeq - size)
        return {start, start + size};
    return {start, start - maxSeq + size};
}

} // namespace

cRunBounds* DPLLogpoint::m_runBounds = nullptr;

DPLLogpoint::DPLLogpoint(Interface* interface, unsigned int iid, unsigned int snapLen)
    : LogPoint(interface, iid, snapLen), m_currentPacket(nullptr), m_lastSequenceNumber(0), m_lastTimeStamp(0),
      m_packetsSinceGood(0), m_heldIn(nullptr)
{
}

DPLLogpoint::~DPLLogpoint()
{
    finishPacket();
}

void DPLLogpoint::setRunBounds(cRunBounds* bounds)
{
    m_runBounds = bounds;
}

bool DPLLogpoint::finishPacket()
{
    try {
        writeOutPacket();
        return true;
    } catch (...) {
        // The packet is lost: the reason goes to the run log, and the run
        // must not report success.
        PKTG_Error(kSource, kLineNotWritten, PKTG_CaughtMessage().str());
        dropPacket();
        PKTG_MarkRunFailed();
        return false;
    }
}

unsigned int DPLLogpoint::logData(_dpl_hdr& header, char* data, unsigned int length, unsigned long long timeStamp)
{
    logDataExt(header, data, length, timeStamp, DPL_IFACE_DESC_NOT_SEEN);
    return length;
}

void DPLLogpoint::logDataExt(_dpl_hdr& header, char* data, unsigned int length, unsigned long long timeStamp,
                             dpl_iface_desc_status status)
{
    unsigned short q = header.seq_num;
    // The window starts at the number of the packet in hand (the frame is new
    // unless it continues it), of the frame itself when it is the first, else
    // of the last packet written.
    unsigned short s;
    bool isNew = true;
    if (m_currentPacket != nullptr) {
        s = m_currentPacket->getSequenceNumber();
        isNew = q != s;
    } else if (m_firstPacket) {
        s = q;
        m_lastSequenceNumber = q;
    } else {
        s = m_lastSequenceNumber;
    }
    // A number outside the window: one of 2 or more within the drop tolerance
    // is dropped with a warning; any other restarts the numbering.
    sWindow window = windowFrom(s);
    bool restart = false;
    if (!window.holds(q)) {
        if (q >= kFirstStragglerNumber && MAX_LOGPACKETS_SINCE_GOOD >= static_cast<long long>(m_packetsSinceGood)) {
            ++m_packetsSinceGood;
            PKTG_Warning(kSource, kLineStraggler,
                         " Dropped Segment from packet with sequence Number: " + std::to_string(q) +
                             "Window from : " + std::to_string(window.start) + " to " + std::to_string(window.end) +
                             "\n");
            m_firstPacket = false;
            return;
        }
        restart = true;
    }
    // The frame is taken: the count of frames dropped since the last good one
    // starts again, and a new packet writes out the one in hand.
    m_packetsSinceGood = 0;
    if (isNew && m_currentPacket != nullptr)
        writeOutPacket();
    // A restart before any interface description resets the log point.
    if (restart && status == DPL_IFACE_DESC_NOT_SEEN) {
        PKTG_Debug(kSource, kLineRestart, "KRT interfaceReset on logpoint: " + std::to_string(m_iid));
        reset();
    }
    // A new packet: the numbers skipped since the last one become lost-packet
    // records, unless the numbering restarted.
    if (isNew) {
        if (!restart && m_lastSequenceNumber != q)
            outputMalformedPacketRange(m_lastSequenceNumber, q, m_lastTimeStamp, timeStamp);
        // A packet in one frame is complete at once: written straight from
        // the frame, with no packet in hand.
        if (header.seg_num == kLastSegmentBit) {
            writeWholePacket(header, data, length, timeStamp);
            m_firstPacket = false;
            keepHeldPacketsBounded();
            return;
        }
        startPacket(q);
    }
    insertSegment(header, data, length, timeStamp);
    // A complete packet is written at once.
    if (m_currentPacket->isComplete())
        writeOutPacket();
    m_firstPacket = false;
    // The run's packets in hand within their bound.
    keepHeldPacketsBounded();
}

void DPLLogpoint::startPacket(unsigned short sequenceNumber)
{
    if (m_packet == nullptr)
        m_packet = std::make_unique<DPLPacket>();
    m_packet->start(sequenceNumber, m_runBounds != nullptr ? &m_runBounds->spareSegments() : nullptr);
    m_currentPacket = m_packet.get();
    if (m_runBounds != nullptr) {
        m_heldEntry = m_runBounds->startHolding(this);
        m_heldIn = m_runBounds;
    }
}

void DPLLogpoint::insertSegment(_dpl_hdr& header, const char* data, unsigned int length,
                                unsigned long long timeStamp)
{
    const unsigned long long before = m_currentPacket->getHeldBytes();
    m_currentPacket->insertSegment(header, data, length, timeStamp);
    if (m_heldIn != nullptr)
        m_heldIn->changeHeldBytes(before, m_currentPacket->getHeldBytes());
}

void DPLLogpoint::writeWholePacket(_dpl_hdr& header, const char* data, unsigned int length,
                                   unsigned long long timeStamp)
{
    const unsigned short q = header.seq_num;
    // writeOutPacket's steps for the packet.
    if (m_lastTimeStamp > timeStamp)
        PKTG_Warning(kSource, kLineTimestamps, "Timestamps not in order");
    m_lastTimeStamp = timeStamp;
    m_lastSequenceNumber = q;
    try {
        cCaptureStream* stream = outputStream();
        DPLPacket::writeWholeToPcap(stream, stream->getSnapLen(), q, timeStamp, data, length);
    } catch (...) {
        // In hand, as a packet whose write failed stays.
        startPacket(q);
        insertSegment(header, data, length, timeStamp);
        throw;
    }
}

void DPLLogpoint::dropPacket()
{
    if (m_currentPacket == nullptr)
        return;
    if (m_heldIn != nullptr) {
        m_heldIn->stopHolding(m_heldEntry, m_currentPacket->getHeldBytes());
        m_heldIn = nullptr;
    }
    m_currentPacket->clear();
    m_currentPacket = nullptr;
}

void DPLLogpoint::keepHeldPacketsBounded()
{
    if (m_runBounds == nullptr)
        return;
    while (DPLLogpoint* oldest = m_runBounds->overLimit()) {
        try {
            oldest->writeOutPacket();
        } catch (...) {
            oldest->dropPacket();
            throw;
        }
    }
}

void DPLLogpoint::resetThisLogPoint()
{
    writeOutPacket();
    m_firstPacket = true;
}

cCaptureStream* DPLLogpoint::outputStream()
{
    if (m_fileManager == nullptr)
        throw std::logic_error("No file manager for the capture files");
    return m_fileManager->getOutputStream(m_interface, this);
}

void DPLLogpoint::writeOutPacket()
{
    if (m_currentPacket == nullptr)
        return;
    if (m_lastTimeStamp > m_currentPacket->getTimeStamp())
        PKTG_Warning(kSource, kLineTimestamps, "Timestamps not in order");
    // The packet becomes the last one written.
    m_lastTimeStamp = m_currentPacket->getTimeStamp();
    m_lastSequenceNumber = m_currentPacket->getSequenceNumber();
    // Written to the log point's capture file, cut at its snap length.
    cCaptureStream* stream = outputStream();
    m_currentPacket->writeToPcap(stream, stream->getSnapLen());
    dropPacket();
}

void DPLLogpoint::outputMalformedPacketRange(unsigned short from, unsigned short to, unsigned long long fromTimeStamp,
                                             unsigned long long toTimeStamp)
{
    cCaptureStream* stream = outputStream();
    // The numbers strictly between from and to, wrapping past 65535, each
    // stamped one unit later than the last, up to toTimeStamp - 1.
    unsigned short n = static_cast<unsigned short>(from + 1);
    unsigned long long t = fromTimeStamp;
    auto between = [from, to](unsigned short number) { return from < to ? number < to : number > from || number < to; };
    while (between(n)) {
        if (t < toTimeStamp - 1)
            ++t;
        // Past the run's bound the lost packet is only counted.
        if (m_runBounds == nullptr || m_runBounds->takeLostPacketRecord()) {
            std::string text = "PACKET " + std::to_string(n) + "DROPPED BY DIAG.";
            DPLPacket::writePcapMalformedPacket(stream, n, t, text.c_str(), stream->getSnapLen());
        }
        n = static_cast<unsigned short>(n + 1);
    }
}
