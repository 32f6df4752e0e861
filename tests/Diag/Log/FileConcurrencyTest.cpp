#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Diag/Log/File.h"
#include "Diag/Log/IsfFileImpl.h"
#include "FakeFileImpl.h"
#include "Support/ISFReader.h"
#include "Support/TempDir.h"

namespace {

// One thread reads while another closes: every call sees the file open or
// closed, never an implementation being dropped under it.
TEST(LogFileConcurrencyTest, CloseWhileAnotherThreadReads)
{
    for (int round = 0; round < 20; ++round) {
        FakeLog log;
        log.records = {MakeRecord(12, 1, 0), MakeRecord(12, 2, 6)};
        Rc::Pointer<Diag::Log::File> const file = Diag::Log::File::attach(MakeFake(log), nullptr);
        std::atomic<bool> started(false);
        int closedSeen = 0;
        std::thread reader([&] {
            started = true;
            for (int i = 0; i < 2000; ++i) {
                try {
                    if (file->getPacketCount() == 2)
                        file->getTimeStamp(i % 2);
                    file->getImpl();
                } catch (Lang::Exception const& e) {
                    if (std::string(e.what()) == "File is closed")
                        ++closedSeen;
                    else
                        throw;
                }
            }
        });
        while (!started)
            std::this_thread::yield();
        file->close();
        reader.join();
        EXPECT_EQ(file->getPacketCount(), 0u);
        EXPECT_TRUE(log.deleted);
        EXPECT_LE(closedSeen, 2000);
    }
}

// Threads appending to one ISF file straight through the implementation,
// whose own lock serialises them, also across a block boundary and the
// flushes it brings: every item arrives whole, each thread's in its order.
TEST(LogFileConcurrencyTest, IsfAppendsFromSeveralThreads)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 2500;
    TempDir dir;
    std::string const path = dir.File("threads.isf");
    Rc::Pointer<Diag::Log::FileImpl> const file = Diag::Log::IsfFileImpl::open(
        System::Path(path.c_str()), "", 0, 0, "", System::Io::FileAccessMode::ReadWrite);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&file, t] {
            for (int i = 0; i < kEach; ++i) {
                unsigned char const payload[] = {static_cast<unsigned char>(t), static_cast<unsigned char>(i),
                                                 static_cast<unsigned char>(i >> 8)};
                file->appendItem(Diag::CommandDirection::Response, static_cast<Diag::CommandId::Enum>(0x7C),
                                 payload, sizeof payload, System::Time::DateTime::fromTicks(i * 10000ll), 255, 255);
                if (i % 1000 == 0)
                    dynamic_cast<Diag::Log::IsfFileImpl&>(*file).flush();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    file->close();

    ISFFile const isf = ReadISF(path);
    ASSERT_EQ(isf.error, "");
    ASSERT_EQ(isf.items.size(), static_cast<std::size_t>(kThreads * kEach));
    std::vector<int> next(kThreads, 0);
    for (ISFItem const& item : isf.items) {
        ASSERT_EQ(item.bytes.size(), 4u);
        int const t = item.bytes[1];
        ASSERT_LT(t, kThreads);
        EXPECT_EQ(item.bytes[2] | item.bytes[3] << 8, next[t]++);
    }
}

// Threads reading the packets of one ISF file through the implementation,
// some letting each packet go before the next (so the file makes its last
// packet again) and some keeping one while they read on: every packet is
// its own item's record, and a packet kept stays as it was.
TEST(LogFileConcurrencyTest, IsfPacketsReadFromSeveralThreads)
{
    constexpr int kThreads = 4;
    constexpr unsigned kItems = 3000;
    TempDir dir;
    std::string const path = dir.File("readers.isf");
    {
        Rc::Pointer<Diag::Log::FileImpl> const file = Diag::Log::IsfFileImpl::open(
            System::Path(path.c_str()), "", 0, 0, "", System::Io::FileAccessMode::ReadWrite);
        for (unsigned i = 0; i < kItems; ++i) {
            std::vector<unsigned char> payload(1 + i % 300, static_cast<unsigned char>(i));
            payload[0] = static_cast<unsigned char>(i >> 8);
            file->appendItem(Diag::CommandDirection::Response, static_cast<Diag::CommandId::Enum>(0x7C),
                             payload.data(), payload.size(), System::Time::DateTime(), 255, 255);
        }
        file->close();
    }
    Rc::Pointer<Diag::Log::FileImpl> const file =
        Diag::Log::IsfFileImpl::open(System::Path(path.c_str()), "", 0, 0, "", System::Io::FileAccessMode::Read);
    // Header, command code, then the payload of item i.
    auto const holds = [](Diag::Log::PacketImpl const& packet, unsigned i) {
        Diag::Log::Record const* const record = packet.getRecord();
        unsigned char const* const payload = reinterpret_cast<unsigned char const*>(record) + 13;
        unsigned const length = 1 + i % 300;
        if (record->getLength() != 13 + length || payload[0] != static_cast<unsigned char>(i >> 8))
            return false;
        for (unsigned k = 1; k < length; ++k)
            if (payload[k] != static_cast<unsigned char>(i))
                return false;
        return true;
    };
    std::atomic<int> wrong(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            Rc::Pointer<Diag::Log::PacketImpl> kept;
            unsigned keptIndex = 0;
            for (unsigned n = 0; n < kItems; ++n) {
                unsigned const i = (n * 7 + static_cast<unsigned>(t) * 1000) % kItems;
                if (!holds(*file->getPacket(i), i))
                    ++wrong;
                if (t % 2 == 1 && n % 50 == 0) {
                    if (kept && !holds(*kept, keptIndex))
                        ++wrong;
                    kept = file->getPacket(i);
                    keptIndex = i;
                }
            }
            if (kept && !holds(*kept, keptIndex))
                ++wrong;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
