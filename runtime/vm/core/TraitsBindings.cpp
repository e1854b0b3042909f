// runtime/vm/core/TraitsBindings.cpp
#include "runtime/vm/core/TraitsBindings.h"

#include <new>

#include "runtime/gc/GC.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/MultinameHashtable.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/Traits.h"

namespace tvmplus {

namespace {
constexpr uint32_t kBindingsFlags = VHgc::AllocZero | VHgc::AllocHasPointers;
} // namespace

TraitsBindings::TraitsBindings(Traits* owner, TraitsBindings* base, MultinameHashtable* table,
    uint32_t slotCount, uint32_t methodCount, bool withLayout)
    : m_owner(owner)
    , m_base(base)
    , m_table(table)
    , m_slotCount(slotCount)
    , m_methodCount(methodCount)
    , m_hasLayout(withLayout)
{
    if (withLayout) {
        m_slots = reinterpret_cast<SlotInfo*>(this + 1);
        m_methods = reinterpret_cast<MethodInfo**>(m_slots + slotCount);
    }
}

TraitsBindings* TraitsBindings::create(VHgc::GC* gc, Traits* owner, TraitsBindings* base,
    MultinameHashtable* table, uint32_t slotCount, uint32_t methodCount, bool withLayout)
{
    static_assert(sizeof(TraitsBindings) % 8 == 0 && sizeof(SlotInfo) == 16);
    // Counts are bounded by the block's size; the 64-bit sum is checked
    // against the collector's limit by the allocation itself.
    const uint64_t extra = withLayout
        ? uint64_t(slotCount) * sizeof(SlotInfo) + uint64_t(methodCount) * sizeof(MethodInfo*)
        : 0;
    return new (gc, kBindingsFlags, size_t(extra))
        TraitsBindings(owner, base, table, slotCount, methodCount, withLayout);
}

Binding TraitsBindings::findBinding(const String* name, const Namespace* ns) const
{
    for (const TraitsBindings* level = this; level; level = level->m_base)
        if (const Binding b = level->m_table->get(name, ns))
            return b;
    return kBindingNone;
}

Binding TraitsBindings::findBindingByName(const String* name) const
{
    for (const TraitsBindings* level = this; level; level = level->m_base)
        if (const Binding b = level->m_table->getByName(name))
            return b;
    return kBindingNone;
}

Binding TraitsBindings::findBindingInSet(
    const String* name, const NamespaceSet* set, const Namespace** nsFound) const
{
    Multiname m(const_cast<NamespaceSet*>(set), const_cast<String*>(name));
    for (const TraitsBindings* level = this; level; level = level->m_base)
        if (const Binding b = level->m_table->getMulti(m, nsFound))
            return b;
    if (nsFound)
        *nsFound = nullptr;
    return kBindingNone;
}

Binding TraitsBindings::findBindingAndDeclarer(const Multiname& name, Traits** declarer) const
{
    for (const TraitsBindings* level = this; level; level = level->m_base) {
        // A level that declares nothing (Object's, for most classes) has
        // nothing to probe: every miss would pass through it.
        if (level->m_table->count() == 0)
            continue;
        const Namespace* found = nullptr;
        const Binding b = level->m_table->getMulti(name, &found);
        if (b == kBindingAmbiguous) {
            *declarer = nullptr;
            return b;
        }
        if (!b)
            continue;
        Traits* owner = level->m_owner;
        // A binding found under the owner's protected namespace may have
        // been declared higher up and entered again at each level: the
        // declarer is the highest base still holding it under its own.
        if (found && found == owner->protectedNamespace()) {
            for (const TraitsBindings* up = level->m_base; up; up = up->m_base) {
                const Namespace* p = up->m_owner->protectedNamespace();
                if (!p || up->m_table->get(name.name(), p) != b)
                    break;
                owner = up->m_owner;
            }
        }
        *declarer = owner;
        return b;
    }
    *declarer = nullptr;
    return kBindingNone;
}

} // namespace tvmplus
