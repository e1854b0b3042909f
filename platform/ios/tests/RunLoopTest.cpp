// platform/ios/tests/RunLoopTest.cpp: a run loop's turns, its stop from
// another thread, and the cases in which it cannot run.
#include "platform/ios/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(RunLoop, TurnsWhenWokenUntilStoppedFromAnotherThread)
{
    RunLoop loop;
    std::atomic<int> turns { 0 };
    // Starts as true, so only a nested run() that was refused can turn it false.
    bool nestedRan = true;
    loop.attach([&] {
        if (turns.fetch_add(1) == 0)
            nestedRan = loop.run();
    });
    std::thread stopper([&] {
        loop.wake();
        // Several wakes may be merged into one turn, so the thread keeps waking until a second
        // turn is counted and only then stops the loop.
        while (turns.load() < 2)
            loop.wake();
        loop.stop();
    });
    EXPECT_TRUE(loop.run());
    stopper.join();
    EXPECT_GE(turns.load(), 2);
    EXPECT_FALSE(nestedRan) << "a loop that already runs cannot run again";
}

TEST(RunLoop, CannotRunWithoutAPlayerAndAnEarlyStopEndsItAtOnce)
{
    RunLoop empty;
    EXPECT_FALSE(empty.run());
    RunLoop loop;
    int turns = 0;
    loop.attach([&] { ++turns; });
    // A stop made before run() is remembered: the run still succeeds, but without a turn.
    loop.stop();
    EXPECT_TRUE(loop.run());
    EXPECT_EQ(turns, 0);
}
