// runtime/workers/InterruptibleMonitor.cpp
#include "runtime/workers/InterruptibleMonitor.h"

#include "runtime/workers/SafepointAware.h"

namespace tvmplus {

void InterruptibleMonitor::append(InterruptibleWaiter* node)
{
    node->next = nullptr;
    node->wokenForInterrupt = false;
    node->notified = false;
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    m_listed.fetch_add(1, std::memory_order_seq_cst);
}

void InterruptibleMonitor::unlink(InterruptibleWaiter* node)
{
    InterruptibleWaiter* previous = nullptr;
    for (InterruptibleWaiter* n = m_head; n; previous = n, n = n->next) {
        if (n != node)
            continue;
        (previous ? previous->next : m_head) = n->next;
        if (m_tail == n)
            m_tail = previous;
        n->next = nullptr;
        m_listed.fetch_sub(1, std::memory_order_seq_cst);
        return;
    }
}

void InterruptibleMonitor::drainTokens()
{
    while (m_tokens != 0)
        safepointAwareTimedWait(m_monitor, 1);
}

void InterruptibleMonitor::notify()
{
    SafepointAwareLocker hold(m_monitor.mutex());
    drainTokens();
    for (InterruptibleWaiter* n = m_head; n; n = n->next) {
        if (!n->notified) {
            n->notified = true;
            break;
        }
    }
    // Only the marked waiter's wait ends; the others wait again.
    m_monitor.notifyAll();
}

void InterruptibleMonitor::notifyAll()
{
    SafepointAwareLocker hold(m_monitor.mutex());
    drainTokens();
    for (InterruptibleWaiter* n = m_head; n; n = n->next)
        n->notified = true;
    m_monitor.notifyAll();
}

void InterruptibleMonitor::notifyAllHeld()
{
    for (InterruptibleWaiter* n = m_head; n; n = n->next)
        n->notified = true;
    m_monitor.notifyAll();
}

void InterruptibleMonitor::interruptWake()
{
    SafepointAwareLocker hold(m_monitor.mutex());
    drainTokens();
    const int32_t blocked = m_waiterCount.load(std::memory_order_seq_cst);
    if (blocked <= 0)
        return;
    m_tokens = blocked;
    for (InterruptibleWaiter* n = m_head; n; n = n->next)
        n->wokenForInterrupt = true;
    m_monitor.notifyAll();
}

} // namespace tvmplus
