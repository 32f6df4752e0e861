// The PPP-in-HDLC log point: frames of both directions of a link in one
// pppd record file, an unpaired log point, resets, and link traffic with a
// valid FCS read back by pppdump and tshark.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "Pakettor/FileNameList.h"
#include "Pakettor/PPPinHDLCLogPoint.h"
#include "Pakettor/PakettorSupport.h"
#include "Pakettor/PppRecords.h"
#include "Pakettor/filemanager.h"
#include "Pakettor/interface.h"
#include "Support/Bytes.h"
#include "Support/HdlcEncoder.h"
#include "Support/TempDir.h"

namespace {

const char* const kTshark = "/usr/bin/tshark";

// A link of protocol 2 (PPP in HDLC), link number 1; bit 30 set on the sent side.
constexpr unsigned int kReceivedIid = 0x80000201;
constexpr unsigned int kSentIid = 0xC0000201;

// 2024-05-17 12:34:56.7 UTC as a DIAG time stamp (800 units of 1.25 ms a second).
constexpr unsigned long long kUnitsPerTenth = 80;
constexpr unsigned long long kMay2024Units = 1399984496ull * 800 + 7 * kUnitsPerTenth;
constexpr unsigned kMay2024Seconds = 1715949296;

unsigned long long TimeStamp(unsigned tenthsLater)
{
    return (kMay2024Units + tenthsLater * kUnitsPerTenth) << 16;
}

class PPPinHDLCLogPointTest : public ::testing::Test
{
protected:
    PPPinHDLCLogPointTest()
        : mManager(System::Path(mDir.Path().c_str()), Lang::StringUtf16(Lang::String("trace"))),
          mInterface(std::make_unique<Interface>(3))
    {
        ResetPakettorState();
        LogPoint::setFileManager(&mManager);
    }

    // pppdump reads every file the test left.
    void TearDown() override
    {
        mInterface.reset();
        for (const auto& entry : std::filesystem::directory_iterator(mDir.Path()))
            ExpectPppdumpReadsRecords(entry.path().string());
    }

    ~PPPinHDLCLogPointTest() override
    {
        mInterface.reset();
        LogPoint::setFileManager(nullptr);
        ResetPakettorState();
    }

    // One frame through the interface's routing, bi-directional logging.
    void Feed(unsigned int iid, const Bytes& data, unsigned long long time,
              dpl_logging_header_version version = DPL_LOGGING_HEADER_BIDIR)
    {
        _dpl_hdr header{iid, 0, 0};
        Bytes copy = data;
        mInterface->logData(header, reinterpret_cast<char*>(copy.data()), static_cast<unsigned int>(copy.size()),
                            time, DPL_IFACE_DESC_SEEN, version);
    }

    // The records of the file once every log point is gone.
    std::vector<PppRecord> Records(const std::string& name)
    {
        mInterface.reset();
        return ReadPppRecords(mDir.File(name));
    }

    static std::vector<std::string> WrittenFiles()
    {
        std::vector<std::string> out;
        for (System::Path path = FileNameList::getInstance().extractFileName(); !path.toString().empty();
             path = FileNameList::getInstance().extractFileName())
            out.push_back(path.toString().c_str());
        return out;
    }

    TempDir mDir;
    FileManager mManager;
    std::unique_ptr<Interface> mInterface;
};

const char kLinkFile[] = "trace_iface 3_PPP-in-HDLC_Link 1.pcap";

PppRecord Record(unsigned tenthsLater, unsigned direction, const std::string& data)
{
    unsigned tenths = 7 + tenthsLater;
    return PppRecord{kMay2024Seconds + tenths / 10, tenths % 10, direction, Hex(data)};
}

} // namespace

TEST_F(PPPinHDLCLogPointTest, BothDirectionsOfALinkShareOneFile)
{
    LogPoint* received = mInterface->enableBiDirLogging(kReceivedIid, 0);
    ASSERT_NE(dynamic_cast<PPPinHDLCLogPoint*>(received), nullptr);
    // Both log points name the same file, recorded once; nothing is opened yet.
    EXPECT_EQ(WrittenFiles(), (std::vector<std::string>{mDir.File(kLinkFile)}));
    EXPECT_FALSE(std::filesystem::exists(mDir.File(kLinkFile)));

    Feed(kSentIid, Hex("7E 01 02"), TimeStamp(0));
    Feed(kReceivedIid, Hex("7E 0A 7E"), TimeStamp(1));
    Feed(kSentIid, Hex("03 7E"), TimeStamp(2));
    // logData takes the same way and gives the logger's count.
    _dpl_hdr header{kReceivedIid, 0, 0};
    Bytes data = Hex("0B 7E");
    EXPECT_EQ(received->logData(header, reinterpret_cast<char*>(data.data()), 2, TimeStamp(3)), 2u);

    EXPECT_EQ(Records(kLinkFile), (std::vector<PppRecord>{
                                      Record(1, 2, "7E 0A 7E"),
                                      Record(0, 1, "7E 01 02 03 7E"),
                                      Record(1, 2, "7E 0B 7E"),
                                  }));
}

TEST_F(PPPinHDLCLogPointTest, UnpairedLogPointKeepsItsFramesAsReceived)
{
    Feed(kReceivedIid, Hex("7E 0A 7E"), TimeStamp(0), DPL_LOGGING_HEADER_UNIDIR);
    ASSERT_NE(mInterface->getLogPoint(kReceivedIid), nullptr);
    EXPECT_EQ(mInterface->getLogPoint(kReceivedIid)->getOtherDirection(), nullptr);
    EXPECT_EQ(Records(kLinkFile), (std::vector<PppRecord>{Record(0, 2, "7E 0A 7E")}));
}

TEST_F(PPPinHDLCLogPointTest, ResetClosesTheFileAndStartsANewOne)
{
    mInterface->enableBiDirLogging(kReceivedIid, 0);
    std::vector<std::string> before = WrittenFiles();
    Feed(kSentIid, Hex("7E 01 7E"), TimeStamp(0));
    // Its flag first closes the frame the last flag left open; then half a
    // frame, lost with the reset.
    Feed(kSentIid, Hex("7E 05"), TimeStamp(1));

    mInterface->reset();
    // The old file is complete and closed at once.
    EXPECT_EQ(ReadPppRecords(mDir.File(kLinkFile)),
              (std::vector<PppRecord>{Record(0, 1, "7E 01 7E"), Record(0, 1, "7E 7E")}));
    // The pair's reset counts: the received side's reset tells both log
    // points to start over, then the sent side's does; the sent side's last
    // logger was made while its count was 2.
    EXPECT_EQ(mInterface->getLogPoint(kReceivedIid)->getNumberOfResets(), 3u);
    EXPECT_EQ(mInterface->getLogPoint(kSentIid)->getNumberOfResets(), 3u);

    Feed(kSentIid, Hex("06 7E 07 7E"), TimeStamp(2));
    Feed(kReceivedIid, Hex("7E 08 7E"), TimeStamp(3));
    EXPECT_EQ(Records("trace_iface 3_PPP-in-HDLC_Link 1_2.pcap"), (std::vector<PppRecord>{
                                                                      Record(2, 1, "7E 07 7E"),
                                                                      Record(3, 2, "7E 08 7E"),
                                                                  }));
    // The new name is not added to the written-file list.
    EXPECT_EQ(before, (std::vector<std::string>{mDir.File(kLinkFile)}));
    EXPECT_TRUE(WrittenFiles().empty());
}

// Link traffic as the modem logs it: LCP echo frames with a valid FCS, each
// cut across two log packets, the two directions interleaved.
TEST_F(PPPinHDLCLogPointTest, LinkTrafficReadByPppdumpAndTshark)
{
    REQUIRE_TOOL(IsExecutable(kPppdump), "pppdump");
    REQUIRE_TOOL(IsExecutable(kTshark), "tshark");

    struct Frame
    {
        unsigned int iid;
        Bytes body;
        unsigned opened; // tenths after the first packet
    };
    std::vector<Frame> completed; // in the order their closing flags arrive
    unsigned tenths = 0;
    for (unsigned k = 0; k < 6; ++k) {
        // Echo-Request out, Echo-Reply back; the magic number holds a flag and an escape.
        Bytes request = {0xFF, 0x03, 0xC0, 0x21, 0x09, static_cast<std::uint8_t>(k), 0x00, 0x08, 0x7E, 0x7D, 0x00,
                         static_cast<std::uint8_t>(k)};
        Bytes reply = request;
        reply[4] = 0x0A;
        Bytes out = HdlcEncode(request);
        Bytes back = HdlcEncode(reply);
        out.insert(out.begin(), 0x7E);
        back.insert(back.begin(), 0x7E);
        size_t cutOut = 1 + (k * 5) % (out.size() - 1);
        size_t cutBack = 1 + (k * 3 + 2) % (back.size() - 1);
        unsigned outOpened = tenths;
        Feed(kSentIid, Bytes(out.begin(), out.begin() + cutOut), TimeStamp(tenths++));
        unsigned backOpened = tenths;
        Feed(kReceivedIid, Bytes(back.begin(), back.begin() + cutBack), TimeStamp(tenths++));
        Feed(kSentIid, Bytes(out.begin() + cutOut, out.end()), TimeStamp(tenths++));
        Feed(kReceivedIid, Bytes(back.begin() + cutBack, back.end()), TimeStamp(tenths++));
        completed.push_back({kSentIid, request, outOpened});
        completed.push_back({kReceivedIid, reply, backOpened});
    }
    mInterface.reset();
    std::string path = mDir.File(kLinkFile);

    // pppdump undoes the framing and checks every FCS; the "7E 7E" records
    // between the frames are empty frames to it.
    PppdumpOutput dumped = RunPppdump("-p -a", path);
    EXPECT_EQ(dumped.status, 0);
    EXPECT_TRUE(dumped.otherLines.empty()) << dumped.otherLines.front();
    ASSERT_EQ(dumped.packets.size(), completed.size());
    for (size_t i = 0; i < completed.size(); ++i) {
        PppRecord record = Record(completed[i].opened, completed[i].iid == kSentIid ? 1 : 2, "");
        PppdumpPacket expected = PppdumpView(record);
        EXPECT_FALSE(dumped.packets[i].badFcs) << i;
        EXPECT_EQ(dumped.packets[i].direction, expected.direction) << i;
        EXPECT_EQ(dumped.packets[i].start, expected.start) << i;
        EXPECT_EQ(dumped.packets[i].time, expected.time) << i;
        EXPECT_EQ(dumped.packets[i].bytes, completed[i].body) << i;
    }
    EXPECT_EQ(dumped.packets.front().start, "Fri May 17 12:34:56 2024");
    EXPECT_EQ(dumped.packets.front().time, "12:34:56.7");

    // tshark's pppdump reader: the same frames (FCS included), times and directions.
    std::string fields = CommandOutput("TZ=UTC " + std::string(kTshark) + " -r '" + path +
                                       "' -T fields -e frame.time_epoch -e frame.p2p_dir -e ppp.protocol"
                                       " -e ppp.code -e frame.len -e _ws.expert 2>/dev/null");
    std::ostringstream expected;
    for (const Frame& frame : completed) {
        unsigned at = 7 + frame.opened;
        expected << kMay2024Seconds + at / 10 << "." << at % 10 << "00000000\t" << (frame.iid == kSentIid ? 0 : 1)
                 << "\t0xc021\t" << unsigned(frame.body[4]) << "\t" << frame.body.size() + 2 << "\t\n";
    }
    EXPECT_EQ(fields, expected.str());
}

// Without a file manager a PPP-in-HDLC log point has no file name: it is
// refused, as a DPL log point's stream is.
TEST(PPPinHDLCLogPoint, WithoutAFileManagerIsRefused)
{
    LogPoint::setFileManager(nullptr);
    Interface iface(3);
    EXPECT_THROW(iface.enableBiDirLogging(kReceivedIid, 0), std::logic_error);
    EXPECT_EQ(iface.getLogPoint(kReceivedIid), nullptr);
}
