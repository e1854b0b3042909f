// runtime/vm/core/TraitsBindings.h
//
// TraitsBindings: what the names of one class level mean: its own table of
// (name, namespace) to binding, the bindings of its base (looked up when
// the own table has nothing), and, when built with layout, every slot's
// type and place and every method id's method, inherited ones included.
//
// Bindings are derived data: a Traits rebuilds them when they are gone, and
// the core's recently-built cache keeps the hot ones.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/Binding.h"
#include "runtime/vm/core/RecentCache.h"

namespace tvmplus {

class MethodInfo;
class MultinameHashtable;
class Multiname;
class Namespace;
class NamespaceSet;
class String;
class Traits;

class TraitsBindings : public VHgc::GCFinalizedObject, public RecentCacheEntry {
public:
    struct SlotInfo {
        Traits* type; // declared type; none for the any type
        uint32_t offsetAndKind; // offset / 4 in bits 4 and up, storage kind in 0-3
        uint32_t unused;
    };

    static TraitsBindings* create(VHgc::GC* gc, Traits* owner, TraitsBindings* base,
        MultinameHashtable* table, uint32_t slotCount, uint32_t methodCount, bool withLayout);

    Traits* owner() const { return m_owner; }
    TraitsBindings* base() const { return m_base; }
    MultinameHashtable* table() const { return m_table; }
    uint32_t slotCount() const { return m_slotCount; }
    uint32_t methodCount() const { return m_methodCount; }
    uint32_t slotAreaSize() const { return m_slotAreaSize; }
    void setSlotAreaSize(uint32_t size) { m_slotAreaSize = size; }
    bool hasLayout() const { return m_hasLayout; }

    // Own table, then the base chain; the first hit wins. 0 for none.
    Binding findBinding(const String* name, const Namespace* ns) const;
    // The first binding of that name in any namespace, own table first.
    Binding findBindingByName(const String* name) const;
    // A lookup by namespace set along the chain: kBindingAmbiguous when a
    // level finds the name under two different bindings.
    Binding findBindingInSet(
        const String* name, const NamespaceSet* set, const Namespace** nsFound = nullptr) const;
    // The binding of a plain multiname (no run-time parts, not an
    // attribute) and the Traits of the level that holds it.
    Binding findBindingAndDeclarer(const Multiname& name, Traits** declarer) const;

    // Only with layout.
    Traits* slotType(uint32_t index) const { return m_slots[index].type; }
    uint32_t slotOffsetAndKind(uint32_t index) const { return m_slots[index].offsetAndKind; }
    MethodInfo* method(uint32_t id) const { return m_methods[id]; }
    SlotInfo* slots() { return m_slots; }
    MethodInfo** methods() { return m_methods; }

private:
    TraitsBindings(Traits* owner, TraitsBindings* base, MultinameHashtable* table, uint32_t slotCount,
        uint32_t methodCount, bool withLayout);

    Traits* m_owner;
    TraitsBindings* m_base;
    MultinameHashtable* m_table;
    uint32_t m_slotCount;
    uint32_t m_methodCount;
    uint32_t m_slotAreaSize = 0;
    uint32_t m_hasLayout;
    SlotInfo* m_slots = nullptr; // after this object's fields, with layout
    MethodInfo** m_methods = nullptr; // after the slots
};

} // namespace tvmplus
