// What the two formats of back-to-back log records, DLF and VLF, share
// through their common base, seen from outside: every throw site keeps the
// location text of its own format (source name, line and operation), for
// each operation that reaches it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "Diag/Log/DlfFileImpl.h"
#include "Diag/Log/VlfFileImpl.h"
#include "Support/Bytes.h"
#include "Support/LangThrown.h"
#include "Support/LogRecords.h"
#include "Support/RecordingProgress.h"
#include "Support/TempDir.h"

namespace {

using Diag::Log::FileImpl;
using System::Io::FileAccessMode;

typedef Rc::Pointer<FileImpl> (*Opener)(System::Path const&, FileAccessMode const&,
                                        Mem::CheckedPointer<App::ProgressReporter>);

struct Format
{
    char const* source;
    Opener open;
    // A stored record: VLF puts its 12 bytes of ids and PC time in front.
    Bytes (*stored)(Bytes const& record);
    // The lines of the throw sites.
    int closedLine;
    int readOnlyLine;
    int rangeLine;
};

Bytes AsDlf(Bytes const& record)
{
    return record;
}

Bytes AsVlf(Bytes const& record)
{
    return Bytes(12, 0) + record;
}

Format const kDlf = {"Diag/Log/DlfFileImpl", &Diag::Log::DlfFileImpl::open, &AsDlf, 45, 50, 171};
Format const kVlf = {"Diag/Log/VlfFileImpl", &Diag::Log::VlfFileImpl::open, &AsVlf, 29, 174, 133};

Rc::Pointer<FileImpl> OpenWith(Format const& format, TempDir& dir, Bytes const& content)
{
    std::string const path = dir.File("log");
    WriteFileBytes(path, content);
    return format.open(System::Path(path.c_str()), FileAccessMode::Read, nullptr);
}

TEST(RecordFileTest, ThrowSitesKeepTheLocationsOfTheirFormat)
{
    Bytes const record = LogRecord(0x412F, 1, {0x01, 0x02});
    auto const appendPacket = [&](FileImpl& file) {
        file.appendPacket(AsRecord(record), System::Time::DateTime(), 255, 255);
    };
    // A response through the response writer, which appends its record.
    auto const appendItem = [](FileImpl& file) {
        unsigned char const payload[] = {0x12, 0x00};
        file.appendItem(Diag::CommandDirection::Response, static_cast<Diag::CommandId::Enum>(0x4B), payload,
                        sizeof payload, System::Time::DateTime(), 255, 255);
    };
    // Every file holds one record and is opened for reading; a closed one
    // is closed first.
    enum Site { Closed, ReadOnly, Range };
    struct Row
    {
        Site site;
        char const* call;
        std::function<void(FileImpl&)> run;
        char const* function; // in the location text
        char const* what;
    };
    Row const rows[] = {
        // site    call              run                                      function          what (a part)
        {Closed,   "getPacketCount", [](FileImpl& f) { f.getPacketCount(); }, "getPacketCount", "File is closed"},
        {Closed,   "getItemCount",   [](FileImpl& f) { f.getItemCount(); },   "getPacketCount", "File is closed"},
        {Closed,   "getPacket",      [](FileImpl& f) { f.getPacket(0); },     "getPacket",      "File is closed"},
        {Closed,   "getItem",        [](FileImpl& f) { f.getItem(0); },       "getPacket",      "File is closed"},
        {Closed,   "appendPacket",   appendPacket,                            "appendPacket",   "File is closed"},
        {Closed,   "appendItem",     appendItem,                              "appendPacket",   "File is closed"},
        {ReadOnly, "appendPacket",   appendPacket,                            "appendPacket",   "for reading only"},
        {ReadOnly, "appendItem",     appendItem,                              "appendPacket",   "for reading only"},
        {Range,    "getPacket(1)",   [](FileImpl& f) { f.getPacket(1); },     "getPacket",      "nPacket"},
        {Range,    "getItem(1)",     [](FileImpl& f) { f.getItem(1); },       "getPacket",      "nPacket"},
    };
    for (Format const& format : {kDlf, kVlf}) {
        for (Row const& row : rows) {
            SCOPED_TRACE(std::string(format.source) + " " + row.call);
            TempDir dir;
            Rc::Pointer<FileImpl> const file = OpenWith(format, dir, format.stored(record));
            if (row.site == Closed)
                file->close();
            int const line = row.site == Closed ? format.closedLine
                             : row.site == ReadOnly ? format.readOnlyLine
                                                    : format.rangeLine;
            LangThrown const thrown = CatchLang([&] { row.run(*file); });
            EXPECT_EQ(thrown.where, std::string(format.source) + "(" + std::to_string(line) + ") : " + row.function);
            EXPECT_NE(thrown.what.find(row.what), std::string::npos) << thrown.what;
        }
    }
}

// A DLF record of length 0 fails the open there; in VLF the same header is
// a record too small, which ends the records quietly.
TEST(RecordFileTest, ZeroLengthFailsOnlyTheDlfOpen)
{
    Bytes const good = LogRecord(0x412F, 1, {0x01});
    Bytes const zero = BadLogRecord(0, 0x412F, 1, {0x01});
    TempDir dir;
    LangThrown const dlf = CatchLang([&] { OpenWith(kDlf, dir, good + zero); });
    EXPECT_EQ(dlf.where, "Diag/Log/DlfFileImpl(129) : doAttach");
    EXPECT_EQ(dlf.what, "Packet with length of zero at index 1; cannot continue parsing");
    Rc::Pointer<FileImpl> vlf;
    EXPECT_EQ(CatchLang([&] { vlf = OpenWith(kVlf, dir, AsVlf(good) + AsVlf(zero)); }).where, "");
    ASSERT_TRUE(vlf);
    EXPECT_EQ(vlf->getPacketCount(), 1u);
}


// The records of a log, read once at the open: in place from a mapping of
// the file (no progress reporter) or through the stream (one given), with
// the same packets either way.
Bytes RecordsOf(Format const& format, std::uint64_t seed, unsigned long long size)
{
    Bytes out;
    for (std::uint64_t n = 0; out.size() < size; ++n) {
        const std::size_t length = static_cast<std::size_t>((n * 2654435761u + seed) % 3000);
        Bytes const record = format.stored(LogRecord(0x11EB, n + 1, Bytes(length, static_cast<std::uint8_t>(n))));
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

// Every packet's record bytes, or what fetching it threw.
std::vector<std::string> PacketsOf(Rc::Pointer<FileImpl> const& file)
{
    std::vector<std::string> out;
    for (unsigned long long n = 0; n < file->getPacketCount(); ++n) {
        LangThrown const thrown = CatchLang([&] {
            Diag::Log::Record const* record = file->getPacket(n)->getRecord();
            unsigned char const* bytes = reinterpret_cast<unsigned char const*>(record);
            out.push_back(std::string(bytes, bytes + std::max<unsigned long long>(record->getLength(), 12)));
        });
        if (!thrown.where.empty())
            out.push_back(thrown.where + " " + thrown.what);
    }
    return out;
}

Rc::Pointer<FileImpl> OpenRead(Format const& format, std::string const& path, bool withProgress)
{
    RecordingProgress progress;
    return format.open(System::Path(path.c_str()), FileAccessMode::Read,
                       withProgress ? Mem::CheckedPointer<App::ProgressReporter>(&progress) : nullptr);
}

TEST(RecordFileTest, RecordsReadInPlaceAreThoseReadThroughTheStream)
{
    Bytes const event = LogRecord(0x1FFB, 0x10000, EventPayloadOf({EventOf(0x8101, 1, {}), EventOf(0x8102, 2, {})}));
    struct Row
    {
        char const* what;
        Bytes tail; // after 1.25 MiB of records, in the format's own form unless raw
        bool raw;
    };
    Row const rows[] = {
        {"records only", {}, false},
        {"a record past the end", BadLogRecord(400, 0x11EB, 9, Bytes(100, 1)), false},
        {"a partial header", Bytes(7, 0x33), true},
        {"an event report", event, false},
        {"a zero length, zeros after it", Bytes(40, 0), true},
    };
    for (Format const& format : {kDlf, kVlf}) {
        for (Row const& row : rows) {
            SCOPED_TRACE(std::string(format.source) + ", " + row.what);
            TempDir dir;
            std::string const path = dir.File("log");
            Bytes const content = RecordsOf(format, 17, 5 << 18) + (row.raw ? row.tail : format.stored(row.tail)) +
                                  RecordsOf(format, 3, 20000);
            ASSERT_TRUE(WriteFileBytes(path, content));
            auto read = [&](bool withProgress) {
                std::vector<std::string> packets;
                LangThrown const thrown =
                    CatchLang([&] { packets = PacketsOf(OpenRead(format, path, withProgress)); });
                if (!thrown.where.empty())
                    packets.push_back(thrown.where + " " + thrown.what);
                return packets;
            };
            std::vector<std::string> const inPlace = read(false);
            std::vector<std::string> const streamed = read(true);
            EXPECT_GE(inPlace.size(), 1u);
            EXPECT_TRUE(inPlace == streamed) << inPlace.size() << " " << streamed.size() << " "
                                             << (inPlace.empty() ? "" : inPlace.back().substr(0, 80));
        }
    }
}

// A log cut short after its open is read as before: packets within the
// cut whole, the bytes past it zero; no fault.
TEST(RecordFileTest, ALogCutAfterItsOpenReadsWhatTheFileStillHolds)
{
    for (Format const& format : {kDlf, kVlf}) {
        SCOPED_TRACE(format.source);
        TempDir dir;
        std::string const path = dir.File("log");
        Bytes const content = RecordsOf(format, 5, 3 << 19);
        ASSERT_TRUE(WriteFileBytes(path, content));
        Rc::Pointer<FileImpl> const file = OpenRead(format, path, false);
        unsigned long long const cut = content.size() / 2 + 1;
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(cut)), 0);
        std::vector<std::string> const packets = PacketsOf(file);
        ASSERT_EQ(packets.size(), file->getPacketCount());
        // Whole before the cut, nothing after it.
        unsigned long long at = 0;
        unsigned long long const head = format.stored({}).size();
        for (std::string const& packet : packets) {
            unsigned long long const length = static_cast<unsigned char>(content[at + head]) |
                                              static_cast<unsigned long long>(content[at + head + 1]) << 8;
            if (at + head + length <= cut) {
                EXPECT_EQ(packet, std::string(content.begin() + at + head, content.begin() + at + head + length));
            } else if (at >= cut) {
                EXPECT_EQ(packet, std::string(12, '\0'));
            }
            at += head + length;
        }
    }
}

} // namespace
