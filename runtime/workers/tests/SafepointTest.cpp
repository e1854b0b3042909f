// runtime/workers/tests/SafepointTest.cpp
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/workers/IsolateThread.h"
#include "runtime/workers/ProcessorCount.h"
#include "runtime/workers/SafepointAware.h"
#include "runtime/workers/SafepointManager.h"
#include "runtime/workers/SafepointRecord.h"
#include "runtime/workers/tests/WorkerTestSupport.h"

namespace tvmplus {
namespace {

using testing::Event;
using testing::pollInterruptWord;
using testing::waitUntil;

// Checks how script threads start, stop and park for a safepoint task. A thread enters a
// SafepointRecord with a manager, giving it a word to poll and an owner id, and must leave it
// before the record goes out of scope. A requester passes a task to requestSafepointTask, which
// returns once the task has run; meanwhile the other entered threads are either parked by their
// poll or already safe because they are blocked. FunctionTask lets each test write that task as a
// lambda, so it can look at the other threads' records while they stand still.
class FunctionTask : public SafepointTask {
public:
    explicit FunctionTask(std::function<void()> body)
        : m_body(std::move(body))
    {
    }
    void run() override { m_body(); }

private:
    std::function<void()> m_body;
};

// One instance serves several threads at once, hence the atomic counter. The threads hold a plain
// pointer to it, so it is declared before them and outlives them.
class CountingRunnable : public IsolateThread::Runnable {
public:
    void run() override { runs.fetch_add(1); }
    std::atomic<int> runs { 0 };
};

TEST(IsolateThread, NamesRunInCreationOrderAndJoinWaitsForTheBody)
{
    CountingRunnable runnable;
    std::vector<std::unique_ptr<IsolateThread>> threads;
    // The number is taken at construction, not at start: the third thread is never started and
    // still has its name checked.
    for (int i = 0; i < 3; ++i)
        threads.push_back(std::make_unique<IsolateThread>(&runnable));
    // The numbers are the process's: other suites in the process may have
    // made threads first.
    int first = 0;
    // Reads the first number back so that the others can be checked against it: if it is 5, the
    // next two must be Thread-6 and Thread-7.
    ASSERT_EQ(std::sscanf(threads[0]->name().c_str(), "Thread-%d", &first), 1) << threads[0]->name();
    EXPECT_GE(first, 1);
    EXPECT_EQ(threads[1]->name(), "Thread-" + std::to_string(first + 1));
    EXPECT_EQ(threads[2]->name(), "Thread-" + std::to_string(first + 2));
    ASSERT_TRUE(threads[0]->start());
    ASSERT_TRUE(threads[1]->start());
    EXPECT_FALSE(threads[0]->start()) << "a thread starts once";
    threads[0]->join();
    EXPECT_EQ(threads[0]->runState(), IsolateThread::kFinished);
    threads.clear(); // the second waits for its body; the third never ran
    EXPECT_EQ(runnable.runs.load(), 2);
}

// Script threads that poll their words and count their work; the task
// checks that each of them stands parked.
TEST(Safepoint, ATaskRunsOnlyWhileEveryOtherScriptThreadIsSafe)
{
    for (int32_t processors : { 1, 4 }) {
        SCOPED_TRACE(processors);
        // Set before the manager is made, as its processors() must report this count.
        setProcessorCountForTesting(processors);
        SafepointManager manager;
        EXPECT_EQ(manager.processors(), processors);
        constexpr int kThreads = 3;
        std::atomic<int32_t> words[kThreads] = {};
        // Points at records on the threads' own stacks, so the entries are good only until stop is
        // set; the tasks that read them all run before that.
        SafepointRecord* records[kThreads] = {};
        std::atomic<bool> running[kThreads] = {};
        std::atomic<int> entered { 0 };
        std::atomic<bool> stop { false };
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            // The index is captured by value because the loop goes on changing it while the thread
            // starts.
            threads.emplace_back([&, i] {
                SafepointRecord record;
                record.setPollWord(&words[i]);
                record.setOwner(i + 1);
                records[i] = &record;
                SafepointRecord::enter(&manager, &record);
                // Comes after the pointer is stored and the record entered, so once the count
                // reaches 3 the main thread can use every element of records.
                entered.fetch_add(1);
                while (!stop.load()) {
                    // The only place where this loop parks, and running is false here. A task that
                    // saw running true would have caught a thread between polls, not parked.
                    pollInterruptWord(words[i], &record);
                    running[i].store(true);
                    running[i].store(false);
                }
                SafepointRecord::leave(&manager, &record);
            });
        }
        waitUntil([&] { return entered.load() == kThreads; });
        int tasks = 0;
        for (int round = 0; round < 20; ++round) {
            FunctionTask task([&] {
                ++tasks;
                for (int i = 0; i < kThreads; ++i) {
                    EXPECT_EQ(records[i]->state().load(), SafepointRecord::kSafe);
                    EXPECT_FALSE(running[i].load());
                }
            });
            // The requesting thread has entered no record here, so a request does not need one.
            manager.requestSafepointTask(task);
            EXPECT_FALSE(manager.hasRequester());
        }
        stop.store(true);
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(tasks, 20);
        EXPECT_EQ(manager.recordCount(), 0);
    }
    // The count is not tied to a manager, so the 4 of the last pass would otherwise carry over
    // into later tests.
    setProcessorCountForTesting(0);
}

// A script thread blocked on a held lock counts as safe, so the task runs
// at once; given the lock during the task, it stays put until the task ends.
TEST(Safepoint, AThreadBlockedOnAContendedLockNeitherDelaysNorRunsDuringATask)
{
    SafepointManager manager;
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    // Taken before the other thread starts, so that thread is certain to block in
    // safepointAwareLock.
    pthread_mutex_lock(&lock);
    SafepointRecord blockedRecord;
    std::atomic<int32_t> blockedWord { 0 };
    std::atomic<bool> acquired { false };
    std::thread blocked([&] {
        blockedRecord.setPollWord(&blockedWord);
        blockedRecord.setOwner(2);
        SafepointRecord::enter(&manager, &blockedRecord);
        safepointAwareLock(&lock);
        acquired.store(true);
        pthread_mutex_unlock(&lock);
        SafepointRecord::leave(&manager, &blockedRecord);
    });
    waitUntil([&] { return blockedRecord.state().load() == SafepointRecord::kSafe; });

    // Unlike in the test above, the requester is a script thread with a record of its own, which
    // must not hold up its own request.
    SafepointRecord own;
    own.setOwner(1);
    SafepointRecord::enter(&manager, &own);
    bool ranDuringTask = false;
    FunctionTask task([&] {
        EXPECT_EQ(blockedWord.load(), kNoInterrupt) << "a safe thread is not asked to stop";
        pthread_mutex_unlock(&lock);
        // Wait until the blocked thread holds the lock.
        for (;;) {
            // A failed trylock shows that the blocked thread has been given the mutex. A
            // successful one means it was still free, so it is handed back and the loop yields to
            // let the other thread take it.
            if (pthread_mutex_trylock(&lock) != 0)
                break;
            pthread_mutex_unlock(&lock);
            sched_yield();
        }
        // The other thread owns the mutex by now, yet acquired must still be false:
        // safepointAwareLock may not return before the task is over.
        ranDuringTask = acquired.load();
    });
    manager.requestSafepointTask(task);
    SafepointRecord::leave(&manager, &own);
    blocked.join();
    EXPECT_FALSE(ranDuringTask);
    EXPECT_TRUE(acquired.load());
    EXPECT_EQ(SafepointRecord::current(), nullptr);
}

// A VM with a termination pending keeps its word: the request waits until
// that VM's record changes, then asks again.
TEST(Safepoint, ARequestWhileAnotherVmHasATerminationPendingWaitsAndRetries)
{
    SafepointManager manager;
    // Holds the termination from the start and is not polled by its thread, so it stays pending
    // until the test lets the thread take it.
    std::atomic<int32_t> terminatedWord { kWorkerTermination };
    SafepointRecord terminatedRecord;
    Event entered;
    Event takeTermination;
    std::thread terminated([&] {
        terminatedRecord.setPollWord(&terminatedWord);
        terminatedRecord.setOwner(2);
        SafepointRecord::enter(&manager, &terminatedRecord);
        entered.set();
        takeTermination.wait();
        // The termination ends the script: the thread leaves its scope.
        EXPECT_EQ(terminatedWord.exchange(kNoInterrupt), kWorkerTermination);
        SafepointRecord::leave(&manager, &terminatedRecord);
    });
    // The terminated thread's record must be registered first; otherwise the request would find
    // nobody to wait for and run its task at once.
    entered.wait();

    SafepointRecord requesterRecord;
    std::atomic<bool> taskRan { false };
    std::thread requester([&] {
        requesterRecord.setOwner(1);
        SafepointRecord::enter(&manager, &requesterRecord);
        FunctionTask task([&] {
            // Only the requester's record is left, which shows that the task ran after the
            // terminated thread had left.
            EXPECT_EQ(manager.recordCount(), 1);
            taskRan.store(true);
        });
        manager.requestSafepointTask(task);
        SafepointRecord::leave(&manager, &requesterRecord);
    });
    // Backing off: no requester, and the requester's own record safe while
    // it waits on the manager's condition.
    waitUntil([&] {
        // Holding the monitor makes the two values describe one moment, not two separate ones.
        WaitMonitorLocker hold(manager.monitor());
        return !manager.hasRequester() && requesterRecord.state().load() == SafepointRecord::kSafe;
    });
    EXPECT_FALSE(taskRan.load());
    EXPECT_EQ(terminatedWord.load(), kWorkerTermination) << "the pending reason is not overwritten";
    // Released only after the checks above, since from here on the task may run at any time.
    takeTermination.set();
    requester.join();
    terminated.join();
    EXPECT_TRUE(taskRan.load());
}

// Both records belong to one thread, so they stack: entering the inner one makes the outer safe,
// and leaving it makes the outer current and unsafe again. They must be left in reverse order of
// entry.
TEST(Safepoint, NestedRecordsLeaveOnlyTheInnermostUnsafe)
{
    SafepointManager manager;
    SafepointRecord outer;
    SafepointRecord inner;
    SafepointRecord::enter(&manager, &outer);
    SafepointRecord::enter(&manager, &inner);
    EXPECT_EQ(SafepointRecord::current(), &inner);
    EXPECT_EQ(currentSafepointRecord(), &inner) << "the core's lookup answers the record";
    EXPECT_EQ(outer.state().load(), SafepointRecord::kSafe);
    EXPECT_EQ(outer.stackTop(), &inner);
    // The outer record stays registered while it is covered.
    EXPECT_EQ(manager.recordCount(), 2);
    SafepointRecord::leave(&manager, &inner);
    EXPECT_EQ(SafepointRecord::current(), &outer);
    EXPECT_EQ(outer.state().load(), SafepointRecord::kUnsafe);
    SafepointRecord::leave(&manager, &outer);
    EXPECT_EQ(SafepointRecord::current(), nullptr);
    EXPECT_EQ(manager.recordCount(), 0);
}

} // namespace
} // namespace tvmplus
