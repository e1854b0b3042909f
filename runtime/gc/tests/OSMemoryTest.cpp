// runtime/gc/tests/OSMemoryTest.cpp
#include "runtime/gc/os/HeapLog.h"
#include "runtime/gc/os/OSMemory.h"
#include "runtime/gc/os/RegionHint.h"
#include "runtime/gc/os/ThreadPrimitives.h"
#include "runtime/gc/os/ThreadStack.h"
#include "runtime/vm/platform/MonotonicClock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>

namespace VHgc {
namespace {

constexpr size_t kPage = 4096;

TEST(OSMemoryTest, ReserveCommitDecommitRelease)
{
    char* region = static_cast<char*>(reservePages(nullptr, 16 * kPage));
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(commitPages(region, 16 * kPage));
    for (size_t i = 0; i < 16 * kPage; i += 512)
        EXPECT_EQ(region[i], 0) << "fresh pages read as zero";
    std::memset(region, 0xAB, 16 * kPage);
    ASSERT_TRUE(decommitPages(region + 4 * kPage, 8 * kPage));
    ASSERT_TRUE(commitPages(region + 4 * kPage, 8 * kPage));
    EXPECT_EQ(uint8_t(region[3 * kPage]), 0xAB) << "pages outside the range keep their bytes";
    EXPECT_EQ(region[4 * kPage], 0) << "recommitted pages read as zero";
    EXPECT_EQ(region[12 * kPage - 1], 0);
    EXPECT_TRUE(releasePages(region, 16 * kPage));
}

TEST(OSMemoryTest, ExactReservationOverAnOccupiedRangeGivesNullAndMapsNothing)
{
    char* occupied = static_cast<char*>(reservePages(nullptr, 4 * kPage));
    ASSERT_NE(occupied, nullptr);
    ASSERT_TRUE(commitPages(occupied, 4 * kPage));
    occupied[kPage] = 42;
    EXPECT_EQ(reservePages(occupied + kPage, 2 * kPage), nullptr);
    EXPECT_EQ(occupied[kPage], 42) << "the existing mapping was not replaced";

    // A free exact range is granted exactly there.
    char* free = static_cast<char*>(reservePages(nullptr, 8 * kPage));
    ASSERT_NE(free, nullptr);
    ASSERT_TRUE(releasePages(free, 8 * kPage));
    EXPECT_EQ(reservePages(free, 8 * kPage), free);
    EXPECT_TRUE(releasePages(free, 8 * kPage));
    EXPECT_TRUE(releasePages(occupied, 4 * kPage));
}

TEST(OSMemoryTest, RegionHintsArePageAlignedInsideTheWindow)
{
    std::set<uintptr_t> seen;
    for (int i = 0; i < 1000; ++i) {
        const uintptr_t hint = nextRegionHint();
        EXPECT_EQ(hint % kPage, 0u);
        EXPECT_GE(hint, kRegionHintBase);
        EXPECT_LT(hint, kRegionHintBase + kRegionHintSpan);
        seen.insert(hint);
    }
    EXPECT_GT(seen.size(), 990u) << "hints are spread over the window";
}

TEST(OSMemoryTest, SmallFastRandomIsDeterministicPerSeed)
{
    SmallFastRandom a, b, c;
    a.seed(1234);
    b.seed(1234);
    c.seed(1235);
    const uint32_t first = a.next();
    EXPECT_EQ(first, b.next());
    EXPECT_NE(first, c.next());
}

TEST(OSMemoryTest, PageSizeFollowsPlatformInitialisation)
{
    EXPECT_EQ(pageSize(), 4096u);
    tvmplus::platformResetForTesting();
    EXPECT_EQ(pageSize(), 0u);
    tvmplus::platformStartupInit();
    EXPECT_EQ(pageSize(), 4096u);
}

TEST(OSMemoryTest, StackBaseLiesAboveLocals)
{
    int local = 0;
    const uintptr_t base = threadStackBase();
    EXPECT_GT(base, uintptr_t(&local));
    std::thread other([&] {
        int otherLocal = 0;
        EXPECT_GT(threadStackBase(), uintptr_t(&otherLocal));
        EXPECT_NE(threadStackBase(), base);
    });
    other.join();
}

TEST(OSMemoryTest, PrivateResidentPagesCountsTouchedMemory)
{
    EXPECT_GT(privateResidentPages(), 0u);
}

TEST(HeapLogTest, LongTextIsCutNotSplit)
{
    std::string text(2000, 'x');
    testing::internal::CaptureStdout();
    heapLog("%s", text.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, std::string(1023, 'x'));
}

TEST(ThreadPrimitivesTest, TimedWaitTimesOutOrAnswersASignal)
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t condition = PTHREAD_COND_INITIALIZER;

    pthread_mutex_lock(&mutex);
    EXPECT_TRUE(condWaitTimed(&condition, &mutex, 1500)) << "nobody signals: the time runs out";

    // The signalling thread can take the mutex only once the waiter waits.
    std::thread signaller([&] {
        pthread_mutex_lock(&mutex);
        condSignal(&condition);
        pthread_mutex_unlock(&mutex);
    });
    EXPECT_FALSE(condWaitTimed(&condition, &mutex, 60000));
    pthread_mutex_unlock(&mutex);
    signaller.join();
}

TEST(ThreadPrimitivesTest, KeysHoldPerThreadValues)
{
    TlsKey key;
    ASSERT_TRUE(tlsCreate(&key));
    int mine = 0;
    ASSERT_TRUE(tlsSet(key, &mine));
    std::thread other([&] { EXPECT_EQ(tlsGet(key), nullptr); });
    other.join();
    EXPECT_EQ(tlsGet(key), &mine);
    EXPECT_EQ(tlsDelete(key), 0);
}

} // namespace
} // namespace VHgc
