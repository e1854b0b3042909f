// runtime/vm/core/DefinitionLookup.h
//
// DefinitionLookup: the lookups of class and script definitions that sit
// between a constant pool and its domain chain, and of the script
// environments that run those scripts in a domain environment.
//
// Order. A domain sees its ancestors' definitions before its own (root
// first), so a child cannot replace what an ancestor defines. A pool sees
// its domain chain first, then its own tables (classByName, scriptByName).
//
// Caches. Every successful lookup made with caching is entered in the
// requester's cache (the pool's lookup cache, the first domain's cache),
// and a domain-table hit in an ancestor also in that ancestor's cache, so
// that the next lookup from either costs one hash lookup. Definitions are
// never removed, so cached answers never go stale; answers are the same
// with and without caches.
//
// Scripts are named by their initialiser's MethodInfo; script environments
// are MethodEnvs. Failed lookups answer null; ambiguity (two namespaces of
// a set giving different definitions) answers kAmbiguous and is left to
// the caller to raise.
#pragma once

#include <cstdint>

namespace tvmplus {

class Domain;
class DomainEnv;
class MethodEnv;
class MethodInfo;
class Multiname;
class Namespace;
class PoolObject;
class String;
class Traits;

class DefinitionLookup {
public:
    // The answer of a namespace-set lookup that found two definitions.
    static constexpr uintptr_t kAmbiguous = ~uintptr_t(0);
    static bool isAmbiguous(const void* answer) { return uintptr_t(answer) == kAmbiguous; }

    // --- Classes --------------------------------------------------------------

    // Along the chain, caches first (nearest domain first), then the tables
    // root first: an ancestor's definition wins.
    static Traits* findTraitsInDomain(Domain* domain, const String* name, const Namespace* ns, bool cache);
    // The pool's cache, its domain chain, then the pool's own types.
    static Traits* findTraitsInPool(PoolObject* pool, const String* name, const Namespace* ns, bool cache);
    // None for attribute names, run-time parts, no name or no namespace;
    // else each namespace in order (with caching), kAmbiguous (as a
    // pointer) as soon as two give different definitions.
    static Traits* findTraitsInPoolByMultiname(PoolObject* pool, const Multiname& name);
    // The first of the pool's own types with that name, any namespace.
    static Traits* findTraitsInPoolByName(PoolObject* pool, const String* name);
    // Each adds unless the name is already visible from where it is added.
    static void addNamedTraitsToDomain(Domain* domain, String* name, Namespace* ns, Traits* traits);
    static void addNamedTraitsToPool(PoolObject* pool, String* name, Namespace* ns, Traits* traits);

    // --- Scripts --------------------------------------------------------------

    static MethodInfo* findScriptInDomain(
        Domain* domain, const String* name, const Namespace* ns, bool cache);
    // By a namespace set or by name alone. An ambiguous answer in one table
    // counts as none there and the search goes on; a hit is always cached,
    // under the namespace that matched (reported through nsFound).
    static MethodInfo* findScriptInDomainByMultiname(
        Domain* domain, const Multiname& name, const Namespace** nsFound = nullptr);
    static MethodInfo* findScriptInDomainByName(
        Domain* domain, const String* name, const Namespace** nsFound = nullptr);
    static MethodInfo* findScriptInPool(
        PoolObject* pool, const String* name, const Namespace* ns, bool cache);
    // May answer kAmbiguous when only the pool's own table answers.
    static MethodInfo* findScriptInPoolByMultiname(PoolObject* pool, const Multiname& name);
    static MethodInfo* findScriptInPoolByName(PoolObject* pool, const String* name);
    // A definition in a private namespace stays with the pool; any other
    // goes to the pool's domain (to the pool when it has none). Nothing is
    // added when the name is already visible there.
    static void addNamedScript(PoolObject* pool, String* name, Namespace* ns, MethodInfo* script);
    // Enters into domain the names pool's parse gave its own domain (its
    // scripts and classes), where domain does not see that domain: a pool
    // the core reuses is parsed once, for the first domain that loaded it.
    static void enterPoolNames(PoolObject* pool, Domain* domain);

    // --- Script environments -------------------------------------------------

    // The environment that runs script in env: env's own table, else the
    // table of the nearest ancestor environment of the script's domain
    // (then copied into env's table); null when none has it.
    static MethodEnv* findScriptEnv(DomainEnv* env, MethodInfo* script);
    // The entry forms: find the defining script, then its environment.
    static MethodEnv* findScriptEnvByMultiname(DomainEnv* env, const Multiname& name);
    // From a method's pool (MethodEnv::findDefinition): the pool's view of
    // the name; kAmbiguous when the pool finds two definitions.
    static MethodEnv* findScriptEnvByMultiname(PoolObject* pool, DomainEnv* env, const Multiname& name);
    static MethodEnv* findScriptEnvByName(DomainEnv* env, const String* name);
    // Enters the environments of a newly loaded pool's scripts in env's
    // table: those whose script defines a name in the pool or its domain
    // and that env does not have yet.
    static void registerScriptEnvs(
        PoolObject* pool, DomainEnv* env, MethodEnv* const* scriptEnvs, uint32_t count);
};

} // namespace tvmplus
