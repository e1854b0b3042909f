// runtime/gc/tests/AllocationFaultRuns.h
//
// Runs a piece of work with allocation number n failing (AllocationFaults),
// each run on a heap of its own inside an entry frame, and reports how it
// ended. The work builds everything it needs (collector, core, ...) and
// owns it in locals, so that the abort's unwinding destroys it as a host's
// would. A run ends well when the work either completed (the failure was
// refused cleanly) or ended in the out-of-memory abort, and the heap's
// teardown found no FixedMalloc bytes still allocated; AddressSanitizer
// reports any crash, and its leak check any lost native memory.
//
// CI runs a spread sample of n (allocationFaultSample); VH_LONG_TESTS=1 runs
// every n up to the count the work makes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/gc/AllocationFaults.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GCHeap.h"

namespace VHgc {

struct AllocationFaultRun {
    bool completed = false; // the work returned
    bool aborted = false; // "error: out of memory" and back in the frame
    bool fired = false; // allocation n was reached
    uint64_t allocations = 0;
    size_t leakedBytes = 0; // FixedMalloc bytes still allocated at teardown
};

// One run of work with allocation n failing (0: none fails, only counts).
template <class Work> AllocationFaultRun runWithAllocationFault(uint64_t n, Work&& work)
{
    GCHeapSettings settings;
    settings.hardLimit = ~size_t(0); // the environment must not leak in
    settings.softLimit = 0;
    GCHeap* heap = GCHeap::create(settings);
    EXPECT_NE(heap, nullptr);
    heap->addClient(); // the heap stays for the teardown's count
    AllocationFaultRun run;
    testing::internal::CaptureStdout();
    {
        EnterFrame frame;
        AllocationFaults::arm(n);
        run.completed = frame.run(work);
        AllocationFaults::disarm();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    run.aborted = !run.completed && out.find("error: out of memory") != std::string::npos;
    run.fired = AllocationFaults::fired();
    run.allocations = AllocationFaults::count();
    heap->removeClient();
    run.leakedBytes = GCHeap::destroy();
    return run;
}

// The n to try for work that makes `count` allocations: every one with
// VH_LONG_TESTS=1, else the first few and an even spread up to count.
inline std::vector<uint64_t> allocationFaultSample(uint64_t count, uint64_t spread = 24)
{
    const char* longTests = std::getenv("VH_LONG_TESTS");
    std::vector<uint64_t> sample;
    if ((longTests && std::string(longTests) == "1") || count <= spread + 4) {
        for (uint64_t n = 1; n <= count; ++n)
            sample.push_back(n);
        return sample;
    }
    for (uint64_t n = 1; n <= 4; ++n)
        sample.push_back(n);
    for (uint64_t k = 1; k <= spread; ++k)
        sample.push_back(4 + k * (count - 4) / spread);
    return sample;
}

// Runs work once to count its allocations (it must complete), then with
// each n of the sample failing; every run must end well (see above).
// Returns the count.
template <class Work> uint64_t expectEveryAllocationFaultEndsWell(Work&& work, uint64_t spread = 24)
{
    const AllocationFaultRun counting = runWithAllocationFault(0, work);
    EXPECT_TRUE(counting.completed) << "the work fails without an injected fault";
    EXPECT_EQ(counting.leakedBytes, 0u) << "the work leaks without an injected fault";
    for (uint64_t n : allocationFaultSample(counting.allocations, spread)) {
        SCOPED_TRACE(
            "allocation " + std::to_string(n) + " of " + std::to_string(counting.allocations) + " fails");
        const AllocationFaultRun run = runWithAllocationFault(n, work);
        EXPECT_TRUE(run.completed || run.aborted);
        EXPECT_EQ(run.leakedBytes, 0u);
        if (::testing::Test::HasFailure())
            break; // the first failing n tells the story
    }
    return counting.allocations;
}

} // namespace VHgc
