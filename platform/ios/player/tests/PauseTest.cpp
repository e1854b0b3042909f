// platform/ios/player/tests/PauseTest.cpp: the frame timer, pause and
// resume, throttling, the activity counters and the platform events.
#include "platform/ios/TSafeThread.h"
#include "platform/ios/player/tests/PlayerFixture.h"
#include "player/core/PlayerEventListener.h"
#include "player/core/platform/ThreadList.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"

#include <gtest/gtest.h>

namespace {

using PauseTest = PlayerFixture;
using Events = std::vector<std::pair<std::string, double>>;

// Each search restarts one character past the last hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The second start only replaces the stored interval. The platform timer was recorded once, with
// the first interval (1) and a tolerance of 400, and is not started again for 30. Likewise the
// second stop finds nothing running, so two stops give one platform stop.
TEST_F(PauseTest, StartTimerStoresAtLeastOneAndStartsThePlatformTimerOnce)
{
    // An interval of 0 is accepted but stored as 1.
    EXPECT_TRUE(player->startTimer(0));
    EXPECT_EQ(player->timerInterval(), 1);
    EXPECT_TRUE(player->startTimer(30));
    EXPECT_EQ(player->timerInterval(), 30);
    EXPECT_EQ(player->timerStarts.size(), 1u);
    EXPECT_EQ(player->timerStarts[0], std::make_pair(1, 400));
    EXPECT_EQ(player->timerCount(), 1);
    player->stopTimer();
    player->stopTimer();
    EXPECT_EQ(player->timerStops, 1);
    EXPECT_EQ(player->timerCount(), 0);
}

// Pauses are not merged: each one traces a line and sends a "pause" event with rate 0. Resumes
// are: the first event 13 clears the paused state, and the second finds nothing to resume, so it
// leaves neither a trace nor a binding event. The resume carries the movie's own rate, 24.
TEST_F(PauseTest, TwoPausesAndOneResumeEvent)
{
    startMovie(24);
    // The traces name the movie by the last part of this URL, hence [parlour.qmv] below.
    player->rootMovie()->setURL("app:/parlour.qmv");
    RecordingBinding& binding = bind();
    testing::internal::CaptureStderr();
    player->pause();
    player->pause();
    player->handlePlayerEvent(13, nullptr);
    player->handlePlayerEvent(13, nullptr);
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(trace, "Player paused [parlour.qmv]\r\n"), 2u);
    EXPECT_EQ(occurrences(trace, "Player resumed [parlour.qmv]\r\n"), 1u);
    EXPECT_EQ(occurrences(trace, "Player kEventPlayerResume event [parlour.qmv] non selective \r\n"), 1u);
    EXPECT_FALSE(player->paused());
    const Events expected = { { "pause", 0 }, { "pause", 0 }, { "resume", 24 } };
    EXPECT_EQ(binding.throttleEvents, expected);
}

// Pausing reaches a thread through the player's safeThreads list, so the thread has to be added
// before pause() for its mark to be set.
TEST_F(PauseTest, PausingSuspendsTheSafeThreads)
{
    startMovie(24);
    TSafeThread thread(0);
    player->safeThreads().add(&thread);
    player->pause();
    EXPECT_TRUE(thread.isSuspendMarked());
    player->resume();
    EXPECT_FALSE(thread.isSuspendMarked());
}

// Event 3 throttles only when the player is also off screen; the first one, sent while on screen,
// changes nothing.
TEST_F(PauseTest, BackgroundWhileOffScreenThrottles)
{
    startMovie(24);
    RecordingBinding& binding = bind();
    // Drops what startMovie recorded, so that the single timer start checked below can only come
    // from the throttle.
    player->timerStarts.clear();
    player->handlePlayerEvent(3, nullptr);
    EXPECT_FALSE(player->throttled());
    player->handlePlayerEvent(4, nullptr);
    player->setOffscreen(true);
    player->handlePlayerEvent(3, nullptr);
    EXPECT_TRUE(player->throttled());
    ASSERT_EQ(player->timerStarts.size(), 1u);
    // 250 ms between ticks is 1000 / 250 = 4 ticks a second, the rate the "throttle" event
    // reports.
    EXPECT_EQ(player->timerStarts[0], std::make_pair(250, 400));
    const Events expected = { { "throttle", 4 } };
    EXPECT_EQ(binding.throttleEvents, expected);
    // Coming back does not unthrottle: the lifecycle handler does.
    player->handlePlayerEvent(4, nullptr);
    EXPECT_TRUE(player->throttled());
}

// bind() is not called, so nobody takes the "throttle" event; the player's own state must change
// all the same.
TEST_F(PauseTest, AThrottleWithoutAVMBindingStillThrottles)
{
    startMovie(24);
    player->setOffscreen(true);
    player->handlePlayerEvent(3, nullptr);
    EXPECT_TRUE(player->throttled());
}

// In the background the end of the sound throttles and a new sound lifts it. The first sound
// starts while nothing is throttled, so it sends no "resume", and only two events are expected.
TEST_F(PauseTest, SoundsStartingAndStoppingUnthrottleAndThrottle)
{
    startMovie(24);
    RecordingBinding& binding = bind();
    player->setInBackground(true);
    player->setSoundActive(true);
    player->setSoundActive(false);
    EXPECT_TRUE(player->throttled());
    player->setSoundActive(true);
    EXPECT_FALSE(player->throttled());
    const Events expected = { { "throttle", 4 }, { "resume", 24 } };
    EXPECT_EQ(binding.throttleEvents, expected);
}

// At 12 frames a second a frame lasts about 83 ms, longer than 20, so the stream forces the
// shorter interval. At 60 it lasts about 17 ms and nothing is forced.
TEST_F(PauseTest, AStreamForcesTwentyMillisecondsOnlyOnSlowMovies)
{
    struct Case {
        double rate;
        int32_t forced;
    };
    for (const Case& c : { Case { 12, 20 }, Case { 60, 0 } }) {
        SCOPED_TRACE(c.rate);
        startMovie(c.rate);
        player->setStreamActive(true);
        EXPECT_EQ(player->forcedFrameInterval(), c.forced);
        player->setStreamActive(false);
        EXPECT_EQ(player->forcedFrameInterval(), 0);
        // Both cases use the same player: the count has to be back at 0 or the next rate would
        // start with a stream still counted.
        EXPECT_EQ(player->streamActivityCount(), 0);
    }
}

TEST_F(PauseTest, SlowMoviesAreNeverIdleAudioThrottled)
{
    for (double rate : { 4.0, 3.0 }) {
        startMovie(rate);
        player->setIdleAudioThrottle(true);
        // The limit itself counts as slow: the comparison is false for 4.0 as well as for 3.0.
        EXPECT_EQ(player->idleAudioThrottled(), rate > 4) << rate;
    }
    startMovie(30);
    player->setIdleAudioThrottle(true);
    EXPECT_TRUE(player->idleAudioThrottled());
    player->setSoundActive(true);
    EXPECT_FALSE(player->idleAudioThrottled());
}

// Eleven event numbers are sent but only eight handler calls arrive, numbered 0 to 7 in the order
// sent. A handler number is therefore not the event number, and some events reach no handler here.
TEST_F(PauseTest, EventsReachTheirListenersHandlers)
{
    struct Listener : CorePlayer::EventListener {
        void tick(CorePlayer*) override { ++ticks; }
        void handleEvent(int handler, CorePlayer*) override { handlers.push_back(handler); }
        int ticks = 0;
        std::vector<int> handlers;
    } listener;
    player->addEventListener(&listener);
    const int32_t data[2] = { 1, 2 };
    for (int number : { 2, 5, 6, 7, 8, 9, 10, 11, 12, 14 })
        player->handlePlayerEvent(number, data);
    player->handlePlayerEvent(13, data);
    EXPECT_EQ(listener.handlers, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
    startMovie(24);
    player->doPlay(false);
    // The tick comes from doPlay alone; none of the events above adds one.
    EXPECT_EQ(listener.ticks, 1);
    // The listener is a local and the player outlives the test body, so its address must be taken
    // out before it goes.
    player->removeEventListener(&listener);
}

TEST_F(PauseTest, LowMemoryLeavesResumeWorkAndOutOfMemoryAborts)
{
    player->onMemoryStatus(0);
    EXPECT_FALSE(player->pendingResumeWork());
    startMovie(24);
    player->onMemoryStatus(0);
    EXPECT_TRUE(player->pendingResumeWork());
    // The resume work redraws the main view at once, everything in it.
    DisplayList* main = player->mainDisplayList();
    // Cleared first, so that finding the flag set after doPlay shows that the resume work set it.
    main->top()->setFlag(SObject::kContentChanged, false);
    const int32_t redraws = main->redrawsNow;
    player->doPlay(false);
    EXPECT_FALSE(player->pendingResumeWork());
    EXPECT_TRUE(main->top()->hasFlag(SObject::kContentChanged));
    EXPECT_GT(main->redrawsNow, redraws);
    player->onMemoryStatus(3);
    EXPECT_TRUE(globals.outOfMemorySeen());
    EXPECT_TRUE(player->abortFlag());
    // The mark is held by the globals, not the player, and is cleared before TearDown destroys the
    // player.
    globals.clearOutOfMemory();
}

// The list takes 31 threads. The add for index 31 is ignored without an error, so a caller learns
// of it only through count() or contains(). Removing the first entry must leave the others
// findable.
TEST(ThreadList, TheThirtySecondAddIsDropped)
{
    ThreadList list;
    std::vector<std::unique_ptr<TSafeThread>> threads;
    for (int i = 0; i < 32; ++i) {
        threads.push_back(std::make_unique<TSafeThread>(0));
        list.add(threads.back().get());
    }
    EXPECT_EQ(list.count(), 31);
    EXPECT_FALSE(list.contains(threads[31].get()));
    list.remove(threads[0].get());
    EXPECT_EQ(list.count(), 30);
    EXPECT_TRUE(list.contains(threads[1].get()));
}

} // namespace
