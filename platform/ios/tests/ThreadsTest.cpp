// platform/ios/tests/ThreadsTest.cpp: the auto-reset event and the
// stoppable thread: stop requests, restarts, suspension through a
// registry, and an out-of-memory abort on the thread.
#include "platform/ios/TSafeThread.h"
#include "platform/ios/ThreadEvent.h"
#include "player/core/base/TMutex.h"
#include "runtime/gc/GCHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ThreadEvent, EachSignalReleasesOneWait)
{
    ThreadEvent event;
    EXPECT_EQ(event.wait(0), 1) << "unsignalled: times out at once";
    event.signal();
    event.signal();
    EXPECT_EQ(event.wait(0), 0);
    EXPECT_EQ(event.wait(10), 1) << "two signals released one wait";
    event.signal();
    // A reset takes back a signal that no wait has used, so the next wait times out.
    event.reset();
    EXPECT_EQ(event.wait(0), 1);
    int owner = 0;
    EXPECT_EQ(ThreadEvent(&owner).owner(), &owner);
}

TEST(ThreadEvent, AWaitTimesOutInRealTime)
{
    ThreadEvent event;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(event.wait(30), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));
    std::thread signaller([&] { event.signal(); });
    // A negative time waits without limit. It does not matter whether the signal comes before or
    // during the wait, because the event keeps it until a wait takes it.
    EXPECT_EQ(event.wait(-1), 0);
    signaller.join();
}

// Shared by the test and the thread's body. The thread pointer must be set before start, since the
// body uses it at once. systemName is a plain string, so it may be read only after the started
// event or the thread's end; the counters and flags are atomic because both sides use them while
// the body runs.
struct Worker {
    TSafeThread* thread = nullptr;
    ThreadEvent started;
    std::string systemName;
    std::atomic<int> rounds { 0 };
    std::atomic<bool> ignoreStop { false };
};

// Publishes its system name, signals, then counts rounds until a stop is requested. Each round
// passes checkSuspend, the only place where this body can be held. With ignoreStop set it keeps
// going despite a request.
void workerBody(void* raw)
{
    auto* w = static_cast<Worker*>(raw);
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    w->systemName = name;
    w->started.signal();
    while (!w->thread->isStopRequested() || w->ignoreStop) {
        w->thread->checkSuspend();
        ++w->rounds;
        std::this_thread::yield();
    }
}

TEST(TSafeThread, RunsUntilAskedToStopUnderItsCutName)
{
    TSafeThread thread(98);
    // The results are the reverse of ThreadEvent::wait: here 1 means that the thread is not
    // running and 0 that the time ran out.
    EXPECT_EQ(thread.waitForStop(0), 1) << "never started";
    Worker worker;
    worker.thread = &thread;
    ASSERT_TRUE(thread.start(workerBody, &worker, "BackgroundThread"));
    EXPECT_FALSE(thread.start(workerBody, &worker, "again")) << "it is running";
    ASSERT_EQ(worker.started.wait(5000), 0);
    EXPECT_TRUE(thread.isRunning());
    EXPECT_EQ(thread.waitForStop(5000), 1);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_FALSE(thread.isStopRequested()) << "cleared when the body returned";
    // "BackgroundThread" has 16 characters, one more than the system keeps, so its last letter is
    // lost there while name() still returns it whole.
    EXPECT_EQ(worker.systemName, "BackgroundThrea"); // 15 bytes
    EXPECT_EQ(thread.name(), "BackgroundThread");
    EXPECT_EQ(thread.tag(), 98);
    // A thread whose body returned starts again.
    ASSERT_TRUE(thread.start(workerBody, &worker, 2, "again", 0, nullptr));
    EXPECT_EQ(thread.priority(), 2);
    EXPECT_EQ(thread.waitForStop(5000), 1);
}

TEST(TSafeThread, NoStartWhileAStopIsStillAskedFor)
{
    TSafeThread thread(0);
    Worker worker;
    worker.thread = &thread;
    worker.ignoreStop = true;
    ASSERT_TRUE(thread.start(workerBody, &worker, "stubborn"));
    ASSERT_EQ(worker.started.wait(5000), 0);
    // The body ignores the request, so 20 ms pass and the wait gives up, but the request itself
    // stays set and blocks a new start.
    EXPECT_EQ(thread.waitForStop(20), 0);
    EXPECT_TRUE(thread.isStopRequested());
    Worker second;
    second.thread = &thread;
    EXPECT_FALSE(thread.start(workerBody, &second, "second")) << "the stop is still asked for";
    EXPECT_NE(second.started.wait(0), 0) << "no second body ran";
    // From here the body obeys the request that is still pending, and the last wait can succeed.
    worker.ignoreStop = false;
    EXPECT_EQ(thread.waitForStop(5000), 1);
}

// What the player's thread list does with its threads.
class Registry : public ThreadRegistry {
public:
    void add(TSafeThread* thread) override
    {
        // The lock guards the list between the test, which walks it, and the threads that join and
        // leave it.
        std::lock_guard<std::mutex> hold(m_lock);
        m_threads.push_back(thread);
    }
    void remove(TSafeThread* thread) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::erase(m_threads, thread);
    }
    bool contains(TSafeThread* thread)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return std::find(m_threads.begin(), m_threads.end(), thread) != m_threads.end();
    }
    void suspendAll()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (TSafeThread* thread : m_threads)
            thread->markForSuspend();
    }
    void resumeAll()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (TSafeThread* thread : m_threads)
            thread->resume();
    }

private:
    std::mutex m_lock;
    std::vector<TSafeThread*> m_threads;
};

TEST(TSafeThread, TheRegistrySuspendsAndResumesItsThreads)
{
    // Declared before the thread, so it is destroyed after it and outlives the registration.
    Registry registry;
    TSafeThread thread(0);
    Worker worker;
    worker.thread = &thread;
    // Marked and resumed before the body reaches its suspension point:
    // it never blocks.
    thread.markForSuspend();
    thread.resume();
    ASSERT_TRUE(thread.start(workerBody, &worker, 0, "suspended", 0, &registry));
    EXPECT_TRUE(registry.contains(&thread));
    ASSERT_EQ(worker.started.wait(5000), 0);
    // This only sets marks; the body stops when it next reaches checkSuspend, which is why the
    // test sleeps before it samples the count.
    registry.suspendAll();
    EXPECT_TRUE(thread.isSuspendMarked());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int held = worker.rounds;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // One more round is allowed, for a body that had already passed its suspension point when the
    // count was sampled.
    EXPECT_LE(worker.rounds - held, 1) << "the body waits at its suspension point";
    registry.resumeAll();
    const int resumed = worker.rounds;
    // Polls for up to 500 times 2 ms, about a second, and leaves as soon as the count moves.
    for (int i = 0; i < 500 && worker.rounds == resumed; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GT(worker.rounds, resumed);
    EXPECT_EQ(thread.waitForStop(5000), 1);
    EXPECT_FALSE(registry.contains(&thread)) << "the ended thread left its registry";
}

// An out-of-memory abort on a thread that holds a lock three times
// releases all three holds, ends the body like a return, and a thread
// waiting for the lock goes on.
TEST(TSafeThread, AnOutOfMemoryAbortReleasesTheLocksItHolds)
{
    VHgc::GCHeapSettings settings;
    settings.hardLimit = ~size_t(0);
    settings.softLimit = 0;
    // The body calls GCHeap::instance(), so the heap must exist before the thread starts and may
    // be destroyed only after it has ended.
    ASSERT_NE(VHgc::GCHeap::create(settings), nullptr);
    struct Scene {
        TMutex lock;
        ThreadEvent holding;
        ThreadEvent abortNow;
        std::atomic<bool> pastAbort { false };
    } scene;
    testing::internal::CaptureStdout();
    {
        TSafeThread thread(0);
        ASSERT_TRUE(thread.start(
            [](void* raw) {
                auto* s = static_cast<Scene*>(raw);
                // The same thread takes the lock three times, so a single release would not free
                // it for the waiter.
                TMutex::Hold first(s->lock);
                TMutex::Hold second(s->lock);
                TMutex::Hold third(s->lock);
                s->holding.signal();
                s->abortNow.wait(-1);
                VHgc::GCHeap::instance()->abortOutOfMemory();
                // Reached only if the abort returned to the body, which the check after the block
                // rules out.
                s->pastAbort = true;
            },
            &scene, "aborting"));
        ASSERT_EQ(scene.holding.wait(5000), 0);
        std::atomic<bool> waiterGotIt { false };
        std::thread waiter([&] {
            TMutex::Hold hold(scene.lock);
            waiterGotIt = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The waiter has had 10 ms to try the lock; it must still be blocked, or the later success
        // would prove nothing about the abort.
        EXPECT_FALSE(waiterGotIt);
        scene.abortNow.signal();
        // This join returns only once all three holds are gone; if one were left, the waiter would
        // block forever.
        waiter.join();
        EXPECT_TRUE(waiterGotIt);
        EXPECT_EQ(thread.waitForStop(5000), 1);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(scene.pastAbort);
    VHgc::GCHeap::destroy();
}

} // namespace
