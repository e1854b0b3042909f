// runtime/gc/GCIncrementalMark.cpp: the start of a marking cycle, the
// incremental slices and the final pause.
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/gc/os/HeapLog.h"
#include "runtime/gc/os/ThreadStack.h"
#include "runtime/gc/platform/MonotonicClock.h"
#include "runtime/gc/platform/PlatformServices.h"

namespace VHgc {

namespace {

// Barrier-stack segments below its current one before a slice takes one.
constexpr int kBarrierSegmentsBeforeMove = 8;

double ticksToMillis(uint64_t ticks)
{
    return double(ticks) * 1000.0 / double(tvmplus::monotonicTicksPerSecond());
}

} // namespace

void GC::startIncrementalMark(bool scanStack)
{
    // The last cycle ends before this one begins.
    finishContinuedSweep();
    // 1. Enter the mark phase and count the cycle.
    m_policy.phase(GCPolicy::kMarkStart);
    m_slicesAtCycleStart = m_policy.phaseCount(GCPolicy::kSliceKind);
    m_marking = true;
    ++m_markCycle;
    // 2. Every mark byte must be clean before marking sets any.
    sweep();
    callPremarkHooks();
    // 3. The non-incremental modes do all their marking in the final pause.
    if (m_incremental) {
        TelemetrySpan span(m_telemetry, ".gc.Mark");
        markRoots(false, 0);
    }
    // 4. The start is done; incremental modes mark a first slice at once.
    m_policy.phase(GCPolicy::kMarkStartDone);
    if (m_incremental)
        incrementalMarkSlice(scanStack);
}

void GC::requeueStackHeld()
{
    while (!m_stackHeld.isEmpty()) {
        const void* object = reinterpret_cast<const void*>(m_stackHeld.peek());
        m_stackHeld.pop(1);
        uint8_t& mark = markByte(object);
        if ((mark & kMarkStateMask) == kMarkMarked)
            setQueuedAndPush(object, mark);
    }
}

__attribute__((no_sanitize_address)) void GC::markStackInSlice(void* stackPosition)
{
    const uintptr_t base = threadStackBase();
    const uintptr_t position = reinterpret_cast<uintptr_t>(stackPosition);
    if (base <= position)
        return;
    ++m_markWorkDepth;
    // Word by word, as the final pause reads it: any address inside an
    // object keeps it. Only this function's callers are read, never the
    // frames that mark.
    for (auto* word = reinterpret_cast<const uintptr_t*>(position);
         word < reinterpret_cast<const uintptr_t*>(base); ++word) {
        void* object = conservativeTarget(*word, true);
        if (!object || (markByte(object) & kMarkStateMask) == kMarkFree)
            continue;
        // Only objects with pointers can take a store worth a rescan.
        // Unrecorded, one could miss a store made after its scan: the final
        // pause then rescans every marked object instead.
        const bool recorded
            = !pageHeaderOf(object)->hasPointers || m_stackHeld.pushWord(reinterpret_cast<uintptr_t>(object));
        if (!recorded)
            m_markStackOverflow = true;
        m_nestedScansLeft = kNestedScansPerStep;
        markConservativePointer(*word, true);
    }
    --m_markWorkDepth;
}

void GC::markStackOnSpilledStack(void* stackPosition, void* argument)
{
    static_cast<GC*>(argument)->markStackInSlice(stackPosition);
}

void GC::incrementalMarkSlice(bool scanStack)
{
    const uint32_t sliceMs = m_fixedMarkSlices ? 1 : m_policy.sliceMilliseconds();
    TelemetrySpan span(m_telemetry, ".gc.Mark");

    // What the stack held at the last slice may have been stored into
    // since (initialising stores take no barrier): it is scanned again.
    // Then what the stack holds now is marked and recorded.
    requeueStackHeld();
    if (scanStack)
        tvmplus::runWithRegistersSpilled(&GC::markStackOnSpilledStack, this);

    if (m_markStack.isEmpty() && m_barrierStack.segmentsBelow() > kBarrierSegmentsBeforeMove)
        moveOneBarrierSegment();
    if (m_markStack.isEmpty()) {
        // What the roots hold now (a structure stored there after the start
        // of the cycle) is marked in slices rather than in the final pause.
        // They are scanned as at the start, so the same objects are safe to
        // scan early; the final pause still scans them again.
        markRoots(false, 0);
    }
    if (m_markStack.isEmpty()) {
        // Nothing to do: the slice still counts, and renews the budget.
        m_policy.phase(GCPolicy::kSliceStart);
        m_policy.phase(GCPolicy::kSliceEnd);
        return;
    }

    const uint64_t objectsBefore = m_policy.objectsMarked();
    const uint64_t bytesBefore = m_policy.bytesMarked();
    ++m_markWorkDepth;
    m_policy.phase(GCPolicy::kSliceStart);
    const uint64_t start = tvmplus::monotonicTicks();
    const uint64_t deadline = start + uint64_t(sliceMs) * (tvmplus::monotonicTicksPerSecond() / 1000);
    do {
        if (m_markStack.isEmpty()) {
            if (m_barrierStack.segmentsBelow() > kBarrierSegmentsBeforeMove)
                moveOneBarrierSegment();
            else
                break;
        }
        markItems(kItemsPerClockCheck);
        takeDueSample();
    } while (tvmplus::monotonicTicks() < deadline);
    m_policy.phase(GCPolicy::kSliceEnd);
    --m_markWorkDepth;

    if (m_heap->settings().gcStats)
        logMarkSlice(start, objectsBefore, bytesBefore);
}

void GC::logMarkSlice(uint64_t startTicks, uint64_t objectsBefore, uint64_t bytesBefore)
{
    const uint64_t now = tvmplus::monotonicTicks();
    const double ms = ticksToMillis(now - startTicks);
    const uint64_t kb = (m_policy.bytesMarked() - bytesBefore) / 1024;
    const double kbPerMs = ms > 0 ? double(kb) / ms : 0.0;
    heapLog("[mem] mark(%d) %d objects (%d kb %d mb/s) in %.2f millis (%.4f s)\n",
        int(m_policy.phaseCount(GCPolicy::kSliceKind) - m_slicesAtCycleStart),
        int(m_policy.objectsMarked() - objectsBefore), int(kb), int(kbPerMs), ms,
        ticksToMillis(now - m_creationTicks) / 1000.0);
}

void GC::finalMarkLoop(bool scanStack, void* stackPosition)
{
    const uintptr_t stackBase = scanStack ? threadStackBase() : 0;
    for (;;) {
        markRoots(false, 1);
        const uintptr_t position = reinterpret_cast<uintptr_t>(stackPosition);
        if (stackBase > position) {
            // The stack is an interior range: any address inside an object
            // keeps it alive. It covers this function's callers only, never
            // the frames that mark.
            const uintptr_t size = stackBase - position;
            const uintptr_t stackItem[]
                = { 1, size | 3, position | 3, uintptr_t(MarkItemKind::InteriorRange) };
            pushItem(stackItem, 4);
        }
        drainMarkStackInPause();
        if (!m_markStackOverflow)
            return;
        m_markStackOverflow = false;
        rescanMarkedObjects();
        moveBarrierStackToMarkStack();
    }
}

struct FinalMarkArgs {
    GC* gc;
    bool scanStack;
};

void GC::finalMarkOnSpilledStack(void* stackPosition, void* argument)
{
    auto* args = static_cast<FinalMarkArgs*>(argument);
    args->gc->finalMarkLoop(args->scanStack, stackPosition);
}

void GC::finishIncrementalMark(bool scanStack, bool final, SweptMemory sweptMemory)
{
    if (zeroCountTableIsReaping())
        return;
    {
        TelemetrySpan span(m_telemetry, ".gc.Mark");
        // 1. Finish the incremental work.
        drainMarkStackInPause();
        while (m_markStackOverflow) {
            m_markStackOverflow = false;
            rescanMarkedObjects();
            moveBarrierStackToMarkStack();
            drainMarkStack();
        }
        // 2. What the stack held at the last slice is scanned again.
        m_finalMarkStartTicks = tvmplus::monotonicTicks();
        m_policy.phase(GCPolicy::kFinalMarkStart);
        requeueStackHeld();
        moveBarrierStackToMarkStack();
        markRoots(false, 0);
        // 3. Roots of the final pass and the stack, with the registers
        // spilled where the stack scan sees them.
        FinalMarkArgs args { this, scanStack };
        if (scanStack)
            tvmplus::runWithRegistersSpilled(&GC::finalMarkOnSpilledStack, &args);
        else
            finalMarkLoop(false, nullptr);
        // 4. Marking is over: drop its roots, stacks and spares.
        clearRootRecordedItems();
        m_markStack.clear();
        m_barrierStack.clear();
        m_stackHeld.clear();
        releaseZeroCountSpares();
    }
    callPostmarkHooks();
    m_policy.phase(GCPolicy::kFinalMarkEnd);
    // 5. Sweep what was left unmarked.
    m_policy.phase(GCPolicy::kSweepStart);
    finishSweep(sweptMemory);
    if (m_sweepContinues)
        m_policy.deferAllowance();
    m_policy.phase(final ? GCPolicy::kSweepEnd : GCPolicy::kSweepEndKeepLive);
}

} // namespace VHgc
