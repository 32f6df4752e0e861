// isf-summary run as a program: a whole file on standard output; files it
// cannot read or that are no whole ISF file named in the GNU form on
// standard error with status 1 (never an uncaught exception); the usage
// with -h and --help, or with status 2 for a wrong command line; a failed
// write to standard output; and a crafted file whose entries all name one
// large record read within a small address space.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "Support/CaptureRoad.h"
#include "Support/Command.h"
#include "Support/DplTraffic.h"
#include "Support/Files.h"
#include "Support/LogWriters.h"
#include "Support/TempDir.h"
#include "Support/Unprivileged.h"

namespace {

const std::string kTool = MISTREL_ISF_SUMMARY;
const std::string kEmulator = MISTREL_EMULATOR;

// Standard error and output, in this order, after the command line given
// and the redirection of standard output; the tool runs in the directory.
CommandResult RunTool(const std::string& directory, const std::string& arguments, const std::string& output = "",
                      const std::string& limits = "")
{
    return RunCommand("cd " + CaptureRoad::Quoted(directory) + " && " + limits + " " +
                      (kEmulator.empty() ? "" : kEmulator + " ") + kTool + " " + arguments + " 2>&1 " + output);
}

// One index block whose 8192 entries all name the same record of 65,535
// item bytes: a reader that copied each item before it found the overlap
// would hold 512 MiB.
Bytes OverlappingIsf()
{
    constexpr std::uint64_t kEntries = 8192;
    constexpr std::uint64_t kEntrySize = 7;
    constexpr std::uint64_t kBlockSize = kEntries * kEntrySize + 16;
    constexpr std::uint64_t kItemLength = 65535;
    constexpr std::uint8_t kLogPacketOneByteTime = 5;
    Bytes out;
    AppendLE(out, 0xAB603108, 4);
    for (std::uint64_t e = 0; e < kEntries; ++e) {
        AppendLE(out, kLogPacketOneByteTime, 1);
        AppendLE(out, 0, 4); // the record right after the block
        AppendLE(out, kItemLength, 2);
    }
    AppendLE(out, 0, 8); // no next block
    AppendLE(out, 0, 8); // base time
    EXPECT_EQ(out.size(), 4 + kBlockSize);
    out.resize(out.size() + 1 + kItemLength); // the record: time, item bytes
    AppendLE(out, 4, 8);                      // the block table
    AppendLE(out, 0, 8);
    AppendLE(out, 0, 8); // the trailer
    AppendLE(out, kEntries, 4);
    AppendLE(out, 0xAB603107, 4);
    return out;
}

} // namespace

TEST(IsfSummary, WholeFileOnStandardOutput)
{
    TempDir dir;
    ASSERT_EQ(DplTraffic::WriteIsf(dir.File("session.isf"), DplTraffic::EndToEndSession()), "");
    CommandResult run = RunTool(dir.Path(), "session.isf");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("session.isf: ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("\ntool-version item: VLX-Tallomar 3.00.013"), std::string::npos) << run.output;

    run = RunTool(dir.Path(), "session.isf", ">/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "isf-summary: write error: No space left on device\n");
}

TEST(IsfSummary, CommandLine)
{
    TempDir dir;
    struct Row
    {
        const char* arguments;
        int status;
        const char* start; // of what it prints
    };
    const Row rows[] = {
        {"-h", 0, "Usage: isf-summary FILE.isf\nPrint what an ISF item-store file holds"},
        {"--help", 0, "Usage: isf-summary FILE.isf\n"},
        {"", 2, "Usage: isf-summary FILE.isf\n"},
        {"a.isf b.isf", 2, "Usage: isf-summary FILE.isf\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments);
        CommandResult run = RunTool(dir.Path(), row.arguments);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.output.rfind(row.start, 0), 0u) << run.output;
    }
}

// The checks run as nobody when run as root, so that permissions count.
TEST(IsfSummary, FilesItCannotRead)
{
    TempDir dir;
    ASSERT_TRUE(PutFile(dir.File("empty.isf"), ""));
    ASSERT_TRUE(PutFile(dir.File("short.isf"), "not an isf"));
    ASSERT_EQ(DplTraffic::WriteBytes(dir.File("crafted.isf"), OverlappingIsf()), "");
    ASSERT_TRUE(PutFile(dir.File("locked.isf"), ""));
    ASSERT_EQ(chmod(dir.File("locked.isf").c_str(), 0), 0);
    ASSERT_EQ(mkdir(dir.File("sub.isf").c_str(), 0755), 0);
    ShareWithNobody(dir.Path());

    struct Row
    {
        const char* file;
        const char* reason;
    };
    const Row rows[] = {
        {"absent.isf", "No such file or directory"},
        {"sub.isf", "Is a directory"},
        {"locked.isf", "Permission denied"},
        {"empty.isf", "not a whole ISF file: file too short: 0"},
        {"short.isf", "not a whole ISF file: file too short: 10"},
        {"crafted.isf", "not a whole ISF file: regions overlap at 57364"},
    };
    std::string expected;
    for (const Row& row : rows)
        expected += "1 isf-summary: " + std::string(row.file) + ": " + row.reason + "\n";
    // The crafted file read in 256 MiB of address space, where the sanitizers
    // and the emulator have room enough.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const std::string limits;
#else
    const std::string limits = kEmulator.empty() ? "prlimit --as=268435456" : "";
#endif
    const std::string result = RunUnprivileged([&] {
        std::string out;
        for (const Row& row : rows) {
            CommandResult run = RunTool(dir.Path(), row.file, "", limits);
            out += std::to_string(run.status) + " " + run.output;
        }
        return out;
    });
    EXPECT_EQ(result, expected);
}
