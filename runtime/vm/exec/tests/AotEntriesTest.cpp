// runtime/vm/exec/tests/AotEntriesTest.cpp: entries of compiled code on a
// toplevel whose host installed no builtin classes, and the native-stack
// check of compiled methods.
#include "runtime/vm/core/tests/ErrorToplevelFixture.h"
#include "runtime/vm/exec/AotLiterals.h"
#include "runtime/vm/exec/AotMethodLookup.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/tests/LoadingFixture.h"

namespace tvmplus::loading_test {
namespace {

// Each test gets a fresh toplevel and the method environment that handleActionBlock returns for a
// loaded block. Tests push that environment as the running method and call the compiled-code
// entries on it.
class AotEntriesTest : public LoadingFixture {
protected:
    void SetUp() override
    {
        toplevel = setUpToplevel();
        // The descriptor is a function-local static, so it is built once and shared by the tests,
        // while the bindings and the environment are made anew for each test.
        static CompiledBlockDescriptor* three = testDescriptor("loading_three_scripts", 0xB0);
        BlockBindings bindings(three);
        env = core()->handleActionBlock(
            three->block, size_t(three->blockLength), toplevel, factory.domainEnv, &bindings, nullptr, 0);
        keep(env);
    }
    // Turns a raised builtin error into plain data. A body that returns normally yields an empty
    // result, so a missing error shows up as failed comparisons. Exceptions of other types pass
    // through.
    template <class Body> error_test::RaisedArguments raised(Body&& body)
    {
        try {
            body();
        } catch (const BuiltinErrorThrown& e) {
            return error_test::argumentsOf(e);
        }
        return {};
    }

    Toplevel* toplevel = nullptr;
    MethodEnv* env = nullptr;
};

// Creators that make nothing: a host without the builtin classes.
struct NoClasses final : ObjectCreators { };

TEST_F(AotEntriesTest, LiteralsAndPrimitiveMethodsWithoutTheirClassesAreVerifyError1014)
{
    // The empty creators live on this test's stack, so the fixture's own must be installed again
    // before the function returns. The checks in the loop are EXPECTs, which carry on after a
    // failure and still reach that step.
    NoClasses none;
    ObjectCreators::install(&none);
    MethodFrameGuard frame(env);
    const struct {
        const char* what;
        std::function<void()> run;
        const char* className;
    } cases[] = {
        { "array literal", [&] { aotNewArray(frame.frame(), 0, nullptr); }, "Array" },
        { "object literal", [&] { aotNewObject(frame.frame(), 0, nullptr); }, "Object" },
        { "method of a string", [&] { aotStringMethodEnv(frame.frame(), 0, core()->emptyString()); },
            "String" },
        { "method of a number", [&] { aotNumberMethodEnv(frame.frame(), 0, 1.5); }, "Number" },
        { "method of a namespace", [&] { aotNamespaceMethodEnv(frame.frame(), 0); }, "Namespace" },
        { "method of a boolean", [&] { aotPrimitiveMethodEnv(frame.frame(), 0, kTrueAtom); }, "Boolean" },
    };
    for (const auto& c : cases) {
        const error_test::RaisedArguments e = raised(c.run);
        EXPECT_EQ(e.errorClass, ScriptErrorClass::VerifyError) << c.what;
        EXPECT_EQ(e.errorId, 1014) << c.what;
        EXPECT_EQ(e.arg1, c.className) << c.what;
    }
    ObjectCreators::install(&creators);
}

TEST_F(AotEntriesTest, MethodsOfNullAndUndefinedAreTypeErrors)
{
    MethodFrameGuard frame(env);
    // The id depends on which empty value was used as the receiver: null gives 1009, undefined
    // gives 1010.
    for (const auto& [value, id] :
        { std::pair { kNullObjectAtom, 1009 }, std::pair { kUndefinedAtom, 1010 } }) {
        const error_test::RaisedArguments e = raised([&] { aotPrimitiveMethodEnv(frame.frame(), 0, value); });
        EXPECT_EQ(e.errorClass, ScriptErrorClass::TypeError);
        EXPECT_EQ(e.errorId, id);
    }
}

// Never set: the compiler may not know that recurse has no end.
bool gStopRecursion = false;

// A compiled method that calls itself without end.
[[gnu::noinline]] int32_t recurse(MethodEnv* env, int32_t depth)
{
    MethodFrameGuard frame(env);
    if (gStopRecursion)
        return depth;
    // Adding 1 after the call keeps this from being a tail call, so each level holds its own
    // native frame and the stack really shrinks.
    return recurse(env, depth + 1) + 1;
}

TEST_F(AotEntriesTest, UnboundedRecursionOfACompiledMethodIsAStackOverflowAHandlerCatches)
{
    // The host raises error 1023 on overflow, as the player does.
    core()->onStackOverflow = [&](MethodEnv* overflowing) {
        // The throw starts below the whole recursion and unwinds through it, running the
        // destructor of each level's frame guard on the way.
        raiseScriptError(overflowing->toplevel(), ScriptErrorClass::Error, 1023);
    };
    // The limit lies 256 KiB (262144 bytes) below this function's frame, so the recursion meets
    // the check early instead of using up the real thread stack.
    core()->setStackLimit(uintptr_t(__builtin_frame_address(0)) - 256 * 1024);
    // Entered before the recursion, so its frame is the one that must be current again after the
    // catch.
    BodyScope catcher(env);
    const Atom caught = catcher.tryCatch([&] { recurse(env, 0); });
    core()->setStackLimit(0);
    core()->onStackOverflow = nullptr;

    EXPECT_EQ(core()->stackOverflows, 1);
    ASSERT_TRUE(atomIsString(caught));
    EXPECT_EQ(textOf(String::fromAtom(caught)), "Error #1023");
    EXPECT_EQ(core()->currentMethodFrame(), catcher.frame()) << "every frame of the recursion is gone";
}

} // namespace
} // namespace tvmplus::loading_test
