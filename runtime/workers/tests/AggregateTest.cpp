// runtime/workers/tests/AggregateTest.cpp
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "runtime/workers/InterruptibleMonitor.h"
#include "runtime/workers/InterruptibleWait.h"
#include "runtime/workers/tests/WorkerTestSupport.h"

namespace tvmplus {
namespace {

using testing::asTest;
using testing::Event;
using testing::makeAggregate;
using testing::TestIsolate;
using testing::waitUntil;

// Drives isolates through their whole life in an Aggregate: creation, spawning, exit requests and
// shutdown. Each test makes its own aggregate, creates the primordial isolate first with a null
// parent, then creates workers under it. TestIsolate supplies the hooks: onState sees state
// changes, and work runs inside doRun, which finally reports isolateFinished. Tests end with
// beginShutdown and then waitForIsolatesAndCleanup, in that order. Callbacks may run on a worker's
// thread, so results are polled with waitUntil or kept in atomics.
TEST(Aggregate, IdsWrapPastTheLargestSkippingIdsInUse)
{
    FixedHeapRef<Aggregate> aggregate = makeAggregate();
    FixedHeapRef<WorkerIsolate> primordial = aggregate->newIsolate(nullptr);
    EXPECT_EQ(primordial->id(), 1);
    EXPECT_TRUE(primordial->isPrimordial());
    aggregate->setNextIdForTesting(Aggregate::kLargestId - 1);
    std::vector<int32_t> ids;
    std::vector<FixedHeapRef<WorkerIsolate>> workers;
    for (int i = 0; i < 3; ++i) {
        workers.push_back(aggregate->newIsolate(primordial.get()));
        ids.push_back(workers.back()->id());
        EXPECT_EQ(workers.back()->parentId(), 1);
    }
    // The largest id itself is not handed out: after kLargestId - 1 numbering starts again from
    // the bottom, where 1 still belongs to the primordial isolate, so the next worker gets 2.
    EXPECT_EQ(ids, (std::vector<int32_t> { Aggregate::kLargestId - 1, 2, 3 }));
    aggregate->beginShutdown();
    aggregate->waitForIsolatesAndCleanup();
}

struct ExitCase {
    const char* name;
    bool start; // spawn the thread
    bool exitOnCanStart; // terminate while the state is 2
    // What requestIsolateExit returns, whether it is called from the test or from inside the state
    // callback.
    bool expectedResult;
    int32_t expectedState;
    // Whether doRun was entered; TestIsolate sets ran as its first step there.
    bool expectedRan;
};

TEST(Aggregate, TerminationByState)
{
    // In the first row no thread exists, so the exit request is refused and the state stays kNew.
    // In the second the request arrives during the change to kCanStart, is accepted, and the body
    // never runs.
    const ExitCase cases[] = {
        { "new", false, false, false, WorkerIsolate::kNew, false },
        { "canstart", true, true, true, WorkerIsolate::kTerminated, false },
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        FixedHeapRef<Aggregate> aggregate = makeAggregate();
        FixedHeapRef<WorkerIsolate> primordial = aggregate->newIsolate(nullptr);
        FixedHeapRef<WorkerIsolate> worker = aggregate->newIsolate(primordial.get());
        // A raw pointer to the object that worker refers to; worker is still in scope after the
        // cleanup, so ran can be read there.
        TestIsolate* test = asTest(worker);
        bool result = false;
        // Set before the spawn, or the change to kCanStart would pass unseen. The result is
        // checked as soon as spawnIsolateThread returns, so the callback has to have run by then.
        test->onState = [&](int32_t state) {
            if (state == WorkerIsolate::kCanStart && c.exitOnCanStart)
                result = aggregate->requestIsolateExit(worker->id(), nullptr);
        };
        if (c.start)
            ASSERT_TRUE(aggregate->spawnIsolateThread(worker.get()));
        else
            result = aggregate->requestIsolateExit(worker->id(), nullptr);
        EXPECT_EQ(result, c.expectedResult);
        if (c.start) {
            waitUntil([&] { return aggregate->isolateState(worker.get()) == c.expectedState; });
            EXPECT_TRUE(worker->interrupted());
        }
        EXPECT_EQ(aggregate->isolateState(worker.get()), c.expectedState);
        aggregate->beginShutdown();
        aggregate->waitForIsolatesAndCleanup();
        EXPECT_EQ(test->ran.load(), c.expectedRan);
        EXPECT_EQ(aggregate->activeCount(), 0);
    }
}

// A running worker blocked in an interruptible wait is woken by its
// termination; the active count reaches 0 only once every isolate ended.
TEST(Aggregate, ActiveCountReachesZeroOnlyOnceEveryIsolateEnded)
{
    FixedHeapRef<Aggregate> aggregate = makeAggregate();
    FixedHeapRef<WorkerIsolate> primordial = aggregate->newIsolate(nullptr);
    FixedHeapRef<WorkerIsolate> blocked = aggregate->newIsolate(primordial.get());
    // Gets no thread, so it holds the count up after the other worker ends and shows that shutdown
    // ends an isolate still in its first state.
    FixedHeapRef<WorkerIsolate> neverStarted = aggregate->newIsolate(primordial.get());
    InterruptibleMonitor monitor;
    std::atomic<bool> wasInterrupted { false };
    asTest(blocked)->work = [&](TestIsolate& self) {
        InterruptibleWait wait(monitor, &self);
        wait.wait(InterruptibleWait::kNoLimit);
        wasInterrupted.store(wait.interrupted());
    };
    ASSERT_TRUE(aggregate->spawnIsolateThread(blocked.get()));
    EXPECT_EQ(aggregate->activeCount(), 3);
    // Without this the exit request could arrive before the worker blocks, and the wake-up would
    // go untested.
    waitUntil([&] { return monitor.blockedCount() == 1; });
    // TestIsolate::doRun does not move the state on to kRunning, so the work runs in kStarting.
    EXPECT_EQ(aggregate->isolateState(blocked.get()), WorkerIsolate::kStarting);

    EXPECT_TRUE(aggregate->requestIsolateExit(blocked->id(), nullptr));
    // Work stores wasInterrupted before doRun calls isolateFinished, so the flag is already set
    // when the count drops from 3 to 2.
    waitUntil([&] { return aggregate->activeCount() == 2; });
    EXPECT_TRUE(wasInterrupted.load());
    EXPECT_EQ(aggregate->isolateState(blocked.get()), WorkerIsolate::kTerminated);
    EXPECT_EQ(aggregate->lookupIsolate(blocked->id()).get(), nullptr)
        << "a terminated worker leaves the table";

    aggregate->beginShutdown();
    // The primordial isolate and neverStarted have no thread to wait for, so the count is 0 as
    // soon as beginShutdown returns.
    EXPECT_EQ(aggregate->activeCount(), 0);
    EXPECT_EQ(aggregate->isolateState(neverStarted.get()), WorkerIsolate::kTerminated);
    EXPECT_EQ(aggregate->newIsolate(primordial.get()).get(), nullptr) << "no isolate after shutdown";
    aggregate->waitForIsolatesAndCleanup();
}

// Shutdown ends a started worker in 6 before its thread runs; the thread
// then ends it again, and it leaves the active count once.
TEST(Aggregate, AnIsolateEndedTwiceLeavesTheActiveCountOnce)
{
    FixedHeapRef<Aggregate> aggregate = makeAggregate();
    FixedHeapRef<WorkerIsolate> primordial = aggregate->newIsolate(nullptr);
    FixedHeapRef<WorkerIsolate> worker = aggregate->newIsolate(primordial.get());
    std::atomic<int> terminations { 0 };
    asTest(worker)->onState = [&](int32_t state) {
        // Shutdown starts from inside the state callback, while the spawn is still under way.
        if (state == WorkerIsolate::kCanStart)
            aggregate->beginShutdown();
        if (state == WorkerIsolate::kTerminated)
            terminations.fetch_add(1);
    };
    ASSERT_TRUE(aggregate->spawnIsolateThread(worker.get()));
    waitUntil([&] { return terminations.load() == 2; });
    // Two isolates were counted; subtracting the worker once per termination would give -1.
    EXPECT_EQ(aggregate->activeCount(), 0);
    aggregate->waitForIsolatesAndCleanup();
    EXPECT_FALSE(asTest(worker)->ran.load());
}

TEST(Aggregate, SharedPropertiesGoWithTheWorker)
{
    struct CountedItem : TransferItem {
        explicit CountedItem(std::atomic<int>& live)
            : live(live)
        {
            live.fetch_add(1);
        }
        ~CountedItem() override { live.fetch_sub(1); }
        Atom createOnReceiver(Toplevel*) override { return kNullObjectAtom; }
        std::atomic<int>& live;
    };
    // Declared ahead of the isolates because every item keeps a reference to it and decrements it
    // on destruction.
    std::atomic<int> live { 0 };
    FixedHeapRef<Aggregate> aggregate = makeAggregate();
    FixedHeapRef<WorkerIsolate> primordial = aggregate->newIsolate(nullptr);
    FixedHeapRef<WorkerIsolate> worker = aggregate->newIsolate(primordial.get());
    worker->setSharedProperty("a", std::make_unique<CountedItem>(live));
    worker->setSharedProperty("b", std::make_unique<CountedItem>(live));
    EXPECT_EQ(worker->getSharedProperty("a", nullptr), kNullObjectAtom);
    // Storing null removes the property and destroys its item, so live falls from 2 to 1.
    worker->setSharedProperty("a", nullptr);
    EXPECT_EQ(live.load(), 1);
    EXPECT_EQ(worker->getSharedProperty("a", nullptr), kUndefinedAtom);
    aggregate->beginShutdown();
    // The worker reference is still held here, so the remaining item goes with the isolate's
    // termination, not with its destructor.
    EXPECT_EQ(live.load(), 0);
    aggregate->waitForIsolatesAndCleanup();
}

} // namespace
} // namespace tvmplus
