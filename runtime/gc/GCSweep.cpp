// runtime/gc/GCSweep.cpp: the collection cycle's entry points, the sweep
// after the final pause, lazy sweeping and abandoning a cycle.
//
// A cycle: startIncrementalMark → incrementalMarkSlice … →
// finishIncrementalMark (final pause) → finishSweep. The sweep runs every
// dead finalizable object's destructor, releases blocks and large objects
// that hold nothing alive, and leaves blocks with live objects awaiting a
// lazy sweep, which their allocator does when it next needs items (or
// GC::sweep does for all, at the next start of marking and after a full
// collection). In the incremental cycle's own pause, the allocators without
// destructors are not walked: nothing of theirs runs or changes at the
// sweep, and the walk over every block is the part that grows with the
// heap, so the steps after the pause visit the blocks (continueSweepSlice)
// before anything else, and the next allowance waits for them.
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/gc/os/HeapLog.h"
#include "runtime/gc/platform/MonotonicClock.h"

#include <cmath>
#include <utility>

namespace VHgc {

namespace {

// When a sweep or release slice that starts at start must stop: one
// millisecond with fixed slices, else the policy's slice budget.
uint64_t sweepSliceDeadline(uint64_t start, bool fixedSlices, const GCPolicy& policy)
{
    const uint32_t sliceMs = fixedSlices ? 1 : policy.sliceMilliseconds();
    return start + uint64_t(sliceMs) * (tvmplus::monotonicTicksPerSecond() / 1000);
}

uint64_t ticksSince(uint64_t start)
{
    const uint64_t now = tvmplus::monotonicTicks();
    return now > start ? now - start : 0;
}

} // namespace

// --- Entry points -------------------------------------------------------------------

void GC::collect(bool scanStack, bool final)
{
    // A destructor run by the sweep, or a trace operation, cannot start a
    // collection inside the one running.
    if (m_collectionDisabled || m_markWorkDepth != 0 || m_sweeping || zeroCountTableIsReaping())
        return;
    TelemetrySpan span(m_telemetry, ".gc.Collect");
    if (!m_marking) {
        finishContinuedSweep();
        releaseSweptMemory(SIZE_MAX);
    }
    reapZeroCountTable(scanStack);
    if (!m_marking)
        startIncrementalMark(scanStack);
    finishIncrementalMark(scanStack, final);
    // A full collection leaves no block awaiting sweep.
    sweep();
    m_policy.setFullCollectionRequest(false);
}

void GC::collectionWork()
{
    if (m_collectionDisabled)
        return;
    TelemetrySpan span(m_telemetry, ".gc.CollectionWork");
    // What the allocation brings: see m_inCollectionWork.
    struct AllocationWork {
        bool& flag;
        bool outer;
        explicit AllocationWork(bool& f)
            : flag(f)
            , outer(std::exchange(f, true))
        {
        }
        ~AllocationWork() { flag = outer; }
    } allocationWork(m_inCollectionWork);
    if (!m_incremental) {
        collect(true, true);
        return;
    }
    if (m_sweeping || m_markWorkDepth != 0 || zeroCountTableIsReaping())
        return;
    // Marking needs the dead blocks gone and clean mark bytes: what the last
    // sweep left is done first, one slice per step, so no step sweeps or
    // gives back the whole heap.
    if (!m_marking && (continueSweepSlice() || releasePendingSlice() || sweepPendingSlice()))
        return;
    if (!m_marking)
        startIncrementalMark(true);
    else if (m_policy.mustFinish())
        finishIncrementalMark(true, true, SweptMemory::SweepBlocksLater);
    else
        incrementalMarkSlice(true);
}

double GC::imminenceThreshold(double fraction)
{
    if (!(fraction >= 0.25)) // NaN too
        return 0.25;
    return fraction > 1.0 ? 1.0 : fraction;
}

void GC::collectIfImminent(double fraction)
{
    // The used part is measured against the allowance of the last cycle,
    // known once its sweep is done.
    if (!m_sweeping)
        finishContinuedSweep();
    if (m_policy.usedFraction() <= imminenceThreshold(fraction))
        return;
    // Not final: an on-demand collection must not shrink the next allowance.
    collect(true, false);
}

// --- Sweeping ----------------------------------------------------------------------------

void GC::sweep()
{
    finishContinuedSweep();
    TelemetrySpan span(m_telemetry, ".gc.Sweep");
    returnAllQuickLists();
    forEachSizeClassAllocator([](GCSizeClassAllocator& allocator) { allocator.finishLazySweeps(); });
}

bool GC::continueSweepSlice()
{
    if (!m_sweepContinues)
        return false;
    TelemetrySpan span(m_telemetry, ".gc.Sweep");
    const uint64_t start = tvmplus::monotonicTicks();
    const uint64_t deadline = sweepSliceDeadline(start, m_fixedMarkSlices, m_policy);
    bool due = false;
    forEachSizeClassAllocator([&](GCSizeClassAllocator& allocator) {
        while (!due && allocator.continueSweep(kBlocksPerClockCheck))
            due = tvmplus::monotonicTicks() >= deadline;
    });
    bool left = false;
    forEachSizeClassAllocator(
        [&](const GCSizeClassAllocator& allocator) { left = left || allocator.sweepContinues(); });
    takeDueSample();
    // The last step sets the next allowance's budget, as the pause would have.
    if (left)
        m_policy.grantSweepSliceBudget(ticksSince(start));
    else
        endContinuedSweep();
    return true;
}

void GC::finishContinuedSweep()
{
    if (!m_sweepContinues)
        return;
    forEachSizeClassAllocator([](GCSizeClassAllocator& allocator) { allocator.continueSweep(SIZE_MAX); });
    endContinuedSweep();
}

void GC::endContinuedSweep()
{
    m_sweepContinues = false;
    m_policy.finishDeferredAllowance();
}

bool GC::sweepPendingSlice()
{
    bool pending = false;
    forEachSizeClassAllocator([&](const GCSizeClassAllocator& allocator) {
        pending = pending || allocator.blocksAwaitingSweep() != nullptr;
    });
    if (!pending)
        return false;
    TelemetrySpan span(m_telemetry, ".gc.Sweep");
    returnAllQuickLists();
    const uint64_t start = tvmplus::monotonicTicks();
    const uint64_t deadline = sweepSliceDeadline(start, m_fixedMarkSlices, m_policy);
    bool due = false;
    forEachSizeClassAllocator([&](GCSizeClassAllocator& allocator) {
        while (!due && allocator.blocksAwaitingSweep()) {
            allocator.lazySweepBlocks(kBlocksPerClockCheck);
            due = tvmplus::monotonicTicks() >= deadline;
        }
    });
    takeDueSample();
    m_policy.grantSweepSliceBudget(ticksSince(start));
    return true;
}

void GC::sweepAllocators(bool deferBlocks)
{
    sweepWeakRefs();
    // Set first: an abort out of a destructor below must find the walks
    // already begun (abandonMarking finishes them).
    m_sweepContinues = deferBlocks;
    forEachSizeClassAllocator([&](GCSizeClassAllocator& allocator) { allocator.sweep(deferBlocks); });
    m_largeAllocator.sweep();
    m_sweepEpoch ^= 1;
    forEachSizeClassAllocator([](GCSizeClassAllocator& allocator) { allocator.setSweptThisCycle(false); });
    m_allocatorSweepDone = true;
}

void GC::releaseSweptBlocks(size_t limit)
{
    // The heap takes the pages in batches, one lock (and one fence after its
    // clearing) for each.
    void* batch[kReleaseBatch];
    size_t batched = 0;
    for (; limit > 0 && m_blocksToRelease; --limit) {
        GCBlockHeader* block = m_blocksToRelease;
        m_blocksToRelease = block->listNext;
        if (const GCBlockHeader* ahead = block->listPrev) {
            __builtin_prefetch(ahead, 1);
            __builtin_prefetch(reinterpret_cast<const char*>(ahead) + 64, 1);
        }
        auto* allocator = static_cast<GCSizeClassAllocator*>(block->allocator);
        // The finalized kinds reported their dead items when they ran the
        // destructors; the others report them now.
        if (m_memoryListener && !allocator->isFinalized()) {
            for (char* item = block->firstItem; item < block->blockEnd(); item += block->itemSize)
                if ((*block->markByteFor(item) & kMarkStateMask) == kMarkUnmarked)
                    m_memoryListener->reportDeallocation(item, block->itemSize);
        }
        allocator->releaseMarkBytes(block);
        forgetBlockPages(block, 1);
        batch[batched++] = block;
        if (batched == kReleaseBatch) {
            m_heap->freeBlockRuns(batch, batched, true);
            batched = 0;
        }
    }
    m_heap->freeBlockRuns(batch, batched, true);
}

void GC::releaseSweptLargeObjects(size_t limit)
{
    for (; limit > 0 && m_largeToRelease; --limit) {
        GCLargeObjectHeader* header = m_largeToRelease;
        m_largeToRelease = header->nextLarge();
        const size_t count = header->pageCount();
        freeBlockPages(header, count, 0);
    }
}

void GC::releaseSweptMemory(size_t blockCount)
{
    releaseSweptLargeObjects(blockCount);
    releaseSweptBlocks(blockCount);
}

bool GC::releasePendingSlice()
{
    if (!sweptMemoryPending())
        return false;
    TelemetrySpan span(m_telemetry, ".gc.Sweep");
    const uint64_t start = tvmplus::monotonicTicks();
    const uint64_t deadline = sweepSliceDeadline(start, m_fixedMarkSlices, m_policy);
    bool due = false;
    while (!due && (m_blocksToRelease || m_largeToRelease)) {
        releaseSweptMemory(kBlocksPerClockCheck);
        due = tvmplus::monotonicTicks() >= deadline;
    }
    // Only the cycles the allocation budget drives come here.
    if (!m_blocksToRelease && !m_largeToRelease && m_decommitPending)
        m_decommitPending = m_heap->decommit(kDecommitBlocksPerStep, true);
    takeDueSample();
    m_policy.grantSweepSliceBudget(ticksSince(start));
    return true;
}

void GC::finishSweep(SweptMemory sweptMemory)
{
    const bool stats = m_heap->settings().gcStats;
    // 1. Enter the sweep: quick lists back, counters reset.
    if (stats)
        heapLog("[mem] sweep-start\n");
    TelemetrySpan span(m_telemetry, ".gc.Sweep");
    returnAllQuickLists();
    m_sweeping = true;
    m_allocatorSweepDone = false;
    beginZeroCountSweepMode();
    ++m_sweepCount;
    m_pagesQueuedForRelease = 0;

    // 2. Hooks may resurrect objects through weak references.
    setRunningPresweep(true);
    callPresweepHooks();
    setRunningPresweep(false);
    takeDueSample();

    // 3. Mark what the hooks resurrected.
    if (m_markStackOverflow) {
        m_markStackOverflow = false;
        rescanMarkedObjects();
    }
    drainMarkStack();
    while (m_markStackOverflow) {
        m_markStackOverflow = false;
        rescanMarkedObjects();
        drainMarkStack();
    }
    takeDueSample();

    // 4. Deferred only where nothing reads the sweep's results at its end:
    // an eager sweep would finish it at once, and the statistics line
    // counts the pages it found.
    const bool deferBlocks
        = sweptMemory == SweptMemory::SweepBlocksLater && !m_heap->settings().eagerSweeping && !stats;
    sweepAllocators(deferBlocks);
    takeDueSample();

    // 5, 6. Memory of whole dead blocks and large objects goes back now, or
    // in the steps after the pause.
    const size_t pages = m_pagesQueuedForRelease;
    if (sweptMemory == SweptMemory::ReleaseNow) {
        releaseSweptMemory(SIZE_MAX);
    }

    // 7. An eager sweep finishes now; then the heap gives pages back now or later.
    if (m_heap->settings().eagerSweeping)
        sweep();
    if (sweptMemory == SweptMemory::ReleaseNow) {
        m_heap->decommit(SIZE_MAX, m_inCollectionWork);
        m_decommitPending = false;
    } else {
        m_decommitPending = true;
    }
    takeDueSample();

    // 8. The cycle is over.
    m_marking = false;
    m_sweeping = false;
    m_largeAllocator.setSweptThisCycle(false);
    endZeroCountSweepMode();
    callPostsweepHooks();
    takeDueSample();

    // 9. Log what the sweep reclaimed.
    if (stats) {
        const uint64_t now = tvmplus::monotonicTicks();
        const double perMs = double(tvmplus::monotonicTicksPerSecond()) / 1000.0;
        heapLog("[mem] sweep(%d) reclaimed %d whole pages (%d kb) in %.2f millis (%.4f s)\n",
            int(m_sweepCount), int(pages), int(pages * 4), double(now - m_finalMarkStartTicks) / perMs,
            double(now - m_creationTicks) / perMs / 1000.0);
    }
}

void GC::abandonMarking()
{
    // Clearing the marks below must not meet a block the last sweep has
    // still to visit: it would look dead.
    finishContinuedSweep();
    // The hooks learn that marking ended unless the sweep already began:
    // they were told then.
    if (m_marking && !m_sweeping)
        callPostmarkHooks();
    clearRootRecordedItems();
    m_markStack.clear();
    m_barrierStack.clear();
    m_stackHeld.clear();
    returnAllQuickLists();
    forEachSizeClassAllocator([](GCSizeClassAllocator& allocator) { allocator.clearAllMarks(); });
    m_largeAllocator.clearAllMarks();
    m_markStackOverflow = false;
    m_marking = false;
}

} // namespace VHgc
