// runtime/vm/exec/tests/AotScopesTest.cpp: the global step of the scope
// lookup finds the script defining a name and runs its initialiser once.
#include "runtime/vm/exec/AotScopes.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/exec/tests/CompiledCallFixture.h"
#include "runtime/vm/exec/tests/EnvFixture.h"

namespace tvmplus::access_test {
namespace {

// Stands in for running bytecode: interpret executes nothing, returns undefined and adds to runs,
// so a test can tell how often an initialiser was started.
class InitialiserCounter final : public BytecodeEngine {
public:
    void verify(MethodInfo*, Toplevel*, PoolEnv*, VerifiedCodeWriter&) override { }
    Atom interpret(MethodEnv*, int32_t, Atom*) override
    {
        ++runs;
        return kUndefinedAtom;
    }
    int runs = 0;
};

class AotScopesTest : public invoke_test::CompiledCallFixture {
protected:
    AotScopesTest()
        : creators(gc())
    {
        ObjectCreators::install(&creators);
    }
    ~AotScopesTest() override
    {
        // Members are destroyed after this body, so the global pointer is cleared while creators
        // still exists.
        ObjectCreators::install(nullptr);
        ExecutionPolicy::installBytecodeEngine(nullptr);
    }
    Multiname nameOf(const char* className)
    {
        // Takes namespace and name from the loaded class itself, so the lookup uses exactly the
        // name that the script defines.
        Traits* t = pool->namedTraitsByName(core()->internStringLatin1(className));
        return Multiname(t->ns(), t->name());
    }
    FixtureCreators creators;
};

TEST_F(AotScopesTest, GlobalStepAnswersTheDefiningScriptsGlobal)
{
    MethodEnv* scriptEnv = core()->initScript(toplevel, poolEnv, pool->getScriptTraits(0));
    InitialiserCounter engine;
    ExecutionPolicy::installBytecodeEngine(&engine);
    MethodEnv* caller = envOf(invoke_test::kSum9);
    const Multiname shape = nameOf("Shape");

    // With no scope entries and no with-scope there is nothing to search before the global step,
    // so the answer can only come from there.
    const Atom found = aotFindPropertyStrict(nullptr, &shape, caller, -1, 0, nullptr);
    ScriptObject* global = ScriptEnvironment::global(scriptEnv);
    ASSERT_NE(global, nullptr);
    // The answer is the script's global object, not the class "Shape" that was looked up.
    EXPECT_EQ(found, pointerToAtom(global, kObjectKind));
    EXPECT_EQ(engine.runs, 1);
    // The second lookup finds the global already made, so it returns the same atom and the count
    // stays at 1.
    EXPECT_EQ(aotFindPropertyStrict(nullptr, &shape, caller, -1, 0, nullptr), found);
    EXPECT_EQ(engine.runs, 1);
}

} // namespace
} // namespace tvmplus::access_test
