// platform/ios/TSafeThread.h
//
// TSafeThread: a platform thread that can be asked to stop. The body polls
// isStopRequested(); the owner asks and waits with waitForStop(). The body
// runs inside a heap entry frame, so an out-of-memory abort on the thread
// releases the locks it holds and ends the body as if it had returned.
// Suspension is cooperative: markForSuspend() makes the body wait at its
// next checkSuspend() until resume(). A thread may join a registry
// (ThreadRegistry) at start, through which the player suspends and resumes all
// of its threads while it is paused; it leaves the registry when its body
// ends.
//
// The state the running thread reads lives in a block the thread shares,
// so a thread that outlives its TSafeThread (a wait that timed out) still
// finds it. Linux keeps 15 bytes of a thread's name: the system sees the
// name cut there, name() keeps it whole (127 bytes at most).
#pragma once

#include <memory>
#include <string>

class TSafeThread;

// What a thread joins at start and leaves when its body ends: the player's
// list of threads to suspend (ThreadList). Its calls come without any lock
// of the thread held.
class ThreadRegistry {
public:
    virtual void add(TSafeThread* thread) = 0;
    virtual void remove(TSafeThread* thread) = 0;

protected:
    ~ThreadRegistry() = default;
};

class TSafeThread {
public:
    using Entry = void (*)(void* argument);
    // 2: the thread's work is timed (the host leaves its scheduling to the
    // system, as for 0 and 1).
    enum Priority : int { kPriorityNormal = 0, kPriorityHigh = 1, kPriorityTimeCritical = 2 };

    // tag: the word that tells what the thread is for.
    explicit TSafeThread(int tag);
    // waitForStop(2000); a body still running is left to end on its own.
    ~TSafeThread();
    TSafeThread(const TSafeThread&) = delete;
    TSafeThread& operator=(const TSafeThread&) = delete;

    // Runs entry(argument) on a new thread; false when it is running, when
    // a stop is still asked for (a waitForStop that timed out) or when no
    // thread could be made. A thread whose body has returned may be started
    // again.
    bool start(
        Entry entry, void* argument, int priority, const char* name, int reserved, ThreadRegistry* registry);
    bool start(Entry entry, void* argument, const char* name)
    {
        return start(entry, argument, 0, name, 0, nullptr);
    }
    bool isRunning() const;
    void requestStop();
    bool isStopRequested() const;
    // Asks the body to stop and waits at most milliseconds (negative: for
    // ever) for it to return: 1 when the thread is not running (any more),
    // 0 when the time ran out.
    int waitForStop(int milliseconds);
    // Cancels the thread at its next cancellation point (the last resort
    // for a body that ignores the stop request).
    void cancel();

    void markForSuspend();
    void resume();
    bool isSuspendMarked() const;
    // Called by the body: blocks while suspension is marked (a stop request
    // lets it go on).
    void checkSuspend();

    int tag() const { return m_tag; }
    int kind() const { return m_tag; }
    int priority() const { return m_priority; }
    const std::string& name() const { return m_name; }

    struct Shared;

private:
    int m_tag;
    int m_priority = 0;
    std::string m_name;
    std::shared_ptr<Shared> m_shared;
};
