// Pointers to one object copied and dropped on several threads at once:
// exactly one release sees 0, finalises and destroys.
#include "Mem/RefCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 20;
constexpr int kCopies = 500;

class Shared : public Rc::IRefCountEx
{
public:
    Shared(std::atomic<int>& finalized, std::atomic<int>& destroyed) : mFinalized(finalized), mDestroyed(destroyed) {}
    void initialize() override {}
    void finalize() override { ++mFinalized; }
    virtual ~Shared() { ++mDestroyed; }

private:
    std::atomic<int>& mFinalized;
    std::atomic<int>& mDestroyed;
};

TEST(RefCountConcurrency, CopiesOnManyThreadsDestroyOnce)
{
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<int> finalized{0};
        std::atomic<int> destroyed{0};
        std::vector<std::thread> threads;
        {
            Rc::Pointer<Shared> origin;
            origin.create(finalized, destroyed);
            for (int t = 0; t < kThreads; ++t)
                // Each thread gets its own copy and lets it go whenever it
                // finishes: any of them, or this one, may hold the last.
                threads.emplace_back([mine = origin] {
                    std::vector<Rc::Pointer<Shared>> copies;
                    for (int i = 0; i < kCopies; ++i) {
                        copies.push_back(mine);
                        if (i % 3 == 0)
                            copies.pop_back();
                    }
                });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(finalized.load(), 1) << "round " << round;
        EXPECT_EQ(destroyed.load(), 1) << "round " << round;
    }
}

} // namespace
