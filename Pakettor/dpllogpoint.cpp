#include "Pakettor/dpllogpoint.h"

#include <stdexcept>
#include <string>

#include "Pakettor/Messages.h"
#include "Pakettor/Pakettor.h"
#include "Pakettor/RunFailure.h"
#include "Pakettor/filemanager.h"

namespace {

const char kSource[] = "dpllogpoint";
constexpr int kLineStraggler = 89;
constexpr int kLineRestart = 104;
constexpr int kLineTimestamps = 142;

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

DPLLogpoint::DPLLogpoint(Interface* interface, unsigned int iid, unsigned int snapLen)
    : LogPoint(interface, iid, snapLen), m_currentPacket(nullptr), m_lastSequenceNumber(0), m_lastTimeStamp(0),
      m_packetsSinceGood(0)
{
}

DPLLogpoint::~DPLLogpoint()
{
    try {
        writeOutPacket();
    } catch (...) {
        // The packet is lost; the run must not report success.
        delete m_currentPacket;
        m_currentPacket = nullptr;
        PKTG_MarkRunFailed();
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
    // 1.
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
    // 2.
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
    // 3.
    m_packetsSinceGood = 0;
    if (isNew && m_currentPacket != nullptr)
        writeOutPacket();
    // 4.
    if (restart && status == DPL_IFACE_DESC_NOT_SEEN) {
        PKTG_Debug(kSource, kLineRestart, "KRT interfaceReset on logpoint: " + std::to_string(m_iid));
        reset();
    }
    // 5.
    if (isNew) {
        if (!restart && m_lastSequenceNumber != q)
            outputMalformedPacketRange(m_lastSequenceNumber, q, m_lastTimeStamp, timeStamp);
        m_currentPacket = new DPLPacket(q);
    }
    // 6.
    m_currentPacket->insertSegment(header, data, length, timeStamp);
    // 7.
    if (m_currentPacket->isComplete())
        writeOutPacket();
    // 8.
    m_firstPacket = false;
}

void DPLLogpoint::resetThisLogPoint()
{
    writeOutPacket();
    m_firstPacket = true;
}

Xtl::BasicOstream<char>* DPLLogpoint::outputStream()
{
    if (m_fileManager == nullptr)
        throw std::logic_error("No file manager for the capture files");
    return m_fileManager->getOutputStream(m_interface, this);
}

void DPLLogpoint::writeOutPacket()
{
    // 1.
    if (m_currentPacket == nullptr)
        return;
    // 2.
    if (m_lastTimeStamp > m_currentPacket->getTimeStamp())
        PKTG_Warning(kSource, kLineTimestamps, "Timestamps not in order");
    // 3.
    m_lastTimeStamp = m_currentPacket->getTimeStamp();
    m_lastSequenceNumber = m_currentPacket->getSequenceNumber();
    // 4. and 5.
    m_currentPacket->writeToPcap(outputStream());
    // 6.
    delete m_currentPacket;
    m_currentPacket = nullptr;
}

void DPLLogpoint::outputMalformedPacketRange(unsigned short from, unsigned short to, unsigned long long fromTimeStamp,
                                             unsigned long long toTimeStamp)
{
    // 1.
    Xtl::BasicOstream<char>* stream = outputStream();
    // 2.
    unsigned short n = static_cast<unsigned short>(from + 1);
    unsigned long long t = fromTimeStamp;
    // 3.
    auto between = [from, to](unsigned short number) { return from < to ? number < to : number > from || number < to; };
    while (between(n)) {
        if (t < toTimeStamp - 1)
            ++t;
        std::string text = "PACKET " + std::to_string(n) + "DROPPED BY DIAG.";
        DPLPacket::writePcapMalformedPacket(stream, n, t, text.c_str());
        n = static_cast<unsigned short>(n + 1);
    }
}
