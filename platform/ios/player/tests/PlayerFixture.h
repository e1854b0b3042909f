// platform/ios/player/tests/PlayerFixture.h: a platform player made by the
// globals' factory on a test clock, recording the platform timer, the frame
// and teardown steps, and a VM binding recording what it was asked.
#pragma once

#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/ios/player/CTTestClock.h"
#include "player/core/VMBinding.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/tests/HeapFixture.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/vm/core/TvmCore.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

class RecordingBinding : public CorePlayer::VMBinding {
public:
    void dispatchThrottleEvent(const char* state, double rate) override
    {
        throttleEvents.emplace_back(state, rate);
    }
    void dispatchEnterFrame() override { ++enterFrames; }
    void executeQueuedActions() override { }
    void setHeld(bool held) override { holds.push_back(held); }

    std::vector<std::pair<std::string, double>> throttleEvents;
    std::vector<bool> holds;
    int enterFrames = 0;
};

// A core for a binding to answer with: no content of its own, the
// switches a test gives it (setDefaultCompatibilityBits).
class BareCore final : public tvmplus::TvmCore {
public:
    explicit BareCore(VHgc::GC* gc)
        : TvmCore(gc, 0)
    {
    }
    int32_t getDefaultApiVersion() override { return 0; }
    void interrupt(tvmplus::MethodEnv*, int32_t) override { }
    void stackOverflow(tvmplus::MethodEnv*) override { }
};

// A recording binding that has a core (a binding that is set up).
class CoreBinding final : public RecordingBinding {
public:
    tvmplus::TvmCore* vmCore() const override { return core; }
    tvmplus::TvmCore* core = nullptr;
};

class RecordingPlayer : public CTPlayer {
public:
    RecordingPlayer(CTGlobals* globals, VHgc::GC* gc, void* start)
        : CTPlayer(globals, gc, start)
        , builtInsideEntry(VHgc::GCHeap::instance() && VHgc::GCHeap::instance()->currentEnterFrame())
    {
    }

    bool startPlatformTimer(int32_t interval, int32_t tolerance) override
    {
        timerStarts.emplace_back(interval, tolerance);
        return true;
    }
    void stopPlatformTimer() override { ++timerStops; }
    int hostCommand(const char* command, const char* argument, bool flag) override
    {
        hostCommands.push_back(command);
        return CTPlayer::hostCommand(command, argument, flag);
    }
    void runFrameStep(FrameStep step) override
    {
        frameSteps.push_back(step);
        CTPlayer::runFrameStep(step);
    }
    void cleanupStep(int step) override
    {
        cleanupSteps.push_back(step);
        CTPlayer::cleanupStep(step);
    }

    bool builtInsideEntry;
    std::vector<std::pair<int32_t, int32_t>> timerStarts;
    int timerStops = 0;
    std::vector<FrameStep> frameSteps;
    std::vector<int> cleanupSteps;
    std::vector<std::string> hostCommands;
};

class PlayerFixture : public HeapFixture {
protected:
    void SetUp() override
    {
        HeapFixture::SetUp();
        // These players draw nothing: they make no GL context.
        EAGLContext::setRefusedAPIs(EAGLContext::kRefuseAll);
        globals.prepare();
        globals.setPlayerFactory([](CTGlobals* g, VHgc::GC* gc, void* start) -> CorePlayer* {
            return new RecordingPlayer(g, gc, start);
        });
        player = static_cast<RecordingPlayer*>(createPlayer(&globals, m_gc.get(), nullptr));
        ASSERT_NE(player, nullptr);
        player->setTestClock(&clock);
    }
    void TearDown() override
    {
        if (player)
            destroyPlayer(player);
        HeapFixture::TearDown();
        EAGLContext::setRefusedAPIs(0);
    }

    // A player ready to run frames at rate, its clock started.
    void startMovie(double rate)
    {
        player->rootMovie()->setFrameRate(rate);
        player->setMovieReady(true);
        player->startMovieClock();
    }
    // Gives the player a recording VM binding.
    RecordingBinding& bind()
    {
        auto binding = std::make_unique<RecordingBinding>();
        RecordingBinding& result = *binding;
        player->setVMBinding(std::move(binding));
        return result;
    }

    CTGlobals globals;
    CTTestClock clock;
    RecordingPlayer* player = nullptr;
};
