// runtime/vm/core/BindingMemo.h
//
// The binding look-up's recent answers, for the callers that have no site
// to remember them (compiled code's property access by name, the
// interpreter's inline-cache misses): a resolved Traits' bindings never
// change, and the answer for a name depends only on the name's String and
// its namespace or namespace set, so (Traits, String, namespace word)
// decides it. Keyed by the name's parts, not its address: a Multiname may
// be a temporary whose address the next one reuses.
//
// Here, not inside the look-up's unit, so that the property paths by name
// (ToplevelProperties.cpp) read a remembered answer inline: the call to the
// look-up and the registers saved around it were a fair part of a store.
//
// Invariants:
//  1. Entries hold addresses without keeping them alive, each within the
//     look-up epoch and the reap count it was stored in (LookupEpoch.h: a
//     collection advances the one and a reap the other before either frees
//     anything; names and namespaces are counted objects a reap may free).
//  2. One table per thread, so no entry is shared between threads.
//  3. Only names that can bind statically are remembered or answered (not
//     an attribute, a run-time name or namespace, a missing name or the
//     any namespace), and only for a resolved Traits: the flags that rule
//     the others out are not part of the key.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Binding.h"
#include "runtime/vm/core/LookupEpoch.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Traits.h"

namespace tvmplus::binding_memo {

struct Entry {
    const void* traits;
    const void* name;
    const void* ns;
    uint64_t epoch;
    uint64_t reaps;
    Binding binding;
};
constexpr uint32_t kEntries = 256;
extern constinit thread_local Entry tEntries[kEntries];

// Whether a static look-up of name can find anything at all; kBindingNone
// answers every other name.
inline bool canBind(const Multiname* name)
{
    return !name->isAttribute() && !name->isRuntimeName() && !name->isRuntimeNamespace() && name->name()
        && !name->isAnyNamespace();
}

// The namespace word of the key: the set, or the single namespace.
inline const void* namespaceWord(const Multiname* name)
{
    return name->isNamespaceSet() ? static_cast<const void*>(name->namespaceSet())
                                  : static_cast<const void*>(name->singleNamespace());
}

inline Entry& entryFor(const void* traits, const void* name, const void* ns)
{
    const uint64_t mixed
        = (uintptr_t(traits) ^ (uintptr_t(name) << 1) ^ (uintptr_t(ns) << 2)) * 0x9E3779B97F4A7C15ull;
    return tEntries[mixed >> 56];
}
static_assert(kEntries == 256, "the index is the mixed word's top byte");

inline bool holds(const Entry& e, const void* traits, const void* name, const void* ns)
{
    return e.traits == traits && e.name == name && e.ns == ns && e.epoch == lookup_epoch::current()
        && e.reaps == lookup_epoch::reaps();
}

// The remembered binding of name in traits, into b; false when there is
// none to answer (the caller then asks the full look-up, which also
// answers the names that cannot bind).
[[gnu::always_inline]] inline bool find(const Traits* traits, const Multiname* name, Binding& b)
{
    if (!traits || !canBind(name) || !traits->isResolved())
        return false;
    const void* ns = namespaceWord(name);
    const Entry& e = entryFor(traits, name->name(), ns);
    if (!holds(e, traits, name->name(), ns))
        return false;
    b = e.binding;
    return true;
}

} // namespace tvmplus::binding_memo
