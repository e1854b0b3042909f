// runtime/workers/player/tests/WorkerPlayerFixture.h
//
// A main player as the host makes it (globals, a collector on the process
// heap, its VM core with the workers' aggregate), the workers' player body
// installed, and a record of what each worker's player saw when it went.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/tests/HeapFixture.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/PlayerWorkerIsolate.h"
#include "player/movie/ScriptPlayer.h"
#include "player/platformlib/PlatformLibraries.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/workers/Aggregate.h"
#include "runtime/workers/player/WorkerPlayerRun.h"

namespace tvmplus::workerplayer_test {

// What a worker's player held at its end.
struct PlayerEnd {
    bool headerParsed = false;
    int32_t loadedLength = 0;
    int rootMovieVersion = 0;
    // The application the runtime handed the player's core: its id, and
    // whether a NativeApplication object was made.
    std::string applicationId;
    bool hasApplicationObject = false;
};

class WorkerPlayerFixture : public HeapFixture {
protected:
    void SetUp() override
    {
        HeapFixture::SetUp();
        installPlatformLibraries();
        ExecutionManager::install(nullptr);
        installWorkerPlayer();
        globals.prepare();
        s_fixture = this;
        main = createPlayer(&globals, m_gc.get(), nullptr);
        ASSERT_NE(main, nullptr);
        enterPlayer(main, [&] { core = PlayerTvmCore::create(main, true); });
        ASSERT_NE(core, nullptr);
        globals.setPlayerFactory(&makeRecordingPlayer);
    }
    void TearDown() override
    {
        // The main player's core ends the group: it waits for every worker.
        if (main)
            destroyPlayer(main);
        PlayerWorkerIsolate::setWorkerBody(nullptr);
        ObjectCreators::install(nullptr);
        ExecutionManager::install(nullptr);
        s_fixture = nullptr;
        HeapFixture::TearDown();
    }

    Aggregate* aggregate() { return core->aggregate(); }
    PlayerWorkerIsolate* primordial()
    {
        return static_cast<PlayerWorkerIsolate*>(
            aggregate()->lookupIsolate(aggregate()->primordialId()).get());
    }
    // A worker of the main player for movie, asking for kind, not started.
    FixedHeapRef<WorkerIsolate> newWorker(const std::vector<uint8_t>& movie, int32_t kind)
    {
        FixedHeapRef<WorkerIsolate> isolate = aggregate()->newIsolate(primordial());
        auto* worker = static_cast<PlayerWorkerIsolate*>(isolate.get());
        worker->takeCreator(core, primordial());
        worker->setRequestedSandbox(kind);
        worker->setBytecode(movie.data(), movie.size());
        return isolate;
    }
    int32_t stateOf(WorkerIsolate* isolate) { return aggregate()->isolateState(isolate); }
    // Waits until the worker's player runs its loop (or the worker ended).
    void waitUntilRunning(WorkerIsolate* isolate)
    {
        auto* worker = static_cast<PlayerWorkerIsolate*>(isolate);
        waitUntil(
            [&] { return worker->runLoop().isRunning() || stateOf(worker) > WorkerIsolate::kFinishing; });
    }
    // Ends a started worker and waits for its end.
    void terminate(WorkerIsolate* isolate)
    {
        waitUntilRunning(isolate);
        aggregate()->requestIsolateExit(isolate->id(), nullptr);
        waitUntil([&] { return stateOf(isolate) > WorkerIsolate::kFinishing; });
    }
    template <class Condition> static void waitUntil(Condition condition)
    {
        while (!condition())
            sched_yield();
    }
    std::vector<PlayerEnd> ends()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_ends;
    }

    CTGlobals globals;
    CorePlayer* main = nullptr;
    PlayerTvmCore* core = nullptr;
    // Run on the worker's thread once its player exists; may terminate it.
    std::function<void(CorePlayer*)> onWorkerPlayer;
    std::atomic<bool> failPlayers { false };
    // The frame a worker's root movie showed when its player last read
    // the clock (each tick does, first thing).
    std::atomic<int32_t> frameAtTick { -1 };

private:
    class RecordingPlayer final : public CorePlayer {
    public:
        using CorePlayer::CorePlayer;
        ~RecordingPlayer() override
        {
            ScriptPlayer* root = rootMovie();
            PlayerEnd end;
            end.headerParsed = root->headerParsed();
            end.loadedLength = root->loadedLength();
            end.rootMovieVersion = rootMovieVersion();
            if (auto* core = vmBinding() ? static_cast<PlayerTvmCore*>(vmBinding()->vmCore()) : nullptr) {
                end.applicationId = core->getApplicationId() ? textOf(core->getApplicationId()) : "";
                end.hasApplicationObject = core->getApplicationRootObject() != nullptr;
            }
            std::lock_guard<std::mutex> hold(s_fixture->m_lock);
            s_fixture->m_ends.push_back(end);
        }
        int32_t clock() override
        {
            if (ScriptPlayer* root = rootMovie())
                s_fixture->frameAtTick.store(root->currentFrame());
            return CorePlayer::clock();
        }
    };
    static CorePlayer* makeRecordingPlayer(CTGlobals* globals, VHgc::GC* gc, void*)
    {
        if (s_fixture->failPlayers.load())
            return nullptr;
        auto* player = new RecordingPlayer(globals, gc);
        if (s_fixture->onWorkerPlayer)
            s_fixture->onWorkerPlayer(player);
        return player;
    }

    static inline WorkerPlayerFixture* s_fixture = nullptr;
    std::mutex m_lock;
    std::vector<PlayerEnd> m_ends;
};

} // namespace tvmplus::workerplayer_test
