// The pppd record writer: the record head, the frame walk over log
// packets, both directions, the length cap and a file that cannot be
// opened. Every file a test writes is read back by pppdump as well.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Pakettor/PPPLogger.h"
#include "Pakettor/PppRecords.h"
#include "Support/Bytes.h"
#include "Support/TempDir.h"

namespace {

// DIAG time stamps: bits 16 and up count 1.25 ms units (12,500 ticks), the
// low 16 bits 1/49,152 of a unit.
// 987 units and 32,158 sub-counts: 12,337,500 + 8,178 = 12,345,678 ticks.
constexpr unsigned long long kExampleTime = (987ull << 16) | 32158;
// 988 units: 12,350,000 ticks, the same tenth.
constexpr unsigned long long kLaterTime = 988ull << 16;
// 799 units and 49,149 sub-counts: 9,987,500 + 12,499 = 9,999,999 ticks.
constexpr unsigned long long kJustBeforeASecond = (799ull << 16) | 49149;
// 800 units: 10,000,000 ticks, one second.
constexpr unsigned long long kOneSecond = 800ull << 16;
// 2024-05-17 12:34:56.7 UTC: 1,399,984,496 s after 1980-01-06, 800 units a second, plus 560.
constexpr unsigned long long kMay2024 = (1399984496ull * 800 + 560) << 16;

// The closing flag matters as much as the data: it ends this frame and also opens the next one,
// which several tests below rely on.
const Bytes kExamplePayload = Hex("7E 01 02 03 7E");

// The logger is made on first use and destroyed before its file is read, because destruction
// closes the file and brings buffered records to disk.
class PPPLoggerTest : public ::testing::Test
{
protected:
    // pppdump reads every file the test left.
    void TearDown() override
    {
        mLogger.reset();
        // The walk is recursive because one test writes its file into a subdirectory.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mDir.Path()))
            if (entry.is_regular_file())
                ExpectPppdumpReadsRecords(entry.path().string());
    }

    std::string Path() const { return mDir.File("trace-L.ppp"); }

    // The first call fixes the path and the pair of log codes, sent first and received second.
    // After Records() has dropped the logger, another call would build a new one on the same path.
    cPPPLogger& Logger()
    {
        if (!mLogger)
            mLogger = std::make_unique<cPPPLogger>(System::Path(Path().c_str()), LOG_PPP_L_SENT, LOG_PPP_L_RECEIVED);
        return *mLogger;
    }

    // Returns ProcessPacket's count: the payload size when the packet was taken, 0 when it was
    // ignored.
    unsigned int Feed(const Bytes& payload, unsigned long long time, CommonLogCodes code = LOG_PPP_L_SENT)
    {
        return Logger().ProcessPacket(reinterpret_cast<const char*>(payload.data()),
                                      static_cast<unsigned int>(payload.size()), time, code);
    }

    // The records of the file once the logger has closed it.
    std::vector<PppRecord> Records()
    {
        mLogger.reset();
        return ReadPppRecords(Path());
    }

    // The directory is declared before the logger, so it is destroyed after it and outlives the
    // open file.
    TempDir mDir;
    std::unique_ptr<cPPPLogger> mLogger;
};

// Direction is 1 for sent and 2 for received. The data includes both flags but not the record
// head.
PppRecord Record(unsigned seconds, unsigned tenths, unsigned direction, const std::string& data)
{
    return PppRecord{seconds, tenths, direction, Hex(data)};
}

// 1980-01-06 00:00 UTC in seconds since 1970.
constexpr unsigned k1980 = 315964800;

} // namespace

TEST(PPPDataBin, RecordHeadFromTheTimeStamp)
{
    // Seconds are stored as four big-endian bytes counted from 1970. For kExampleTime, 315,964,800
    // + 1 is 12 D5 3D 81, and the remaining 0.2345678 s gives tenth 2. Tenths are cut, not
    // rounded: 0.9999999 s stays in second 80 with tenth 9.
    struct Case
    {
        unsigned long long time;
        const char* head; // the 10 bytes before any data
    } const cases[] = {
        // time stamp            07 seconds      06 tenths dir length
        {kExampleTime, "07 12 D5 3D 81 06 02 01 00 00"},      // 1980-01-06 00:00:01.2345678
        {0, "07 12 D5 3D 80 06 00 01 00 00"},                 // the epoch
        {kJustBeforeASecond, "07 12 D5 3D 80 06 09 01 00 00"}, // 0.9999999 s
        {kOneSecond, "07 12 D5 3D 81 06 00 01 00 00"},
        {kMay2024, "07 66 47 4E F0 06 07 01 00 00"},          // 1,715,949,296 s
    };
    for (const Case& c : cases) {
        // No data is appended, yet the write must succeed with length 00 00. Setting a time is
        // enough to make a bin writable, even when that time is 0.
        cPPPDataBin bin(kPPPDirectionSent);
        bin.SetTime(c.time);
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(bin.WriteBuffer(file));
        // C requires a repositioning call between writing and reading the same stream.
        std::rewind(file);
        // There is room for one byte more than a head, so a write that is too long shows up in the
        // comparison. Shrinking to the count read exposes one that is too short.
        Bytes written(kPPPRecordHeadSize + 1);
        written.resize(std::fread(written.data(), 1, written.size(), file));
        std::fclose(file);
        EXPECT_EQ(ToHex(written.data(), written.size()), c.head) << c.time;
    }
}

TEST(PPPDataBin, WritesNothingWhenEmptyAndReportsAShortWrite)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // This bin has neither a time nor data, unlike the ones above that had a time. It must report
    // false and leave the file position at 0.
    cPPPDataBin fresh(kPPPDirectionReceived);
    EXPECT_FALSE(fresh.WriteBuffer(file));
    EXPECT_EQ(std::ftell(file), 0);
    std::fclose(file);

    // A stream opened for reading takes no bytes.
    std::FILE* readOnly = std::fopen("/dev/null", "rb");
    ASSERT_NE(readOnly, nullptr);
    // The bin gets a time and a byte, so the false below can only come from the failed write and
    // not from the empty case.
    cPPPDataBin bin(kPPPDirectionSent);
    bin.SetTime(kExampleTime);
    bin.Append(0x7E);
    EXPECT_FALSE(bin.WriteBuffer(readOnly));
    std::fclose(readOnly);
}

TEST(PPPDataBin, FiletimeOfTheTimeStamp)
{
    unsigned long long out = 0;
    // The result comes back through the second argument. Time stamp ticks are 100 ns, the same
    // unit as FILETIME, so the conversion only adds the distance from 1601 to 1980:
    // 116,444,736,000,000,000 + 315,964,800 × 10,000,000.
    cPPPDataBin::CDMATimeToFILETIME(0, out);
    EXPECT_EQ(out, 0x01A8EB8DB5E64000ull); // 1980-01-06 00:00 UTC
    cPPPDataBin::CDMATimeToFILETIME(kExampleTime, out);
    EXPECT_EQ(out, 119604384000000000ull + 12345678);
    // 2024-05-17 12:34:56.7 UTC: Unix seconds times 10^7 plus the tenth, plus 1970's FILETIME.
    cPPPDataBin::CDMATimeToFILETIME(kMay2024, out);
    EXPECT_EQ(out, 1715949296ull * 10000000 + 7000000 + 116444736000000000ull);
}

TEST_F(PPPLoggerTest, ExampleRecordLeavesAFrameOpenOnTheClosingFlag)
{
    EXPECT_EQ(Feed(kExamplePayload, kExampleTime), 5u);
    mLogger.reset();
    Bytes file = ReadFileBytes(Path());
    // The length 00 05 counts both flags. Nothing follows the 15 bytes, so the frame opened by the
    // last flag is dropped when the logger goes.
    EXPECT_EQ(ToHex(file.data(), file.size()), "07 12 D5 3D 81 06 02 01 00 05 7E 01 02 03 7E");
}

TEST_F(PPPLoggerTest, FrameLeftOpenByTheClosingFlagTakesTheNextBytes)
{
    EXPECT_EQ(Feed(kExamplePayload, kExampleTime), 5u);
    // This payload has no opening flag of its own. It continues the frame opened by the last flag
    // of the first packet and so keeps that packet's 1980 time, not the 2024 one.
    EXPECT_EQ(Feed(Hex("05 7E"), kMay2024), 2u);
    EXPECT_EQ(Records(), (std::vector<PppRecord>{
                             Record(k1980 + 1, 2, 1, "7E 01 02 03 7E"),
                             Record(k1980 + 1, 2, 1, "7E 05 7E"),
                         }));
}

TEST_F(PPPLoggerTest, RepeatedPayloadWritesAFlagPairWithThePreviousTime)
{
    EXPECT_EQ(Feed(kExamplePayload, kExampleTime), 5u);
    // A frame is already open, so the leading flag closes it at once as "7E 7E" with the old time.
    // The same flag then opens the real frame with the new time. Flags in a row are skipped only
    // while a frame is being opened, as FrameWalk shows.
    EXPECT_EQ(Feed(kExamplePayload, kMay2024), 5u);
    EXPECT_EQ(Records(), (std::vector<PppRecord>{
                             Record(k1980 + 1, 2, 1, "7E 01 02 03 7E"),
                             Record(k1980 + 1, 2, 1, "7E 7E"),
                             Record(1715949296, 7, 1, "7E 01 02 03 7E"),
                         }));
}

TEST_F(PPPLoggerTest, FrameWalk)
{
    // In the shared-flag case, the middle flag of "7E 01 7E 02 7E" is written twice, as the end of
    // one record and the start of the next, so five bytes become two records of three.
    struct Case
    {
        const char* what;
        std::vector<std::string> payloads; // fed in turn, each at its own time
        std::vector<std::string> records;  // data of the records, all sent
    } const cases[] = {
        {"bytes before the first flag", {"01 02 03 7E 05 7E"}, {"7E 05 7E"}},
        {"flags in a row open one frame", {"7E 7E 7E 05 7E"}, {"7E 05 7E"}},
        {"two frames share a flag", {"7E 01 7E 02 7E"}, {"7E 01 7E", "7E 02 7E"}},
        {"escapes stay", {"7E 7D 5E 7D 5D 7E"}, {"7E 7D 5E 7D 5D 7E"}},
        {"a frame over three packets", {"7E 01", "02", "03 7E"}, {"7E 01 02 03 7E"}},
        {"flags ending a payload wait", {"7E 7E", "01 7E"}, {"7E 01 7E"}},
    };
    for (const Case& c : cases) {
        // Each case gets its own file, named after its text with hyphens for spaces, so no case
        // reads another's records.
        std::string name = c.what;
        for (char& ch : name)
            if (ch == ' ')
                ch = '-';
        std::string path = mDir.File(name + ".ppp");
        {
            // The inner scope ends the logger, and so closes the file, before the records are
            // read.
            cPPPLogger logger(System::Path(path.c_str()), LOG_PPP_UM_SENT, LOG_PPP_UM_RECEIVED);
            unsigned long long time = kOneSecond;
            for (const std::string& text : c.payloads) {
                Bytes payload = Hex(text);
                // The count is the whole payload, even where bytes before the first flag were
                // thrown away.
                EXPECT_EQ(logger.ProcessPacket(reinterpret_cast<const char*>(payload.data()),
                                               static_cast<unsigned int>(payload.size()), time, LOG_PPP_UM_SENT),
                          payload.size())
                    << c.what;
                // Each packet is one second later than the last, so a record stamped with the
                // closing packet's time would not match the expected first second.
                time += kOneSecond;
            }
        }
        // Every frame carries the time of the packet it opened in: here the first.
        std::vector<PppRecord> expected;
        for (const std::string& data : c.records)
            expected.push_back(Record(k1980 + 1, 0, 1, data));
        EXPECT_EQ(ReadPppRecords(path), expected) << c.what;
    }
}

TEST_F(PPPLoggerTest, NoCompleteFrameLeavesNoFile)
{
    // All 5 bytes count as taken although none is recorded: 01 02 come before any flag, and 03 04
    // belong to a frame that never closes. The file is opened only when a frame is complete.
    EXPECT_EQ(Feed(Hex("01 02 7E 03 04"), kExampleTime), 5u);
    EXPECT_EQ(Feed(Hex("05"), kExampleTime, LOG_PPP_L_RECEIVED), 1u);
    mLogger.reset();
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(PPPLoggerTest, OtherCodesAndEmptyPayloadsChangeNothing)
{
    // This leaves a frame open, so any effect of the ignored calls below would show in its data,
    // its time or an early file.
    EXPECT_EQ(Feed(Hex("7E 01"), kExampleTime), 2u);
    // The payload holds a complete frame on purpose: if a foreign code were processed, a file
    // would appear.
    EXPECT_EQ(Feed(Hex("7E 09 7E"), kMay2024, LOG_PPP_UM_SENT), 0u);
    EXPECT_EQ(Feed(Hex("7E 09 7E"), kMay2024, static_cast<CommonLogCodes>(0)), 0u);
    EXPECT_EQ(Feed(Bytes(), kMay2024), 0u);
    EXPECT_EQ(Feed(Bytes(), kMay2024, LOG_PPP_L_RECEIVED), 0u);
    EXPECT_FALSE(std::filesystem::exists(Path()));
    EXPECT_EQ(Feed(Hex("02 7E"), kLaterTime), 2u);
    EXPECT_EQ(Records(), (std::vector<PppRecord>{Record(k1980 + 1, 2, 1, "7E 01 02 7E")}));
}

TEST_F(PPPLoggerTest, DirectionsAssembleApart)
{
    EXPECT_EQ(Feed(Hex("7E 01 02"), kExampleTime, LOG_PPP_L_SENT), 3u);
    // This packet completes one frame and leaves "7E BB" open while the sent frame is still
    // waiting, so both directions hold unfinished data at the same time.
    EXPECT_EQ(Feed(Hex("7E AA 7E BB"), kOneSecond, LOG_PPP_L_RECEIVED), 4u);
    EXPECT_EQ(Feed(Hex("03 7E"), kMay2024, LOG_PPP_L_SENT), 2u);
    EXPECT_EQ(Feed(Hex("CC 7E"), kMay2024, LOG_PPP_L_RECEIVED), 2u);
    // In the order the frames were completed, each with its own direction and opening time.
    EXPECT_EQ(Records(), (std::vector<PppRecord>{
                             Record(k1980 + 1, 0, 2, "7E AA 7E"),
                             Record(k1980 + 1, 2, 1, "7E 01 02 03 7E"),
                             Record(k1980 + 1, 0, 2, "7E BB CC 7E"),
                         }));
}

TEST_F(PPPLoggerTest, LengthCap)
{
    // 8,182 data bytes fit a record: the opening flag, 8,180 bytes, the closing flag.
    const unsigned fitting = kPPPMaxRecordData - 2;
    // With 8,181 bytes, the opening flag and the data fill the record and the closing flag finds
    // no room. With 20,000, everything past the cap is dropped as well, but the frame still ends
    // as one record.
    struct Case
    {
        unsigned frameBytes;  // between the flags
        size_t recordedData;  // data bytes of its record
        bool closingFlagKept;
    } const cases[] = {
        {fitting, kPPPMaxRecordData, true},
        {fitting + 1, kPPPMaxRecordData, false},
        {20000, kPPPMaxRecordData, false},
    };
    for (const Case& c : cases) {
        std::string path = mDir.File("cap-" + std::to_string(c.frameBytes) + ".ppp");
        Bytes payload{0x7E};
        // The remainder keeps the filler between 0x00 and 0x7C, so it never contains a flag or an
        // escape that would split the frame.
        for (unsigned i = 0; i < c.frameBytes; ++i)
            payload.push_back(static_cast<std::uint8_t>(i % 0x7D));
        payload.push_back(0x7E);
        // There is no opening flag here, so the second record can only appear if the earlier
        // closing flag opened a frame, even where it was not recorded.
        Bytes next = Hex("05 06 7E");
        {
            cPPPLogger logger(System::Path(path.c_str()), LOG_PPP_AN_SENT, LOG_PPP_AN_RECEIVED);
            logger.ProcessPacket(reinterpret_cast<const char*>(payload.data()),
                                 static_cast<unsigned int>(payload.size()), kExampleTime, LOG_PPP_AN_RECEIVED);
            logger.ProcessPacket(reinterpret_cast<const char*>(next.data()), static_cast<unsigned int>(next.size()),
                                 kExampleTime, LOG_PPP_AN_RECEIVED);
        }
        std::vector<PppRecord> records = ReadPppRecords(path);
        ASSERT_EQ(records.size(), 2u) << c.frameBytes;
        ASSERT_EQ(records[0].data.size(), c.recordedData) << c.frameBytes;
        // The last byte is left out here and checked on its own below, because it is the closing
        // flag in one case and filler in the others.
        EXPECT_TRUE(std::equal(records[0].data.begin(), records[0].data.begin() + (kPPPMaxRecordData - 1),
                               payload.begin()))
            << c.frameBytes;
        EXPECT_EQ(records[0].data.back() == 0x7E, c.closingFlagKept) << c.frameBytes;
        // The bin starts clean for the next frame.
        EXPECT_EQ(records[1], Record(k1980 + 1, 2, 2, "7E 05 06 7E")) << c.frameBytes;
    }
}

TEST_F(PPPLoggerTest, FileThatCannotBeOpenedKeepsTheFrameWaiting)
{
    // The directory does not exist yet, so opening the file fails until the test creates it.
    std::string directory = mDir.File("later");
    std::string path = directory + "/trace-RM.ppp";
    cPPPLogger logger(System::Path(path.c_str()), LOG_PPP_RM_SENT, LOG_PPP_RM_RECEIVED);
    Bytes first = Hex("7E 01 02 7E 03 7E");
    ::testing::internal::CaptureStdout();
    // The fourth byte closes the first frame and triggers the open. It fails there, so 03 7E is
    // never read and the error value replaces the byte count.
    EXPECT_EQ(logger.ProcessPacket(reinterpret_cast<const char*>(first.data()), 6, kExampleTime, LOG_PPP_RM_SENT),
              kPPPOpenFailed);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\nError: Failed to open file descriptor for " + path);

    // The rest of the payload was left unread; the frame is still open.
    ASSERT_TRUE(std::filesystem::create_directory(directory));
    // The failed closing flag was not kept, so 04 follows 01 02 directly, and the record carries
    // the time of the first packet.
    Bytes second = Hex("04 7E");
    EXPECT_EQ(logger.ProcessPacket(reinterpret_cast<const char*>(second.data()), 2, kMay2024, LOG_PPP_RM_SENT), 2u);
    // The logger is still alive and holds the file open, so its buffered output must be flushed
    // before the file is read by path.
    std::fflush(nullptr);
    EXPECT_EQ(ReadPppRecords(path), (std::vector<PppRecord>{Record(k1980 + 1, 2, 1, "7E 01 02 04 7E")}));
}

TEST_F(PPPLoggerTest, OpenFileHandedOverIsWrittenAndClosed)
{
    // The logger takes over this stream and closes it at the end of the scope, so the test must
    // not close it again.
    std::FILE* file = std::fopen(Path().c_str(), "w+b");
    ASSERT_NE(file, nullptr);
    {
        cPPPLogger logger(file, LOG_PPP_L_SENT, LOG_PPP_L_RECEIVED);
        EXPECT_TRUE(logger.GetPath().toString().empty());
        logger.ProcessPacket(reinterpret_cast<const char*>(kExamplePayload.data()), 5, kExampleTime,
                             LOG_PPP_L_RECEIVED);
    }
    EXPECT_EQ(ReadPppRecords(Path()), (std::vector<PppRecord>{Record(k1980 + 1, 2, 2, "7E 01 02 03 7E")}));
}

TEST(PPPLogger, IsControl)
{
    // The path cannot be opened, which does not matter: constructing the logger and calling
    // IsControl do not touch the file.
    cPPPLogger logger(System::Path("/nonexistent/x.ppp"), LOG_PPP_L_SENT, LOG_PPP_L_RECEIVED);
    // The control byte 03 counts plain or escaped: 7D 23 stands for 0x23 XOR 0x20 = 0x03. An
    // escape before a plain 03 does not count, nor does 23 without an escape, and an address byte
    // FF in front is not skipped.
    struct Case
    {
        const char* bytes;
        bool control;
    } const cases[] = {
        {"03 00", true}, {"7D 23", true}, {"7D 03", false}, {"23 00", false}, {"FF 03", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logger.IsControl(Hex(c.bytes).data()), c.control) << c.bytes;
}
