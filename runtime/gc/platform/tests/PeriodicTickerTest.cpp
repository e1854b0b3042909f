// runtime/gc/platform/tests/PeriodicTickerTest.cpp
#include "runtime/gc/platform/PeriodicTicker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>

namespace tvmplus {
namespace {

// Counts ticks begun and finished; each tick lingers a little so that a
// stop that did not wait for the thread would see a tick in progress.
class CountingTarget final : public PeriodicTickTarget {
public:
    void tick() override
    {
        m_begun.fetch_add(1);
        timespec linger { 0, 200000 };
        nanosleep(&linger, nullptr);
        m_finished.fetch_add(1);
    }
    int begun() const { return m_begun.load(); }
    int finished() const { return m_finished.load(); }

private:
    std::atomic<int> m_begun { 0 };
    std::atomic<int> m_finished { 0 };
};

TEST(PeriodicTickerTest, StopReturnsAfterTheLastTick)
{
    CountingTarget target;
    PeriodicTicker* ticker = startPeriodicTicker(1000, &target);
    ASSERT_NE(ticker, nullptr);
    ASSERT_TRUE(ticker->threadStarted);
    while (target.finished() < 3) {
        timespec pause { 0, 1000000 };
        nanosleep(&pause, nullptr);
    }
    stopPeriodicTicker(ticker);
    const int begun = target.begun();
    EXPECT_EQ(begun, target.finished()) << "no tick may still be running";
    timespec pause { 0, 5000000 };
    nanosleep(&pause, nullptr);
    EXPECT_EQ(target.begun(), begun) << "no tick after the stop";
}

TEST(PeriodicTickerTest, StoppingNullOrAnUnstartedTickerIsHarmless)
{
    stopPeriodicTicker(nullptr);
    CountingTarget target;
    PeriodicTicker* ticker = startPeriodicTicker(0, &target);
    ASSERT_NE(ticker, nullptr);
    EXPECT_FALSE(ticker->threadStarted);
    stopPeriodicTicker(ticker);
    EXPECT_EQ(target.begun(), 0);
}

} // namespace
} // namespace tvmplus
