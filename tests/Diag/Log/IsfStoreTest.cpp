// Files written by the item store through its own interface, read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Diag/Log/IsfFileImpl.h"
#include "Diag/Log/IsfItemImpl.h"
#include "Support/Bytes.h"
#include "Support/TempDir.h"
#include "jni/ISFStore.h"
#include "jni/StoreTestSupport.h"

namespace {

constexpr unsigned long long kStartMs = 13'000'000'000'000ull;

Rc::Pointer<Diag::Log::FileImpl> OpenRead(std::string const& path)
{
    return Diag::Log::IsfFileImpl::open(System::Path(path.c_str()), "", 0, 0, "", System::Io::FileAccessMode::Read);
}

Bytes Whole(Rc::Pointer<Diag::Log::ItemImpl> const& item)
{
    auto const& view = dynamic_cast<Diag::Log::IsfItemImpl const&>(*item);
    return Bytes(view.getCommandPayload(), view.getEndPayload());
}

struct Written
{
    Bytes bytes; // as read back
    unsigned long long ms;
    Diag::CommandDirection::Enum direction;
};

class IsfStoreTest : public ::testing::Test
{
protected:
    void Write(u32 type, Bytes const& bytes, unsigned long long ms, Bytes readBack = {})
    {
        ASSERT_EQ(store.WriteItem(static_cast<eProtocolType>(type), static_cast<u32>(bytes.size()), bytes.data(),
                                  ms * kTicksPerMs + 4999),
                  kISFOk);
        written.push_back({readBack.empty() ? bytes : readBack, ms,
                           type == PROTOCOL_TO_TARGET ? Diag::CommandDirection::Request
                                                      : Diag::CommandDirection::Response});
    }

    // Items 1.. of the file as written (item 0 is the tool version).
    void ExpectItems(Rc::Pointer<Diag::Log::FileImpl> const& file, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            auto item = file->getItem(i + 1);
            EXPECT_EQ(Whole(item), written[i].bytes);
            EXPECT_EQ(item->getPcTime().toTimeSpan().toTicks(), static_cast<long long>(written[i].ms * kTicksPerMs));
            EXPECT_EQ(static_cast<Diag::CommandDirection::Enum>(item->getDirection()), written[i].direction);
        }
    }

    TempDir dir;
    cISFStore store;
    std::vector<Written> written;
};

TEST_F(IsfStoreTest, ReadsEveryItemTheStoreWrote)
{
    std::string const path = dir.File("store.isf");
    ASSERT_EQ(store.OpenNewFileStore(path), kISFOk);
    unsigned long long ms = kStartMs;
    Write(PROTOCOL_FROM_TARGET, LogPacket(0x1010, 40), ms += 1);
    Write(PROTOCOL_TO_TARGET, {0x4B, 0x09, 0x00, 0x00, 0x34, 0x12, 0x56}, ms += 300); // sets the subsystem hint
    Write(PROTOCOL_FROM_TARGET, LogPacket(0x412F, 60), ms += 70000);                 // carries the hint
    Write(PROTOCOL_TO_TARGET_KIND_7, {0x41, 0x42, 0x43}, ms += 5, {0xFD, 0x41, 0x42, 0x43});
    Write(PROTOCOL_FROM_TARGET, {0x4B, 0x12, 0x35, 0x00, 0x01}, ms += 1); // a health response, held
    Write(PROTOCOL_FROM_TARGET, {0x10, 0x00, 0x05}, ms += 1);             // a short log packet, kind 0
    for (unsigned i = 0; i < 8200; ++i)
        Write(PROTOCOL_FROM_TARGET, {0x01, static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8)},
              ms += i % 3);
    ASSERT_EQ(store.CloseFileStore(), kISFOk);

    // The WCDMA RRC item carries the subsystem hint as its auxiliary value,
    // which the reader skips.
    Bytes const raw = ReadFileBytes(path);
    ASSERT_EQ(raw[4 + 3 * 7] & 0x9F, 0x88);

    auto file = OpenRead(path);
    // The tool version first, then the items, then the held response again.
    ASSERT_EQ(file->getItemCount(), written.size() + 2);
    EXPECT_EQ(static_cast<Diag::CommandId::Enum>(file->getItem(0)->getCommandId()), 0x10);
    ExpectItems(file, written.size());
    EXPECT_EQ(Whole(file->getItem(written.size() + 1)), written[4].bytes);
}

TEST_F(IsfStoreTest, AFileCutBeforeCloseKeepsEveryCompleteItem)
{
    std::string const path = dir.File("cut.isf");
    ASSERT_EQ(store.OpenNewFileStore(path), kISFOk);
    for (unsigned i = 0; i < 8300; ++i) {
        Bytes item(5 + i % 7, static_cast<unsigned char>(i));
        item[0] = 0x01;
        Write(PROTOCOL_FROM_TARGET, item, kStartMs + i);
    }
    // The store writes every record and entry as it goes: the file as it
    // stands now is a file whose writer stopped.
    std::string const copy = dir.File("copy.isf");
    std::filesystem::copy_file(path, copy);
    ASSERT_EQ(store.CloseFileStore(), kISFOk);

    auto file = OpenRead(copy);
    ASSERT_EQ(file->getItemCount(), written.size() + 1);
    ExpectItems(file, written.size());

    // Cut inside the last record: that item is gone, the others stay.
    std::filesystem::resize_file(copy, std::filesystem::file_size(copy) - 1);
    auto cut = OpenRead(copy);
    ASSERT_EQ(cut->getItemCount(), written.size());
    ExpectItems(cut, written.size() - 1);
}

} // namespace

TEST_F(IsfStoreTest, TheToolVersionItemBecomesTheDiagVersionRecord)
{
    std::string const path = dir.File("version.isf");
    ASSERT_EQ(store.OpenNewFileStore(path), kISFOk);
    Write(PROTOCOL_FROM_TARGET, LogPacket(0x1010, 40), kStartMs);
    ASSERT_EQ(store.CloseFileStore(), kISFOk);

    auto file = OpenRead(path);
    Bytes const item = Whole(file->getItem(0));
    ASSERT_EQ(item.size(), 165u);
    auto packet = file->getPacket(0);
    Diag::Log::Record const* record = packet->getRecord();
    EXPECT_EQ(record->getLength(), 161);
    EXPECT_EQ(record->getLogId(), 0x1FFD);
    // The record is the item after its code byte and the response form's
    // zero byte and length, unchanged.
    auto const* start = reinterpret_cast<unsigned char const*>(record);
    EXPECT_EQ(Bytes(start, start + 161), Bytes(item.begin() + 4, item.end()));
    EXPECT_EQ(packet->getPcTime().toTimeSpan().toTicks(), file->getItem(0)->getPcTime().toTimeSpan().toTicks());
    // The log packet after it comes out as the record it carries.
    Bytes const logged = LogPacket(0x1010, 40);
    auto const logPacket = file->getPacket(1);
    auto const* next = reinterpret_cast<unsigned char const*>(logPacket->getRecord());
    EXPECT_EQ(Bytes(next, next + logged.size() - 4), Bytes(logged.begin() + 4, logged.end()));
}
