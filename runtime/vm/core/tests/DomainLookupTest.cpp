// runtime/vm/core/tests/DomainLookupTest.cpp: class and script definitions
// along a domain chain and from pools, with the caches they fill.
#include "runtime/vm/core/tests/DomainFixture.h"

#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/NamespaceSet.h"

namespace tvmplus {
namespace {

// Where a name is defined, where it is looked up from, which definition
// answers and whose caches hold it afterwards.
struct ChainCase {
    // Serves both as the label of a failing row and as the name looked up, so it must differ from
    // row to row: the rows share one set of domains and would otherwise find each other's
    // definitions.
    const char* name;
    // Indices into the fixture's domains: 0 is the root, 1 the middle one, 2 the leaf.
    std::vector<int> definedIn;
    int from;
    int answer; // the domain whose definition answers, -1 none
    std::vector<int> cachedIn;
};

// Ancestors are asked before the requester itself, the root first, and an answer is cached in the
// answering domain and in the requester. The first row defines the name in 1 and 2 and asks from
// 2: domain 1 answers although 2 has a definition of its own, and both caches receive 1's class.
// When 0 answers a request from 2, the middle domain gets no entry. A failed lookup leaves none
// anywhere.
const ChainCase kChainCases[] = {
    { "an ancestor's definition wins", { 1, 2 }, 2, 1, { 1, 2 } },
    { "root only, from the grandchild", { 0 }, 2, 0, { 0, 2 } },
    { "root only, from the middle", { 0 }, 1, 0, { 0, 1 } },
    { "own definition", { 2 }, 2, 2, { 2 } },
    { "a child's is not seen from its parent", { 2 }, 1, -1, {} },
    { "defined everywhere: the root's", { 0, 1, 2 }, 2, 0, { 0, 2 } },
};

class DomainLookupTest : public DomainFixture { };

TEST_F(DomainLookupTest, ClassesResolveParentFirstAndCacheInTheRequester)
{
    for (const ChainCase& c : kChainCases) {
        SCOPED_TRACE(c.name);
        String* n = name(c.name);
        Traits* defs[3] = {};
        for (int d : c.definedIn) {
            // A separate class per defining domain lets the pointer comparison tell which domain
            // answered.
            defs[d] = newClass();
            domains[d]->definitions()->add(n, publicNs, reinterpret_cast<uintptr_t>(defs[d]));
        }
        Traits* expected = c.answer < 0 ? nullptr : defs[c.answer];
        // Without caching: the same answer, nothing remembered.
        EXPECT_EQ(DefinitionLookup::findTraitsInDomain(domains[c.from], n, publicNs, false), expected);
        // Has to run before the caching lookup below, which fills these caches. Zero means that
        // there is no entry.
        for (Domain* d : domains)
            EXPECT_EQ(d->definitionsCache()->get(n, publicNs), 0u);
        EXPECT_EQ(DefinitionLookup::findTraitsInDomain(domains[c.from], n, publicNs, true), expected);
        for (int d = 0; d < 3; ++d) {
            const bool cached = std::find(c.cachedIn.begin(), c.cachedIn.end(), d) != c.cachedIn.end();
            // In the row without an answer, expected is null and the && stops before holds is
            // asked about a null class; the result is false, which agrees with the empty cachedIn.
            EXPECT_EQ(expected && holds(domains[d]->definitionsCache(), n, publicNs, expected), cached)
                << "domain " << d;
        }
        // The second lookup answers from the cache, the same way.
        EXPECT_EQ(DefinitionLookup::findTraitsInDomain(domains[c.from], n, publicNs, true), expected);
    }
}

// The same two passes serve scripts.
TEST_F(DomainLookupTest, ScriptsResolveParentFirstAndCacheInTheRequester)
{
    // One pool owns the scripts of all rows. The scripts table an entry is added to decides which
    // domain answers, not the pool's domain: in the "own definition" row the script belongs to
    // this root pool, yet it is found and cached in domain 2 alone.
    PoolObject* pool = newPool(domains[kRoot]);
    for (const ChainCase& c : kChainCases) {
        SCOPED_TRACE(c.name);
        String* n = name(c.name);
        MethodInfo* defs[3] = {};
        for (int d : c.definedIn) {
            defs[d] = newScript(pool);
            domains[d]->scripts()->add(n, publicNs, reinterpret_cast<uintptr_t>(defs[d]));
        }
        MethodInfo* expected = c.answer < 0 ? nullptr : defs[c.answer];
        EXPECT_EQ(DefinitionLookup::findScriptInDomain(domains[c.from], n, publicNs, true), expected);
        for (int d = 0; d < 3; ++d) {
            const bool cached = std::find(c.cachedIn.begin(), c.cachedIn.end(), d) != c.cachedIn.end();
            EXPECT_EQ(expected && holds(domains[d]->scriptsCache(), n, publicNs, expected), cached)
                << "domain " << d;
        }
    }
}

// A hit in an ancestor's cache is copied to the requester's.
TEST_F(DomainLookupTest, AncestorCacheHitIsCopiedToTheRequester)
{
    String* n = name("Shared");
    Traits* t = newClass();
    domains[kRoot]->definitions()->add(n, publicNs, reinterpret_cast<uintptr_t>(t));
    // Leaves the class in the caches of the root and the middle domain, so that the leaf's lookup
    // below has an ancestor's cache entry to meet.
    ASSERT_EQ(DefinitionLookup::findTraitsInDomain(domains[kMiddle], n, publicNs, true), t);
    ASSERT_TRUE(holds(domains[kMiddle]->definitionsCache(), n, publicNs, t));
    EXPECT_EQ(DefinitionLookup::findTraitsInDomain(domains[kLeaf], n, publicNs, true), t);
    EXPECT_TRUE(holds(domains[kLeaf]->definitionsCache(), n, publicNs, t));
}

TEST_F(DomainLookupTest, PoolSeesItsDomainChainBeforeItsOwnTypes)
{
    PoolObject* pool = newPool(domains[kLeaf]);
    String* shadowed = name("Shadowed");
    String* own = name("Own");
    Traits* rootType = newClass();
    Traits* poolType = newClass();
    Traits* ownType = newClass();
    domains[kRoot]->definitions()->add(shadowed, publicNs, reinterpret_cast<uintptr_t>(rootType));
    // Written straight into the pool's table, so the same name and namespace exist both here and
    // in the root. Getting rootType back below shows that the domain chain is asked first, even
    // for a definition two levels up.
    pool->classByName()->add(shadowed, publicNs, reinterpret_cast<uintptr_t>(poolType));
    DefinitionLookup::addNamedTraitsToPool(pool, own, publicNs, ownType);
    // Adding a name the domain already answers changes nothing.
    DefinitionLookup::addNamedTraitsToPool(pool, shadowed, otherNs, ownType);
    DefinitionLookup::addNamedTraitsToPool(pool, name("Again"), publicNs, ownType);

    EXPECT_EQ(DefinitionLookup::findTraitsInPool(pool, shadowed, publicNs, true), rootType);
    EXPECT_EQ(DefinitionLookup::findTraitsInPool(pool, own, publicNs, true), ownType);
    // The pool's cache takes answers from both sources, the domain chain and the pool's own table.
    EXPECT_TRUE(holds(pool->classLookupCache(), shadowed, publicNs, rootType));
    EXPECT_TRUE(holds(pool->classLookupCache(), own, publicNs, ownType));
    EXPECT_EQ(DefinitionLookup::findTraitsInPoolByName(pool, own), ownType);

    // A namespace set: one member answering is the answer, two answering
    // differently is ambiguous.
    NamespaceSet* both = NamespaceSet::create(gc(), 2);
    both->setMember(0, publicNs);
    both->setMember(1, otherNs);
    keep(both);
    // own is defined under publicNs alone. The otherNs member finds nothing, and a member without
    // an answer does not make the result ambiguous.
    EXPECT_EQ(DefinitionLookup::findTraitsInPoolByMultiname(pool, Multiname(both, own)), ownType);
    // publicNs leads to rootType through the domain chain, otherNs to ownType, which was added to
    // the pool under that namespace above. The result has the same type as a found class, so a
    // caller must ask isAmbiguous before using it.
    EXPECT_TRUE(DefinitionLookup::isAmbiguous(
        DefinitionLookup::findTraitsInPoolByMultiname(pool, Multiname(both, shadowed))));
    EXPECT_EQ(
        DefinitionLookup::findTraitsInPoolByMultiname(pool, Multiname(publicNs, name("Missing"))), nullptr);
}

TEST_F(DomainLookupTest, PrivateScriptsStayWithTheirPool)
{
    // definer and neighbour share the middle domain and child sits one level below it, which gives
    // three positions to check visibility from.
    PoolObject* definer = newPool(domains[kMiddle]);
    PoolObject* neighbour = newPool(domains[kMiddle]);
    PoolObject* child = newPool(domains[kLeaf]);
    String* hidden = name("hidden");
    String* shown = name("shown");
    MethodInfo* script = newScript(definer);
    // One script goes in under two names, and the namespace decides who can see it: the public
    // name reaches the middle domain's scripts table, the private one does not and is found
    // through definer alone.
    DefinitionLookup::addNamedScript(definer, hidden, privateNs, script);
    DefinitionLookup::addNamedScript(definer, shown, publicNs, script);

    EXPECT_EQ(DefinitionLookup::findScriptInPool(definer, hidden, privateNs, true), script);
    EXPECT_EQ(DefinitionLookup::findScriptInPool(neighbour, hidden, privateNs, true), nullptr);
    EXPECT_EQ(DefinitionLookup::findScriptInPool(neighbour, shown, publicNs, true), script);
    EXPECT_EQ(DefinitionLookup::findScriptInPool(child, shown, publicNs, true), script);
    EXPECT_TRUE(holds(domains[kMiddle]->scripts(), shown, publicNs, script));
    EXPECT_EQ(domains[kMiddle]->scripts()->get(hidden, privateNs), 0u);

    // By multiname and by name, from a pool: found through the domain and
    // cached under the namespace that matched.
    NamespaceSet* set = NamespaceSet::create(gc(), 2);
    set->setMember(0, otherNs);
    set->setMember(1, publicNs);
    keep(set);
    // otherNs comes first in the set but has no entry for shown, so publicNs supplies the answer,
    // and it is the namespace the cache entries carry.
    EXPECT_EQ(DefinitionLookup::findScriptInPoolByMultiname(child, Multiname(set, shown)), script);
    EXPECT_TRUE(holds(domains[kLeaf]->scriptsCache(), shown, publicNs, script));
    EXPECT_TRUE(holds(child->scriptLookupCache(), shown, publicNs, script));
    // A lookup by name alone does reach a private script, but from the pool that defines it; the
    // same call on neighbour below gives null.
    EXPECT_EQ(DefinitionLookup::findScriptInPoolByName(definer, hidden), script);
    EXPECT_TRUE(holds(definer->scriptLookupCache(), hidden, privateNs, script));
    EXPECT_EQ(DefinitionLookup::findScriptInPoolByName(neighbour, hidden), nullptr);
}

// A cached script of one namespace does not answer for the same name in
// another.
TEST_F(DomainLookupTest, PoolScriptCacheKeepsNamespacesApart)
{
    PoolObject* pool = newPool(domains[kLeaf]);
    String* n = name("twice");
    MethodInfo* inPublic = newScript(pool);
    MethodInfo* inOther = newScript(pool);
    DefinitionLookup::addNamedScript(pool, n, publicNs, inPublic);
    DefinitionLookup::addNamedScript(pool, n, otherNs, inOther);
    // The order matters: this lookup leaves the name cached under publicNs, so the next one would
    // return inPublic if the cache compared names alone.
    EXPECT_EQ(DefinitionLookup::findScriptInPool(pool, n, publicNs, true), inPublic);
    EXPECT_EQ(DefinitionLookup::findScriptInPool(pool, n, otherNs, true), inOther);
}

TEST_F(DomainLookupTest, ScriptEnvironmentsComeFromTheScriptsOwnDomain)
{
    PoolObject* rootPool = newPool(domains[kRoot]);
    MethodInfo* rootScript = newScript(rootPool);
    MethodInfo* silentScript = newScript(rootPool); // defines nothing
    DefinitionLookup::addNamedScript(rootPool, name("g"), publicNs, rootScript);

    DomainEnv* rootEnv = newEnv(domains[kRoot], nullptr);
    DomainEnv* middleEnv = newEnv(domains[kMiddle], rootEnv);
    DomainEnv* leafEnv = newEnv(domains[kLeaf], middleEnv);
    MethodEnv* rootScriptEnv = newScriptEnv(rootScript);
    // silentScript gets an environment and is passed along too, but it was never added under a
    // name, so the lookup after registration finds nothing for it.
    MethodEnv* envs[] = { rootScriptEnv, newScriptEnv(silentScript) };
    DefinitionLookup::registerScriptEnvs(rootPool, rootEnv, envs, 2);
    EXPECT_EQ(DefinitionLookup::findScriptEnv(rootEnv, silentScript), nullptr);

    // A second registration keeps the first environment.
    MethodEnv* late[] = { newScriptEnv(rootScript) };
    // late holds a different environment for the same script, so the pointer comparison below
    // tells which registration won.
    DefinitionLookup::registerScriptEnvs(rootPool, rootEnv, late, 1);
    EXPECT_EQ(DefinitionLookup::findScriptEnv(rootEnv, rootScript), rootScriptEnv);

    // From the leaf: taken from the root environment, then kept in the leaf's.
    const Atom key = pointerToAtom(rootScript, kNumberKind);
    EXPECT_FALSE(leafEnv->scriptEnvs()->contains(key));
    EXPECT_EQ(DefinitionLookup::findScriptEnvByName(leafEnv, name("g")), rootScriptEnv);
    EXPECT_TRUE(leafEnv->scriptEnvs()->contains(key));
    // As with the definition caches, the level between the answer and the requester gets no entry.
    EXPECT_FALSE(middleEnv->scriptEnvs()->contains(key));
    EXPECT_EQ(
        DefinitionLookup::findScriptEnvByMultiname(leafEnv, Multiname(publicNs, name("g"))), rootScriptEnv);
    EXPECT_EQ(DefinitionLookup::findScriptEnvByMultiname(rootPool, leafEnv, Multiname(publicNs, name("g"))),
        rootScriptEnv);
    EXPECT_EQ(DefinitionLookup::findScriptEnvByName(leafEnv, name("none")), nullptr);

    // An environment chain without the script's domain has none.
    DomainEnv* stray = newEnv(domains[kLeaf], nullptr);
    // stray stands for the same leaf domain as leafEnv, but it has no parent environment. The
    // search follows the environments' links, so the domain's own link towards the root does not
    // help.
    EXPECT_EQ(DefinitionLookup::findScriptEnv(stray, rootScript), nullptr);
}

// One class object per type object, held weakly: a class nobody else
// holds is gone after a collection.
TEST_F(DomainLookupTest, ParameterizedTypesAreRememberedWeakly)
{
    Domain* domain = domains[kRoot];
    DomainTestObject* type = newObject();
    DomainTestObject* other = newObject();
    DomainTestObject* vectorClass = newObject();
    // type and other are held by a count and by keep. vectorClass gets neither, so that the
    // collection can take it.
    for (DomainTestObject* held : { type, other })
        held->incrementRef(); // the test's counted references
    keep(type);
    keep(other);

    domain->setParameterizedType(type, vectorClass);
    domain->setParameterizedType(other, nullptr);
    // A null type is accepted but not remembered: asking for it below gives null, not vectorClass.
    domain->setParameterizedType(nullptr, vectorClass);
    EXPECT_EQ(domain->getParameterizedType(type), vectorClass);
    EXPECT_EQ(domain->getParameterizedType(other), nullptr);
    EXPECT_EQ(domain->getParameterizedType(nullptr), nullptr);

    collect();
    // type itself is still held here, so the null comes from its class object having gone, not
    // from a lost key.
    EXPECT_EQ(domain->getParameterizedType(type), nullptr);
    for (DomainTestObject* held : { type, other })
        held->decrementRef();
}

} // namespace
} // namespace tvmplus
