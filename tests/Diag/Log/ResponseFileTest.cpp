// The response-file conversion: frames read from recordings built by the
// tests' own HDLC encoder, the messages of bad frames (to the constructor's
// publisher and to the one given to convert), the progress calls, the
// attachment by extension, and converted files read back through the
// log-file facade.
#include "Diag/Log/ResponseFile.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ConversionRecorders.h"
#include "Diag/Log/File.h"
#include "Diag/Log/VlfFileImpl.h"
#include "FakeFileImpl.h"
#include "Lang/InsufficientBufferException.h"
#include "Lang/NullPointerException.h"
#include "RecordingFixtures.h"
#include "Support/Files.h"
#include "Support/LangThrown.h"
#include "Support/RecordingProgress.h"
#include "Support/RecordingStream.h"
#include "Support/TempDir.h"
#include "System/Net/Hdlc/Frame.h"

namespace {

using Diag::ResponseFile;
using System::Io::FileAccessMode;

typedef std::vector<std::string> Lines;

constexpr char kSummary[] = "1|Converting vmdl to isf|Invalid HDLC frame|One or more invalid HDLC frames were found "
                            "in the VMDL file.  These frames have been skipped";

std::string CrcWarning(unsigned long long n)
{
    std::string const text = "Frame " + std::to_string(n) + " failed CRC check";
    return "1|" + text + "|" + text + "|Diag/ResponseFile(307) : processFrame";
}

Rc::Pointer<System::Io::BasicStream<unsigned char>> Recording(Bytes const& bytes)
{
    Rc::Pointer<RecordingStream> stream;
    stream.create(bytes);
    return stream;
}

// A new, empty VLF file in the directory, behind its facade.
Rc::Pointer<Diag::Log::File> NewVlf(TempDir const& dir)
{
    System::Path const path(dir.File("target.vlf").c_str());
    return Diag::Log::File::attach(Diag::Log::VlfFileImpl::open(path, FileAccessMode::ReadWrite, nullptr), nullptr);
}

// The DIAG time stamp of every packet made from a frame: the zero PC time.
unsigned long long ZeroStamp()
{
    return Diag::Log::TimeStamp::fromDateTime(System::Time::DateTime(), Diag::Log::Mode::Mode2).getValue();
}

Bytes RecordBytes(Rc::Pointer<Diag::Log::Packet> const& packet)
{
    unsigned char const* const p = reinterpret_cast<unsigned char const*>(packet->getRecord());
    return Bytes(p, p + packet->getLength());
}

// Converts the recording into a new VLF file without the header; what the
// two publishers and the progress reporter received.
struct Conversion
{
    ReportingPublisher own;   // the constructor's
    ReportingPublisher given; // convert's
    RecordingProgress progress;
    unsigned long long packets = 0;

    Conversion(Bytes const& recording, bool hdlc, bool ownPublisher = true)
    {
        TempDir dir;
        ResponseFile responseFile(Lang::String("Tool"), 1, 2, Lang::String("v1"), {}, {},
                                  ownPublisher ? &own : nullptr);
        responseFile.attach(Recording(recording), hdlc);
        Rc::Pointer<Diag::Log::File> const file = NewVlf(dir);
        responseFile.convert(file, false, &given, &progress);
        packets = file->getPacketCount();
    }
};

TEST(ResponseFile, FailedChecksumsWarnThroughTheConstructorsPublisherOnly)
{
    Bytes const recording = BadFcsFrame(Hex("4B 01 02")) + BadFcsFrame(Hex("4B 03"));
    Conversion const withOwn(recording, true);
    EXPECT_EQ(withOwn.own.messages, (Lines{CrcWarning(0), CrcWarning(1)}));
    // A failed check is not an invalid frame: no summary.
    EXPECT_TRUE(withOwn.given.messages.empty());
    EXPECT_EQ(withOwn.packets, 0u);
    // Without a publisher of its own the frames go without a word.
    Conversion const withoutOwn(recording, true, false);
    EXPECT_TRUE(withoutOwn.own.messages.empty());
    EXPECT_TRUE(withoutOwn.given.messages.empty());
}

TEST(ResponseFile, OversizeFramesAreNotCountedAndGetOneSummary)
{
    // 17409 unescaped bytes arrive as an empty frame.
    Bytes const recording = HdlcFrameOfSize(17409, 0x11) + BadFcsFrame(Hex("4B")) + HdlcFrameOfSize(17409, 0x22) +
                            BadFcsFrame(Hex("4B"));
    Conversion const conversion(recording, true);
    EXPECT_EQ(conversion.own.messages, (Lines{CrcWarning(0), CrcWarning(1)}));
    EXPECT_EQ(conversion.given.messages, (Lines{kSummary}));
    // One advance per frame delivered, against the recording's bytes / 8.
    EXPECT_EQ(conversion.progress.calls,
              (Lines{"range 0 " + std::to_string(recording.size() / 8), "text Reading...%p%", "start", "advance 1",
                     "advance 1", "advance 1", "advance 1", "finish"}));
}

TEST(ResponseFile, AnEmptyRecordingOnlyRunsTheProgress)
{
    Conversion const conversion({}, true);
    EXPECT_EQ(conversion.progress.calls, (Lines{"range 0 0", "text Reading...%p%", "start", "finish"}));
    EXPECT_TRUE(conversion.own.messages.empty());
    EXPECT_TRUE(conversion.given.messages.empty());
}

TEST(ResponseFile, IncompleteAndRejectedFramesAtTheEndAreDroppedSilently)
{
    // HDLC: the last frame lacks its closing flag.
    Bytes hdlc = BadFcsFrame(Hex("4B 01")) + BadFcsFrame(Hex("4B 02"));
    hdlc.pop_back();
    EXPECT_EQ(Conversion(hdlc, true).own.messages, (Lines{CrcWarning(0)}));
    // Unframed: a frame of version 2 ends the reading, without a message.
    Conversion const unframed(UnframedFrame(Hex("4B 01"), 2) + UnframedFrame(Hex("4B 02")), false);
    EXPECT_TRUE(unframed.own.messages.empty());
    EXPECT_TRUE(unframed.given.messages.empty());
    EXPECT_EQ(unframed.progress.calls.size(), 4u); // no advance
}

TEST(ResponseFile, ProcessFrameReportsAnEmptyFrame)
{
    ReportingPublisher own;
    ResponseFile responseFile(Lang::String("Tool"), 1, 2, Lang::String("v1"), {}, {}, &own);
    Rc::Pointer<System::Net::Hdlc::Frame> frame;
    frame.create(nullptr, 0);
    TempDir dir;
    responseFile.processFrame(NewVlf(dir), frame);
    EXPECT_EQ(own.messages, (Lines{"1|Frame 0 is Empty|Frame 0 is Empty|Diag/ResponseFile(323) : processFrame"}));
}

TEST(ResponseFile, OpenAttachesByTheExactExtension)
{
    TempDir dir;
    ReportingPublisher given;
    // Nothing attached: convert throws for the missing frame stream.
    ResponseFile responseFile;
    std::string const upper = dir.File("upper.VMDL");
    ASSERT_TRUE(PutFile(upper, ""));
    responseFile.open(System::Path(upper.c_str()));
    EXPECT_TRUE(CatchLang([&] { responseFile.convert(NewVlf(dir), false, &given, nullptr); })
                    .Is<Lang::NullPointerException>());
    // A missing recording.
    std::string const missing = dir.File("missing.vmdl");
    LangThrown const thrown = CatchLang([&] { responseFile.open(System::Path(missing.c_str())); });
    EXPECT_EQ(thrown.what, "File: " + missing + " does not exist.");
    // "vmdl" and "vmdl2" recordings, each with one frame whose FCS fails.
    std::string const vmdl = dir.File("one.vmdl");
    std::string const vmdl2 = dir.File("two.vmdl2");
    Bytes const frame = BadFcsFrame(Hex("4B 01"));
    Bytes const content2 = Vmdl2Header(8, 1, 1) + frame;
    ASSERT_TRUE(PutFile(vmdl, std::string(frame.begin(), frame.end())));
    ASSERT_TRUE(PutFile(vmdl2, std::string(content2.begin(), content2.end())));
    for (std::string const& path : {vmdl, vmdl2}) {
        ReportingPublisher own;
        ResponseFile opened(Lang::String(), 0, 0, Lang::String(), {}, {}, &own);
        opened.open(System::Path(path.c_str()));
        opened.convert(NewVlf(dir), false, &given, nullptr);
        EXPECT_EQ(own.messages, (Lines{CrcWarning(0)})) << path;
    }
}

// The conversion end to end: a target file of each writable format made
// by convert, read back through the facade.
TEST(ResponseFile, ConvertedFilesHoldTheHeaderAndOnePacketPerFrame)
{
    Bytes const first = LogRecord(0x412F, 7, Hex("01 7E 02 7D"));
    Bytes const second = Hex("4B 12 34 00");
    Bytes const recording = HdlcEncode(LogResponse(first)) + HdlcEncode(second);
    struct Row
    {
        ResponseFile::CreateFileType type;
        char const* name;
    };
    for (Row const& row : {Row{ResponseFile::CreateVlf, "out.vlf"}, Row{ResponseFile::CreateDlf, "out.dlf"}}) {
        TempDir dir;
        ReportingPublisher own, given;
        RecordingProgress progress;
        ResponseFile responseFile(Lang::String("Tool"), 1, 2, Lang::String("v1"), {}, {}, &own);
        responseFile.attach(Recording(recording), true);
        System::Path const path(dir.File(row.name).c_str());
        responseFile.convert(row.type, path, &given, &progress).get()->close();
        Rc::Pointer<Diag::Log::File> const file = Diag::Log::File::open(
            path, FileAccessMode::Read, Lang::String(), 0, 0, Lang::String(), {}, {}, nullptr, nullptr);
        ASSERT_EQ(file->getPacketCount(), 3u) << row.name;
        Rc::Pointer<Diag::Log::Packet> const header = file->getPacket(0);
        std::string const annotation = "Vellicor Memory-Device Log converted by Tool";
        EXPECT_EQ(header->getLogId(), 0x1FFC);
        EXPECT_EQ(std::string(header->getPayload(), header->getEndPayload()), annotation);
        EXPECT_EQ(RecordBytes(file->getPacket(1)), first);
        // Any other response: whole, under 0x1FF0, with a zero time stamp.
        EXPECT_EQ(RecordBytes(file->getPacket(2)), LogRecord(0x1FF0, ZeroStamp(), second));
        EXPECT_TRUE(own.messages.empty());
        EXPECT_TRUE(given.messages.empty());
    }
}

// A target whose appends throw what its kind says.
class ThrowingFileImpl : public FakeFileImpl
{
public:
    ThrowingFileImpl(FakeLog& log, std::vector<std::string> const& throws) : FakeFileImpl(log), m_throws(throws) {}

    using FakeFileImpl::appendPacket;
    void appendPacket(Diag::Log::Record const* record, unsigned char const* payload,
                      System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                      unsigned short processorId) override
    {
        std::string const kind = m_next < m_throws.size() ? m_throws[m_next] : "none";
        ++m_next;
        if (kind == "std")
            throw std::runtime_error("disk full");
        if (kind == "int")
            throw 7;
        FakeFileImpl::appendPacket(record, payload, pcTime, subscriptionId, processorId);
    }

private:
    std::vector<std::string> m_throws;
    std::size_t m_next = 0;
};

TEST(ResponseFile, FramesWhoseWritingThrowsAreReportedAndNotCounted)
{
    FakeLog log;
    Rc::Pointer<ThrowingFileImpl> impl;
    impl.create(log, std::vector<std::string>{"std", "int"});
    Rc::Pointer<Diag::Log::File> const file = Diag::Log::File::attach(impl, nullptr);
    // A standard exception, an unknown one, a log response too short for
    // its item (the writer's own Lang exception), then a failed check.
    Bytes const recording = HdlcEncode(Hex("4B 01")) + HdlcEncode(Hex("4B 02")) + HdlcEncode(Hex("10 00 0C")) +
                            BadFcsFrame(Hex("4B 03")) + HdlcEncode(Hex("4B 04"));
    ReportingPublisher own, given;
    ResponseFile responseFile(Lang::String("Tool"), 1, 2, Lang::String("v1"), {}, {}, &own);
    responseFile.attach(Recording(recording), true);
    responseFile.convert(file, false, &given, nullptr);
    std::string const caught = "|Caught at: Diag/ResponseFile(235) : convert";
    ASSERT_EQ(given.messages.size(), 4u);
    EXPECT_EQ(given.messages[0], "2|Unknown Location|disk full" + caught);
    EXPECT_EQ(given.messages[1], "2|Unknown Location|Unknown Exception" + caught);
    EXPECT_EQ(given.messages[2].substr(0, 2), "2|");
    EXPECT_EQ(given.messages[2].substr(given.messages[2].size() - caught.size()), caught);
    EXPECT_EQ(given.messages[3], kSummary);
    // The three frames that threw are not counted.
    EXPECT_EQ(own.messages, (Lines{CrcWarning(0)}));
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(Bytes(log.records[0].begin(), log.records[0].end()), LogRecord(0x1FF0, ZeroStamp(), Hex("4B 04")));
}

} // namespace
