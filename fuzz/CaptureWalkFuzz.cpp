// The capture road: PCAP_main over a log of arbitrary bytes in any of the
// five containers, into an output directory of its own. The run gives 0 or
// 1 and puts the generator's streams back; every capture file is the
// libpcap global header and whole records, none holding more captured
// bytes than the header's snap length; every PPP record file (the legacy
// loggers' and the PPP-in-HDLC log points') is whole pppd records; the
// input is as it was, and nothing outside the output directory changed:
// links planted under the names of outputs, pointing outside, are replaced
// and never written through.
//
// Input: one byte that picks the container (its value modulo 5: ISF, DLF,
// VLF, VMDL, VMDL2), then the bytes of the log file.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzSupport.h"
#include "Pakettor/FileNameList.h"
#include "Pakettor/PCAPMain.h"
#include "Pakettor/Pakettor.h"
#include "QuietLog.h"
#include "Shared/ByteOrder.h"

namespace {

const char* const kContainers[] = {"isf", "dlf", "vlf", "vmdl", "vmdl2"};

constexpr std::size_t kPcapHeaderSize = 24;
constexpr std::size_t kPcapSnapLengthOffset = 16;
constexpr std::size_t kPcapRecordHeaderSize = 16;
constexpr std::size_t kPcapCapturedLengthOffset = 8;
const std::vector<std::uint8_t> kPcapMagic = {0xD4, 0xC3, 0xB2, 0xA1};

constexpr std::size_t kPppRecordHeadSize = 10;
constexpr std::uint8_t kPppResetTime = 0x07;
constexpr std::size_t kPppTimeStepOffset = 5;
constexpr std::uint8_t kPppTimeStep = 0x06;
constexpr std::size_t kPppDirectionOffset = 7;
constexpr std::size_t kPppLengthOffset = 8;

// Outputs every run may write: links to a file outside are planted under
// their names before each run.
const char* const kPlanted[] = {"f.log", "f-L.ppp", "f-UM.ppp", "f-RM.ppp", "f-AN.ppp"};
const char kVictimText[] = "outside the output directory";

void CheckPcap(const std::vector<std::uint8_t>& bytes)
{
    FUZZ_CHECK(bytes.size() >= kPcapHeaderSize);
    const std::size_t snapLength = GetLE32(bytes.data() + kPcapSnapLengthOffset);
    std::size_t at = kPcapHeaderSize;
    while (at < bytes.size()) {
        FUZZ_CHECK(at + kPcapRecordHeaderSize <= bytes.size());
        const std::size_t captured = GetLE32(bytes.data() + at + kPcapCapturedLengthOffset);
        at += kPcapRecordHeaderSize;
        FUZZ_CHECK(captured <= snapLength);
        FUZZ_CHECK(captured <= bytes.size() - at);
        at += captured;
    }
}

void CheckPppRecords(const std::vector<std::uint8_t>& bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        FUZZ_CHECK(at + kPppRecordHeadSize <= bytes.size());
        FUZZ_CHECK(bytes[at] == kPppResetTime);
        FUZZ_CHECK(bytes[at + kPppTimeStepOffset] == kPppTimeStep);
        FUZZ_CHECK(bytes[at + kPppDirectionOffset] == 1 || bytes[at + kPppDirectionOffset] == 2);
        const std::size_t length = bytes[at + kPppLengthOffset] << 8 | bytes[at + kPppLengthOffset + 1];
        at += kPppRecordHeadSize;
        FUZZ_CHECK(length <= bytes.size() - at);
        at += length;
    }
}

std::set<std::string> Names(const std::filesystem::path& directory)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// The work directory: the run's output directory and, beside it, a
// directory that no run may touch, with the file the planted links name.
struct Places
{
    std::filesystem::path output;
    std::filesystem::path outside;
    std::filesystem::path victim;
};

const Places& Work()
{
    static fuzz::WorkDir work;
    static const Places places = [] {
        FUZZ_CHECK(!work.Path().empty());
        Places made{std::filesystem::path(work.Path()) / "out", std::filesystem::path(work.Path()) / "outside", {}};
        made.victim = made.outside / "victim";
        std::filesystem::create_directory(made.output);
        std::filesystem::create_directory(made.outside);
        FUZZ_CHECK(fuzz::WriteFile(made.victim.string(), reinterpret_cast<const std::uint8_t*>(kVictimText),
                                   sizeof kVictimText - 1));
        return made;
    }();
    return places;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::QuietLog();
    const Places& places = Work();
    const std::string container = kContainers[size == 0 ? 1 : data[0] % std::size(kContainers)];
    const std::uint8_t* log = size == 0 ? data : data + 1;
    const std::size_t logSize = size == 0 ? 0 : size - 1;
    const std::filesystem::path input = places.output / ("f." + container);
    FUZZ_CHECK(fuzz::WriteFile(input.string(), log, logSize));
    for (const char* name : kPlanted)
        std::filesystem::create_symlink(places.victim, places.output / name);

    std::string program = "Pakettor";
    std::string inputText = input.string();
    std::string outputText = places.output.string();
    char* argv[] = {program.data(), inputText.data(), outputText.data(), nullptr};
    const int result = PCAP_main(3, argv);

    FUZZ_CHECK(result == 0 || result == 1);
    FUZZ_CHECK(log_stream == &PKTG_StandardOutput());
    FUZZ_CHECK(error_stream == &PKTG_StandardError());
    FUZZ_CHECK(std::filesystem::is_regular_file(std::filesystem::symlink_status(places.output / "f.log")));
    FUZZ_CHECK(fuzz::FileBytes(input.string()) == std::vector<std::uint8_t>(log, log + logSize));

    // Nothing outside the output directory changed.
    FUZZ_CHECK(Names(places.output.parent_path()) == (std::set<std::string>{"out", "outside"}));
    FUZZ_CHECK(Names(places.outside) == std::set<std::string>{"victim"});
    const std::vector<std::uint8_t> victim = fuzz::FileBytes(places.victim.string());
    FUZZ_CHECK(std::string(victim.begin(), victim.end()) == kVictimText);

    for (const auto& entry : std::filesystem::directory_iterator(places.output)) {
        const std::filesystem::path& path = entry.path();
        if (path == input || entry.is_symlink())
            continue;
        if (path.extension() == ".pcap" || path.extension() == ".ppp") {
            const std::vector<std::uint8_t> bytes = fuzz::FileBytes(path.string());
            if (bytes.size() >= kPcapMagic.size() && std::equal(kPcapMagic.begin(), kPcapMagic.end(), bytes.begin()))
                CheckPcap(bytes);
            else
                CheckPppRecords(bytes);
        }
    }

    // The next input starts from an empty directory and an empty list.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(places.output))
        std::filesystem::remove_all(entry.path(), ignored);
    FileNameList& list = FileNameList::getInstance();
    while (list.getFileNameCount() != 0)
        list.extractFileName();
    return 0;
}
