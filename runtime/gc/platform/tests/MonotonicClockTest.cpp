// runtime/gc/platform/tests/MonotonicClockTest.cpp
#include "runtime/gc/platform/MonotonicClock.h"

#include <gtest/gtest.h>

namespace tvmplus {
namespace {

constexpr uint64_t kModulus = 2147483647;

// Square and multiply: the low bit of exponent decides whether the current power goes into result,
// then base is squared. Both factors stay below 2^31, so a product stays below 2^62 and fits
// uint64_t before the reduction.
uint64_t powMod(uint64_t base, uint64_t exponent)
{
    uint64_t result = 1;
    for (base %= kModulus; exponent; exponent >>= 1, base = base * base % kModulus)
        if (exponent & 1)
            result = result * base % kModulus;
    return result;
}

// The generator state whose next draw is `next`.
uint64_t stateBefore(uint64_t next)
{
    // The modulus is prime, so 48271 to the power kModulus - 2 is the inverse of 48271 (Fermat).
    // Multiplying the returned state by 48271 therefore gives next again.
    return next * powMod(48271, kModulus - 2) % kModulus;
}

// expectedRandom is the accepted draw modulo the budget: 48271 % 2400 = 271, which leaves a rest
// of 2129. expectedState is the state after the last draw, so it also shows whether a rejected
// draw was followed by another.
struct JitterCase {
    const char* name;
    uint64_t budgetTicks;
    uint64_t stateIn;
    uint64_t expectedRandom;
    uint64_t expectedState;
};

// 2400 ticks: 100 microseconds on a 24 MHz counter. Draws from
// 2400 x floor((2^31 - 1) / 2400) = 2147481600 up are rejected.
const JitterCase kJitterCases[] = {
    { "first draw accepted", 2400, 1, 48271 % 2400, 48271 },
    { "draw above the last whole multiple is rejected", 2400, stateBefore(2147483000),
        (2147483000ull * 48271 % kModulus) % 2400, 2147483000ull * 48271 % kModulus },
    { "budget of one tick", 1, 7, 0, 7 * 48271 },
};

TEST(MonotonicClockTest, JitterSplitsTheBudget)
{
    for (const JitterCase& c : kJitterCases) {
        SCOPED_TRACE(c.name);
        uint64_t state = c.stateIn;
        // Starting at 99 makes an output that was not written fail the checks.
        uint64_t random = 99, rest = 99;
        splitJitterBudget(c.budgetTicks, state, random, rest);
        EXPECT_EQ(random, c.expectedRandom);
        EXPECT_EQ(random + rest, c.budgetTicks);
        EXPECT_EQ(state, c.expectedState);
    }
}

TEST(MonotonicClockTest, JitterOfAZeroBudgetIsZero)
{
    uint64_t state = 5, random = 1, rest = 1;
    splitJitterBudget(0, state, random, rest);
    EXPECT_EQ(random, 0u);
    EXPECT_EQ(rest, 0u);
}

TEST(MonotonicClockTest, RandomJitterUsesTheWholeBudgetInTicks)
{
    uint64_t random = 0, rest = 0;
    const uint64_t perSecond = randomJitterTicks(100, random, rest);
    EXPECT_EQ(perSecond, 1000000000u);
    // 100 microseconds at 1000000000 ticks per second are 100000 ticks, shared out with no
    // remainder lost.
    EXPECT_EQ(random + rest, 100u * perSecond / 1000000u);
    EXPECT_LT(random, random + rest);
}

TEST(MonotonicClockTest, SpinWaitReachesTheTarget)
{
    const uint64_t start = monotonicTicks();
    const uint64_t end = spinWaitTicks(1000);
    EXPECT_GE(end - start, 1000u);
}

TEST(MonotonicClockTest, StartupInitMarksThePlatformInitialised)
{
    // Must come before the reset, which clears the mark set at program start. The explicit init
    // then sets it again, so later tests in the same process find it set.
    EXPECT_TRUE(isPlatformInitialised()) << "runs as a static initialiser";
    platformResetForTesting();
    EXPECT_FALSE(isPlatformInitialised());
    platformStartupInit();
    EXPECT_TRUE(isPlatformInitialised());
    EXPECT_EQ(monotonicTicksPerSecond(), 1000000000u);
}

} // namespace
} // namespace tvmplus
