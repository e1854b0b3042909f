// runtime/gc/RCObject.cpp
#include "runtime/gc/RCObject.h"

#include "runtime/gc/MemoryListener.h"

namespace VHgc {

// Reports a new object's type, and takes objects out of the zero-count table uncounted.
void RCObject::reportNewObject(GC* gc, uintptr_t listenerType)
{
    gc->memoryListener()->reportObjectType(this, listenerType);
}

void RCObject::leaveZeroCountTable()
{
    if (!(m_composite & kInTableBit))
        return;
    GC::getGC(this)->zeroCountTable().remove(this, tablePosition());
    // Clears the in-table bit and the position, which remove needed above.
    m_composite &= kCountMask | kCarriedBit | kPinnedBit | kStickyBit;
}

} // namespace VHgc
