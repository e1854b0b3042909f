// runtime/gc/GCEnterScope.cpp: entering and leaving a collector, pending
// work, the abort's unwinding and running with the collector let go.
#include "runtime/gc/GCEnterScope.h"

#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCCore.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/os/ThreadStack.h"
#include "runtime/gc/platform/PlatformServices.h"

namespace VHgc {

namespace {

GC* currentGCOfThread(EnterFrame* frame)
{
    return frame ? frame->currentGC() : nullptr;
}

} // namespace

GCEnterScope::GCEnterScope(GC* gc, Mode mode)
{
    EnterFrame* frame = EnterFrame::current();
    GC* previous = currentGCOfThread(frame);
    if (previous == gc) {
        m_available = true;
        return;
    }
    if (gc->threadEnter(this, true, mode == kTryOnly)) {
        m_gc = gc;
        m_previous = previous;
        m_available = true;
    }
}

GCEnterScope::~GCEnterScope()
{
    if (GC* gc = m_gc) {
        m_gc = nullptr;
        gc->threadLeave(true, m_previous);
    }
}

void GCEnterScope::unwind()
{
    GC* gc = m_gc;
    if (!gc)
        return;
    m_gc = nullptr;
    gc->abandonAfterAbort();
    gc->leaveCompletely(m_previous);
}

// --- Entering and leaving ------------------------------------------------------------

bool GC::threadEnter(GCEnterScope* scope, bool doPendingWork, bool tryOnly)
{
    // 1. The owner re-enters without locking; anyone else waits, or gives
    // up at once in try-only mode.
    if (!m_lock.isHeldByCurrentThread()) {
        if (tryOnly) {
            if (!m_lock.tryLock())
                return false;
        } else {
            m_lock.lock();
        }
    }
    // 2. Make this the frame's current GC and count the entry; only the first goes on.
    EnterFrame* frame = EnterFrame::current();
    if (frame)
        frame->setCurrentGC(this);
    if (m_entryCount++ > 0)
        return true;
    // 3. Outermost.
    if (m_core) {
        m_savedStackBase = m_core->getStackBase();
        m_core->initStackLimit();
    }
    if (frame)
        frame->addAbortUnwindObject(scope);
    m_entryRecord = scope;
    if (doPendingWork)
        doPendingCollectionWork();
    return true;
}

void GC::threadLeave(bool doPendingWork, GC* previous)
{
    // A leave after an abort already let go of the GC (or after another
    // thread took it since) is not this thread's to make.
    if (!m_lock.isHeldByCurrentThread() || m_entryCount == 0)
        return;
    EnterFrame* frame = EnterFrame::current();
    // 1. The outermost leave does pending collection work first.
    if (m_entryCount == 1) {
        if (doPendingWork)
            doPendingCollectionWork();
        if (frame)
            frame->removeAbortUnwindObject(m_entryRecord);
    }
    // 2. Restore the frame's previous GC; only the outermost leave goes on.
    if (frame)
        frame->setCurrentGC(previous);
    if (--m_entryCount != 0)
        return;
    // 3. Restore the stack base and let go of the lock.
    if (m_core)
        m_core->setStackBase(m_savedStackBase);
    m_entryRecord = nullptr;
    m_lock.unlock();
}

void GC::leaveCompletely(GC* previous)
{
    if (!m_lock.isHeldByCurrentThread() || m_entryCount == 0)
        return;
    m_entryCount = 1;
    threadLeave(false, previous);
}

void GC::doPendingCollectionWork()
{
    if (m_destroying)
        return;
    if (m_policy.fullCollectionRequested())
        collect(false, true);
    else
        m_zeroCountTable.reap(false);
}

void GC::abandonAfterAbort()
{
    m_policy.resetPhaseTimer();
    m_zeroCountTable.abandon();
    if (!m_marking && !m_sweeping)
        return;
    abandonMarking();
    m_sweeping = false;
    setRunningPresweep(false);
    m_markWorkDepth = 0;
}

// --- Running with the GC let go ---------------------------------------------------------

struct GC::ReleasedCall {
    GC* gc;
    void (*function)(void*);
    void* data;
};

void GC::callWithGCReleased(void (*function)(void*), void* data)
{
    ReleasedCall call { this, function, data };
    tvmplus::runWithRegistersSpilled(&GC::releasedCallOnSpilledStack, &call);
}

void GC::releasedCallOnSpilledStack(void* stackPosition, void* argument)
{
    auto* call = static_cast<ReleasedCall*>(argument);
    GC* gc = call->gc;
    // The caller's frames, registers included, stay a root (and pin their
    // counted objects against reaps) while other threads use the GC.
    const auto from = reinterpret_cast<uintptr_t>(stackPosition);
    const uintptr_t base = threadStackBase();
    GCStackMemoryRoot stackRoot(gc, stackPosition, base > from ? size_t(base - from) : 0);

    if (!gc->m_lock.isHeldByCurrentThread() || gc->m_entryCount == 0) {
        call->function(call->data);
        return;
    }
    // Let go entirely, nested entries included, keeping the GC current;
    // take it back exactly as it was.
    const int32_t depth = gc->m_entryCount;
    GCEnterScope* record = gc->m_entryRecord;
    gc->m_entryCount = 1;
    gc->threadLeave(false, gc);
    call->function(call->data);
    gc->threadEnter(record, false, false);
    gc->m_entryCount = depth;
}

} // namespace VHgc
