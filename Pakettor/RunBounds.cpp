/*
 * Meters lost-packet records against the DPL frames read so far, and keeps the held packets in age
 * order beside a running byte total.
 */
#include "Pakettor/RunBounds.h"

#include <iterator>

bool cRunBounds::takeLostPacketRecord()
{
    // After 10 frames the allowance is 16 * 10 + 65536 = 65696 records.
    if (m_lostRecords < kLostRecordsPerFrame * m_dplFrames + kLostRecordsBase) {
        ++m_lostRecords;
        return true;
    }
    ++m_unwrittenLostPackets;
    return false;
}

cRunBounds::tHolders::iterator cRunBounds::startHolding(DPLLogpoint* point)
{
    if (m_spareHolders.empty())
        return m_holders.insert(m_holders.end(), point);
    m_spareHolders.front() = point;
    m_holders.splice(m_holders.end(), m_spareHolders, m_spareHolders.begin());
    return std::prev(m_holders.end());
}

void cRunBounds::stopHolding(tHolders::iterator entry, unsigned long long bytes)
{
    if (m_spareHolders.size() < kMaxSpareHolders)
        m_spareHolders.splice(m_spareHolders.end(), m_holders, entry);
    else
        m_holders.erase(entry);
    // Must equal what this packet last counted, or the unsigned total drifts or wraps.
    m_heldBytes -= bytes;
}

void cRunBounds::changeHeldBytes(unsigned long long before, unsigned long long after)
{
    m_heldBytes = m_heldBytes - before + after;
}

DPLLogpoint* cRunBounds::overLimit() const
{
    return m_heldBytes > kMaxHeldBytes && !m_holders.empty() ? m_holders.front() : nullptr;
}
