// runtime/gc/GCHeapAbort.cpp: the out-of-memory abort, leaving entry frames
// and refusing entries after an abort.
#include "runtime/gc/GCHeap.h"

#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/os/HeapLog.h"
#include "runtime/gc/platform/PlatformServices.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace VHgc {

EnterFrame* GCHeap::currentEnterFrame() const
{
    return m_enterFrameKeyCreated ? static_cast<EnterFrame*>(tlsGet(m_enterFrameKey)) : nullptr;
}

void GCHeap::forgetHeapInCurrentFrame()
{
    if (EnterFrame* frame = currentEnterFrame())
        frame->m_heap = nullptr;
    tlsSet(m_enterFrameKey, nullptr);
}

bool GCHeap::isEntryRefused()
{
    tvmplus::SpinLockHolder hold(instanceLock());
    GCHeap* heap = instance();
    if (!heap)
        return true;
    return heap->m_status == MemoryStatus::Abort && heap->currentEnterFrame() == nullptr;
}

void GCHeap::abortOutOfMemory()
{
    // 1. Final status; the listeners hear of it when a frame is left.
    m_status = MemoryStatus::Abort;
    EnterFrame* frame = currentEnterFrame();
    // 2. So that the notification on leaving can run.
    m_oomHandling = true;
    m_statusNotificationBeingSent = false;
    // 3. Log the out-of-memory error.
    heapLog("error: out of memory\n");
    // 4. The abort may start with the heap lock held by this thread. A lock
    // held by another thread is that thread's and stays held.
    m_lock.unlockIfHeldByCurrentThread();
    // 5. The host may want the process to end with a status of its choice.
    if (m_settings.oomExitStatus != 0) {
        std::fflush(stdout);
        _exit(int(m_settings.oomExitStatus));
    }
    // 6. Nowhere to return to.
    if (!frame || frame->m_heap != this) {
        std::fflush(stdout);
        std::abort();
    }
    // 7. Undo what registered for it, then return to the frame.
    frame->unwindAbortObjects();
    throw OutOfMemoryAbort(frame);
}

void GCHeap::leaveFrame(GCHeap* heap, EnterFrame* frame)
{
    // 1. The first frame left after an abort tells the listeners once.
    heap->m_lock.lock();
    if (heap->m_status == MemoryStatus::Abort && !heap->m_abortStatusNotificationSent) {
        heap->m_abortStatusNotificationSent = true;
        heap->setStatus(MemoryStatus::Abort);
    }
    heap->m_lock.unlock();

    // 2. The thread's previous frame becomes current again; the last frame
    // of an aborted heap that no client holds destroys it.
    tvmplus::SpinLockHolder hold(instanceLock());
    tlsSet(heap->m_enterFrameKey, frame->m_previous);
    --heap->m_enterCount;
    if (heap->m_enterCount == 0 && heap->m_status == MemoryStatus::Abort
        && heap->m_abortStatusNotificationSent && heap->m_clientCount == 0) {
        heap->teardown();
        heap->~GCHeap();
        tvmplus::platformFree(heap);
    }
}

} // namespace VHgc
