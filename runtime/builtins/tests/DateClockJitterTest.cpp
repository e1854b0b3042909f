// runtime/builtins/tests/DateClockJitterTest.cpp
#include <gtest/gtest.h>

#include <string>

#include "runtime/builtins/classes/DateClockJitter.h"
#include "runtime/gc/platform/MonotonicClock.h"

namespace tvmplus::date_test {
namespace {

// The order of events, and the two waits' lengths.
struct Recorder {
    // Each event is stored with a trailing space, which the expected strings must include.
    std::string events;
    uint64_t waited = 0;
};

int readWithRecorder(uint32_t budgetMicros, Recorder& r)
{
    return readWithClockJitter(
        budgetMicros,
        [&] {
            r.events += "read ";
            // An arbitrary result, to show that the reader's value is handed back unchanged.
            return 7;
        },
        [&](uint64_t ticks) {
            r.events += "wait ";
            r.waited += ticks;
        });
}

TEST(DateClockJitterTest, NoBudgetReadsAtOnce)
{
    Recorder r;
    EXPECT_EQ(readWithRecorder(0, r), 7);
    EXPECT_EQ(r.events, "read ");
}

TEST(DateClockJitterTest, TheClockIsReadBetweenTwoWaitsOfTheWholeBudget)
{
    // Multiplying before dividing keeps the fraction: at 1000000000 ticks a second, 1500
    // microseconds are 1500000 ticks.
    const uint64_t budgetTicks = monotonicTicksPerSecond() * 1500 / 1000000;
    for (int i = 0; i < 3; ++i) {
        Recorder r;
        EXPECT_EQ(readWithRecorder(1500, r), 7);
        EXPECT_EQ(r.events, "wait read wait ");
        // Only the sum of the two waits is fixed; how it is split between them is not checked.
        EXPECT_EQ(r.waited, budgetTicks);
    }
}

} // namespace
} // namespace tvmplus::date_test
