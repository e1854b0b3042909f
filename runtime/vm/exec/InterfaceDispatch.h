// runtime/vm/exec/InterfaceDispatch.h
//
// Interface calls: a VTable's seven interface buckets map an interface
// method (keyed by the address of its MethodInfo, bucket = key mod 7) to the
// class's MethodEnv that implements it. A bucket is empty until the first
// interface call through it builds it:
//   - one interface method of the class falls into it: that MethodEnv;
//   - several: an InterfaceConflictTable of {key, dispatch id} pairs sorted
//     by key, searched by binary search;
//   - none (the class only inherits the interface): the base's bucket,
//     translated to this VTable's own environments (a conflict table holds
//     dispatch ids and is shared unchanged).
// Environments always come from the receiver's own VTable, so an override
// is found as itself. Under the verify-only setting every key is 0 and all
// methods share bucket 0 (no method runs then).
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"

namespace tvmplus {

class MethodEnv;
class MethodInfo;
class ScriptObject;
class VTable;
struct MethodFrame;

class InterfaceConflictTable : public VHgc::GCFinalizedObject {
public:
    struct Pair {
        uintptr_t key;
        uint32_t slot;
    };
    static InterfaceConflictTable* create(VHgc::GC* gc, uint32_t count);
    uint32_t count() const { return m_count; }
    Pair* pairs() { return m_pairs; }
    // The pair at the lower bound of key (the verifier guarantees that the
    // receiver implements the method, so the key is present).
    const Pair& find(uintptr_t key) const;

private:
    explicit InterfaceConflictTable(uint32_t count)
        : m_count(count)
    {
    }
    uint32_t m_count;
    Pair m_pairs[1]; // m_count of them
};

// The MethodEnv of vtable's class that implements interfaceMethod.
MethodEnv* interfaceMethodEnv(VTable* vtable, MethodInfo* interfaceMethod);

// The entry point compiled code calls: the receiver's implementation.
MethodEnv* aotInterfaceMethodEnv(MethodFrame* frame, MethodInfo* interfaceMethod, ScriptObject* receiver);

} // namespace tvmplus
