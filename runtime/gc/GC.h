// runtime/gc/GC.h
//
// GC: the garbage collector of one VM instance (the player's VM and every
// worker have one each). It hands out collected memory, finds the object
// that contains any address, and reclaims unreachable objects by incremental
// mark and sweep.
//
// Allocation (GC.cpp). Objects of up to 1968 bytes come from 40 size classes
// in five kinds each (flags & 0x0E: plain, pointers, finalized, pointers and
// finalized, counted), larger ones from the large-object allocator. Every
// allocation draws its size from the policy's budget; when the budget runs
// out the allocation first does a step of collection work. Small objects
// always come zeroed (sweeping and freeing zero them).
//
// Marking (GCMark.cpp, GCIncrementalMark.cpp). An object is reachable when a
// root, the stack, or a reachable object refers to it. Objects allocated
// with AllocTraced report their pointers exactly (gcTrace); every other
// object, root and the stack are scanned conservatively, word by word:
//   - a heap or root word keeps an object alive when it equals the object's
//     start or start + 8 (the low three bits, an atom's tag, are ignored);
//   - a stack word keeps alive any object it points into.
// Marking runs in slices between allocations; the final pause re-marks the
// roots, scans the stack and drains everything. Slices run by collection
// work scan the stack too, and keep what it held: the stores that
// initialise a new object take no barrier, so each object the stack held
// is scanned again at the next slice and in the final pause (as a barrier
// would have queued it), which leaves the final pause only what changed
// since the last slice.
//
// The marking invariant: a marked object has been scanned (or holds no
// pointers); a queued one sits on a mark stack. So once the mark stacks are
// empty, no marked object points at an unmarked one, unless the program
// stored the pointer after the scan. Such stores go through the write
// barrier, which turns the container back to queued (on barrierStack()).
// Roots and the stack need no barrier: the final pause scans them again.
// Objects allocated during marking start unmarked.
//
// Sweeping (GCSweep.cpp). After the final pause every dead finalizable
// object's destructor runs, blocks without a live object go back to the heap
// at once, and blocks with live objects are swept lazily when their
// allocator next needs items.
//
// Threads: a GC is used by one thread at a time; the allocators take no lock.
//
// Object states, per mark byte (GCLayout.h):
//   free ──alloc──▶ unmarked ──trace──▶ queued ──scan──▶ marked
//     ▲               │   ▲                                │
//     └── sweep ──────┘   └──── sweep clears the mark ─────┘
// (pointer-free objects go from unmarked straight to marked).
#pragma once

#include <cassert>

#include "runtime/gc/AllocationFaults.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GCBlockHeader.h"
#include "runtime/gc/GCInitialSettings.h"
#include "runtime/gc/GCLargeAllocator.h"
#include "runtime/gc/GCLayout.h"
#include "runtime/gc/GCMarkStack.h"
#include "runtime/gc/GCPolicy.h"
#include "runtime/gc/GCSizeClassAllocator.h"
#include "runtime/gc/MemoryListener.h"
#include "runtime/gc/OOMListener.h"
#include "runtime/gc/PageMap.h"
#include "runtime/gc/PointerHashTable.h"
#include "runtime/gc/ZeroCountTable.h"
#include "runtime/gc/platform/SpinLock.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace VHgc {

class GCCallback;
class GCCore;
class GCEnterScope;
class GCHeap;
class GCMarkerPool;
class GCRoot;
class GCStackMemoryRoot;
class GCWeakRef;
class RCObject;
class TelemetrySession;

// The caller's record of a scratch allocation (GC::allocScratch).
struct GCScratchMark {
    GC* gc = nullptr;
    void* top = nullptr;
};

// Kinds of conservatively scanned ranges.
enum class RangeKind : uint8_t {
    Object, // an object scanned for the first time
    LargeObjectRest, // the rest of a large object scanned in pieces
    RootRest, // the rest of a root scanned in pieces
    Interior, // a stack: words may point inside objects
};

class GC : public OOMListener {
public:
    static constexpr uint64_t kInitialQuickListBudget = 1966080; // 480 blocks
    static constexpr int kMarkRecursionBudget = 20;
    // Objects scanned at once (nested) for one mark-stack item or root; the
    // rest are pushed, so that one step of marking stays short.
    static constexpr int kNestedScansPerStep = 64;
    static constexpr int kItemsPerClockCheck = 100;
    static constexpr int kBlocksPerClockCheck = 8;
    // Dead blocks a new block's allocation gives back first while a
    // ReleaseLater sweep left some, so that the page heap reuses them
    // instead of growing.
    static constexpr size_t kReleaseBatchPerNewBlock = 64;
    // Blocks one step's decommit gives back: about a millisecond's work.
    static constexpr size_t kDecommitBlocksPerStep = 2048;
    static constexpr size_t kFirstScratchSegment = 1000;

    GC(GCHeap* heap, const GCInitialSettings& settings = GCInitialSettings());
    ~GC() override;
    GC(const GC&) = delete;
    GC& operator=(const GC&) = delete;

    // --- Allocation -------------------------------------------------------------
    // A collected object of size bytes (GCLayout.h flags). Null only with
    // AllocMayFail and no memory; sizes whose rounding reaches 2^32 end in the
    // too-large abort whatever the flags. partition is always 0.
    void* alloc(size_t size, uint32_t flags = 0, int partition = 0);
    // alloc(baseSize + extraSize); the too-large abort when the sum overflows
    // or reaches 2^32.
    void* allocExtra(size_t baseSize, size_t extraSize, uint32_t flags = 0, int partition = 0);
    // Explicit free; null is ignored. Without a memory listener the object is
    // only cleared (zeroed, finalizable bit dropped) and reclaimed by the next
    // sweep; with one it goes back at once when marking allows.
    void freeObject(void* object);

    // The special allocators of 8 and 16 bytes (plain) that other subsystems
    // call directly.
    GCSizeClassAllocator& special8Allocator() { return m_special8; }
    GCSizeClassAllocator& special16Allocator() { return m_special16; }
    // The allocator of a class index and kind flags (& 0x0E).
    GCSizeClassAllocator& allocatorFor(int classIndex, uint32_t flags)
    {
        return m_allocatorsByFlags[(flags & kAllocKindMask) >> 1][classIndex];
    }
    GCLargeAllocator& largeAllocator() { return m_largeAllocator; }

    // --- Objects ----------------------------------------------------------------
    static GC* getGC(const void* object) { return pageHeaderOf(object)->gc; }
    // The usable size of an object (its size class, or a large object's
    // usable bytes).
    static size_t size(const void* object) { return pageHeaderOf(object)->itemSize; }
    static uint8_t& markByte(const void* object) { return *pageHeaderOf(object)->markByteFor(object); }
    // Notes on a small object's block that one of its items is marked in
    // this cycle (large objects keep their own mark byte only).
    void stampMarked(const void* object)
    {
        GCPageHeader* header = pageHeaderOf(object);
        if (header->shift < kLargeObjectShift) {
            // Stored only when it changes: marker threads marking items of
            // one block would otherwise pass its header's line between them
            // at every item.
            uint8_t& cycle = static_cast<GCBlockHeader*>(header)->markCycle;
            if (__atomic_load_n(&cycle, __ATOMIC_RELAXED) != m_markCycle)
                __atomic_store_n(&cycle, m_markCycle, __ATOMIC_RELAXED);
        }
    }
    uint8_t markCycle() const { return m_markCycle; }
    static uint8_t markState(const void* object) { return markByte(object) & kMarkStateMask; }
    static bool isMarked(const void* object) { return markState(object) == kMarkMarked; }
    // The start of the object of this GC that contains address, or null. The
    // object found in a small block may be free: check its mark state.
    void* findObjectBeginning(const void* address);

    // --- Pages ------------------------------------------------------------------
    void* allocBlock(size_t pageCount, int partition, PageKind kind, bool zero, bool mayFail);
    // pageCount 0: ask the heap for the run's length.
    void freeBlockPages(void* firstPage, size_t pageCount, int partition);
    // The collector's part of that: the pages leave the page map and the
    // policy's count; the caller gives them to the heap.
    void forgetBlockPages(const void* firstPage, size_t pageCount);
    PageMap& pageMap() { return m_pageMap; }

    // --- External memory and usage -------------------------------------------
    // Memory that collected objects hold outside the heap: kind 0 byte-array
    // storage, kind 1 other native buffers. It counts towards the allowance.
    void addExternalAllocation(size_t bytes, int kind);
    void removeExternalAllocation(size_t bytes, int kind);
    uint64_t externalBytes(int kind) const { return m_externalBytes[kind & 1]; }
    // Exact occupied bytes of all allocators plus large objects.
    uint64_t getBytesInUse() const;
    // The allocators' bytes-in-use counters plus large objects.
    uint64_t getAllocatedBytes() const;

    // --- Scratch and stack memory (GCScratch.cpp) -------------------------------
    // Stack-like temporary memory, scanned as a root: allocScratch records the
    // current top in mark; freeScratchTo(mark.top) releases back to it.
    void* allocScratch(size_t size, GCScratchMark& mark);
    void freeScratchTo(void* pointer);
    // The current top: what a later freeScratchTo gives back to.
    void* scratchTop() const { return m_scratchTop; }
    // A block of system memory scanned conservatively as a root until freed.
    void* allocStackMemory(size_t size);
    void freeStackMemory(void* memory);
    GCStackMemoryRoot* stackMemoryList() const { return m_stackMemory; }

    // --- Heap status -------------------------------------------------------------
    // The heap's request to free memory runs a full collection on the thread
    // that owns the GC; other statuses are ignored.
    void memoryStatusChange(MemoryStatus oldStatus, MemoryStatus newStatus) override;

    // --- Marking (GCMark.cpp) -----------------------------------------------------
    // Exact tracing of one pointer field of a traced object. Inline up to
    // the mark check: in a traced object's loop most fields are null or
    // already marked, and a call per field cost more than the check.
    void traceObjectPointer(const void* object)
    {
        if (!object)
            return;
        GCPageHeader* header = pageHeaderOf(object);
        uint8_t& mark = *header->markByteFor(object);
        // Atomic (a plain load on every machine we run on): marker threads
        // may set it meanwhile.
        if (__atomic_load_n(&mark, __ATOMIC_RELAXED) & kMarkStateMask)
            return;
        traceUnmarkedPointer(object, header, mark);
    }
    // Exact tracing of an atom: kinds 1, 2, 3, 4 and 7 hold a pointer in the
    // bits above the tag (the null of each kind is skipped); kinds 5
    // (boolean), 6 (integer) and tag 0 hold none.
    void traceAtom(uint64_t atom)
    {
        const unsigned tag = unsigned(atom & 7);
        if (tag == 0 || tag == 5 || tag == 6)
            return;
        traceObjectPointer(reinterpret_cast<const void*>(uintptr_t(atom & ~uint64_t(7))));
    }
    // Conservative tracing of one word; interior: any address inside counts.
    void markConservativePointer(uintptr_t word, bool interior);
    void scanObject(void* object);
    void scanConservativeRange(
        const void* start, size_t size, RangeKind kind, const void* origin, bool interior);
    // Pass 0: the ordinary roots; pass 1: those with a computed size.
    void markRoots(bool drainAfterEach, int pass);
    void drainMarkStack();
    void markItems(int count);
    void rescanMarkedObjects();
    // Pushes one plain object word on the mark stack.
    bool pushObject(const void* object);

    // --- Parallel marking (GCParallelMark.cpp) -----------------------------------
    // Markers of the final pause's drains, the pause's own thread among
    // them. 0 (the default): chosen from the cores the process may run on
    // for a pause that marks the whole heap (a collection asked for between
    // cycles), one for a small heap or a pause after a cycle of slices
    // (VH_GC_MARKERS=n sets n for every collector); n: n markers however
    // small the mark (tests and benchmarks).
    void setMarkerThreads(int count) { m_markerThreads = count; }
    // Drains of final pauses shared by more than one marker, since
    // construction (statistics, tests).
    uint32_t parallelDrains() const { return m_parallelDrains; }
    // A marker thread's own state (internal to the collector).
    struct HelperMarker;

    // --- The cycle (GCIncrementalMark.cpp, GCSweep.cpp) ---------------------------
    // scanStack: the calling thread's stack is scanned (collection work);
    // tests that drive marking by hand leave it off.
    void startIncrementalMark(bool scanStack = false);
    void incrementalMarkSlice(bool scanStack = false);
    // When the memory of wholly dead blocks and large objects goes back:
    // at the end of the sweep, or in the steps that follow it, so that the
    // pause only finds them. SweepBlocksLater (the incremental cycle's own
    // final pause) also leaves to those steps the walk over the blocks of the
    // allocators without destructors: it runs no code and frees nothing, and
    // it is the part of the pause that grows with the heap.
    enum class SweptMemory { ReleaseNow, ReleaseLater, SweepBlocksLater };
    // The final pause and then the sweep.
    void finishIncrementalMark(bool scanStack, bool final, SweptMemory = SweptMemory::ReleaseNow);
    // A full collection. Nothing while collection is disabled, marking work
    // runs, the GC sweeps or the zero-count table reaps. final = false keeps
    // the larger of the new and previous live size for the next allowance.
    void collect(bool scanStack = true, bool final = true);
    // One step of the cycle, when the allocation budget ran out.
    void collectionWork();
    // A full collection when more than fraction (clamped to [0.25, 1]) of the
    // cycle's allowance is used.
    void collectIfImminent(double fraction);
    static double imminenceThreshold(double fraction);
    // Finishes every pending lazy sweep, and a sweep that goes on after its
    // pause.
    void sweep();
    // What a SweepBlocksLater pause left: the blocks of allocators without
    // destructors still to visit. The cycle's live size, and so the next
    // allowance, is known once they are visited.
    bool sweepContinues() const { return m_sweepContinues; }
    // One budgeted step of it, before anything else the sweep left: visits
    // blocks for one slice's length and grants the program a slice's budget.
    // False when nothing was left.
    bool continueSweepSlice();
    // Visits every block left; what an operation that needs the sweep done
    // calls first.
    void finishContinuedSweep();
    // One budgeted step of the pending lazy sweeps, before marking may start:
    // sweeps for one slice's length and grants the program a slice's budget.
    // False when nothing awaited a sweep (marking may start now).
    bool sweepPendingSlice();
    // The sweep after the final pause.
    void finishSweep(SweptMemory = SweptMemory::ReleaseNow);
    // What a ReleaseLater sweep left: dead blocks and large objects to give
    // to the page heap, then the heap's decommit. Every bit of it is done
    // before marking starts again, since the page map still shows the dead
    // blocks and a marker must never find an item in one.
    bool sweptMemoryPending() const { return m_blocksToRelease || m_largeToRelease || m_decommitPending; }
    // Gives back at most blockCount dead blocks (every dead large object
    // counts as one); SIZE_MAX for all.
    void releaseSweptMemory(size_t blockCount);
    // One budgeted step of it, before marking may start: releases for one
    // slice's length, then decommits at most kDecommitBlocksPerStep blocks,
    // and grants the program a slice's budget. False when nothing was left.
    bool releasePendingSlice();
    // Drops the current cycle's marks.
    void abandonMarking();

    // --- Write barriers (GCBarriers.cpp, RCObject.h) ------------------------------
    //
    // Every store of a collected pointer into a collected object goes
    // through one of these. While marking is on, a store into a marked
    // container turns it back into a queued one and puts it on the barrier
    // stack, so the marker scans it again and the stored object cannot hide
    // behind an already scanned referrer. Outside marking a store costs one
    // flag test. The RC forms also keep the counts of RCObjects (RCObject.h):
    // release the old value, store, retain the new one.
    //
    // Values are pointers or atoms (pointer-sized words); a value below 8 is
    // null in every atom kind.

    // Store value into field, a word of container (an object of this GC).
    template <class Field, class Value> void writeBarrier(const void* container, Field* field, Value value)
    {
        if (m_marking) [[unlikely]]
            markingBarrierSlow(container);
        *field = value;
    }
    // The same, counting: T is an RCObject. Defined in RCObject.h.
    template <class T> void writeBarrierRC(const void* container, T** field, T* value);
    // Field-only forms: the container is found through the page map, and
    // only while marking. The GC is the value's, so field must lie inside an
    // object of the value's GC. A value below 8 skips the marking barrier.
    template <class Field, class Value> static void writeBarrierUnknownContainer(Field* field, Value value)
    {
        const uintptr_t word = barrierWord(value);
        if (word >= 8) [[likely]] {
            GC* gc = getGC(reinterpret_cast<const void*>(word));
            if (gc->m_marking) [[unlikely]]
                gc->markingBarrierOnField(field);
        }
        *field = value;
    }
    template <class T> static void writeBarrierRCUnknownContainer(T** field, T* value); // RCObject.h
    // The marking barrier on whatever object of this GC contains address;
    // no store. Addresses outside the GC's pages do nothing.
    void writeBarrierAnyAddress(const void* address);
    // Moves count words of container from word index from to word index to
    // (overlap allowed), clearing the words vacated when asked.
    void movePointers(void* container, size_t to, size_t from, size_t count, bool zeroVacated);
    // Reverses count words of container from word index at.
    void reversePointers(void* container, size_t at, size_t count);
    // Puts an object whose mark was flipped from marked to queued on the
    // barrier stack (the mark stack when that cannot grow; unmarked, with
    // the overflow flag, when neither can). During the sweep it only flips
    // the mark back.
    void barrierRequeue(const void* object);

    // --- Reference counting (ZeroCountTable.h, RCObject.h) -------------------------
    ZeroCountTable& zeroCountTable() { return m_zeroCountTable; }
    bool deferredReferenceCounting() const { return m_deferredReferenceCounting; }

    // --- Weak references (GCWeakRef.cpp) ---------------------------------------------
    // The object's weak reference, made on first use; the shared empty one
    // for an object that dies in the running sweep.
    static GCWeakRef* getWeakRef(const void* object);
    // Drops the object's entry: the reference (returned) reads null from
    // now on. Null when the object had none.
    GCWeakRef* removeWeakRef(const void* object, bool shrink);
    const PointerHashTable& weakRefTable() const { return m_weakRefs; }

    // --- Entering (GCEnterScope.cpp) -----------------------------------------------
    // Takes the GC for the calling thread (see GCEnterScope): false only for
    // a try-only entry while another thread holds it.
    bool threadEnter(GCEnterScope* scope, bool doPendingWork, bool tryOnly);
    // Lets go of one entry; previous becomes the thread's current GC.
    void threadLeave(bool doPendingWork, GC* previous);
    // Runs function(data) with the GC let go, so that other threads may use
    // it, while the calling thread's stack stays a root and pins what it
    // references against reaps; then takes the GC back as it was.
    void callWithGCReleased(void (*function)(void*), void* data);
    bool isHeldByCurrentThread() const { return m_lock.isHeldByCurrentThread(); }
    int32_t entryCount() const { return m_entryCount; }
    // The VM core attached to this GC (its stack base and limit are set at
    // the outermost entry and leave).
    void setCore(GCCore* core) { m_core = core; }
    GCCore* core() const { return m_core; }

    // --- Roots (GCRoot.cpp) ---------------------------------------------------------
    void addRoot(GCRoot* root);
    void removeRoot(GCRoot* root);
    // One extra pointer traced as a root in every marking.
    void setExtraRoot(void* object) { m_extraRoot = object; }

    // --- State ----------------------------------------------------------------------
    bool isMarking() const { return m_marking; }
    bool isSweeping() const { return m_sweeping; }
    bool isIncremental() const { return m_incremental; }
    bool isGreedy() const { return m_greedy; }
    bool collectionDisabled() const { return m_collectionDisabled; }
    bool isDestroying() const { return m_destroying; }
    bool markStackOverflowed() const { return m_markStackOverflow; }
    // Rescans after a mark-stack overflow, since construction (statistics).
    uint32_t overflowRescans() const { return m_overflowRescans; }
    int markWorkDepth() const { return m_markWorkDepth; }
    uint32_t sweepCount() const { return m_sweepCount; }
    uint8_t sweepEpoch() const { return m_sweepEpoch; }
    GCPolicy& policy() { return m_policy; }
    const GCPolicy& policy() const { return m_policy; }
    GCHeap* heap() const { return m_heap; }
    GCMarkStack& markStack() { return m_markStack; }
    GCMarkStack& barrierStack() { return m_barrierStack; }
    void* emptyWeakRef() const { return m_emptyWeakRef; }
    uint64_t quickListBudget() const
    {
        return int64_t(m_quickListBudget) > 0 ? uint64_t(m_quickListBudget) : 0;
    }

    MemoryListener* memoryListener() const { return m_memoryListener; }
    void setMemoryListener(MemoryListener* listener) { m_memoryListener = listener; }
    TelemetrySession* telemetry() const { return m_telemetry; }
    void setTelemetry(TelemetrySession* session) { m_telemetry = session; }

    // Walks every allocator's blocks and checks their invariants.
    bool checkBlocks() const;
    // Calls visit(allocator) for every size-class allocator in sweep order:
    // per class counted, pointers, pointers and finalized, plain, finalized;
    // then the 8- and 16-byte special allocators.
    template <class Visit> void forEachSizeClassAllocator(Visit&& visit);

private:
    friend class GCSizeClassAllocator;
    friend class GCLargeAllocator;
    friend class GCRoot;
    friend class GCStackMemoryRoot;
    friend class GCCallback;
    friend class GCEnterScope;
    friend class GCWeakRef;
    friend class ZeroCountTable;
    friend class GCMarkerPool;

    enum KindIndex : int { kPlain, kPointers, kFinalized, kPointersFinalized, kCounted };

    void* allocLarge(size_t size, uint32_t flags);
    [[gnu::noinline]] void* allocSlow(size_t size, uint32_t flags);

    // Mark bytes of size classes whose bytes do not fit in their blocks
    // (GCMarkBits.cpp).
    uint8_t* allocBits(int classIndex);
    void freeBits(uint8_t* bits, int classIndex);
    void newBitsPage();
    // Gives back what a constructor that did not finish took.
    void abandonConstruction();
    void releaseBitsPages();

    // Scratch segments (GCScratch.cpp).
    void pushScratchSegment(size_t size);
    void popScratchSegment();

    // The quick-list budget (GCSizeClassAllocator).
    void reserveQuickListBytes(uint64_t bytes);
    void returnQuickListBytes(uint64_t bytes) { m_quickListBudget += int64_t(bytes); }
    void returnAllQuickLists();
    GCSizeClassAllocator& allocatorAtRotation(int position);

    // Marking internals.
    void processMarkItem(GCMarkStack& stack);
    void processExactContinuation(GCMarkStack& stack);
    // markItems on a given stack, without counting as marking work: what a
    // marker thread runs.
    void markItemsFrom(GCMarkStack& stack, int count);
    // The drains of the final pause: shared with marker threads when the
    // heap is large enough (GCParallelMark.cpp).
    void drainMarkStackInPause();
    int markersForPause() const;
    // One marker's part of a shared drain, until every marker is out of work.
    void drainShared(GCMarkerPool& pool);
    // The state each marker keeps for itself (GCParallelMark.h): the
    // collector's own members on its thread, a marker thread's elsewhere.
    GCMarkStack& activeStack();
    bool& overflowFlag();
    int& nestedScansLeft();
    int& recursionBudget();
    void countPointerFree(uint64_t bytes);
    void countExact(uint64_t bytes);
    void countConservative(uint64_t bytes);
    bool claimMark(uint8_t& mark, uint8_t state);
    // The final pass: roots with computed sizes, the stack from
    // stackPosition up (when scanned), and everything they reach.
    void finalMarkLoop(bool scanStack, void* stackPosition);
    static void finalMarkOnSpilledStack(void* stackPosition, void* argument);
    // A slice's stack scan (the stack from stackPosition up): marks what it
    // holds and records it in stackHeld.
    void markStackInSlice(void* stackPosition);
    static void markStackOnSpilledStack(void* stackPosition, void* argument);
    // Queues again every recorded object that is marked, and forgets them.
    void requeueStackHeld();
    // The object a conservative word keeps alive, or null.
    void* conservativeTarget(uintptr_t word, bool interior);
    void* targetOfWord(uintptr_t word, bool interior);
    // markConservativePointer's steps: the tests every word takes, then the
    // marking of a target found unmarked.
    void markWord(uintptr_t word, bool interior);
    void markUnmarkedTarget(void* object, GCPageHeader* header, uint8_t& mark);
    // traceObjectPointer's marking of an object found unmarked.
    void traceUnmarkedPointer(const void* object, GCPageHeader* header, uint8_t& mark);
    void moveBarrierStackToMarkStack();
    void moveOneBarrierSegment();
    void clearRootRecordedItems();
    void cancelRootItem(GCRoot* root);
    bool pushItem(const uintptr_t* words, size_t count, uintptr_t** recorded = nullptr);
    void setQueuedAndPush(const void* object, uint8_t& mark);

    // Barrier internals (GCBarriers.cpp).
    template <class Value> static uintptr_t barrierWord(Value value)
    {
        if constexpr (std::is_pointer_v<Value>)
            return reinterpret_cast<uintptr_t>(value);
        else
            return uintptr_t(value);
    }
    [[gnu::noinline]] void markingBarrierSlow(const void* container);
    [[gnu::noinline]] void markingBarrierOnField(const void* field);
    // Requeues a marked object that is scanned in pieces (over 1968 bytes),
    // before words move inside it.
    void requeueBeforeMove(const void* container);

    // Sweep internals.
    void sweepAllocators(bool deferBlocks);
    void endContinuedSweep();
    // The epoch a sweep gives the blocks it visits: the GC's epoch while the
    // pause sweeps the allocators, the one before when the sweep goes on
    // after it (the epoch flipped at the pause's end).
    uint8_t sweepStamp() const { return m_allocatorSweepDone ? uint8_t(m_sweepEpoch ^ 1) : m_sweepEpoch; }
    // Wholly dead memory found by the sweep, given back by releaseSweptMemory.
    // The dead blocks' list runs through their cold headers, newest first, so
    // each release would wait for the next link. A block also notes (in its
    // free-list back link, unused while queued) the block queued
    // kReleaseLookAhead queuings before it, which lies that many places
    // further down the list: the release asks for that header early. After
    // releases in between the note may be stale, which costs one unused
    // prefetch (a prefetch never faults).
    void queueForRelease(GCBlockHeader* block)
    {
        block->listNext = m_blocksToRelease;
        block->listPrev = m_releaseLookAhead[m_releaseLookAheadSlot];
        m_releaseLookAhead[m_releaseLookAheadSlot] = block;
        m_releaseLookAheadSlot = (m_releaseLookAheadSlot + 1) % kReleaseLookAhead;
        m_blocksToRelease = block;
        ++m_pagesQueuedForRelease;
    }
    void queueForRelease(GCLargeObjectHeader* header)
    {
        header->next = m_largeToRelease;
        m_largeToRelease = header;
        m_pagesQueuedForRelease += header->pageCount();
    }
    void releaseSweptBlocks(size_t limit);
    void releaseSweptLargeObjects(size_t limit);
    void logMarkSlice(uint64_t startTicks, uint64_t objectsBefore, uint64_t bytesBefore);

    // Where reference counting, weak references, collection callbacks and
    // the sampler join the cycle (GCHooks.cpp, GCWeakRef.cpp,
    // GCCallback.cpp). Nothing is sampled yet.
    void reapZeroCountTable(bool scanStack);
    bool zeroCountTableIsReaping() const;
    void beginZeroCountSweepMode();
    void endZeroCountSweepMode();
    void releaseZeroCountSpares();
    void sweepWeakRefs();
    template <class Call> void forEachCallback(Call&& call);
    void callPremarkHooks();
    void callPostmarkHooks();
    void callPresweepHooks();
    // Sets m_runningPresweep, keeping the weak references' process-wide count
    // of collectors in their presweep in step.
    void setRunningPresweep(bool running);
    void callPostsweepHooks();
    void callPrereapHooks();
    // Most objects a reap destroys meet only callbacks whose reap-object
    // operation is the base's, which does nothing: once each has said so
    // (GCCallback.h) no call is made per object.
    void callReapObjectHooks(RCObject* object)
    {
        if (m_reapObjectCallbacks != 0) [[unlikely]]
            callReapObjectHooksWithWork(object);
    }
    void callReapObjectHooksWithWork(RCObject* object);
    void callPostreapHooks();
    void detachCallbacks();
    // A safe point of the collector's work (marking slices, sweeps, reaps):
    // the listener takes the samples that are due.
    void takeDueSample()
    {
        if (m_memoryListener) [[unlikely]]
            m_memoryListener->takeDueSample();
    }

    // Entry internals (GCEnterScope.cpp).
    void doPendingCollectionWork();
    void abandonAfterAbort();
    void leaveCompletely(GC* previous);
    struct ReleasedCall;
    static void releasedCallOnSpilledStack(void* stackPosition, void* argument);

    // Field order follows the collector's record; see the header comment.
    GCHeap* m_heap;
    bool m_greedy;
    bool m_collectionDisabled;
    bool m_incremental;
    bool m_deferredReferenceCounting;
    bool m_fixedMarkSlices;

    GCStackMemoryRoot* m_stackMemory = nullptr;
    GCPolicy m_policy;
    uint64_t m_creationTicks;
    uint64_t m_slicesAtCycleStart = 0;
    uint32_t m_sweepCount = 0;
    uint64_t m_finalMarkStartTicks = 0;

    void* m_emptyWeakRef = nullptr;
    uint64_t m_externalBytes[2] = {};
    TelemetrySession* m_telemetry = nullptr;

    // Entering (GCEnterScope.cpp): the lock's holder owns the GC.
    tvmplus::SpinLock m_lock;
    uintptr_t m_savedStackBase = 0;
    PointerHashTable m_weakRefs;
    GCEnterScope* m_entryRecord = nullptr; // the outermost scope
    int32_t m_entryCount = 0;

    // Carved mark-byte arrays: a free list per class (linked through their
    // first word) and the page being carved. Every bits page starts with a
    // link to the previous one, so destruction finds them all.
    uint8_t* m_bitsFreeLists[kNumSizeClasses] = {};
    uint8_t* m_bitsPage = nullptr;
    uint8_t* m_bitsCursor = nullptr;

    bool m_destroying = false;
    bool m_marking = false;
    bool m_sweeping = false;
    bool m_runningPresweep = false;
    // Set once the sweep has visited every allocator: objects made after it
    // (still inside the sweep) must stay unmarked, or the next cycle would
    // take them for already scanned.
    bool m_allocatorSweepDone = false;
    // A SweepBlocksLater pause left blocks to visit (sweepContinues).
    bool m_sweepContinues = false;
    int m_markWorkDepth = 0;

    GCMarkStack m_markStack;
    GCMarkStack m_barrierStack;
    // The objects the stack held at the last slice (plain object words).
    GCMarkStack m_stackHeld;
    bool m_markStackOverflow = false;
    uint32_t m_overflowRescans = 0;
    int m_markRecursionBudget = kMarkRecursionBudget;
    int m_nestedScansLeft = kNestedScansPerStep;
    // Set while marker threads share a drain: marks are claimed atomically.
    // On a cache line of its own, away from the stack and budgets above: the
    // pause's thread writes those at every object it marks, and the other
    // markers read this flag and the page map below as often; sharing the
    // line made each of their scans wait for it and marking with three
    // threads barely faster than with one.
    alignas(128) bool m_parallelMarking = false;
    int m_markerThreads = 0;
    uint32_t m_parallelDrains = 0;

    GCSizeClassAllocator* m_allocatorsByFlags[8] = {};
    GCCore* m_core = nullptr;
    PageMap m_pageMap;

    GCSizeClassAllocator m_allocators[kNumAllocatorKinds][kNumSizeClasses];
    GCSizeClassAllocator m_special8;
    GCSizeClassAllocator m_special16;
    GCLargeAllocator m_largeAllocator;

    uint8_t m_sweepEpoch = 0;
    // Counts the starts of marking, modulo 256 (GCBlockHeader::markCycle).
    uint8_t m_markCycle = 0;
    GCBlockHeader* m_blocksToRelease = nullptr;
    static constexpr unsigned kReleaseLookAhead = 4;
    // Dead blocks go to the heap this many under one lock.
    static constexpr size_t kReleaseBatch = 32;
    GCBlockHeader* m_releaseLookAhead[kReleaseLookAhead] = {};
    unsigned m_releaseLookAheadSlot = 0;
    GCLargeObjectHeader* m_largeToRelease = nullptr;
    bool m_decommitPending = false;
    // Inside collectionWork: the collection running is one the allocation
    // budget brought. Its decommit pass tells the heap that the cycles
    // repeat, where one asked for (to free memory, or by the program) gives
    // back by the heap's own rule; and it marks on this thread alone, since
    // in the program's own throughput cores sharing mark bytes cost more than
    // they give: only a collection asked for shares its marking by itself.
    bool m_inCollectionWork = false;
    // Pages queued by the current sweep, for its log line.
    size_t m_pagesQueuedForRelease = 0;

    // Signed: a full rotation may leave it overdrawn for a moment.
    int64_t m_quickListBudget = int64_t(kInitialQuickListBudget);
    int m_quickListRotation = 0;

    tvmplus::SpinLock m_rootsLock;
    GCRoot* m_roots = nullptr;
    GCCallback* m_callbacks = nullptr;
    // Callbacks of the list not known to have the base's reap-object.
    uint32_t m_reapObjectCallbacks = 0;

    ZeroCountTable m_zeroCountTable;

    void* m_extraRoot = nullptr;

    // Scratch memory: the current segment's header and the top.
    struct ScratchSegment;
    ScratchSegment* m_scratchSegment = nullptr;
    char* m_scratchTop = nullptr;

    MemoryListener* m_memoryListener = nullptr;
};

// --- Inline fast paths ---------------------------------------------------------

inline void* GC::alloc(size_t size, uint32_t flags, int partition)
{
    // Only the pages of a kind with pointers are scanned, and tracing is a
    // form of scanning: a traced object of a pointer-free kind would never
    // be traced, and what it references would die under it. (Flags are
    // constants at almost every call, so the check folds away.)
    assert(!(flags & AllocTraced) || (flags & (AllocHasPointers | AllocCounted)));
    // One unsigned compare takes sizes 1 to 1968; 0 and large ones go slow.
    if (size - 1 < kMaxSmallSize) [[likely]]
        return m_allocatorsByFlags[(flags & kAllocKindMask) >> 1][sizeClassIndex(size) + partition].alloc(
            flags);
    return allocSlow(size, flags);
}

inline void* GC::allocExtra(size_t baseSize, size_t extraSize, uint32_t flags, int partition)
{
    const size_t total = baseSize + extraSize;
    if (total < baseSize || total >= (uint64_t(1) << 32)) [[unlikely]]
        abortTooLargeAllocation();
    return alloc(total, flags, partition);
}

// Inline: a reap frees each object and each table it destroys through it.
inline void GC::freeObject(void* object)
{
    if (!object)
        return;
    if (isLargeObjectStart(object)) [[unlikely]]
        static_cast<GCLargeAllocator*>(pageHeaderOf(object)->allocator)->free(object);
    else
        static_cast<GCSizeClassAllocator*>(blockHeaderOf(object)->allocator)->free(object);
}

inline void* GCSizeClassAllocator::alloc(uint32_t flags)
{
    // Counted here too, so that an injected failure also reaches objects
    // served from a block the allocator already holds.
    if (AllocationFaults::failThisAllocation()) [[unlikely]]
        return failInjected(flags);
    if (m_gc->m_policy.drawBudget(m_itemSize)) [[unlikely]]
        m_gc->collectionWork();
    m_bytesInUse += m_itemSize;
    if (!m_quickList) [[unlikely]]
        return allocSlow(flags);
    return takeFromQuickList(flags);
}

inline bool GCSizeClassAllocator::awaitsVisit(const GCBlockHeader* block) const
{
    return m_sweepCursor && block->sweepEpoch != m_gc->sweepStamp();
}

inline void* GCSizeClassAllocator::takeFromQuickList(uint32_t flags)
{
    void** item = static_cast<void**>(m_quickList);
    m_quickList = *item;
    // The link was the only non-zero word of the free item.
    *item = nullptr;
    markByteOf(item) = freshMarkByte(flags);
    if (MemoryListener* listener = m_gc->m_memoryListener) [[unlikely]]
        listener->reportAllocation(item, m_itemSize);
    ++m_quotaLeft;
    return item;
}

template <class Visit> void GC::forEachSizeClassAllocator(Visit&& visit)
{
    static constexpr KindIndex kSweepOrder[]
        = { kCounted, kPointers, kPointersFinalized, kPlain, kFinalized };
    for (int cls = 0; cls < kNumSizeClasses; ++cls)
        for (KindIndex kind : kSweepOrder)
            visit(m_allocators[kind][cls]);
    visit(m_special8);
    visit(m_special16);
}

} // namespace VHgc
