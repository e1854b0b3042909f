// platform/ios/app/tests/PlayerLifecycleListenerTest.cpp: a player leaving
// the screen or the foreground, and pauses and resumes from outside.
#include "platform/ios/app/PlayerLifecycleListener.h"
#include "platform/ios/player/tests/PlayerFixture.h"

#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lifecyclelistenertest {

// The foreground and visibility metrics a recording telemetry session hears.
struct Metrics final : VHgc::TelemetrySession {
    bool isRecording() const override { return true; }
    uint64_t spanStartValue() override { return 0; }
    void emitSpan(const char*, uint64_t, uint64_t) override { }
    void emitValue(const char* name, double value) override
    {
        heard.push_back(std::string(name) + " " + std::to_string(int(value)));
    }
    std::vector<std::string> heard;
};

class PlayerLifecycleListenerTest : public PlayerFixture {
protected:
    PlayerLifecycleListener& listener = PlayerLifecycleListener::shared();
};

TEST_F(PlayerLifecycleListenerTest, OffScreenThrottlesOnlyASilentPlayerAndOnScreenRestoresIt)
{
    startMovie(30);
    const int32_t interval = player->timerInterval();
    player->setSoundActive(true);
    listener.onOffscreen(*player);
    EXPECT_TRUE(player->isOffscreen());
    EXPECT_FALSE(player->throttled()) << "a player playing sound keeps its rate";
    listener.onOnscreen(*player);
    player->setSoundActive(false);
    listener.onOffscreen(*player);
    EXPECT_TRUE(player->throttled());
    ASSERT_FALSE(player->timerStarts.empty());
    EXPECT_EQ(player->timerStarts.back().first, 250) << "four frames a second";
    listener.onOnscreen(*player);
    EXPECT_FALSE(player->isOffscreen());
    EXPECT_FALSE(player->throttled());
    EXPECT_EQ(player->timerStarts.back().first, interval);
}

TEST_F(PlayerLifecycleListenerTest, AForcedResumeInTheBackgroundStaysPausedUntilTheForeground)
{
    startMovie(30);
    Metrics metrics;
    player->gc()->setTelemetry(&metrics);
    listener.onForcePause(*player);
    EXPECT_TRUE(player->paused());
    listener.onBackground(*player);
    listener.onBackground(*player);
    listener.onForceResume(*player);
    EXPECT_TRUE(player->paused());
    listener.onForeground(*player);
    EXPECT_FALSE(player->paused());
    listener.onOffscreen(*player);
    listener.onOnscreen(*player);
    player->gc()->setTelemetry(nullptr);
    EXPECT_EQ(metrics.heard,
        (std::vector<std::string> { ".foreground 0", ".foreground 1", ".visible 0", ".visible 1" }))
        << "each change once";
}

TEST_F(PlayerLifecycleListenerTest, ThePlayersEventsReachTheListenerItRegistered)
{
    PlayerLifecycleListener::install();
    RecordingPlayer* made = static_cast<RecordingPlayer*>(createPlayer(&globals, m_gc.get(), nullptr));
    ASSERT_NE(made, nullptr);
    made->handlePlayerEvent(7, nullptr);
    EXPECT_TRUE(made->isOffscreen());
    made->handlePlayerEvent(8, nullptr);
    EXPECT_FALSE(made->isOffscreen());
    destroyPlayer(made);
    CTPlayer::setLifecycleListener(nullptr);
}

} // namespace lifecyclelistenertest
