// runtime/gc/GCHooks.cpp: where reference counting, weak references,
// collection callbacks and the sampler join the cycle.
//
// None of them exists yet: nothing is ever in a zero-count table, no object
// has a weak reference and no callback is registered, so every hook below
// has nothing to do. Each is called exactly where its work falls in the
// cycle (see the callers), so that filling it in changes no caller.
#include "runtime/gc/GC.h"

namespace VHgc {

// At the start of every full collection, before marking: destroys the
// objects whose reference count fell to zero and that no stack pins.
void GC::reapZeroCountTable(bool scanStack) {}

// Collections do nothing while a reap runs.
bool GC::zeroCountTableIsReaping() const
{
    return false;
}

// Around the sweep: objects released during it enter the table only when
// they are marked (the unmarked ones are being swept anyway).
void GC::beginZeroCountSweepMode() {}
void GC::endZeroCountSweepMode() {}

// End of the final pause: spare table segments go back to the heap.
void GC::releaseZeroCountSpares() {}

// First step of sweeping the allocators: weak references whose target is
// dead are nulled and dropped; those of live targets are marked.
void GC::sweepWeakRefs() {}

// Freeing or clearing an object that has a weak reference drops it.
void GC::removeWeakRef(void* object, bool shrink)
{
    markByte(object) &= uint8_t(~kMarkWeakRef);
}

// Before and after the sweep, in list order.
void GC::callPresweepHooks() {}
void GC::callPostsweepHooks() {}

} // namespace VHgc
