// runtime/vm/core/Domain.h
//
// Domain: the class definitions of the blocks loaded into one application
// domain, seen together with those of its ancestors. Lookups go root first
// (DefinitionLookup), so a child domain cannot replace a class an ancestor
// defines.
//
// This is the part the block parser needs: class definitions by (name,
// namespace) along the chain. The lookup caches, the script definitions,
// the parameterized types and the runtime environment (DomainEnv) arrive
// with domains proper, in front of the chain, which stays last.
//
// Invariants:
//  1. chain[0] is this domain, chain[k + 1] the parent of chain[k], and the
//     last entry is the root; the length is the parent's + 1.
//  2. Definitions are never removed, so nothing found here goes stale.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"

namespace tvmplus {

class MultinameHashtable;
class TvmCore;

class Domain : public VHgc::GCFinalizedObject {
public:
    // A domain under parent (none: a root).
    static Domain* create(TvmCore* core, Domain* parent);

    // Class definitions of the blocks loaded here: (name, namespace) to the
    // instance Traits.
    MultinameHashtable* definitions() const { return m_definitions; }
    uint32_t chainLength() const { return m_chainLength; }
    // k below chainLength(): 0 is this domain, the last the root.
    Domain* chainAt(uint32_t k) const { return m_chain[k]; }

private:
    explicit Domain(uint32_t chainLength)
        : m_chainLength(chainLength)
    {
    }

    MultinameHashtable* m_definitions = nullptr;
    uint32_t m_chainLength;
    Domain* m_chain[1]; // m_chainLength of them
};

} // namespace tvmplus
