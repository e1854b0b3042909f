// runtime/gc/GCHeap.h
//
// GCHeap: the process-wide page heap, the one place where the runtime gets
// memory from the operating system, in 4096-byte blocks. FixedMalloc, the
// collector's allocators, mark stacks, zero-count table and page map all take
// runs of blocks from it and give them back.
//
// There is one heap per process: the host creates it with GCHeap::create
// before any VM exists and destroys it with GCHeap::destroy at shutdown. The
// heap may be created again after destruction (tests do so).
//
// Every count here is in blocks unless it says bytes. The heap size that
// every limit is checked against is
//     blockCount - decommitted + dedicated + externalBytes / 4096.
//
// Locking: one spin lock guards all heap state; every public operation takes
// it. It is dropped around every OOMListener call (listeners may allocate and
// free meanwhile). Allocators never hold their own lock while calling here.
//
// Running out of memory: an allocation without kCanFail that cannot be
// satisfied (after asking the listeners once) ends in abortOutOfMemory, which
// never returns; see EnterFrame.h.
#pragma once

#include "runtime/gc/GCHeapSettings.h"
#include "runtime/gc/HeapPartition.h"
#include "runtime/gc/KeptFreeList.h"
#include "runtime/gc/OOMListener.h"
#include "runtime/gc/SlotList.h"
#include "runtime/gc/os/ThreadPrimitives.h"
#include "runtime/gc/platform/SpinLock.h"

#include <cstddef>
#include <cstdint>

namespace VHgc {

class GC;
class EnterFrame;
class FixedMalloc;
struct PageRange;

constexpr size_t kBlockSize = 4096;

class GCHeap {
public:
    // Flags of allocBlocks.
    enum AllocFlags : int {
        kExpand = 1, // the heap may grow
        kZero = 2, // the memory must read as zero
        kCanFail = 8, // null instead of the abort; refuse what would break a limit
        kNoOOMHandling = 16 // no listener is asked and no status changes during this call
    };

    // Growth error codes (expandHeap).
    enum GrowthError : int {
        kGrowthOk = 0,
        kNoAddressSpace = 1,
        kPageAlignedAllocFailed = 2,
        kCommitInRegionFailed = 3,
        kCommitOldRegionFailed = 4,
        kCommitContiguousFailed = 5,
        kCommitNewRegionFailed = 6,
        kHardLimit = 7,
    };

    static constexpr size_t kExpansionGranule = 32; // growth is a multiple of this
    static constexpr size_t kRegionReserveBlocks = 4096; // 16 MiB of address space per region
    static constexpr size_t kDedicatedRegionBlocks = 256; // requests from here on get a region

    // --- Lifetime -------------------------------------------------------
    // The instance lock serialises creation and destruction against entry
    // frames. It needs no preparation; both calls exist for hosts that
    // reset process state.
    static void initInstanceLock();
    static void resetInstanceLock();
    static tvmplus::SpinLock& instanceLock();

    // Builds the process's heap and grows it by settings.initialSize.
    // Returns null when a heap already exists.
    static GCHeap* create(const GCHeapSettings& settings);
    // Tears the heap down and returns the FixedMalloc bytes still allocated
    // (leaked). Does nothing and returns 0 when there is no heap.
    static size_t destroy();
    // Null before creation has finished and after destruction.
    static GCHeap* instance();

    // True when there is no heap, or when the heap has aborted and the
    // calling thread is not inside an entry. Entry points ask this first.
    static bool isEntryRefused();

    // --- Blocks ---------------------------------------------------------
    // count consecutive blocks whose first block number (address / 4096) is
    // a multiple of alignment; null only with kCanFail (and for count 0).
    void* allocBlocks(size_t count, int flags, size_t alignment = 1);
    // Gives back a run that allocBlocks returned; its bytes are cleared now.
    // With keepOOMHandling false no listener is asked during the call.
    void freeBlocks(void* address, bool keepOOMHandling = true);
    // Gives back several runs under one lock, as freeBlocks(address) does
    // each (null entries are skipped). justSwept: the runs are blocks a
    // sweep has just found dead, whose lines are likely still in the cache.
    void freeBlockRuns(void* const* addresses, size_t count, bool justSwept = false);
    // Blocks of the in-use run or dedicated region that starts at address;
    // 0 when none starts there.
    size_t runSize(const void* address);
    // Base of the in-use table run containing address; null for a free run,
    // a dedicated region or an address outside the heap.
    void* runContaining(const void* address);
    // Gives free memory back to the system now (above 25 % free, or over a
    // limit), never below the initial size. At most maxBlocks go back in one
    // call; true when the cap cut the target short, so that a later call has
    // more to give back. A caller whose cycles repeat (a collector after a
    // cycle its allocation budget started) passes cyclesRepeat: within the
    // limits the pass then also keeps what brings the blocks in use back to
    // the most in use in the last eight windows between passes.
    bool decommit(size_t maxBlocks = SIZE_MAX, bool cyclesRepeat = false);

    // --- Limits, status and listeners -------------------------------------
    // Memory that other subsystems allocate outside the heap and report.
    void signalExternalAllocation(size_t bytes);
    void signalExternalDeallocation(size_t bytes);
    // Asks the listeners to free bytes (all ones: as much as possible).
    void signalFreeMemoryRequest(size_t bytes);
    // For systemAlloc's retry: attempt 0 asks the listeners for bytes, a
    // later attempt (or one during a notification) aborts out of memory.
    void releaseMemoryForRetry(size_t bytes, int attempt);

    // Limits the host's configuration sets once the heap exists, in blocks;
    // allocations from then on are checked against them.
    void setSoftLimit(size_t blocks);
    void setHardLimit(size_t blocks);

    void addOOMListener(OOMListener* listener);
    void removeOOMListener(OOMListener* listener);
    // Collectors register from construction to destruction.
    void addGC(GC* collector);
    void removeGC(GC* collector);

    MemoryStatus status() const { return m_status; }
    const GCHeapSettings& settings() const { return m_settings; }

    // The host's client count: an aborted heap is not destroyed while it is
    // above 0.
    void addClient();
    void removeClient();

    // --- Counters ---------------------------------------------------------
    size_t blockCount() const { return m_numBlocks; }
    size_t decommittedBlocks() const { return m_numDecommitted; }
    size_t dedicatedBlocks() const { return m_numLargeBlocks; }
    size_t allocatedBlocks() const { return m_numAllocated; }
    size_t externalBytes() const { return m_externalBytes; }
    // Freed dedicated regions kept for reuse (keepRegion); not in use, still
    // committed.
    size_t keptRegionBlocks() const { return m_keptRegions.units(); }
    size_t committedBlocks() const
    {
        return m_numBlocks - m_numDecommitted + m_numLargeBlocks + m_keptRegions.units();
    }
    size_t freeBlockCount() const { return committedBlocks() - m_numAllocated; }
    size_t heapSizeForLimits() const { return committedBlocks() + m_externalBytes / kBlockSize; }
    size_t highWaterBytes() const { return m_highWater; }
    // The pages the heap holds (committed, free ones included) and those in
    // use, read together under the heap lock: the figures of a profiling
    // tool, taken while other threads allocate.
    void pageCounts(size_t& held, size_t& used)
    {
        tvmplus::SpinLockHolder hold(m_lock);
        held = committedBlocks();
        used = m_numAllocated;
    }
    size_t regionRecordBlocks() const { return m_partition.regionRecordBlocks; }
    size_t tableRunBlocks() const { return m_partition.tableRunBlocks; }
    uint32_t entryCount() const { return m_enterCount; }

    // Free-list index of a run of the given size: n - 1 up to 16 blocks,
    // (n >> 3) + 13 up to 127, 29 from 128 on.
    static int freeListIndex(size_t blocks);
    // Number of runs on free list i (tests and diagnostics).
    size_t freeRunsOnList(int index);
    // Calls f(base, blocks, committed) for each run on free list i, in list
    // order, under the heap lock (tests and diagnostics).
    template <class F> void forEachFreeRun(int index, F&& f)
    {
        tvmplus::SpinLockHolder hold(m_lock);
        const HeapBlock* sentinel = &m_partition.freelists[index];
        for (const HeapBlock* run = sentinel->next; run != sentinel; run = run->next)
            f(static_cast<void*>(run->baseAddr), run->size, run->committed);
    }

    // Walks the table, the free lists and the counters and checks the
    // invariants of HeapBlock.h; false when one is broken.
    bool checkConsistency();
    // Verbose heap map (prints only when settings().verbose).
    void dumpHeap();

    // --- Entry frames and the abort (EnterFrame.h) -------------------------
    [[noreturn]] void abortOutOfMemory();
    // Called by the outermost EnterFrame when it is left.
    static void leaveFrame(GCHeap* heap, EnterFrame* frame);
    TlsKey enterFrameKey() const { return m_enterFrameKey; }
    TlsKey deferredFreeKey() const { return m_deferredFreeKey; }
    // Distinct for every heap the process creates (thread-local mirrors of
    // the heap's keys check it).
    uint64_t generation() const { return m_generation; }
    EnterFrame* currentEnterFrame() const;
    FixedMalloc* fixedMalloc() { return m_fixedMalloc; }

private:
    friend class EnterFrame;

    explicit GCHeap(const GCHeapSettings& settings);
    ~GCHeap();
    size_t teardown();
    // FixedMalloc lives inside the heap (FixedMalloc.h).
    void createFixedMalloc();
    size_t destroyFixedMalloc();
    // Clears this heap from the calling thread's current entry frame.
    void forgetHeapInCurrentFrame();

    // Mechanics, with the heap lock held.
    void* allocRun(size_t count, bool expand, bool& zero, size_t alignment);
    HeapBlock* findFreeBlock(size_t count, bool& zero, size_t alignment);
    HeapBlock* allocCommittedBlock(HeapBlock* run, size_t count, bool& zero, size_t alignment);
    HeapBlock* createCommittedBlock(HeapBlock* candidate, size_t count, size_t alignment);
    // False, with nothing changed, when the system refuses the commit.
    bool commitBlock(HeapBlock* run, size_t decommittedInRun);
    void returnRefusedRun(HeapBlock* run, size_t decommittedInRun);
    void freeBlocksLocked(void* address, bool justSwept = false);
    void addToFreeList(HeapBlock* run, bool makeDirty);
    void insertIntoFreeList(HeapBlock* run);
    void removeFromFreeList(HeapBlock* run);
    void linkBefore(HeapBlock* run, HeapBlock* before);
    HeapBlock* firstCommittedAtLeast(int list, size_t size) const;
    HeapBlock* findCommittedRun(size_t count, size_t alignment);
    HeapBlock* findDecommittedCandidate(size_t count, size_t alignment);
    HeapBlock* split(HeapBlock* run, size_t headBlocks);
    void mergeWithFollowing(HeapBlock* run);
    size_t alignmentGap(const HeapBlock* run, size_t alignment) const;

    int expandHeap(size_t count);
    // zero is cleared for a fresh region, which reads as zero already.
    void* allocLargeRegion(size_t count, size_t alignment, bool& zero);
    // A freed dedicated region (its record already let go of) kept whole
    // for a later request of the same size, within twice the kept free blocks;
    // false when it is not kept and the caller releases it.
    bool keepRegion(const HeapRegion& region, char* start, size_t blocks);
    // The start of a kept region of exactly count blocks aligned to
    // alignment, taken off the kept ones (its pages as the last owner left
    // them); null when none.
    char* takeKeptRegion(size_t count, size_t alignment, HeapRegion& region);
    // Releases every kept region: on a free-memory request, past a limit
    // and at teardown.
    void releaseKeptRegions();
    bool ensureRegionRecord(bool mayGrow);
    HeapRegion* takeRegionRecord();
    void releaseRegionRecord(HeapRegion* region);
    void releaseRegionMemory(HeapRegion* region);
    void unlinkRegion(HeapRegion* region);
    HeapRegion* regionFor(const void* address) const;
    HeapBlock* entryFor(const void* address) const;
    HeapBlock* headEntryFor(const void* address) const;
    void noteHighWater();

    bool settleDecommits(const PageRange* chosen, size_t count, size_t& target);
    void bookDecommitted(HeapBlock* run);
    void keepLostRun(HeapBlock* run);
    void removeBlockRange(HeapBlock* run);
    void removeBlock(HeapBlock* run);
    void deleteEntries(size_t first, size_t count);

    void sendFreeMemorySignal(size_t wantedBlocks);
    void checkLimitsAfterAlloc();
    void checkStatusReturnToNormal();
    void setStatus(MemoryStatus status);

    void dumpHeapLocked();
    void dumpRegions();

    size_t m_pageSize = 0;
    HeapPartition m_partition;
    size_t m_numBlocks = 0;
    size_t m_numDecommitted = 0;
    size_t m_numLargeBlocks = 0;
    size_t m_numAllocated = 0;
    // The blocks a cycle took up between two decommit passes: the most in
    // use since the last pass, over what was in use at it; and the last
    // cycle's. A pass keeps committed a burst both cycles took (decommit).
    size_t m_passAllocated = 0;
    size_t m_peakSincePass = 0;
    size_t m_lastBurst = 0;
    // The most in use in each of the windows before this one, newest first.
    static constexpr size_t kRememberedPeaks = 7;
    size_t m_windowPeaks[kRememberedPeaks] = {};
    // Freed dedicated regions waiting for a request of their size, oldest
    // first, up to twice the kept free blocks in all: a large object made again
    // and again (a result string, a buffer) would otherwise reserve, fill
    // in and unmap a fresh region each time.
    struct KeptRegion {
        char* reservation; // the region's base and reserve top
        char* reserveTop;
        char* start; // what allocLargeRegion handed out
    };
    KeptFreeList<KeptRegion, 16> m_keptRegions; // in blocks
    FixedMalloc* m_fixedMalloc = nullptr;
    size_t m_externalBytes = 0;
    tvmplus::SpinLock m_lock;
    GCHeapSettings m_settings;
    TypedSlotList<GC> m_gcs;
    TypedSlotList<OOMListener> m_listeners;
    bool m_enterFrameKeyCreated = false;
    TlsKey m_enterFrameKey {};
    bool m_deferredFreeKeyCreated = false;
    TlsKey m_deferredFreeKey {};
    MemoryStatus m_status = MemoryStatus::Normal;
    uint32_t m_enterCount = 0;
    uint32_t m_clientCount = 0;
    bool m_oomHandling = true;
    bool m_statusNotificationBeingSent = false;
    size_t m_highWater = 0; // bytes
    bool m_abortStatusNotificationSent = false;
    uint64_t m_generation = 0;
};

} // namespace VHgc
