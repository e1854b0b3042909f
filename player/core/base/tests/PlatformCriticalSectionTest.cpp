// player/core/base/tests/PlatformCriticalSectionTest.cpp: the recursive
// lock that an out-of-memory abort releases, and the thread-local key.
#include "player/core/base/PlatformCriticalSection.h"
#include "player/core/base/CriticalSectionLocker.h"
#include "player/core/base/TMutex.h"
#include "player/core/base/ThreadLocalKey.h"

#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GCHeap.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Whether another thread can take the lock now.
bool freeForOthers(PlatformCriticalSection& lock)
{
    // The lock is recursive, so a try from the calling thread would succeed even while it holds
    // the lock. Only a second thread can tell.
    bool taken = false;
    std::thread other([&] {
        taken = lock.tryRawLock();
        // Unlocked on the thread that took it, so the probe leaves the lock as it found it.
        if (taken)
            lock.rawUnlock();
    });
    // The join must come before the read of taken, which the other thread writes.
    other.join();
    return taken;
}

class PlatformCriticalSectionTest : public ::testing::Test {
protected:
    // Each test of this fixture gets its own heap, created before any EnterFrame and destroyed
    // afterwards. The hard limit is the largest size_t.
    void SetUp() override
    {
        VHgc::GCHeapSettings settings;
        settings.hardLimit = ~size_t(0);
        settings.softLimit = 0;
        ASSERT_NE(VHgc::GCHeap::create(settings), nullptr);
    }
    void TearDown() override { VHgc::GCHeap::destroy(); }
};

TEST_F(PlatformCriticalSectionTest, AbortReleasesEveryHoldLevel)
{
    // Declared outside the frame, so the lock outlives the abort and can be inspected afterwards.
    PlatformCriticalSection lock;
    // Starts true, so the false expected below must come from frame.run.
    bool completed = true;
    // Keeps whatever the abort prints out of the test's output.
    testing::internal::CaptureStdout();
    {
        VHgc::EnterFrame frame;
        completed = frame.run([&] {
            CriticalSectionLocker first(&lock);
            CriticalSectionLocker second(&lock);
            CriticalSectionLocker third(&lock);
            EXPECT_EQ(lock.holdCount(), 3u);
            EXPECT_EQ(lock.frame(), &frame);
            EXPECT_FALSE(freeForOthers(lock));
            // Control returns from frame.run with false instead of reaching the end of the lambda,
            // with all three levels still held at this point.
            VHgc::GCHeap::instance()->abortOutOfMemory();
        });
    }
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(completed);
    EXPECT_EQ(lock.holdCount(), 0u);
    EXPECT_EQ(lock.frame(), nullptr);
    // One level left over would make the other thread's try fail.
    EXPECT_TRUE(freeForOthers(lock)) << "three levels unlocked, the lockers unlocked nothing more";
}

TEST_F(PlatformCriticalSectionTest, CountedInsideAFrameOnly)
{
    PlatformCriticalSection lock;
    {
        // The section is locked here, but with no frame entered there is no hold count and no
        // frame recorded.
        CriticalSectionLocker outside(&lock);
        EXPECT_EQ(lock.holdCount(), 0u);
        EXPECT_EQ(lock.frame(), nullptr);
    }
    EXPECT_TRUE(freeForOthers(lock));
    {
        VHgc::EnterFrame frame;
        {
            CriticalSectionLocker a(&lock);
            {
                CriticalSectionLocker b(&lock);
                EXPECT_EQ(lock.holdCount(), 2u);
            }
            EXPECT_EQ(lock.holdCount(), 1u);
            // The frame stays recorded until the outermost counted hold ends; dropping from 2 to 1
            // must not clear it.
            EXPECT_EQ(lock.frame(), &frame);
        }
        EXPECT_EQ(lock.frame(), nullptr);
    }
    EXPECT_TRUE(freeForOthers(lock));
}

TEST(ThreadLocalKeyTest, ValuesArePerThread)
{
    ThreadLocalKey key;
    ASSERT_TRUE(key.isCreated());
    int value = 0;
    EXPECT_TRUE(key.set(&value));
    // Starts non-null, so the nullptr expected below proves that the other thread read its own
    // empty slot.
    void* seenByOther = &value;
    std::thread other([&] { seenByOther = key.get(); });
    other.join();
    EXPECT_EQ(key.get(), &value);
    EXPECT_EQ(seenByOther, nullptr);
}

TEST_F(PlatformCriticalSectionTest, AMutexIsHeldForItsScopesAndNests)
{
    TMutex mutex;
    {
        TMutex::Hold outer(mutex);
        {
            // A second hold on the same thread would deadlock if the mutex were not recursive.
            // Ending it gives up one level only.
            TMutex::Hold inner(mutex);
            EXPECT_FALSE(freeForOthers(mutex.section()));
        }
        EXPECT_FALSE(freeForOthers(mutex.section())) << "the outer hold remains";
    }
    EXPECT_TRUE(freeForOthers(mutex.section()));
}

} // namespace
