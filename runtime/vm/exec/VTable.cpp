// runtime/vm/exec/VTable.cpp
#include "runtime/vm/exec/VTable.h"

#include "runtime/gc/GC.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindings.h"

namespace tvmplus {

VTable* VTable::create(VHgc::GC* gc, Traits* traits, VTable* base, Toplevel* toplevel)
{
    const uint32_t count = traits->getTraitsBindingsFor(toplevel)->methodCount();
    // The fixed part holds the first slot already.
    const size_t extra = count > 1 ? size_t(count - 1) * sizeof(MethodEnv*) : 0;
    return new (gc, VHgc::AllocFinalized | VHgc::AllocHasPointers | VHgc::AllocZero, extra)
        VTable(traits, base, toplevel);
}

VTable::VTable(Traits* traits, VTable* base, Toplevel* toplevel)
    : m_toplevel(toplevel)
    , m_base(base)
    , m_traits(traits)
    , m_createInstance(base ? base->m_createInstance : nullptr)
    , m_methodCount(traits->getTraitsBindingsFor(toplevel)->methodCount())
    , m_slotPointerMap(traits->slotPointerMap())
{
    m_methods[0] = nullptr;
}

void VTable::setIvtable(VTable* ivtable)
{
    gc()->writeBarrier(this, &m_ivtable, ivtable);
}

void VTable::setMethodEnv(uint32_t i, MethodEnv* env)
{
    gc()->writeBarrier(this, &m_methods[i], env);
}

} // namespace tvmplus
