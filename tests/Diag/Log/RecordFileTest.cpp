// What the two formats of back-to-back log records, DLF and VLF, share
// through their common base, seen from outside: every throw site keeps the
// location text of its own format (source name, line and operation), for
// each operation that reaches it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Diag/Log/DlfFileImpl.h"
#include "Diag/Log/VlfFileImpl.h"
#include "Support/Bytes.h"
#include "Support/LangThrown.h"
#include "Support/LogRecords.h"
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

} // namespace
