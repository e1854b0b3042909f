// platform/ios/player/tests/PacingTest.cpp: the redraw rule, automatic
// quality and the run summary.
#include "platform/ios/player/tests/PlayerFixture.h"
#include "player/core/PlayerPacing.h"
#include "player/core/RunningAverage.h"
#include "player/core/platform/LogFiles.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "player/movie/ScriptPlayer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using PacingTest = PlayerFixture;

TEST(RunningAverage, FirstSampleFillsEverySlotAndTheCapDropsNegatives)
{
    RunningAverage average;
    EXPECT_TRUE(average.isEmpty());
    average.add(5, 30000);
    EXPECT_EQ(average.sum(), 40u);
    EXPECT_EQ(average.index(), 0);
    average.add(13, 30000);
    EXPECT_EQ(average.sum(), 48u);
    average.add(uint32_t(-3), 30000);
    average.add(30001, 30000);
    EXPECT_EQ(average.sum(), 48u);
    for (int i = 0; i < 8; ++i)
        average.add(1, 0);
    EXPECT_EQ(average.sum(), 8u);
    EXPECT_EQ(average.index(), 1);
}

TEST_F(PacingTest, ADrawInsideTheMinimumRedrawIntervalRecordsNothing)
{
    startMovie(24);
    player->pacing().setMinRedrawInterval(100);
    clock.advance(50);
    player->pacing().updateDisplay();
    EXPECT_TRUE(player->pacing().scriptTimeAverage().isEmpty());
    EXPECT_TRUE(player->pacing().renderTimeAverage().isEmpty());
    EXPECT_EQ(player->skipCount(), 0);
    clock.advance(50);
    player->pacing().updateDisplay();
    EXPECT_FALSE(player->pacing().scriptTimeAverage().isEmpty());
    EXPECT_EQ(player->pacing().lastDrawTime(), clock.now());
}

TEST_F(PacingTest, WithoutAdaptationEveryTickDraws)
{
    startMovie(24);
    for (int i = 0; i < 3; ++i) {
        clock.advance(42);
        player->doPlay(true);
        EXPECT_EQ(player->pacing().lastDrawTime(), clock.now());
    }
    EXPECT_EQ(player->pacing().minDrawInterval(), 0);
    EXPECT_EQ(player->skipCount(), 0);
}

// A tick whose frame work takes longer than the frame interval.
class SlowFramePlayer : public ScriptThread {
public:
    SlowFramePlayer(CorePlayer* player, CTTestClock& clock, int32_t cost)
        : ScriptThread(player)
        , m_clock(clock)
        , m_cost(cost)
    {
    }
    void advanceFrame() override { m_clock.advance(m_cost); }

private:
    CTTestClock& m_clock;
    int32_t m_cost;
};

TEST_F(PacingTest, SlowTicksTurnHighQualityLowAfterFiveSamples)
{
    startMovie(24);
    player->setQuality(CorePlayer::kQualityHigh);
    player->setAutoQuality(true);
    SlowFramePlayer slow(player, clock, 60);
    for (int tick = 1; tick <= 5; ++tick) {
        EXPECT_EQ(player->quality(), CorePlayer::kQualityHigh) << tick;
        clock.advance(42);
        player->doPlay(false);
    }
    EXPECT_EQ(player->quality(), CorePlayer::kQualityLow);
    // The next change waits for 11 samples after this one.
    player->setQuality(CorePlayer::kQualityHigh);
    for (int tick = 1; tick <= 11; ++tick) {
        EXPECT_EQ(player->quality(), CorePlayer::kQualityHigh) << tick;
        clock.advance(42);
        player->doPlay(false);
    }
    EXPECT_EQ(player->quality(), CorePlayer::kQualityLow);
}

// A view client that paints the view itself, taking its time on the test
// clock.
class SlowView final : public ViewClient {
public:
    SlowView(CTTestClock& clock, int32_t cost)
        : m_clock(clock)
        , m_cost(cost)
    {
    }
    bool drawsItself() override { return true; }
    void drawItself() override { m_clock.advance(m_cost); }

private:
    CTTestClock& m_clock;
    int32_t m_cost;
};

TEST_F(PacingTest, SlowFramesAndDrawingLowerTheRenderRate)
{
    // 4 frames a second (target 250 ms); each frame's work takes 300 ms and
    // each draw 100 ms, so every tick lasts 650 ms.
    globals.config().adaptRateEnable = true;
    startMovie(4);
    SlowFramePlayer slow(player, clock, 300);
    player->mainDisplayList()->view().setClient(std::make_unique<SlowView>(clock, 100));
    const auto tick = [&] {
        clock.advance(250);
        player->doPlay(false);
    };
    tick(); // before the first check: the averages fill
    EXPECT_EQ(player->pacing().renderDivider(), 8);
    tick();
    // Script 300 and drawing 100 on average: drawing every sixth part of
    // the time fits the 500 ms minimum, but the frame periods seen so far
    // (2400 in eight) do not yet leave room for it.
    EXPECT_EQ(player->pacing().renderDivider(), 6);
    EXPECT_EQ(player->pacing().minDrawInterval(), 0);
    for (int i = 0; i < 5; ++i)
        tick();
    // Periods of 650 ms have replaced six of the first 250: 4400 in eight,
    // more than twice the average over the 3000 ms the divider keeps.
    EXPECT_EQ(player->pacing().minDrawInterval(), 500);
    EXPECT_EQ(player->pacing().renderDivider(), 6);
    player->mainDisplayList()->view().setClient(nullptr);
}

TEST_F(PacingTest, TheRunSummaryGoesToThePlayerStatsLog)
{
    startMovie(30);
    player->rootMovie()->setURL("app:/games/parlour.qmv");
    player->rootMovie()->setStageSize(480, 320);
    const uint32_t mask = logCategoryMask();
    setLogCategoryMask(1);
    player->doPlay(false);
    player->reportRunStatistics(1);
    setLogCategoryMask(mask);
    std::ifstream file(root.logs() + "/playerstats.txt");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("ver=10,mode=cpu,vm=3,w=480,h=320,expfps=30.000000,", 0), 0u) << text;
    EXPECT_NE(text.find(",frames=1,skips=0,"), std::string::npos) << text;
    EXPECT_NE(text.find("url=\"app:/games/parlour.qmv\"\r\n"), std::string::npos) << text;
}

} // namespace
