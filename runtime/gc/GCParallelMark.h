// runtime/gc/GCParallelMark.h: the state of the marker threads that share
// the drains of a final pause (GCParallelMark.cpp); internal to the
// collector.
//
// While the pause's thread drains with helpers, every marker works its own
// mark stack. Work goes to another marker through a packet of the shared
// pool, taken from the top of a stack: object words, and whole the items
// that need nothing of the stack they sit on (a traced large object's next
// step, the rest of a large object or of the stack's range). A root's
// pieces and the end items stay with the marker that pushed them, so a
// root's recorded address is only ever touched by one thread. And an idle
// marker that gets no packet takes a whole segment from below a helper's
// current one (GCMarkStack::takeSegmentFrom), so a helper whose core another
// process holds keeps back no more than the segment it works in; a large
// object's end item may go with it, its in-pieces flag then cleared by the
// marker that took it. Marks go from unmarked to queued or marked by a
// compare-and-swap of the mark byte, so each object is scanned and counted
// once, by the marker that claimed it.
#pragma once

#include "runtime/gc/GC.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace VHgc {

// A marker thread's own state; null on every other thread. (Plain thread
// storage: the marking paths read it for each object they queue, and a
// thread_local's initialisation check would cost more than the read.)
extern __thread GC::HelperMarker* t_helperMarker;

// Each on lines of its own (128 bytes, the pair of lines a core fetches
// together): a marker writes its stack's top, budgets and counts at every
// object, and neighbours in the pool's array would pass the line between
// them at each write.
struct alignas(128) GC::HelperMarker {
    HelperMarker()
        : stack(nullptr)
    {
    }
    GCMarkStack stack;
    bool overflow = false;
    // The drain it joined last (its own, read without the lock), and
    // whether its counts and stack are still that drain's to take in: the
    // pause's thread takes them in itself when the drain ends before this
    // marker has left (under the pool's lock).
    uint64_t drain = 0;
    bool inDrain = false;
    // From its join until it is back outside the drain's code, whoever
    // took its counts in: a collector going away waits for that (under the
    // pool's lock).
    GC* inside = nullptr;
    int recursionBudget = kMarkRecursionBudget;
    int nestedScansLeft = kNestedScansPerStep;
    GCPolicy::Counters counts;
};

inline GCMarkStack& GC::activeStack()
{
    if (HelperMarker* helper = t_helperMarker) [[unlikely]]
        return helper->stack;
    return m_markStack;
}

inline bool& GC::overflowFlag()
{
    if (HelperMarker* helper = t_helperMarker) [[unlikely]]
        return helper->overflow;
    return m_markStackOverflow;
}

inline int& GC::nestedScansLeft()
{
    if (HelperMarker* helper = t_helperMarker) [[unlikely]]
        return helper->nestedScansLeft;
    return m_nestedScansLeft;
}

inline int& GC::recursionBudget()
{
    if (HelperMarker* helper = t_helperMarker) [[unlikely]]
        return helper->recursionBudget;
    return m_markRecursionBudget;
}

inline void GC::countPointerFree(uint64_t bytes)
{
    if (HelperMarker* helper = t_helperMarker) [[unlikely]] {
        ++helper->counts.pointerFreeObjects;
        helper->counts.pointerFreeBytes += bytes;
        return;
    }
    m_policy.countPointerFree(bytes);
}

inline void GC::countExact(uint64_t bytes)
{
    if (HelperMarker* helper = t_helperMarker) [[unlikely]] {
        ++helper->counts.exactObjects;
        helper->counts.exactBytes += bytes;
        return;
    }
    m_policy.countExact(bytes);
}

inline void GC::countConservative(uint64_t bytes)
{
    if (HelperMarker* helper = t_helperMarker) [[unlikely]] {
        ++helper->counts.conservativeRanges;
        helper->counts.conservativeBytes += bytes;
        return;
    }
    m_policy.countConservative(bytes);
}

// Sets the mark state of an unmarked object: false when another marker
// took it first (it is then queued, marked or being scanned there).
inline bool GC::claimMark(uint8_t& mark, uint8_t state)
{
    if (!m_parallelMarking) [[likely]] {
        mark = uint8_t((mark & ~kMarkStateMask) | state);
        return true;
    }
    uint8_t old = __atomic_load_n(&mark, __ATOMIC_RELAXED);
    do {
        if (old & kMarkStateMask)
            return false;
    } while (!__atomic_compare_exchange_n(
        &mark, &old, uint8_t((old & ~kMarkStateMask) | state), true, __ATOMIC_RELAXED, __ATOMIC_RELAXED));
    return true;
}

// The words a marker hands to another: a packet of object words.
struct MarkPacket {
    static constexpr size_t kWords = 254;
    MarkPacket* next = nullptr;
    size_t count = 0;
    uintptr_t words[kWords];
};

// The shared part of one parallel drain, and the threads that join it.
class GCMarkerPool {
public:
    // The pool of this process with at least helpers threads, or null when
    // another collector's pause holds it or threads cannot be had here (a
    // forked child).
    static GCMarkerPool* acquire(int helpers);
    void release();
    // Waits until no marker thread is still in a drain of gc: one that its
    // drain ended without (its core taken meanwhile) may yet read the
    // collector's mark stack on its way out. For a collector going away.
    static void waitForMarkersToLeave(GC* gc);
    // Run by a marker thread that finds its drain ended, before it leaves
    // the pool's loop: where a marker whose core another process takes
    // waits, and may come back during a later drain.
    static inline void (*s_leavingHookForTesting)() = nullptr;

    // Drains with helpers threads besides the calling one, until every
    // marker's stack is empty; then adds the helpers' counts to gc's policy
    // and their overflow to its flag.
    void drain(GC* gc, int helpers);

    // Called by a marker whose stack may feed the idle ones.
    bool wantsWork() const
    {
        return m_waiting.load(std::memory_order_relaxed) > m_available.load(std::memory_order_relaxed);
    }
    // Moves up to half the words from the top of stack into a packet of the
    // pool, up to the first item that must stay.
    void share(GCMarkStack& stack);
    // With stack empty: refills it from the pool, waiting while other markers
    // may still share; false once every marker is out of work.
    bool refill(GC* gc, GCMarkStack& stack);

private:
    GCMarkerPool() = default;
    void start(int helpers);
    void helperMain(int index);
    bool takePacket(GC* gc, GCMarkStack& stack);
    // Under m_lock, for a working marker with an empty stack: a packet
    // taken, or it leaves the working count to wait, the last one out
    // ending the drain.
    enum class Refill { Taken, Finished, Waiting };
    Refill takeOrWait(GC* gc, GCMarkStack& stack);
    // Whether the drain numbered drain has ended: every marker out of work.
    bool drainFinished(uint64_t drain) const { return m_finishedDrain.load() >= drain; }
    // The drain the calling marker works in.
    uint64_t drainOfThisThread() const { return t_helperMarker ? t_helperMarker->drain : m_pauseDrain; }
    // Under m_lock: adds a marker's counts and overflow to the drain's and
    // closes its stack to thieves.
    void takeIn(GC::HelperMarker& marker);
    bool anyToSteal(GC* gc) const;
    // With stack empty: takes a segment from a helper's stack into it.
    bool steal(GC* gc, GCMarkStack& stack);

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_markerLeft;
    bool m_busy = false;
    int m_pid = 0;
    int m_threads = 0;
    GC::HelperMarker* m_markers = nullptr;
    MarkPacket* m_packets = nullptr;
    size_t m_packetCount = 0;

    // One drain's state, under m_lock but for the atomics.
    GC* m_gc = nullptr;
    uint64_t m_generation = 0;
    // The drain the pause's thread runs (its own, read without the lock).
    uint64_t m_pauseDrain = 0;
    bool m_open = false;
    int m_helpersWanted = 0;
    int m_joined = 0;
    int m_active = 0;
    MarkPacket* m_full = nullptr;
    MarkPacket* m_empty = nullptr;
    // Read by every marker between its items, apart from the lock's line,
    // which every share and take writes.
    alignas(128) std::atomic<int> m_available { 0 };
    std::atomic<int> m_waiting { 0 };
    // The number of the last drain that ended. A marker whose drain ended
    // while it was off its core may look at the pool again during a later
    // drain: it compares its own drain's number, so it cannot take that
    // drain for its own.
    std::atomic<uint64_t> m_finishedDrain { 0 };
    GCPolicy::Counters m_counts;
    bool m_overflow = false;
};

} // namespace VHgc
