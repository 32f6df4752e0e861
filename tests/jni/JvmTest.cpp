// The entry points called by a real JVM: the Java driver (java/JniDriver.java)
// runs under -Xcheck:jni against the built libMistrel.so, and these tests
// check what it prints and the files it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Support/ISFReader.h"
#include "Support/SharedBufferBytes.h"
#include "Support/TempDir.h"
#include "jni/ISFStore.h"
#include "JvmDriver.h"

TEST_F(Jvm, StoreRoundTrip)
{
    TempDir dir;
    std::string path = dir.File("jvm.isf");
    CommandResult run = RunDriver("store " + path);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("store ok"), std::string::npos) << run.output;
    ExpectCleanJni(run);

    ISFFile file = ParseISF(ReadFileBytes(path));
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.items.size(), 4u);
    EXPECT_EQ(file.count, 4u);
    EXPECT_EQ(file.blocks.size(), 1u);

    // The tool-version item first, then the three items as the driver sent them.
    EXPECT_EQ(file.items[0].kind, 5);
    EXPECT_EQ(file.items[0].bytes.size(), 165u);
    EXPECT_EQ(file.items[1].bytes, Hex("10 00 10 00 10 00 34 12 01 02 03 04 05 06 07 08 AA BB CC DD"));
    EXPECT_EQ(file.items[1].kind, 5);
    EXPECT_EQ(file.items[2].bytes, Hex("60 00 03 00 11 22 33"));
    EXPECT_EQ(file.items[2].kind, 4);
    EXPECT_EQ(file.items[3].bytes, Hex("4B 12 34 00"));
    EXPECT_EQ(file.items[3].kind, 10);

    // 2026-01-01 00:00:00 UTC in ms since 1601, and one second later.
    constexpr u64 k2026 = 134116992000000000ULL / 10000;
    EXPECT_EQ(file.items[2].timeMs, k2026);
    EXPECT_EQ(file.items[3].timeMs, k2026 + 1000);
}

TEST_F(Jvm, GetVerInfo)
{
    CommandResult run = RunDriver("verinfo");
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectCleanJni(run);
    const u8 stamp[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x08};
    std::unique_ptr<sSharedBuffer> item(cISFStore::GenerateToolVersion(GetLE64(stamp)));
    ASSERT_NE(item, nullptr);
    Bytes expected = Hex("03 00 00 00") + BytesOf(item.get());
    Bytes printed = Hex(Printed(run.output, "verinfo"));
    ASSERT_EQ(printed.size(), 169u);
    // The wall-clock fields (item offsets 85-94) tell when each item was built.
    for (size_t i = 4 + 85; i < 4 + 95; ++i)
        printed[i] = expected[i] = 0;
    EXPECT_EQ(printed, expected);
}

TEST_F(Jvm, HDLCEncode)
{
    CommandResult run = RunDriver("hdlc");
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectCleanJni(run);
    // The payload 7E escaped, its FCS-16 (6A81, low byte first), the closing flag.
    EXPECT_EQ(Printed(run.output, "hdlc"), "7D 5E 81 6A 7E");
    EXPECT_NE(run.output.find("hdlc ok"), std::string::npos);
}

TEST_F(Jvm, Refusals)
{
    CommandResult run = RunDriver("refusals");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("refusals ok"), std::string::npos) << run.output;
    ExpectCleanJni(run);
}

TEST_F(Jvm, GeneratePCAPReturnsTheGeneratorsResult)
{
    TempDir dir;
    CommandResult run = RunDriver("pcap " + dir.File("missing.isf"));
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectCleanJni(run);
    EXPECT_EQ(Printed(run.output, "pcap"), "1");
}

// A path that begins with '-' reaches the capture generator as "./-..." and
// is read as the input, never as options: -h or -v would end the JVM. The
// directory "./" is the empty path once normalised, so the run stops at
// its missing output path, as it does for any bare name.
TEST_F(Jvm, GeneratePCAPNeverReadsAPathAsOptions)
{
    TempDir dir;
    for (const char* path : {"-h", "-v", "-dz.isf"}) {
        SCOPED_TRACE(path);
        CommandResult run = RunDriver(std::string("pcap ") + path, dir.Path());
        ASSERT_EQ(run.status, 0) << run.output;
        ExpectCleanJni(run);
        EXPECT_EQ(Printed(run.output, "pcap"), "1") << run.output;
        EXPECT_NE(run.output.find(std::string("Running Pakettor on ./") + path + " to ./\n"), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("You must select an output file."), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Usage: "), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Pakettor version: "), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Invalid Command Line option"), std::string::npos) << run.output;
    }
}
