// runtime/gc/GCWeakRef.h
//
// GCWeakRef: a reference that does not keep its target alive. The collector
// nulls it in the sweep that finds the target dead. It is an 8-byte plain
// collected object (never scanned) holding the target's address; at most
// one exists per target, found through the GC's weak-reference table, and
// the target's mark byte carries kMarkWeakRef while it has one.
//
//     GCWeakRef* ref = GC::getWeakRef(object);
//     ...
//     if (auto* o = static_cast<Thing*>(ref->get()))   // null once swept
//
// Lifetime: the sweep marks every reference whose target lives, so a
// reference lives at least as long as its target, and longer while it is
// referenced itself.
//
// Presweep: a read during the presweep hooks (GCCallback) of a target that
// marking did not reach resurrects it: the target is queued, and the drain
// that follows the hooks marks it and everything it reaches, so it survives
// this sweep. Outside any collector's presweep (nearly always) a read only
// tests one process-wide count, not the target's collector: the count is of
// the collectors in their presweep hooks, so while it is zero none can be.
#pragma once

#include "runtime/gc/GCObject.h"

#include <atomic>
#include <cstdint>

namespace VHgc {

class GCWeakRef : public GCObject {
public:
    // The target, or null once it has died.
    void* get() const
    {
        void* target = m_target;
        if (target && s_presweepsRunning.load(std::memory_order_relaxed) != 0) [[unlikely]]
            resurrectDuringPresweep(target);
        return target;
    }
    template <class T> T* getAs() const { return static_cast<T*>(get()); }
    // The target without the presweep rule (comparisons, tests).
    const void* peek() const { return m_target; }

private:
    friend class GC;
    explicit GCWeakRef(void* target)
        : m_target(target)
    {
    }
    static void resurrectDuringPresweep(void* target);

    // A collector runs its hooks on the thread that reads its references, so
    // a relaxed count suffices: that thread sees its own change.
    static inline std::atomic<uint32_t> s_presweepsRunning { 0 };

    void* m_target;
};

static_assert(sizeof(GCWeakRef) == 8);

} // namespace VHgc
