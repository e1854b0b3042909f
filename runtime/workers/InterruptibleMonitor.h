// runtime/workers/InterruptibleMonitor.h
//
// InterruptibleMonitor: a wait monitor whose waiters stand in a FIFO list
// and can be woken for an interrupt (their isolate is terminated, or its
// script timed out) as well as by notify.
//
// Each waiter's node carries two marks: notified (set by notify for the
// first node not yet notified, and by notifyAll for every node) and
// woken-for-interrupt (set by an interrupt wake, which also hands out one
// wake token per blocked waiter). A wait ends for a notify only when its
// own node is marked, so a spurious wake or an interrupt wake meant for
// another isolate never ends it, and no notification is lost: the mark
// stays until the waiter consumes it. notify therefore releases waiters in
// arrival order.
//
// Invariants:
//  1. The list and the marks change only under the monitor's mutex.
//  2. The token count is at most the number of blocked waiters; an
//     interrupt wake waits until every earlier token was consumed.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/workers/WaitMonitor.h"

namespace tvmplus {

struct InterruptibleWaiter {
    InterruptibleWaiter* next = nullptr;
    bool wokenForInterrupt = false;
    bool notified = false;
};

class InterruptibleMonitor {
public:
    InterruptibleMonitor() = default;
    InterruptibleMonitor(const InterruptibleMonitor&) = delete;
    InterruptibleMonitor& operator=(const InterruptibleMonitor&) = delete;

    WaitMonitor& monitor() { return m_monitor; }
    void notify();
    void notifyAll();
    // notifyAll for a caller that already holds the mutex once (inside an
    // InterruptibleWait): it neither locks again nor waits for wake tokens,
    // since a wait that holds the mutex twice could not release it. A
    // waiter still holding a token sees both marks and ends for the notify.
    void notifyAllHeld();
    // Wakes every blocked waiter to test its isolate's interrupt.
    void interruptWake();
    // Someone stands in the list (blocked or about to test its turn).
    bool hasWaiters() const { return m_listed.load(std::memory_order_seq_cst) != 0; }
    // Blocked in a wait at this moment.
    int32_t blockedCount() const { return m_waiterCount.load(std::memory_order_seq_cst); }

    // Under the monitor's mutex.
    bool isHead(const InterruptibleWaiter* node) const { return m_head == node; }
    void append(InterruptibleWaiter* node);
    void unlink(InterruptibleWaiter* node);

private:
    friend class InterruptibleWait;
    // Waits (1 ms slices) until every wake token was consumed.
    void drainTokens();

    WaitMonitor m_monitor;
    std::atomic<int32_t> m_waiterCount { 0 };
    std::atomic<int32_t> m_listed { 0 };
    int32_t m_tokens = 0;
    InterruptibleWaiter* m_head = nullptr;
    InterruptibleWaiter* m_tail = nullptr;
};

} // namespace tvmplus
