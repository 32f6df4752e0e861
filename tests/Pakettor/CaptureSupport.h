// Helpers of the log point and capture-file tests: a fixture with a run's
// file manager over a temporary directory, the run's bounds and the
// generator's streams captured, frames built from their parts, capture files read back, and the
// checks with tshark, capinfos and tcpdump.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <memory>
#include <string>
#include <vector>

#include "Pakettor/RunBounds.h"
#include "Pakettor/dpllogpoint.h"
#include "Pakettor/filemanager.h"
#include "Pakettor/interface.h"
#include "Pakettor/logpoint.h"
#include "Pakettor/Pakettor.h"
#include "Support/Bytes.h"
#include "Support/Command.h"
#include "Support/LogCapture.h"
#include "Support/RealTool.h"
#include "Support/TempDir.h"
#include "Xtl/StringStream.h"
#include "PakettorSupport.h"

constexpr std::uint32_t kFlowIid = 0x20000105;                  // flow 5, protocol 1 (raw IP)
const char kFlowFile[] = "modem_iface 3_IP_Flow 0x60000105.pcap"; // both directions

// One libpcap record as read back.
struct PcapRecord
{
    std::uint32_t seconds = 0;
    std::uint32_t microseconds = 0;
    std::uint32_t capturedLength = 0;
    std::uint32_t wireLength = 0;
    std::string data;
};

struct PcapFile
{
    std::string header; // the 24 bytes of the global header
    std::vector<PcapRecord> records;
    bool wellFormed = false; // every record's data are there, nothing after the last
};

inline PcapFile ReadPcap(const std::string& path)
{
    PcapFile file;
    std::string bytes = ReadText(path);
    if (bytes.size() < 24)
        return file;
    file.header = bytes.substr(0, 24);
    std::size_t at = 24;
    while (at + 16 <= bytes.size()) {
        auto const u32 = [&](std::size_t offset) { return static_cast<std::uint32_t>(GetLE(bytes, offset, 4)); };
        PcapRecord record{u32(at), u32(at + 4), u32(at + 8), u32(at + 12), {}};
        at += 16;
        if (at + record.capturedLength > bytes.size())
            return file;
        record.data = bytes.substr(at, record.capturedLength);
        at += record.capturedLength;
        file.records.push_back(record);
    }
    file.wellFormed = at == bytes.size();
    return file;
}

// An IPv4 packet of the given total length (header checksum set) carrying
// protocol 253 (for experiments: shown as data), cut to the first `logged`
// bytes; logged 0 means all of it.
inline std::string Ipv4Packet(unsigned int totalLength, unsigned int logged = 0)
{
    std::string p(totalLength, '\0');
    const unsigned char header[20] = {0x45, 0, static_cast<unsigned char>(totalLength >> 8),
                                      static_cast<unsigned char>(totalLength), 0, 1, 0, 0, 64, 253, 0, 0,
                                      10, 0, 0, 1, 10, 0, 0, 2};
    for (int i = 0; i < 20; ++i)
        p[i] = static_cast<char>(header[i]);
    unsigned long sum = 0;
    for (int i = 0; i < 20; i += 2)
        sum += (header[i] << 8) | header[i + 1];
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    p[10] = static_cast<char>(~sum >> 8);
    p[11] = static_cast<char>(~sum);
    for (unsigned int i = 20; i < totalLength; ++i)
        p[i] = static_cast<char>('a' + i % 26);
    return logged == 0 ? p : p.substr(0, logged);
}

// An IPv6 packet with the given payload length and no next header.
inline std::string Ipv6Packet(unsigned int payloadLength)
{
    std::string p(40 + payloadLength, '\0');
    p[0] = 0x60;
    p[4] = static_cast<char>(payloadLength >> 8);
    p[5] = static_cast<char>(payloadLength);
    p[6] = 59; // no next header
    p[7] = 64;
    p[23] = 1;
    p[39] = 2;
    return p;
}

// The placeholder of a lost packet, as the record holds it.
inline std::string LostText(unsigned int n)
{
    return "PACKET " + std::to_string(n) + "DROPPED BY DIAG." + std::string(1, '\0');
}

const char kPlaceholderBytes[] = "PARTIALLY LOGGED - REMAINDER DROPPED BY DIAG";
inline std::string Placeholder()
{
    return std::string(kPlaceholderBytes, sizeof kPlaceholderBytes);
}

inline void CheckReadable(const std::string& path);

class CaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetPakettorState();
        error_stream = &mErrors;
        log_stream = &mDebug;
        mManager = std::make_unique<FileManager>(System::Path(mDir.Path().c_str()), Lang::StringUtf16("modem"));
        LogPoint::setFileManager(mManager.get());
        DPLLogpoint::setRunBounds(&mBounds);
        mInterface = std::make_unique<Interface>(3);
    }

    void TearDown() override
    {
        Finish();
        error_stream = &PKTG_StandardError();
        log_stream = &PKTG_StandardOutput();
        LogPoint::setFileManager(nullptr);
        DPLLogpoint::setRunBounds(nullptr);
        ResetPakettorState();
        // Every capture file a test wrote.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mDir.Path()))
            if (entry.path().extension() == ".pcap")
                CheckReadable(entry.path().string());
    }

    // Destroys the interface (its log points write what they hold) and then
    // the file manager: every capture file is complete on disk.
    void Finish()
    {
        mInterface.reset();
        mManager.reset();
    }

    // One frame of the flow (bi-directional logging keeps its number).
    void Frame(unsigned int sequence, unsigned int segment, bool last, const std::string& bytes,
               unsigned long long timeStamp = 0, dpl_iface_desc_status status = DPL_IFACE_DESC_NOT_SEEN,
               std::uint32_t iid = kFlowIid)
    {
        _dpl_hdr header{iid, static_cast<std::uint16_t>(sequence),
                        static_cast<std::uint16_t>(segment | (last ? 0x8000 : 0))};
        std::string copy = bytes;
        mInterface->logData(header, copy.data(), static_cast<unsigned int>(copy.size()), timeStamp, status,
                            DPL_LOGGING_HEADER_BIDIR);
    }

    // A one-segment packet.
    void Packet(unsigned int sequence, const std::string& bytes, unsigned long long timeStamp = 0,
                dpl_iface_desc_status status = DPL_IFACE_DESC_NOT_SEEN)
    {
        Frame(sequence, 0, true, bytes, timeStamp, status);
    }

    std::string Errors() const { return mErrors.str().str(); }
    std::string Path(const std::string& name) const { return mDir.File(name); }

    TempDir mDir;
    LogCapture mLog;
    Xtl::BasicOstringStream<Lang::Platform::Utf8> mErrors{std::ios_base::out | std::ios_base::binary};
    Xtl::BasicOstringStream<Lang::Platform::Utf8> mDebug{std::ios_base::out | std::ios_base::binary};
    cRunBounds mBounds;
    std::unique_ptr<FileManager> mManager;
    std::unique_ptr<Interface> mInterface;
};

// tshark reads every record of the file without an expert error or a
// malformed packet (it lists the records that have one, and complains of a
// file it cannot read), and tcpdump reads it without complaint.
// tshark's own note when it runs as root is no complaint about the file.
inline std::string WithoutRootNote(std::string output)
{
    const std::string note = "Running as user \"root\" and group \"root\". This could be dangerous.\n";
    if (output.rfind(note, 0) == 0)
        output.erase(0, note.size());
    return output;
}

inline void CheckReadable(const std::string& path)
{
    SCOPED_TRACE(path);
    const std::string quoted = "'" + path + "'";
    REQUIRE_TOOL(IsExecutable("/usr/bin/tshark"), "tshark");
    CommandResult bad = RunCommand("/usr/bin/tshark -n -r " + quoted +
                                   " -Y '_ws.malformed || _ws.expert.severity >= error' 2>&1");
    EXPECT_EQ(bad.status, 0) << bad.output;
    EXPECT_EQ(WithoutRootNote(bad.output), "");

    REQUIRE_TOOL(IsExecutable("/usr/bin/tcpdump"), "tcpdump");
    CommandResult dump = RunCommand("/usr/bin/tcpdump -n -r " + quoted + " 2>&1");
    EXPECT_EQ(dump.status, 0) << dump.output;
    EXPECT_EQ(dump.output.find("tcpdump: "), std::string::npos) << dump.output;
    EXPECT_EQ(dump.output.find("truncated"), std::string::npos) << dump.output;
}

// capinfos gives the record count, the encapsulation and the earliest and
// latest record times (seconds since 1970 with six decimals).
inline void CheckWithTools(const std::string& path, unsigned int count, const std::string& encapsulation,
                           const std::string& earliest, const std::string& latest)
{
    SCOPED_TRACE(path);
    REQUIRE_TOOL(IsExecutable("/usr/bin/capinfos"), "capinfos");
    CommandResult info = RunCommand("/usr/bin/capinfos -M -c -E -S -a -e '" + path + "' 2>&1");
    EXPECT_EQ(info.status, 0) << info.output;
    auto has = [&info](const std::string& label, const std::string& value) {
        std::smatch match;
        std::regex form("\\n" + label + ": +([^\\n]*)\\n");
        EXPECT_TRUE(std::regex_search(info.output, match, form)) << label << "\n" << info.output;
        if (!match.empty()) {
            EXPECT_EQ(match[1].str(), value) << label;
        }
    };
    has("Number of packets", std::to_string(count));
    has("File encapsulation", encapsulation);
    has("(?:Earliest|First) packet time", earliest);
    has("(?:Latest|Last) packet time", latest);
}
