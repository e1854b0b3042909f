// runtime/vm/exec/tests/ExecutionPolicyTest.cpp
//
// Entries of methods that run as bytecode: without an interpreter a call
// raises a clear error every time; with one, the first
// call verifies once, a failed verification is raised on every call, and a
// typed call of an interpreted method reaches the interpreter with boxed
// arguments and gets its result unboxed.
#include "runtime/vm/exec/tests/CompiledCallFixture.h"

namespace tvmplus::invoke_test {
namespace {

class FakeEngine final : public BytecodeEngine {
public:
    void verify(MethodInfo*, Toplevel* toplevel, PoolEnv*, VerifiedCodeWriter&) override
    {
        ++verifications;
        if (fail)
            raiseScriptError(toplevel, ScriptErrorClass::VerifyError, 1025);
    }
    Atom interpret(MethodEnv*, int32_t argc, Atom* argv) override
    {
        seen.assign(argv, argv + argc + 1);
        return result;
    }
    int verifications = 0;
    bool fail = false;
    Atom result = kUndefinedAtom;
    std::vector<Atom> seen;
};

class ExecutionPolicyTest : public CompiledCallFixture {
protected:
    ~ExecutionPolicyTest() override { ExecutionPolicy::installBytecodeEngine(nullptr); }
};

TEST_F(ExecutionPolicyTest, BytecodeWithoutAnInterpreterRaisesEveryTime)
{
    // The verifier alone verifies the method; running it is not possible.
    ExecutionPolicy::installBytecodeEngine(BytecodeEngine::verifierOnly());
    MethodEnv* env = envOf(kInterpreted);
    Atom argv[3] = { kUndefinedAtom, intToAtom(1), intToAtom(2) };
    for (int i = 0; i < 2; ++i) {
        const auto error = errorOf([&] { callAtoms(env, 2, argv); });
        EXPECT_EQ(error.first, 1001);
        EXPECT_EQ(error.second, "Error #1001: The method global/interpreted is not implemented.");
    }
    EXPECT_FALSE(env->method()->hasFlag(MethodInfo::kVerifyFailed));
}

TEST_F(ExecutionPolicyTest, TypedCallOfAnInterpretedMethodBoxesAndUnboxes)
{
    FakeEngine engine;
    ExecutionPolicy::installBytecodeEngine(&engine);
    engine.result = number(1.25);
    MethodEnv* env = envOf(kInterpreted);
    // interpreted(a:int, b:Number):Number through the typed entry.
    uint64_t cells[3] = { kUndefinedAtom, 3, 0 };
    const double half = 0.5;
    std::memcpy(&cells[2], &half, sizeof half);
    EXPECT_EQ(callTypedNumber(env, 2, cells), 1.25);
    ASSERT_EQ(engine.seen.size(), 3u);
    EXPECT_EQ(engine.seen[1], intToAtom(3));
    ASSERT_TRUE(atomIsDouble(engine.seen[2]));
    EXPECT_EQ(atomDoubleValue(engine.seen[2]), 0.5);
    EXPECT_TRUE(env->method()->hasFlag(MethodInfo::kInterpreterEntries));
    // Verified once; later calls, typed or from atoms, go straight in. The
    // atom path coerces the declared arguments first.
    Atom argv[3] = { kUndefinedAtom, str("7"), intToAtom(2) };
    EXPECT_EQ(atomDoubleValue(callAtoms(env, 2, argv)), 1.25);
    EXPECT_EQ(engine.seen[1], intToAtom(7));
    EXPECT_EQ(engine.verifications, 1);
    // The count is checked before the interpreter runs.
    EXPECT_EQ(errorOf([&] { callAtoms(env, 1, argv); }).first, 1063);
}

TEST_F(ExecutionPolicyTest, FailedVerificationIsRaisedOnEveryCall)
{
    FakeEngine engine;
    engine.fail = true;
    ExecutionPolicy::installBytecodeEngine(&engine);
    MethodEnv* env = envOf(kInterpreted);
    Atom argv[3] = { kUndefinedAtom, intToAtom(1), intToAtom(2) };
    EXPECT_EQ(errorOf([&] { callAtoms(env, 2, argv); }).first, 1025);
    EXPECT_EQ(errorOf([&] { callAtoms(env, 2, argv); }).first, 1025);
    EXPECT_EQ(engine.verifications, 2);
    EXPECT_TRUE(env->method()->hasFlag(MethodInfo::kVerifyFailed));
    EXPECT_TRUE(engine.seen.empty()) << "never interpreted";
}

} // namespace
} // namespace tvmplus::invoke_test
