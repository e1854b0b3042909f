// runtime/workers/IsolateThread.h
//
// IsolateThread: the joinable thread that runs one worker. Threads are
// named "Thread-1", "Thread-2", ... in creation order across the process.
// The body starts only once start() has returned, and marks the thread
// finished (run state 2) when its runnable has returned; the thread detaches
// itself then, and join() and the destructor wait for that mark.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <string>

#include "runtime/workers/WaitMonitor.h"

namespace tvmplus {

class IsolateThread {
public:
    class Runnable {
    public:
        virtual void run() = 0;

    protected:
        ~Runnable() = default;
    };

    enum RunState : int32_t { kCreated = 0, kStarted = 1, kFinished = 2 };
    static constexpr size_t kStackSize = 0x200000;

    explicit IsolateThread(Runnable* runnable);
    // Waits for the body to end when the thread was started.
    ~IsolateThread();
    IsolateThread(const IsolateThread&) = delete;
    IsolateThread& operator=(const IsolateThread&) = delete;

    // The thread that runs the calling code, or null.
    static IsolateThread* current();

    // False when the thread cannot be made, or was started before.
    bool start();
    void join();
    const std::string& name() const { return m_name; }
    int32_t runState();
    // For a thread that can no longer be joined by its owner (the owner goes
    // away on this very thread): the body deletes the thread when it ends.
    void deleteWhenFinished();

private:
    static void* body(void* self);

    Runnable* m_runnable;
    std::string m_name;
    pthread_t m_thread {};
    int32_t m_runState = kCreated;
    WaitMonitor m_monitor;
    int32_t m_joiners = 0;
    bool m_deleteWhenFinished = false;
};

} // namespace tvmplus
