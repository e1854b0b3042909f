// runtime/vm/exec/tests/ScriptLoadingTest.cpp: the builtin pool, toplevel
// set-up by the verify switches, blocks loaded through stubs and
// descriptors, the script order, dependencies and the scripts' globals.
#include "runtime/vm/exec/tests/LoadingFixture.h"

namespace tvmplus::loading_test {
namespace {

// The error a load raised: its number, 0 when nothing was raised.
template <typename Fn> int32_t errorOf(Fn&& fn)
{
    // Only BuiltinErrorThrown becomes a number. An exception of another type passes through and
    // fails the calling test, so a result of 0 means that fn returned normally.
    try {
        fn();
    } catch (const BuiltinErrorThrown& e) {
        return e.errorId;
    }
    return 0;
}

// Both helpers enter through handleActionBlock and return the entry script's method environment.
// They differ only in how the block is named: load hands over the descriptor with its own bytes,
// loadStub only the stub's bytes.
class ScriptLoadingTest : public LoadingFixture {
protected:
    MethodEnv* load(CompiledBlockDescriptor* d, Toplevel* toplevel, DomainEnv* env)
    {
        // The bindings live on the stack and end with this call; what outlasts the load hangs on
        // the descriptor, which the tests therefore hold in statics.
        BlockBindings bindings(d);
        MethodEnv* entry = core()->handleActionBlock(
            d->block, size_t(d->blockLength), toplevel, env, &bindings, nullptr, 0);
        keep(entry);
        return entry;
    }
    // With null bindings the core has only the bytes to go by, so the descriptor must already be
    // in an installed block table. Otherwise the load raises 1107, as the stub test shows.
    MethodEnv* loadStub(const std::vector<uint8_t>& stub, Toplevel* toplevel, DomainEnv* env)
    {
        MethodEnv* entry
            = core()->handleActionBlock(stub.data(), stub.size(), toplevel, env, nullptr, nullptr, 0);
        keep(entry);
        return entry;
    }
};

TEST_F(ScriptLoadingTest, BuiltinPoolMarksEveryMethodAndInitialiserBuiltin)
{
    core()->initBuiltinPool(0, libraryRecord);
    PoolObject* pool = core()->builtinPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->domain(), core()->builtinDomain());
    EXPECT_EQ(core()->currentCompatibilityFlags(), TvmCore::compatibilityBitsForVersion(34));
    for (uint32_t i = 0; i < pool->methodCount(); ++i)
        EXPECT_TRUE(pool->getMethodInfo(i)->hasFlag(MethodInfo::kBuiltin))
            << methodText(pool->getMethodInfo(i));
    // Initialisers are reached here through the class and script traits, so these loops also check
    // that the traits lead to flagged methods, not just that the pool's method list holds them.
    for (uint32_t i = 0; i < pool->classCount(); ++i)
        EXPECT_TRUE(pool->getClassTraits(i)->init()->hasFlag(MethodInfo::kBuiltin));
    for (uint32_t i = 0; i < pool->scriptCount(); ++i)
        EXPECT_TRUE(pool->getScriptTraits(i)->init()->hasFlag(MethodInfo::kBuiltin));
    // A registered library is what the host's form binds.
    registerBuiltinLibrary(&libraryRecord);
    EXPECT_EQ(registeredBuiltinLibrary(), &libraryRecord);
    // The registration is made through a free function and not through the core, so it is taken
    // back here and later tests do not find this library bound.
    registerBuiltinLibrary(nullptr);
}

TEST_F(ScriptLoadingTest, ToplevelRunsInitialisersAsTheVerifySwitchesSay)
{
    // The library's entry script is script 1, its helper script 0.
    struct Case {
        bool verifyAll;
        bool verifyOnly;
        Events expected;
    };
    // With both switches off, the entry script is made and run before the helper is even made.
    // With verifyAll, both scripts are made and the notification sent before the first initialiser
    // runs. verifyOnly by itself stops after the notification, but together with verifyAll the
    // initialisers still run, so rows two and four expect the same list.
    const Case cases[] = {
        { false, false,
            { "made script 1", "invoke Object$cinit", "invoke test.pkg::Class$cinit", "made script 0",
                "invoke global$init", "class 17", "notify" } },
        { true, false,
            { "made script 1", "made script 0", "notify", "invoke Object$cinit",
                "invoke test.pkg::Class$cinit", "invoke global$init" } },
        { false, true, { "made script 1", "made script 0", "notify" } },
        { true, true,
            { "made script 1", "made script 0", "notify", "invoke Object$cinit",
                "invoke test.pkg::Class$cinit", "invoke global$init" } },
    };
    // The pool is set up once and shared by the four toplevels; only the switches change between
    // them.
    core()->initBuiltinPool(0, libraryRecord);
    // Every toplevel of the core is set up anew, with the switches of the
    // moment.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "verifyAll " << c.verifyAll << " verifyOnly " << c.verifyOnly);
        core()->config().verifyAll = c.verifyAll;
        core()->config().verifyOnly = c.verifyOnly;
        // Events pile up across set-ups, so without this the second case would also compare the
        // first one's list.
        events.clear();
        Toplevel* toplevel = core()->initToplevel(factory);
        ASSERT_NE(toplevel, nullptr);
        keep(toplevel);
        EXPECT_EQ(events, c.expected);
    }
}

TEST_F(ScriptLoadingTest, ToplevelHasObjectAndClassAndTheBuiltinScriptsGlobals)
{
    // The list checked at the end of this test holds only the helper's run, so the events of the
    // set-up itself must not be in it when this returns.
    Toplevel* toplevel = setUpToplevel();
    DomainEnv* env = factory.domainEnv;
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->toplevel(), toplevel);
    EXPECT_EQ(env->domain(), core()->builtinDomain());
    EXPECT_EQ(core()->lastBuiltinPoolEnv->pool(), core()->builtinPool());

    // Object and Class, Class's prototype delegating to Object's.
    auto* objectClass = fixtureOf(reinterpret_cast<ScriptObject*>(toplevel->builtinClass(0)));
    auto* classClass = fixtureOf(reinterpret_cast<ScriptObject*>(toplevel->builtinClass(1)));
    ASSERT_NE(objectClass, nullptr);
    ASSERT_NE(classClass, nullptr);
    // A class object's own vtable describes the class; its ivtable describes the instances. That
    // is why the instance types, objectTraits and classTraits, are compared through ivtable.
    EXPECT_EQ(objectClass->vtable->ivtable()->traits(), core()->objectTraits());
    EXPECT_EQ(classClass->vtable->ivtable()->traits(), core()->classTraits());
    EXPECT_EQ(classClass->prototype->delegate, objectClass->prototype);
    EXPECT_EQ(objectClass->prototype->hidden["constructor"], atomOf(objectClass));

    // The entry script ran with its global; the other builtin script is
    // registered and has none until it is needed.
    MethodEnv* entry = scriptEnvNamed(env, "libraryEntry");
    MethodEnv* helper = scriptEnvNamed(env, "libraryHelper");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(helper, nullptr);
    FixtureObject* global = fixtureOf(ScriptEnvironment::global(entry));
    ASSERT_NE(global, nullptr);
    // The global is built from the entry environment's vtable, delegates to Object's prototype,
    // and sits in slot 0 of the script's scope, where the script's code finds it.
    EXPECT_EQ(global->vtable, entry->vtable());
    EXPECT_EQ(global->delegate, objectClass->prototype);
    EXPECT_EQ(entry->scope()->getScope(0), atomOf(global));
    EXPECT_EQ(ScriptEnvironment::global(helper), nullptr);

    // The helper runs once, on first need, with its own global.
    ScriptObject* helperGlobal = ScriptEnvironment::ensureInitialized(helper);
    ASSERT_NE(helperGlobal, nullptr);
    // The second call must hand back the stored global without running the initialiser again; the
    // single invoke in the events below proves it.
    EXPECT_EQ(ScriptEnvironment::ensureInitialized(helper), helperGlobal);
    EXPECT_EQ(events, Events({ "invoke global$init" }));
    // The initialiser's receiver is the new global itself, so the global exists before its
    // script's code runs.
    EXPECT_EQ(manager.receivers, std::vector<Atom>({ atomOf(fixtureOf(helperGlobal)) }));
    EXPECT_EQ(fixtureOf(helperGlobal)->vtable->base(), objectClass->vtable->ivtable());
}

TEST_F(ScriptLoadingTest, FailedInitialiserLeavesNoGlobalAndRunsAgainOnTheNextNeed)
{
    setUpToplevel();
    MethodEnv* helper = scriptEnvNamed(factory.domainEnv, "libraryHelper");
    ASSERT_NE(helper, nullptr);
    // The manager throws out of the method of this name, which makes the helper's initialiser fail
    // midway through ensureInitialized.
    manager.throwFrom = "global$init";
    EXPECT_EQ(errorOf([&] { ScriptEnvironment::ensureInitialized(helper); }), 1);
    // The global is set before the initialiser runs, so a failure has to undo both it and scope
    // slot 0. If either stayed, the next need would take a half-initialised script for a finished
    // one.
    EXPECT_EQ(ScriptEnvironment::global(helper), nullptr);
    EXPECT_EQ(helper->scope()->getScope(0), kNullObjectAtom);
    manager.throwFrom.clear();
    EXPECT_NE(ScriptEnvironment::ensureInitialized(helper), nullptr);
    // Two entries: the failed run is recorded as well, and the second call runs the initialiser
    // from the start.
    EXPECT_EQ(events, Events({ "invoke global$init", "invoke global$init" }));
}

TEST_F(ScriptLoadingTest, EntryScriptIsMadeFirstThenTheOthersInOrder)
{
    Toplevel* toplevel = setUpToplevel();
    DomainEnv* env = factory.domainEnv;
    static CompiledBlockDescriptor* three = testDescriptor("loading_three_scripts", 0x10);
    MethodEnv* entry = load(three, toplevel, env);
    // The entry script is the last of the three, index 2, so it is made first and then 0 and 1
    // follow. No invoke appears: loading makes the scripts but leaves running them to the first
    // need.
    EXPECT_EQ(events, Events({ "made script 2", "made script 0", "made script 1", "notify" }));
    EXPECT_EQ(entry, scriptEnvNamed(env, "third"));
    PoolObject* pool = entry->method()->pool();
    for (uint32_t i = 0; i < 3; ++i) {
        MethodEnv* byName = scriptEnvNamed(env, i == 0 ? "first" : i == 1 ? "second" : "third");
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(byName->method(), pool->getScriptTraits(i)->init());
        // Registered in the block's pool environment by method index.
        EXPECT_EQ(byName->poolEnv()->methodEnv(uint32_t(byName->method()->methodId())), byName);
        EXPECT_EQ(ScriptEnvironment::global(byName), nullptr);
    }
}

TEST_F(ScriptLoadingTest, BlockWithoutScriptsRaisesNoEntryPointAndRegistersNothing)
{
    Toplevel* toplevel = setUpToplevel();
    static CompiledBlockDescriptor* none = testDescriptor("loading_no_scripts", 0x20);
    // The load fails before a script is made or a notification sent; the one event comes from
    // building the error to throw.
    EXPECT_EQ(errorOf([&] { load(none, toplevel, factory.domainEnv); }), 1047);
    EXPECT_EQ(events, Events({ "class 26" })); // the VerifyError class was asked for
}

TEST_F(ScriptLoadingTest, StubLoadsItsBlockAndALoadedBlockIsReused)
{
    Toplevel* toplevel = setUpToplevel();
    DomainEnv* env = factory.domainEnv;
    static CompiledBlockDescriptor* three = testDescriptor("loading_three_scripts", 0x30);
    static CompiledBlockDescriptor* const list[] = { three };
    // The table is installed by address, so it and the list it points to are static and outlive
    // this function's frame.
    static const CompiledBlockTable table = { 1, list };
    installCompiledBlockTable(&table);

    MethodEnv* entry = loadStub(stubOf(three), toplevel, env);
    ASSERT_NE(entry, nullptr);
    // The pool is recorded under the descriptor and the core, which is how the later loads find
    // it, whether they come by stub or by full bytes.
    PoolObject* pool = findCompiledBlockPool(three, core());
    EXPECT_EQ(entry->method()->pool(), pool);
    events.clear();

    // Again into the same environment: the same pool and environments.
    EXPECT_EQ(loadStub(stubOf(three), toplevel, env), entry);
    EXPECT_EQ(load(three, toplevel, env), entry);
    EXPECT_TRUE(events.empty());

    // Into another environment of the domain: the same pool, new
    // environments there.
    DomainEnv* other = DomainEnv::create(core(), env->domain(), nullptr);
    keep(other);
    MethodEnv* otherEntry = loadStub(stubOf(three), toplevel, other);
    EXPECT_NE(otherEntry, entry);
    EXPECT_EQ(otherEntry->method()->pool(), pool);
    EXPECT_EQ(scriptEnvNamed(other, "first")->method(), scriptEnvNamed(env, "first")->method());

    // A stub naming nothing, and a stub one byte long.
    std::vector<uint8_t> unknown = stubOf(three);
    // Four zero bytes come before the digest in a stub, so byte 5 is the digest's second byte. XOR
    // with 0xFF is certain to change it.
    unknown[5] ^= 0xFF;
    EXPECT_EQ(errorOf([&] { loadStub(unknown, toplevel, env); }), 1107);
    unknown = stubOf(three);
    // The digest is intact this time, so the length alone causes the refusal.
    unknown.push_back(0);
    EXPECT_EQ(errorOf([&] { loadStub(unknown, toplevel, env); }), 1107);
}

TEST_F(ScriptLoadingTest, SharedDependencyLoadsOnceAndRunsBeforeItsDependents)
{
    Toplevel* toplevel = setUpToplevel();
    DomainEnv* env = factory.domainEnv;
    static CompiledBlockDescriptor* shared = testDescriptor("loading_dep_shared", 0x40);
    static CompiledBlockDescriptor* left = testDescriptor("loading_dep_left", 0x50);
    static CompiledBlockDescriptor* right = testDescriptor("loading_dep_right", 0x60);
    // Left needs shared; right needs shared and itself (a list that names
    // its own block ends there).
    static const CompiledBlockDescriptor* const leftNeeds[] = { shared };
    static const CompiledBlockDescriptor* const rightNeeds[] = { shared, right };
    // The descriptor keeps a pointer to the list and a separate count, so both are set before the
    // load, and the count must match the array.
    left->dependencies = leftNeeds;
    left->dependencyCount = 1;
    right->dependencies = rightNeeds;
    right->dependencyCount = 2;

    load(left, toplevel, env);
    // Shared is made, announced and run first; only then is left made. Left, the block asked for,
    // is not run.
    EXPECT_EQ(events, Events({ "made script 0", "notify", "invoke global$init", "made script 0", "notify" }));
    PoolObject* sharedPool = findCompiledBlockPool(shared, core());
    ASSERT_NE(sharedPool, nullptr);
    events.clear();

    load(right, toplevel, env);
    // One script made, and it is right's: shared is already present, so it is neither made nor run
    // again, and right's entry for itself adds nothing.
    EXPECT_EQ(events, Events({ "made script 0", "notify" }));
    EXPECT_EQ(findCompiledBlockPool(shared, core()), sharedPool);
    EXPECT_NE(scriptEnvNamed(env, "shared"), nullptr);
    EXPECT_NE(scriptEnvNamed(env, "right"), nullptr);
}

// Blocks the core parsed for one domain, loaded into another that does not
// see it (a root movie replacing one of the same library): the block and
// the one it needs name their scripts there too.
TEST_F(ScriptLoadingTest, ABlockParsedForOneDomainIsFoundInAnother)
{
    Toplevel* toplevel = setUpToplevel();
    static CompiledBlockDescriptor* shared = testDescriptor("loading_dep_shared", 0x70);
    static CompiledBlockDescriptor* user = testDescriptor("loading_dep_left", 0x80);
    static const CompiledBlockDescriptor* const userNeeds[] = { shared };
    user->dependencies = userNeeds;
    user->dependencyCount = 1;
    // Two sibling domains under the builtin one, so neither finds the other's definitions by way
    // of its parent.
    DomainEnv* first = DomainEnv::create(core(), Domain::create(core(), core()->builtinDomain()), nullptr);
    DomainEnv* second = DomainEnv::create(core(), Domain::create(core(), core()->builtinDomain()), nullptr);
    keep(first);
    keep(second);

    MethodEnv* firstEntry = load(user, toplevel, first);
    MethodEnv* secondEntry = load(user, toplevel, second);
    // The second load parses nothing new; it gets the first one's pool but makes its own
    // environments.
    EXPECT_EQ(secondEntry->method()->pool(), firstEntry->method()->pool());
    EXPECT_NE(secondEntry, firstEntry);
    // "shared" is checked as well as "left" because reusing a pool must still bring the dependency
    // into the second environment; otherwise its lookup there would give null.
    for (const char* script : { "shared", "left" }) {
        SCOPED_TRACE(script);
        MethodEnv* inFirst = scriptEnvNamed(first, script);
        MethodEnv* inSecond = scriptEnvNamed(second, script);
        ASSERT_NE(inFirst, nullptr);
        ASSERT_NE(inSecond, nullptr);
        EXPECT_NE(inSecond, inFirst);
        EXPECT_EQ(inSecond->method(), inFirst->method());
    }
}

} // namespace
} // namespace tvmplus::loading_test
