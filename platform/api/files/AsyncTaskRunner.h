// platform/api/files/AsyncTaskRunner.h
//
// AsyncTaskRunner: one background thread runs submitted tasks one at a
// time, in the order they were queued; each finished task completes on the
// main thread, in the same order. It serves in two ways:
//
// - Made without a player (the session's runner of image decodes), the
//   main thread completes what has run when it calls runCompletions, and
//   stopping ends the thread, abandons what did not run and completes what
//   did, so that no task's waiters are left behind.
// - Made for a player, it is one of the player's asynchronous objects: a
//   finished task travels to the player's thread as a message of the
//   player's queue, where the task completes. The player's shared runner
//   of File work (forPlayer) is made on first use and closes itself once
//   its thread has waited kIdleTimeoutMs for work with every result
//   delivered; the next operation makes a new one. Stopping cancels the
//   running task (which still runs to its end and is delivered) and
//   cancels and abandons the queued ones, which never run. A closed runner
//   drops what it still posts: those tasks never complete.
//
// Subclasses (a database connection's own runner) replace stop, onIdle and
// onWorkerExit; stopping one leaves the player's shared runner alone.
// Every runner made for a player (shared or not) is one that a run on a
// virtual clock waits for (waitUntilRunOf).
#pragma once

#include "net/access/ASyncObject.h"
#include "player/display/BackgroundTasks.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CTFileManager;
class CorePlayer;
class AsyncTaskRunner;

// What a task's run is handed on the worker thread: the runner, and the
// worker's own file system (made on first request, gone with the worker's
// loop). File work must use this one, never the player's.
class AsyncTaskContext {
public:
    explicit AsyncTaskContext(AsyncTaskRunner* runner);
    ~AsyncTaskContext();
    AsyncTaskRunner* runner() const { return m_runner; }
    CTFileManager* fileSystem();

private:
    AsyncTaskRunner* m_runner;
    std::unique_ptr<CTFileManager> m_fileSystem;
};

// A task that wants the worker's context: run calls runWith.
class AsyncTask : public BackgroundTask {
public:
    void run() final;
    virtual void runWith(AsyncTaskContext& context) = 0;
};

class AsyncTaskRunner : public BackgroundTaskRunner, public ASyncObject {
public:
    static constexpr int32_t kIdleTimeoutMs = 10000;

    AsyncTaskRunner();
    // Registered with the player's asynchronous objects; not yet started.
    explicit AsyncTaskRunner(CorePlayer* player);
    ~AsyncTaskRunner() override;
    AsyncTaskRunner(const AsyncTaskRunner&) = delete;
    AsyncTaskRunner& operator=(const AsyncTaskRunner&) = delete;

    void start();
    // Queues the task (false once the runner stops).
    bool submit(std::shared_ptr<BackgroundTask> task) override;
    bool isQueueEmpty();
    // On the main thread, without a player: completes the tasks that have
    // run; their count.
    int runCompletions();
    // On the main thread: waits until every task submitted so far has run
    // and been handed back (or the runner stops). A run on a virtual clock
    // calls it before completing, so that the work takes no time of its
    // own there and the frame it completes in does not depend on the
    // machine. The worker has also passed its idle step (onIdle) since.
    void waitUntilRun();
    // The same, giving up at deadline (a task that never ends): false then.
    bool waitUntilRun(std::chrono::steady_clock::time_point deadline);
    // waitUntilRun of every started runner made for player.
    static void waitUntilRunOf(CorePlayer* player);
    // On the main thread: how many tasks have completed since the start.
    int completedCount() const { return m_completed; }
    // Cancels what runs and what waits; does not wait for the thread.
    virtual void stop();
    // Waits for the thread to end (after a stop).
    void join();
    // Makes this runner the one display code submits to (null: none).
    static void install(AsyncTaskRunner* runner);

    // The player's shared runner of File work, made and started when the
    // player holds none; sharedOf answers null then.
    static AsyncTaskRunner* forPlayer(CorePlayer* player);
    static AsyncTaskRunner* sharedOf(CorePlayer* player);
    // The clock the idle wait of runners made afterwards reads, in
    // milliseconds (null: the system's steady clock). A test's virtual
    // clock moves on its own; the wait looks at it every few milliseconds.
    static void setIdleClock(std::function<int64_t()> clock);

    // On the player's thread: a result message and an idle message.
    void handleResult(std::shared_ptr<BackgroundTask> task);
    void handleIdle();

    // ASyncObject: work is queued, running or not yet delivered; the
    // player's objects close, stop and wait.
    bool isWorking() const override;
    void stopThread() override { stop(); }
    void waitForThread(int64_t, int64_t) override { join(); }

protected:
    // Called by the worker, holding the lock, each time its queue is
    // empty before it waits.
    virtual void onIdle() { }
    // Called by the worker when its loop ends.
    virtual void onWorkerExit() { }
    // From onIdle (the lock held): task completes on the main thread after
    // everything that ran before it, as a task that ran would.
    void postCompletion(std::shared_ptr<BackgroundTask> task) { post(std::move(task)); }
    // Has a waiting worker pass its idle step again.
    void wake();
    // Closing (the idle close, the player's objects closing): stop, and
    // once the thread has ended the player's registry may reap it.
    void onClose() override;

private:
    void workerLoop();
    // Under the lock: what waitUntilRun waits for.
    bool hasRun() const
    {
        return m_stopping || !m_started || (m_pending.empty() && !m_current && m_idlePassed);
    }
    bool waitForWork(std::unique_lock<std::recursive_mutex>& hold);
    void post(std::shared_ptr<BackgroundTask> task);
    void signal();

    CorePlayer* m_player = nullptr;
    std::function<int64_t()> m_clock;
    mutable std::recursive_mutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable_any m_ran;
    std::deque<std::shared_ptr<BackgroundTask>> m_pending;
    std::deque<std::shared_ptr<BackgroundTask>> m_done;
    BackgroundTask* m_current = nullptr;
    uint64_t m_signals = 0;
    bool m_stopping = false;
    bool m_idle = false;
    bool m_idlePassed = false;
    bool m_started = false;
    int32_t m_outstanding = 0;
    int m_completed = 0;
    std::thread m_worker;
};

namespace tvmplus {
class ScriptObject;
}

// Queues task on the shared runner of the player owning object (made and
// started when it holds none); false without a player or once the runner
// stops.
bool submitAsyncTask(std::shared_ptr<BackgroundTask> task, tvmplus::ScriptObject* object);
