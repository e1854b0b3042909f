// platform/api/files/AsyncTaskRunner.h
//
// AsyncTaskRunner: the player's asynchronous task runner in its least
// form: one background thread runs submitted tasks in order; the main
// thread completes them, in the same order, when it calls
// runCompletions. Stopping (or destroying) the runner ends the thread once
// its current task is done and abandons, on the calling thread, every task
// that did not run; tasks that ran but were not completed are completed
// there too, so that no task's waiters are left behind.
#pragma once

#include "player/display/BackgroundTasks.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class AsyncTaskRunner final : public BackgroundTaskRunner {
public:
    AsyncTaskRunner();
    ~AsyncTaskRunner() override;
    AsyncTaskRunner(const AsyncTaskRunner&) = delete;
    AsyncTaskRunner& operator=(const AsyncTaskRunner&) = delete;

    bool submit(std::shared_ptr<BackgroundTask> task) override;
    // On the main thread: completes the tasks that have run; their count.
    int runCompletions();
    // On the main thread: waits until every task submitted so far has run
    // (or the runner stops). A run on a virtual clock calls it before
    // completing, so that a decode takes no time of its own there and the
    // frame it completes in does not depend on the machine.
    void waitUntilRun();
    // On the main thread: how many tasks have completed since the start.
    int completedCount() const { return m_completed; }
    void stop();
    // Makes this runner the one display code submits to (null: none).
    static void install(AsyncTaskRunner* runner);

private:
    void workerLoop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<BackgroundTask>> m_pending;
    std::deque<std::shared_ptr<BackgroundTask>> m_done;
    bool m_stopping = false;
    bool m_running = false;
    std::condition_variable m_ran;
    int m_completed = 0;
    std::thread m_worker;
};
