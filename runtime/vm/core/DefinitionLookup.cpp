// runtime/vm/core/DefinitionLookup.cpp
#include "runtime/vm/core/DefinitionLookup.h"

#include <unordered_set>

#include "runtime/vm/core/Domain.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/HeapHashtable.h"
#include "runtime/vm/core/LookupEpoch.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/MultinameHashtable.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

namespace {

// A table's answer as a definition: none for 0 and for the ambiguous mark.
template <class T> T* definitionOf(uint64_t value)
{
    // A table value of 0 casts to a null pointer by itself, so only the ambiguous mark needs a
    // test. Letting the mark through would hand callers a non-null pointer to no object.
    return value == MultinameHashtable::kAmbiguous ? nullptr : reinterpret_cast<T*>(uintptr_t(value));
}

void enter(MultinameHashtable* table, const String* name, const Namespace* ns, const void* value)
{
    // Tables take the name and namespace as counted references; lookups
    // hand them out as const only because lookups do not change them.
    table->add(const_cast<String*>(name), const_cast<Namespace*>(ns), reinterpret_cast<uintptr_t>(value));
}

// The two passes every domain lookup makes. lookup(table, &ns) answers a
// definition or null, and the namespace it matched, which a hit is cached
// under (with name) when cache is set.
//  1. Caches, nearest first: a hit in an ancestor's cache is copied to the
//     requester's.
//  2. Tables, root first, so an ancestor's definition wins: a hit is
//     cached in the finding domain and in the requester.
template <class T, class Lookup>
T* findInChain(Domain* domain, MultinameHashtable* (Domain::*cacheOf)() const,
    MultinameHashtable* (Domain::*tableOf)() const, bool cache, Lookup lookup, const String* name,
    const Namespace** nsFound)
{
    // The pool lookups pass pool->domain() unchecked, so a pool without a domain gets null here
    // and goes on to its own table.
    if (!domain)
        return nullptr;
    // Index 0 of the chain is the requesting domain itself and higher indexes are its ancestors,
    // which is why both passes treat i > 0 as an ancestor.
    const uint32_t n = domain->chainLength();
    for (uint32_t i = 0; i < n; ++i) {
        const Namespace* ns = nullptr;
        if (T* found = lookup((domain->chainAt(i)->*cacheOf)(), &ns)) {
            // The copy lets the next lookup from this domain stop at i = 0. With cache false the
            // whole walk writes nothing, which is what the add functions rely on when they only
            // probe.
            if (i > 0 && cache)
                enter((domain->*cacheOf)(), name, ns, found);
            if (nsFound)
                *nsFound = ns;
            return found;
        }
    }
    // The test reads i before the decrement and the body sees it after: with n = 3 the body runs
    // for 2, 1 and 0. A plain i >= 0 test would never end, since i is unsigned.
    for (uint32_t i = n; i-- > 0;) {
        Domain* owner = domain->chainAt(i);
        const Namespace* ns = nullptr;
        if (T* found = lookup((owner->*tableOf)(), &ns)) {
            if (cache) {
                // When the finding domain is the requester (i == 0), the second enter below covers
                // it; without this test the same entry would be made twice.
                if (i > 0)
                    enter((owner->*cacheOf)(), name, ns, found);
                enter((domain->*cacheOf)(), name, ns, found);
            }
            if (nsFound)
                *nsFound = ns;
            return found;
        }
    }
    return nullptr;
}

// Lookup functors over one table.
auto byQualifiedName(const String* name, const Namespace* ns)
{
    return [name, ns](MultinameHashtable* table, const Namespace** nsOut) {
        *nsOut = ns;
        // The namespace is reported even on a miss. That does no harm, because findInChain reads
        // it only after a hit.
        return table->get(name, ns);
    };
}
auto byMultiname(const Multiname& name)
{
    // The multiname is captured by reference, so this functor must not outlive the caller's
    // Multiname. The uses here all finish within the call that builds it.
    return
        [&name](MultinameHashtable* table, const Namespace** nsOut) { return table->getMulti(name, nsOut); };
}
auto byNameOnly(const String* name)
{
    return
        [name](MultinameHashtable* table, const Namespace** nsOut) { return table->getByName(name, nsOut); };
}

template <class T, class Lookup> auto definitions(Lookup lookup)
{
    // The inner lookup is captured by value because it is a parameter of definitions and is gone
    // once this functor is returned.
    return [lookup](MultinameHashtable* table, const Namespace** nsOut) {
        return definitionOf<T>(lookup(table, nsOut));
    };
}

bool isPlainQualifiedName(const Multiname& name)
{
    // Callers also depend on the name test: they pass name.name() on as the key under which a hit
    // is cached.
    return !name.isAttribute() && !name.isRuntimeName() && !name.isRuntimeNamespace() && name.name()
        && name.namespaceCount() > 0;
}

// The pool form of a script lookup by multiname or by name: the pool's
// cache, the domain chain, the pool's own table. Any answer but none and
// ambiguous is cached under the namespace that matched.
template <class Lookup, class DomainLookup>
MethodInfo* findScriptFromPool(PoolObject* pool, const String* name, Lookup lookup, DomainLookup inDomain)
{
    const Namespace* ns = nullptr;
    // The lookup is used raw, not through definitionOf, so that the mark stays distinct from a
    // miss. In the cache both mean the same: go on to the domain chain and the pool's table, which
    // decide the answer.
    const uint64_t cached = lookup(pool->scriptLookupCache(), &ns);
    if (cached && cached != MultinameHashtable::kAmbiguous)
        return reinterpret_cast<MethodInfo*>(uintptr_t(cached));
    // The domain lookup has already turned ambiguity into null, so the mark tested below can come
    // only from the pool's own table.
    uint64_t found = reinterpret_cast<uintptr_t>(inDomain(&ns));
    if (!found)
        found = lookup(pool->scriptByName(), &ns);
    // The table's mark is exchanged for the pointer-sized one that isAmbiguous tests. This return
    // comes before the caching step, so the mark is never entered as if it were a script.
    if (found == MultinameHashtable::kAmbiguous)
        return reinterpret_cast<MethodInfo*>(DefinitionLookup::kAmbiguous);
    // Here ns is the namespace written by whichever lookup answered last. A miss is not
    // remembered, so a name added to a table later is found by the next call.
    if (found)
        enter(pool->scriptLookupCache(), name, ns, reinterpret_cast<void*>(uintptr_t(found)));
    return reinterpret_cast<MethodInfo*>(uintptr_t(found));
}

Atom pointerAtom(const void* p)
{
    // Script environment tables hold pointers under this tag, as keys and as values. findScriptEnv
    // and registerScriptEnvs must build their keys the same way, or registered environments would
    // not be found.
    return pointerToAtom(p, kNumberKind);
}

} // namespace

// --- Classes ------------------------------------------------------------------------

Traits* DefinitionLookup::findTraitsInDomain(
    Domain* domain, const String* name, const Namespace* ns, bool cache)
{
    return findInChain<Traits>(domain, &Domain::definitionsCache, &Domain::definitions, cache,
        definitions<Traits>(byQualifiedName(name, ns)), name, nullptr);
}

Traits* DefinitionLookup::findTraitsInPool(
    PoolObject* pool, const String* name, const Namespace* ns, bool cache)
{
    // The pool's cache is read even when cache is false; the flag governs only what is written.
    if (Traits* t = definitionOf<Traits>(pool->classLookupCache()->get(name, ns)))
        return t;
    Traits* found = findTraitsInDomain(pool->domain(), name, ns, cache);
    if (!found)
        found = definitionOf<Traits>(pool->classByName()->get(name, ns));
    // The domain walk fills only domain caches, so the pool's own cache is filled here, whether
    // the answer came from the chain or from the pool's table.
    if (found && cache)
        enter(pool->classLookupCache(), name, ns, found);
    return found;
}

Traits* DefinitionLookup::findTraitsInPoolByMultiname(PoolObject* pool, const Multiname& name)
{
    if (!isPlainQualifiedName(name))
        return nullptr;
    Traits* found = nullptr;
    for (uint32_t i = 0; i < name.namespaceCount(); ++i) {
        const Namespace* ns = name.namespaceAt(i);
        if (!ns)
            continue;
        Traits* t = findTraitsInPool(pool, name.name(), ns, true);
        // Only different definitions clash. If namespaces A and C both give T1 and B gives none,
        // the answer is T1; if C gives T2 instead, it is ambiguous. The order of the namespaces
        // therefore does not change the result.
        if (t && found && t != found)
            return reinterpret_cast<Traits*>(kAmbiguous);
        if (t)
            found = t;
    }
    return found;
}

Traits* DefinitionLookup::findTraitsInPoolByName(PoolObject* pool, const String* name)
{
    // This asks neither the cache nor the domain chain, so a type defined only in the domain is
    // not found here.
    return definitionOf<Traits>(pool->classByName()->getByName(name));
}

void DefinitionLookup::addNamedTraitsToDomain(Domain* domain, String* name, Namespace* ns, Traits* traits)
{
    // The first definition of a name and namespace wins, and a later one is dropped without
    // telling the caller. Probing without caching keeps the check free of side effects.
    if (!findTraitsInDomain(domain, name, ns, false))
        domain->definitions()->add(name, ns, reinterpret_cast<uintptr_t>(traits));
}

void DefinitionLookup::addNamedTraitsToPool(PoolObject* pool, String* name, Namespace* ns, Traits* traits)
{
    // The probe covers the domain chain too, so a type the domain already shows is not added to
    // the pool.
    if (!findTraitsInPool(pool, name, ns, false))
        pool->addOwnTraits(name, ns, traits);
}

// --- Scripts ------------------------------------------------------------------------

MethodInfo* DefinitionLookup::findScriptInDomain(
    Domain* domain, const String* name, const Namespace* ns, bool cache)
{
    return findInChain<MethodInfo>(domain, &Domain::scriptsCache, &Domain::scripts, cache,
        definitions<MethodInfo>(byQualifiedName(name, ns)), name, nullptr);
}

MethodInfo* DefinitionLookup::findScriptInDomainByMultiname(
    Domain* domain, const Multiname& name, const Namespace** nsFound)
{
    // On this return, as on any miss, nsFound is left unwritten, so a caller that reads it must
    // set it first.
    if (!isPlainQualifiedName(name))
        return nullptr;
    return findInChain<MethodInfo>(domain, &Domain::scriptsCache, &Domain::scripts, true,
        definitions<MethodInfo>(byMultiname(name)), name.name(), nsFound);
}

MethodInfo* DefinitionLookup::findScriptInDomainByName(
    Domain* domain, const String* name, const Namespace** nsFound)
{
    return findInChain<MethodInfo>(domain, &Domain::scriptsCache, &Domain::scripts, true,
        definitions<MethodInfo>(byNameOnly(name)), name, nsFound);
}

MethodInfo* DefinitionLookup::findScriptInPool(
    PoolObject* pool, const String* name, const Namespace* ns, bool cache)
{
    // The cache is asked by (name, namespace): an entry cached for the same
    // name in another namespace is another definition.
    if (MethodInfo* s = definitionOf<MethodInfo>(pool->scriptLookupCache()->get(name, ns)))
        return s;
    MethodInfo* found = findScriptInDomain(pool->domain(), name, ns, cache);
    if (!found)
        found = definitionOf<MethodInfo>(pool->scriptByName()->get(name, ns));
    if (found && cache)
        enter(pool->scriptLookupCache(), name, ns, found);
    return found;
}

MethodInfo* DefinitionLookup::findScriptInPoolByMultiname(PoolObject* pool, const Multiname& name)
{
    if (!isPlainQualifiedName(name))
        return nullptr;
    return findScriptFromPool(pool, name.name(), byMultiname(name),
        [&](const Namespace** ns) { return findScriptInDomainByMultiname(pool->domain(), name, ns); });
}

MethodInfo* DefinitionLookup::findScriptInPoolByName(PoolObject* pool, const String* name)
{
    return findScriptFromPool(pool, name, byNameOnly(name),
        [&](const Namespace** ns) { return findScriptInDomainByName(pool->domain(), name, ns); });
}

void DefinitionLookup::addNamedScript(PoolObject* pool, String* name, Namespace* ns, MethodInfo* script)
{
    // Private namespaces (a null prefix) stay with the pool that made them.
    Domain* domain = pool->domain();
    // The prefix is read whenever the pool has a domain, so ns must not be null then.
    if (domain && !atomIsNull(ns->prefix())) {
        if (!findScriptInDomain(domain, name, ns, false))
            domain->scripts()->add(name, ns, reinterpret_cast<uintptr_t>(script));
        // This return is taken even when nothing was added: a name the domain already shows must
        // not fall through to the pool's own table.
        return;
    }
    if (!findScriptInPool(pool, name, ns, false))
        pool->scriptByName()->add(name, ns, reinterpret_cast<uintptr_t>(script));
}

void DefinitionLookup::enterPoolNames(PoolObject* pool, Domain* domain)
{
    Domain* own = pool->domain();
    if (!own || !domain)
        return;
    // If the pool's domain is on this chain, lookups from domain already reach its tables. The
    // test also catches domain == own at k = 0, so the loops below never add to the table they are
    // walking.
    for (uint32_t k = 0; k < domain->chainLength(); ++k)
        if (domain->chainAt(k) == own)
            return;
    // Only the pool's own names: the first domain may hold other blocks'.
    const MultinameHashtable* scripts = own->scripts();
    // nextIndex takes 0 to start and answers 0 at the end, so index 0 never stands for an entry.
    for (uint32_t i = scripts->nextIndex(0); i != 0; i = scripts->nextIndex(i)) {
        MethodInfo* script = definitionOf<MethodInfo>(scripts->valueAt(i));
        // definitionOf has already dropped empty and ambiguous values, so script->pool() is read
        // only on a real script.
        if (script && script->pool() == pool) {
            auto* name = const_cast<String*>(scripts->keyAt(i));
            auto* ns = const_cast<Namespace*>(scripts->namespaceAt(i));
            // addNamedScript would not serve here, since it adds to the pool's own domain and not
            // to the one given.
            if (!findScriptInDomain(domain, name, ns, false))
                domain->scripts()->add(name, ns, reinterpret_cast<uintptr_t>(script));
        }
    }
    const MultinameHashtable* classes = own->definitions();
    for (uint32_t i = classes->nextIndex(0); i != 0; i = classes->nextIndex(i)) {
        Traits* traits = definitionOf<Traits>(classes->valueAt(i));
        if (traits && traits->pool() == pool)
            addNamedTraitsToDomain(domain, const_cast<String*>(classes->keyAt(i)),
                const_cast<Namespace*>(classes->namespaceAt(i)), traits);
    }
}

// --- Script environments -------------------------------------------------------------

MethodEnv* DefinitionLookup::findScriptEnv(DomainEnv* env, MethodInfo* script)
{
    // The ambiguous answer is a non-null pointer to no object, so it has to be turned away before
    // script->pool() is read below.
    if (!env || !script || isAmbiguous(script))
        return nullptr;
    const Atom key = pointerAtom(script);
    Atom found = env->scriptEnvs()->get(key);
    if (found != kUndefinedAtom)
        return atomPointer<MethodEnv>(found);
    // The script runs in the nearest ancestor environment of its own
    // domain; remember the answer here.
    const Domain* scriptDomain = script->pool()->domain();
    // The walk starts at 1 because env's own table has just been asked.
    for (uint32_t k = 1; k < env->chainLength(); ++k) {
        DomainEnv* ancestor = env->chainAt(k);
        if (ancestor->domain() != scriptDomain)
            continue;
        found = ancestor->scriptEnvs()->get(key);
        // The search ends at the first ancestor of the script's domain, even if that one has no
        // entry. The miss is not stored, so an environment registered there later will still be
        // found.
        if (found == kUndefinedAtom)
            return nullptr;
        env->scriptEnvs()->add(key, found, nullptr);
        return atomPointer<MethodEnv>(found);
    }
    return nullptr;
}

MethodEnv* DefinitionLookup::findScriptEnvByMultiname(DomainEnv* env, const Multiname& name)
{
    // env is read before findScriptEnv can test it, so it must not be null. Ambiguity within a
    // table has become a miss by now, so this form answers null where the pool form below answers
    // kAmbiguous.
    return findScriptEnv(env, findScriptInDomainByMultiname(env->domain(), name));
}

MethodEnv* DefinitionLookup::findScriptEnvByMultiname(PoolObject* pool, DomainEnv* env, const Multiname& name)
{
    MethodInfo* script = findScriptInPoolByMultiname(pool, name);
    // This test has to come first: findScriptEnv answers null for an ambiguous script, and the
    // caller could no longer tell a clash from a missing name.
    if (isAmbiguous(script))
        return reinterpret_cast<MethodEnv*>(kAmbiguous);
    return findScriptEnv(env, script);
}

MethodEnv* DefinitionLookup::findScriptEnvByName(DomainEnv* env, const String* name)
{
    return findScriptEnv(env, findScriptInDomainByName(env->domain(), name));
}

void DefinitionLookup::registerScriptEnvs(
    PoolObject* pool, DomainEnv* env, MethodEnv* const* scriptEnvs, uint32_t count)
{
    // The scripts that define a name the pool or its domain can see. A
    // native set: it lives only for this call and holds no references.
    std::unordered_set<uint64_t> defining;
    // Raw table values go in, so the set may also hold 0 or the ambiguous mark. Neither matters:
    // null scripts are skipped below before the set is asked, and the mark is no script's address.
    // A script that defines several names appears once.
    auto gather = [&defining](const MultinameHashtable* table) {
        for (uint32_t i = table->nextIndex(0); i != 0; i = table->nextIndex(i))
            defining.insert(table->valueAt(i));
    };
    gather(pool->scriptByName());
    // The domain's table may also name scripts of other pools. They have no effect, because only
    // the environments passed in scriptEnvs are entered.
    if (pool->domain())
        gather(pool->domain()->scripts());
    HeapHashtable* table = env->scriptEnvs();
    // A cached global look-up may now have another answer.
    lookup_epoch::advance();
    for (uint32_t i = 0; i < count; ++i) {
        MethodEnv* scriptEnv = scriptEnvs[i];
        MethodInfo* script = scriptEnv ? scriptEnv->method() : nullptr;
        // Null entries in scriptEnvs are allowed and skipped, as are scripts that define no
        // visible name; findScriptEnv will not find the latter through this call.
        if (!script || !defining.count(reinterpret_cast<uintptr_t>(script)))
            continue;
        const Atom key = pointerAtom(script);
        // An entry already present stays, including one that findScriptEnv copied down from an
        // ancestor, so registering the same script twice keeps the first environment.
        if (!table->contains(key))
            table->add(key, pointerAtom(scriptEnv), nullptr);
    }
}

} // namespace tvmplus
