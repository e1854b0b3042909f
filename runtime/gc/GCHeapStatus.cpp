// runtime/gc/GCHeapStatus.cpp: limits, memory status, OOM listeners, external
// memory and collector registration.
//
// Status: Normal (1) -> SoftLimit (2) when an allocation leaves the heap above
// the soft limit although the listeners were asked to free the excess; back
// to Normal when the heap is at or below it again; Abort (3) is final. The
// request to free memory (0, 0) is sent only in status Normal.
//
// Every listener call is made with the heap lock dropped. The
// notification-in-progress mark stops nested free-memory requests and
// repeated status changes meanwhile.
#include "runtime/gc/GCHeap.h"

#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/os/HeapLog.h"

#include <limits>

namespace VHgc {

namespace {

// Messages that a diagnostic build may want; this one keeps them quiet.
void quietLog(const char*, ...) __attribute__((format(printf, 1, 2)));
void quietLog(const char*, ...)
{
}

} // namespace

void GCHeap::sendFreeMemorySignal(size_t wantedBlocks)
{
    if (m_statusNotificationBeingSent || !m_oomHandling)
        return;
    m_statusNotificationBeingSent = true;
    const size_t startSize = heapSizeForLimits();
    // FixedMalloc's kept large runs and the heap's kept regions go first,
    // whatever the status: they are nobody's memory.
    releaseKeptRegions();
    if (m_fixedMalloc && m_fixedMalloc->keptPages() != 0) {
        m_lock.unlock();
        m_fixedMalloc->releaseKeptRuns();
        m_lock.lock();
    }
    if (m_status != MemoryStatus::Normal) {
        m_statusNotificationBeingSent = false;
        return;
    }
    bool calledAny = false;
    uint32_t lastIndex = 0;
    {
        SlotList::Iterator it(m_listeners);
        while (void* entry = it.next()) {
            calledAny = true;
            lastIndex = it.lastIndex();
            m_lock.unlock();
            static_cast<OOMListener*>(entry)->memoryStatusChange(
                MemoryStatus::FreeMemoryRequest, MemoryStatus::FreeMemoryRequest);
            decommit();
            m_lock.lock();
            const size_t now = heapSizeForLimits();
            if (now < startSize && startSize - now > wantedBlocks)
                break;
        }
    }
    // The next request starts with the listener after the last one called.
    if (calledAny)
        m_listeners.rotateAfter(lastIndex);
    m_statusNotificationBeingSent = false;
}

void GCHeap::checkLimitsAfterAlloc()
{
    if (m_status == MemoryStatus::Abort || m_statusNotificationBeingSent)
        return;
    const size_t size = heapSizeForLimits();
    const size_t hard = m_settings.hardLimit;
    const size_t soft = m_settings.softLimit;
    size_t excess = 0;
    if (soft != 0 && size > soft)
        excess = size - soft;
    else if (size > hard)
        excess = size - hard + hard / 10; // back to 90 % of the hard limit
    if (excess == 0)
        return;
    sendFreeMemorySignal(excess);
    if (heapSizeForLimits() > hard)
        abortOutOfMemory();
    if (soft != 0 && m_status == MemoryStatus::Normal && heapSizeForLimits() > soft) {
        const size_t external = m_externalBytes / kBlockSize;
        quietLog("*** Alloc exceeded softlimit: ask for %u, usedheapsize =%u, totalHeap =%u, of which "
                 "external =%u\n",
            unsigned(excess), unsigned(m_numAllocated + external), unsigned(heapSizeForLimits()),
            unsigned(external));
        if (!m_statusNotificationBeingSent)
            setStatus(MemoryStatus::SoftLimit);
    }
}

void GCHeap::checkStatusReturnToNormal()
{
    if (m_statusNotificationBeingSent || m_status == MemoryStatus::Normal || m_status == MemoryStatus::Abort)
        return;
    const size_t size = heapSizeForLimits();
    const size_t external = m_externalBytes / kBlockSize;
    if (m_status == MemoryStatus::SoftLimit && m_settings.softLimit != 0) {
        if (size <= m_settings.softLimit) {
            quietLog(
                "*** Alloc dropped below softlimit: usedheapsize =%u, totalHeap =%u, of which external =%u\n",
                unsigned(m_numAllocated + external), unsigned(size), unsigned(external));
            setStatus(MemoryStatus::Normal);
        }
        return;
    }
    if (size * 10 < (external + m_highWater / kBlockSize) * 9)
        setStatus(MemoryStatus::Normal);
}

void GCHeap::setStatus(MemoryStatus status)
{
    if (!m_oomHandling || (m_statusNotificationBeingSent && m_status == status))
        return;
    m_statusNotificationBeingSent = true;
    const MemoryStatus old = m_status;
    m_status = status;
    {
        SlotList::Iterator it(m_listeners);
        while (void* entry = it.next()) {
            m_lock.unlock();
            static_cast<OOMListener*>(entry)->memoryStatusChange(old, status);
            m_lock.lock();
        }
    }
    m_statusNotificationBeingSent = false;
    checkStatusReturnToNormal();
}

void GCHeap::setSoftLimit(size_t blocks)
{
    tvmplus::SpinLockHolder hold(m_lock);
    m_settings.softLimit = blocks;
}

void GCHeap::setHardLimit(size_t blocks)
{
    tvmplus::SpinLockHolder hold(m_lock);
    m_settings.hardLimit = blocks;
}

void GCHeap::signalExternalAllocation(size_t bytes)
{
    tvmplus::SpinLockHolder hold(m_lock);
    m_externalBytes += bytes;
    checkLimitsAfterAlloc();
}

void GCHeap::signalExternalDeallocation(size_t bytes)
{
    tvmplus::SpinLockHolder hold(m_lock);
    m_externalBytes -= bytes < m_externalBytes ? bytes : m_externalBytes;
    checkStatusReturnToNormal();
}

void GCHeap::signalFreeMemoryRequest(size_t bytes)
{
    const size_t wanted = bytes == 0xFFFFFFFFu ? std::numeric_limits<size_t>::max() : bytes / kBlockSize;
    tvmplus::SpinLockHolder hold(m_lock);
    sendFreeMemorySignal(wanted);
}

void GCHeap::releaseMemoryForRetry(size_t bytes, int attempt)
{
    tvmplus::SpinLockHolder hold(m_lock);
    if (attempt == 0 && !m_statusNotificationBeingSent) {
        sendFreeMemorySignal(bytes / kBlockSize + 1);
        return;
    }
    abortOutOfMemory();
}

void GCHeap::addOOMListener(OOMListener* listener)
{
    tvmplus::SpinLockHolder hold(m_lock);
    if (!m_listeners.add(listener))
        abortOutOfMemory();
}

void GCHeap::removeOOMListener(OOMListener* listener)
{
    tvmplus::SpinLockHolder hold(m_lock);
    m_listeners.remove(listener);
}

void GCHeap::addGC(GC* collector)
{
    tvmplus::SpinLockHolder hold(m_lock);
    if (!m_gcs.add(collector))
        abortOutOfMemory();
}

void GCHeap::removeGC(GC* collector)
{
    {
        tvmplus::SpinLockHolder hold(m_lock);
        m_gcs.remove(collector);
    }
    EnterFrame* frame = currentEnterFrame();
    if (frame && frame->currentGC() == collector)
        frame->setCurrentGC(nullptr);
}

} // namespace VHgc
