// platform/ios/tests/MainRunLoopTest.cpp: the order of a turn's work, work
// added during a turn waiting for the next, timers that repeat and stop,
// and posts from other threads.
#include "platform/ios/MainRunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

TEST(MainRunLoop, ATurnRunsPostsThenDueTimersThenDisplayLinks)
{
    MainRunLoop loop;
    std::string order;
    loop.addDisplayLink([&] { order += 'L'; });
    loop.schedule(5, [&] { order += 'B'; });
    loop.schedule(0, [&] {
        order += 'A';
        // Scheduled inside a turn: the next turn, even with no delay.
        loop.schedule(0, [&] { order += 'N'; });
        loop.post([&] { order += 'Q'; });
    });
    loop.post([&] { order += 'P'; });
    loop.runTurn(10);
    EXPECT_EQ(order, "PABL");
    order.clear();
    loop.runTurn(10, false);
    EXPECT_EQ(order, "QN") << "no refresh: no display link";
}

TEST(MainRunLoop, RepeatingTimersKeepTheirGridUntilInvalidated)
{
    MainRunLoop loop;
    int fired = 0;
    const MainRunLoop::TimerId id = loop.schedule(
        250, [&] { ++fired; }, 250);
    loop.runTurn(249);
    EXPECT_EQ(fired, 0);
    loop.runTurn(260);
    loop.runTurn(499);
    EXPECT_EQ(fired, 1);
    // A late turn fires it once.
    loop.runTurn(1300);
    EXPECT_EQ(fired, 2);
    loop.runTurn(1500);
    EXPECT_EQ(fired, 3);
    EXPECT_TRUE(loop.isValid(id));
    loop.invalidate(id);
    loop.invalidate(id);
    loop.runTurn(5000);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(loop.hasPending());
}

TEST(MainRunLoop, ATimerMayStopItselfAndPostsComeFromAnyThread)
{
    MainRunLoop loop;
    int fired = 0;
    MainRunLoop::TimerId id = 0;
    id = loop.schedule(
        0,
        [&] {
            ++fired;
            loop.invalidate(id);
        },
        10);
    int posted = 0;
    std::thread other([&] {
        for (int i = 0; i < 50; ++i)
            loop.post([&] { ++posted; });
    });
    other.join();
    loop.runTurn(0);
    loop.runTurn(100);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(posted, 50);
}
