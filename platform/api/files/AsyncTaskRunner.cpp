// platform/api/files/AsyncTaskRunner.cpp
#include "platform/api/files/AsyncTaskRunner.h"

AsyncTaskRunner::AsyncTaskRunner()
    : m_worker([this] { workerLoop(); })
{
}

AsyncTaskRunner::~AsyncTaskRunner()
{
    stop();
    if (backgroundTaskRunner() == this)
        setBackgroundTaskRunner(nullptr);
}

void AsyncTaskRunner::install(AsyncTaskRunner* runner)
{
    setBackgroundTaskRunner(runner);
}

bool AsyncTaskRunner::submit(std::shared_ptr<BackgroundTask> task)
{
    if (!task)
        return false;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (m_stopping)
            return false;
        m_pending.push_back(std::move(task));
    }
    m_wake.notify_one();
    return true;
}

void AsyncTaskRunner::workerLoop()
{
    std::unique_lock<std::mutex> hold(m_mutex);
    for (;;) {
        m_wake.wait(hold, [this] { return m_stopping || !m_pending.empty(); });
        if (m_stopping)
            return;
        std::shared_ptr<BackgroundTask> task = std::move(m_pending.front());
        m_pending.pop_front();
        m_running = true;
        // The task runs without the lock: submissions go on meanwhile.
        hold.unlock();
        task->run();
        hold.lock();
        m_done.push_back(std::move(task));
        m_running = false;
        m_ran.notify_all();
    }
}

void AsyncTaskRunner::waitUntilRun()
{
    std::unique_lock<std::mutex> hold(m_mutex);
    m_ran.wait(hold, [this] { return m_stopping || (m_pending.empty() && !m_running); });
}

int AsyncTaskRunner::runCompletions()
{
    std::deque<std::shared_ptr<BackgroundTask>> done;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        done.swap(m_done);
    }
    // A completion may submit again; that task waits for the next call.
    for (const std::shared_ptr<BackgroundTask>& task : done) {
        task->complete();
        ++m_completed;
    }
    return int(done.size());
}

void AsyncTaskRunner::stop()
{
    std::deque<std::shared_ptr<BackgroundTask>> pending;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (m_stopping && !m_worker.joinable())
            return;
        m_stopping = true;
        pending.swap(m_pending);
    }
    m_wake.notify_all();
    m_ran.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    for (const std::shared_ptr<BackgroundTask>& task : pending)
        task->abandon();
    runCompletions();
}
