// platform/api/files/AsyncTaskRunner.cpp
#include "platform/api/files/AsyncTaskRunner.h"

#include "net/access/ASyncManager.h"
#include "net/access/NetworkASync.h"
#include "platform/ios/CTFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/vm/core/ScriptObject.h"

#include <chrono>
#include <unordered_map>
#include <vector>

namespace {

// The players' shared runners. Players of several threads (workers) may
// ask at once; each asks only for its own.
std::mutex& sharedLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_map<CorePlayer*, AsyncTaskRunner*>& sharedRunners()
{
    static std::unordered_map<CorePlayer*, AsyncTaskRunner*> runners;
    return runners;
}

// Every runner made for a player, for the waits of a virtual clock.
std::unordered_multimap<CorePlayer*, AsyncTaskRunner*>& playerRunners()
{
    static std::unordered_multimap<CorePlayer*, AsyncTaskRunner*> runners;
    return runners;
}

std::function<int64_t()>& idleClock()
{
    static std::function<int64_t()> clock;
    return clock;
}

// A finished task on its way to the player's thread. The task dies with
// the message, on the player's thread, whether it was delivered or not.
class RunnerResultMessage final : public NetworkASync {
public:
    RunnerResultMessage(uint32_t runnerId, std::shared_ptr<BackgroundTask> task)
        : NetworkASync(runnerId)
        , m_task(std::move(task))
    {
    }
    void deliver(ASyncObject* target) override
    {
        static_cast<AsyncTaskRunner*>(target)->handleResult(std::move(m_task));
    }

private:
    std::shared_ptr<BackgroundTask> m_task;
};

// The worker waited a whole time-out with nothing to do.
class RunnerIdleMessage final : public NetworkASync {
public:
    using NetworkASync::NetworkASync;
    void deliver(ASyncObject* target) override { static_cast<AsyncTaskRunner*>(target)->handleIdle(); }
};

// How long a timed idle wait on a test's clock sleeps between looks at it.
constexpr auto kClockPoll = std::chrono::milliseconds(2);

} // namespace

AsyncTaskContext::AsyncTaskContext(AsyncTaskRunner* runner)
    : m_runner(runner)
{
}

AsyncTaskContext::~AsyncTaskContext() = default;

CTFileManager* AsyncTaskContext::fileSystem()
{
    // The worker's own: its last error is the worker's, not the player's.
    if (!m_fileSystem)
        m_fileSystem = std::make_unique<CTFileManager>();
    return m_fileSystem.get();
}

void AsyncTask::run()
{
    AsyncTaskContext context(nullptr);
    runWith(context);
}

AsyncTaskRunner::AsyncTaskRunner()
    : ASyncObject(nullptr)
    , m_clock(idleClock())
    , m_started(true)
    , m_worker([this] { workerLoop(); })
{
}

AsyncTaskRunner::AsyncTaskRunner(CorePlayer* player)
    : ASyncObject(player)
    , m_player(player)
    , m_clock(idleClock())
{
    player->networkObjects()->add(this);
    std::lock_guard<std::mutex> hold(sharedLock());
    playerRunners().emplace(player, this);
}

AsyncTaskRunner::~AsyncTaskRunner()
{
    stop();
    join();
    if (backgroundTaskRunner() == this)
        setBackgroundTaskRunner(nullptr);
    if (!m_player)
        return;
    m_player->networkObjects()->remove(this);
    std::lock_guard<std::mutex> hold(sharedLock());
    auto [first, last] = playerRunners().equal_range(m_player);
    for (auto it = first; it != last; ++it) {
        if (it->second == this) {
            playerRunners().erase(it);
            break;
        }
    }
}

void AsyncTaskRunner::waitUntilRunOf(CorePlayer* player)
{
    // The runners are made and reaped on the player's thread, which is
    // the one that waits here.
    std::vector<AsyncTaskRunner*> runners;
    {
        std::lock_guard<std::mutex> hold(sharedLock());
        auto [first, last] = playerRunners().equal_range(player);
        for (auto it = first; it != last; ++it)
            runners.push_back(it->second);
    }
    for (AsyncTaskRunner* runner : runners)
        runner->waitUntilRun();
}

void AsyncTaskRunner::install(AsyncTaskRunner* runner)
{
    setBackgroundTaskRunner(runner);
}

void AsyncTaskRunner::setIdleClock(std::function<int64_t()> clock)
{
    idleClock() = std::move(clock);
}

AsyncTaskRunner* AsyncTaskRunner::sharedOf(CorePlayer* player)
{
    std::lock_guard<std::mutex> hold(sharedLock());
    const auto found = sharedRunners().find(player);
    return found == sharedRunners().end() ? nullptr : found->second;
}

AsyncTaskRunner* AsyncTaskRunner::forPlayer(CorePlayer* player)
{
    if (!player)
        return nullptr;
    if (AsyncTaskRunner* runner = sharedOf(player))
        return runner;
    // The player's registry owns it from here: a closed runner whose
    // thread has ended is reaped there.
    auto* runner = new AsyncTaskRunner(player);
    {
        std::lock_guard<std::mutex> hold(sharedLock());
        sharedRunners()[player] = runner;
    }
    runner->start();
    return runner;
}

bool submitAsyncTask(std::shared_ptr<BackgroundTask> task, tvmplus::ScriptObject* object)
{
    tvmplus::PlayerTvmCore* core = object ? tvmplus::PlayerTvmCore::of(object->core()) : nullptr;
    AsyncTaskRunner* runner = AsyncTaskRunner::forPlayer(core ? core->player() : nullptr);
    return runner && runner->submit(std::move(task));
}

void AsyncTaskRunner::start()
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    if (m_started)
        return;
    m_started = true;
    m_worker = std::thread([this] { workerLoop(); });
}

bool AsyncTaskRunner::isWorking() const
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    return !m_pending.empty() || m_current || m_outstanding != 0;
}

void AsyncTaskRunner::signal()
{
    ++m_signals;
    m_wake.notify_all();
}

bool AsyncTaskRunner::submit(std::shared_ptr<BackgroundTask> task)
{
    if (!task)
        return false;
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    if (m_stopping)
        return false;
    // A worker that is not waiting finds the task when its current one is
    // done: only an empty queue needs the signal.
    const bool wasEmpty = m_pending.empty();
    m_pending.push_back(std::move(task));
    m_idlePassed = false;
    if (wasEmpty)
        signal();
    return true;
}

void AsyncTaskRunner::wake()
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    m_idlePassed = false;
    signal();
}

bool AsyncTaskRunner::isQueueEmpty()
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    return m_pending.empty();
}

void AsyncTaskRunner::post(std::shared_ptr<BackgroundTask> task)
{
    if (!m_player) {
        m_done.push_back(std::move(task));
        return;
    }
    ++m_outstanding;
    m_player->postNetworkMessage(new RunnerResultMessage(id(), std::move(task)));
}

bool AsyncTaskRunner::waitForWork(std::unique_lock<std::recursive_mutex>& hold)
{
    const uint64_t seen = m_signals;
    if (!m_clock)
        return !m_wake.wait_for(
            hold, std::chrono::milliseconds(kIdleTimeoutMs), [&] { return m_signals != seen; });
    const int64_t deadline = m_clock() + kIdleTimeoutMs;
    while (m_signals == seen) {
        if (m_clock() >= deadline)
            return true;
        m_wake.wait_for(hold, kClockPoll);
    }
    return false;
}

void AsyncTaskRunner::workerLoop()
{
    std::unique_lock<std::recursive_mutex> hold(m_mutex);
    AsyncTaskContext context(this);
    for (;;) {
        if (!m_pending.empty()) {
            m_idle = false;
            std::shared_ptr<BackgroundTask> task = std::move(m_pending.front());
            m_pending.pop_front();
            m_current = task.get();
            // The task runs without the lock: submissions go on meanwhile.
            hold.unlock();
            if (auto* own = dynamic_cast<AsyncTask*>(task.get()))
                own->runWith(context);
            else
                task->run();
            hold.lock();
            // The worker keeps no reference: the task ends its life on the
            // player's thread.
            post(std::move(task));
            m_current = nullptr;
            m_ran.notify_all();
            continue;
        }
        if (m_stopping) {
            m_idle = false;
            hold.unlock();
            onWorkerExit();
            return;
        }
        onIdle();
        m_idlePassed = true;
        m_ran.notify_all();
        const bool timedOut = waitForWork(hold);
        m_idle = timedOut;
        if (!timedOut || !m_pending.empty() || m_stopping || m_outstanding != 0 || !m_player)
            continue;
        // Closing is the player thread's decision: a task queued before
        // the message is handled keeps the runner.
        m_player->postNetworkMessage(new RunnerIdleMessage(id()));
    }
}

void AsyncTaskRunner::handleResult(std::shared_ptr<BackgroundTask> task)
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        --m_outstanding;
    }
    if (task) {
        task->complete();
        ++m_completed;
    }
}

void AsyncTaskRunner::handleIdle()
{
    bool close = false;
    {
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        close = m_idle && m_pending.empty() && !m_current;
    }
    if (close)
        ASyncObject::close();
}

void AsyncTaskRunner::onClose()
{
    stop();
    join();
    // Nothing more will come of it: the player's registry deletes it.
    if (m_player)
        setFinished(true);
}

void AsyncTaskRunner::waitUntilRun()
{
    std::unique_lock<std::recursive_mutex> hold(m_mutex);
    m_ran.wait(hold, [this] { return hasRun(); });
}

bool AsyncTaskRunner::waitUntilRun(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::recursive_mutex> hold(m_mutex);
    return m_ran.wait_until(hold, deadline, [this] { return hasRun(); });
}

int AsyncTaskRunner::runCompletions()
{
    std::deque<std::shared_ptr<BackgroundTask>> done;
    {
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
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
    // The next File operation makes a new shared runner.
    if (m_player) {
        std::lock_guard<std::mutex> hold(sharedLock());
        const auto found = sharedRunners().find(m_player);
        if (found != sharedRunners().end() && found->second == this)
            sharedRunners().erase(found);
    }
    std::deque<std::shared_ptr<BackgroundTask>> pending;
    {
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        // The running task runs to its end; its result is still handed back.
        if (m_current && !m_stopping)
            m_current->cancel();
        pending.swap(m_pending);
        for (const std::shared_ptr<BackgroundTask>& task : pending)
            task->cancel();
        m_stopping = true;
        signal();
        m_ran.notify_all();
    }
    for (const std::shared_ptr<BackgroundTask>& task : pending)
        task->abandon();
    // Without a player the caller is the one who completes: what ran is
    // completed here, once the thread is gone.
    if (!m_player) {
        join();
        runCompletions();
    }
}

void AsyncTaskRunner::join()
{
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
        m_worker.join();
}
