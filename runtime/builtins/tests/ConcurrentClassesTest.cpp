// runtime/builtins/tests/ConcurrentClassesTest.cpp
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gen/builtin/Condition.h"
#include "gen/builtin/Mutex.h"
#include "runtime/builtins/classes/ConditionObject.h"
#include "runtime/builtins/classes/MutexObject.h"
#include "runtime/builtins/tests/LibraryBootFixture.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/gc/tests/SpanNames.h"
#include "runtime/workers/Aggregate.h"
#include "runtime/workers/MutexState.h"
#include "runtime/workers/WorkerIsolate.h"

namespace tvmplus::library_boot_test {
namespace {

// Drives the mutex and condition classes of a booted library, with real threads competing for the
// same lock. The script objects sit on a MutexState and a ConditionState; helper threads work on
// those states directly, while the test thread mostly goes through the objects. Threads are put in
// order by polling a monitor's blockedCount, so a step begins once another thread is really
// waiting and no sleep is needed. The last two tests attach the core to a worker isolate, request
// its exit and check the error that ends it.
class ConcurrentClassesTest : public LibraryBootFixture {
protected:
    void SetUp() override { ASSERT_NE(boot(), nullptr); }

    // Calls the library's native constructor entry with no arguments; the single atom is the
    // receiver slot.
    MutexObject* newMutex()
    {
        Atom argv[1] = { kNullObjectAtom };
        return atomPointer<MutexObject>(builtinlib::Mutex_new(toplevel(), 0, argv));
    }
    // A null mutex is passed on as a null atom, so that the constructor itself raises the argument
    // error which ConditionErrors expects.
    ConditionObject* newCondition(MutexObject* mutex)
    {
        Atom argv[2] = { kNullObjectAtom, mutex ? mutex->toAtom() : kNullObjectAtom };
        return atomPointer<ConditionObject>(builtinlib::Condition_new(toplevel(), 1, argv));
    }
    // The class and id of the error that body raises (0 when none).
    template <class Body> std::pair<uint32_t, int32_t> errorOf(Body body)
    {
        try {
            body();
        } catch (const ScriptException& e) {
            const Atom thrown = e.atom();
            auto* error = atomIsObject(thrown) ? dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(thrown))
                                               : nullptr;
            // A thrown value that is no error object gets an id of -1, which keeps it apart from
            // the {0, 0} of a body that raised nothing.
            if (!error)
                return { ~0u, -1 };
            // The most specific class first: every error is an Error.
            for (uint32_t c : { kClassIllegalOperationError, kClassArgumentError, kClassRangeError,
                     kClassTypeError, kClassError })
                if (toplevel()->builtinClass(c)->isInstance(thrown))
                    return { c, error->errorID() };
            // An error outside the listed classes still reports its id, so a failed comparison
            // shows what was raised.
            return { ~0u, error->errorID() };
        }
        return { 0, 0 };
    }
};

TEST_F(ConcurrentClassesTest, HoldsCountAndUnlockWithoutAHoldIsRefused)
{
    MutexObject* mutex = newMutex();
    mutex->lock();
    mutex->lock();
    // Two locks and this tryLock make three holds, so three unlocks bring the count to 0 and the
    // fourth is refused with 1514.
    EXPECT_TRUE(mutex->tryLock()) << "the owner's tryLock counts one more hold";
    mutex->unlock();
    mutex->unlock();
    mutex->unlock();
    EXPECT_EQ(mutex->state()->holdCount(), 0);
    const auto error = errorOf([&] { mutex->unlock(); });
    EXPECT_EQ(error, std::make_pair(uint32_t(kClassIllegalOperationError), 1514));
}

// Telemetry: lock marks its acquisition with a span of no length;
// tryLock and wait run inside their spans.
TEST_F(ConcurrentClassesTest, LockTryLockAndWaitReportTheirSpans)
{
    VHgc::SpanNames session;
    MutexObject* mutex = newMutex();
    ConditionObject* condition = newCondition(mutex);
    // Telemetry starts after both objects exist, so making them cannot add names to the list.
    core()->gc()->setTelemetry(&session);
    mutex->lock();
    mutex->tryLock();
    // Nobody will notify, so the wait has to end by its timeout.
    condition->wait(0);
    mutex->unlock();
    mutex->unlock();
    // The session is a local and must be detached from the collector before it goes out of scope.
    core()->gc()->setTelemetry(nullptr);
    const std::vector<std::string> expected { ".player.mutex.lock", ".player.mutex.trylock",
        ".player.condition.wait" };
    EXPECT_EQ(session.names, expected);
}

// First come, first served: two threads that wait for the lock take it in
// the order they came, and tryLock fails while anyone waits, even from a
// third thread at a moment when nobody holds the mutex.
TEST_F(ConcurrentClassesTest, MutexIsFirstComeFirstServed)
{
    MutexState* state = newMutex()->state();
    // Holding the lock here forces both threads to queue.
    state->lock(nullptr, toplevel());
    std::vector<int> order;
    auto waiter = [&](int id) {
        // id is copied because the parameter ends when waiter returns, while the thread runs on;
        // the other captures belong to the test body, which joins the threads.
        return std::thread([&, id] {
            state->lock(nullptr, toplevel());
            // The vector has no lock of its own: it is written while the mutex is held, which
            // keeps the two writes apart.
            order.push_back(id);
            state->unlock();
        });
    };
    std::thread first = waiter(1);
    // The second thread starts only after the first is counted as blocked; otherwise their order
    // of arrival would be left to the scheduler.
    while (state->lockMonitor().blockedCount() < 1)
        std::this_thread::yield();
    std::thread second = waiter(2);
    while (state->lockMonitor().blockedCount() < 2)
        std::this_thread::yield();
    bool overtook = true;
    // The attempt needs a thread of its own, since tryLock by the owner would succeed as one more
    // hold. Starting from true means that the check passes only if the thread really got false.
    std::thread([&] { overtook = state->tryLock(); }).join();
    EXPECT_FALSE(overtook) << "tryLock while two wait";
    state->unlock();
    first.join();
    second.join();
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
    bool free = false;
    std::thread([&] {
        free = state->tryLock();
        if (free)
            state->unlock();
    }).join();
    EXPECT_TRUE(free) << "nobody waits any more";
}

TEST_F(ConcurrentClassesTest, ConditionErrors)
{
    MutexObject* mutex = newMutex();
    ConditionObject* condition = newCondition(mutex);
    EXPECT_EQ(condition->getMutex(), mutex);
    struct Case {
        const char* name;
        std::function<void()> body;
        uint32_t errorClass;
        int32_t id;
    };
    // None of these bodies holds the mutex. wait(-2) therefore also shows the order of checks: the
    // bad timeout is reported as 1515 before the missing hold, which would give 1518. For casi32,
    // address 2 is no multiple of 4, while address 0 is aligned but has no memory behind it; both
    // raise 1506.
    const Case cases[] = {
        { "null mutex", [&] { newCondition(nullptr); }, kClassArgumentError, 2007 },
        { "notify unowned", [&] { condition->notify(); }, kClassIllegalOperationError, 1516 },
        { "notifyAll unowned", [&] { condition->notifyAll(); }, kClassIllegalOperationError, 1517 },
        { "wait unowned", [&] { condition->wait(-1); }, kClassIllegalOperationError, 1518 },
        { "wait(-2)", [&] { condition->wait(-2); }, kClassArgumentError, 1515 },
        { "casi32 unaligned", [&] { toplevel()->casi32(2, 0, 1); }, kClassRangeError, 1506 },
        { "casi32 without memory", [&] { toplevel()->casi32(0, 0, 1); }, kClassRangeError, 1506 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.body), std::make_pair(c.errorClass, c.id));
    }
}

TEST_F(ConcurrentClassesTest, WaitTimesOutHoldingTheMutexAgain)
{
    MutexObject* mutex = newMutex();
    ConditionObject* condition = newCondition(mutex);
    mutex->lock();
    // The second hold shows that wait restores the full count, not just ownership.
    mutex->lock();
    // True means that the time ran out; 0.2 is raised to one millisecond rather than cut to 0.
    EXPECT_TRUE(condition->wait(0.2)) << "a fraction waits one millisecond";
    EXPECT_TRUE(mutex->state()->ownedByCallingThread());
    EXPECT_EQ(mutex->state()->holdCount(), 2);
    // The mutex must still be held here, because notify without a hold raises 1516 even when
    // nobody waits.
    condition->notify(); // nobody waits: nothing happens
    mutex->unlock();
    mutex->unlock();
}

// Another thread notifies once the waiter stands in the condition's list;
// the waiter resumes owning the mutex.
TEST_F(ConcurrentClassesTest, WaitAnswersFalseAfterANotify)
{
    MutexObject* mutex = newMutex();
    ConditionObject* condition = newCondition(mutex);
    MutexState* mutexState = mutex->state();
    ConditionState* conditionState = condition->state();
    std::thread notifier([&] {
        while (conditionState->monitor().blockedCount() == 0)
            sched_yield();
        // The test thread owns the mutex until its wait gives it up, so this lock can succeed only
        // after that.
        mutexState->lock(nullptr, nullptr);
        conditionState->notify();
        // The notified waiter needs the mutex back, so wait cannot return before this unlock.
        mutexState->unlock();
    });
    mutex->lock();
    // A timeout of -1 sets no limit, so only the notify can end this wait, and false reports that
    // it did.
    EXPECT_FALSE(condition->wait(-1));
    EXPECT_TRUE(mutexState->ownedByCallingThread());
    mutex->unlock();
    notifier.join();
}

// A worker blocked in wait or lock that is terminated wakes and raises the
// exit error, which script handlers pass by.
TEST_F(ConcurrentClassesTest, ATerminatedWorkersWaitAndLockThrowTheExitError)
{
    FixedHeapRef<Aggregate> aggregate(new Aggregate(
        [](int32_t id, int32_t parent, Aggregate* a) { return new WorkerIsolate(id, parent, a); }));
    FixedHeapRef<WorkerIsolate> primordial = aggregate->newIsolate(nullptr);
    // Both blocking calls run on the same core, each with a new worker, mutex and condition.
    for (bool inWait : { true, false }) {
        SCOPED_TRACE(inWait ? "wait" : "lock");
        FixedHeapRef<WorkerIsolate> worker = aggregate->newIsolate(primordial.get());
        aggregate->stateTransition(worker.get(), WorkerIsolate::kRunning);
        // Attaching ties this core to the worker, so that ending the worker reaches the call
        // blocked on the test thread.
        aggregate->attachVM(core(), worker.get());
        MutexObject* mutex = newMutex();
        ConditionObject* condition = newCondition(mutex);
        MutexState* mutexState = mutex->state();
        // wait parks its thread on the condition's monitor and lock on the mutex's, so the
        // terminator has to watch the matching one.
        InterruptibleMonitor& blockedOn = inWait ? condition->state()->monitor() : mutexState->lockMonitor();
        std::atomic<bool> ended { false };
        std::atomic<bool> terminatorHolds { false };
        std::thread terminator([&] {
            // In the lock case the terminator takes the mutex first, to give the test thread
            // something to block on.
            if (!inWait) {
                mutexState->lock(nullptr, nullptr);
                terminatorHolds = true;
            }
            while (blockedOn.blockedCount() == 0)
                sched_yield();
            // The exit is requested while the mutex is still held, so in the lock case it is the
            // termination that wakes the blocked thread, not a release.
            ended = aggregate->requestIsolateExit(worker->id(), nullptr);
            if (!inWait)
                mutexState->unlock();
        });
        bool uncatchable = false;
        int32_t id = 0;
        try {
            if (inWait) {
                mutex->lock();
                condition->wait(-1);
            } else {
                // Without this wait the test thread could take the free mutex first; it would then
                // never block, and the terminator would be stuck in its own lock.
                while (!terminatorHolds.load())
                    sched_yield();
                mutex->lock();
            }
        } catch (const ScriptException& e) {
            uncatchable = e.isUncatchable();
            id = errorIdOf(e);
        }
        // The join comes before the checks, so the terminator has stored its result and released
        // the mutex.
        terminator.join();
        EXPECT_TRUE(ended.load());
        EXPECT_TRUE(uncatchable);
        EXPECT_EQ(id, 1513);
        // The exit error leaves both calls without ownership, so no unlock follows here.
        EXPECT_FALSE(mutexState->ownedByCallingThread()) << "the mutex is not taken back";
        aggregate->detachVM(worker.get());
        aggregate->isolateFinished(worker.get()); // as the worker's thread ends
        // The second pass uses the same core, and an interrupt left standing would disturb it
        // before it blocks.
        core()->clearInterrupt(); // the termination raised on this core
    }
    aggregate->beginShutdown();
    aggregate->waitForIsolatesAndCleanup();
}

// A worker that terminates itself gets the exit error at once; script
// handlers pass it by.
TEST_F(ConcurrentClassesTest, AWorkerTerminatingItselfGetsTheExitError)
{
    FixedHeapRef<Aggregate> aggregate(new Aggregate(
        [](int32_t id, int32_t parent, Aggregate* a) { return new WorkerIsolate(id, parent, a); }));
    FixedHeapRef<WorkerIsolate> primordial = aggregate->newIsolate(nullptr);
    FixedHeapRef<WorkerIsolate> worker = aggregate->newIsolate(primordial.get());
    aggregate->stateTransition(worker.get(), WorkerIsolate::kRunning);
    aggregate->attachVM(core(), worker.get());
    bool uncatchable = false;
    int32_t id = 0;
    try {
        // With a toplevel passed, the request raises the error on the calling thread, unlike the
        // null passed by the terminator thread above. If nothing were thrown, id would stay 0 and
        // the checks would fail.
        aggregate->requestIsolateExit(worker->id(), toplevel());
    } catch (const ScriptException& e) {
        uncatchable = e.isUncatchable();
        id = errorIdOf(e);
    }
    EXPECT_TRUE(uncatchable);
    EXPECT_EQ(id, 1513);
    // The request alone moves the worker only to kFinishing; isolateFinished below reports its
    // end, before the aggregate waits for its isolates.
    EXPECT_EQ(aggregate->isolateState(worker.get()), WorkerIsolate::kFinishing);
    aggregate->detachVM(worker.get());
    aggregate->isolateFinished(worker.get());
    aggregate->beginShutdown();
    aggregate->waitForIsolatesAndCleanup();
}

} // namespace
} // namespace tvmplus::library_boot_test
