#include "platform/ios/TSafeThread.h"

#include "runtime/gc/os/ThreadPrimitives.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>

struct TSafeThread::Shared {
    std::mutex lock;
    std::condition_variable ended;
    bool running = false;
    std::atomic<bool> stopRequested { false };
    bool suspendMarked = false;
    std::condition_variable resumed;
    Entry entry = nullptr;
    void* argument = nullptr;
    std::string systemName;
    pthread_t handle {};
    bool started = false;
};

namespace {

void* threadMain(void* raw)
{
    // The thread's own reference to the shared state.
    std::unique_ptr<std::shared_ptr<TSafeThread::Shared>> own(
        static_cast<std::shared_ptr<TSafeThread::Shared>*>(raw));
    TSafeThread::Shared& shared = **own;
    pthread_setname_np(pthread_self(), shared.systemName.c_str());
    shared.entry(shared.argument);
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        shared.running = false;
    }
    shared.ended.notify_all();
    return nullptr;
}

} // namespace

TSafeThread::TSafeThread(int kind)
    : m_kind(kind)
    , m_shared(std::make_shared<Shared>())
{
}

TSafeThread::~TSafeThread()
{
    requestStop();
    if (!m_shared->started || m_joined)
        return;
    if (waitForStop(0))
        return;
    VHgc::threadDetach(m_shared->handle);
}

bool TSafeThread::start(Entry entry, void* argument, const char* name)
{
    Shared& shared = *m_shared;
    if (shared.started || !entry)
        return false;
    m_name = name ? name : "";
    shared.systemName = m_name.substr(0, 15);
    shared.entry = entry;
    shared.argument = argument;
    shared.running = true;
    auto* reference = new std::shared_ptr<Shared>(m_shared);
    if (!VHgc::threadStart(&shared.handle, nullptr, threadMain, reference)) {
        delete reference;
        shared.running = false;
        return false;
    }
    // Named from here too, so the name shows as soon as start returns.
    pthread_setname_np(shared.handle, shared.systemName.c_str());
    shared.started = true;
    return true;
}

bool TSafeThread::isRunning() const
{
    std::lock_guard<std::mutex> hold(m_shared->lock);
    return m_shared->running;
}

void TSafeThread::requestStop()
{
    m_shared->stopRequested.store(true, std::memory_order_release);
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
    }
    m_shared->resumed.notify_all();
}

void TSafeThread::markSuspend()
{
    std::lock_guard<std::mutex> hold(m_shared->lock);
    m_shared->suspendMarked = true;
}

void TSafeThread::resume()
{
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        m_shared->suspendMarked = false;
    }
    m_shared->resumed.notify_all();
}

bool TSafeThread::isSuspendMarked() const
{
    std::lock_guard<std::mutex> hold(m_shared->lock);
    return m_shared->suspendMarked;
}

void TSafeThread::suspensionPoint()
{
    Shared& shared = *m_shared;
    std::unique_lock<std::mutex> hold(shared.lock);
    shared.resumed.wait(hold, [&] { return !shared.suspendMarked || shared.stopRequested.load(); });
}

bool TSafeThread::isStopRequested() const
{
    return m_shared->stopRequested.load(std::memory_order_acquire);
}

bool TSafeThread::waitForStop(int milliseconds)
{
    Shared& shared = *m_shared;
    if (!shared.started)
        return true;
    {
        std::unique_lock<std::mutex> hold(shared.lock);
        auto done = [&] { return !shared.running; };
        if (milliseconds < 0)
            shared.ended.wait(hold, done);
        else if (!shared.ended.wait_for(hold, std::chrono::milliseconds(milliseconds), done))
            return false;
    }
    if (!m_joined) {
        pthread_join(shared.handle, nullptr);
        m_joined = true;
    }
    return true;
}
