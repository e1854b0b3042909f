// runtime/vm/core/Domain.h
//
// Domain: the class and script definitions of the blocks loaded into one
// application domain, seen together with those of its ancestors. Lookups
// (DefinitionLookup) take an ancestor's definition first, so a child domain
// cannot replace a class or a script name an ancestor defines.
//
// Each domain keeps two caches beside its two tables: what lookups made
// from (or passing through) this domain found, so that a repeated global
// name costs one hash lookup. The parameterized-type table keeps the one
// class object made for each element type of a typed vector.
//
// Invariants:
//  1. chain[0] is this domain, chain[k + 1] the parent of chain[k], and the
//     last entry is the root; the length is the parent's + 1.
//  2. Definitions are never removed, so no cached entry goes stale and the
//     caches are never invalidated.
//  3. A cache never holds an answer that its domain's own lookup would not
//     give: entries come only from the requesting domain's own chain.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"

namespace tvmplus {

class MultinameHashtable;
class ScriptObject;
class TvmCore;
class WeakKeyHashtable;

class Domain : public VHgc::GCFinalizedObject {
public:
    // A domain under parent (none: a root).
    static Domain* create(TvmCore* core, Domain* parent);

    // Class definitions of the blocks loaded here: (name, namespace) to the
    // instance Traits.
    MultinameHashtable* definitions() const { return m_definitions; }
    MultinameHashtable* definitionsCache() const { return m_definitionsCache; }
    // Script definitions of the blocks loaded here: (name, namespace) to
    // the MethodInfo of the script's initialiser, the script that defines
    // the name.
    MultinameHashtable* scripts() const { return m_scripts; }
    MultinameHashtable* scriptsCache() const { return m_scriptsCache; }

    uint32_t chainLength() const { return m_chainLength; }
    // k below chainLength(): 0 is this domain, the last the root.
    Domain* chainAt(uint32_t k) const { return chain()[k]; }
    Domain* parent() const { return m_chainLength > 1 ? chain()[1] : nullptr; }

    // The class object made for the type object `type` while it lives, else
    // null (also for a null type).
    ScriptObject* getParameterizedType(ScriptObject* type) const;
    // Remembers classObject for type, weakly; nothing when either is null.
    void setParameterizedType(ScriptObject* type, ScriptObject* classObject);

private:
    explicit Domain(uint32_t chainLength)
        : m_chainLength(chainLength)
    {
    }
    // The chain lies right after the object, in the same allocation:
    // m_chainLength pointers (the size of Domain keeps them aligned).
    Domain** chain() const { return reinterpret_cast<Domain**>(const_cast<Domain*>(this) + 1); }

    MultinameHashtable* m_definitions = nullptr;
    MultinameHashtable* m_definitionsCache = nullptr;
    MultinameHashtable* m_scripts = nullptr;
    MultinameHashtable* m_scriptsCache = nullptr;
    WeakKeyHashtable* m_parameterizedTypes = nullptr;
    uint32_t m_chainLength;
};

} // namespace tvmplus
