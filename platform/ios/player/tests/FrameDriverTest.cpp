// platform/ios/player/tests/FrameDriverTest.cpp: the gate, the message
// pass, the frame grid, the steps of a frame and the thread registry the
// frame walks.
#include "net/access/ASyncManager.h"
#include "net/access/ASyncObject.h"
#include "net/access/NetworkASync.h"
#include "net/access/URLStream.h"
#include "net/access/URLStreamQueue.h"
#include "platform/ios/player/tests/PlayerFixture.h"
#include "player/core/PlayerEntry.h"
#include "player/display/PlayerThreadRegistry.h"
#include "player/movie/ScriptPlayer.h"
#include "tools/debug/PlayerDebugger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

using FrameDriverTest = PlayerFixture;
using Step = CorePlayer::FrameStep;

// A message that runs a piece of work when it is delivered.
class WorkMessage : public NetworkASync {
public:
    WorkMessage(uint32_t target, std::function<void()> work)
        : NetworkASync(target)
        , m_work(std::move(work))
    {
    }
    void deliver(ASyncObject*) override { m_work(); }

private:
    std::function<void()> m_work;
};

// A timeline that counts its frames and can end another thread.
class CountingThread : public ScriptThread {
public:
    explicit CountingThread(CorePlayer* player)
        : ScriptThread(player)
    {
    }
    void advanceFrame() override
    {
        ++frames;
        if (victim) {
            delete victim;
            victim = nullptr;
        }
    }
    int frames = 0;
    ScriptThread* victim = nullptr;
};

TEST_F(FrameDriverTest, NoFrameRunsWhilePausedHeldSuspendedOrBlocked)
{
    startMovie(24);
    bind();
    const std::vector<std::pair<const char*, std::function<void(bool)>>> stops = {
        { "paused", [&](bool on) { on ? player->pause() : player->handlePlayerEvent(13, nullptr); } },
        { "held", [&](bool on) { on ? player->hold() : player->release(); } },
        { "suspended", [&](bool on) { on ? player->suspend() : player->unsuspend(); } },
        { "blocked", [&](bool on) { player->setFrameBlocked(on); } },
    };
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.first);
        stop.second(true);
        const int32_t frames = player->frameCount();
        player->doPlay(false);
        EXPECT_EQ(player->frameCount(), frames);
        stop.second(false);
        player->doPlay(false);
        EXPECT_EQ(player->frameCount(), frames + 1);
    }
}

TEST_F(FrameDriverTest, MessagesDrainWithinAThirdOfTheFrameIntervalAndNeverNested)
{
    startMovie(24); // 41.67 ms: a budget of 13 ms
    ASyncObject target(player);
    globals.asyncManager()->add(&target);
    int delivered = 0;
    int nestedTaken = -1;
    for (int i = 0; i < 10; ++i) {
        player->postNetworkMessage(new WorkMessage(target.id(), [&] {
            ++delivered;
            clock.advance(4);
            if (nestedTaken < 0) {
                const int before = delivered;
                player->processMessageQueue(1000);
                nestedTaken = delivered - before;
            }
        }));
    }
    player->doPlay(false);
    // Elapsed 0, 4, 8 and 12 ms are within the budget; 16 ms is not.
    EXPECT_EQ(delivered, 4);
    EXPECT_EQ(nestedTaken, 0);
    player->processMessageQueue(1000);
    EXPECT_EQ(delivered, 10);
    globals.asyncManager()->remove(&target);
}

TEST_F(FrameDriverTest, ADeliveryThatThrowsLeavesTheQueueUsable)
{
    startMovie(24);
    ASyncObject target(player);
    globals.asyncManager()->add(&target);
    int delivered = 0;
    player->postNetworkMessage(new WorkMessage(target.id(), [] { throw std::runtime_error("delivery"); }));
    player->postNetworkMessage(new WorkMessage(target.id(), [&] { ++delivered; }));
    EXPECT_THROW(player->processMessageQueue(1000), std::runtime_error);
    // The message after the one that threw is still queued, and the next
    // pass takes it.
    player->processMessageQueue(1000);
    EXPECT_EQ(delivered, 1);
    globals.asyncManager()->remove(&target);
}

TEST_F(FrameDriverTest, EveryTickReapsFinishedAsynchronousObjects)
{
    // Before the movie is ready too: the gate reaps before it asks.
    auto* finished = new ASyncObject(player);
    auto* running = new ASyncObject(player);
    globals.asyncManager()->add(finished);
    globals.asyncManager()->add(running);
    const uint32_t finishedId = finished->id();
    const uint32_t runningId = running->id();
    finished->setFinished(true);
    player->doPlay(false);
    EXPECT_EQ(globals.asyncManager()->findById(finishedId), nullptr);
    EXPECT_EQ(globals.asyncManager()->findById(runningId), running);
    running->setFinished(true);
}

TEST_F(FrameDriverTest, AHostCommandWaitsWhileTheDebuggerHoldsThePlayer)
{
    globals.setDebuggingPlayer(true);
    startMovie(24);
    player->debugger().setHoldsPlayer(true);
    EXPECT_EQ(player->sendHostCommand("VSCommand:show", "a", false), 1);
    player->doPlay(false);
    EXPECT_TRUE(player->hostCommands.empty()) << "held: kept";
    EXPECT_TRUE(player->hasDeferredHostCommand());
    player->debugger().setHoldsPlayer(false);
    player->doPlay(false);
    EXPECT_EQ(player->hostCommands, std::vector<std::string> { "VSCommand:show" });
    EXPECT_FALSE(player->hasDeferredHostCommand());
    globals.setDebuggingPlayer(false);
}

TEST_F(FrameDriverTest, AMessageForAGoneTargetIsDroppedUndelivered)
{
    startMovie(24);
    int delivered = 0;
    player->postNetworkMessage(new WorkMessage(12345, [&] { ++delivered; }));
    player->doPlay(false);
    EXPECT_EQ(delivered, 0);
}

TEST_F(FrameDriverTest, ShortIntervalsRunOnTheSixtyHertzGrid)
{
    startMovie(100); // 10 ms
    const double start = player->frameDueTime();
    int frames = 0;
    for (int ms = 0; ms < 100; ++ms) {
        const int32_t before = player->frameCount();
        player->doPlay(true);
        frames += player->frameCount() - before;
        clock.advance(1);
    }
    // 100 ms on a 16.67 ms grid from the first position: frames at 17, 33,
    // 50, 67 and 83 ms.
    EXPECT_EQ(frames, 5);
    EXPECT_DOUBLE_EQ(player->frameDueTime(), start + 5 * 16.666666666666668);
}

TEST_F(FrameDriverTest, ALateTickRunsOneFrameAndRealigns)
{
    startMovie(25); // 40 ms
    clock.advance(40);
    player->doPlay(true);
    ASSERT_EQ(player->frameCount(), 1);
    const double due = player->frameDueTime();
    clock.advance(5 * 40 + 7);
    player->doPlay(true);
    EXPECT_EQ(player->frameCount(), 2);
    const double now = clock.now();
    EXPECT_GE(player->frameDueTime(), now);
    EXPECT_LT(player->frameDueTime(), now + 40);
    // The grid keeps its phase.
    EXPECT_DOUBLE_EQ(std::fmod(player->frameDueTime() - due, 40.0), 0.0);
}

TEST_F(FrameDriverTest, UnderRunningLegacyScriptOnlyTheNetworkStepRuns)
{
    startMovie(24);
    player->enterLegacyCall();
    clock.advance(100);
    player->doPlay(false);
    EXPECT_EQ(player->frameCount(), 0);
    EXPECT_TRUE(player->frameSteps.empty());
    EXPECT_EQ(player->tickStartTime(), clock.now());
    player->leaveLegacyCall();
    player->doPlay(false);
    EXPECT_EQ(player->frameCount(), 1);
}

TEST_F(FrameDriverTest, AnAbortedPlayerQuitsOnceAndStopsItsClock)
{
    startMovie(24);
    player->doPlay(false);
    ASSERT_EQ(player->frameCount(), 1);
    player->abortExecution();
    player->doPlay(false);
    player->doPlay(false);
    EXPECT_EQ(player->hostCommands, (std::vector<std::string> { "VSCommand:quit" }));
    EXPECT_FALSE(player->movieClockStarted());
    EXPECT_EQ(player->frameCount(), 0);
    EXPECT_EQ(player->playDepth(), 0);
}

TEST_F(FrameDriverTest, AFrameRunsItsStepsInOrder)
{
    startMovie(24);
    // A root movie of four empty frames: an empty frame rectangle, 24
    // frames a second, four ShowFrame tags and End.
    const uint8_t movie[]
        = { 'V', 'M', 'Q', 10, 23, 0, 0, 0, 0x00, 0, 24, 4, 0, 0x40, 0, 0x40, 0, 0x40, 0, 0x40, 0, 0, 0 };
    player->rootMovie()->streamReceived(movie, int32_t(sizeof movie), false);
    RecordingBinding& binding = bind();
    player->doPlay(false);
    const std::vector<Step> expected = { Step::FrameMetric, Step::AdaptRenderRate, Step::FrameClock,
        Step::Caches, Step::Statistics, Step::Timelines, Step::ClipEvents, Step::GameInput, Step::EnterFrame,
        Step::FrameHook, Step::Timers, Step::SoundCompletions, Step::Actions, Step::LoadedMovies,
        Step::SharedObjects, Step::StreamQueue, Step::URLRequests, Step::PolicyFiles, Step::Buttons };
    EXPECT_EQ(player->frameSteps, expected);
    EXPECT_EQ(binding.enterFrames, 1);
    // The timeline step showed the movie's first frame.
    EXPECT_EQ(player->rootMovie()->currentFrame(), 0);
}

TEST_F(FrameDriverTest, ThreadSlotZeroStaysEmptySoEveryThreadCanLeave)
{
    startMovie(24);
    auto first = std::make_unique<CountingThread>(player);
    auto* second = new CountingThread(player);
    EXPECT_EQ(player->threadRegistry().threadAt(0), nullptr);
    EXPECT_NE(first->registryIndex(), 0u);
    // A frame ends the second thread before the walk reaches it.
    first->victim = second;
    const int32_t count = player->threadRegistry().threadCount();
    player->doPlay(false);
    EXPECT_EQ(first->frames, 1);
    EXPECT_EQ(player->threadRegistry().threadCount(), count - 1);
    player->doPlay(false);
    EXPECT_EQ(first->frames, 2);
    first.reset();
    EXPECT_EQ(player->threadRegistry().threadCount(), count - 2);
    // Unregistering a thread that is not in its slot changes nothing.
    CountingThread stray(nullptr);
    stray.setRegistryIndex(1);
    player->threadRegistry().unregisterThread(&stray);
    EXPECT_EQ(player->threadRegistry().threadAt(1), player->rootMovie());
}

TEST_F(FrameDriverTest, ManyThreadsComeAndGoWithoutGrowingTheRegistry)
{
    std::vector<std::unique_ptr<CountingThread>> keep;
    for (int round = 0; round < 50; ++round) {
        auto passing = std::make_unique<CountingThread>(player);
        if (round % 10 == 0)
            keep.push_back(std::move(passing));
    }
    EXPECT_LT(player->threadRegistry().threadSlots(), 40u);
    EXPECT_EQ(player->threadRegistry().threadAt(0), nullptr);
    for (const auto& thread : keep)
        EXPECT_EQ(player->threadRegistry().threadAt(thread->registryIndex()), thread.get());
}

TEST_F(FrameDriverTest, TheNextFrameCallsLegacyFunctionsAgain)
{
    startMovie(24);
    bind();
    // Runaway legacy code set the stop-actions flag in the frame before.
    player->setDepthExceeded();
    player->doPlay(false);
    EXPECT_FALSE(player->depthExceeded());
}

TEST_F(FrameDriverTest, AResetDrainsCompletedStreamsWithoutHandingThemOn)
{
    startMovie(24);
    struct Load : ASyncObject {
        using ASyncObject::ASyncObject;
        URLStream* completedStream(int32_t* completion) override
        {
            *completion = 200;
            return &stream;
        }
        URLStream stream;
    } load(player);
    int handed = 0;
    load.stream.completion = [&](URLStream&, int32_t) { ++handed; };
    globals.asyncManager()->add(&load);
    player->urlStreamQueue().push(load.id());
    player->resetPlayer(false);
    EXPECT_TRUE(player->urlStreamQueue().empty());
    player->doPlay(false);
    EXPECT_EQ(handed, 0);
    globals.asyncManager()->remove(&load);
}

} // namespace
