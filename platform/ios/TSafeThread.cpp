// platform/ios/TSafeThread.cpp
#include "platform/ios/TSafeThread.h"

#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/MemProtectScope.h"
#include "runtime/gc/os/ThreadPrimitives.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>

struct TSafeThread::Shared {
    std::mutex lock;
    std::condition_variable ended;
    std::condition_variable resumed;
    bool running = false;
    bool stopRequested = false;
    bool suspendMarked = false;
    Entry entry = nullptr;
    void* argument = nullptr;
    std::string systemName;
    pthread_t handle {};
    // A thread made and not yet joined or let go.
    bool joinable = false;
    TSafeThread* owner = nullptr;
    ThreadRegistry* registry = nullptr;
};

namespace {

// The body inside the thread's heap entry frame; an out-of-memory abort
// unwinds the frame (releasing its locks) and ends the body.
void runBody(TSafeThread::Shared& shared)
{
    if (!VHgc::GCHeap::instance()) {
        shared.entry(shared.argument);
        return;
    }
    if (VHgc::GCHeap::isEntryRefused())
        return;
    VHgc::EnterFrame frame;
    frame.run([&] {
        VHgc::MemProtectScope protect;
        shared.entry(shared.argument);
    });
}

void* threadMain(void* raw)
{
    // The thread's own reference to the shared state.
    std::unique_ptr<std::shared_ptr<TSafeThread::Shared>> own(
        static_cast<std::shared_ptr<TSafeThread::Shared>*>(raw));
    TSafeThread::Shared& shared = **own;
    pthread_setname_np(pthread_self(), shared.systemName.c_str());
    runBody(shared);
    ThreadRegistry* registry = nullptr;
    TSafeThread* owner = nullptr;
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        registry = shared.registry;
        owner = shared.owner;
        shared.registry = nullptr;
    }
    if (registry)
        registry->remove(owner);
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        shared.running = false;
        shared.stopRequested = false;
    }
    shared.ended.notify_all();
    return nullptr;
}

// Joins a thread whose body has returned, so that it is gone from the
// system when its owner goes on; claimed under the lock so that one caller
// joins.
void joinEnded(TSafeThread::Shared& shared)
{
    pthread_t handle;
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        if (!shared.joinable || shared.running)
            return;
        shared.joinable = false;
        handle = shared.handle;
    }
    if (!pthread_equal(handle, pthread_self()))
        pthread_join(handle, nullptr);
    else
        VHgc::threadDetach(handle);
}

} // namespace

TSafeThread::TSafeThread(int tag)
    : m_tag(tag)
    , m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
}

TSafeThread::~TSafeThread()
{
    const bool ended = waitForStop(2000) == 1;
    // A body that overran the wait is let go; it finds no registry to
    // leave, since its owner is gone.
    ThreadRegistry* registry = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        registry = m_shared->registry;
        m_shared->registry = nullptr;
        m_shared->owner = nullptr;
        if (!ended && m_shared->joinable) {
            m_shared->joinable = false;
            VHgc::threadDetach(m_shared->handle);
        }
    }
    if (registry)
        registry->remove(this);
    joinEnded(*m_shared);
}

bool TSafeThread::start(
    Entry entry, void* argument, int priority, const char* name, int, ThreadRegistry* registry)
{
    Shared& shared = *m_shared;
    joinEnded(shared); // the thread of an earlier start
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        if (!entry || shared.running || shared.stopRequested || shared.joinable)
            return false;
        // Taken from here, so a second start finds the thread running.
        shared.running = true;
        m_priority = priority;
        m_name = name ? std::string(name).substr(0, 127) : "";
        shared.systemName = m_name.substr(0, 15);
        shared.entry = entry;
        shared.argument = argument;
        shared.registry = registry;
    }
    // The registry's lock is never taken under the thread's (the registry
    // takes the thread's while it suspends its threads).
    if (registry)
        registry->add(this);
    std::lock_guard<std::mutex> hold(shared.lock);
    auto* reference = new std::shared_ptr<Shared>(m_shared);
    if (!VHgc::threadStart(&shared.handle, nullptr, threadMain, reference)) {
        delete reference;
        shared.running = false;
        shared.registry = nullptr;
        if (registry) {
            shared.lock.unlock();
            registry->remove(this);
            shared.lock.lock();
        }
        return false;
    }
    shared.joinable = true;
    // Named from here too, so the name shows as soon as start returns.
    pthread_setname_np(shared.handle, shared.systemName.c_str());
    return true;
}

bool TSafeThread::isRunning() const
{
    std::lock_guard<std::mutex> hold(m_shared->lock);
    return m_shared->running;
}

void TSafeThread::requestStop()
{
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        if (m_shared->running)
            m_shared->stopRequested = true;
    }
    m_shared->resumed.notify_all();
}

bool TSafeThread::isStopRequested() const
{
    std::lock_guard<std::mutex> hold(m_shared->lock);
    return m_shared->stopRequested;
}

int TSafeThread::waitForStop(int milliseconds)
{
    Shared& shared = *m_shared;
    {
        std::unique_lock<std::mutex> hold(shared.lock);
        if (shared.running) {
            shared.stopRequested = true;
            shared.resumed.notify_all();
            auto done = [&] { return !shared.running; };
            if (milliseconds < 0)
                shared.ended.wait(hold, done);
            else if (!shared.ended.wait_for(hold, std::chrono::milliseconds(milliseconds), done))
                return 0;
        }
    }
    joinEnded(shared);
    return 1;
}

void TSafeThread::cancel()
{
    std::lock_guard<std::mutex> hold(m_shared->lock);
    if (m_shared->joinable && m_shared->running)
        pthread_cancel(m_shared->handle);
}

void TSafeThread::markForSuspend()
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

void TSafeThread::checkSuspend()
{
    Shared& shared = *m_shared;
    std::unique_lock<std::mutex> hold(shared.lock);
    shared.resumed.wait(hold, [&] { return !shared.suspendMarked || shared.stopRequested; });
}
