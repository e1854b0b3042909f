// runtime/vm/exec/VTable.h
//
// VTable: the run-time dispatch object of one Traits in one Toplevel. It
// holds the MethodEnv of every method slot (dispatch id), the initialiser's
// environment, the interface buckets and the link to the base VTable. Every
// script object points at one; a class object's VTable names, through
// ivtable(), the VTable of its instances.
//
// Invariants:
//  1. The method-environment table has exactly methodCount() entries, the
//     method slots of the Traits' bindings; it is allocated with the object.
//  2. A VTable is resolved once. After resolve, a slot whose method is the
//     same MethodInfo as the base's slot holds the base's very MethodEnv, so
//     a deep hierarchy costs one environment per distinct method.
//  3. Fields keep this order: compiled code reads them at fixed offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/gc/GCObject.h"

namespace tvmplus {

class MethodEnv;
class MethodInfo;
class ScopeChain;
class ScriptObject;
class Toplevel;
class Traits;

class VTable : public VHgc::GCFinalizedObject {
public:
    // Makes an instance of a class: the class object in, the new object out.
    using CreateInstanceProc = ScriptObject* (*)(ScriptObject* classObject);

    static constexpr uint32_t kInterfaceBucketCount = 7;

    // Allocates a VTable with room for every method slot of t's bindings
    // (bindings built against toplevel when they are not yet).
    static VTable* create(VHgc::GC* gc, Traits* traits, VTable* base, Toplevel* toplevel);

    // A VTable without base for traits whose table is a copy of source's
    // (may be null): activation objects answer Object's methods.
    static VTable* createSharing(VHgc::GC* gc, Traits* traits, Toplevel* toplevel, const VTable* source);

    // Use create: the table must be allocated with the object.
    VTable(Traits* traits, VTable* base, Toplevel* toplevel);

    // Exact tracing (create allocates traced): the Toplevel, the
    // initialiser's environment, the base and instance tables, the Traits,
    // the interface buckets, a slot-pointer map kept as an array and every
    // method slot.
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    Toplevel* toplevel() const { return m_toplevel; }
    // The initialiser's environment, or null.
    MethodEnv* init() const { return m_init; }
    VTable* base() const { return m_base; }
    // For the VTable of a class object: the VTable of its instances.
    VTable* ivtable() const { return m_ivtable; }
    void setIvtable(VTable* ivtable);
    Traits* traits() const { return m_traits; }
    CreateInstanceProc createInstanceProc() const { return m_createInstance; }
    void setCreateInstanceProc(CreateInstanceProc proc) { m_createInstance = proc; }
    bool isResolved() const { return m_resolved != 0; }

    uint32_t methodCount() const { return m_methodCount; }
    // The environment of dispatch id i (null for an empty slot or an id
    // out of range).
    MethodEnv* methodEnv(uint32_t i) const { return i < m_methodCount ? m_methods[i] : nullptr; }

    uintptr_t interfaceBucket(uint32_t b) const { return m_interfaceBuckets[b]; }
    // Through the write barrier: a bucket is built on the first interface
    // call through it, maybe while the table is already marked, and a new
    // conflict table is held by the bucket alone.
    void setInterfaceBucket(uint32_t b, uintptr_t value)
    {
        VHgc::GC::getGC(this)->writeBarrier(this, &m_interfaceBuckets[b], value);
    }

    // Makes the method environments of every slot and the initialiser's,
    // sharing the base's where a slot is not overridden; records the scope's
    // type chain in the Traits. Does nothing the second time.
    void resolve(ScopeChain* scope);
    // A MethodEnv of method on scope, registered in the pool's method
    // environment table when the method has an index there.
    MethodEnv* makeMethodEnv(MethodInfo* method, ScopeChain* scope);

    // Bytes for memory statistics: this table, the instance table of a
    // class, and the signatures of the methods not shared with the base.
    uint64_t bytesUsed() const;

    // Fixed part of the object, the first method slot included.
    static constexpr size_t kFixedSize = 136;

private:
    VTable(Traits* traits, VTable* base, Toplevel* toplevel, uint32_t methodCount);
    void setMethodEnv(uint32_t i, MethodEnv* env);

    Toplevel* m_toplevel;
    MethodEnv* m_init = nullptr;
    VTable* m_base;
    VTable* m_ivtable = nullptr;
    Traits* m_traits;
    CreateInstanceProc m_createInstance;
    uint8_t m_resolved = 0;
    // The method-slot count, kept in the padding after the flag.
    uint32_t m_methodCount = 0;
    // A MethodEnv, a tagged conflict table or a stub word each, filled by
    // the execution manager when the table is resolved.
    uintptr_t m_interfaceBuckets[kInterfaceBucketCount] = {};
    // The Traits' slot-pointer map, copied so the marker of an instance
    // reaches it from the VTable.
    uintptr_t m_slotPointerMap;
    MethodEnv* m_methods[1];
};

static_assert(sizeof(VTable) == VTable::kFixedSize);

} // namespace tvmplus
