// runtime/vm/exec/ScopeChain.cpp
#include "runtime/vm/exec/ScopeChain.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

// Builds, copies, traces and destroys scope chains, whose values lie in an array running past the
// end of the object. The type chain fixes the number of values at allocation, and it does not
// change afterwards. Creation and cloning then copy values in through setScope, which applies the
// write barrier, and leave the remaining levels zeroed. Tracing and destruction walk that same
// count.
ScopeChain* ScopeChain::allocate(VHgc::GC* gc, VTable* vtable, PoolEnv* poolEnv,
    const ScopeTraitsChain* types, Namespace* defaultXmlNamespace)
{
    const uint32_t size = types->size();
    // The class already contains one slot, so 4 levels need 3 extra atoms; testing size first
    // keeps an empty chain from wrapping below zero.
    const size_t extra = size > 1 ? size_t(size - 1) * sizeof(Atom) : 0;
    auto* chain
        = new (gc, VHgc::AllocFinalized | VHgc::AllocHasPointers | VHgc::AllocZero | VHgc::AllocTraced, extra)
            ScopeChain(vtable, poolEnv, types, size);
    // A counted reference, so it is stored through the counting helper to balance the release in
    // the destructor.
    storeCountedField(gc, chain, &chain->m_defaultXmlNamespace, defaultXmlNamespace);
    return chain;
}

bool ScopeChain::gcTrace(VHgc::GC* gc, size_t cursor)
{
    // The fixed pointers are traced only in the first step; later cursors continue with values
    // alone.
    if (cursor == 0) {
        gc->traceObjectPointer(m_vtable);
        gc->traceObjectPointer(m_poolEnv);
        gc->traceObjectPointer(m_scopeTraits);
        gc->traceObjectPointer(m_defaultXmlNamespace);
    }
    // The values kValuesPerStep at a time: a chain as deep as a block may
    // declare does not make one long marking step.
    constexpr uint32_t kValuesPerStep = 250;
    // With 600 values, cursor 0 covers 0 to 249, cursor 1 covers 250 to 499, and cursor 2 covers
    // 500 to 599 and returns false. The product is taken in 64 bits and clamped, so a large cursor
    // gives an empty range.
    const uint64_t first = std::min<uint64_t>(uint64_t(cursor) * kValuesPerStep, m_size);
    const uint32_t end = uint32_t(std::min<uint64_t>(first + kValuesPerStep, m_size));
    for (uint32_t i = uint32_t(first); i < end; ++i)
        gc->traceAtom(m_scopes[i]);
    return end < m_size;
}

ScopeChain* ScopeChain::create(VHgc::GC* gc, VTable* vtable, PoolEnv* poolEnv,
    const ScopeTraitsChain* scopeTraits, const ScopeChain* outer, Namespace* defaultXmlNamespace)
{
    ScopeChain* chain = allocate(gc, vtable, poolEnv, scopeTraits, defaultXmlNamespace);
    const uint32_t size = chain->m_size;
    // The outer chain's values come first; a type chain never describes
    // fewer levels than its outer chain's, but a mismatched one must not
    // read or write past either end.
    if (outer) {
        const uint32_t n = std::min(outer->getSize(), size);
        for (uint32_t i = 0; i < n; ++i)
            chain->setScope(gc, i, outer->m_scopes[i]);
    }
    return chain;
}

ScopeChain* ScopeChain::createScriptScope(
    VHgc::GC* gc, const ScopeTraitsChain* scopeTraits, VTable* vtable, PoolEnv* poolEnv)
{
    Toplevel* toplevel = vtable->toplevel();
    Namespace* dxns = toplevel ? toplevel->publicNamespace() : vtable->traits()->core()->publicNamespace();
    return create(gc, vtable, poolEnv, scopeTraits, nullptr, dxns);
}

ScopeChain::~ScopeChain()
{
    releaseFieldOfDying(this, &m_defaultXmlNamespace);
    for (uint32_t i = 0; i < m_size; ++i)
        releaseAtomOfDying(this, &m_scopes[i]);
}

void ScopeChain::setScope(VHgc::GC* gc, uint32_t i, Atom value)
{
    // Checked on every store, because an index past the end would write beyond the object's
    // allocation.
    if (i >= getSize())
        abort();
    TvmCore::atomWriteBarrier(gc, this, &m_scopes[i], value);
}

ScopeChain* ScopeChain::cloneWithNewVTable(
    VHgc::GC* gc, VTable* vtable, PoolEnv* poolEnv, const ScopeTraitsChain* scopeTraits)
{
    // The result is then shared, not copied: a later setScope on it changes this chain too, and a
    // scopeTraits argument is ignored.
    if (vtable == m_vtable && poolEnv == m_poolEnv)
        return this;
    const ScopeTraitsChain* types
        = scopeTraits ? scopeTraits : m_scopeTraits->cloneWithTraits(gc, vtable->traits());
    ScopeChain* chain = allocate(gc, vtable, poolEnv, types, m_defaultXmlNamespace);
    // A supplied type chain may differ in length: 3 values cloned into 5 levels leave levels 3 and
    // 4 zero, while a shorter one drops the innermost values.
    const uint32_t n = std::min(m_size, chain->m_size);
    for (uint32_t i = 0; i < n; ++i)
        chain->setScope(gc, i, m_scopes[i]);
    return chain;
}

} // namespace tvmplus
