// runtime/gc/platform/tests/PlatformServicesTest.cpp
#include "runtime/gc/platform/PlatformServices.h"
#include "runtime/gc/platform/SpinLock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace tvmplus {
namespace {

TEST(PlatformServicesTest, RandomSourceFillsTheWholeBuffer)
{
    std::vector<uint8_t> buffer(4096, 0);
    ASSERT_TRUE(readRandomBytes(buffer.data(), buffer.size()));
    int nonZero = 0;
    for (uint8_t byte : buffer)
        nonZero += byte != 0;
    // A random byte is zero once in 256, so about 16 zeros are expected and 4080 bytes should
    // count. The bound leaves room for chance, yet a source that filled only half the buffer would
    // reach about 2040 and fail.
    EXPECT_GT(nonZero, 3800) << "4096 random bytes are almost all non-zero";
    EXPECT_TRUE(readRandomBytes(buffer.data(), 0));
}

TEST(PlatformServicesTest, GetenvGivesTextOrNull)
{
    setenv("VH_PLATFORM_TEST_VARIABLE", "value", 1);
    ASSERT_NE(platformGetenv("VH_PLATFORM_TEST_VARIABLE"), nullptr);
    EXPECT_STREQ(platformGetenv("VH_PLATFORM_TEST_VARIABLE"), "value");
    unsetenv("VH_PLATFORM_TEST_VARIABLE");
    // A variable that is not set must give null, which callers can tell from one set to empty
    // text.
    EXPECT_EQ(platformGetenv("VH_PLATFORM_TEST_VARIABLE"), nullptr);
}

struct SpillProbe {
    uintptr_t callerLocal = 0;
    uintptr_t position = 0;
    void* argumentSeen = nullptr;
};

TEST(PlatformServicesTest, SpilledRegistersPositionLiesBelowTheCaller)
{
    SpillProbe probe;
    // The probe lives in this test's frame, so its own address serves as a mark for the caller's
    // stack.
    probe.callerLocal = uintptr_t(&probe);
    // The lambda captures nothing; what it sees travels back through the argument pointer.
    runWithRegistersSpilled(
        [](void* position, void* argument) {
            SpillProbe* p = static_cast<SpillProbe*>(argument);
            p->position = uintptr_t(position);
            p->argumentSeen = argument;
        },
        &probe);
    EXPECT_EQ(probe.argumentSeen, &probe);
    EXPECT_EQ(probe.position % 8, 0u);
    EXPECT_LT(probe.position, probe.callerLocal) << "stacks grow down";
}

TEST(SpinLockTest, ReleasesOnlyWhenTheCallerHoldsIt)
{
    SpinLock lock;
    lock.lock();
    EXPECT_TRUE(lock.isHeldByCurrentThread());
    std::thread other([&] {
        EXPECT_FALSE(lock.isHeldByCurrentThread());
        EXPECT_FALSE(lock.tryLock());
        lock.unlockIfHeldByCurrentThread(); // must not open the lock
    });
    // The join comes before the next check, so the other thread's attempt to unlock is over when
    // the holder looks again.
    other.join();
    EXPECT_TRUE(lock.isHeldByCurrentThread());
    lock.unlockIfHeldByCurrentThread();
    EXPECT_FALSE(lock.isHeldByCurrentThread());
    // Not being the holder does not yet prove the lock open; taking it once more does.
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
}

TEST(SpinLockTest, KeepsThreadsApart)
{
    SpinLock lock;
    // A plain long on purpose: only the lock keeps two increments from overlapping. An overlap
    // would lose an update and leave the sum below 4 x 20000 = 80000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                SpinLockHolder hold(lock);
                ++counter;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
}

} // namespace
} // namespace tvmplus
