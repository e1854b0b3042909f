// runtime/gc/tests/GCPolicyTest.cpp: budgets and allowances, load factors,
// the marking rate, the modes and the statistics lines.
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/platform/MonotonicClock.h"
#include "runtime/gc/tests/GCFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>

namespace VHgc {
namespace {

class GCPolicyTest : public GCFixture { };

// With the defaults, the first budget is 60 % of the 1 MB allowance:
// marking starts once 629,145 bytes have been allocated, and the final
// pause comes once the rest of the allowance, handed out as slice budgets,
// is spent too.
TEST_F(GCPolicyTest, IncrementalCycleFollowsTheAllowance)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    EXPECT_DOUBLE_EQ(g->policy().fixedShare(), 0.6);
    // The constructor's one 8-byte object already drew on the budget.
    EXPECT_EQ(g->policy().budget(), 629145 - 8);
    EXPECT_DOUBLE_EQ(g->policy().remainingAllowance(), 1048576.0 - 629145.0);

    uint64_t drawn = 8;
    while (!g->isMarking()) {
        g->alloc(16, 0);
        drawn += 16;
    }
    EXPECT_GT(drawn, 629145u);
    EXPECT_LE(drawn - 16, 629145u);

    int64_t largestSliceBudget = 0;
    while (g->sweepCount() == 0) {
        ASSERT_FALSE(g->policy().mustFinish() && g->policy().budget() < 0);
        largestSliceBudget = std::max(largestSliceBudget, g->policy().sliceStartBudget());
        g->alloc(16, 0);
        drawn += 16;
    }
    EXPECT_GT(drawn, 1048576u) << "the final pause waits for the whole allowance";
    EXPECT_LT(drawn, 1048576u + uint64_t(largestSliceBudget) + 32)
        << "and comes with the first step after it";
    EXPECT_GT(g->policy().phaseCount(GCPolicy::kSliceKind), 0u);
}

// A step of the sweep after the pause earns the share of a marking slice's
// budget that its time is of the quantum, never more than the allowance has
// left, and the remaining allowance pays for it: allowance left plus budget
// left falls by exactly what the program allocated, whatever the step hands
// out.
TEST_F(GCPolicyTest, SweepStepsGrantTheirShareOfASliceOutOfTheAllowance)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    const double slice
        = GCPolicy::kTimeQuantum * GCPolicy::kInitialMarkingRate * (2.5 - 1.0) * (1.0 - 0.6) / 2.5;
    const double ticksPerQuantum = GCPolicy::kTimeQuantum * double(tvmplus::monotonicTicksPerSecond());
    // The first allowance: a budget of 629,145 bytes, 419,431 left.
    const struct {
        double quanta; // the step's time
        uint64_t allocated; // by the program before the step
        double budget; // granted
    } cases[] = {
        { 0, 0, 1 }, // nothing done earns a byte: the next allocation asks again
        { 0.25, 1000, slice * 0.25 }, { 0.5, 0, slice * 0.5 }, { 1, 100, slice },
        { 3, 0, slice }, // a long step earns no more than a slice
        { 1, 700000, slice }, // the budget overdrawn, the allowance not yet
        { 1, 1000000, 1048576 - 1000000 }, // what the allowance has left
        { 1, 1100000, 1 }, // the allowance spent
    };
    for (const auto& c : cases) {
        // A policy of its own, driven by hand: the GC's would move with the
        // GC's own allocations. It keeps the first rate estimate and L1.
        GCPolicy policy(g, heap(), withMode(GCMode::Incremental));
        policy.drawBudget(c.allocated);
        policy.grantSweepSliceBudget(uint64_t(c.quanta * ticksPerQuantum));
        EXPECT_NEAR(double(policy.budget()), std::floor(c.budget), 1.0)
            << c.quanta << " quanta, " << c.allocated << " allocated";
        EXPECT_EQ(policy.sliceStartBudget(), int64_t(std::floor(slice)))
            << "the next step's length is measured against a whole slice";
        EXPECT_DOUBLE_EQ(
            policy.remainingAllowance() + double(policy.budget()), 1048576.0 - double(c.allocated))
            << c.quanta << " quanta, " << c.allocated << " allocated";
    }
}

// From one pause to the next the program allocates the cycle's allowance,
// and at most one slice's budget more, however many steps the sweep took
// after the pause (visits, releases, lazy sweeps before marking). Every
// eighth object stays live, so blocks are released, visited and lazily swept.
TEST_F(GCPolicyTest, FromPauseToPauseTheProgramAllocatesTheAllowance)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    RootSlots<512> roots(g);
    uint64_t drawn = 0;
    uint64_t drawnAtPause = 0;
    double allowance = 0; // of the cycle since the last pause, once known
    int64_t largestSliceBudget = 0;
    uint32_t sweeps = g->sweepCount();
    int cycles = 0;
    for (size_t i = 0; cycles < 6; ++i) {
        ASSERT_LT(i, size_t(1) << 26) << "no cycle ends";
        void* object = g->alloc(64, 0);
        drawn += 64;
        if (i % 8 == 0)
            roots.slots[(i / 8) % 512] = object;
        largestSliceBudget = std::max(largestSliceBudget, g->policy().sliceStartBudget());
        if (allowance == 0 && sweeps > 0 && !g->sweepContinues())
            allowance = g->policy().allowance();
        if (g->sweepCount() == sweeps)
            continue;
        // The allocation that set off this pause belongs to the cycle it
        // ends; each step may be overdrawn by one allocation.
        if (allowance > 0) {
            EXPECT_LE(double(drawn - drawnAtPause), allowance + double(largestSliceBudget) + 8 * 64)
                << "cycle " << cycles;
            ++cycles;
        }
        sweeps = g->sweepCount();
        drawnAtPause = drawn;
        allowance = 0;
        largestSliceBudget = 0;
    }
}

TEST_F(GCPolicyTest, NonIncrementalBudgetIsTheWholeAllowance)
{
    GC* g = makeGC(nonIncremental());
    EXPECT_EQ(g->policy().budget(), 1048576 - 8);
    uint64_t drawn = 8;
    while (g->sweepCount() == 0) {
        g->alloc(64, 0);
        drawn += 64;
    }
    EXPECT_GT(drawn, 1048576u);
    EXPECT_LE(drawn - 64, 1048576u);
}

TEST(GCPolicyBandTest, LoadFactorBandsFollowTheLiveSize)
{
    const GCHeapSettings settings;
    const struct {
        double megabytes;
        double factor;
    } cases[] = { { 0, 2.5 }, { 9.99, 2.5 }, { 10, 2.0 }, { 24.99, 2.0 }, { 25, 1.75 }, { 75, 1.25 },
        { 299.9, 1.2 }, { 300, 1.125 }, { 1e9, 1.125 } };
    for (const auto& c : cases)
        EXPECT_EQ(
            GCPolicy::bandLoadFactor(c.megabytes * 1048576.0, settings.loadFactors, settings.loadBounds),
            c.factor)
            << c.megabytes << " MB";
}

TEST(GCPolicyRateTest, MarkingRateHasAFloor)
{
    const uint64_t second = 1000000000;
    EXPECT_EQ(GCPolicy::markingRateFor(0, second, second, 5e7), 10485760.0) << "nothing marked yet";
    EXPECT_EQ(GCPolicy::markingRateFor(1000, second, second, 5e7), 10485760.0);
    EXPECT_EQ(GCPolicy::markingRateFor(200000000, second, second, 5e7), 2e8);
    EXPECT_EQ(GCPolicy::markingRateFor(200000000, 0, second, 5e7), 5e7)
        << "no time measured: keep the old rate";
}

TEST_F(GCPolicyTest, FreshCollectorStartsFromTheEstimatedRate)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    EXPECT_EQ(g->policy().markingRate(), 104857600.0);
    EXPECT_EQ(g->policy().loadFactor(), 2.5);
}

TEST_F(GCPolicyTest, GreedyModeCollectsAtEveryAllocation)
{
    GC* g = makeGC(withMode(GCMode::Greedy));
    EXPECT_EQ(g->policy().budget(), GCPolicy::kGreedyBudget);
    const uint32_t before = g->sweepCount();
    for (int i = 1; i <= 5; ++i) {
        g->alloc(32, AllocHasPointers);
        EXPECT_EQ(g->sweepCount(), before + uint32_t(i));
        EXPECT_EQ(g->policy().budget(), GCPolicy::kGreedyBudget);
    }
    g->alloc(10000, 0);
    EXPECT_EQ(g->sweepCount(), before + 6);
    EXPECT_EQ(g->allocatorFor(sizeClassIndex(32), AllocHasPointers).quickListLength(), 0u)
        << "greedy mode keeps no quick list";
}

TEST_F(GCPolicyTest, NoCollectionModeNeverCollects)
{
    GC* g = makeGC(withMode(GCMode::NoCollection));
    for (int i = 0; i < 3000; ++i)
        g->alloc(1968, 0);
    g->collect(false, true);
    EXPECT_EQ(g->sweepCount(), 0u);
    EXPECT_FALSE(g->isMarking());
}

// An on-demand collection (phase 9) keeps the larger of the new and the
// previous live size for the next allowance; a final one takes the new.
TEST_F(GCPolicyTest, OnDemandCollectionKeepsTheLargerLiveSize)
{
    GC* g = makeGC();
    RootSlots<20> roots(g);
    for (void*& slot : roots.slots)
        slot = g->alloc(100000, 0);
    collectWithoutStack();
    const double bigLive = g->policy().liveSize();
    EXPECT_GT(bigLive, 2000000.0);

    for (void*& slot : roots.slots)
        slot = nullptr;
    g->collect(false, false);
    EXPECT_EQ(g->policy().liveSize(), bigLive);
    collectWithoutStack();
    EXPECT_LT(g->policy().liveSize(), 100000.0);
}

TEST_F(GCPolicyTest, MemstatsPrintsTheMarkAndSweepLines)
{
    GCHeapSettings settings = defaultSettings();
    bool malformed = false;
    ASSERT_TRUE(settings.parseOption("-memstats", malformed, nullptr));
    ASSERT_FALSE(malformed);
    GC* g = makeGC(withMode(GCMode::Incremental), settings);
    RootSlots<1> roots(g);
    roots.slots[0] = g->alloc(100000, AllocHasPointers); // pushed, so the first slice has work

    testing::internal::CaptureStdout();
    g->startIncrementalMark();
    g->finishIncrementalMark(false, true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out,
        testing::ContainsRegex("\\[mem\\] mark\\(1\\) [0-9]+ objects \\([0-9]+ kb [0-9]+ mb/s\\) in "
                               "[0-9]+\\.[0-9][0-9] millis \\([0-9]+\\.[0-9]{4} s\\)\n"));
    EXPECT_THAT(out, testing::HasSubstr("[mem] sweep-start\n"));
    EXPECT_THAT(out,
        testing::ContainsRegex("\\[mem\\] sweep\\(1\\) reclaimed [0-9]+ whole pages \\([0-9]+ kb\\) "
                               "in [0-9]+\\.[0-9][0-9] millis"));
}

TEST_F(GCPolicyTest, WithoutMemstatsNothingIsPrinted)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    testing::internal::CaptureStdout();
    g->collect(false, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
} // namespace VHgc
