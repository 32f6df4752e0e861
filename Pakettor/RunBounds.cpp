#include "Pakettor/RunBounds.h"

bool cRunBounds::takeLostPacketRecord()
{
    if (m_lostRecords < kLostRecordsPerFrame * m_dplFrames + kLostRecordsBase) {
        ++m_lostRecords;
        return true;
    }
    ++m_unwrittenLostPackets;
    return false;
}

cRunBounds::tHolders::iterator cRunBounds::startHolding(DPLLogpoint* point)
{
    return m_holders.insert(m_holders.end(), point);
}

void cRunBounds::stopHolding(tHolders::iterator entry, unsigned long long bytes)
{
    m_holders.erase(entry);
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
