// runtime/vm/exec/tests/AotCreationTest.cpp
//
// Global definitions for compiled code: the definition slot runs the
// defining script's initialiser once, and an initialiser that throws leaves
// the slot empty and the script without a global, so that the next access
// runs it again.
#include "runtime/vm/exec/AotCreation.h"
#include "runtime/gc/GCLayout.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/tests/CompiledCallFixture.h"
#include "runtime/vm/exec/tests/EnvFixture.h"

namespace tvmplus::invoke_test {
namespace {

class CountingEngine final : public BytecodeEngine {
public:
    void verify(MethodInfo*, Toplevel*, PoolEnv*, VerifiedCodeWriter&) override { }
    Atom interpret(MethodEnv*, int32_t, Atom*) override
    {
        ++runs;
        return kUndefinedAtom;
    }
    int runs = 0;
};

class AotCreationTest : public CompiledCallFixture {
protected:
    AotCreationTest()
        : creators(gc())
    {
        ObjectCreators::install(&creators);
    }
    ~AotCreationTest() override
    {
        ObjectCreators::install(nullptr);
        ExecutionPolicy::installBytecodeEngine(nullptr);
    }
    // A definition slot inside a collected object, as compiled code has it.
    ScriptObject** newSlot()
    {
        return static_cast<ScriptObject**>(
            gc()->alloc(sizeof(void*), VHgc::AllocHasPointers | VHgc::AllocZero));
    }
    Multiname nameOf(const char* className)
    {
        Traits* t = pool->namedTraitsByName(core()->internStringLatin1(className));
        return Multiname(t->ns(), t->name());
    }
    FixtureCreators creators;
};

TEST_F(AotCreationTest, DefinitionRunsTheScriptOnceAndRetriesAfterAThrow)
{
    MethodEnv* scriptEnv = core()->initScript(toplevel, poolEnv, pool->getScriptTraits(0));
    ASSERT_EQ(poolEnv->methodEnv(uint32_t(scriptEnv->method()->methodId())), scriptEnv);
    MethodEnv* caller = envOf(kSum9);
    MethodFrameGuard guard(caller);
    ScriptObject** slot = newSlot();
    const Multiname shape = nameOf("Shape");

    // With the verifier alone the initialiser cannot run: the error passes
    // on and nothing is kept.
    ExecutionPolicy::installBytecodeEngine(BytecodeEngine::verifierOnly());
    EXPECT_EQ(errorOf([&] { aotDefinition(slot, guard.frame(), &shape); }).first, 1001);
    EXPECT_EQ(*slot, nullptr);
    EXPECT_EQ(ScriptEnvironment::global(scriptEnv), nullptr);

    CountingEngine engine;
    ExecutionPolicy::installBytecodeEngine(&engine);
    ScriptObject* global = aotDefinition(slot, guard.frame(), &shape);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(*slot, global);
    EXPECT_EQ(ScriptEnvironment::global(scriptEnv), global);
    EXPECT_EQ(engine.runs, 1);
    // Another slot of the same script finds the global without running it.
    ScriptObject** other = newSlot();
    const Multiname square = nameOf("Square");
    EXPECT_EQ(aotDefinition(other, guard.frame(), &square), global);
    EXPECT_EQ(engine.runs, 1);

    const Multiname nowhere(shape.singleNamespace(), core()->internStringLatin1("Nowhere"));
    EXPECT_EQ(errorOf([&] { aotDefinition(newSlot(), guard.frame(), &nowhere); }).first, 1065);
}

} // namespace
} // namespace tvmplus::invoke_test
