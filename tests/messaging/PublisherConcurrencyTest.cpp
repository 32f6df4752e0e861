// Senders on several threads: every message is delivered once, by one loop
// at a time, while subscriptions change.
#include <gtest/gtest.h>

#include <thread>

#include "PublisherSupport.h"

namespace {

struct Counter
{
    // Only one delivery loop runs at a time, so no atomic is needed.
    int count = 0;
    void onMessage(App::Message*) { ++count; }
};

TEST(MessagePublisherConcurrency, EveryMessageOnceFromFourThreads)
{
    constexpr int kThreads = 4;
    constexpr int kMessages = 2000;
    App::MessagePublisher publisher;
    Counter counter;
    Counter other;
    Subscribe(publisher, Publisher::Delegate(&counter, &Counter::onMessage));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kMessages; ++i) {
                Send(publisher, "m");
                if (t == 0 && i % 100 == 0) {
                    Subscribe(publisher, Publisher::Delegate(&other, &Counter::onMessage));
                    Unsubscribe(publisher, Publisher::Delegate(&other, &Counter::onMessage));
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // A send that finds a loop running leaves its message to that loop,
    // which looks at the queue once more before it ends: nothing is left.
    EXPECT_EQ(counter.count, kThreads * kMessages);
}

} // namespace
