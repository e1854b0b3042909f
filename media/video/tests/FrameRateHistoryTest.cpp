// media/video/tests/FrameRateHistoryTest.cpp: pacing against a clock the
// test moves, the one-second trim and the measured rates.
#include "media/video/FrameRateHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

int64_t g_now = 0;
int64_t testClock()
{
    return g_now;
}

class FrameRateHistoryTest : public testing::Test {
protected:
    void SetUp() override { g_now = 1000; }
    FrameRateHistory history { testClock };
};

TEST_F(FrameRateHistoryTest, TheFirstRecordOnlySetsTheTime)
{
    history.record(1, 30);
    EXPECT_EQ(history.last(), 1000);
    EXPECT_EQ(history.nodeCount(), 0);
    double rate = -1, data = -1;
    history.rates(&rate, &data);
    EXPECT_EQ(rate, 0.0);
    EXPECT_EQ(data, 0.0);
    g_now += 50;
    history.record(500, 30);
    history.rates(&rate, &data);
    EXPECT_DOUBLE_EQ(rate, 20.0);
    EXPECT_DOUBLE_EQ(data, 10000.0);
}

TEST_F(FrameRateHistoryTest, SteadyThirtyAcceptedAtFifteenTakesEverySecondFrame)
{
    std::string taken;
    for (int32_t frame = 0; frame < 90; ++frame) {
        g_now = 1000 + frame * 1000 / 30;
        int64_t at = -1;
        const bool take = history.accept(&at, 15);
        taken += take ? 'x' : '.';
        if (take)
            EXPECT_EQ(at, g_now);
        else
            EXPECT_EQ(at, -1);
    }
    // Whole-millisecond arrival times make the gaps 33 and 34 ms, so the
    // average rule sometimes waits a frame and then takes two in a row:
    // half the frames over any stretch, never more than two refused running.
    const std::string settled = taken.substr(30);
    const auto count = std::count(settled.begin(), settled.end(), 'x');
    EXPECT_GE(count, 29) << taken;
    EXPECT_LE(count, 31) << taken;
    EXPECT_EQ(settled.find("..."), std::string::npos) << taken;
    EXPECT_EQ(settled.find("xxx"), std::string::npos) << taken;
    double rate = 0;
    history.rates(&rate, nullptr);
    EXPECT_NEAR(rate, 15.0, 0.5);
}

TEST_F(FrameRateHistoryTest, AnEarlyFrameIsTakenWhileTheAverageHolds)
{
    // Two slow frames leave room for one 40 ms after its predecessor.
    for (int64_t t : { 0, 100, 200 }) {
        g_now = 1000 + t;
        ASSERT_TRUE(history.accept(nullptr, 15));
    }
    g_now += 40;
    EXPECT_TRUE(history.accept(nullptr, 15)) << "(100 + 100 + 40) / 3 >= 66.7";
    g_now += 10;
    EXPECT_FALSE(history.accept(nullptr, 15)) << "(100 + 100 + 40 + 10) / 4 < 66.7";
    EXPECT_EQ(history.nodeCount(), 3) << "a refused frame is not recorded";
}

TEST_F(FrameRateHistoryTest, TheHistoryKeepsAboutOneSecond)
{
    for (int32_t i = 0; i < 40; ++i) {
        g_now += 100;
        history.record(1, 10);
    }
    EXPECT_EQ(history.nodeCount(), 10);
    for (int32_t i = 0; i < 25; ++i) {
        g_now += 100;
        history.record(0, 10);
    }
    EXPECT_EQ(history.nodeCount(), 26) << "the cut waits for the first taken frame behind the drops";
    FrameRateHistory drops { testClock };
    for (int32_t i = 0; i < 25; ++i) {
        g_now += 100;
        drops.record(0, 10);
    }
    EXPECT_EQ(drops.nodeCount(), 24) << "only drops: nothing is cut";
    history.clear();
    EXPECT_EQ(history.nodeCount(), 0);
    EXPECT_EQ(history.last(), 0);
}

} // namespace
