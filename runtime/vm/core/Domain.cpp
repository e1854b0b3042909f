// runtime/vm/core/Domain.cpp
#include "runtime/vm/core/Domain.h"

#include "runtime/gc/GC.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/MultinameHashtable.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/WeakAtoms.h"
#include "runtime/vm/core/WeakKeyHashtable.h"

namespace tvmplus {

namespace {

// This is only the starting size passed for each of the four name tables a domain owns.
constexpr uint32_t kTableCapacity = 8;
constexpr uint32_t kParameterizedTypesHint = 2;

} // namespace

Domain* Domain::create(TvmCore* core, Domain* parent)
{
    VHgc::GC* gc = core->gc();
    // The count includes the domain itself: a root gets 1, its child 2, a grandchild 3. It sizes
    // the tail allocated behind the object, so it has to be known before the allocation.
    const uint32_t length = parent ? parent->m_chainLength + 1 : 1;
    // Chains are as deep as domains are nested, a handful; the collector
    // refuses a size it cannot represent.
    const size_t extra = size_t(length) * sizeof(Domain*);
    Domain* domain
        = new (gc, VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized, extra) Domain(length);
    Domain** chain = domain->chain();
    // The parent's chain is copied one place further along. For a root R with child C, a new
    // domain G under C ends up with {G, C, R}, so walking the ancestors is a plain array scan. The
    // slots lie in the tail behind the declared fields, and they are stored through the write
    // barrier just as the fields are.
    gc->writeBarrier(domain, &chain[0], domain);
    for (uint32_t k = 1; k < length; ++k)
        gc->writeBarrier(domain, &chain[k], parent->chain()[k - 1]);
    constexpr auto kPointers = MultinameHashtable::Values::Pointers;
    gc->writeBarrier(
        domain, &domain->m_definitions, MultinameHashtable::create(gc, kTableCapacity, kPointers));
    gc->writeBarrier(
        domain, &domain->m_definitionsCache, MultinameHashtable::create(gc, kTableCapacity, kPointers));
    gc->writeBarrier(domain, &domain->m_scripts, MultinameHashtable::create(gc, kTableCapacity, kPointers));
    gc->writeBarrier(
        domain, &domain->m_scriptsCache, MultinameHashtable::create(gc, kTableCapacity, kPointers));
    gc->writeBarrier(
        domain, &domain->m_parameterizedTypes, WeakKeyHashtable::create(gc, kParameterizedTypesHint));
    return domain;
}

ScriptObject* Domain::getParameterizedType(ScriptObject* type) const
{
    if (!type)
        return nullptr;
    const Atom found = m_parameterizedTypes->get(type->toAtom());
    // The value is the class object's weak reference: a dead class gives
    // undefined, as does a type never entered.
    if (!isWeakAtom(found))
        return nullptr;
    // The weak test above has to come first, since only a weak atom may be turned back into a
    // strong one. If the result is not an object, the caller gets null, as for a type never
    // entered.
    const Atom classAtom = strongAtom(found);
    return atomIsObject(classAtom) ? atomPointer<ScriptObject>(classAtom) : nullptr;
}

void Domain::setParameterizedType(ScriptObject* type, ScriptObject* classObject)
{
    if (!type || !classObject)
        return;
    // Because the value is weak, this entry alone does not keep the class object alive. A caller
    // that later gets null has to make the class again and enter it anew.
    m_parameterizedTypes->add(type->toAtom(), makeWeakAtom(classObject->toAtom()), nullptr);
}

} // namespace tvmplus
