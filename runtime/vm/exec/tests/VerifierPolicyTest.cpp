// runtime/vm/exec/tests/VerifierPolicyTest.cpp
//
// The execution policy with the verifier: a method that fails verification
// raises its VerifyError on every call and never runs; the verify-all pass
// verifies what a block can reach before anything runs (a function made
// only by newfunction included), and verify-only leaves every verified
// method returning undefined; the policy's trace lines.
#include "runtime/vm/core/VerboseOptions.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/tests/VerifierFixture.h"

namespace tvmplus::verifier_test {
namespace {

// The verifier, counting what would run.
class CountingEngine final : public BytecodeEngine {
public:
    void verify(MethodInfo* m, Toplevel* t, PoolEnv* e, VerifiedCodeWriter& w) override
    {
        BytecodeEngine::verifierOnly()->verify(m, t, e, w);
    }
    Atom interpret(MethodEnv*, int32_t, Atom*) override
    {
        ++runs;
        return kUndefinedAtom;
    }
    int runs = 0;
};

class VerifierPolicyTest : public VerifierFixture {
protected:
    VerifierPolicyTest() { ExecutionPolicy::installBytecodeEngine(&engine); }
    ~VerifierPolicyTest() override { ExecutionPolicy::installBytecodeEngine(nullptr); }
    CountingEngine engine;
};

TEST_F(VerifierPolicyTest, FailedVerificationIsRaisedOnEveryCallAndNothingRuns)
{
    MethodEnv* env = envOf("unbalanced");
    Atom argv[1] = { kUndefinedAtom };
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(error_test::raisedErrorOf([&] { callAtoms(env, 0, argv); }).id, 1030);
    EXPECT_TRUE(env->method()->hasFlag(MethodInfo::kVerifyFailed));
    EXPECT_EQ(engine.runs, 0);
    // A sound method verifies once and then runs.
    MethodEnv* sound = envOf("backwardToLabel");
    callAtoms(sound, 0, argv);
    callAtoms(sound, 0, argv);
    EXPECT_EQ(engine.runs, 2);
}

TEST_F(VerifierPolicyTest, TraceNamesThresholdsAndVerifiedMethods)
{
    core()->config().verbose = kVerboseExecPolicy;
    MethodInfo* m = method("backwardToLabel");
    ExecutionPolicy::setOsrThreshold(m, 5);
    EXPECT_EQ(m->osrThreshold(), 5u);
    Atom argv[1] = { kUndefinedAtom };
    callAtoms(envOf("backwardToLabel"), 0, argv);
    EXPECT_EQ(console.text,
        "execpolicy OSR=5 (" + std::to_string(m->methodId())
            + ") global/backwardToLabel\n"
              "execpolicy interp global/backwardToLabel\n");
}

class VerifyAllTest : public VerifierFixture {
protected:
    VerifyAllTest()
        : VerifierFixture("verifier_sound_library")
    {
    }
    ~VerifyAllTest() override
    {
        core()->config().verifyAll = false;
        core()->config().verifyOnly = false;
    }
    void prepare() { ExecutionManager::current()->notifyPoolPrepared(pool, toplevel, poolEnv); }
};

TEST_F(VerifyAllTest, EveryReachableMethodIsVerifiedBeforeAnyCall)
{
    prepare(); // nothing without the setting
    EXPECT_FALSE(method("answer")->hasFlag(MethodInfo::kVerified));
    core()->config().verifyAll = true;
    prepare();
    for (const char* name : { "answer", "makesClosure", "traced", "inner", "Point/move", "Point/get size" }) {
        SCOPED_TRACE(name);
        MethodInfo* m = method(name);
        EXPECT_TRUE(m->hasFlag(MethodInfo::kVerified));
        EXPECT_FALSE(m->hasFlag(MethodInfo::kVerifyPending));
    }
    // inner is reached only through makesClosure's newfunction.
    EXPECT_NE(method("inner")->declaringScope(), nullptr);
}

TEST_F(VerifyAllTest, VerifyOnlyLeavesNothingToRun)
{
    core()->config().verifyOnly = true;
    prepare();
    EXPECT_TRUE(method("answer")->hasFlag(MethodInfo::kVerified));
    Atom argv[1] = { kUndefinedAtom };
    EXPECT_EQ(callAtoms(envOf("answer"), 0, argv), kUndefinedAtom);
}

} // namespace
} // namespace tvmplus::verifier_test
