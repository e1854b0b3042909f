// runtime/vm/exec/tests/NewClosureTest.cpp
//
// The helpers hand-written bodies use to create function expressions: a
// closure over the running method's scope alone is bound once and made anew
// each time; a method without an activation has none.
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/tests/EnvFixture.h"

namespace tvmplus::new_closure_test {
namespace {

class NewClosureTest : public EnvFixture {
protected:
    void SetUp() override
    {
        load();
        makeScript();
        pool->getScriptTraits(0)->setDeclaringScope(scriptTypes);
        VTable* objectVTable = resolvedVTable(instanceTraits(kClassObject), nullptr);
        makeBuiltinClass(kBuiltinObject, objectVTable);
        Traits* functionTraits = instanceTraits(kClassFunction);
        core()->setFunctionTraits(functionTraits);
        makeBuiltinClass(kBuiltinFunction, resolvedVTable(functionTraits, objectVTable));
    }
};

TEST_F(NewClosureTest, ClosureOverTheScopeAloneRunsItsMethodInThatScope)
{
    EXPECT_EQ(newActivationOf(scriptEnv), nullptr) << "the script initialiser declares no activation";
    ScriptObject* first = newClosure(scriptEnv, nullptr, kMethodAnonymous);
    ASSERT_NE(first, nullptr);
    MethodEnv* env = fixtureOf(first)->env;
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->method(), method(kMethodAnonymous));
    EXPECT_EQ(method(kMethodAnonymous)->declaringScope()->size(), scriptTypes->size());
    EXPECT_EQ(env->scope()->getScope(0), atomOf(global));

    ScriptObject* second = newClosure(scriptEnv, nullptr, kMethodAnonymous);
    EXPECT_NE(second, first);
    EXPECT_EQ(fixtureOf(second)->env->method(), method(kMethodAnonymous));
}

} // namespace
} // namespace tvmplus::new_closure_test
