// runtime/gc/RCObject.cpp
#include "runtime/gc/RCObject.h"

#include "runtime/gc/MemoryListener.h"

namespace VHgc {

RCObject::RCObject(uintptr_t listenerType)
{
    // Never stored anywhere yet: the next reap frees it unless a field
    // claims it or a stack pins it.
    GC* gc = GC::getGC(this);
    gc->zeroCountTable().enterNew(this);
    if (MemoryListener* listener = gc->memoryListener()) [[unlikely]]
        listener->reportObjectType(this, listenerType);
}

void RCObject::leaveZeroCountTable()
{
    if (!(m_composite & kInTableBit))
        return;
    GC::getGC(this)->zeroCountTable().remove(this, tablePosition());
    m_composite &= kCountMask | kCarriedBit | kPinnedBit | kStickyBit;
}

RCObject::~RCObject()
{
    if (m_composite & kInTableBit)
        GC::getGC(this)->zeroCountTable().remove(this, tablePosition());
    m_composite = 0;
}

} // namespace VHgc
