// runtime/vm/exec/tests/AotNewTest.cpp
//
// Classes and closures made by compiled code: the scope types are recorded
// in the new Traits from the running method's scope, the class is made and
// its class initialiser runs; a function is bound to its scope once and
// each call makes a new closure.
#include "runtime/vm/core/BuiltinErrorRaise.h"
#include "runtime/vm/exec/AotCreation.h"
#include "runtime/vm/exec/tests/EnvFixture.h"

namespace tvmplus::aot_new_test {
namespace {

class AotNewTest : public EnvFixture {
protected:
    void SetUp() override
    {
        load();
        makeScript();
        // The script's own scope types, as the script's set-up records them.
        pool->getScriptTraits(0)->setDeclaringScope(scriptTypes);
        objectVTable = resolvedVTable(instanceTraits(kClassObject), nullptr);
        objectClass = makeBuiltinClass(kBuiltinObject, objectVTable);
    }
    VTable* objectVTable = nullptr;
    FixtureObject* objectClass = nullptr;
};

TEST_F(AotNewTest, NewClassRecordsScopesAndRunsTheClassInitialiser)
{
    Traits* ct = classTraits(kClassBase);
    ScriptObject* made = aotNewClass(scriptEnv, kClassBase, nullptr, scriptOf(objectClass), 0, 0, nullptr);
    ASSERT_NE(made, nullptr);
    FixtureObject* cls = fixtureOf(made);
    EXPECT_EQ(cls->vtable->traits(), ct);
    EXPECT_EQ(cls->vtable->ivtable()->traits(), ct->instanceTraits());
    // Class scopes extend the script's; instance scopes add the class.
    ASSERT_NE(ct->declaringScope(), nullptr);
    EXPECT_EQ(ct->declaringScope()->size(), scriptTypes->size());
    EXPECT_EQ(ct->instanceTraits()->declaringScope()->size(), scriptTypes->size() + 1);
    ASSERT_FALSE(manager.calls.empty());
    EXPECT_EQ(manager.calls.back().env->method(), ct->init());
    EXPECT_EQ(manager.calls.back().receiver, atomOf(cls));
    // A bad index is refused.
    EXPECT_THROW(aotNewClass(scriptEnv, 99, nullptr, nullptr, 0, 0, nullptr), BuiltinErrorThrown);
}

TEST_F(AotNewTest, NewFunctionBindsOnceAndMakesAClosureEachTime)
{
    Traits* functionTraits = instanceTraits(kClassFunction);
    core()->setFunctionTraits(functionTraits);
    makeBuiltinClass(kBuiltinFunction, resolvedVTable(functionTraits, objectVTable));
    MethodInfo* anonymous = method(kMethodAnonymous);
    EXPECT_EQ(anonymous->declaringScope(), nullptr);
    ScriptObject* first = aotNewFunction(scriptEnv, kMethodAnonymous, nullptr, 0, 0, nullptr);
    ASSERT_NE(first, nullptr);
    const ScopeTraitsChain* bound = anonymous->declaringScope();
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(anonymous->declaringTraits(), functionTraits);
    ScriptObject* second = aotNewFunction(scriptEnv, kMethodAnonymous, nullptr, 0, 0, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(anonymous->declaringScope(), bound);
    EXPECT_EQ(fixtureOf(second)->env->method(), anonymous);
}

} // namespace
} // namespace tvmplus::aot_new_test
