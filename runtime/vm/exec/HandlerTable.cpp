// runtime/vm/exec/HandlerTable.cpp
#include "runtime/vm/exec/HandlerTable.h"

#include "runtime/gc/GC.h"

namespace tvmplus {

HandlerTable* HandlerTable::create(VHgc::GC* gc, uint32_t count)
{
    // The count comes from a u30 of the body; each handler in the body takes
    // at least five bytes, so the table is never larger than the block.
    const size_t extra = count > 1 ? size_t(count - 1) * sizeof(Handler) : 0;
    return new (gc, VHgc::AllocHasPointers | VHgc::AllocZero, extra) HandlerTable(count);
}

void HandlerTable::setOffsets(uint32_t i, int32_t start, int32_t end, int32_t target)
{
    m_handlers[i].start = start;
    m_handlers[i].end = end;
    m_handlers[i].target = target;
}

void HandlerTable::setTypes(uint32_t i, Traits* type, Traits* scopeType)
{
    VHgc::GC* gc = VHgc::GC::getGC(this);
    gc->writeBarrier(this, &m_handlers[i].type, type);
    gc->writeBarrier(this, &m_handlers[i].scopeType, scopeType);
}

} // namespace tvmplus
