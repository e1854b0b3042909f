// net/access/url/tests/TransfersInFlightTest.cpp: what a run on a virtual
// clock waits for before its next frame: every transfer begun until it
// ends, and one that does not end only for its budget.
#include "net/access/url/TransfersInFlight.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(TransfersInFlightTest, SettleWaitsForEveryTransferWithinItsBudget)
{
    // What the suite's earlier transfers left running ends first.
    ASSERT_TRUE(urltransfers::settle(60s));
    EXPECT_TRUE(urltransfers::settle(1ms)) << "nothing in flight";

    // Ended on another thread while the settle waits.
    const uint64_t first = urltransfers::begin();
    const uint64_t second = urltransfers::begin();
    std::thread finisher([&] {
        urltransfers::end(second);
        urltransfers::end(first);
    });
    EXPECT_TRUE(urltransfers::settle(60s));
    finisher.join();
    EXPECT_EQ(urltransfers::inFlight(), 0u);

    // One that never ends is waited for its budget, then no more: each
    // later settle answers at once, and its end is still counted.
    const uint64_t stuck = urltransfers::begin();
    EXPECT_FALSE(urltransfers::settle(1ms));
    const uint64_t quick = urltransfers::begin();
    urltransfers::end(quick);
    EXPECT_FALSE(urltransfers::settle(1ms));
    EXPECT_EQ(urltransfers::inFlight(), 1u);
    urltransfers::end(stuck);
    EXPECT_TRUE(urltransfers::settle(1ms));
}

} // namespace
