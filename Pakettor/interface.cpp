#include "Pakettor/interface.h"

#include "Pakettor/Messages.h"
#include "Pakettor/PPPinHDLCLogPoint.h"
#include "Pakettor/dpllogpoint.h"

namespace {

const char kSource[] = "interface";
// The fixed line number that the location text of this file's message
// carries: a frozen value, never to be updated to this source's own line.
constexpr int kLineCannotCreate = 90;

const char kCannotCreate[] = "Cannot create new logpoint";
const char kUnnamedPrefix[] = "iface ";

// Links of these protocol numbers carry PPP in HDLC-like framing.
constexpr unsigned int kFirstPppProtocol = 2;
constexpr unsigned int kLastPppProtocol = 4;

bool isPppInHdlcLink(std::uint32_t iid)
{
    unsigned int p = iid_protocol(iid);
    return (iid & kIidLinkBit) != 0 && p >= kFirstPppProtocol && p <= kLastPppProtocol;
}

unsigned int effectiveSnapLen(unsigned int snapLen)
{
    return snapLen == 0 ? kDefaultSnapLen : snapLen;
}

} // namespace

Interface::Interface(unsigned char id)
    : m_id(id), m_numberOfResets(0), m_pktCount(0), m_bidirPktCount(0)
{
}

Interface::~Interface()
{
    for (auto& entry : m_logPoints)
        delete entry.second;
}

void Interface::logData(_dpl_hdr& header, char* data, unsigned int length, unsigned long long timeStamp,
                        dpl_iface_desc_status status, dpl_logging_header_version version)
{
    LogPoint* logPoint = getLogPoint(header.iid);
    if (version == DPL_LOGGING_HEADER_UNIDIR) {
        // Uni-directional: a log point of its own, numbered by the interface's
        // count of packets.
        if (logPoint == nullptr)
            logPoint = enableUniDirLogging(header.iid, kDefaultSnapLen);
        header.seq_num = m_pktCount++;
        logPoint->logDataExt(header, data, length, timeStamp, status);
    } else {
        // Bi-directional: log points in both directions; the frame is numbered by
        // the interface only when its IID asks for it.
        if (logPoint == nullptr)
            logPoint = enableBiDirLogging(header.iid, kDefaultSnapLen);
        if ((header.iid & kIidInterfaceNumbersBit) != 0)
            header.seq_num = m_bidirPktCount++;
        logPoint->logDataExt(header, data, length, timeStamp, status);
    }
}

LogPoint* Interface::enableUniDirLogging(unsigned int iid, unsigned int snapLen)
{
    snapLen = effectiveSnapLen(snapLen);
    LogPoint* logPoint = getLogPoint(iid);
    return logPoint != nullptr ? logPoint : createNewLogPoint(iid, snapLen);
}

LogPoint* Interface::enableBiDirLogging(unsigned int iid, unsigned int snapLen)
{
    unsigned int otherIid = iid ^ kIidDirectionBit;
    snapLen = effectiveSnapLen(snapLen);
    LogPoint* logPoint = getLogPoint(iid);
    if (logPoint == nullptr)
        logPoint = createNewLogPoint(iid, snapLen);
    LogPoint* other = getLogPoint(otherIid);
    if (other == nullptr)
        other = createNewLogPoint(otherIid, snapLen);
    other->setOtherDirection(logPoint);
    logPoint->setOtherDirection(other);
    return logPoint;
}

LogPoint* Interface::createNewLogPoint(unsigned int iid, unsigned int snapLen)
{
    if (LogPoint* existing = getLogPoint(iid)) {
        PKTG_Warning(kSource, kLineCannotCreate, kCannotCreate);
        return existing;
    }
    // A PPP-in-HDLC link gets a PPP log point, anything else a DPL one; the map's
    // node is made first, so a failed allocation leaks nothing.
    LogPoint*& slot = m_logPoints[iid];
    try {
        if (isPppInHdlcLink(iid))
            slot = new PPPinHDLCLogPoint(this, iid, snapLen);
        else
            slot = new DPLLogpoint(this, iid, snapLen);
    } catch (...) {
        m_logPoints.erase(iid);
        throw;
    }
    // A link type announced before the log point existed.
    auto announced = m_linkTypes.find(iid);
    if (announced != m_linkTypes.end())
        slot->setLinkType(announced->second);
    return slot;
}

LogPoint* Interface::getLogPoint(unsigned int iid)
{
    auto found = m_logPoints.find(iid);
    return found != m_logPoints.end() ? found->second : nullptr;
}

void Interface::setLinkType(unsigned int iid, unsigned int linkType)
{
    if (LogPoint* logPoint = getLogPoint(iid))
        logPoint->setLinkType(linkType);
    else
        m_linkTypes[iid] = linkType;
}

void Interface::setDescription(char* text)
{
    m_description = text != nullptr ? text : "";
}

Lang::String Interface::getName() const
{
    if (!m_description.empty())
        return Lang::String(m_description);
    return Lang::String(kUnnamedPrefix + std::to_string(m_id));
}

void Interface::reset()
{
    ++m_numberOfResets;
    for (auto& entry : m_logPoints)
        entry.second->reset();
    m_pktCount = 0;
}

void Interface::setFlowLogging(unsigned int iid)
{
    if (LogPoint* logPoint = getLogPoint(iid))
        logPoint->newFlow();
}

void Interface::IncrementPktCountBy(unsigned int n)
{
    m_pktCount = static_cast<std::uint16_t>(m_pktCount + n);
}

bool Interface::finishPackets()
{
    bool written = true;
    for (auto& entry : m_logPoints)
        if (auto* dpl = dynamic_cast<DPLLogpoint*>(entry.second))
            written = dpl->finishPacket() && written;
    return written;
}
