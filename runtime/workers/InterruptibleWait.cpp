// runtime/workers/InterruptibleWait.cpp
#include "runtime/workers/InterruptibleWait.h"

#include "runtime/gc/platform/MonotonicClock.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/workers/SafepointAware.h"
#include "runtime/workers/WorkerIsolate.h"

namespace tvmplus {

namespace {

int64_t nowMillis()
{
    const uint64_t ticks = monotonicTicks();
    const uint64_t perSecond = monotonicTicksPerSecond();
    return int64_t(ticks / perSecond * 1000 + ticks % perSecond * 1000 / perSecond);
}

} // namespace

InterruptibleWait::InterruptibleWait(InterruptibleMonitor& monitor, WorkerIsolate* isolate)
    : m_isolate(isolate)
    , m_monitor(monitor)
{
    if (isolate)
        isolate->beginWait(&monitor);
    else
        safepointAwareLock(monitor.monitor().mutex());
    m_monitor.append(&m_node);
}

InterruptibleWait::~InterruptibleWait()
{
    leave();
}

void InterruptibleWait::leave()
{
    if (m_left)
        return;
    m_left = true;
    m_monitor.unlink(&m_node);
    m_monitor.monitor().unlock();
    if (m_isolate)
        m_isolate->endWait();
}

bool InterruptibleWait::isolateInterrupted() const
{
    if (!m_isolate)
        return false;
    if (m_isolate->interrupted())
        return true;
    TvmCore* core = m_isolate->attachedVM();
    return core && core->interruptWord().load(std::memory_order_seq_cst) == kScriptTimeout;
}

void InterruptibleWait::wait(int64_t milliseconds)
{
    m_interrupted = false;
    m_timedOut = false;
    if (isolateInterrupted()) {
        m_interrupted = true;
        return;
    }
    m_monitor.m_waiterCount.fetch_add(1, std::memory_order_seq_cst);
    const int64_t deadline = milliseconds < 0 ? 0 : nowMillis() + milliseconds;
    for (;;) {
        if (m_node.notified)
            break;
        if (milliseconds < 0) {
            safepointAwareWait(m_monitor.monitor());
        } else {
            const int64_t remaining = deadline - nowMillis();
            m_timedOut = remaining <= 0 || safepointAwareTimedWait(m_monitor.monitor(), remaining);
        }
        m_interrupted = isolateInterrupted();
        if (m_node.wokenForInterrupt) {
            m_node.wokenForInterrupt = false;
            if (m_monitor.m_tokens > 0)
                --m_monitor.m_tokens;
        }
        if (m_interrupted || m_node.notified || m_timedOut)
            break;
        // A spurious wake, or an interrupt wake for another isolate.
    }
    if (m_node.notified)
        m_timedOut = false;
    m_monitor.m_waiterCount.fetch_sub(1, std::memory_order_seq_cst);
}

void InterruptibleWait::waitSlice(int64_t milliseconds)
{
    m_interrupted = isolateInterrupted();
    if (m_interrupted)
        return;
    m_monitor.m_waiterCount.fetch_add(1, std::memory_order_seq_cst);
    safepointAwareTimedWait(m_monitor.monitor(), milliseconds);
    if (m_node.wokenForInterrupt) {
        m_node.wokenForInterrupt = false;
        if (m_monitor.m_tokens > 0)
            --m_monitor.m_tokens;
    }
    m_interrupted = isolateInterrupted();
    m_monitor.m_waiterCount.fetch_sub(1, std::memory_order_seq_cst);
}

} // namespace tvmplus
