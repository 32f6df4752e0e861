// VMDL and VMDL2 recordings opened through the log-file facade: frames made
// by the item store's own HDLCEncode and by the tests' encoder, unframed
// frames behind VMDL2 headers of each kind, the header and its payload
// stream, the temporary VLF file (its name, its mode, a planted link), and
// two readers alive at once.
#include "Diag/Log/VmdlFileImpl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CompressedFrames.h"
#include "ConversionRecorders.h"
#include "Diag/Log/File.h"
#include "Diag/Log/Vmdl2FileHeader.h"
#include "Diag/Log/Vmdl2FileImpl.h"
#include "Lang/ErrnoException.h"
#include "RecordingFixtures.h"
#include "Shared/ByteOrder.h"
#include "Support/Compress.h"
#include "Support/FailingWrites.h"
#include "Support/Files.h"
#include "Support/LangThrown.h"
#include "Support/RecordingProgress.h"
#include "Support/TempDir.h"
#include "System/FileSystem.h"

namespace {

using Diag::Log::File;
using System::Io::FileAccessMode;
using System::Io::SeekFrom;

typedef std::vector<std::string> Lines;

constexpr char kAnnotation[] = "Vellicor Memory-Device Log converted by Tool";

std::string TemporaryVlf()
{
    return Diag::Log::Private::temporaryVlfPath().toString().str();
}

// Each test leaves no temporary VLF file behind.
class Recordings : public ::testing::Test
{
protected:
    void TearDown() override { ::unlink(TemporaryVlf().c_str()); }

    std::string Write(std::string const& name, Bytes const& content)
    {
        std::string const path = dir.File(name);
        EXPECT_TRUE(PutFile(path, std::string(content.begin(), content.end())));
        return path;
    }

    Rc::Pointer<File> Open(std::string const& path, RecordingProgress* progress = nullptr)
    {
        return File::open(System::Path(path.c_str()), FileAccessMode::Read, Lang::String("Tool"), 3, 0,
                          Lang::String("3.00"), {}, {}, &publisher, progress);
    }

    TempDir dir;
    ReportingPublisher publisher;
};

Bytes RecordBytes(Rc::Pointer<Diag::Log::Packet> const& packet)
{
    unsigned char const* const p = reinterpret_cast<unsigned char const*>(packet->getRecord());
    return Bytes(p, p + packet->getLength());
}

// The packets after the tool header: each one's record.
std::vector<Bytes> Items(Rc::Pointer<File> const& file)
{
    std::vector<Bytes> items;
    unsigned long long const count = file->getPacketCount();
    EXPECT_GE(count, 1u);
    if (count == 0)
        return items;
    Rc::Pointer<Diag::Log::Packet> const header = file->getPacket(0);
    EXPECT_EQ(header->getLogId(), 0x1FFC);
    EXPECT_EQ(std::string(header->getPayload(), header->getEndPayload()), kAnnotation);
    for (unsigned long long n = 1; n < count; ++n)
        items.push_back(RecordBytes(file->getPacket(n)));
    return items;
}

// Log items with flag and escape bytes in them and a record that spans
// several 512-byte chunks.
std::vector<Bytes> SampleItems()
{
    return {LogRecord(0x412F, 0x0102030405060708ull, Hex("7E 7D 00 7E")), LogRecord(0x1098, 5, Bytes(1500, 0x7D)),
            LogRecord(0xB0C0, 0, Hex("01"))};
}

TEST_F(Recordings, LogResponsesFramedByEitherEncoderBecomeTheirItems)
{
    std::vector<Bytes> const items = SampleItems();
    for (bool store : {true, false}) {
        Bytes recording;
        for (Bytes const& item : items)
            recording = recording + (store ? StoreHdlcEncode(LogResponse(item)) : HdlcEncode(LogResponse(item)));
        RecordingProgress progress;
        Rc::Pointer<File> const file = Open(Write("log.vmdl", recording), &progress);
        EXPECT_EQ(Items(file), items) << (store ? "HDLCEncode" : "test encoder");
        EXPECT_TRUE(publisher.messages.empty());
        EXPECT_EQ(progress.calls.back(), "finish");
        EXPECT_EQ(std::count(progress.calls.begin(), progress.calls.end(), "advance 1"), 3);
    }
}

TEST_F(Recordings, FramesWithABadChecksumAreSkippedWithAWarning)
{
    std::vector<Bytes> const items = SampleItems();
    Bytes const recording =
        HdlcEncode(LogResponse(items[0])) + BadFcsFrame(LogResponse(items[1])) + HdlcEncode(LogResponse(items[2]));
    Rc::Pointer<File> const file = Open(Write("bad.vmdl", recording));
    EXPECT_EQ(Items(file), (std::vector<Bytes>{items[0], items[2]}));
    EXPECT_EQ(publisher.messages,
              (Lines{"1|Frame 1 failed CRC check|Frame 1 failed CRC check|Diag/ResponseFile(307) : processFrame"}));
}

TEST_F(Recordings, AMissingRecordingFailsBeforeAnyTemporaryFile)
{
    for (char const* name : {"missing.vmdl", "missing.vmdl2"}) {
        std::string const path = dir.File(name);
        LangThrown const thrown = CatchLang([&] { Open(path); });
        EXPECT_EQ(thrown.what, "File: " + path + " does not exist.");
        EXPECT_NE(::access(TemporaryVlf().c_str(), F_OK), 0) << name;
    }
}

TEST_F(Recordings, TheTemporaryVlfIsNewAndTheOwnersAlone)
{
    std::string const temporary = TemporaryVlf();
    EXPECT_EQ(temporary, System::FileSystem::getInstance().getTempDirectory().toString().str() + "/ZNT-Tools-" +
                             std::to_string(getpid()) + ".vlf");
    // A link planted under the name is removed, never written through.
    std::string const victim = Write("victim", Hex("01 02 03"));
    ASSERT_EQ(::symlink(victim.c_str(), temporary.c_str()), 0);
    Rc::Pointer<File> const file = Open(Write("empty.vmdl", {}));
    EXPECT_EQ(FileText(victim), "\x01\x02\x03");
    struct stat status;
    ASSERT_EQ(::lstat(temporary.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    // An empty recording holds the tool header alone.
    EXPECT_EQ(file->getPacketCount(), 1u);
}

TEST_F(Recordings, TwoReadersOneAfterTheOtherKeepTheirOwnPackets)
{
    std::vector<Bytes> const items = SampleItems();
    Rc::Pointer<File> const first = Open(Write("first.vmdl", HdlcEncode(LogResponse(items[0]))));
    Rc::Pointer<File> const second =
        Open(Write("second.vmdl2", Vmdl2Header(6, 1, 0) + UnframedFrame(LogResponse(items[1])) +
                                       UnframedFrame(LogResponse(items[2]))));
    EXPECT_EQ(Items(second), (std::vector<Bytes>{items[1], items[2]}));
    EXPECT_EQ(Items(first), (std::vector<Bytes>{items[0]}));
    // The reader's own close changes nothing; the facade's close ends it.
    Rc::Pointer<Diag::Log::FileImpl> const impl = first->getImpl();
    impl->close();
    EXPECT_EQ(impl->getPacketCount(), 2u);
    EXPECT_EQ(impl->getItemCount(), 2u);
    EXPECT_EQ(RecordBytes(first->getPacket(1)), items[0]);
    first->close();
    EXPECT_EQ(first->getPacketCount(), 0u);
    EXPECT_EQ(impl->getPacket(1)->getRecord()->getLength(), items[0].size());
}

TEST_F(Recordings, TheTemporaryVlfGoesWithItsReader)
{
    std::string const temporary = TemporaryVlf();
    Bytes const recording = HdlcEncode(LogResponse(SampleItems()[0]));
    // Closed through the facade, or released.
    Rc::Pointer<File> closed = Open(Write("closed.vmdl", recording));
    EXPECT_EQ(Describe(temporary).substr(0, 1), "'");
    closed->close();
    EXPECT_EQ(Describe(temporary), "missing");
    Open(Write("released.vmdl2", Vmdl2Header(6, 1, 1) + recording));
    EXPECT_EQ(Describe(temporary), "missing");

    // The reader's own close removes the file it made; its packets stay.
    Rc::Pointer<File> const first = Open(Write("first.vmdl", recording));
    Rc::Pointer<Diag::Log::FileImpl> const impl = first->getImpl();
    impl->close();
    EXPECT_EQ(Describe(temporary), "missing");
    EXPECT_EQ(RecordBytes(first->getPacket(1)), SampleItems()[0]);

    // A reader leaves the file of a later conversion to its own reader.
    Rc::Pointer<File> older = Open(Write("older.vmdl", recording));
    Rc::Pointer<File> const newer = Open(Write("newer.vmdl", recording));
    older.reset();
    EXPECT_NE(Describe(temporary), "missing");
    EXPECT_EQ(Items(newer), (std::vector<Bytes>{SampleItems()[0]}));
    newer->close();
    EXPECT_EQ(Describe(temporary), "missing");
}

// A temporary VLF that cannot be written whole (no file may grow past
// 256 KiB, as on a full disk) fails the open with the error of the write
// that fails, and the file goes: a write while the frames are converted,
// or only the flush at the end, when the buffered tail is all that passes
// the limit. A conversion under the limit opens.
TEST_F(Recordings, ATemporaryVlfThatCannotBeWrittenFailsTheOpen)
{
    constexpr std::uint64_t kLimit = 256 * 1024;
    std::string const temporary = TemporaryVlf();
    Bytes const item = LogRecord(0x1098, 5, Bytes(1500, 0x11));
    Bytes const frame = HdlcEncode(LogResponse(item));
    auto const recording = [&](std::uint64_t frames) {
        Bytes bytes;
        for (std::uint64_t i = 0; i < frames; ++i)
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        return Write("r" + std::to_string(frames) + ".vmdl", bytes);
    };
    // The fewest frames whose VLF passes the limit, by less than a frame's
    // record: the last bytes to go down are a short tail.
    auto const vlfSize = [&](std::uint64_t frames) {
        Rc::Pointer<File> const file = Open(recording(frames));
        return static_cast<std::uint64_t>(FileText(temporary).size());
    };
    std::uint64_t const perFrame = vlfSize(2) - vlfSize(1);
    ASSERT_GT(perFrame, 0u);
    std::uint64_t const header = vlfSize(1) - perFrame;
    std::uint64_t const justPast = (kLimit - header) / perFrame + 1;
    ASSERT_LT(header + justPast * perFrame - kLimit, 4096u);

    struct Case
    {
        std::uint64_t frames;
        char const* expected;
    };
    Case const cases[] = {
        {1000, "opened small: 2, fwrite failed: Unknown Errno, temporary missing"},
        {justPast, "opened small: 2, fflush failed, temporary missing"},
    };
    std::string const small = recording(1);
    for (Case const& c : cases) {
        std::string const path = recording(c.frames);
        std::string const result = WithFileSizeLimit(kLimit, [&] {
            std::string text = "opened small: " + std::to_string(Open(small)->getPacketCount());
            try {
                Open(path);
                text += ", opened large";
            } catch (Lang::Exception const& e) {
                text += std::string(", ") + e.what();
            }
            return text + ", temporary " + Describe(temporary);
        });
        EXPECT_EQ(result, c.expected) << c.frames << " frames";
    }
}

// A recording whose compressed frames would inflate past 16 times its size
// and 1 MiB: the frames past that budget are stored whole, each with a
// warning, and one more warning ends the conversion.
TEST_F(Recordings, CompressedFramesInflateWithinTheRecordingsBudget)
{
    // Three frames, each of 2,000 marked responses of 1,000 bytes (2 MB),
    // compressed to a few kilobytes.
    Bytes response(1000, 0x5A);
    response[0] = 0x4B;
    Bytes const one = Marked(response);
    Bytes marked;
    for (int i = 0; i < 2000; ++i)
        marked.insert(marked.end(), one.begin(), one.end());
    Bytes const frame = Compressed(kZlib, kMarked, Zlib(marked));
    Bytes const recording = HdlcEncode(frame) + HdlcEncode(frame) + HdlcEncode(frame);
    unsigned long long const budget = 16 * recording.size() + 1048576;
    ASSERT_LT(budget, marked.size()) << "one frame spends the budget";

    Rc::Pointer<File> const file = Open(Write("bomb.vmdl", recording));
    // The header, the first frame's responses, then the two frames whole.
    ASSERT_EQ(file->getPacketCount(), 1u + 2000 + 2);
    EXPECT_EQ(RecordBytes(file->getPacket(2000)), LogRecord(0x1FF0, 0, response));
    EXPECT_EQ(RecordBytes(file->getPacket(2001)), LogRecord(0x1FF0, 0, frame));
    std::string const spent = "1|VMDL Conversion|Too many compressed frames|Frame with command code 155 stored "
                              "unconverted: the conversion's " +
                              std::to_string(budget) + " decompressed bytes are spent";
    EXPECT_EQ(publisher.messages,
              (Lines{spent, spent,
                     "1|VMDL Conversion|Decompression budget reached|The compressed frames of the " +
                         std::to_string(recording.size()) + "-byte recording reached " + std::to_string(budget) +
                         " decompressed bytes; the compressed frames after that were stored unconverted"}));
}

TEST_F(Recordings, AppendsToARecordingChangeNothing)
{
    Rc::Pointer<File> const file = Open(Write("one.vmdl", HdlcEncode(LogResponse(SampleItems()[0]))));
    Bytes const record = LogRecord(0x412F, 1, Hex("AA"));
    Rc::Pointer<Diag::Log::FileImpl> const impl = file->getImpl();
    auto const* header = reinterpret_cast<Diag::Log::Record const*>(record.data());
    impl->appendPacket(header, System::Time::DateTime(), 1, 2);
    impl->appendPacket(header, record.data() + 12, System::Time::DateTime(), 1, 2);
    impl->appendItem(Diag::CommandDirection::Response, static_cast<Diag::CommandId::Enum>(0x4B), record.data(),
                     record.size(), System::Time::DateTime(), 1, 2);
    EXPECT_EQ(impl->getPacketCount(), 2u);
    EXPECT_EQ(file->getPacketCount(), 2u);
}

// VMDL2: the header's data type picks the framing; its length where the
// frames begin.
TEST_F(Recordings, Vmdl2HeadersPickTheFramingAndTheFirstFrame)
{
    std::vector<Bytes> const items = SampleItems();
    Bytes const hdlc = HdlcEncode(LogResponse(items[0])) + HdlcEncode(LogResponse(items[2]));
    Bytes const unframed = UnframedFrame(LogResponse(items[0])) + UnframedFrame(LogResponse(items[2]));
    std::vector<Bytes> const both = {items[0], items[2]};
    Bytes pastTheEnd = Vmdl2Header(6, 1, 1) + hdlc;
    PutLE32(pastTheEnd.data(), static_cast<u32>(pastTheEnd.size() + 1));
    struct Row
    {
        char const* name;
        Bytes content;
        std::vector<Bytes> items;
    };
    Row const rows[] = {
        {"type 1, H 6", Vmdl2Header(6, 1, 1) + hdlc, both},
        {"type 1, H 16", Vmdl2Header(16, 7, 1) + hdlc, both},
        {"type 0, H 6", Vmdl2Header(6, 1, 0) + unframed, both},
        {"type 2, H 16", Vmdl2Header(16, 1, 2) + unframed, both},
        // HDLC frames read as unframed ones: no 7E 01 start, nothing found.
        {"type 0 over HDLC frames", Vmdl2Header(6, 1, 0) + Hex("7E") + hdlc, {}},
        // H past the end of the file.
        {"H past the end", pastTheEnd, {}},
        // Too short for the header: H is FFFF0A06.
        {"2 bytes", Hex("06 0A"), {}},
    };
    for (Row const& row : rows) {
        Rc::Pointer<File> const file = Open(Write("rec.vmdl2", row.content));
        EXPECT_EQ(Items(file), row.items) << row.name;
    }
    EXPECT_TRUE(publisher.messages.empty());
}

TEST(Vmdl2FileHeader, ReadsItsFieldsAndKeepsWhatAShortFileLacks)
{
    TempDir dir;
    struct Row
    {
        Bytes content;
        unsigned int length;
        unsigned version;
        unsigned dataType;
    };
    Row const rows[] = {
        {Hex("10 00 00 00 03 01 AA BB"), 16, 3, 1},
        {Hex("06 00 00 00 02 02"), 6, 2, 2},
        {Hex("06 0A"), 0xFFFF0A06, 1, 0},
        {Hex("08 00 00 00 05"), 8, 5, 0},
        {{}, 0xFFFFFFFF, 1, 0},
    };
    for (Row const& row : rows) {
        std::string const path = dir.File("h.vmdl2");
        ASSERT_TRUE(PutFile(path, std::string(row.content.begin(), row.content.end())));
        Diag::Log::Vmdl2FileHeader const header{System::Path(path.c_str())};
        EXPECT_EQ(header.getLength(), row.length) << ToHex(row.content);
        EXPECT_EQ(header.getVersion(), row.version);
        EXPECT_EQ(header.getDataType(), row.dataType);
        EXPECT_EQ(header.isHdlcEncoded(), row.dataType == 1);
    }
}

TEST(Vmdl2FileHeader, ThePayloadStreamCountsSeeksFromTheBeginningFromH)
{
    TempDir dir;
    std::string const path = dir.File("s.vmdl2");
    Bytes const content = Vmdl2Header(16, 1, 1) + Hex("A0 A1 A2 A3 A4");
    ASSERT_TRUE(PutFile(path, std::string(content.begin(), content.end())));
    Diag::Log::Vmdl2FileHeader const header{System::Path(path.c_str())};
    Rc::Pointer<System::Io::BasicStream<unsigned char>> const stream = header.getFilePayload();
    unsigned char byte = 0;
    // Standing at the first frame.
    ASSERT_EQ(stream->read(&byte, 1), 1u);
    EXPECT_EQ(byte, 0xA0);
    EXPECT_EQ(stream->seek(0, SeekFrom::Begin), 16u);
    EXPECT_EQ(stream->seek(3, SeekFrom::Begin), 19u);
    ASSERT_EQ(stream->read(&byte, 1), 1u);
    EXPECT_EQ(byte, 0xA3);
    EXPECT_EQ(stream->seek(0, SeekFrom::Current), 20u);
    EXPECT_EQ(stream->seek(0, SeekFrom::End), content.size());
    EXPECT_EQ(stream->seek(-2, SeekFrom::End), content.size() - 2);
}

} // namespace
