#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Diag/Log/File.h"
#include "FakeFileImpl.h"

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

} // namespace
