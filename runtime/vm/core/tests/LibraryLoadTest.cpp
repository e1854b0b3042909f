// runtime/vm/core/tests/LibraryLoadTest.cpp: the builtin library block
// loaded into a root domain, its definitions seen from a child domain.
#include "runtime/vm/core/tests/DomainFixture.h"

#if defined(VH_HAVE_BUILTIN_LIBRARY)
#include "gen/builtin/BuiltinBlock.h"
#include "runtime/vm/exec/BlockBindings.h"

namespace tvmplus {
namespace {

class LibraryLoadTest : public DomainFixture {
protected:
    PoolObject* load(Domain* domain)
    {
        BlockBindings bindings(&builtinlib::descriptor, builtinlib::nativeMethods, builtinlib::nativeClasses);
        PoolObject* pool = bindings.parseAndInit(core(), domain);
        keep(pool);
        return pool;
    }
};

TEST_F(LibraryLoadTest, LibraryDefinitionsEnterTheDomainAndResolveFromItsChildren)
{
    PoolObject* pool = load(domains[kRoot]);
    ASSERT_EQ(pool->domain(), domains[kRoot]);
    ASSERT_EQ(pool->scriptCount(), builtinlib::kScriptCount);
    // The entry script is the last.
    MethodInfo* entry = nullptr;
    for (uint32_t i = 0; i < pool->methodCount() && !entry; ++i) {
        MethodInfo* m = pool->getMethodInfo(i);
        if (m->declaringTraits() == pool->getScriptTraits(pool->scriptCount() - 1))
            entry = m->hasFlag(MethodInfo::kInitializer) ? m : nullptr;
    }
    ASSERT_NE(entry, nullptr);

    // The entry script defines the global functions and the core classes;
    // other scripts of the library define the other classes.
    const std::pair<const char*, bool> globals[]
        = { { "isNaN", true }, { "parseInt", true }, { "Object", true }, { "Error", false } };
    for (const auto& [global, byEntry] : globals) {
        SCOPED_TRACE(global);
        const Namespace* ns = nullptr;
        MethodInfo* script = DefinitionLookup::findScriptInDomainByName(domains[kLeaf], name(global), &ns);
        ASSERT_NE(script, nullptr);
        ASSERT_NE(ns, nullptr);
        EXPECT_EQ(script == entry, byEntry);
        EXPECT_EQ(script->pool(), pool);
        EXPECT_TRUE(script->hasFlag(MethodInfo::kInitializer));
        EXPECT_TRUE(holds(domains[kLeaf]->scriptsCache(), name(global), ns, script));
        EXPECT_TRUE(holds(domains[kRoot]->scripts(), name(global), ns, script));
    }
    // Classes enter the definitions, functions do not.
    const Namespace* ns = nullptr;
    const uint64_t error = domains[kRoot]->definitions()->getByName(name("Error"), &ns);
    ASSERT_NE(error, 0u);
    EXPECT_EQ(DefinitionLookup::findTraitsInDomain(domains[kLeaf], name("Error"), ns, true),
        reinterpret_cast<Traits*>(uintptr_t(error)));
    EXPECT_EQ(domains[kRoot]->definitions()->getByName(name("isNaN")), 0u);
    // A child block defining the same class cannot replace it.
    DefinitionLookup::addNamedTraitsToDomain(
        domains[kLeaf], name("Error"), const_cast<Namespace*>(ns), newClass());
    EXPECT_EQ(domains[kLeaf]->definitions()->get(name("Error"), ns), 0u);
}

} // namespace
} // namespace tvmplus
#endif
