// runtime/vm/core/Domain.cpp
#include "runtime/vm/core/Domain.h"

#include "runtime/gc/GC.h"
#include "runtime/vm/core/MultinameHashtable.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

Domain* Domain::create(TvmCore* core, Domain* parent)
{
    VHgc::GC* gc = core->gc();
    const uint32_t length = parent ? parent->m_chainLength + 1 : 1;
    // Chains are as deep as domains are nested, a handful; the collector
    // refuses a size it cannot represent.
    const size_t extra = size_t(length - 1) * sizeof(Domain*);
    Domain* domain
        = new (gc, VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized, extra) Domain(length);
    gc->writeBarrier(domain, &domain->m_chain[0], domain);
    for (uint32_t k = 1; k < length; ++k)
        gc->writeBarrier(domain, &domain->m_chain[k], parent->m_chain[k - 1]);
    MultinameHashtable* definitions = MultinameHashtable::create(gc, 8, MultinameHashtable::Values::Pointers);
    gc->writeBarrier(domain, &domain->m_definitions, definitions);
    return domain;
}

} // namespace tvmplus
