// Interfaces and log points: creation, pairing, numbering, link types,
// names, resets.
#include "CaptureSupport.h"

#include "Pakettor/PPPinHDLCLogPoint.h"
#include "Pakettor/dpllogpoint.h"

namespace {

typedef CaptureTest InterfaceTest;

// Routes one frame and returns the sequence number it went on with.
unsigned int Route(Interface& iface, std::uint32_t iid, unsigned int sequence, dpl_logging_header_version version)
{
    // The sequence is narrowed to 16 bits here, so a test value above 65535 would wrap before the
    // interface sees it.
    _dpl_hdr header{iid, static_cast<std::uint16_t>(sequence), 0x8000};
    std::string packet = Ipv4Packet(40);
    iface.logData(header, packet.data(), static_cast<unsigned int>(packet.size()), 0, DPL_IFACE_DESC_NOT_SEEN,
                  version);
    // logData numbers the frame by writing into this header, so the value read back is either the
    // caller's own sequence or one from an interface counter.
    return header.seq_num;
}

TEST_F(InterfaceTest, FirstBiDirectionalFramePairsTwoDplLogPoints)
{
    // Without bit 28 in the identifier, a bi-directional frame keeps the number it came with, so
    // 77 must come back unchanged.
    EXPECT_EQ(Route(*mInterface, kFlowIid, 77, DPL_LOGGING_HEADER_BIDIR), 77u);
    LogPoint* up = mInterface->getLogPoint(kFlowIid);
    // The partner's identifier differs only in the direction bit. No frame was sent under it, yet
    // the single frame above must have created both log points.
    LogPoint* down = mInterface->getLogPoint(kFlowIid | kIidDirectionBit);
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_NE(dynamic_cast<DPLLogpoint*>(up), nullptr);
    EXPECT_NE(dynamic_cast<DPLLogpoint*>(down), nullptr);
    for (LogPoint* point : {up, down}) {
        EXPECT_EQ(point->getSnapLen(), 65503u);
        EXPECT_EQ(point->getLinkType(), 12u);
    }
    EXPECT_EQ(up->getOtherDirection(), down);
    EXPECT_EQ(down->getOtherDirection(), up);
}

TEST_F(InterfaceTest, NumbersFramesWhereTheLoggingHeaderAsks)
{
    // Uni-directional: one counter for every identifier, one unpaired log point each.
    const std::uint32_t other = 0x20000106;
    // The 500 in the header is ignored: the interface counter starts at 0 and overwrites it.
    EXPECT_EQ(Route(*mInterface, kFlowIid, 500, DPL_LOGGING_HEADER_UNIDIR), 0u);
    EXPECT_EQ(mInterface->getLogPoint(kFlowIid)->getOtherDirection(), nullptr);
    EXPECT_EQ(mInterface->getLogPoint(kFlowIid | kIidDirectionBit), nullptr);
    EXPECT_EQ(Route(*mInterface, other, 500, DPL_LOGGING_HEADER_UNIDIR), 1u);
    // Numbers 0 and 1 are used, and the loop takes 2 to 9. The next would be 10, and skipping 5
    // makes it 15.
    for (unsigned int n = 2; n <= 9; ++n)
        Route(*mInterface, kFlowIid, 0, DPL_LOGGING_HEADER_UNIDIR);
    mInterface->IncrementPktCountBy(5);
    EXPECT_EQ(Route(*mInterface, kFlowIid, 0, DPL_LOGGING_HEADER_UNIDIR), 15u);
    mInterface->reset();
    EXPECT_EQ(Route(*mInterface, kFlowIid, 0, DPL_LOGGING_HEADER_UNIDIR), 0u);
    // The frame after the reset took 0, so the counter stands at 1. Adding 65534 brings it to
    // 65535, the largest 16-bit number, and the following frame wraps to 0.
    mInterface->IncrementPktCountBy(65534);
    EXPECT_EQ(Route(*mInterface, kFlowIid, 0, DPL_LOGGING_HEADER_UNIDIR), 65535u);
    EXPECT_EQ(Route(*mInterface, kFlowIid, 0, DPL_LOGGING_HEADER_UNIDIR), 0u);

    // Bi-directional: bit 28 takes the interface's second counter, which a reset keeps.
    const std::uint32_t numbered = kFlowIid | kIidInterfaceNumbersBit;
    // The uni-directional counter stands at 1 after its wrap, so a 0 here shows that the two
    // counters are separate.
    EXPECT_EQ(Route(*mInterface, numbered, 900, DPL_LOGGING_HEADER_BIDIR), 0u);
    EXPECT_EQ(Route(*mInterface, numbered, 900, DPL_LOGGING_HEADER_BIDIR), 1u);
    mInterface->reset();
    EXPECT_EQ(Route(*mInterface, numbered, 900, DPL_LOGGING_HEADER_BIDIR), 2u);
    EXPECT_EQ(Route(*mInterface, kFlowIid, 900, DPL_LOGGING_HEADER_BIDIR), 900u);
}

TEST_F(InterfaceTest, ClassAndLinkTypeFollowTheProtocolNumber)
{
    struct Row
    {
        std::uint32_t iid;
        bool ppp;
        unsigned int linkType;
        const char* name;
    };
    // The top bit marks a link and bits 8 to 15 hold the protocol number, so protocol 2 means PPP
    // in HDLC with the bit and IP without it. Link protocols 3 and 4 share that PPP link type but
    // have no name of their own, so the name is the value in decimal: 0xFF000032 is 4278190130.
    const Row rows[] = {
        // iid        PPP    link type   link-type name
        {0x80000001, false, 0, "0"},
        {0x80000101, false, 1, "Ethernet"},
        {0x80000201, true, 0xFF000032, "PPP-in-HDLC"},
        {0x80000301, true, 0xFF000032, "4278190130"},
        {0x80000401, true, 0xFF000032, "4278190130"},
        {0x80000501, false, 0, "0"},
        {0x8000FF01, false, 0, "0"},
        {0x00000001, false, 0, "0"},
        {0x00000101, false, 12, "IP"},
        {0x00000201, false, 12, "PPP unframed"},
        {0x00000301, false, 0, "0"},
        {0x20000701, false, 0, "0"},
    };
    for (const Row& row : rows) {
        LogPoint* point = mInterface->enableBiDirLogging(row.iid, 0);
        // All rows run through the same expectations, so the trace adds the identifier that tells
        // which row failed.
        SCOPED_TRACE(point->getIIDString());
        EXPECT_EQ(dynamic_cast<PPPinHDLCLogPoint*>(point) != nullptr, row.ppp);
        EXPECT_EQ(dynamic_cast<PPPinHDLCLogPoint*>(point->getOtherDirection()) != nullptr, row.ppp);
        EXPECT_EQ(point->getLinkType(), row.linkType);
        EXPECT_EQ(point->getSnapLen(), 65503u);
        EXPECT_EQ(point->getLinkTypeName(), row.name);
    }
    // The name follows the identifier, not the announced link type.
    mInterface->setLinkType(0x80000101, 147);
    EXPECT_EQ(mInterface->getLogPoint(0x80000101)->getLinkType(), 147u);
    EXPECT_EQ(mInterface->getLogPoint(0x80000101)->getLinkTypeName(), "Ethernet");
}

TEST_F(InterfaceTest, IdentifierTexts)
{
    struct Row
    {
        std::uint32_t iid;
        unsigned int logType;
        const char* hex;
        const char* number;
        bool link;
        bool flow;
    };
    // Bit 31 makes a link and bit 29 a flow, independently: 0xA0000102 is both. The number is the
    // low byte in decimal, so 0x1FF at the end gives 255, and the hex text drops leading zeros.
    const Row rows[] = {
        // iid        log type  hex         number  link   flow
        {0x20000105, 0, "20000105", "5", false, true},
        {0x00000105, 1, "105", "5", false, false},
        {0x80000102, 2, "80000102", "2", true, false},
        {0xA0000102, 3, "a0000102", "2", true, true},
        {0x400001FF, 1, "400001ff", "255", false, false},
    };
    for (const Row& row : rows) {
        LogPoint* point = mInterface->enableUniDirLogging(row.iid, 0);
        EXPECT_EQ(point->getLogType(), row.logType);
        EXPECT_EQ(point->getIIDString(), row.hex);
        EXPECT_EQ(point->getLinkFlowNumberString(), row.number);
        EXPECT_EQ(point->getLinkFlowNumber(), std::stoul(row.number));
        EXPECT_EQ(point->isLink(), row.link);
        EXPECT_EQ(point->isFlow(), row.flow);
    }
}

TEST_F(InterfaceTest, AnnouncedLinkTypesAndSnapLengths)
{
    // Link types can be announced before the log point exists. They are kept per identifier, and
    // the last one, 228, wins at creation.
    mInterface->setLinkType(kFlowIid, 101);
    mInterface->setLinkType(kFlowIid, 228);
    LogPoint* point = mInterface->enableUniDirLogging(kFlowIid, 1500);
    EXPECT_EQ(point->getLinkType(), 228u);
    EXPECT_EQ(point->getSnapLen(), 1500u);
    // Once the log point exists, an announcement changes it at once.
    mInterface->setLinkType(kFlowIid, 1);
    EXPECT_EQ(point->getLinkType(), 1u);
    // Enabling again keeps what exists and makes only the other direction.
    EXPECT_EQ(mInterface->enableUniDirLogging(kFlowIid, 9000), point);
    EXPECT_EQ(mInterface->enableBiDirLogging(kFlowIid, 0), point);
    EXPECT_EQ(point->getSnapLen(), 1500u);
    EXPECT_EQ(point->getLinkType(), 1u);
    LogPoint* other = mInterface->getLogPoint(kFlowIid | kIidDirectionBit);
    ASSERT_NE(other, nullptr);
    // The new partner inherits neither the 1500 nor the link type 1 of its other half. It gets the
    // defaults, because a requested length of 0 means 65503 and nothing was announced for its
    // identifier.
    EXPECT_EQ(other->getSnapLen(), 65503u);
    EXPECT_EQ(other->getLinkType(), 12u);
    EXPECT_EQ(mInterface->enableBiDirLogging(kFlowIid | kIidDirectionBit, 700), other);
    EXPECT_EQ(other->getSnapLen(), 65503u);
    EXPECT_EQ(point->getOtherDirection(), other);
}

TEST_F(InterfaceTest, CreatingAnExistingLogPointIsRefused)
{
    LogPoint* point = mInterface->enableUniDirLogging(kFlowIid, 0);
    // The refused call still returns the existing log point, and its length of 100 is dropped.
    EXPECT_EQ(mInterface->createNewLogPoint(kFlowIid, 100), point);
    EXPECT_EQ(point->getSnapLen(), 65503u);
    EXPECT_EQ(Errors(), "Warning in interface:90 : Cannot create new logpoint\n");
    EXPECT_EQ(mLog.Texts(), (std::vector<std::string>{"interface:90: Cannot create new logpoint\n"}));
    // Below level 2 only the Android log has it.
    PKTG_DebugLevel = 1;
    // The error text must stay as it was while the Android log grows to two entries.
    mInterface->createNewLogPoint(kFlowIid, 100);
    EXPECT_EQ(Errors(), "Warning in interface:90 : Cannot create new logpoint\n");
    EXPECT_EQ(mLog.Texts().size(), 2u);
    // At level 3 the creation is a debug line.
    PKTG_DebugLevel = 3;
    // This needs an unused identifier, since enabling an existing one creates nothing. 0x20000106
    // is 536871174 in decimal, the form the message uses.
    mInterface->enableUniDirLogging(0x20000106, 0);
    EXPECT_EQ(mDebug.str().str(), "Debug in logpoint:87 : Creating new logpoint for IID: 536871174\n");
}

TEST_F(InterfaceTest, Names)
{
    Interface seven(7);
    EXPECT_EQ(seven.getName().str(), "iface 7");
    char rmnet[] = "rmnet0";
    seven.setDescription(rmnet);
    EXPECT_EQ(seven.getName().str(), "rmnet0");
    // An empty description does not give an empty name: it brings back the one built from the
    // interface number.
    char empty[] = "";
    seven.setDescription(empty);
    EXPECT_EQ(seven.getName().str(), "iface 7");
    // 255 would print as -1 if the number were held in a signed byte.
    Interface top(255);
    EXPECT_EQ(top.getName().str(), "iface 255");
}

TEST_F(InterfaceTest, ResetsCount)
{
    LogPoint* up = mInterface->enableBiDirLogging(kFlowIid, 0);
    LogPoint* down = up->getOtherDirection();
    // One interface reset reaches each half of this DPL pair exactly once, although the two are
    // linked to each other.
    mInterface->reset();
    EXPECT_EQ(mInterface->getNumberOfResets(), 1u);
    EXPECT_EQ(up->getNumberOfResets(), 1u);
    EXPECT_EQ(down->getNumberOfResets(), 1u);

    // setFlowLogging resets just the log point it names, so the partner and the interface keep
    // their counts.
    mInterface->setFlowLogging(kFlowIid);
    EXPECT_EQ(up->getNumberOfResets(), 2u);
    EXPECT_EQ(down->getNumberOfResets(), 1u);
    // A QoS state record's ten calls: ten resets.
    for (int i = 0; i < 10; ++i)
        mInterface->setFlowLogging(kFlowIid);
    // The 2 resets so far plus the 10 calls make 12: repeated calls are not merged.
    EXPECT_EQ(up->getNumberOfResets(), 12u);
    EXPECT_EQ(mInterface->getNumberOfResets(), 1u);

    // An identifier without a log point is ignored, and none is created for it.
    mInterface->setFlowLogging(0x20000999);
    EXPECT_EQ(mInterface->getLogPoint(0x20000999), nullptr);
}

} // namespace
