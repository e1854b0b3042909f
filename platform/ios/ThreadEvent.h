// platform/ios/ThreadEvent.h
//
// ThreadEvent: an auto-reset event. signal() sets it and wakes one waiter;
// a wait that finds it set clears it and returns at once, so each signal
// releases at most one wait.
#pragma once

#include <pthread.h>

class ThreadEvent {
public:
    ThreadEvent();
    ~ThreadEvent();
    ThreadEvent(const ThreadEvent&) = delete;
    ThreadEvent& operator=(const ThreadEvent&) = delete;

    void signal();
    void reset();
    // Waits at most milliseconds (-1: without limit); 0 when the event was
    // signalled, 1 on timeout.
    int wait(int milliseconds);

private:
    pthread_mutex_t m_mutex;
    pthread_cond_t m_condition;
    bool m_set = false;
};
