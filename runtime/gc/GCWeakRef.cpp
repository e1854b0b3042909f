// runtime/gc/GCWeakRef.cpp: making, reading, dropping and sweeping weak
// references.
#include "runtime/gc/GCWeakRef.h"

#include "runtime/gc/GC.h"

namespace VHgc {

void GCWeakRef::resurrectDuringPresweep(void* target)
{
    GC* gc = GC::getGC(target);
    if (!gc->m_sweeping || !gc->m_runningPresweep) [[likely]]
        return;
    uint8_t& mark = GC::markByte(target);
    if ((mark & kMarkStateMask) == kMarkUnmarked)
        gc->setQueuedAndPush(target, mark);
}

void GC::setRunningPresweep(bool running)
{
    if (running == m_runningPresweep)
        return;
    m_runningPresweep = running;
    if (running)
        GCWeakRef::s_presweepsRunning.fetch_add(1, std::memory_order_relaxed);
    else
        GCWeakRef::s_presweepsRunning.fetch_sub(1, std::memory_order_relaxed);
}

GCWeakRef* GC::getWeakRef(const void* object)
{
    GC* gc = getGC(object);
    const auto key = uint64_t(reinterpret_cast<uintptr_t>(object));
    // The mark byte says whether the table holds one: a fresh object (a
    // new method closure, say) skips the lookup.
    if (markByte(object) & kMarkWeakRef) {
        if (void* found = gc->m_weakRefs.get(key))
            return static_cast<GCWeakRef*>(found);
    }
    // A target that dies in this sweep gets the shared empty reference, so
    // the caller still has a usable one.
    if (gc->m_sweeping && !isMarked(object))
        return static_cast<GCWeakRef*>(gc->m_emptyWeakRef);
    auto* ref = new (gc, 0) GCWeakRef(const_cast<void*>(object));
    gc->m_weakRefs.set(key, ref);
    markByte(object) |= kMarkWeakRef;
    if (!isLargeObjectStart(object))
        blockHeaderOf(object)->flags |= kBlockHadWeakRef;
    return ref;
}

GCWeakRef* GC::removeWeakRef(const void* object, bool shrink)
{
    auto* ref
        = static_cast<GCWeakRef*>(m_weakRefs.remove(uint64_t(reinterpret_cast<uintptr_t>(object)), shrink));
    if (ref) {
        ref->m_target = nullptr;
        markByte(object) &= uint8_t(~kMarkWeakRef);
    }
    return ref;
}

void GC::sweepWeakRefs()
{
    // Removal leaves a mark in its slot and moves nothing, so the walk sees
    // every entry once.
    uint32_t cursor = 0xFFFFFFFFu;
    while (const uint64_t key = m_weakRefs.next(cursor)) {
        auto* ref = static_cast<GCWeakRef*>(m_weakRefs.get(key));
        const void* target = ref->m_target;
        if (!target || isMarked(target)) {
            // It lives as long as its target.
            uint8_t& mark = markByte(ref);
            mark = uint8_t((mark & ~kMarkStateMask) | kMarkMarked);
            stampMarked(ref);
        } else {
            removeWeakRef(target, false);
        }
    }
    if (uint32_t(m_weakRefs.live()) * 5 < m_weakRefs.capacity())
        m_weakRefs.rehash(true);
}

} // namespace VHgc
