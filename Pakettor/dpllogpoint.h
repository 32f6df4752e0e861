// The log point of every flow and of every link that is not PPP in HDLC.
// Each frame's sequence number is placed in a window that follows the
// packet in hand, else the last packet written:
//
//   inside, same number      a further segment of the packet in hand
//   inside, other number     writes the packet in hand, a lost-packet record
//                            for every number skipped, starts a new packet
//   outside, q >= 2, within  dropped as a straggler
//   the drop tolerance
//   outside otherwise        a restart: with no interface description seen
//                            the log point (and its other direction) resets
//
// Window: s to e = s + PACKET_LOG_WINDOW_SIZE, or, when s is above
// MAX_SEQ_NUMBER - PACKET_LOG_WINDOW_SIZE, wrapped to
// e = s - MAX_SEQ_NUMBER + PACKET_LOG_WINDOW_SIZE; unsigned 64-bit, both ends in.
#pragma once

#include <cstdint>

#include "Pakettor/dplpacket.h"
#include "Pakettor/logpoint.h"

class DPLLogpoint : public LogPoint
{
public:
    DPLLogpoint(Interface* interface, unsigned int iid, unsigned int snapLen);
    // Writes the packet in hand; lets nothing out.
    ~DPLLogpoint() override;

    // logDataExt with status 0; returns length.
    unsigned int logData(_dpl_hdr& header, char* data, unsigned int length, unsigned long long timeStamp) override;
    void logDataExt(_dpl_hdr& header, char* data, unsigned int length, unsigned long long timeStamp,
                    dpl_iface_desc_status status) override;
    void resetThisLogPoint() override;

    void writeOutPacket();
    // One lost-packet record for every number strictly between from and to.
    void outputMalformedPacketRange(unsigned short from, unsigned short to, unsigned long long fromTimeStamp,
                                    unsigned long long toTimeStamp);

private:
    Xtl::BasicOstream<char>* outputStream();

    DPLPacket* m_currentPacket;
    std::uint16_t m_lastSequenceNumber;
    std::uint64_t m_lastTimeStamp;
    std::uint16_t m_packetsSinceGood;
};
