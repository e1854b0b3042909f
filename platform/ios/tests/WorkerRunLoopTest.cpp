// platform/ios/tests/WorkerRunLoopTest.cpp: a worker's run loop: its
// timer's turns, its turns when woken, its stop from another thread, and
// the cases in which it cannot run.
#include "platform/ios/WorkerRunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(WorkerRunLoop, TurnsWhenWokenUntilStoppedFromAnotherThread)
{
    WorkerRunLoop loop;
    std::atomic<int> turns { 0 };
    bool nestedRan = true;
    loop.setTarget([&] {
        if (turns.fetch_add(1) == 0)
            nestedRan = loop.run();
    });
    std::thread stopper([&] {
        loop.wake();
        while (turns.load() < 2)
            loop.wake();
        loop.stop();
    });
    EXPECT_TRUE(loop.run());
    stopper.join();
    EXPECT_GE(turns.load(), 2);
    EXPECT_FALSE(nestedRan) << "a loop that already runs cannot run again";
}

// Unwoken, the loop turns four times a second: the first turn on entry,
// turn k not before k quarters of a second (a loaded machine may only make
// them later).
TEST(WorkerRunLoop, TheTimerTurnsOnEntryAndThenEveryQuarterSecond)
{
    using Clock = std::chrono::steady_clock;
    WorkerRunLoop loop;
    std::vector<Clock::duration> at;
    const Clock::time_point start = Clock::now();
    loop.setTarget([&] {
        at.push_back(Clock::now() - start);
        if (at.size() == 4)
            loop.stop();
    });
    EXPECT_TRUE(loop.run());
    ASSERT_EQ(at.size(), 4u);
    EXPECT_LT(at[0], std::chrono::milliseconds(WorkerRunLoop::kIntervalMs))
        << "the first turn is due on entry";
    for (size_t k = 1; k < at.size(); ++k)
        EXPECT_GE(at[k], std::chrono::milliseconds(WorkerRunLoop::kIntervalMs * int(k))) << "turn " << k;
}

TEST(WorkerRunLoop, CannotRunWithoutAPlayerAndAnEarlyStopEndsItOnEntry)
{
    WorkerRunLoop empty;
    EXPECT_FALSE(empty.run());
    WorkerRunLoop loop;
    int turns = 0;
    loop.setTarget([&] { ++turns; });
    loop.stop();
    EXPECT_TRUE(loop.run());
    EXPECT_EQ(turns, 0) << "the stop wins over the timer's first turn";
}
