// runtime/gc/tests/OSMemoryTest.cpp
#include "runtime/gc/os/OSMemory.h"
#include "runtime/gc/os/HeapLog.h"
#include "runtime/gc/os/RegionHint.h"
#include "runtime/gc/os/ThreadPrimitives.h"
#include "runtime/gc/os/ThreadStack.h"
#include "runtime/gc/platform/MonotonicClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace VHgc {
namespace {

// Exercises the page, stack, logging and threading primitives against the running Linux kernel.
// The page tests follow one path: reserve address space, commit it, fill it with a non-zero
// pattern, apply the operation, then inspect bytes, residency and access rights before releasing
// the whole region. Residency comes from mincore and rights from /proc/self/maps, so the outcome
// is judged by the kernel's view and not just by return values. The threading tests hold a mutex
// while starting the signalling thread, which fixes the order of wait and signal.
constexpr size_t kPage = 4096;

#ifndef MADV_POPULATE_WRITE
// Lets the tests build with older headers. A kernel that doesn't know the advice rejects the call,
// and the tests then skip their residency check.
#define MADV_POPULATE_WRITE 23
#endif

// Pages of [start, start + pages * kPage) that hold memory now.
size_t residentPages(char* start, size_t pages)
{
    std::vector<unsigned char> status(pages);
    // A failed query gives the largest size_t, which matches no expected count, so the comparison
    // in the caller fails instead of passing by accident.
    if (mincore(start, pages * kPage, status.data()) != 0)
        return ~size_t(0);
    size_t resident = 0;
    // mincore fills one byte per page and defines only its lowest bit; the other bits must be
    // masked off.
    for (unsigned char page : status)
        resident += page & 1;
    return resident;
}

// The access rights of the mapping piece holding address, as the kernel
// lists them ("rw-p", "---p"), or "" when it holds none.
std::string protectionAt(const void* address)
{
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return "";
    std::string found;
    unsigned long long from = 0, to = 0;
    char rights[8] = {};
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        // The end address is exclusive, so an address on a boundary belongs to the following
        // piece. %7s leaves room for the terminator in the eight-byte buffer.
        if (std::sscanf(line, "%llx-%llx %7s", &from, &to, rights) == 3 && uintptr_t(address) >= from
            && uintptr_t(address) < to) {
            found = rights;
            break;
        }
    }
    std::fclose(maps);
    return found;
}

TEST(OSMemoryTest, ReserveCommitDecommitRelease)
{
    char* region = static_cast<char*>(reservePages(nullptr, 16 * kPage));
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(commitPages(region, 16 * kPage));
    for (size_t i = 0; i < 16 * kPage; i += 512)
        EXPECT_EQ(region[i], 0) << "fresh pages read as zero";
    std::memset(region, 0xAB, 16 * kPage);
    // Drops pages 4 to 11. The checks below look at both edges: page 3 must keep its pattern,
    // while the first byte of page 4 and the last byte of page 11 must be zero.
    ASSERT_TRUE(decommitPages(region + 4 * kPage, 8 * kPage));
    ASSERT_TRUE(commitPages(region + 4 * kPage, 8 * kPage));
    EXPECT_EQ(uint8_t(region[3 * kPage]), 0xAB) << "pages outside the range keep their bytes";
    EXPECT_EQ(region[4 * kPage], 0) << "recommitted pages read as zero";
    EXPECT_EQ(region[12 * kPage - 1], 0);
    EXPECT_TRUE(releasePages(region, 16 * kPage));
}

// A move never leaves its source unmapped, not even for a moment: another
// thread's mapping that landed in such a hole would be taken by the heap's
// own pages mapped back over it, and released with them later.
TEST(OSMemoryTest, AMoveLeavesNoHoleAnotherThreadCouldMapInto)
{
    constexpr size_t kMoved = 8;
    char* region = static_cast<char*>(reservePages(nullptr, 32 * kPage));
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(commitPages(region, 32 * kPage));
    std::atomic<bool> done { false };
    std::atomic<int> landed { 0 };
    std::thread other([&] {
        // Without MAP_FIXED the address is just a hint, so this thread can't overwrite the region
        // itself. Mappings placed elsewhere are unmapped at once, or the loop would pile them up;
        // one that lands stays and is counted.
        while (!done.load()) {
            // Asks for exactly the moved source; the system gives it only
            // when nothing is mapped there.
            void* got
                = mmap(region, kMoved * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (got == MAP_FAILED)
                continue;
            if (got == region)
                landed.fetch_add(1);
            else
                munmap(got, kMoved * kPage);
        }
    });
    // Repeats the move to give the race many chances and stops at the first landing. Pages 0 to 7
    // go to pages 16 to 23, so source and destination don't overlap.
    for (int i = 0; i < 5000 && landed.load() == 0; ++i)
        ASSERT_TRUE(movePages(region, region + 16 * kPage, kMoved * kPage));
    done.store(true);
    other.join();
    EXPECT_EQ(landed.load(), 0);
    EXPECT_EQ(protectionAt(region), "rw-p");
    EXPECT_TRUE(releasePages(region, 32 * kPage));
}

TEST(OSMemoryTest, MovedPagesKeepTheirBytesAndLeaveZeroPagesBehind)
{
    char* region = static_cast<char*>(reservePages(nullptr, 16 * kPage));
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(commitPages(region, 16 * kPage));
    // Page n is filled with n + 1, so no page starts as zero and a zero found later must come from
    // the move.
    for (size_t i = 0; i < 16 * kPage; ++i)
        region[i] = char(i / kPage + 1);
    // Pages 2..4 move over pages 9..11, inside the same mapping.
    ASSERT_TRUE(movePages(region + 2 * kPage, region + 9 * kPage, 3 * kPage));
    for (size_t page = 0; page < 16; ++page) {
        // Page 9 should hold what page 2 held: 9 - 7 + 1 = 3. The source pages 2 to 4 read as
        // zero, and the rest keep n + 1.
        const char expected = page >= 2 && page < 5 ? 0
            : page >= 9 && page < 12                ? char(page - 7 + 1)
                                                    : char(page + 1);
        for (size_t at = page * kPage; at < (page + 1) * kPage; at += 1024)
            ASSERT_EQ(region[at], expected) << "page " << page;
    }
    EXPECT_EQ(protectionAt(region + 2 * kPage), "rw-p");
    region[2 * kPage] = 7; // the left pages are usable
    EXPECT_TRUE(releasePages(region, 16 * kPage));
}

TEST(OSMemoryTest, DecommitGivesTheMemoryBackInPlace)
{
    char* region = static_cast<char*>(reservePages(nullptr, 16 * kPage));
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(commitPages(region, 16 * kPage));
    std::memset(region, 0xAB, 16 * kPage);
    // The baseline: memset touched all 16 pages, so a count of zero further down is the work of
    // the decommit and not of pages that were never present.
    ASSERT_EQ(residentPages(region, 16), 16u);

    ASSERT_TRUE(decommitPages(region + 4 * kPage, 8 * kPage));
    EXPECT_EQ(residentPages(region + 4 * kPage, 8), 0u);
    EXPECT_EQ(residentPages(region, 4), 4u);
    EXPECT_EQ(protectionAt(region + 4 * kPage), "---p") << "a bare reservation again";
    EXPECT_EQ(protectionAt(region), "rw-p");

    // Pages recommitted for use come with their memory, zeroed.
    ASSERT_TRUE(recommitPages(region + 4 * kPage, 8 * kPage));
    EXPECT_EQ(protectionAt(region + 4 * kPage), "rw-p");
    // Tries the advice on a page that is already present, merely to learn whether the kernel
    // supports it. The count has to come before the loop below, since reading a page can itself
    // bring it in.
    if (madvise(region, kPage, MADV_POPULATE_WRITE) == 0) { // kernels since 5.14
        EXPECT_EQ(residentPages(region + 4 * kPage, 8), 8u);
    }
    for (size_t i = 4 * kPage; i < 12 * kPage; i += 512)
        ASSERT_EQ(region[i], 0);
    EXPECT_TRUE(releasePages(region, 16 * kPage));
}

// Eight ranges of four pages, every other group of four pages between them
// kept: what a decommit pass hands over.
// A region handed out whole (large pages asked for): every page present at
// once, zero, writable, and the reservation around it untouched.
TEST(OSMemoryTest, ARegionCommittedWholeHoldsZeroPagesAtOnce)
{
    constexpr size_t kPages = 1200; // over two large pages wherever it lands
    char* region = static_cast<char*>(reservePages(nullptr, (kPages + 8) * kPage));
    ASSERT_NE(region, nullptr);
    // Leaves four reserved pages on either side of the committed range, so that a commit reaching
    // too far in either direction shows up in the access rights.
    char* start = region + 4 * kPage;
    ASSERT_TRUE(commitRegionPages(start, kPages * kPage));
    EXPECT_EQ(protectionAt(start), "rw-p");
    EXPECT_EQ(protectionAt(start + kPages * kPage - 1), "rw-p");
    EXPECT_EQ(protectionAt(region), "---p") << "only the range is committed";
    EXPECT_EQ(protectionAt(start + kPages * kPage), "---p");
    if (madvise(start, kPage, MADV_POPULATE_WRITE) == 0) { // kernels since 5.14
        EXPECT_EQ(residentPages(start, kPages), kPages);
    }
    for (size_t i = 0; i < kPages * kPage; i += 1024)
        ASSERT_EQ(start[i], 0) << "at " << i;
    std::memset(start, 0xAB, kPages * kPage);
    EXPECT_EQ(uint8_t(start[kPages * kPage - 1]), 0xAB);
    EXPECT_TRUE(releasePages(region, (kPages + 8) * kPage));
}

TEST(OSMemoryTest, RangesAreGivenBackTogetherAndOnlyThem)
{
    constexpr size_t kRanges = 8;
    char* region = static_cast<char*>(reservePages(nullptr, 2 * kRanges * 4 * kPage));
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(commitPages(region, 2 * kRanges * 4 * kPage));
    std::memset(region, 0xAB, 2 * kRanges * 4 * kPage);
    PageRange ranges[kRanges];
    // Takes the odd groups of four pages: range 0 starts at page 4, range 3 at page 28. Each range
    // thus has a kept group right before it.
    for (size_t i = 0; i < kRanges; ++i)
        ranges[i] = PageRange { region + (2 * i + 1) * 4 * kPage, 4 * kPage };

    EXPECT_EQ(decommitPageRanges(ranges, kRanges), kRanges);
    // Whether decommitted pages lose their access rights depends on this constant, but in both
    // cases their memory must be gone.
    const char* expected = kDecommitRevokesAccess ? "---p" : "rw-p";
    for (size_t i = 0; i < kRanges; ++i) {
        char* kept = region + 2 * i * 4 * kPage;
        char* given = kept + 4 * kPage;
        EXPECT_EQ(residentPages(given, 4), 0u) << "range " << i;
        EXPECT_EQ(protectionAt(given), expected) << "range " << i;
        EXPECT_EQ(uint8_t(kept[0]), 0xAB) << "kept pages keep their bytes";
        EXPECT_EQ(uint8_t(kept[4 * kPage - 1]), 0xAB);
    }
    // Commit comes before the reads because the range may have no access rights at this point.
    ASSERT_TRUE(commitPages(ranges[3].start, ranges[3].length));
    EXPECT_EQ(static_cast<char*>(ranges[3].start)[0], 0) << "recommitted pages read as zero";
    EXPECT_EQ(static_cast<char*>(ranges[3].start)[4 * kPage - 1], 0);
    EXPECT_TRUE(releasePages(region, 2 * kRanges * 4 * kPage));
}

// A range the kernel will not advise (locked pages) is dropped by a fresh
// mapping; one that cannot be dropped at all stops the count there.
TEST(OSMemoryTest, RangesTheAdviceRefusesFallBackOrStopTheCount)
{
    char* region = static_cast<char*>(reservePages(nullptr, 12 * kPage));
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(commitPages(region, 12 * kPage));
    std::memset(region, 0xAB, 12 * kPage);
    // Straight to the kernel: the address sanitizer makes mlock a no-op.
    if (syscall(SYS_mlock, region + 4 * kPage, 2 * kPage) != 0) {
        releasePages(region, 12 * kPage);
        GTEST_SKIP() << "pages cannot be locked here";
    }
    PageRange locked[]
        = { { region, 2 * kPage }, { region + 4 * kPage, 2 * kPage }, { region + 8 * kPage, 2 * kPage } };
    // All three ranges count as done, including the locked one in the middle, so the fallback
    // doesn't end the pass.
    EXPECT_EQ(decommitPageRanges(locked, 3), 3u);
    for (const PageRange& range : locked)
        EXPECT_EQ(residentPages(static_cast<char*>(range.start), 2), 0u);
    // Makes the whole region accessible again, which the reads here and the second memset need.
    // Page 6 lies between two ranges and must still hold the old pattern.
    ASSERT_TRUE(commitPages(region, 12 * kPage));
    EXPECT_EQ(region[4 * kPage], 0) << "the fresh mapping reads as zero";
    EXPECT_EQ(uint8_t(region[6 * kPage]), 0xAB);

    // A start off a page boundary can be neither advised nor mapped.
    std::memset(region, 0xCD, 12 * kPage);
    PageRange broken[]
        = { { region, kPage }, { region + 3 * kPage + 8, kPage }, { region + 8 * kPage, kPage } };
    // The result counts the ranges finished from the front: the first is dropped, the second
    // fails, the third isn't tried. A caller can therefore resume behind the failed one, as the
    // call with broken + 2 does.
    EXPECT_EQ(decommitPageRanges(broken, 3), 1u);
    EXPECT_EQ(residentPages(region, 1), 0u);
    EXPECT_EQ(uint8_t(region[8 * kPage]), 0xCD) << "ranges after the failed one wait for the caller";
    EXPECT_EQ(decommitPageRanges(broken + 2, 1), 1u);
    EXPECT_EQ(residentPages(region + 8 * kPage, 1), 0u);
    EXPECT_TRUE(releasePages(region, 12 * kPage));
}

TEST(OSMemoryTest, ExactReservationOverAnOccupiedRangeGivesNullAndMapsNothing)
{
    char* occupied = static_cast<char*>(reservePages(nullptr, 4 * kPage));
    ASSERT_NE(occupied, nullptr);
    ASSERT_TRUE(commitPages(occupied, 4 * kPage));
    occupied[kPage] = 42;
    // A non-null address is a demand, not a hint: with pages 1 and 2 taken, the answer is null and
    // not a region elsewhere.
    EXPECT_EQ(reservePages(occupied + kPage, 2 * kPage), nullptr);
    EXPECT_EQ(occupied[kPage], 42) << "the existing mapping was not replaced";

    // A free exact range is granted exactly there.
    char* free = static_cast<char*>(reservePages(nullptr, 8 * kPage));
    ASSERT_NE(free, nullptr);
    // Reserving and releasing first yields an address range that was just free, which the exact
    // request can then ask for.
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
    // Leaves room for a few repeated hints among the 1000, since random values may collide.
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
    // Restores the page size that the reset cleared; later tests in the same process would
    // otherwise see zero.
    tvmplus::platformStartupInit();
    EXPECT_EQ(pageSize(), 4096u);
}

TEST(OSMemoryTest, StackBaseLiesAboveLocals)
{
    int local = 0;
    const uintptr_t base = threadStackBase();
    EXPECT_GT(base, uintptr_t(&local));
    // The second thread must get the base of its own stack. The first thread's stack is still in
    // use meanwhile, so the two bases can't coincide.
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
    // Comparing the entire captured output shows that the remaining 977 characters were dropped,
    // not written in a second piece.
    EXPECT_EQ(out, std::string(1023, 'x'));
}

TEST(ThreadPrimitivesTest, TimedWaitTimesOutOrAnswersASignal)
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t condition = PTHREAD_COND_INITIALIZER;

    pthread_mutex_lock(&mutex);
    // True means timed out here, the reverse of waitCondition below, where true means woken.
    EXPECT_TRUE(condWaitTimed(&condition, &mutex, 1500)) << "nobody signals: the time runs out";

    // The signalling thread can take the mutex only once the waiter waits.
    std::thread signaller([&] {
        pthread_mutex_lock(&mutex);
        condSignal(&condition);
        pthread_mutex_unlock(&mutex);
    });
    // The mutex has been held since before the signaller started, and waiting releases it. The
    // signal therefore can't come before the wait and get lost.
    EXPECT_FALSE(condWaitTimed(&condition, &mutex, 60000));
    pthread_mutex_unlock(&mutex);
    signaller.join();
}

TEST(ThreadPrimitivesTest, WaitConditionAnswersFalseOnlyWhenTheTimeRanOut)
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t condition = PTHREAD_COND_INITIALIZER;
    pthread_mutex_lock(&mutex);
    // A zero timeout with no signaller must come back with false instead of blocking.
    EXPECT_FALSE(waitCondition(&condition, &mutex, 0)) << "nobody signals";
    for (const unsigned wait : { 60000u, kWaitForever }) {
        std::thread signaller([&] {
            pthread_mutex_lock(&mutex);
            signalCondition(&condition);
            pthread_mutex_unlock(&mutex);
        });
        EXPECT_TRUE(waitCondition(&condition, &mutex, wait));
        // Joining with the mutex held doesn't deadlock: after a signal the wait gets the mutex
        // back only once the signaller has unlocked it.
        signaller.join();
    }
    std::thread broadcaster([&] {
        pthread_mutex_lock(&mutex);
        broadcastCondition(&condition);
        pthread_mutex_unlock(&mutex);
    });
    EXPECT_TRUE(waitCondition(&condition, &mutex, kWaitForever));
    pthread_mutex_unlock(&mutex);
    broadcaster.join();
}

TEST(ThreadPrimitivesTest, KeysHoldPerThreadValues)
{
    TlsKey key;
    ASSERT_TRUE(tlsCreate(&key));
    int mine = 0;
    ASSERT_TRUE(tlsSet(key, &mine));
    // Runs after this thread has set its value, so null here shows that the value isn't shared
    // between threads.
    std::thread other([&] { EXPECT_EQ(tlsGet(key), nullptr); });
    other.join();
    EXPECT_EQ(tlsGet(key), &mine);
    // Zero means success for the delete, whereas create and set answer with a true value.
    EXPECT_EQ(tlsDelete(key), 0);
}

} // namespace
} // namespace VHgc
