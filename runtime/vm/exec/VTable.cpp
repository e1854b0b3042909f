// runtime/vm/exec/VTable.cpp
#include "runtime/vm/exec/VTable.h"

#include <algorithm>

#include "runtime/gc/GC.h"
#include "runtime/vm/core/LookupEpoch.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ScopeChain.h"

namespace tvmplus {

namespace {
constexpr uint32_t kVTableFlags
    = VHgc::AllocFinalized | VHgc::AllocHasPointers | VHgc::AllocZero | VHgc::AllocTraced;
} // namespace

VTable* VTable::create(VHgc::GC* gc, Traits* traits, VTable* base, Toplevel* toplevel)
{
    const uint32_t count = traits->getTraitsBindingsFor(toplevel)->methodCount();
    // The fixed part holds the first slot already.
    const size_t extra = count > 1 ? size_t(count - 1) * sizeof(MethodEnv*) : 0;
    return new (gc, kVTableFlags, extra) VTable(traits, base, toplevel);
}

VTable* VTable::createSharing(VHgc::GC* gc, Traits* traits, Toplevel* toplevel, const VTable* source)
{
    const uint32_t count = source ? source->m_methodCount : 0;
    const size_t extra = count > 1 ? size_t(count - 1) * sizeof(MethodEnv*) : 0;
    auto* vtable = new (gc, kVTableFlags, extra) VTable(traits, nullptr, toplevel, count);
    for (uint32_t i = 0; i < count; ++i)
        vtable->setMethodEnv(i, source->m_methods[i]);
    return vtable;
}

VTable::VTable(Traits* traits, VTable* base, Toplevel* toplevel)
    : VTable(traits, base, toplevel, traits->getTraitsBindingsFor(toplevel)->methodCount())
{
}

VTable::VTable(Traits* traits, VTable* base, Toplevel* toplevel, uint32_t methodCount)
    : m_toplevel(toplevel)
    , m_base(base)
    , m_traits(traits)
    , m_createInstance(base ? base->m_createInstance : nullptr)
    , m_methodCount(methodCount)
    , m_slotPointerMap(traits->slotPointerMap())
{
    m_methods[0] = nullptr;
}

bool VTable::gcTrace(VHgc::GC* gc, size_t cursor)
{
    // Method slots are traced kSlotsPerStep at a time, so that a class with
    // very many methods does not make one long marking step.
    constexpr uint32_t kSlotsPerStep = 250;
    const uint64_t first = uint64_t(cursor) * kSlotsPerStep;
    const uint32_t end = uint32_t(std::min<uint64_t>(first + kSlotsPerStep, m_methodCount));
    for (uint32_t i = uint32_t(std::min<uint64_t>(first, m_methodCount)); i < end; ++i)
        gc->traceObjectPointer(m_methods[i]);
    if (cursor > 0)
        return end < m_methodCount;
    // Tests give some tables a Toplevel of their own outside the heap: that
    // word is tested against the heap as a conservative one is.
    gc->markConservativePointer(reinterpret_cast<uintptr_t>(m_toplevel), false);
    gc->traceObjectPointer(m_init);
    gc->traceObjectPointer(m_base);
    gc->traceObjectPointer(m_ivtable);
    gc->traceObjectPointer(m_traits);
    // A bucket holds a MethodEnv, a conflict table or a stub word: tested
    // against the heap, as the Toplevel is.
    for (uintptr_t bucket : m_interfaceBuckets)
        gc->markConservativePointer(bucket, false);
    // Bit 0 set: the map is inline; else it is a collected array (or null).
    if (!(m_slotPointerMap & 1))
        gc->traceObjectPointer(reinterpret_cast<const void*>(m_slotPointerMap));
    return end < m_methodCount;
}

void VTable::setIvtable(VTable* ivtable)
{
    gc()->writeBarrier(this, &m_ivtable, ivtable);
}

void VTable::setMethodEnv(uint32_t i, MethodEnv* env)
{
    gc()->writeBarrier(this, &m_methods[i], env);
}

void VTable::resolve(ScopeChain* scope)
{
    if (m_resolved)
        return;
    TvmCore* core = m_traits->core();

    // 1. Resolve the traits and their bases first.
    if (!m_traits->isResolved()) {
        m_traits->resolveWithBases(m_toplevel);
        m_traits->setDeclaringScope(scope->scopeTraits());
    }

    // 2. The initialiser's environment.
    if (MethodInfo* init = m_traits->init(); init && !m_init)
        gc()->writeBarrier(this, &m_init, makeMethodEnv(init, scope));

    // 3. A slot keeps the base's environment unless this level binds another
    // method there.
    TraitsBindings* bindings = m_traits->getTraitsBindingsFor(m_toplevel);
    TraitsBindings* baseBindings = m_base ? m_base->m_traits->getTraitsBindingsFor(m_toplevel) : nullptr;
    const uint32_t count = std::min(m_methodCount, bindings->methodCount());
    for (uint32_t i = 0; i < count; ++i) {
        MethodInfo* method = bindings->method(i);
        if (m_base && i < m_base->m_methodCount && baseBindings && i < baseBindings->methodCount()
            && method == baseBindings->method(i) && m_base->m_methods[i]) {
            setMethodEnv(i, m_base->m_methods[i]);
        } else if (method) {
            setMethodEnv(i, makeMethodEnv(method, scope));
        } else if (core && core->isVerbose(kVerboseTraits)) {
            TextWriter& console = core->console();
            console.write("WARNING: empty disp_id ").writeUint(i).write(" on ");
            m_traits->printName(console);
            console.write("\n");
        }
    }

    // 4. Atom keys and a separate table pass down from the base.
    if (m_base && m_base->m_traits->hasFlag(Traits::kAtomKeys) && !m_traits->hasFlag(Traits::kAtomKeys)) {
        m_traits->setFlag(Traits::kAtomKeys);
        lookup_epoch::advance(); // cached look-ups may have assumed string keys
    }
    if (m_base && m_base->m_traits->hasFlag(Traits::kSeparateTable))
        m_traits->setFlag(Traits::kSeparateTable);

    // 5, 6. Tell the execution manager and mark the table resolved.
    ExecutionManager::forObject(this)->vtableResolved(this);
    m_resolved = 1;
}

MethodEnv* VTable::makeMethodEnv(MethodInfo* method, ScopeChain* scope)
{
    MethodEnv* env = MethodEnv::create(gc(), method, scope);
    const int32_t index = method->methodId();
    if (index >= 0 && scope->poolEnv() && !scope->poolEnv()->registerMethodEnv(uint32_t(index), env)) {
        TvmCore* core = m_traits->core();
        if (core && core->isVerbose(kVerboseTraits) && scope->poolEnv()->methodEnv(uint32_t(index))) {
            TextWriter& console = core->console();
            console.write("WARNING: tried to re-register global MethodEnv for ");
            console.writeString(method->getMethodName());
            console.write("\n");
        }
    }
    return env;
}

uint64_t VTable::bytesUsed() const
{
    uint64_t bytes = kFixedSize + uint64_t(m_methodCount) * sizeof(MethodEnv*);
    if (m_traits->kind() == TraitsKind::Class && m_ivtable)
        bytes += m_ivtable->bytesUsed();
    for (uint32_t i = 0; i < m_methodCount; ++i) {
        MethodEnv* env = m_methods[i];
        if (!env)
            continue;
        if (m_base && i < m_base->m_methodCount && m_base->m_methods[i] == env)
            continue;
        bytes += env->method()->signatureSize();
    }
    return bytes;
}

} // namespace tvmplus
