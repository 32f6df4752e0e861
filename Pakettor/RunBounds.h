// What one capture run may hold and write, whatever its log holds:
//
//   bound          limit                                  past the limit
//   held packets   kMaxHeldBytes in the packets in hand   the oldest packet in hand is written out,
//                  of all DPL log points                  as the incomplete packet it is
//   lost packets   kLostRecordsPerFrame records per DPL   lost packets are counted instead of
//                  frame read, plus kLostRecordsBase      written; the walk's last warning gives
//                                                         their number
//
// A held packet counts its segments' bytes and, for each segment,
// kHeldBytesPerSegment (Pakettor/dplpacket.h). A log within both limits converts byte for byte as it
// would without them. The converter owns the bounds of its run and gives
// them to the DPL log points (DPLLogpoint::setRunBounds).
//
// What packets no longer hold stays with the run for later packets, so that
// reassembly allocates nothing once under way: the places of segments
// (cSpareSegments, within its own limits) and the entries of held packets,
// at most kMaxSpareHolders.
#pragma once

#include <cstdint>
#include <list>

#include "Pakettor/dplpacket.h"

class DPLLogpoint;

class cRunBounds
{
public:
    static constexpr unsigned long long kMaxHeldBytes = 64ull << 20;
    static constexpr unsigned long long kLostRecordsPerFrame = 16;
    static constexpr unsigned long long kLostRecordsBase = 65536;
    static constexpr unsigned long long kMaxSpareHolders = 64;

    // The log points that hold a packet, the oldest packet first.
    typedef std::list<DPLLogpoint*> tHolders;

    cRunBounds() = default;
    cRunBounds(const cRunBounds&) = delete;
    cRunBounds& operator=(const cRunBounds&) = delete;

    // One more DPL frame read.
    void countDplFrame() { ++m_dplFrames; }
    // Whether one more lost-packet record may be written; when it may not,
    // the lost packet is counted.
    bool takeLostPacketRecord();
    // The lost packets counted instead of written.
    unsigned long long getUnwrittenLostPackets() const { return m_unwrittenLostPackets; }

    // A log point's new packet in hand, the newest; its entry is handed back.
    tHolders::iterator startHolding(DPLLogpoint* point);
    // The packet of the entry is gone, with the bytes it was counted with.
    void stopHolding(tHolders::iterator entry, unsigned long long bytes);
    // A held packet that counted `before` bytes now counts `after`.
    void changeHeldBytes(unsigned long long before, unsigned long long after);
    // The holder of the oldest packet while the held bytes are past the
    // limit; null within it.
    DPLLogpoint* overLimit() const;

    // The places of segments that packets of the run no longer hold.
    cSpareSegments& spareSegments() { return m_spareSegments; }

private:
    unsigned long long m_dplFrames = 0;
    unsigned long long m_lostRecords = 0;
    unsigned long long m_unwrittenLostPackets = 0;
    tHolders m_holders;
    // Entries of packets no longer held, for the next ones.
    tHolders m_spareHolders;
    unsigned long long m_heldBytes = 0;
    cSpareSegments m_spareSegments;
};
