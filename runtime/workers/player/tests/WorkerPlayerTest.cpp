// runtime/workers/player/tests/WorkerPlayerTest.cpp: a worker's own player
// on its thread: a player that cannot be made, the sandbox a worker gets,
// the movie's version byte, termination before the movie streams, a
// running worker's application objects, frames and end.
#include "runtime/workers/player/tests/WorkerPlayerFixture.h"

#include "net/access/ASyncManager.h"
#include "net/access/ASyncObject.h"
#include "net/access/SecurityContext.h"
#include "player/core/platform/CTGlobals.h"
#include "player/movie/tests/MovieTestSupport.h"

#include <chrono>
#include <thread>

namespace tvmplus::workerplayer_test {
namespace {

using WorkerPlayer = WorkerPlayerFixture;

TEST_F(WorkerPlayer, AWorkerWhosePlayerCannotBeMadeEndsInExceptionAndShutdownReturns)
{
    failPlayers = true;
    FixedHeapRef<WorkerIsolate> worker = newWorker(movietest::makeMovie({}), 2);
    ASSERT_TRUE(aggregate()->spawnIsolateThread(worker.get()));
    waitUntil([&] { return stateOf(worker.get()) == WorkerIsolate::kException; });
    EXPECT_EQ(aggregate()->activeCount(), 1) << "only the primordial isolate is still active";
    // TearDown's shutdown waits for the active count: it must return.
}

TEST_F(WorkerPlayer, TheSandboxIsTheParentsLoweredToTheOneAskedFor)
{
    struct Case {
        int32_t requested, expected;
    };
    for (const Case c : { Case { 2, 2 }, Case { 5, 5 } }) {
        FixedHeapRef<WorkerIsolate> isolate = newWorker(movietest::makeMovie({}), c.requested);
        auto* worker = static_cast<PlayerWorkerIsolate*>(isolate.get());
        EXPECT_EQ(worker->inheritedSandbox(), 5) << "the main player's content is the application's";
        ASSERT_TRUE(aggregate()->spawnIsolateThread(worker));
        waitUntilRunning(worker);
        ASSERT_NE(worker->securityContext(), nullptr);
        EXPECT_EQ(worker->securityContext()->sandboxType(), c.expected) << "asked for " << c.requested;
        terminate(worker);
        EXPECT_EQ(stateOf(worker), WorkerIsolate::kTerminated);
    }
    EXPECT_EQ(workerSandboxKind(2, 0), 0) << "a kind never asked for is the lowest";
}

// Asked to stop, a worker whose player lives lets its debugger's halt go
// and marks its endpoint closing; once the player is gone it touches
// neither. (The main player stands in for the worker's own here, on this
// thread.)
TEST_F(WorkerPlayer, RequestStopClearsTheHaltAndMarksTheEndpointClosing)
{
    FixedHeapRef<WorkerIsolate> isolate = newWorker(movietest::makeMovie({}), 2);
    auto* worker = static_cast<PlayerWorkerIsolate*>(isolate.get());
    ASyncManager* manager = main->globals()->asyncManager();
    enterPlayer(main, [&] {
        worker->openEndpoint(main);
        ASSERT_GE(worker->asyncId(), 0);
        ASyncObject* endpoint = manager->findById(uint32_t(worker->asyncId()));
        ASSERT_NE(endpoint, nullptr);
        main->setDebuggerHalted(true);
        worker->requestStop();
        EXPECT_FALSE(main->debuggerHalted());
        EXPECT_FALSE(endpoint->isActive());

        endpoint->setActive(true);
        main->setDebuggerHalted(true);
        worker->markPlayerGone();
        worker->requestStop();
        EXPECT_TRUE(main->debuggerHalted());
        EXPECT_TRUE(endpoint->isActive());
        main->setDebuggerHalted(false);
        worker->closeEndpoint();
    });
}

TEST_F(WorkerPlayer, TheMoviesVersionByteBecomesThePlayersOnlyWithFourBytesOrMore)
{
    struct Case {
        std::vector<uint8_t> bytes;
        int expected;
    };
    const Case cases[] = {
        { { 'F', 'W', 'S' }, 10 },
        { { 'F', 'W', 'S', 17 }, 17 },
    };
    for (const Case& c : cases) {
        FixedHeapRef<WorkerIsolate> worker = newWorker(c.bytes, 2);
        ASSERT_TRUE(aggregate()->spawnIsolateThread(worker.get()));
        terminate(worker.get());
        waitUntil([&] { return ends().size() == size_t(&c - cases + 1); });
        EXPECT_EQ(ends().back().rootMovieVersion, c.expected) << c.bytes.size() << " bytes";
    }
}

TEST_F(WorkerPlayer, AWorkerTerminatedBeforeItsMovieStreamsNeverStreamsIt)
{
    FixedHeapRef<WorkerIsolate> worker = newWorker(movietest::makeMovie({}), 2);
    const int32_t id = worker->id();
    onWorkerPlayer = [&](CorePlayer*) { aggregate()->requestIsolateExit(id, nullptr); };
    ASSERT_TRUE(aggregate()->spawnIsolateThread(worker.get()));
    waitUntil([&] { return ends().size() == 1; });
    waitUntil([&] { return stateOf(worker.get()) == WorkerIsolate::kTerminated; });
    EXPECT_FALSE(ends()[0].headerParsed);
    EXPECT_EQ(ends()[0].loadedLength, 0);
}

TEST_F(WorkerPlayer, ARunningWorkerIsTerminatedAndEndsInSix)
{
    FixedHeapRef<WorkerIsolate> isolate = newWorker(movietest::makeMovie({}), 2);
    auto* worker = static_cast<PlayerWorkerIsolate*>(isolate.get());
    ASSERT_TRUE(aggregate()->spawnIsolateThread(worker));
    waitUntilRunning(worker);
    EXPECT_TRUE(worker->runLoop().isRunning());
    EXPECT_FALSE(worker->isGone());
    EXPECT_TRUE(aggregate()->requestIsolateExit(worker->id(), nullptr));
    waitUntil([&] { return stateOf(worker) == WorkerIsolate::kTerminated; });
    ASSERT_EQ(ends().size(), 1u);
    EXPECT_TRUE(ends()[0].headerParsed) << "the movie streamed before the end";
    EXPECT_TRUE(ends()[0].hasApplicationObject);
    EXPECT_EQ(ends()[0].applicationId, "[Worker]");
    EXPECT_TRUE(worker->isGone());
}

// The run loop ticks the worker's player as the host ticks the main one:
// its movie plays its frames.
TEST_F(WorkerPlayer, ARunningWorkersMoviePlaysItsFrames)
{
    movietest::MovieSpec spec;
    spec.frames = 40;
    spec.rate = 60 * 256;
    FixedHeapRef<WorkerIsolate> isolate = newWorker(movietest::makeMovie(spec), 2);
    auto* worker = static_cast<PlayerWorkerIsolate*>(isolate.get());
    ASSERT_TRUE(aggregate()->spawnIsolateThread(worker));
    waitUntilRunning(worker);
    // Half a second of frames at 60 a second, given thirty under load.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (frameAtTick.load() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(frameAtTick.load(), 3);
    terminate(worker);
}

} // namespace
} // namespace tvmplus::workerplayer_test
