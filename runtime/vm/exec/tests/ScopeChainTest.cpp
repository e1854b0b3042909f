// Scope type chains and scope chains: the creation forms, equality, copies
// for another VTable, and the per-environment closure cache and activation.
#include <gtest/gtest.h>

#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/WeakKeyHashtable.h"
#include "runtime/vm/exec/tests/EnvFixture.h"

namespace tvmplus {
namespace {

// Builds type chains and the scope chains that hold values for them, and checks their sizes,
// entries, equality and copies, then the two things a MethodEnv makes on demand. The class adds
// nothing to EnvFixture: each test calls load() first for the traits, and makeScript() as well
// when it needs scriptScope, scriptTypes or global. Most checks compare pointers, because a
// request that changes nothing must return the same object rather than an equal one.
class ScopeChainTest : public EnvFixture { };

TEST_F(ScopeChainTest, TypeChainFormsAgree)
{
    load();
    Traits* a = instanceTraits(kClassObject);
    Traits* b = instanceTraits(kClassBase);
    Traits* c = instanceTraits(kClassDerived);
    Traits* own = classTraits(kClassBase);

    // With no outer chain and no entries of its own, this holds just the appended Traits a, which
    // becomes entry 0 of the chain built on it.
    const ScopeTraitsChain* outer = ScopeTraitsChain::create(gc(), own, nullptr, nullptr, 0, a, nullptr);
    Traits* const types[] = { b, c };
    // Outer entries, the given ones (the last a with-scope), the appended
    // Traits counted, the own-object Traits not.
    const ScopeTraitsChain* chain = ScopeTraitsChain::fromTraitsArray(gc(), own, outer, types, 2, 1, a, own);
    // One outer entry, two given and one appended make 4; the own-object Traits is stored after
    // them and raises only fullSize, to 5.
    ASSERT_EQ(chain->size(), 4u);
    ASSERT_EQ(chain->fullSize(), 5u);
    const Traits* expected[] = { a, b, c, a, own };
    const bool with[] = { false, false, true, false, false };
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(chain->entryTraits(i), expected[i]) << i;
        EXPECT_EQ(chain->isWithScope(i), with[i]) << i;
    }

    // create takes the with-scope mark per entry, as a tag set in the pointer's own bits, where
    // fromTraitsArray takes a count of trailing with-scopes. Tagging c here matches the count of 1
    // above, so both forms must give equal chains.
    const uintptr_t entries[] = { reinterpret_cast<uintptr_t>(b),
        reinterpret_cast<uintptr_t>(c) | ScopeTraitsChain::kWithScopeTag };
    EXPECT_TRUE(
        ScopeTraitsChain::equals(chain, ScopeTraitsChain::create(gc(), own, outer, entries, 2, a, own)));
    // The counted entries are the same in this chain; only the own-object Traits is absent, and
    // that alone must make the two unequal.
    EXPECT_FALSE(
        ScopeTraitsChain::equals(chain, ScopeTraitsChain::create(gc(), own, outer, entries, 2, a, nullptr)));
    EXPECT_FALSE(
        ScopeTraitsChain::equals(chain, ScopeTraitsChain::create(gc(), own, outer, entries, 1, a, own)));
    // The entries are unchanged here, so this shows that equality also looks at the Traits that
    // owns the chain.
    EXPECT_FALSE(ScopeTraitsChain::equals(chain, chain->cloneWithTraits(gc(), b)));
    EXPECT_EQ(chain->cloneWithTraits(gc(), own), chain);
    EXPECT_EQ(chain->cloneWithTraits(gc(), b)->traits(), b);

    // The list ends at the null, and its last Traits is taken as the own-object one: a and b are
    // counted, while own is found at index 2, just past size().
    Traits* const list[] = { a, b, own, nullptr };
    const ScopeTraitsChain* fromList = ScopeTraitsChain::fromList(gc(), own, list);
    EXPECT_EQ(fromList->size(), 2u);
    EXPECT_EQ(fromList->fullSize(), 3u);
    EXPECT_EQ(fromList->entryTraits(2), own);

    // More entries than fit the native stack.
    std::vector<Traits*> many(300, b);
    const ScopeTraitsChain* deep
        = ScopeTraitsChain::fromTraitsArray(gc(), own, nullptr, many.data(), 300, 0, nullptr, nullptr);
    EXPECT_EQ(deep->size(), 300u);
    EXPECT_EQ(deep->entryTraits(299), b);
}

TEST_F(ScopeChainTest, CopyForAnotherVTableKeepsValuesAndReownsTypes)
{
    load();
    makeScript();
    // Asking for the VTable it already has returns the chain itself, without a copy.
    EXPECT_EQ(scriptScope->cloneWithNewVTable(gc(), scriptScope->vtable(), poolEnv), scriptScope);

    Traits* base = instanceTraits(kClassBase);
    VTable* other = VTable::create(gc(), base, nullptr, nullptr);
    ScopeChain* copy = scriptScope->cloneWithNewVTable(gc(), other, poolEnv);
    ASSERT_NE(copy, scriptScope);
    EXPECT_EQ(copy->vtable(), other);
    EXPECT_EQ(copy->scopeTraits()->traits(), base);
    // The type chain must be re-owned along with the VTable, and by the same rule as
    // cloneWithTraits, so the two results are compared as a whole.
    EXPECT_TRUE(ScopeTraitsChain::equals(copy->scopeTraits(), scriptTypes->cloneWithTraits(gc(), base)));
    ASSERT_EQ(copy->getSize(), 1u);
    EXPECT_EQ(copy->getScope(0), atomOf(global));

    // Creation copies the outer chain's values in front.
    const ScopeTraitsChain* twoLevels
        = ScopeTraitsChain::create(gc(), base, scriptTypes, nullptr, 0, base, nullptr);
    ScopeChain* inner
        = ScopeChain::create(gc(), other, poolEnv, twoLevels, scriptScope, core()->publicNamespace());
    EXPECT_EQ(inner->getScope(0), atomOf(global));
    EXPECT_EQ(inner->defaultXmlNamespace(), core()->publicNamespace());

    ScopeChain* script = ScopeChain::createScriptScope(gc(), scriptTypes, scriptScope->vtable(), poolEnv);
    EXPECT_EQ(script->getSize(), 1u);
    EXPECT_EQ(script->getScope(0), kNullAtom); // filled by the caller
    EXPECT_EQ(script->defaultXmlNamespace(), core()->publicNamespace());
}

TEST_F(ScopeChainTest, ClosureCacheAndActivationShareOneWord)
{
    load();
    makeScript();
    // The closure cache first, then the activation joins it, and both stay.
    MethodEnv* env = MethodEnv::create(gc(), method(kMethodScriptInit), scriptScope);
    WeakKeyHashtable* cache = env->closureCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(env->closureCache(), cache);
    EXPECT_EQ(env->getActivationVTable(), nullptr); // the method needs no activation

    MethodInfo* stop = method(kMethodStop);
    // Both the flag and the activation's type chain are set before an environment for the method
    // is asked for its activation VTable.
    stop->setFlag(MethodInfo::kNeedActivation);
    Traits* activation = Traits::newTraits(gc(), pool, nullptr, 32, 0, nullptr, TraitsKind::Activation);
    stop->setActivationScope(
        ScopeTraitsChain::create(gc(), activation, scriptTypes, nullptr, 0, nullptr, nullptr));
    VTable* baseVTable = resolvedVTable(instanceTraits(kClassBase), nullptr);
    MethodEnv* stopEnv = nullptr;
    // Slots of the method table can be empty, so each is tested before its method is compared.
    for (uint32_t i = 0; i < baseVTable->methodCount(); ++i)
        if (baseVTable->methodEnv(i) && baseVTable->methodEnv(i)->method() == stop)
            stopEnv = baseVTable->methodEnv(i);
    ASSERT_NE(stopEnv, nullptr);

    // The cache is requested before the activation VTable and compared again afterwards: since
    // both share one word, adding the second must neither lose nor replace the first.
    WeakKeyHashtable* stopCache = stopEnv->closureCache();
    VTable* activationVTable = stopEnv->getActivationVTable();
    ASSERT_NE(activationVTable, nullptr);
    EXPECT_EQ(activationVTable->traits(), activation);
    EXPECT_EQ(stopEnv->getActivationVTable(), activationVTable);
    EXPECT_EQ(stopEnv->closureCache(), stopCache);
    // The new object must use the cached VTable rather than a fresh one, and it has no delegate.
    FixtureObject* object = fixtureOf(stopEnv->newActivation());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->vtable, activationVTable);
    EXPECT_EQ(object->delegate, nullptr);
}

} // namespace
} // namespace tvmplus
