// runtime/workers/IsolateThread.cpp
#include "runtime/workers/IsolateThread.h"

#include <atomic>
#include <cstdio>

namespace tvmplus {

namespace {

// Runs a Runnable on its own pthread and tracks the run in m_runState, which goes from kCreated
// through kStarted to kFinished under m_monitor. start() creates the pthread, body() runs on it
// and publishes the end, and join() and the destructor sleep on the monitor until then.
// deleteWhenFinished() leaves the deletion to body() if the thread is still running.
std::atomic<uint32_t> g_threadNumber { 0 };
thread_local IsolateThread* t_currentThread = nullptr;

} // namespace

IsolateThread::IsolateThread(Runnable* runnable)
    : m_runnable(runnable)
{
    char name[64];
    const uint32_t number = g_threadNumber.fetch_add(1, std::memory_order_acq_rel) + 1;
    // fetch_add gives the old value, so the first thread is number 1. The mask keeps the int32_t
    // from going negative: number 0x80000000 becomes 0.
    std::snprintf(name, sizeof name, "Thread-%d", int32_t(number & 0x7FFFFFFF));
    m_name = name;
}

IsolateThread::~IsolateThread()
{
    WaitMonitorLocker hold(m_monitor);
    if (m_runState != kCreated)
        while (m_runState == kStarted || m_joiners > 0)
            m_monitor.wait();
}

IsolateThread* IsolateThread::current()
{
    return t_currentThread;
}

int32_t IsolateThread::runState()
{
    WaitMonitorLocker hold(m_monitor);
    return m_runState;
}

bool IsolateThread::start()
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    if (pthread_attr_setstacksize(&attributes, kStackSize) != 0) {
        pthread_attr_destroy(&attributes);
        return false;
    }
    bool started = false;
    {
        WaitMonitorLocker hold(m_monitor);
        // A failed pthread_create leaves kCreated in place, so start() may be tried again.
        if (m_runState == kCreated && pthread_create(&m_thread, &attributes, &body, this) == 0) {
            m_runState = kStarted;
            started = true;
        }
    }
    pthread_attr_destroy(&attributes);
    return started;
}

void IsolateThread::join()
{
    WaitMonitorLocker hold(m_monitor);
    if (m_runState == kFinished)
        return;
    // The count holds the destructor back until this joiner has left its wait, so the monitor is
    // not destroyed under it.
    ++m_joiners;
    while (m_runState != kFinished)
        m_monitor.wait();
    --m_joiners;
    m_monitor.notifyAll();
}

void* IsolateThread::body(void* self)
{
    auto* thread = static_cast<IsolateThread*>(self);
    t_currentThread = thread;
    // start() holds the monitor until the run state is set.
    thread->m_monitor.lock();
    thread->m_monitor.unlock();
    thread->m_runnable->run();
    bool deleteNow = false;
    {
        WaitMonitorLocker hold(thread->m_monitor);
        pthread_detach(thread->m_thread);
        thread->m_runState = kFinished;
        // Copied under the monitor: once that is released a waiting destructor may finish, so
        // without the flag the thread object is not touched again.
        deleteNow = thread->m_deleteWhenFinished;
        thread->m_monitor.notifyAll();
    }
    if (deleteNow)
        delete thread;
    return nullptr;
}

void IsolateThread::deleteWhenFinished()
{
    bool finished = false;
    {
        WaitMonitorLocker hold(m_monitor);
        finished = m_runState != kStarted;
        m_deleteWhenFinished = !finished;
    }
    // Deleted outside the scope above, because the destructor locks m_monitor and then destroys
    // it.
    if (finished)
        delete this;
}

} // namespace tvmplus
