// The capture point of one interface identifier (IID) and the DPL frame
// header that reaches it.
//
// Interface identifier, as the log points read it:
//
//   bits    use
//   31      1: a link, 0: a flow (chooses the link-type table and names)
//   30      direction: the two directions differ only in this bit
//   29      with bit 31 the log type; alone isFlow
//   28      bi-directional logging: the interface numbers the frame
//   8-15    protocol number p
//   0-7     link or flow number
//
// Link type at construction, by bit 31 and p (p beyond a row's end: 0):
//
//   table           p=0  p=1  p=2         p=3         p=4
//   links (bit 31)  0    1    0xFF000032  0xFF000032  0xFF000032
//   flows           0    12   12
//
// 1 is Ethernet, 12 raw IP, 0xFF000032 PPP in HDLC-like framing (50) under
// 0xFF. Log type by bits 31 and 29: flow 0, plain 1, link 2, both 3.
#pragma once

#include <cstdint>
#include <string>

class Interface;
class FileManager;

// A DPL log frame's header, eight bytes little-endian on the wire:
//
//   offset  width  field
//   0       4      interface identifier
//   4       2      sequence number
//   6       2      segment word: number in bits 0-14, last segment in bit 15
struct _dpl_hdr
{
    std::uint32_t iid;
    std::uint16_t seq_num;
    std::uint16_t seg_num;
};

constexpr unsigned int kDplHeaderSize = 8;
constexpr unsigned int kDplHeaderIidOffset = 0;
constexpr unsigned int kDplHeaderSequenceOffset = kDplHeaderIidOffset + 4;
constexpr unsigned int kDplHeaderSegmentOffset = kDplHeaderSequenceOffset + 2;

// The header of the first kDplHeaderSize bytes, read byte by byte.
_dpl_hdr read_dpl_hdr(const unsigned char* bytes);

// 0 while the log has shown no interface description and status record, 1 after.
enum dpl_iface_desc_status : std::uint32_t {
    DPL_IFACE_DESC_NOT_SEEN = 0,
    DPL_IFACE_DESC_SEEN = 1,
};

// 2 for uni-directional logging, 1 for bi-directional; 0 before any frame.
enum dpl_logging_header_version : std::uint32_t {
    DPL_LOGGING_HEADER_NONE = 0,
    DPL_LOGGING_HEADER_BIDIR = 1,
    DPL_LOGGING_HEADER_UNIDIR = 2,
};

constexpr std::uint32_t kIidLinkBit = 0x80000000u;
constexpr std::uint32_t kIidDirectionBit = 0x40000000u;
constexpr std::uint32_t kIidFlowBit = 0x20000000u;
constexpr std::uint32_t kIidInterfaceNumbersBit = 0x10000000u;
constexpr std::uint32_t kIidLogTypeBits = kIidLinkBit | kIidFlowBit;
constexpr unsigned int kIidProtocolShift = 8;
constexpr std::uint32_t kIidByteMask = 0xFF;

// The protocol number p of an identifier.
inline unsigned int iid_protocol(std::uint32_t iid)
{
    return (iid >> kIidProtocolShift) & kIidByteMask;
}

// The snap length that stands for 0 and for frames without enabled logging.
constexpr unsigned int kDefaultSnapLen = 65503;

// Abstract: DPLLogpoint and PPPinHDLCLogPoint implement it.
class LogPoint
{
public:
    virtual ~LogPoint();

    // Takes one frame: its header, the bytes after it and their number, and
    // the raw DIAG time stamp of the log packet. Returns the bytes taken.
    virtual unsigned int logData(_dpl_hdr& header, char* data, unsigned int length, unsigned long long timeStamp) = 0;
    // The same with the interface status; the interface calls this one.
    virtual void logDataExt(_dpl_hdr& header, char* data, unsigned int length, unsigned long long timeStamp,
                            dpl_iface_desc_status status) = 0;
    virtual unsigned int getLogType();
    // Resets this log point and its other direction; counts one reset here.
    virtual void reset();
    // Finishes or drops what is in hand and starts over.
    virtual void resetThisLogPoint() = 0;

    unsigned int getIID() const { return m_iid; }
    unsigned int getSnapLen() const { return m_snapLen; }
    unsigned int getLinkType() const { return m_linkType; }
    unsigned int getNumberOfResets() const { return m_numberOfResets; }
    LogPoint* getOtherDirection() const { return m_otherDirection; }

    void setLinkType(unsigned int linkType) { m_linkType = linkType; }
    void setOtherDirection(LogPoint* otherDirection) { m_otherDirection = otherDirection; }

    std::string getLinkTypeName() const;
    std::string getIIDString() const;
    std::string getLinkFlowNumberString() const;
    // Bits 0 to 7 of the identifier, the number getLinkFlowNumberString prints.
    unsigned int getLinkFlowNumber() const;
    bool isLink() const;
    bool isFlow() const;

    void newFlow();

    static void setFileManager(FileManager* fileManager);

protected:
    LogPoint(Interface* interface, unsigned int iid, unsigned int snapLen);

    LogPoint(const LogPoint&) = delete;
    LogPoint& operator=(const LogPoint&) = delete;

    Interface* m_interface;
    LogPoint* m_otherDirection;
    bool m_firstPacket;
    std::uint32_t m_iid;
    std::uint32_t m_snapLen;
    std::uint32_t m_numberOfResets;
    std::uint32_t m_linkType;

    static FileManager* m_fileManager;
};
