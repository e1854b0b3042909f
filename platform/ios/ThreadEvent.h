// platform/ios/ThreadEvent.h
//
// ThreadEvent: an auto-reset event. signal() sets it and wakes one waiter;
// a wait that finds it set clears it and returns at once, so each signal
// releases at most one wait.
#pragma once

#include <pthread.h>

class ThreadEvent {
public:
    // owner: kept for whoever made the event; the event never reads it.
    explicit ThreadEvent(void* owner = nullptr)
        : m_owner(owner)
    {
        init();
    }
    ~ThreadEvent();
    ThreadEvent(const ThreadEvent&) = delete;
    ThreadEvent& operator=(const ThreadEvent&) = delete;

    void signal();
    void reset();
    // Waits at most milliseconds of real time (-1, that is 0xFFFFFFFF:
    // without limit); 0 when the event was signalled, 1 on timeout.
    int wait(int milliseconds);
    void* owner() const { return m_owner; }

private:
    void init();

    void* m_owner;
    pthread_mutex_t m_mutex;
    pthread_cond_t m_condition;
    bool m_set = false;
};
