// The written-file list and the packet-dump launch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Pakettor/FileNameList.h"
#include "Pakettor/Pakettor.h"
#include "Pakettor/tshark.h"
#include "PakettorSupport.h"
#include "Xtl/StringStream.h"

namespace {

// Every test here works on the one list the process shares, so the state is reset both before and
// after each: names or options left by one test would otherwise show up in the counts and defaults
// the next one checks.
class WrittenFiles : public ::testing::Test
{
protected:
    void SetUp() override { ResetPakettorState(); }
    void TearDown() override { ResetPakettorState(); }

    // A reference to the shared instance, not a copy, so what a test sets here is what
    // executeTShark() sees.
    FileNameList& list = FileNameList::getInstance();
};

} // namespace

TEST_F(WrittenFiles, OneInstance)
{
    EXPECT_EQ(&FileNameList::getInstance(), &list);
}

TEST_F(WrittenFiles, SetOfPathsInPathOrder)
{
    // Inserted out of order and twice; the order is by UTF-16 code unit, a
    // prefix first ('B' 0x42 before 'a' 0x61, "b" before "b.pcap").
    for (const char* name : {"/d/b.pcap", "/d/a", "/d/b", "/d/B", "/d/b.pcap", "/d/é", "/d/z"})
        list.insertFileName(System::Path(name));
    // Seven inserts with "/d/b.pcap" among them twice leave six.
    EXPECT_EQ(list.getFileNameCount(), 6u);
    std::vector<std::string> taken;
    // One extraction more than there are names: the seventh finds the list empty and gives an
    // empty path, the "" that ends the expected order.
    for (int i = 0; i < 7; ++i)
        taken.push_back(Utf8(list.extractFileName()));
    EXPECT_EQ(taken, (std::vector<std::string>{"/d/B", "/d/a", "/d/b", "/d/b.pcap", "/d/z", "/d/é", ""}));
    EXPECT_EQ(list.getFileNameCount(), 0u);
}

TEST_F(WrittenFiles, LaunchOptions)
{
    EXPECT_FALSE(list.getReadOption());
    EXPECT_FALSE(list.getVerboseOption());
    EXPECT_TRUE(list.getTimeStampValue().empty());

    // The filter is given out only while the read option is set.
    list.setReadValue(Lang::String("tcp"));
    // The setter keeps the value even while the option is off; only the getter holds it back, so
    // "tcp" appears below without being set again.
    EXPECT_TRUE(list.getReadValue().empty());
    list.setReadOption(true);
    EXPECT_EQ(std::string(list.getReadValue().c_str()), "tcp");
    list.setReadOption(false);
    EXPECT_TRUE(list.getReadValue().empty());

    list.setTimeStampValue(Lang::String("ad"));
    EXPECT_EQ(std::string(list.getTimeStampValue().c_str()), "ad");
    list.setVerboseOption(true);
    EXPECT_TRUE(list.getVerboseOption());
}

TEST_F(WrittenFiles, LaunchFailsWithoutTouchingTheList)
{
    // Two names, so that the count at the end shows the failed launch extracted neither.
    list.insertFileName(System::Path("/d/x.pcap"));
    list.insertFileName(System::Path("/d/y.pcap"));
    list.setReadOption(true);
    list.setReadValue(Lang::String("udp"));
    list.setVerboseOption(true);

    Xtl::BasicOstringStream<Lang::Platform::Utf8> runLog(std::ios_base::out | std::ios_base::binary);
    PKTG_Ostream* saved = log_stream;
    log_stream = &runLog;
    LogCapture log;
    bool launched = executeTShark();
    // Put back before any check, since log_stream must not point at the local runLog once the test
    // returns, and a failed ASSERT returns early.
    log_stream = saved;

    EXPECT_FALSE(launched);
    EXPECT_EQ(std::string(runLog.str().c_str()),
              "Failed to open RegistryKey for Wireshark(tShark) or Ethereal(tethereal)\n"
              "Could not find Wireshark (tshark) or tethereal path\n\n");
    std::vector<PakettorLine> lines = PakettorLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].source, "tshark");
    EXPECT_EQ(lines[0].message, "Unable to find Wireshark (tshark) or Tethereal Path");
    EXPECT_EQ(list.getFileNameCount(), 2u);
}

TEST_F(WrittenFiles, LookupAndRunnerDoNothing)
{
    Xtl::BasicOstringStream<Lang::Platform::Utf8> runLog(std::ios_base::out | std::ios_base::binary);
    PKTG_Ostream* saved = log_stream;
    log_stream = &runLog;
    // Starts true so that a lookup clearing it would be noticed.
    bool flag = true;
    System::Path tool = findWiresharkPath(&flag);
    log_stream = saved;
    EXPECT_TRUE(tool.str().empty());
    EXPECT_TRUE(flag) << "the flag is never written";
    // The first of the two lines a failed launch logs; the lookup alone does not write the second.
    EXPECT_EQ(std::string(runLog.str().c_str()), "Failed to open RegistryKey for Wireshark(tShark) or Ethereal(tethereal)\n");

    EXPECT_FALSE(runCmd(Lang::StringUtf16("tshark -r \"/d/x.pcap\""), System::Path("/d/x.txt")));
}
