// runtime/vm/core/DefinitionLookup.cpp
#include "runtime/vm/core/DefinitionLookup.h"

#include "runtime/vm/core/Domain.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/MultinameHashtable.h"
#include "runtime/vm/core/PoolObject.h"

namespace tvmplus {

namespace {

Traits* traitsOf(uint64_t value)
{
    return value == MultinameHashtable::kAmbiguous ? nullptr : reinterpret_cast<Traits*>(uintptr_t(value));
}

} // namespace

Traits* DefinitionLookup::findTraitsInDomain(const Domain* domain, const String* name, const Namespace* ns)
{
    if (!domain)
        return nullptr;
    for (uint32_t k = domain->chainLength(); k-- > 0;) {
        if (Traits* t = traitsOf(domain->chainAt(k)->definitions()->get(name, ns)))
            return t;
    }
    return nullptr;
}

Traits* DefinitionLookup::findTraitsInPool(const PoolObject* pool, const String* name, const Namespace* ns)
{
    if (Traits* t = findTraitsInDomain(pool->domain(), name, ns))
        return t;
    return pool->ownTraits(name, ns);
}

Traits* DefinitionLookup::findTraitsInPoolByMultiname(const PoolObject* pool, const Multiname& name)
{
    if (name.isAttribute() || name.isRuntimeName() || name.isRuntimeNamespace() || !name.name())
        return nullptr;
    Traits* found = nullptr;
    for (uint32_t i = 0; i < name.namespaceCount(); ++i) {
        const Namespace* ns = name.namespaceAt(i);
        if (!ns)
            continue;
        Traits* t = findTraitsInPool(pool, name.name(), ns);
        if (t && found && t != found)
            return reinterpret_cast<Traits*>(kAmbiguous);
        if (t)
            found = t;
    }
    return found;
}

void DefinitionLookup::addNamedTraitsToDomain(Domain* domain, String* name, Namespace* ns, Traits* traits)
{
    if (!findTraitsInDomain(domain, name, ns))
        domain->definitions()->add(name, ns, reinterpret_cast<uintptr_t>(traits));
}

void DefinitionLookup::addNamedTraitsToPool(PoolObject* pool, String* name, Namespace* ns, Traits* traits)
{
    if (!findTraitsInPool(pool, name, ns))
        pool->addOwnTraits(name, ns, traits);
}

} // namespace tvmplus
