// runtime/vm/core/DefinitionLookup.h
//
// DefinitionLookup: the lookups of class definitions that sit between a
// constant pool and its domain chain. A pool sees the definitions of its
// domain and the domain's ancestors first, root first, then its own types.
//
// This is the part type resolution and the block parser need; the lookup
// caches of pools and domains and the script lookups arrive with domains
// proper (they change no answer, only its cost).
#pragma once

#include <cstdint>

namespace tvmplus {

class Domain;
class Multiname;
class Namespace;
class PoolObject;
class String;
class Traits;

class DefinitionLookup {
public:
    // The answer of a namespace-set lookup that found two definitions.
    static constexpr uintptr_t kAmbiguous = ~uintptr_t(0);

    // Along the chain, root first: an ancestor's definition wins.
    static Traits* findTraitsInDomain(const Domain* domain, const String* name, const Namespace* ns);
    // The pool's domain chain, then the pool's own types.
    static Traits* findTraitsInPool(const PoolObject* pool, const String* name, const Namespace* ns);
    // None for attribute names, run-time parts, no name or no namespace;
    // else each namespace in order, kAmbiguous (as a pointer) when two give
    // different definitions.
    static Traits* findTraitsInPoolByMultiname(const PoolObject* pool, const Multiname& name);
    // Each adds unless the name is already visible from where it is added.
    static void addNamedTraitsToDomain(Domain* domain, String* name, Namespace* ns, Traits* traits);
    static void addNamedTraitsToPool(PoolObject* pool, String* name, Namespace* ns, Traits* traits);
};

} // namespace tvmplus
