// platform/ios/app/tests/PlayerLifecycleListenerTest.cpp: a player leaving
// the screen or the foreground, and pauses and resumes from outside.
#include "platform/ios/app/PlayerLifecycleListener.h"
#include "platform/ios/player/CTOrientationChain.h"
#include "platform/ios/player/CTViewClient.h"
#include "platform/ios/player/tests/PlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"

#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"

#include <gtest/gtest.h>

#include <memory>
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

// A forced pause takes the view out of full screen through the holder of
// the full-screen state (the status bar), even when the player was already
// forced to pause.
TEST_F(PlayerLifecycleListenerTest, AForcedPauseLeavesFullScreen)
{
    struct StatusBar final : CTOrientationChain {
        int64_t orientation() const override { return 1; }
        int64_t pendingOrientation() const override { return 1; }
        void setOrientation(int64_t) override { }
        bool autoOrients() const override { return false; }
        void setAutoOrients(bool) override { }
        int32_t aspectRatio() const override { return 0; }
        void setAspectRatio(int32_t) override { }
        int64_t deviceOrientation() const override { return 1; }
        bool isFullScreen() const override { return hidden; }
        void setFullScreen(bool value) override
        {
            hidden = value;
            ++changes;
        }
        bool hidden = true;
        int changes = 0;
    };
    struct Client final : CTViewClient {
        using CTViewClient::CTViewClient;
        DisplayContext* makeContext(ContextKind, View&, bool, const int32_t[2]) override { return nullptr; }
    };
    startMovie(30);
    StatusBar bar;
    auto owned = std::make_unique<Client>(100, 100, player);
    owned->setOrientationChain(&bar);
    player->mainDisplayList()->view().setClient(std::move(owned));
    listener.onForcePause(*player);
    EXPECT_FALSE(bar.hidden);
    EXPECT_TRUE(player->paused());
    bar.hidden = true;
    listener.onForcePause(*player);
    EXPECT_FALSE(bar.hidden) << "again, though already forced to pause";
    listener.onForcePause(*player);
    EXPECT_EQ(bar.changes, 2) << "not in full screen: nothing to leave";
    listener.onForceResume(*player);
    player->mainDisplayList()->view().setClient(nullptr);
}

} // namespace lifecyclelistenertest
