// The dispatch pointers of a fresh process: each tag's pointer is its thunk
// until the tag's first call and doDispatch from then on, also when the
// first calls arrive on many threads at once. Every test runs in a process
// of its own, so no operator has run before it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Variant/BinaryDispatch.h"

namespace {

using Lang::Atom;

template <template <class, class> class Op>
bool isThunk()
{
    return Lang::BinaryDispatch<Op>::dispatch.load() == &Lang::BinaryDispatch<Op>::thunk_doDispatch;
}

template <template <class, class> class Op>
bool isSwitched()
{
    return Lang::BinaryDispatch<Op>::dispatch.load() == &Lang::BinaryDispatch<Op>::doDispatch;
}

// The states of the thirteen pointers, in tag order: 'T' thunk, 'D'
// doDispatch, '?' anything else.
template <template <class, class> class Op>
char state()
{
    return isThunk<Op>() ? 'T' : isSwitched<Op>() ? 'D' : '?';
}

std::string states()
{
    using namespace Lang;
    return {state<Add>(),       state<Subtract>(),  state<Multiply>(), state<Divide>(), state<Modulus>(),
            state<ShiftRight>(), state<ShiftLeft>(), state<BinaryAnd>(), state<BinaryOr>(), state<BinaryXor>(),
            state<Equal>(),     state<Less>(),      state<Cast>()};
}

// One use of every tag; returns whether the comparisons came out as they
// must for Empty operands.
bool useEveryTag()
{
    Atom const a;
    Atom const b(false);
    bool ok = true;
    Atom const results[] = {a + b, a - b, a * b, a / b, a % b, a >> b, a << b, (a & b), (a | b), (a ^ b)};
    for (Atom const& result : results)
        ok = ok && result.getTypeCode() == Lang::Empty;
    ok = ok && a == b && !(a < b);
    (void)Atom(1).asBool(); // the cast to Bool
    return ok;
}

TEST(FirstDispatch, ThunkBeforeTheFirstCallDoDispatchAfter)
{
    EXPECT_EQ(states(), "TTTTTTTTTTTTT");
    Atom sum = Atom() + Atom();
    EXPECT_EQ(sum.getTypeCode(), Lang::Empty);
    EXPECT_EQ(states(), "DTTTTTTTTTTTT"); // only the tag that was used
    EXPECT_TRUE(useEveryTag());
    EXPECT_EQ(states(), "DDDDDDDDDDDDD");
    EXPECT_TRUE(useEveryTag()); // the same results through doDispatch
}

// Straight through the pointer before == was ever used: the same result.
TEST(FirstDispatch, EqualThroughThePointerBeforeAnyUse)
{
    ASSERT_TRUE(isThunk<Lang::Equal>());
    Atom result = Lang::BinaryDispatch<Lang::Equal>::dispatch.load()(Atom(), Atom());
    EXPECT_EQ(result.getTypeCode(), Lang::Bool);
    EXPECT_TRUE(result.asBool());
    EXPECT_TRUE(isSwitched<Lang::Equal>());
    EXPECT_TRUE(Atom() == Atom());
}

TEST(FirstDispatch, ConcurrentFirstCalls)
{
    ASSERT_EQ(states(), "TTTTTTTTTTTTT");
    constexpr int kThreads = 8;
    constexpr int kRounds = 50;
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // All threads start together so that their first calls meet.
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
            }
            for (int round = 0; round < kRounds; ++round)
                if (!useEveryTag())
                    failures.fetch_add(1);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(states(), "DDDDDDDDDDDDD");
}

} // namespace
