// player/core/base/tests/PlatformConditionTest.cpp: waiting on a condition
// with the recursive section held.
#include "player/core/base/PlatformCondition.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(PlatformConditionTest, TimedWaitWithoutSignalTimesOutHoldingTheSection)
{
    PlatformCriticalSection section;
    PlatformCondition condition;
    section.rawLock();
    EXPECT_FALSE(condition.wait(section, 20));
    // Held again on return: another thread cannot take it.
    bool taken = true;
    std::thread other([&] { taken = section.tryRawLock(); });
    other.join();
    EXPECT_FALSE(taken);
    section.rawUnlock();
}

// The waiter's flag is written under the section by another thread; the
// wait released the section, or the writer could never have taken it.
TEST(PlatformConditionTest, BroadcastWakesAWaiterThatReleasedTheSection)
{
    PlatformCriticalSection section;
    PlatformCondition condition;
    bool done = false;
    section.rawLock();
    std::thread writer([&] {
        section.rawLock();
        done = true;
        condition.broadcast();
        section.rawUnlock();
    });
    while (!done)
        condition.wait(section);
    section.rawUnlock();
    writer.join();
    EXPECT_TRUE(done);
}

} // namespace
