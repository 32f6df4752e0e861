// The capture road: PCAP_main over a DLF log made of arbitrary bytes, into
// a directory of its own. The run gives 0 or 1 and puts the generator's
// streams back; every file it leaves is complete: a capture file is the
// libpcap global header and whole records, a PPP record file (the legacy
// loggers' and the PPP-in-HDLC log points') whole pppd records.
//
// Input: the bytes of the log file.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "FuzzSupport.h"
#include "Pakettor/FileNameList.h"
#include "Pakettor/PCAPMain.h"
#include "Pakettor/Pakettor.h"
#include "QuietLog.h"

namespace {

constexpr std::size_t kPcapHeaderSize = 24;
constexpr std::size_t kPcapRecordHeaderSize = 16;
constexpr std::size_t kPcapCapturedLengthOffset = 8;
const std::string kPcapMagic("\xD4\xC3\xB2\xA1", 4);

constexpr std::size_t kPppRecordHeadSize = 10;
constexpr unsigned char kPppResetTime = 0x07;
constexpr std::size_t kPppTimeStepOffset = 5;
constexpr unsigned char kPppTimeStep = 0x06;
constexpr std::size_t kPppDirectionOffset = 7;
constexpr std::size_t kPppLengthOffset = 8;

unsigned int At(const std::string& bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

std::string Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CheckPcap(const std::string& bytes)
{
    FUZZ_CHECK(bytes.size() >= kPcapHeaderSize);
    std::size_t at = kPcapHeaderSize;
    while (at < bytes.size()) {
        FUZZ_CHECK(at + kPcapRecordHeaderSize <= bytes.size());
        const std::size_t captured = At(bytes, at + kPcapCapturedLengthOffset) |
                                     At(bytes, at + kPcapCapturedLengthOffset + 1) << 8 |
                                     At(bytes, at + kPcapCapturedLengthOffset + 2) << 16 |
                                     static_cast<std::size_t>(At(bytes, at + kPcapCapturedLengthOffset + 3)) << 24;
        at += kPcapRecordHeaderSize;
        FUZZ_CHECK(captured <= bytes.size() - at);
        at += captured;
    }
}

void CheckPppRecords(const std::string& bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        FUZZ_CHECK(at + kPppRecordHeadSize <= bytes.size());
        FUZZ_CHECK(At(bytes, at) == kPppResetTime);
        FUZZ_CHECK(At(bytes, at + kPppTimeStepOffset) == kPppTimeStep);
        FUZZ_CHECK(At(bytes, at + kPppDirectionOffset) == 1 || At(bytes, at + kPppDirectionOffset) == 2);
        const std::size_t length = At(bytes, at + kPppLengthOffset) << 8 | At(bytes, at + kPppLengthOffset + 1);
        at += kPppRecordHeadSize;
        FUZZ_CHECK(length <= bytes.size() - at);
        at += length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::QuietLog();
    static fuzz::WorkDir work;
    FUZZ_CHECK(!work.Path().empty());
    const std::filesystem::path directory(work.Path());
    const std::filesystem::path input = directory / "f.dlf";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        FUZZ_CHECK(out.good());
    }

    std::string program = "Pakettor";
    std::string inputText = input.string();
    std::string outputText = directory.string();
    char* argv[] = {program.data(), inputText.data(), outputText.data(), nullptr};
    const int result = PCAP_main(3, argv);

    FUZZ_CHECK(result == 0 || result == 1);
    FUZZ_CHECK(log_stream == &PKTG_StandardOutput());
    FUZZ_CHECK(error_stream == &PKTG_StandardError());
    FUZZ_CHECK(std::filesystem::exists(directory / "f.log"));

    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() == ".pcap" || path.extension() == ".ppp") {
            const std::string bytes = Contents(path);
            if (bytes.compare(0, kPcapMagic.size(), kPcapMagic) == 0)
                CheckPcap(bytes);
            else
                CheckPppRecords(bytes);
        }
    }

    // The next input starts from an empty directory and an empty list.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        std::filesystem::remove(entry.path(), ignored);
    FileNameList& list = FileNameList::getInstance();
    while (list.getFileNameCount() != 0)
        list.extractFileName();
    return 0;
}
