// runtime/vm/exec/ScopeChain.h
//
// ScopeChain: the scope values a method runs in, outermost first (value 0 is
// its script's global object), with the VTable of the object whose methods
// use the chain, the pool environment and the chain's type description.
//
// Invariants:
//  1. There are exactly scopeTraits()->size() values.
//  2. Values are filled right after creation; afterwards only the last
//     level of a class's instance chain changes, once, to the class object.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class Namespace;
class PoolEnv;
class ScopeTraitsChain;
class VTable;

class ScopeChain : public VHgc::GCFinalizedObject {
public:
    // A chain whose first outer->size() values are copied from outer (may
    // be null); the caller fills the rest with setScope.
    static ScopeChain* create(VHgc::GC* gc, VTable* vtable, PoolEnv* poolEnv,
        const ScopeTraitsChain* scopeTraits, const ScopeChain* outer, Namespace* defaultXmlNamespace);
    // The scope of a script: no outer chain, and the public namespace of
    // the running API version as default XML namespace.
    static ScopeChain* createScriptScope(
        VHgc::GC* gc, const ScopeTraitsChain* scopeTraits, VTable* vtable, PoolEnv* poolEnv);
    ~ScopeChain() override;
    // Exact tracing: the VTable, the pool environment, the type chain, the
    // default XML namespace and every scope value.
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // This chain when vtable and poolEnv are its own; else a copy for them,
    // with scopeTraits, or when it is null the old types re-owned by the
    // VTable's Traits.
    ScopeChain* cloneWithNewVTable(
        VHgc::GC* gc, VTable* vtable, PoolEnv* poolEnv, const ScopeTraitsChain* scopeTraits = nullptr);

    VTable* vtable() const { return m_vtable; }
    PoolEnv* poolEnv() const { return m_poolEnv; }
    const ScopeTraitsChain* scopeTraits() const { return m_scopeTraits; }
    Namespace* defaultXmlNamespace() const { return m_defaultXmlNamespace; }
    uint32_t getSize() const { return m_size; }
    Atom getScope(uint32_t i) const { return m_scopes[i]; }
    void setScope(VHgc::GC* gc, uint32_t i, Atom value);

private:
    ScopeChain(VTable* vtable, PoolEnv* poolEnv, const ScopeTraitsChain* scopeTraits, uint32_t size)
        : m_vtable(vtable)
        , m_poolEnv(poolEnv)
        , m_scopeTraits(scopeTraits)
        , m_size(size)
    {
    }
    static ScopeChain* allocate(VHgc::GC* gc, VTable* vtable, PoolEnv* poolEnv, const ScopeTraitsChain* types,
        Namespace* defaultXmlNamespace);

    VTable* m_vtable;
    PoolEnv* m_poolEnv;
    const ScopeTraitsChain* m_scopeTraits;
    Namespace* m_defaultXmlNamespace = nullptr; // a counted reference
    // The type chain's size, kept here so the destructor, which may run
    // after the type chain is gone, knows how many values to release.
    uint32_t m_size;
    Atom m_scopes[1];
};

} // namespace tvmplus
