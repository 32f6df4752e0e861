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
//
// Within a run the DPL log points keep the run's bounds (Pakettor/RunBounds.h):
// the packets they hold and the lost-packet records they write.
#pragma once

#include <cstdint>
#include <memory>

#include "Pakettor/RunBounds.h"
#include "Pakettor/dplpacket.h"
#include "Pakettor/logpoint.h"

class cCaptureStream;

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
    // writeOutPacket, or when that fails an error line with the reason, the
    // packet dropped and the run marked failed (false then); lets nothing out.
    bool finishPacket();
    // One lost-packet record for every number strictly between from and to
    // (as far as the run's bound lets records be written).
    void outputMalformedPacketRange(unsigned short from, unsigned short to, unsigned long long fromTimeStamp,
                                    unsigned long long toTimeStamp);

    // The bounds of the run under way, for every DPL log point; null: none.
    static void setRunBounds(cRunBounds* bounds);

private:
    cCaptureStream* outputStream();
    // A new packet in hand, counted with the run's held packets, in the log
    // point's packet object; its segments take the places the run keeps.
    void startPacket(unsigned short sequenceNumber);
    // The packet in hand takes the frame's segment.
    void insertSegment(_dpl_hdr& header, const char* data, unsigned int length, unsigned long long timeStamp);
    // A new packet that arrives whole (segment 0, the last): written as
    // writeOutPacket writes such a packet in hand, straight from the
    // frame's bytes. When the write throws, the packet is in hand as it
    // would be, and the exception passes on.
    void writeWholePacket(_dpl_hdr& header, const char* data, unsigned int length, unsigned long long timeStamp);
    // The packet in hand is cleared, and no longer counted.
    void dropPacket();
    // Writes out the oldest held packets of the run while they hold more
    // than the run's limit; one that cannot be written is dropped.
    void keepHeldPacketsBounded();

    // The packet in hand (null: none), and the object every packet of the
    // log point is reassembled in, made for the first.
    DPLPacket* m_currentPacket;
    std::unique_ptr<DPLPacket> m_packet;
    std::uint16_t m_lastSequenceNumber;
    std::uint64_t m_lastTimeStamp;
    std::uint16_t m_packetsSinceGood;
    // Where the packet in hand is counted: the bounds and its entry there.
    cRunBounds* m_heldIn;
    cRunBounds::tHolders::iterator m_heldEntry;

    static cRunBounds* m_runBounds;
};
