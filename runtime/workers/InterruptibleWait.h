// runtime/workers/InterruptibleWait.h
//
// InterruptibleWait: one blocking operation of an isolate's thread on an
// InterruptibleMonitor (a Mutex's lock, a Condition's wait, a channel's
// receive). While it exists the thread stands in the monitor's waiter list
// and holds the monitor's mutex, except while blocked in wait(); the
// isolate knows the monitor as its current wait, so that terminating the
// isolate can wake it.
#pragma once

#include <cstdint>

#include "runtime/workers/InterruptibleMonitor.h"

namespace tvmplus {

class WorkerIsolate;

class InterruptibleWait {
public:
    static constexpr int64_t kNoLimit = -1;

    // isolate may be null (a VM that runs no isolate): the wait is then
    // never interrupted.
    InterruptibleWait(InterruptibleMonitor& monitor, WorkerIsolate* isolate);
    ~InterruptibleWait();
    InterruptibleWait(const InterruptibleWait&) = delete;
    InterruptibleWait& operator=(const InterruptibleWait&) = delete;

    // Blocks until notified, interrupted or, with a limit, the time passed.
    // A notify mark stays on the waiter until it leaves or rearms, so a
    // released waiter's later waits end at once.
    void wait(int64_t milliseconds);
    // One timed wait that a notify does not end (a released waiter waiting
    // for its turn).
    void waitSlice(int64_t milliseconds);
    // Clears the notify mark before waiting again.
    void rearm() { m_node.notified = false; }
    bool notified() const { return m_node.notified; }
    bool interrupted() const { return m_interrupted; }
    bool timedOut() const { return m_timedOut; }
    // The isolate was interrupted, or its VM has a script timeout pending.
    bool isolateInterrupted() const;
    bool isHead() const { return m_monitor.isHead(&m_node); }
    // Leaves early (the destructor then does nothing).
    void leave();

private:
    bool m_interrupted = false;
    bool m_timedOut = false;
    WorkerIsolate* m_isolate;
    InterruptibleMonitor& m_monitor;
    InterruptibleWaiter m_node;
    bool m_left = false;
};

} // namespace tvmplus
