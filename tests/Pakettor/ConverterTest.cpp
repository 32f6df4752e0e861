// The converter over DLF files written here: the dispatch by log code, the
// control records at every length threshold with their exact texts, the
// tracking of version-2 sequence numbers, the dropped-packets twins, the
// legacy PPP routing and the failures that end the walk.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CaptureSupport.h"
#include "DplLog.h"
#include "Pakettor/FileNameList.h"
#include "Pakettor/dlftopcap.h"
#include "Pakettor/interface.h"
#include "PakettorSupport.h"

namespace {

// Writes small DLF files into a temporary directory, walks them with CDPL_DLFtoPCAP and checks
// what reaches the streams, the Android log and the disk. Walk leaves the converter alive, so that
// a test can probe its interfaces, log points and packet counters; capture files are examined only
// after the converter is destroyed. The fixture turns the process-wide error and debug streams
// into strings. These grow through a whole test, so loops note the length before a walk and
// compare only what was added.
constexpr std::uint32_t kFlow = 0x20050105;     // interface 5, IP flow 5
constexpr std::uint32_t kOtherFlow = 0x20050206; // interface 5, flow 6 of protocol 2
// Set on top of a flow it names the opposite direction: 0x20050105 becomes 0x60050105, the form
// that appears in the capture file names.
constexpr std::uint32_t kDirection = 0x40000000;
constexpr std::uint32_t kVersion2 = 0x3E030105;  // bits 25-28: version 2, interface number 3, flow
// Interface 3 with bit 0x80 set, which is how the twin for dropped packets is addressed.
constexpr unsigned char kVersion2Interface = 0x83;

// The line number is part of the text the converter writes, so an expectation holds only with the
// exact number passed here.
std::string Ensure(int line, const std::string& expression)
{
    return " Error Ensured Expression: \"" + expression + "\" not true at line: " + std::to_string(line) +
           " in file dlftopcap\n";
}

std::string Debug(int line, const std::string& text)
{
    return "Debug in dlftopcap:" + std::to_string(line) + " : " + text + "\n";
}

// The text without the debug lines of other sources (the log points').
std::string ConverterLines(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    std::string out;
    while (std::getline(in, line))
        if (line.rfind("Debug in ", 0) != 0 || line.rfind("Debug in dlftopcap:", 0) == 0)
            out += line + "\n";
    return out;
}

std::set<std::string> CapturesIn(const std::string& directory)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().extension() != ".dlf")
            names.insert(entry.path().filename().string());
    return names;
}

class Converter : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The reset comes first so that it cannot undo the debug level and the streams set after
        // it.
        ResetPakettorState();
        // Level 3 is needed for debug lines to be written at all; most expected debug texts depend
        // on it.
        PKTG_DebugLevel = 3;
        error_stream = &mErrors;
        log_stream = &mDebug;
    }

    void TearDown() override
    {
        // The converter goes first, while the streams still lead to this object's strings and
        // before the captures are examined.
        mConverter.reset();
        // The global pointers must be turned away from mErrors and mDebug here, since both strings
        // die with the fixture.
        error_stream = &PKTG_StandardError();
        log_stream = &PKTG_StandardOutput();
        ResetPakettorState();
        // Whatever a test checked itself, each .pcap it leaves behind must also be readable as a
        // capture.
        for (const auto& entry : std::filesystem::directory_iterator(mDir.Path()))
            if (entry.path().extension() == ".pcap")
                CheckReadable(entry.path().string());
    }

    // A new converter (the old one destroyed first) walks a DLF of the records.
    bool Walk(const std::vector<DlfRecord>& records,
              PKTG_log_settings_enum bits = static_cast<PKTG_log_settings_enum>(0))
    {
        // Without this line the old converter would outlive the building of the new one, because
        // the assignment below destroys it only after make_unique has finished, and modem.dlf
        // would be rewritten while it was still alive.
        mConverter.reset();
        WriteFile(mDir.File("modem.dlf"), DlfBytes(records));
        mConverter = std::make_unique<CDPL_DLFtoPCAP>(System::Path(mDir.File("modem.dlf").c_str()),
                                                      System::Path(mDir.Path().c_str()), Lang::StringUtf16("modem"),
                                                      bits);
        // The converter is kept for probing. A test that wants to look at the capture files has to
        // reset mConverter first.
        return mConverter->ParseRawDLF();
    }

    // Whether interface id (below 0x80) exists: its twin, made now, is named
    // after it only then. Only for ids whose twin does not exist yet.
    bool Exists(unsigned char id)
    {
        // For id 5 the twin is 0x85. If it comes back as "5_Dropped_packets" there was no
        // interface 5; with an interface named "iface 5" it would be "iface 5_Dropped_packets".
        // The call leaves the twin behind, so it changes the converter it looks at.
        return mConverter->getInterface(static_cast<unsigned char>(id | 0x80))->getName().str() !=
               std::to_string(id) + "_Dropped_packets";
    }

    // Gives null when the interface has no log point for that flow and direction. It goes through
    // getInterface, which makes an interface that is not there, so a test that also asks Exists
    // must do that first.
    LogPoint* Point(unsigned char id, std::uint32_t iid) { return mConverter->getInterface(id)->getLogPoint(iid); }

    // The interface's version-2 packet counter, read by numbering one more frame.
    unsigned int PacketCounter(unsigned char id)
    {
        // The sequence number goes in as 0 and is replaced by logData with the interface's own
        // number. The frame uses up that number, so a test asks an interface once per walk.
        _dpl_hdr header{kVersion2 | kDirection, 0, 0x8000};
        std::string packet = Ipv4Packet(40);
        mConverter->getInterface(id)->logData(header, packet.data(), static_cast<unsigned int>(packet.size()),
                                              DiagTime(1000000), DPL_IFACE_DESC_NOT_SEEN, DPL_LOGGING_HEADER_UNIDIR);
        return header.seq_num;
    }

    // Everything since the start of the test, not just the last walk.
    std::string Errors() const { return mErrors.str().str(); }
    std::string DebugText() const { return mDebug.str().str(); }

    TempDir mDir;
    LogCapture mLog;
    Xtl::BasicOstringStream<Lang::Platform::Utf8> mErrors{std::ios_base::out | std::ios_base::binary};
    Xtl::BasicOstringStream<Lang::Platform::Utf8> mDebug{std::ios_base::out | std::ios_base::binary};
    // Declared last and therefore destroyed first, before the streams, the log capture and the
    // directory it works with.
    std::unique_ptr<CDPL_DLFtoPCAP> mConverter;
};

// One log, and what the walk over it writes and leaves.
struct sRecordCase
{
    const char* name;
    std::vector<DlfRecord> records;
    // Compared exactly, so an empty string demands that the walk reports nothing.
    std::string errors; // the whole error stream
    std::string debug;  // the converter's debug lines
    // Runs after the walk on the living converter; may be empty when only the texts matter.
    std::function<void(Converter&)> check;
};

// The explicit length keeps zero bytes: "\x05rmnet0\0xyz" is 11 bytes here, where a plain string
// conversion would stop after 7.
std::string Text(const char* bytes, std::size_t n)
{
    return std::string(bytes, n);
}

// Four bytes of command, one of interface id, one for the number of entries, then two entries of 8
// bytes each. Cutting or adding one byte lands just beside the exact fit.
const std::string kTwoEntries = DplCommand(4, DplEntries(5, {{kFlow, 0}, {kOtherFlow, 1500}})); // 22 bytes

TEST_F(Converter, ControlRecordsAtEveryThreshold)
{
    // Longer than the 32 characters kept from a description response, so the cut shows.
    const std::string forty(40, 'd');
    // With the 4 bytes in front of it this makes a record of 68 bytes, the longest that is taken.
    // The different ending shows whether the last bytes arrive.
    const std::string sixtyFour = std::string(60, 'e') + "tail";
    const std::vector<sRecordCase> cases = {
        // DIAG requests
        {"request 6 bytes, no entries", {{kCodeDiagRequest, DplCommand(4, DplEntries(5, {}))}}, "", "",
         [](Converter& t) {
             // Asked before Point, which would itself make interface 5.
             EXPECT_TRUE(t.Exists(5));
             EXPECT_EQ(t.Point(5, kFlow), nullptr);
         }},
        {"request, two entries in 22 bytes", {{kCodeDiagRequest, kTwoEntries}}, "", "",
         [](Converter& t) {
             ASSERT_NE(t.Point(5, kFlow), nullptr);
             // One entry in the request opens log points for both directions of the flow.
             ASSERT_NE(t.Point(5, kFlow | kDirection), nullptr);
             ASSERT_NE(t.Point(5, kOtherFlow), nullptr);
             ASSERT_NE(t.Point(5, kOtherFlow | kDirection), nullptr);
             // A length of 0 in the entry becomes 65503; the 1500 of the other entry is taken as
             // given.
             EXPECT_EQ(t.Point(5, kFlow)->getSnapLen(), 65503u);
             EXPECT_EQ(t.Point(5, kOtherFlow | kDirection)->getSnapLen(), 1500u);
         }},
        {"request, a byte after the entries", {{kCodeDiagRequest, kTwoEntries + "x"}}, Ensure(482, "data_len == 0"),
         "",
         [](Converter& t) {
             // The leftover byte is reported only after the entries were handled, so both flows
             // are open in spite of the error text.
             EXPECT_NE(t.Point(5, kFlow), nullptr);
             EXPECT_NE(t.Point(5, kOtherFlow), nullptr);
         }},
        {"request, entries past the payload",
         {{kCodeDiagRequest, kTwoEntries.substr(0, 21)}},
         Ensure(468, "data_len >= num_iids * sizeof( Uint32 ) * 2"), "",
         [](Converter& t) {
             // The two entries need 16 bytes and 15 are left. The interface is already made by
             // then, but no entry is used, not even the first, which lies whole in the payload.
             EXPECT_TRUE(t.Exists(5));
             EXPECT_EQ(t.Point(5, kFlow), nullptr);
         }},
        {"request of 5 bytes", {{kCodeDiagRequest, DplCommand(4, "\x05")}}, Ensure(459, "data_len >= 2 * sizeof ( Uint8 )"),
         "", [](Converter& t) { EXPECT_FALSE(t.Exists(5)); }},
        {"request of 4 bytes", {{kCodeDiagRequest, DplCommand(4, "")}}, Ensure(459, "data_len >= 2 * sizeof ( Uint8 )"),
         "", [](Converter& t) { EXPECT_FALSE(t.Exists(5)); }},
        {"request of 3 bytes", {{kCodeDiagRequest, Text("\x4B\x2A\x04", 3)}}, "", "",
         [](Converter& t) { EXPECT_FALSE(t.Exists(5)); }},
        {"request of another subsystem",
         {{kCodeDiagRequest, Text("\x4B\x2B\x04\x00", 4) + DplEntries(5, {{kFlow, 0}})}}, "", "",
         [](Converter& t) { EXPECT_FALSE(t.Exists(5)); }},
        {"request commands 1, 2, 3 and 5",
         {{kCodeDiagRequest, DplCommand(1, DplEntries(5, {}))},
          {kCodeDiagRequest, DplCommand(2, DplEntries(5, {}))},
          {kCodeDiagRequest, DplCommand(3, DplEntries(5, {}))},
          {kCodeDiagRequest, DplCommand(5, DplEntries(5, {}))}},
         "", "", [](Converter& t) { EXPECT_FALSE(t.Exists(5)); }},
        {"request commands 0 and 6",
         {{kCodeDiagRequest, DplCommand(0, "")}, {kCodeDiagRequest, DplCommand(6, DplEntries(5, {}))}}, "",
         Debug(489, " Unmatched Command code 0") + Debug(489, " Unmatched Command code 6"),
         [](Converter& t) { EXPECT_FALSE(t.Exists(5)); }},

        // DIAG responses
        {"description response of 4 bytes", {{kCodeDiagResponse, DplCommand(3, "")}},
         Ensure(549, "data_len >= sizeof ( Uint8 )"), "", [](Converter& t) { EXPECT_FALSE(t.Exists(5)); }},
        {"description response of 5 bytes", {{kCodeDiagResponse, DplCommand(3, "\x05")}}, "", "",
         [](Converter& t) {
             // An empty description leaves the interface with its default name.
             EXPECT_EQ(t.mConverter->getInterface(5)->getName().str(), "iface 5");
             EXPECT_TRUE(t.Exists(5));
         }},
        {"description of 40 bytes without a zero", {{kCodeDiagResponse, DplCommand(3, "\x05" + forty)}}, "", "",
         [](Converter& t) { EXPECT_EQ(t.mConverter->getInterface(5)->getName().str(), std::string(32, 'd')); }},
        {"description ended by a zero", {{kCodeDiagResponse, DplCommand(3, Text("\x05rmnet0\0xyz", 11))}}, "", "",
         [](Converter& t) { EXPECT_EQ(t.mConverter->getInterface(5)->getName().str(), "rmnet0"); }},
        {"description ended by the payload", {{kCodeDiagResponse, DplCommand(3, "\x05rm")}}, "", "",
         [](Converter& t) { EXPECT_EQ(t.mConverter->getInterface(5)->getName().str(), "rm"); }},
        {"link-type response of 5 bytes", {{kCodeDiagResponse, DplCommand(4, "\x05")}},
         Ensure(579, "data_len >= 2 * sizeof ( Uint8 )"), "", [](Converter& t) { EXPECT_FALSE(t.Exists(5)); }},
        {"link types past the payload",
         {{kCodeDiagResponse, DplCommand(4, DplEntries(5, {{kFlow, 101}}).substr(0, 9))}},
         Ensure(588, "data_len >= 2 * sizeof (Uint32) * num_iids"), "",
         [](Converter& t) {
             EXPECT_TRUE(t.Exists(5));
             // The log point opened here has the default link type 12. The 101 from the cut-off
             // entry was not stored.
             EXPECT_EQ(t.mConverter->getInterface(5)->enableUniDirLogging(kFlow, 0)->getLinkType(), 12u);
         }},
        {"link types, bytes after the entries",
         {{kCodeDiagRequest, DplCommand(4, DplEntries(5, {{kOtherFlow, 0}}))},
          {kCodeDiagResponse, DplCommand(4, DplEntries(5, {{kFlow, 101}, {kOtherFlow, 228}}) + "rest")}},
         "", "",
         [](Converter& t) {
             ASSERT_NE(t.Point(5, kOtherFlow), nullptr);
             ASSERT_NE(t.Point(5, kOtherFlow | kDirection), nullptr);
             EXPECT_EQ(t.Point(5, kOtherFlow)->getLinkType(), 228u);
             // A link type applies to the one direction named in the entry; the opposite direction
             // keeps 12.
             EXPECT_EQ(t.Point(5, kOtherFlow | kDirection)->getLinkType(), 12u);
             // No log point existed for this flow when the response came, yet one opened
             // afterwards has 101: the interface remembers the type for later. The four extra
             // bytes of this response go unreported, unlike those of a request.
             EXPECT_EQ(t.mConverter->getInterface(5)->enableUniDirLogging(kFlow, 0)->getLinkType(), 101u);
         }},
        {"response of another subsystem, commands 1, 2 and 5",
         {{kCodeDiagResponse, Text("\x4B\x2B\x03\x00\x05x", 6)},
          {kCodeDiagResponse, DplCommand(1, "\x05x")},
          {kCodeDiagResponse, DplCommand(2, "\x05x")},
          {kCodeDiagResponse, DplCommand(5, "\x05x")},
          {kCodeDiagResponse, Text("\x4B\x2A\x03", 3)}},
         "", "", [](Converter& t) { EXPECT_FALSE(t.Exists(5)); }},
        {"response commands 0 and 7",
         {{kCodeDiagResponse, DplCommand(0, "")}, {kCodeDiagResponse, DplCommand(7, "\x05")}}, "",
         Debug(608, "Unrecognized Command 0 response") + Debug(608, "Unrecognized Command 7 response"),
         [](Converter& t) { EXPECT_FALSE(t.Exists(5)); }},

        // QoS flow records
        {"flow request of 3 bytes", {{kCodeQosRequested, Le32(kFlow).substr(0, 3)}},
         Ensure(637, "data_len >= sizeof ( Uint32 )"), Debug(635, "Found QOS new Flow Request, logging new flow"),
         [](Converter& t) { EXPECT_FALSE(t.Exists(5)); }},
        {"flow request without a log point", {{kCodeQosRequested, Le32(kFlow) + "more"}}, "",
         Debug(635, "Found QOS new Flow Request, logging new flow"),
         [](Converter& t) {
             EXPECT_TRUE(t.Exists(5));
             // A flow request makes the interface but opens no logging for the flow.
             EXPECT_EQ(t.Point(5, kFlow), nullptr);
         }},
        {"flow request on a log point",
         {{kCodeDiagRequest, DplCommand(4, DplEntries(5, {{kFlow, 0}}))}, {kCodeQosRequested, Le32(kFlow)}}, "",
         Debug(635, "Found QOS new Flow Request, logging new flow"),
         [](Converter& t) {
             ASSERT_NE(t.Point(5, kFlow), nullptr);
             ASSERT_NE(t.Point(5, kFlow | kDirection), nullptr);
             EXPECT_EQ(t.Point(5, kFlow)->getNumberOfResets(), 1u);
             // Only the direction named in the record is reset.
             EXPECT_EQ(t.Point(5, kFlow | kDirection)->getNumberOfResets(), 0u);
         }},
        {"flow state of 0 bytes", {{kCodeQosState, ""}}, Ensure(791, "data_len >= sizeof ( Uint32 )"),
         Debug(789, "Found QOS State, Closing Flow"), [](Converter& t) { EXPECT_FALSE(t.Exists(5)); }},
        {"flow state on a log point",
         {{kCodeDiagRequest, DplCommand(4, DplEntries(5, {{kFlow, 0}}))}, {kCodeQosState, Le32(kFlow)}}, "",
         Debug(789, "Found QOS State, Closing Flow"),
         [](Converter& t) {
             ASSERT_NE(t.Point(5, kFlow), nullptr);
             // Closing a flow leaves the count at 10, where a flow request leaves it at 1.
             EXPECT_EQ(t.Point(5, kFlow)->getNumberOfResets(), 10u);
         }},
        {"flow state of a twin without a log point", {{kCodeQosState, Le32(kFlow | 0x10000000)}}, "",
         Debug(789, "Found QOS State, Closing Flow"),
         [](Converter& t) {
             // Bit 28 sends the record to the twin 0x85, so interface 5 itself is never made.
             EXPECT_FALSE(t.Exists(5));
             // Making a twin already counts as one reset.
             EXPECT_EQ(t.mConverter->getInterface(0x85)->getNumberOfResets(), 1u);
         }},

        // Interface description and status
        {"description record of 7 bytes", {{kCodeIfaceDesc, IfaceDesc(5, "abc")}},
         Ensure(724, "data_len >= sizeof ( DPL_HDR )"), "", [](Converter& t) { EXPECT_FALSE(t.Exists(5)); }},
        {"description record of 69 bytes", {{kCodeIfaceDesc, IfaceDesc(5, sixtyFour + "x")}}, "", "",
         [](Converter& t) { EXPECT_FALSE(t.Exists(5)); }},
        {"description record of 68 bytes", {{kCodeIfaceDesc, IfaceDesc(5, sixtyFour)}}, "", "",
         [sixtyFour](Converter& t) { EXPECT_EQ(t.mConverter->getInterface(5)->getName().str(), sixtyFour); }},
        {"description record of 8 bytes", {{kCodeIfaceDesc, IfaceDesc(5, "abcd")}}, "", "",
         [](Converter& t) { EXPECT_EQ(t.mConverter->getInterface(5)->getName().str(), "abcd"); }},
        {"description of an interface with a twin",
         {{kCodeDiagRequest, DplCommand(4, DplEntries(0x85, {}))},
          {kCodeIfaceDesc, IfaceDesc(5, Text("rmnet0\0\0", 8))}},
         "", "",
         [](Converter& t) {
             EXPECT_EQ(t.mConverter->getInterface(5)->getName().str(), "rmnet0");
             // The twin was first named after the number 5; describing the interface renames it as
             // well.
             EXPECT_EQ(t.mConverter->getInterface(0x85)->getName().str(), "rmnet0_Dropped_packets");
             // Made with "5_Dropped_packets" and reset then, reset again when described.
             EXPECT_EQ(t.mConverter->getInterface(0x85)->getNumberOfResets(), 2u);
         }},
        {"description without a twin",
         {{kCodeIfaceDesc, IfaceDesc(5, "rmnet0")}}, "", "",
         [](Converter& t) {
             // The twin is made by the probe, so it was not there.
             EXPECT_EQ(t.mConverter->getInterface(0x85)->getNumberOfResets(), 1u);
             EXPECT_EQ(t.mConverter->getInterface(0x85)->getName().str(), "rmnet0_Dropped_packets");
         }},
        {"description of a twin", {{kCodeIfaceDesc, IfaceDesc(0x85, Text("ab\0\0", 4))}}, "", "",
         [](Converter& t) {
             // A description addressed to the twin itself still gets the suffix added.
             EXPECT_EQ(t.mConverter->getInterface(0x85)->getName().str(), "ab_Dropped_packets");
             EXPECT_EQ(t.mConverter->getInterface(0x85)->getNumberOfResets(), 1u);
         }},
        {"description of an existing interface clears its state",
         {{kCodeDiagRequest, DplCommand(4, DplEntries(5, {{kFlow, 0}}))}, {kCodeIfaceDesc, IfaceDesc(5, "new!")}}, "",
         "",
         [](Converter& t) {
             EXPECT_EQ(t.mConverter->getInterface(5)->getNumberOfResets(), 1u);
             ASSERT_NE(t.Point(5, kFlow), nullptr);
             // The reset reaches the log points below the interface too; they are cleared but not
             // removed.
             EXPECT_EQ(t.Point(5, kFlow)->getNumberOfResets(), 1u);
             EXPECT_EQ(t.mConverter->getInterface(5)->getName().str(), "new!");
         }},

        // The walk's own texts
        {"DPL frame of 7 bytes", {{kCodeDplFrame, DplFrame(kFlow, 1, 0, true, "").substr(0, 7)}},
         Ensure(348, "data_len >= sizeof ( DPL_HDR )"),
         Debug(946, "\n\n----------  Processing log packet #1 (7 Bytes)  ---------------"),
         [](Converter& t) { EXPECT_FALSE(t.Exists(5)); }},
        {"unknown log codes", {{0x1000, "x"}, {0x11EC, ""}}, "",
         Debug(984, " Unmatched log code 4096") + Debug(984, " Unmatched log code 4588"), nullptr},
    };

    for (const sRecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Destroyed before the lengths are taken, so that anything the previous case's converter
        // writes at its end does not fall into this case's share.
        mConverter.reset();
        const std::size_t errorsBefore = Errors().size();
        const std::size_t debugBefore = DebugText().size();
        // A record that breaks a length rule is reported and skipped; it does not turn the result
        // of the walk to false.
        EXPECT_TRUE(Walk(c.records));
        EXPECT_EQ(Errors().substr(errorsBefore), c.errors);
        EXPECT_EQ(ConverterLines(DebugText().substr(debugBefore)), c.debug);
        if (c.check)
            c.check(*this);
        // Ensure and debug texts stay in the two streams. The capture covers the whole test, so it
        // must still be empty after the last case.
        EXPECT_TRUE(PakettorLines(mLog).empty());
    }
}

// Version-2 frames on interface 3 (interface id 0x83) with the given
// sequence numbers, one complete packet each. The first frame makes the
// twin 0x83, which clears the sequence state; the second, 5000, lies outside
// every window and sets the last sequence number without a gap.
std::vector<DlfRecord> Version2Frames(const std::vector<std::uint16_t>& numbers)
{
    std::vector<DlfRecord> records;
    std::uint64_t units = 1000;
    // Times rise by 8 units per frame, so the sequence numbers are the only thing out of order.
    for (std::uint16_t number : numbers)
        records.push_back({kCodeDplFrame, DplFrame(kVersion2, number, 0, true, Ipv4Packet(40)), DiagTime(units += 8)});
    return records;
}

struct sSequenceCase
{
    const char* name;
    std::vector<std::uint16_t> numbers; // after 0 and 5000
    // The step from the last number to the new one, not the count of numbers left out: 100 then
    // 102 gives 2, though only 101 is absent. Across the wrap the 0 is counted, so 64536 to 1
    // gives 999 + 1 + 1 = 1001.
    unsigned int gap;                    // added to the packet counters
};

TEST_F(Converter, SequenceTracking)
{
    const std::vector<sSequenceCase> cases = {
        // name                                    frames            gap
        {"repeats move the expected number", {10, 10, 10, 13}, 0},
        {"10, 11, then 14 skips two", {10, 11, 14}, 3},
        {"one more is no gap", {100, 101}, 0},
        {"two more is a gap of 2", {100, 102}, 2},
        {"a lower number is outside", {100, 99}, 0},
        {"the window's upper end", {10, 1010}, 1000},
        {"past the upper end", {10, 1011}, 0},
        {"64535: the window ends at 65535", {64535, 65535}, 1000},
        {"64536: the window wraps to 1, 65535 inside", {64536, 65535}, 999},
        {"64536: 1 is a gap across the wrap", {64536, 1}, 1001},
        {"64536: 2 lies outside", {64536, 2}, 0},
        {"65535 then 0", {65535, 0}, 0},
        {"65535 then 1", {65535, 1}, 0},
        {"65535 then 2", {65535, 2}, 3},
        {"65535 then 1000", {65535, 1000}, 1001},
        {"65535 then 2000 outside", {65535, 2000}, 0},
    };
    for (const sSequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A case's first number must lie outside the window after 5000, which reaches to 6000, or
        // it would add a gap of its own. 10, 100, 64535, 64536 and 65535 all do.
        std::vector<std::uint16_t> numbers{0, 5000};
        numbers.insert(numbers.end(), c.numbers.begin(), c.numbers.end());
        ASSERT_TRUE(Walk(Version2Frames(numbers)));
        // Every frame took one number, the gap the rest.
        EXPECT_EQ(PacketCounter(kVersion2Interface), numbers.size() + c.gap);
    }
}

// A gap reaches every interface, in version-1 logging too.
TEST_F(Converter, AGapCountsOnEveryInterface)
{
    // A request with no entries makes interface 5 without any log point, and none of the frames
    // below is meant for it.
    std::vector<DlfRecord> records = {{kCodeDiagRequest, DplCommand(4, DplEntries(5, {}))}};
    for (DlfRecord& frame : Version2Frames({0, 5000, 10, 14}))
        records.push_back(frame);
    ASSERT_TRUE(Walk(records));
    // No frame was numbered here, so the 4 is the bare gap from 10 to 14.
    EXPECT_EQ(PacketCounter(5), 4u);
    EXPECT_EQ(PacketCounter(kVersion2Interface), 4u + 4u);
}

// The twin of interface 3 is named after it, or after its number when
// there is no interface 3; so are its capture files.
TEST_F(Converter, DroppedPacketsTwins)
{
    const std::string packet = Ipv4Packet(60);
    ASSERT_TRUE(Walk({{kCodeDplFrame, DplFrame(kVersion2, 7, 0, true, packet), DiagTime(10)}}));
    // The walk held a single frame and no description; the frame alone made the twin.
    EXPECT_EQ(mConverter->getInterface(kVersion2Interface)->getName().str(), "3_Dropped_packets");
    EXPECT_FALSE(Exists(3));
    mConverter.reset();
    // The hexadecimal part is the frame's flow with the direction bit added: 0x3E030105 becomes
    // 0x7e030105.
    EXPECT_EQ(CapturesIn(mDir.Path()), std::set<std::string>{"modem_3_Dropped_packets_IP_Flow 0x7e030105.pcap"});
    PcapFile file = ReadPcap(mDir.File("modem_3_Dropped_packets_IP_Flow 0x7e030105.pcap"));
    ASSERT_EQ(file.records.size(), 1u);
    EXPECT_EQ(file.records[0].data, packet);

    // Removed so that the listing after the second walk shows only that walk's files.
    std::filesystem::remove(mDir.File("modem_3_Dropped_packets_IP_Flow 0x7e030105.pcap"));
    ASSERT_TRUE(Walk({{kCodeIfaceDesc, IfaceDesc(3, "rmnet3")},
                      {kCodeDplFrame, DplFrame(kVersion2, 7, 0, true, packet), DiagTime(10)},
                      // Version 1 with bit 23: the twin of interface 4.
                      {kCodeDplFrame, DplFrame(0x20840105, 1, 0, true, packet), DiagTime(11)}}));
    // The description came before the frame, so the name was already known when the twin was made.
    EXPECT_EQ(mConverter->getInterface(kVersion2Interface)->getName().str(), "rmnet3_Dropped_packets");
    // The byte 0x84 in the flow is 4 with bit 0x80, so version 1 reaches a twin through the
    // interface byte itself.
    EXPECT_EQ(mConverter->getInterface(0x84)->getName().str(), "4_Dropped_packets");
    mConverter.reset();
    EXPECT_EQ(CapturesIn(mDir.Path()), (std::set<std::string>{"modem_rmnet3_Dropped_packets_IP_Flow 0x7e030105.pcap",
                                                              "modem_4_Dropped_packets_IP_Flow 0x60840105.pcap"}));
}

// Each run's sequence state starts at zero. Only the first DPL frame of the
// process is taken as new whatever its number; later runs take a first 0
// as a repeat of the zeroed last number, so 2 after it is no gap.
TEST_F(Converter, TwoConvertersInOneProcess)
{
    // True when this test is the only one selected in the process; then its first walk brings the
    // first DPL frame.
    const bool firstOfProcess = ::testing::UnitTest::GetInstance()->test_to_run_count() == 1;
    // The twin is made by a request before any frame. Left to the first frame, its making would
    // clear the sequence state in the middle of what is tested.
    std::vector<DlfRecord> records = {{kCodeDiagRequest, DplCommand(4, DplEntries(kVersion2Interface, {}))}};
    for (DlfRecord& frame : Version2Frames({0, 2}))
        records.push_back(frame);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(Walk(records));
        // If the first 0 counts as new, 2 follows it with a gap of 2 and the counter reads 4. If
        // it counts as a repeat, the expected number has moved on to 2 and the counter reads 2.
        const unsigned int gap = run == 0 && firstOfProcess ? 2 : 0;
        EXPECT_EQ(PacketCounter(kVersion2Interface), 2u + gap);
    }
}

// Each legacy PPP code reaches the logger of its kind unless an option
// suppresses the kind; the file of every logger fed is listed as written.
TEST_F(Converter, LegacyPppRouting)
{
    const std::string frame("\x7E\xFF\x03\xC0\x21\x7E", 6);
    // Eight codes for four files: the codes come in pairs, one for each direction of a kind.
    const std::vector<std::uint16_t> codes = {0x109C, 0x109D, 0x1113, 0x1123, 0x1114, 0x1124, 0x1115, 0x1125};
    std::vector<DlfRecord> records;
    for (std::uint16_t code : codes)
        records.push_back({code, frame, DiagTime(50)});

    struct sRoutingCase
    {
        std::uint32_t bits;
        std::set<std::string> files;
    };
    const std::vector<sRoutingCase> cases = {
        {0, {"modem-L.ppp", "modem-UM.ppp", "modem-RM.ppp", "modem-AN.ppp"}},
        {PKTG_NO_UM_PPP, {"modem-L.ppp", "modem-RM.ppp", "modem-AN.ppp"}},
        {PKTG_NO_LEGACY_PPP | PKTG_NO_AN_PPP, {"modem-UM.ppp", "modem-RM.ppp"}},
        {PKTG_NO_LEGACY_PPP | PKTG_NO_UM_PPP | PKTG_NO_RM_PPP | PKTG_NO_AN_PPP, {}},
    };
    for (const sRoutingCase& c : cases) {
        SCOPED_TRACE(c.bits);
        // CapturesIn returns a finished set, so deleting files does not disturb a directory
        // listing still in progress.
        for (const std::string& name : CapturesIn(mDir.Path()))
            std::filesystem::remove(mDir.File(name));
        // The list of written files belongs to the process and must not carry names over from the
        // case before.
        ResetPakettorState();
        ASSERT_TRUE(Walk(records, static_cast<PKTG_log_settings_enum>(c.bits)));
        mConverter.reset();
        EXPECT_EQ(CapturesIn(mDir.Path()), c.files);
        std::set<std::string> listed;
        FileNameList& list = FileNameList::getInstance();
        // Extracting takes the name off the list, which is what ends the loop. The names go into a
        // set because their order is not checked.
        while (list.getFileNameCount() != 0)
            listed.insert(std::filesystem::path(Utf8(list.extractFileName())).filename().string());
        EXPECT_EQ(listed, c.files);
        // Both directions of a kind in one file: two records of 6 + 10 bytes.
        for (const std::string& name : c.files)
            EXPECT_EQ(std::filesystem::file_size(mDir.File(name)), 32u) << name;
    }
}

// A packet whose handler fails is skipped with the walk's error line and
// one Android line, and the walk goes on to the next: false at the end.
// Here the capture file cannot be made (a directory lies under its name),
// so the packet in hand fails once more when the walk has ended.
TEST_F(Converter, APacketWhoseHandlerFailsIsSkipped)
{
    // The name the capture of this flow would get, direction bit included; it has to match exactly
    // for the directory to be in the way.
    const std::string planted = mDir.File("modem_iface 5_IP_Flow 0x60050105.pcap");
    ASSERT_TRUE(std::filesystem::create_directory(planted));
    // The second record is there to show that the walk goes on; its debug line is looked for
    // further down.
    ASSERT_FALSE(Walk({{kCodeDplFrame, DplFrame(kFlow, 1, 0, true, Ipv4Packet(40)), DiagTime(10)}, {0x1000, ""}}));
    const std::string refused = "Failed to Open File \"" + planted + "\": not a regular file";
    // The first line comes from the walk skipping the packet, the second from the log point when
    // it tries the same packet again.
    EXPECT_EQ(Errors(), "Error in dlftopcap:995 : " + refused + "\nError in dpllogpoint:150 : " + refused + "\n");
    std::vector<PakettorLine> lines = PakettorLines(mLog);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].source + ":" + std::to_string(lines[0].line) + ": " + lines[0].message,
              "dlftopcap:995: " + refused);
    EXPECT_EQ(lines[1].source + ":" + std::to_string(lines[1].line), "dpllogpoint:150");
    EXPECT_NE(DebugText().find(" Unmatched log code 4096"), std::string::npos);
    // Taken away before TearDown, which would otherwise hand this directory to CheckReadable
    // because of its .pcap ending.
    std::filesystem::remove(planted);
}

// A log without packets converts and leaves no file.
TEST_F(Converter, AnEmptyLog)
{
    // An empty log is a success, not a failed walk.
    EXPECT_TRUE(Walk({}));
    mConverter.reset();
    EXPECT_EQ(CapturesIn(mDir.Path()), std::set<std::string>{});
    EXPECT_EQ(Errors(), "");
}

// Once an interface description and status record has been seen, a
// restart (a second number far outside a log point's window; the first is
// dropped as a straggler) no longer resets the log point: the frames stay
// in the one capture file.
TEST_F(Converter, TheInterfaceStatusReachesTheLogPoints)
{
    // 3000 lies far from 1 and is dropped; 3001 then confirms the restart. Lengths of 40, 44 and
    // 48 keep the packets distinct.
    const std::vector<DlfRecord> frames = {
        {kCodeDplFrame, DplFrame(kFlow, 1, 0, true, Ipv4Packet(40)), DiagTime(10)},
        {kCodeDplFrame, DplFrame(kFlow, 3000, 0, true, Ipv4Packet(44)), DiagTime(20)},
        {kCodeDplFrame, DplFrame(kFlow, 3001, 0, true, Ipv4Packet(48)), DiagTime(30)},
    };
    ASSERT_TRUE(Walk(frames));
    mConverter.reset();
    // Undescribed, the restart closes the first file and opens a second one with "_1" added.
    EXPECT_EQ(CapturesIn(mDir.Path()), (std::set<std::string>{"modem_iface 5_IP_Flow 0x60050105.pcap",
                                                              "modem_iface 5_IP_Flow 0x60050105_1.pcap"}));
    for (const std::string& name : CapturesIn(mDir.Path()))
        std::filesystem::remove(mDir.File(name));

    // The only difference from the first walk: a description record placed before the same frames.
    std::vector<DlfRecord> described = {{kCodeIfaceDesc, IfaceDesc(5, "rmnet5")}};
    described.insert(described.end(), frames.begin(), frames.end());
    ASSERT_TRUE(Walk(described));
    mConverter.reset();
    EXPECT_EQ(CapturesIn(mDir.Path()), std::set<std::string>{"modem_rmnet5_IP_Flow 0x60050105.pcap"});
    // The frames numbered 1 and 3001; the straggler 3000 is dropped in this case too.
    EXPECT_EQ(ReadPcap(mDir.File("modem_rmnet5_IP_Flow 0x60050105.pcap")).records.size(), 2u);
}

// Below debug level 3 no debug line is written; ensure texts always are,
// and error lines down to level 2.
TEST_F(Converter, DebugLevels)
{
    // Chosen to tempt both kinds of text: an unknown code gives only a debug line, and a flow
    // state of 3 bytes gives a debug line and an ensure text.
    const std::vector<DlfRecord> records = {{0x1000, ""}, {kCodeQosState, "abc"}};
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        PKTG_DebugLevel = level;
        const std::size_t errorsBefore = Errors().size();
        ASSERT_TRUE(Walk(records));
        EXPECT_EQ(Errors().substr(errorsBefore), Ensure(791, "data_len >= sizeof ( Uint32 )"));
        // The whole stream can be checked without a mark, since no walk in this test runs at level
        // 3.
        EXPECT_EQ(DebugText(), "");
    }
    PKTG_DebugLevel = 1;
    const std::string missing = mDir.File("missing.dlf");
    // Built directly, because Walk would write the file that has to be absent.
    mConverter = std::make_unique<CDPL_DLFtoPCAP>(System::Path(missing.c_str()), System::Path(mDir.Path().c_str()),
                                                  Lang::StringUtf16("modem"), static_cast<PKTG_log_settings_enum>(0));
    // Taken after the assignment above, so text from the destruction of the previous converter is
    // left out.
    const std::size_t errorsBefore = Errors().size();
    EXPECT_FALSE(mConverter->ParseRawDLF());
    EXPECT_EQ(Errors().substr(errorsBefore), "");
    // At level 1 the error line stays out of the stream, but the Android log still gets its
    // message. It is also the only one there: the ensure texts of the walks before did not reach
    // that log.
    EXPECT_EQ(PakettorMessages(mLog), std::vector<std::string>{"File: " + missing + " does not exist."});
}

} // namespace
