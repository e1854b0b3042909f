// runtime/gc/platform/MonotonicClock.cpp
#include "runtime/gc/platform/MonotonicClock.h"

#include <atomic>
#include <ctime>

namespace tvmplus {

namespace {

// Linux counts CLOCK_MONOTONIC in nanoseconds: the timebase is 1/1.
constexpr uint64_t kTimebaseNumerator = 1;
constexpr uint64_t kTimebaseDenominator = 1;

constexpr uint64_t kParkMillerModulus = 2147483647; // 2^31 - 1
constexpr uint64_t kParkMillerMultiplier = 48271;

// Process-wide and unlocked: racing first callers compute the same value.
std::atomic<uint64_t> g_ticksPerSecond { 0 };
std::atomic<uint64_t> g_jitterState { 0 };
std::atomic<bool> g_platformInitialised { false };

} // namespace

uint64_t monotonicTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

uint64_t monotonicTicksPerSecond()
{
    uint64_t perSecond = g_ticksPerSecond.load(std::memory_order_relaxed);
    if (perSecond == 0) [[unlikely]] {
        perSecond = 1000000000u * kTimebaseDenominator / kTimebaseNumerator;
        g_ticksPerSecond.store(perSecond, std::memory_order_relaxed);
    }
    return perSecond;
}

uint64_t spinWaitTicks(uint64_t ticks)
{
    const uint64_t start = monotonicTicks();
    uint64_t now = start;
    while (now - start < ticks)
        now = monotonicTicks();
    return now;
}

void splitJitterBudget(uint64_t budgetTicks, uint64_t& state, uint64_t& randomTicks, uint64_t& restTicks)
{
    if (budgetTicks == 0 || budgetTicks >= kParkMillerModulus) {
        // Outside what the generator can split evenly; callers never ask.
        randomTicks = 0;
        restTicks = budgetTicks;
        return;
    }
    // Draws at or above the largest multiple of the budget are rejected, so
    // that every remainder is equally likely.
    const uint64_t limit = budgetTicks * (kParkMillerModulus / budgetTicks);
    do {
        state = state * kParkMillerMultiplier % kParkMillerModulus;
    } while (state >= limit);
    randomTicks = state % budgetTicks;
    restTicks = budgetTicks - randomTicks;
}

uint64_t randomJitterTicks(uint32_t budgetMicros, uint64_t& randomTicks, uint64_t& restTicks)
{
    uint64_t state = g_jitterState.load(std::memory_order_relaxed);
    while (state == 0)
        state = monotonicTicks() % kParkMillerModulus; // keeps it a valid generator state
    const uint64_t perSecond = monotonicTicksPerSecond();
    const uint64_t budgetTicks = uint64_t(budgetMicros) * perSecond / 1000000u;
    splitJitterBudget(budgetTicks, state, randomTicks, restTicks);
    g_jitterState.store(state, std::memory_order_relaxed);
    return perSecond;
}

void platformStartupInit()
{
    monotonicTicksPerSecond();
    g_platformInitialised.store(true, std::memory_order_release);
}

bool isPlatformInitialised()
{
    return g_platformInitialised.load(std::memory_order_acquire);
}

void platformResetForTesting()
{
    g_platformInitialised.store(false, std::memory_order_release);
    g_ticksPerSecond.store(0, std::memory_order_relaxed);
}

namespace {
// Every program that links the platform layer reads the clock or pageSize
// through this file, so the initialiser is always linked in.
[[maybe_unused]] const bool g_startupDone = (platformStartupInit(), true);
} // namespace

} // namespace tvmplus
