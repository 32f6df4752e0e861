// Capture files: names, the global header, the six open files with
// reopening for appending, a directory that cannot be written.
#include "CaptureSupport.h"

#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "Lang/Exception.h"
#include "Pakettor/RunFailure.h"

namespace {

typedef CaptureTest CaptureFileTest;

const std::string kEpoch = "315964800.000000";

// Files of the directory that this process holds open.
unsigned int OpenFilesIn(const std::string& directory)
{
    unsigned int count = 0;
    DIR* fds = opendir("/proc/self/fd");
    while (dirent* entry = readdir(fds)) {
        char target[4096];
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, n).rfind(directory + "/", 0) == 0)
            ++count;
    }
    closedir(fds);
    return count;
}

TEST_F(CaptureFileTest, Names)
{
    struct Row
    {
        const char* description; // null: none
        std::uint32_t iid;
        unsigned int resets;
        const char* name;
    };
    const Row rows[] = {
        // description              iid         resets  file name
        {nullptr, 0x20000105, 0, "modem_iface 3_IP_Flow 0x60000105.pcap"},
        {nullptr, 0x60000105, 0, "modem_iface 3_IP_Flow 0x60000105.pcap"},
        {"wan:1", 0x80000102, 2, "modem_wan.1_Ethernet_Link 2_2.pcap"},
        {"wan:1", 0xC0000102, 0, "modem_wan.1_Ethernet_Link 2.pcap"},
        {nullptr, 0x00000105, 0, "modem_iface 3_IP.pcap"},
        {nullptr, 0xA0000102, 1, "modem_iface 3_Ethernet_1.pcap"},
        {nullptr, 0x20000701, 0, "modem_iface 3_0_Flow 0x60000701.pcap"},
        {nullptr, 0x80000302, 0, "modem_iface 3_4278190130_Link 2.pcap"},
        {"a/b\\c\"d&e*f<g>h?i|j:k", 0x00000105, 0, "modem_a b c d e f g h i j.k_IP.pcap"},
        {"../../x", 0x00000105, 0, "modem_.. .. x_IP.pcap"},
        {"rmnet_data0 (v4)", 0x20000201, 0, "modem_rmnet_data0 (v4)_PPP unframed_Flow 0x60000201.pcap"},
        // Control characters and bytes of no UTF-8 sequence become spaces;
        // a well-formed character stays.
        {"a\nb\rc\td\x7F", 0x00000105, 0, "modem_a b c d _IP.pcap"},
        {"\xFF\xFEz\xC3", 0x00000105, 0, "modem_  z _IP.pcap"},
        {"\xC2\x85x\xC3\xA9\xED\xA0\x80", 0x00000105, 0, "modem_ x\xC3\xA9   _IP.pcap"},
        // White space and quotes at the ends stay: one component as it stands.
        {" 'q' ", 0x00000105, 0, "modem_ 'q' _IP.pcap"},
    };
    for (const Row& row : rows) {
        Interface iface(3);
        if (row.description != nullptr) {
            std::string text = row.description;
            iface.setDescription(text.data());
        }
        LogPoint* point = iface.enableUniDirLogging(row.iid, 0);
        for (unsigned int i = 0; i < row.resets; ++i)
            point->reset();
        System::Path path = mManager->constructFileName(&iface, point);
        EXPECT_EQ(Utf8(path), Path(row.name)) << row.name;
    }
    // The title is not cleaned, and is taken as it stands: no '~' becomes
    // the home directory, no white space or quote goes.
    for (const char* title : {"run:1", "~t", " \"q\" "}) {
        FileManager titled(System::Path(mDir.Path().c_str()), Lang::StringUtf16(title));
        Interface iface(3);
        EXPECT_EQ(Utf8(titled.constructFileName(&iface, iface.enableUniDirLogging(kFlowIid, 0))),
                  Path(std::string(title) + "_iface 3_IP_Flow 0x60000105.pcap"));
    }
    // Naming opens and records nothing: the one name listed is the record
    // file that the PPP-in-HDLC log point of 0x80000302 recorded when it was
    // created.
    EXPECT_EQ(FileNameList::getInstance().getFileNameCount(), 1u);
    EXPECT_EQ(Utf8(FileNameList::getInstance().extractFileName()), Path("modem_iface 3_4278190130_Link 2.pcap"));
}

// A log point's stream follows the inputs of its name between requests: a
// changed link type, description or reset count gives the file of the new
// name, and an earlier name its earlier stream (no second header).
TEST_F(CaptureFileTest, StreamsFollowTheNameBetweenRequests)
{
    LogPoint* point = mInterface->enableUniDirLogging(0x20000701, 0); // protocol 7: named by the link type
    auto write = [&](char mark) { mManager->getOutputStream(mInterface.get(), point)->write(&mark, 1); };
    std::string wan = "wan";
    write('a');
    write('b');
    point->setLinkType(101);
    write('c');
    point->setLinkType(0);
    write('d');
    mInterface->setDescription(wan.data());
    write('e');
    point->reset();
    write('f');
    write('g');
    Finish();
    struct Row
    {
        const char* name;
        char linkType;
        const char* marks;
    };
    const Row rows[] = {
        // file name                                   link type  marks
        {"modem_iface 3_0_Flow 0x60000701.pcap", 0, "abd"},
        {"modem_iface 3_101_Flow 0x60000701.pcap", 101, "c"},
        {"modem_wan_0_Flow 0x60000701.pcap", 0, "e"},
        {"modem_wan_0_Flow 0x60000701_1.pcap", 0, "fg"},
    };
    for (const Row& row : rows) {
        std::string bytes = ReadText(Path(row.name));
        ASSERT_EQ(bytes.size(), kPcapHeaderSize + std::strlen(row.marks)) << row.name;
        EXPECT_EQ(bytes[kPcapLinkTypeOffset], row.linkType) << row.name;
        EXPECT_EQ(bytes.substr(kPcapHeaderSize), row.marks) << row.name;
        // The marks are no capture records: the file goes before the tool check.
        std::filesystem::remove(Path(row.name));
    }
    EXPECT_EQ(FileNameList::getInstance().getFileNameCount(), 4u);
}

TEST_F(CaptureFileTest, UntrustedDescriptionStaysInTheOutputDirectory)
{
    std::string text = "../../x";
    mInterface->setDescription(text.data());
    Packet(0, Ipv4Packet(40));
    Finish();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mDir.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"modem_.. .. x_IP_Flow 0x60000105.pcap"}));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(mDir.Path()).parent_path().parent_path() /
                                         "x_IP_Flow 0x60000105.pcap"));
}

TEST_F(CaptureFileTest, GlobalHeaderOnceFromTheFirstAsker)
{
    // The other direction asks first, with its own snap length and an announced link type.
    const std::uint32_t down = kFlowIid | kIidDirectionBit;
    mInterface->setLinkType(down, 101);
    mInterface->enableBiDirLogging(down, 1500);
    Frame(0, 0, true, Ipv4Packet(40), 0, DPL_IFACE_DESC_NOT_SEEN, down);
    Packet(0, Ipv4Packet(41));
    Finish();
    std::string bytes = ReadText(Path(kFlowFile));
    const std::string header("\xD4\xC3\xB2\xA1\x02\x00\x04\x00"
                             "\x00\x00\x00\x00\x00\x00\x00\x00"
                             "\xDC\x05\x00\x00\x65\x00\x00\x00",
                             24);
    EXPECT_EQ(bytes.substr(0, 24), header);
    const std::string record("\x80\x3D\xD5\x12\x00\x00\x00\x00\x28\x00\x00\x00\x28\x00\x00\x00", 16);
    EXPECT_EQ(bytes.substr(24, 16), record);
    EXPECT_EQ(bytes.size(), 24u + 2 * 16 + 40 + 41);
    EXPECT_EQ(bytes.find("\xD4\xC3\xB2\xA1", 4), std::string::npos);
    // The file is in the written-file list.
    EXPECT_EQ(Utf8(FileNameList::getInstance().extractFileName()), Path(kFlowFile));
    CheckWithTools(Path(kFlowFile), 2, "rawip", kEpoch, kEpoch);
}

TEST_F(CaptureFileTest, SevenLogPointsInTurnReopenTheFirstForAppending)
{
    auto name = [](unsigned int flow) {
        return "modem_iface 3_IP_Flow 0x600001" + std::string(1, static_cast<char>('0' + flow / 16)) +
               std::string(1, "0123456789abcdef"[flow % 16]) + ".pcap";
    };
    const unsigned long long second = 52428800;
    for (unsigned int flow = 1; flow <= 7; ++flow) {
        Frame(0, 0, true, Ipv4Packet(40 + flow), flow * second, DPL_IFACE_DESC_NOT_SEEN, 0x20000100 + flow);
        EXPECT_EQ(OpenFilesIn(mDir.Path()), std::min(flow, 6u)) << flow;
    }
    // The seventh closed the first: complete on disk; the second still waits in its buffers.
    EXPECT_EQ(ReadText(Path(name(1))).size(), 24u + 16 + 41);
    EXPECT_EQ(ReadText(Path(name(2))).size(), 0u);
    // Asked again, the first is reopened at its end and the second closed.
    Frame(1, 0, true, Ipv4Packet(60), 8 * second, DPL_IFACE_DESC_NOT_SEEN, 0x20000101);
    EXPECT_EQ(OpenFilesIn(mDir.Path()), 6u);
    EXPECT_EQ(ReadText(Path(name(2))).size(), 24u + 16 + 42);
    Finish();
    EXPECT_EQ(OpenFilesIn(mDir.Path()), 0u);

    PcapFile first = ReadPcap(Path(name(1)));
    ASSERT_TRUE(first.wellFormed);
    ASSERT_EQ(first.records.size(), 2u);
    EXPECT_EQ(first.records[0].data, Ipv4Packet(41));
    EXPECT_EQ(first.records[1].data, Ipv4Packet(60));
    CheckWithTools(Path(name(1)), 2, "rawip", "315964801.000000", "315964808.000000");
    for (unsigned int flow = 2; flow <= 7; ++flow) {
        PcapFile file = ReadPcap(Path(name(flow)));
        ASSERT_EQ(file.records.size(), 1u) << flow;
        EXPECT_EQ(file.records[0].data, Ipv4Packet(40 + flow));
    }
    EXPECT_EQ(FileNameList::getInstance().getFileNameCount(), 7u);
}

TEST_F(CaptureFileTest, OutputDirectoryThatCannotBeWritten)
{
    const std::string missing = mDir.File("missing");
    mInterface.reset();
    mManager = std::make_unique<FileManager>(System::Path(missing.c_str()), Lang::StringUtf16("modem"));
    LogPoint::setFileManager(mManager.get());
    mInterface = std::make_unique<Interface>(3);
    const std::string path = missing + "/" + kFlowFile;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Packet(0, Ipv4Packet(40));
            ADD_FAILURE() << "no exception";
        } catch (const Lang::Exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Failed to Open File \"" + path + "\"", 0), 0u) << e.what();
        }
    }
    EXPECT_EQ(FileNameList::getInstance().getFileNameCount(), 1u);
    EXPECT_EQ(Utf8(FileNameList::getInstance().extractFileName()), path);
    // The packet stays in hand; the destructor cannot write it either and
    // marks the run failed instead of letting the exception out.
    Finish();
    EXPECT_TRUE(PKTG_RunFailed());
}

} // namespace

// An output replaces only a regular file or a link (the link itself, never
// its target), and is never opened through a link, also when it is opened
// again for appending after an eviction; anything else under its name is
// left alone and the open refused.
TEST_F(CaptureFileTest, OutputsReplaceOnlyFilesAndNeverFollowALink)
{
    TempDir outside;
    const std::string victim = outside.File("victim");
    std::ofstream(victim) << "outside the output directory";
    const std::string flowFile = Path(kFlowFile);
    const std::string otherFile = Path("modem_iface 3_IP_Flow 0x60000120.pcap");
    auto refused = [&](const std::function<void()>& frame, const std::string& path) {
        try {
            frame();
            ADD_FAILURE() << "no refusal";
        } catch (const Lang::Exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Failed to Open File \"" + path + "\"", 0), 0u) << e.what();
        }
    };

    // A link under the name at creation: replaced by the capture file.
    ASSERT_EQ(symlink(victim.c_str(), flowFile.c_str()), 0);
    Packet(0, Ipv4Packet(40));
    EXPECT_FALSE(std::filesystem::is_symlink(flowFile));

    // Closed by six other files, its name turned into a link: the reopen
    // refuses it.
    for (unsigned int flow = 1; flow <= 6; ++flow)
        Frame(0, 0, true, Ipv4Packet(40), 0, DPL_IFACE_DESC_NOT_SEEN, 0x20000110 + flow);
    std::filesystem::remove(flowFile);
    ASSERT_EQ(symlink(victim.c_str(), flowFile.c_str()), 0);
    refused([&] { Packet(1, Ipv4Packet(40)); }, flowFile);

    // An empty directory under a new file's name stays.
    ASSERT_TRUE(std::filesystem::create_directory(otherFile));
    refused([&] { Frame(1, 0, true, Ipv4Packet(40), 0, DPL_IFACE_DESC_NOT_SEEN, 0x20000120); }, otherFile);

    Finish();
    EXPECT_TRUE(std::filesystem::is_directory(otherFile));
    EXPECT_EQ(ReadText(victim), "outside the output directory");
    EXPECT_TRUE(PKTG_RunFailed());
    // What the test planted is no capture file.
    std::filesystem::remove(flowFile);
    std::filesystem::remove(otherFile);
}
