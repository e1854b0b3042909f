// runtime/vm/core/HeapHashtable.cpp
#include "runtime/vm/core/HeapHashtable.h"

#include "runtime/gc/GC.h"
#include "runtime/vm/core/AtomArray.h"
#include "runtime/vm/core/CountedRefs.h"

namespace tvmplus {

HeapHashtable::HeapHashtable(VHgc::GC* gc, uint32_t capacityHint)
{
    m_table.init(gc, capacityHint);
}

HeapHashtable* HeapHashtable::create(VHgc::GC* gc, uint32_t capacityHint)
{
    return new (gc, kObjectFlags) HeapHashtable(gc, capacityHint);
}

HeapHashtable::~HeapHashtable()
{
    // In a sweep the array may be dead already; it goes with this object.
    if (destructorMayTouchOthers(this))
        m_table.destroy();
}

bool HeapHashtable::gcTrace(VHgc::GC* gc, size_t)
{
    gc->traceObjectPointer(m_table.array());
    return false;
}

size_t HeapHashtable::memorySize() const
{
    const size_t words = m_table.capacity() + (m_table.hasCache() ? 2 : 0);
    return words * sizeof(Atom) + VHgc::GC::size(this);
}

} // namespace tvmplus
