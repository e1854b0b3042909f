// runtime/gc/GCParallelMark.cpp: the final pause's drains shared with marker
// threads (see GCParallelMark.h).
//
// The program is stopped in the final pause, and what the pause's drains
// run is safe on several threads at once: the exact traces only read their
// objects and call the tracing functions, conservative scans only read, and
// everything else a marker touches is its own (its stack, its counts, the
// large objects and roots whose items it holds), but for the page map's
// one-region cache, which the drains leave unwritten. Roots, the stack's range,
// the barrier stack, the overflow's rescan and the hooks stay on the
// pause's thread, outside the shared drains.
//
// The threads are started once per process, for the first pause that asks,
// and wait on a condition between pauses. One pause uses them at a time; a
// second collector pausing meanwhile marks alone.
#include "runtime/gc/GCParallelMark.h"

#include "runtime/gc/os/ThreadPrimitives.h"
#include "runtime/gc/platform/PlatformServices.h"

#include <algorithm>
#include <cstdlib>
#include <sched.h>
#include <unistd.h>

namespace VHgc {

__thread GC::HelperMarker* t_helperMarker = nullptr;

namespace {

constexpr int kMaxMarkers = 8;
// Without a setting, at most this many: the pause's thread and three more.
constexpr int kMaxAutomaticMarkers = 4;
// Without a setting, a collector owning fewer blocks (8 MB) marks alone:
// its whole mark is short, and waking the threads would cost a good part.
constexpr size_t kBlocksForParallelMark = 2048;
// Items a marker works between looks at whether another waits for work.
constexpr int kItemsBetweenShares = 64;
constexpr size_t kPacketsPerMarker = 16;
// Idle markers spin this many turns before they yield between looks.
constexpr unsigned kSpinsBeforeYield = 256;
// An idle marker that has had no packet for this many turns (a few
// microseconds: a working marker shares every kItemsBetweenShares items)
// takes a whole segment from below another's current one. That marker may
// be descheduled, its core taken by another process; the pause would wait
// for all it holds.
constexpr unsigned kSpinsBeforeSteal = 128;

int markersFromEnvironment()
{
    const char* value = tvmplus::platformGetenv("VH_GC_MARKERS");
    if (!value)
        return 0;
    const int count = std::atoi(value);
    return count > 0 ? count : 0;
}

std::mutex& poolLock()
{
    static std::mutex lock;
    return lock;
}

GCMarkerPool*& processPool()
{
    static GCMarkerPool* pool = nullptr;
    return pool;
}

void relax(unsigned spins)
{
    if (spins >= kSpinsBeforeYield) {
        sched_yield();
        return;
    }
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace

// --- The collector's side ----------------------------------------------------------

int GC::markersForPause() const
{
    int wanted = m_markerThreads;
    if (wanted <= 0) {
        static const int fromEnvironment = markersFromEnvironment();
        wanted = fromEnvironment;
        if (wanted <= 0) {
            // Only a pause that marks the heap itself (a collection asked
            // for between cycles: at most the start's slice ran) has work
            // enough; after a cycle of slices the pause finds little, and
            // the threads' wake and the atomic marks made it longer.
            const uint64_t slices = m_policy.phaseCount(GCPolicy::kSliceKind) - m_slicesAtCycleStart;
            if (m_inCollectionWork || slices > 1 || m_policy.ownedBlocks() < kBlocksForParallelMark)
                return 1;
            static const int processors = processorsAvailable();
            wanted = std::min(processors, kMaxAutomaticMarkers);
        }
    }
    return std::min(wanted, kMaxMarkers);
}

void GC::drainMarkStackInPause()
{
    const int markers = markersForPause();
    if (markers <= 1 || m_markStack.isEmpty()) {
        drainMarkStack();
        return;
    }
    GCMarkerPool* pool = GCMarkerPool::acquire(markers - 1);
    if (!pool) {
        drainMarkStack();
        return;
    }
    ++m_markWorkDepth;
    m_parallelMarking = true;
    m_pageMap.holdCache(true);
    pool->drain(this, markers - 1);
    m_pageMap.holdCache(false);
    m_parallelMarking = false;
    --m_markWorkDepth;
    pool->release();
    ++m_parallelDrains;
}

void GC::drainShared(GCMarkerPool& pool)
{
    GCMarkStack& stack = activeStack();
    do {
        while (!stack.isEmpty()) {
            markItemsFrom(stack, kItemsBetweenShares);
            if (pool.wantsWork())
                pool.share(stack);
        }
    } while (pool.refill(this, stack));
}

// --- The pool ------------------------------------------------------------------------

GCMarkerPool* GCMarkerPool::acquire(int helpers)
{
    std::lock_guard<std::mutex> hold(poolLock());
    GCMarkerPool*& pool = processPool();
    if (!pool) {
        pool = new GCMarkerPool();
        pool->m_pid = int(getpid());
        pool->m_markers = new GC::HelperMarker[kMaxMarkers - 1];
        pool->m_packetCount = kPacketsPerMarker * kMaxMarkers;
        pool->m_packets = new MarkPacket[pool->m_packetCount];
    }
    // A forked child has none of its parent's threads.
    if (pool->m_busy || pool->m_pid != int(getpid()))
        return nullptr;
    pool->start(std::min(helpers, kMaxMarkers - 1));
    if (pool->m_threads == 0)
        return nullptr;
    pool->m_busy = true;
    return pool;
}

void GCMarkerPool::release()
{
    std::lock_guard<std::mutex> hold(poolLock());
    m_busy = false;
}

struct HelperStart {
    GCMarkerPool* pool;
    int index;
};

void GCMarkerPool::start(int helpers)
{
    while (m_threads < helpers) {
        auto* begin = new HelperStart { this, m_threads };
        pthread_t thread;
        const bool started = threadStart(
            &thread, nullptr,
            [](void* argument) -> void* {
                HelperStart start = *static_cast<HelperStart*>(argument);
                delete static_cast<HelperStart*>(argument);
                start.pool->helperMain(start.index);
                return nullptr;
            },
            begin);
        if (!started) {
            // Fewer threads: the pauses share with those there are.
            delete begin;
            return;
        }
        threadDetach(thread);
        ++m_threads;
    }
}

void GCMarkerPool::helperMain(int index)
{
    GC::HelperMarker& self = m_markers[index];
    t_helperMarker = &self;
    uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_wake.wait(hold, [&] { return m_open && m_generation != seen; });
        seen = m_generation;
        if (drainFinished(seen) || m_joined >= m_helpersWanted)
            continue;
        ++m_joined;
        ++m_active;
        GC* gc = m_gc;
        self.drain = seen;
        self.inDrain = true;
        self.inside = gc;
        self.stack.setFiller(gc->m_markStack.filler());
        self.stack.setSegmentLimitForTesting(gc->m_markStack.segmentLimitForTesting());
        self.overflow = false;
        self.recursionBudget = GC::kMarkRecursionBudget;
        self.nestedScansLeft = GC::kNestedScansPerStep;
        self.counts = GCPolicy::Counters();
        self.stack.setStealable(true);
        hold.unlock();
        gc->drainShared(*this);
        hold.lock();
        // Empty now, and every thief of this drain is out of it: the drain
        // ends only when all markers are idle, and a thief counts as working.
        // Its pause may have ended meanwhile and taken this marker's counts.
        if (self.inDrain)
            takeIn(self);
        self.inside = nullptr;
        m_markerLeft.notify_all();
    }
}

void GCMarkerPool::takeIn(GC::HelperMarker& marker)
{
    marker.stack.setStealable(false);
    m_counts += marker.counts;
    m_overflow |= marker.overflow;
    marker.inDrain = false;
}

void GCMarkerPool::waitForMarkersToLeave(GC* gc)
{
    GCMarkerPool* pool;
    {
        std::lock_guard<std::mutex> hold(poolLock());
        pool = processPool();
    }
    // A forked child has none of its parent's threads to wait for (nor may
    // it take a lock one of them held at the fork).
    if (!pool || pool->m_pid != int(getpid()))
        return;
    std::unique_lock<std::mutex> hold(pool->m_lock);
    pool->m_markerLeft.wait(hold, [&] {
        for (int i = 0; i < kMaxMarkers - 1; ++i)
            if (pool->m_markers[i].inside == gc)
                return false;
        return true;
    });
}

void GCMarkerPool::drain(GC* gc, int helpers)
{
    gc->m_markStack.setStealable(true);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_gc = gc;
        m_helpersWanted = std::min(helpers, m_threads);
        m_joined = 0;
        m_active = 1;
        m_counts = GCPolicy::Counters();
        m_overflow = false;
        m_full = nullptr;
        m_empty = nullptr;
        const size_t packets = std::min(m_packetCount, kPacketsPerMarker * size_t(m_helpersWanted + 1));
        for (size_t i = 0; i < packets; ++i) {
            m_packets[i].next = m_empty;
            m_empty = &m_packets[i];
        }
        m_available.store(0);
        m_waiting.store(0);
        m_open = true;
        m_pauseDrain = ++m_generation;
    }
    m_wake.notify_all();
    gc->drainShared(*this);
    std::lock_guard<std::mutex> hold(m_lock);
    // Helpers woken late find the drain over and wait for the next. Those
    // still on their way out are not waited for: every marker is out of
    // work, so their counts and overflow are final, and one whose core
    // another process took would hold the pause for as long as it waits
    // for that core.
    m_open = false;
    for (int i = 0; i < m_threads; ++i)
        if (m_markers[i].inDrain && m_markers[i].drain == m_pauseDrain)
            takeIn(m_markers[i]);
    gc->m_markStack.setStealable(false);
    gc->m_policy.addCounts(m_counts);
    if (m_overflow)
        gc->m_markStackOverflow = true;
    m_gc = nullptr;
}

void GCMarkerPool::share(GCMarkStack& stack)
{
    MarkPacket* packet;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        packet = m_empty;
        if (!packet)
            return;
        m_empty = packet->next;
    }
    // From the top: object words, and whole the items any marker may take
    // (isMovableItem), so that a large object's steps and pieces are shared
    // too and do not all wait for the marker that met it. A root's rest or
    // an end item stops the taking: they and all beneath them stay.
    const size_t limit = std::min(MarkPacket::kWords, stack.size() / 2);
    size_t count = 0;
    while (count < limit && !stack.isEmpty()) {
        const uintptr_t top = stack.peek();
        if (isMultiWordItem(top)) {
            const size_t words = size_t(markItemWords(top));
            if (!isMovableItem(top) || count + words > MarkPacket::kWords)
                break;
            for (size_t depth = 0; depth < words; ++depth)
                packet->words[count++] = stack.at(depth);
            stack.pop(words);
            continue;
        }
        stack.pop(1);
        if (top && top != stack.filler())
            packet->words[count++] = top;
    }
    packet->count = count;
    std::lock_guard<std::mutex> hold(m_lock);
    if (count == 0) {
        packet->next = m_empty;
        m_empty = packet;
        return;
    }
    packet->next = m_full;
    m_full = packet;
    m_available.fetch_add(1);
}

bool GCMarkerPool::takePacket(GC* gc, GCMarkStack& stack)
{
    // Called with m_lock held; returns with it held.
    MarkPacket* packet = m_full;
    if (!packet)
        return false;
    m_full = packet->next;
    m_available.fetch_sub(1);
    for (size_t i = 0; i < packet->count;) {
        const uintptr_t word = packet->words[i];
        if (isMultiWordItem(word)) {
            // Its words went in from the top down: pushed back bottom first.
            const size_t words = size_t(markItemWords(word));
            uintptr_t item[4];
            for (size_t k = 0; k < words; ++k)
                item[k] = packet->words[i + words - 1 - k];
            i += words;
            // Lost as a failed push in its marking loses it: the rescan
            // after the drain scans its object again whole.
            if (!stack.pushItem(item, words)) [[unlikely]]
                gc->overflowFlag() = true;
            continue;
        }
        ++i;
        if (!stack.pushWord(word)) [[unlikely]] {
            // Left unmarked, as a failed push leaves it: the rescan after
            // the drain finds it from its referrer.
            __atomic_fetch_and(
                &GC::markByte(reinterpret_cast<void*>(word)), uint8_t(~kMarkStateMask), __ATOMIC_RELAXED);
            gc->overflowFlag() = true;
        }
    }
    packet->next = m_empty;
    m_empty = packet;
    return true;
}

GCMarkerPool::Refill GCMarkerPool::takeOrWait(GC* gc, GCMarkStack& stack)
{
    if (takePacket(gc, stack))
        return Refill::Taken;
    // No packet and no marker left working: nothing more can come. (Only
    // a marker of the open drain gets here: the others leave at its end.)
    if (--m_active == 0) {
        m_finishedDrain.store(m_generation);
        return Refill::Finished;
    }
    m_waiting.fetch_add(1);
    return Refill::Waiting;
}

bool GCMarkerPool::refill(GC* gc, GCMarkStack& stack)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (const Refill refilled = takeOrWait(gc, stack); refilled != Refill::Waiting)
            return refilled == Refill::Taken;
    }
    // Whatever this marker does to the pool below is done under the lock
    // after a look at whether its drain ended: a marker off its core may
    // come back during a later drain, whose packets and counts are not its
    // own. (The waiting count is the drain's until it ends, and then read by
    // no one: a later drain starts it again.)
    const uint64_t drain = drainOfThisThread();
    for (unsigned spins = 0;; ++spins) {
        if (s_leavingHookForTesting && t_helperMarker && drainFinished(drain)) [[unlikely]]
            s_leavingHookForTesting();
        if (drainFinished(drain))
            return false;
        if (m_available.load(std::memory_order_relaxed) > 0) {
            std::lock_guard<std::mutex> hold(m_lock);
            if (drainFinished(drain))
                return false;
            if (takePacket(gc, stack)) {
                ++m_active;
                m_waiting.fetch_sub(1);
                return true;
            }
        }
        if (spins >= kSpinsBeforeSteal && anyToSteal(gc)) {
            std::unique_lock<std::mutex> hold(m_lock);
            if (drainFinished(drain))
                return false;
            // Counted as working while it takes, so the drain cannot end
            // with a segment in its hands. (A victim with a segment below
            // its current one is working: the count was above zero.)
            ++m_active;
            m_waiting.fetch_sub(1);
            hold.unlock();
            if (steal(gc, stack))
                return true;
            hold.lock();
            if (const Refill refilled = takeOrWait(gc, stack); refilled != Refill::Waiting)
                return refilled == Refill::Taken;
        }
        relax(spins);
    }
}

bool GCMarkerPool::anyToSteal(GC* gc) const
{
    if (gc->m_markStack.itemsBelow() > 0)
        return true;
    for (int i = 0; i < m_threads; ++i)
        if (m_markers[i].stack.itemsBelow() > 0)
            return true;
    return false;
}

bool GCMarkerPool::steal(GC* gc, GCMarkStack& stack)
{
    // The pause's thread is a marker too, and another process may take its
    // core as well.
    GCMarkStack& pauseStack = gc->m_markStack;
    if (&pauseStack != &stack && stack.takeSegmentFrom(pauseStack))
        return true;
    for (int i = 0; i < m_threads; ++i) {
        GCMarkStack& victim = m_markers[i].stack;
        if (&victim != &stack && stack.takeSegmentFrom(victim))
            return true;
    }
    return false;
}

} // namespace VHgc
