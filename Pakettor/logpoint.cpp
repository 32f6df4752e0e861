#include "Pakettor/logpoint.h"

#include <sstream>

#include "Pakettor/Messages.h"
#include "Shared/ByteOrder.h"

namespace {

const char kSource[] = "logpoint";
// The fixed line number that the location text of this file's message
// carries: a frozen value, never to be updated to this source's own line.
constexpr int kLineCreating = 87;

constexpr std::uint32_t kLinkTypeEthernet = 1;
constexpr std::uint32_t kLinkTypeRawIp = 12;
constexpr std::uint32_t kLinkTypePppInHdlc = 0xFF000032u;

// Link type by protocol number; a p beyond a row gives 0.
constexpr std::uint32_t kLinkLinkTypes[] = {
    // p=0  p=1                p=2                 p=3                 p=4
    0, kLinkTypeEthernet, kLinkTypePppInHdlc, kLinkTypePppInHdlc, kLinkTypePppInHdlc,
};
constexpr std::uint32_t kFlowLinkTypes[] = {
    // p=0  p=1             p=2
    0, kLinkTypeRawIp, kLinkTypeRawIp,
};

template <std::size_t N>
std::uint32_t lookUp(const std::uint32_t (&table)[N], unsigned int p)
{
    return p < N ? table[p] : 0;
}

std::uint32_t initialLinkType(std::uint32_t iid)
{
    unsigned int p = iid_protocol(iid);
    return (iid & kIidLinkBit) != 0 ? lookUp(kLinkLinkTypes, p) : lookUp(kFlowLinkTypes, p);
}

// Link-type names by bit 31 and p; any other pair is named by its link type.
struct sLinkTypeName
{
    bool link;
    unsigned int protocol;
    const char* name;
};

constexpr sLinkTypeName kLinkTypeNames[] = {
    // link   p  name
    {true, 1, "Ethernet"},
    {true, 2, "PPP-in-HDLC"},
    {false, 1, "IP"},
    {false, 2, "PPP unframed"},
};

// Log type by bits 31 and 29.
struct sLogType
{
    std::uint32_t bits;
    unsigned int logType;
};

constexpr sLogType kLogTypes[] = {
    // bits 31, 29             log type
    {kIidFlowBit, 0},
    {0, 1},
    {kIidLinkBit, 2},
    {kIidLinkBit | kIidFlowBit, 3},
};

} // namespace

_dpl_hdr read_dpl_hdr(const unsigned char* bytes)
{
    _dpl_hdr header;
    header.iid = GetLE32(bytes + kDplHeaderIidOffset);
    header.seq_num = GetLE16(bytes + kDplHeaderSequenceOffset);
    header.seg_num = GetLE16(bytes + kDplHeaderSegmentOffset);
    return header;
}

FileManager* LogPoint::m_fileManager = nullptr;

LogPoint::LogPoint(Interface* interface, unsigned int iid, unsigned int snapLen)
    : m_interface(interface), m_otherDirection(nullptr), m_firstPacket(true), m_iid(iid), m_snapLen(snapLen),
      m_numberOfResets(0), m_linkType(initialLinkType(iid))
{
    PKTG_Debug(kSource, kLineCreating, "Creating new logpoint for IID: " + std::to_string(iid));
}

LogPoint::~LogPoint() = default;

unsigned int LogPoint::getLogType()
{
    std::uint32_t bits = m_iid & kIidLogTypeBits;
    unsigned int logType = 0;
    for (const sLogType& row : kLogTypes)
        if (row.bits == bits)
            logType = row.logType;
    return logType;
}

void LogPoint::reset()
{
    resetThisLogPoint();
    if (m_otherDirection != nullptr)
        m_otherDirection->resetThisLogPoint();
    ++m_numberOfResets;
}

void LogPoint::newFlow()
{
    reset();
}

void LogPoint::setFileManager(FileManager* fileManager)
{
    m_fileManager = fileManager;
}

std::string LogPoint::getLinkTypeName() const
{
    for (const sLinkTypeName& row : kLinkTypeNames)
        if (row.link == isLink() && row.protocol == iid_protocol(m_iid))
            return row.name;
    return std::to_string(m_linkType);
}

std::string LogPoint::getIIDString() const
{
    std::ostringstream text;
    text << std::hex << m_iid;
    return text.str();
}

std::string LogPoint::getLinkFlowNumberString() const
{
    return std::to_string(getLinkFlowNumber());
}

unsigned int LogPoint::getLinkFlowNumber() const
{
    return m_iid & kIidByteMask;
}

bool LogPoint::isLink() const
{
    return (m_iid & kIidLinkBit) != 0;
}

bool LogPoint::isFlow() const
{
    return (m_iid & kIidFlowBit) != 0;
}
