// runtime/vm/exec/tests/CompiledInvokerTest.cpp
//
// Calling compiled methods from argument cells and from atoms: every
// argument reaches the body in its native representation, counts are
// checked, optional parameters get their defaults, and rest arrays and
// argument vectors hold what the caller passed.
#include <functional>

#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/tests/CompiledCallFixture.h"

namespace tvmplus::invoke_test {
namespace {

class CompiledInvokerTest : public CompiledCallFixture { };

template <class T> uint64_t cell(T value)
{
    uint64_t c = 0;
    std::memcpy(&c, &value, sizeof value);
    return c;
}

TEST_F(CompiledInvokerTest, NineNumbersReachTheBodyInOrder)
{
    MethodEnv* env = envOf(kSum9);
    uint64_t cells[10] = { kUndefinedAtom };
    double expected = 0;
    for (int i = 1; i <= 9; ++i) {
        cells[i] = cell(double(i) + 0.5);
        expected += i * (double(i) + 0.5);
    }
    EXPECT_EQ(invokeCompiledNumber(env, 9, cells), expected);
    // The typed entry of the environment, first through its first-call stub.
    EXPECT_EQ(callTypedNumber(env, 9, cells), expected);
    EXPECT_EQ(env->typedEntry(), reinterpret_cast<void*>(&invokeCompiledNumber));
    // From atoms: int atoms and a numeric string convert to doubles.
    Atom argv[10] = { kUndefinedAtom };
    for (int i = 1; i <= 9; ++i)
        argv[i] = intToAtom(int32_t(i));
    argv[9] = str("9.5");
    const Atom result = callAtoms(env, 9, argv);
    ASSERT_TRUE(atomIsDouble(result));
    EXPECT_EQ(atomDoubleValue(result), 1 + 4 + 9 + 16 + 25 + 36 + 49 + 64 + 9 * 9.5);
}

TEST_F(CompiledInvokerTest, MixedArgumentsArriveInTheirRepresentations)
{
    MethodEnv* env = envOf(kMixed);
    Atom argv[10] = { kUndefinedAtom, intToAtom(-5), number(4294967295.0), kTrueAtom, intToAtom(42),
        kUndefinedAtom, kUndefinedAtom, intToAtom(1), intToAtom(2), intToAtom(3) };
    const Atom result = callAtoms(env, 9, argv);
    EXPECT_EQ(result, intToAtom(123));
    EXPECT_EQ(gSeen.i, -5);
    EXPECT_EQ(gSeen.u, 4294967295u);
    EXPECT_TRUE(gSeen.flag);
    EXPECT_EQ(gSeen.text, "42"); // ToString of the int
    EXPECT_EQ(gSeen.object, kNullObjectAtom) << "Object: undefined becomes null";
    EXPECT_EQ(gSeen.untyped, kUndefinedAtom) << "untyped: undefined stays";

    // From cells, an Object cell holding undefined takes the atom path too.
    uint64_t cells[10] = { kUndefinedAtom, cell(int32_t(7)), cell(uint32_t(8)), cell(int32_t(0)), 0,
        kUndefinedAtom, kUndefinedAtom, cell(int32_t(4)), cell(int32_t(5)), cell(int32_t(6)) };
    EXPECT_EQ(invokeCompiled(env, 9, cells), 456u);
    EXPECT_EQ(gSeen.object, kNullObjectAtom);
    EXPECT_TRUE(gSeen.textIsNull);
    EXPECT_EQ(cells[5], kUndefinedAtom) << "the caller's cells are not changed";
}

// Each given atom reaches the body as the script's conversion to the
// declared type makes it: ToInt32 and ToUint32 keep the low 32 bits of any
// integer, a String parameter takes null for both nulls and undefined.
TEST_F(CompiledInvokerTest, GivenAtomsConvertAsTheScriptConvertsThem)
{
    MethodEnv* env = envOf(kMixed);
    const int64_t two32 = int64_t(1) << 32;
    struct Case {
        const char* what;
        uint32_t parameter; // 1 a:int, 2 b:uint, 4 s:String
        Atom given;
        int64_t expected; // a or b
        const char* text; // s; null: the body saw a null String
    };
    const Case cases[] = {
        { "int of an int", 1, intToAtom(-5), -5, "42" },
        { "int of 2^32 + 5", 1, int53ToAtom(two32 + 5), 5, "42" },
        { "int of -2^31 - 1", 1, int53ToAtom(-two32 / 2 - 1), 2147483647, "42" },
        { "int of 2^40", 1, int53ToAtom(two32 * 256), 0, "42" },
        { "int of 3.75", 1, number(3.75), 3, "42" },
        { "int of true", 1, kTrueAtom, 1, "42" },
        { "int of \"12\"", 1, str("12"), 12, "42" },
        { "int of null", 1, kNullObjectAtom, 0, "42" },
        { "uint of -1", 2, intToAtom(-1), 4294967295, "42" },
        { "uint of 2^32 + 7", 2, int53ToAtom(two32 + 7), 7, "42" },
        { "uint of -2^32 - 3", 2, int53ToAtom(-two32 - 3), 4294967293, "42" },
        { "String of undefined", 4, kUndefinedAtom, 0, nullptr },
        { "String of null", 4, kNullObjectAtom, 0, nullptr },
        { "String of a null String", 4, kNullStringAtom, 0, nullptr },
        { "String of an int", 4, intToAtom(-8), 0, "-8" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gSeen = Seen();
        Atom argv[10] = { kUndefinedAtom, intToAtom(0), intToAtom(0), kFalseAtom, intToAtom(42),
            kUndefinedAtom, kUndefinedAtom, intToAtom(1), intToAtom(2), intToAtom(3) };
        argv[c.parameter] = c.given;
        ASSERT_EQ(callAtoms(env, 9, argv), intToAtom(123));
        if (c.parameter == 1) {
            EXPECT_EQ(gSeen.i, int32_t(c.expected));
        } else if (c.parameter == 2) {
            EXPECT_EQ(gSeen.u, uint32_t(c.expected));
        }
        EXPECT_EQ(gSeen.textIsNull, c.text == nullptr);
        if (c.text) {
            EXPECT_EQ(gSeen.text, c.text);
        }
    }
}

// Every entry runs the body in a method frame of its own (what the body
// raises belongs to its toplevel) and gives the caller's frame back, on a
// return and when the argument count is refused alike.
TEST_F(CompiledInvokerTest, TheBodyRunsInItsOwnFrameAndTheCallersComesBack)
{
    MethodEnv* env = envOf(kUntyped);
    CodeContextFrameGuard caller(core(), nullptr);
    MethodFrame* const callers = core()->currentMethodFrame();
    Atom argv[3] = { intToAtom(9), intToAtom(1), intToAtom(2) };
    uint64_t cells[3] = { intToAtom(9), intToAtom(1), intToAtom(2) };
    const Atom elements[2] = { intToAtom(1), intToAtom(2) };
    const struct {
        const char* entry;
        std::function<Atom()> call;
    } cases[] = {
        { "from atoms", [&] { return callAtoms(env, 2, argv); } },
        { "from cells", [&] { return Atom(invokeCompiled(env, 2, cells)); } },
        { "by apply", [&] { return ExecutionManager::current()->apply(env, intToAtom(9), elements, 2); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        gSeen = Seen();
        EXPECT_EQ(c.call(), intToAtom(2));
        EXPECT_EQ(gSeen.frameEnv, env);
        EXPECT_EQ(gSeen.framePrevious, callers);
        EXPECT_EQ(core()->currentMethodFrame(), callers);
    }
    MethodEnv* counted = envOf(kMixed);
    EXPECT_EQ(errorOf([&] { callAtoms(counted, 2, argv); }).first, 1063);
    EXPECT_EQ(core()->currentMethodFrame(), callers);
}

TEST_F(CompiledInvokerTest, ArgumentCountsAndDefaults)
{
    // defaults(a:int, b:int = 7, c:String = "seven", d:Object = undefined)
    MethodEnv* env = envOf(kDefaults);
    struct Case {
        int32_t argc;
        int32_t error; // 0: the call runs
        int32_t b;
        const char* c;
    };
    const Case cases[] = {
        { 0, 1063, 0, "" },
        { 1, 0, 7, "seven" },
        { 2, 0, 9, "seven" },
        { 4, 0, 9, "text" },
        { 5, 1063, 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argc);
        gSeen = Seen();
        Atom argv[6]
            = { kUndefinedAtom, intToAtom(1), intToAtom(9), str("text"), kUndefinedAtom, intToAtom(0) };
        Atom result = 0;
        const auto error = errorOf([&] { result = callAtoms(env, c.argc, argv); });
        EXPECT_EQ(error.first, c.error);
        if (c.error) {
            // The message names the required count.
            EXPECT_EQ(error.second,
                "Error #1063: Argument count mismatch on global/defaults. Expected 1, got "
                    + std::to_string(c.argc) + ".");
            continue;
        }
        EXPECT_EQ(result, intToAtom(1));
        EXPECT_EQ(gSeen.i, c.b);
        EXPECT_EQ(gSeen.text, c.c);
        EXPECT_EQ(gSeen.object, kNullObjectAtom);
    }
    // The same check from cells.
    uint64_t cells[1] = { kUndefinedAtom };
    EXPECT_EQ(errorOf([&] { invokeCompiled(env, 0, cells); }).first, 1063);
}

TEST_F(CompiledInvokerTest, UntypedFunctionsTakeAnyNumberOfArguments)
{
    MethodEnv* env = envOf(kUntyped);
    Atom argv[6] = { intToAtom(77), intToAtom(1), intToAtom(2), intToAtom(3), intToAtom(4), intToAtom(5) };
    EXPECT_EQ(callAtoms(env, 0, argv), kUndefinedAtom);
    EXPECT_EQ(callAtoms(env, 5, argv), intToAtom(2));
    EXPECT_EQ(gSeen.receiver, intToAtom(77));
}

TEST_F(CompiledInvokerTest, RestArraysAndArgumentVectors)
{
    Atom argv[4] = { kUndefinedAtom, intToAtom(10), str("a"), kTrueAtom };
    EXPECT_EQ(callAtoms(envOf(kRest), 3, argv), intToAtom(12));
    EXPECT_EQ(gSeen.vector, (std::vector<Atom> { argv[2], argv[3] }));
    EXPECT_EQ(callAtoms(envOf(kRest), 1, argv), intToAtom(10));
    EXPECT_TRUE(gSeen.vector.empty());

    // Bound while the block was parsed: compiled, with its invoker and the
    // argument-vector flag of the block's table.
    MethodInfo* argsMethod = pool->getMethodInfo(kArgs);
    EXPECT_TRUE(argsMethod->isCompiled());
    EXPECT_EQ(argsMethod->compiledInvoker(), thunkOf(&invokeArgs));
    EXPECT_TRUE(argsMethod->furtherFlags() & MethodInfo::kTakesArgumentVector);
    EXPECT_FALSE(pool->getMethodInfo(kRest)->furtherFlags() & MethodInfo::kTakesArgumentVector);
    EXPECT_FALSE(pool->getMethodInfo(kInterpreted)->isCompiled());

    // The arguments form: the receiver first, every argument as an atom.
    Atom argv2[3] = { intToAtom(5), number(2.5), str("b") };
    EXPECT_EQ(callAtoms(envOf(kArgs), 2, argv2), intToAtom(2)); // ToInt32(2.5)
    ASSERT_EQ(gSeen.vector.size(), 3u);
    EXPECT_EQ(gSeen.vector[0], intToAtom(5));
    EXPECT_EQ(gSeen.vector[1], intToAtom(2)) << "the declared int parameter, boxed from its cell";
    EXPECT_EQ(gSeen.vector[2], argv2[2]);
}

TEST_F(CompiledInvokerTest, ApplyPassesTheArrayElements)
{
    ExecutionManager* manager = ExecutionManager::current();
    // An empty array: only the receiver.
    EXPECT_EQ(manager->apply(envOf(kUntyped), intToAtom(3), nullptr, 0), kUndefinedAtom);
    EXPECT_EQ(gSeen.receiver, intToAtom(3));
    const Atom elements[3] = { intToAtom(1), str("x"), str("y") };
    EXPECT_EQ(manager->apply(envOf(kRest), kUndefinedAtom, elements, 3), intToAtom(3));
    EXPECT_EQ(gSeen.vector, (std::vector<Atom> { elements[1], elements[2] }));
    // Argument counts are checked on this path too.
    EXPECT_EQ(errorOf([&] { manager->apply(envOf(kMixed), kUndefinedAtom, elements, 3); }).first, 1063);
}

// A call takes stack only for the cells it needs: the handler of a stack
// overflow has a few KB, and reading the error's errorID calls a native
// getter through these entries.
TEST_F(CompiledInvokerTest, AShortCallTakesLittleNativeStack)
{
    Atom argv[3] = { kUndefinedAtom, intToAtom(1), intToAtom(2) };
    const auto here = uintptr_t(__builtin_frame_address(0));
    uint64_t cells[3] = { kUndefinedAtom, intToAtom(1), intToAtom(2) };
    const struct {
        const char* entry;
        std::function<void()> call;
    } cases[] = {
        { "from atoms", [&] { callAtoms(envOf(kUntyped), 2, argv); } },
        { "from cells", [&] { invokeCompiled(envOf(kUntyped), 2, cells); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        gSeen.frame = 0;
        c.call();
        ASSERT_NE(gSeen.frame, 0u);
        EXPECT_LT(here - gSeen.frame, ArgumentCells::kStackBytes);
    }
}

TEST_F(CompiledInvokerTest, LargeArgumentAreasComeFromScratchMemory)
{
    constexpr uint64_t kFits = ArgumentCells::kStackBytes / 8;
    ArgumentCells small(gc(), kFits, TVM_ARGUMENT_CELLS_STACK(kFits));
    EXPECT_TRUE(small.onStack());
    ArgumentCells large(gc(), kFits + 1, TVM_ARGUMENT_CELLS_STACK(kFits + 1));
    EXPECT_FALSE(large.onStack());
    // A rest call with more arguments than the stack area holds.
    std::vector<Atom> argv(700, intToAtom(1));
    EXPECT_EQ(callAtoms(envOf(kRest), 699, argv.data()), intToAtom(1 + 698));
    EXPECT_EQ(gSeen.vector.size(), 698u);
}

} // namespace
} // namespace tvmplus::invoke_test
