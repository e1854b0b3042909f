// runtime/vm/exec/tests/InterpreterTest.cpp
//
// The interpreter on assembled bodies (interpreter_blocks.py), called the way
// every caller reaches it: through the method's atom entry, so each body is
// verified on its first call. Value opcodes in tables of (operands,
// result); branches and switches; domain memory; the catch point and the
// frame (scratch memory, links restored); interrupts; the trace.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <optional>
#include <sstream>
#include <thread>

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/Domain.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/LookupEpoch.h"
#include "runtime/vm/core/Sampler.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StackCapture.h"
#include "runtime/vm/core/StackTrace.h"
#include "runtime/vm/core/VerboseOptions.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/HandlerTable.h"
#include "runtime/vm/exec/Interpreter.h"
#include "runtime/vm/exec/InterpreterFrame.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/tests/VerifierFixture.h"

namespace tvmplus::verifier_test {
namespace {

constexpr int64_t k2to53 = int64_t(1) << 53;

class InterpreterTest : public VerifierFixture {
protected:
    InterpreterTest()
        : VerifierFixture("interpreter_library")
    {
        DomainEnv* domainEnv = DomainEnv::create(core(), core()->builtinDomain(), nullptr);
        poolEnv->setDomainEnv(domainEnv);
        receiver = core()->internStringLatin1("this")->toAtom();
    }
    ~InterpreterTest() override
    {
        core()->onInterrupt = nullptr;
        core()->clearInterrupt();
        core()->config().verbose = 0;
    }

    Atom call(const std::string& name, std::vector<Atom> args = {})
    {
        args.insert(args.begin(), receiver);
        return callAtoms(envOf(name), int32_t(args.size() - 1), args.data());
    }
    // The value a call threw (a ScriptException), or 0 when it returned.
    Atom thrownBy(const std::string& name, std::vector<Atom> args = {})
    {
        try {
            call(name, std::move(args));
        } catch (const ScriptException& e) {
            return e.atom();
        }
        return 0;
    }
    error_test::RaisedScriptError errorOf(const std::string& name, std::vector<Atom> args = {})
    {
        return error_test::raisedErrorOf([&] { call(name, std::move(args)); });
    }

    Atom d(double x) { return core()->doubleToAtom(x); }
    Atom s(const char* text) { return core()->internStringLatin1(text)->toAtom(); }
    static Atom i(int64_t v) { return int53ToAtom(v); }

    // "int 5", "double -0", "string x", "true", "null", "nullstring", ...
    std::string describe(Atom a)
    {
        if (a == kNullStringAtom)
            return "nullstring";
        if (atomIsNull(a))
            return "null";
        if (atomIsInt(a))
            return "int " + std::to_string(atomIntValue(a));
        if (atomIsDouble(a)) {
            const double x = atomDoubleValue(a);
            if (std::isnan(x))
                return "double NaN";
            if (x == 0)
                return std::signbit(x) ? "double -0" : "double 0";
            std::ostringstream out;
            out.precision(17);
            out << "double " << x;
            return out.str();
        }
        if (atomIsString(a))
            return "string " + textOf(String::fromAtom(a));
        if (a == kTrueAtom || a == kFalseAtom)
            return a == kTrueAtom ? "true" : "false";
        if (a == kUndefinedAtom)
            return "undefined";
        return "other";
    }

    // Leaves non-builtin methods interruptible (the block is the core's
    // builtin library, whose methods are all marked builtin).
    void makeInterruptible(const std::string& name) { method(name)->clearFlag(MethodInfo::kBuiltin); }
    // The next interrupt the host serves raises Error 1502, as a timeout does.
    void interruptRaisesAnError()
    {
        core()->onInterrupt
            = [this](MethodEnv*, int32_t) { raiseScriptError(toplevel, ScriptErrorClass::Error, 1502); };
    }

    Atom receiver = kUndefinedAtom;
};

// --- Values -------------------------------------------------------------------------

TEST_F(InterpreterTest, NumberOpcodes)
{
    const Atom nan = core()->nanAtom();
    const struct {
        const char* op;
        std::vector<Atom> operands;
        const char* result;
    } kRows[] = {
        { "add", { i(1), i(2) }, "int 3" },
        { "add", { i(k2to53 - 1), i(1) }, "double 9007199254740992" },
        { "add", { i(-k2to53), i(-1) }, "double -9007199254740992" },
        { "add", { d(0.5), d(0.25) }, "double 0.75" },
        { "add", { s("a"), i(1) }, "string a1" },
        { "add_i", { i(k2to53 - 1), i(1) }, "int 0" },
        { "add_i", { i(2147483647), i(1) }, "int -2147483648" },
        { "subtract", { i(-k2to53), i(2) }, "double -9007199254740994" },
        { "subtract", { s("5"), i(2) }, "int 3" },
        { "subtract_i", { i(-2147483647 - 1), i(1) }, "int 2147483647" },
        { "multiply", { d(1.5), i(2) }, "int 3" },
        { "multiply_i", { i(65536), i(65536) }, "int 0" },
        { "divide", { i(7), i(2) }, "double 3.5" },
        { "divide", { i(1), i(0) }, "double inf" },
        { "modulo", { i(-4), i(2) }, "int 0" },
        { "modulo", { i(-4), i(0) }, "double NaN" },
        { "modulo", { i(-2147483647 - 1), i(-1) }, "int 0" },
        { "modulo", { i(-5), i(3) }, "int -2" },
        { "modulo", { d(5.5), i(2) }, "double 1.5" },
        { "negate", { i(0) }, "double -0" },
        { "negate", { i(5) }, "int -5" },
        { "negate", { i(-k2to53) }, "double 9007199254740992" },
        { "negate_i", { i(0) }, "int 0" },
        { "negate_i", { i(-2147483647 - 1) }, "int -2147483648" },
        { "increment", { i(k2to53 - 1) }, "double 9007199254740992" },
        { "increment", { s("1") }, "int 2" },
        { "decrement", { d(1.5) }, "double 0.5" },
        { "increment_i", { i(2147483647) }, "int -2147483648" },
        { "decrement_i", { d(0.5) }, "int -1" },
        { "inclocal", { i(k2to53 - 1) }, "double 9007199254740992" },
        { "declocal", { nan }, "double NaN" },
        { "inclocal_i", { i(2147483647) }, "int -2147483648" },
        { "declocal_i", { s("3") }, "int 2" },
        { "bitnot", { i(0) }, "int -1" },
        { "lshift", { i(1), i(33) }, "int 2" },
        { "rshift", { i(-8), i(1) }, "int -4" },
        { "urshift", { i(-1), i(0) }, "int 4294967295" },
        { "urshift", { i(-8), i(28) }, "int 15" },
        { "bitand", { i(0xFF0), d(255.9) }, "int 240" },
        { "bitor", { i(k2to53 - 1), i(0) }, "int -1" },
        { "bitxor", { i(5), i(3) }, "int 6" },
        { "sxi1", { i(1) }, "int -1" },
        { "sxi1", { i(2) }, "int 0" },
        { "sxi8", { i(0x80) }, "int -128" },
        { "sxi16", { i(0xFFFF) }, "int -1" },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::string(row.op) + " " + describe(row.operands[0]));
        EXPECT_EQ(describe(call(std::string("op_") + row.op, row.operands)), row.result);
    }
}

TEST_F(InterpreterTest, ConversionAndComparisonOpcodes)
{
    const Atom nan = core()->nanAtom();
    const struct {
        const char* op;
        std::vector<Atom> operands;
        const char* result;
    } kRows[] = {
        { "convert_i", { i(2147483648) }, "int -2147483648" },
        { "convert_i", { d(1e10) }, "int 1410065408" },
        { "convert_i", { i(-2147483649) }, "int 2147483647" },
        { "coerce_i", { i((int64_t(1) << 32) + 5) }, "int 5" },
        { "coerce_i", { i(-2147483647 - 1) }, "int -2147483648" },
        { "convert_i", { kTrueAtom }, "int 1" }, // payload 1, but no int atom
        { "coerce_i", { nan }, "int 0" },
        { "convert_u", { i(-1) }, "int 4294967295" },
        { "coerce_u", { i(4294967295) }, "int 4294967295" },
        { "convert_u", { i(4294967296) }, "int 0" },
        { "convert_d", { s("2.5") }, "double 2.5" },
        { "coerce_d", { kNullObjectAtom }, "int 0" },
        { "convert_b", { i(0) }, "false" },
        { "coerce_b", { s("") }, "false" },
        { "convert_b", { nan }, "false" },
        { "convert_b", { s("x") }, "true" },
        { "convert_s", { kNullObjectAtom }, "string null" },
        { "convert_s", { kUndefinedAtom }, "string undefined" },
        { "convert_s", { i(7) }, "string 7" },
        { "coerce_s", { kUndefinedAtom }, "nullstring" },
        { "coerce_s", { d(0.5) }, "string 0.5" },
        { "coerce_o", { kUndefinedAtom }, "null" },
        { "convert_o", { i(1) }, "int 1" },
        { "not", { i(0) }, "true" },
        { "not", { s("x") }, "false" },
        { "equals", { s("1"), i(1) }, "true" },
        { "equals", { kNullObjectAtom, kUndefinedAtom }, "true" },
        { "strictequals", { s("1"), i(1) }, "false" },
        { "strictequals", { kNullObjectAtom, kUndefinedAtom }, "false" },
        { "lessthan", { nan, i(1) }, "false" },
        { "lessthan", { i(1), d(1.5) }, "true" },
        { "lessequals", { s("a"), s("b") }, "true" },
        { "greaterthan", { d(2.5), i(2) }, "true" },
        { "greaterequals", { nan, nan }, "false" },
        { "greaterequals", { i(2), i(2) }, "true" },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::string(row.op) + " " + describe(row.operands[0]));
        EXPECT_EQ(describe(call(std::string("op_") + row.op, row.operands)), row.result);
    }
    EXPECT_EQ(errorOf("op_convert_o", { kNullObjectAtom }).id, 1009);
    EXPECT_EQ(errorOf("op_convert_o", { kUndefinedAtom }).id, 1010);
}

TEST_F(InterpreterTest, ConstantsAndSwitches)
{
    EXPECT_EQ(describe(call("pushshortFFFF")), "int -1");
    EXPECT_EQ(describe(call("pushbyteFF")), "int -1");
    // Three cases (the operand counts those after the first: 2); the index
    // is converted to int first.
    const struct {
        Atom index;
        const char* result;
    } kRows[] = {
        { i(0), "int 10" },
        { i(2), "int 12" },
        { i(3), "int -1" },
        { i(-1), "int -1" },
        { d(1.9), "int 11" },
        { i(4294967297), "int 11" },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(describe(row.index));
        EXPECT_EQ(describe(call("switch3", { row.index })), row.result);
    }
}

TEST_F(InterpreterTest, BranchesTakeTheNegatedFormsOnNaN)
{
    const Atom nan = core()->nanAtom();
    const struct {
        const char* op;
        Atom a;
        Atom b;
        bool taken;
    } kRows[] = {
        { "ifnlt", nan, i(1), true },
        { "ifnge", nan, i(1), true },
        { "ifnle", i(1), nan, true },
        { "ifngt", nan, nan, true },
        { "iflt", nan, i(1), false },
        { "ifge", nan, i(1), false },
        { "ifle", nan, i(1), false },
        { "ifgt", i(1), nan, false },
        { "ifnlt", i(1), i(2), false },
        { "ifnlt", d(2.5), d(1.5), true },
        { "iflt", i(1), d(1.5), true },
        { "ifle", i(2), i(2), true },
        { "ifngt", i(2), i(3), true },
        { "ifngt", i(3), i(2), false },
        { "ifge", s("b"), s("a"), true },
        { "ifeq", s("1"), i(1), true },
        { "ifeq", nan, nan, false },
        { "ifne", i(1), i(2), true },
        { "ifstricteq", s("1"), i(1), false },
        { "ifstricteq", d(0.5), d(0.5), true },
        { "ifstrictne", i(1), i(1), false },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::string(row.op) + " " + describe(row.a) + ", " + describe(row.b));
        EXPECT_EQ(call(std::string("branch_") + row.op, { row.a, row.b }), booleanToAtom(row.taken));
    }
}

TEST_F(InterpreterTest, DomainMemoryIsLittleEndianAndRangeChecked)
{
    const uint32_t size = poolEnv->domainEnv()->memorySize();
    call("si32At", { i(0x01020304), i(0) });
    EXPECT_EQ(describe(call("li8At", { i(0) })), "int 4");
    EXPECT_EQ(describe(call("li8At", { i(3) })), "int 1");
    EXPECT_EQ(describe(call("li16At", { i(1) })), "int 515");
    call("si16At", { i(-1), i(4) });
    EXPECT_EQ(describe(call("li16At", { i(4) })), "int 65535");
    call("si8At", { i(0x1FF), i(6) });
    EXPECT_EQ(describe(call("li8At", { i(6) })), "int 255");
    call("sf64At", { d(1.5), i(8) });
    EXPECT_EQ(describe(call("lf64At", { i(8) })), "double 1.5");
    call("sf32At", { d(0.1), i(16) });
    EXPECT_EQ(describe(call("lf32At", { i(16) })), describe(d(double(0.1f))));
    call("si32At", { i(-2), i(size - 4) });
    EXPECT_EQ(describe(call("li32At", { i(size - 4) })), "int -2");

    const struct {
        const char* op;
        int64_t address;
    } kOutside[] = {
        { "li32At", int64_t(size) - 3 },
        { "li8At", size },
        { "li8At", -1 },
        { "lf64At", int64_t(size) - 7 },
        { "li16At", 4294967295 },
    };
    for (const auto& c : kOutside) {
        SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.address));
        const error_test::RaisedScriptError e = errorOf(c.op, { i(c.address) });
        EXPECT_EQ(e.id, 1506);
        EXPECT_EQ(e.classNumber, builtinClassNumberOf(ScriptErrorClass::RangeError));
        EXPECT_EQ(e.message, "Error #1506: The specified range is invalid.");
    }
    EXPECT_EQ(errorOf("si32At", { i(1), i(size - 3) }).id, 1506);
}

// --- Handlers and frames -------------------------------------------------------------

TEST_F(InterpreterTest, HandlersCatchByRangeAndType)
{
    EXPECT_EQ(describe(call("catchesOnce", { s("x") })), "string x");
    EXPECT_EQ(describe(call("catchesTwice")), "int 2");
    EXPECT_EQ(describe(call("catchesStringsOnly", { s("s") })), "string s");
    EXPECT_EQ(describe(thrownBy("catchesStringsOnly", { i(7) })), "int 7");
}

TEST_F(InterpreterTest, AnUncaughtExceptionLeavesTheCoreAsItWas)
{
    MethodFrame* const frame = core()->currentMethodFrame();
    void* const scratch = gc()->scratchTop();
    for (const char* name : { "throwsPastItsHandler", "bigFrameThrows", "bigFrameThrowsPastItsHandler" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(describe(thrownBy(name, { i(5) })), "int 5");
        EXPECT_EQ(core()->currentMethodFrame(), frame);
        EXPECT_EQ(gc()->scratchTop(), scratch);
        EXPECT_EQ(core()->exceptionFrame(), nullptr);
        EXPECT_EQ(core()->callStackTop(), nullptr);
    }
}

TEST_F(InterpreterTest, ArgumentsDefaultsAndResultCoercion)
{
    EXPECT_EQ(describe(call("optionalSecond", { i(1) })), "int 5");
    EXPECT_EQ(describe(call("optionalSecond", { i(1), i(9) })), "int 9");
    EXPECT_EQ(describe(call("extraNotCopied", { i(1), s("extra") })), "undefined");
    EXPECT_EQ(describe(call("returnsInt", { s("12") })), "int 12");
    const error_test::RaisedScriptError e = errorOf("returnsArray", { s("x") });
    EXPECT_EQ(e.id, 1034);
    EXPECT_EQ(e.classNumber, builtinClassNumberOf(ScriptErrorClass::TypeError));
}

// Untyped parameters take any value as given; an int parameter an int in
// range as given and anything else converted; a result declared int the
// same. A call of another count than declared is an error.
TEST_F(InterpreterTest, IntAndUntypedParametersAndResults)
{
    const struct {
        const char* name;
        std::vector<Atom> args;
        const char* expected;
    } cases[] = {
        { "echoesInt", { i(-7) }, "int -7" },
        { "echoesInt", { i(2147483647) }, "int 2147483647" },
        { "echoesInt", { i(2147483648) }, "int -2147483648" },
        { "echoesInt", { i(int64_t(1) << 40) }, "int 0" },
        { "echoesInt", { i(-2147483647 - 1) }, "int -2147483648" },
        { "echoesInt", { i(-2147483649) }, "int 2147483647" },
        { "echoesInt", { kTrueAtom }, "int 1" },
        { "echoesInt", { d(2.75) }, "int 2" },
        { "echoesInt", { s("12") }, "int 12" },
        { "echoesInt", { kUndefinedAtom }, "int 0" },
        { "echoesUntypedBesideInt", { d(2.75), i(1) }, "double 2.75" },
        { "echoesUntypedBesideInt", { i(int64_t(1) << 40), i(1) }, "int 1099511627776" },
        { "echoesUntypedBesideInt", { s("x"), d(1.5) }, "string x" },
        { "echoesIntAfterUntyped", { s("x"), d(-1.5) }, "int -1" },
        { "echoesIntAfterUntyped", { s("x"), i(5) }, "int 5" },
        { "echoesIntBesideString", { d(9.5), s("y") }, "int 9" },
        { "returnsInt", { i(2147483648) }, "int -2147483648" },
        { "returnsInt", { i(-2147483649) }, "int 2147483647" },
        { "returnsInt", { i(2147483647) }, "int 2147483647" },
        { "returnsInt", { d(-3.5) }, "int -3" },
        { "returnsInt", { kNullObjectAtom }, "int 0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(call(c.name, c.args)), c.expected);
    }
    EXPECT_EQ(errorOf("echoesInt").id, 1063);
    EXPECT_EQ(errorOf("echoesInt", { i(1), i(2) }).id, 1063);
    EXPECT_EQ(errorOf("echoesUntypedBesideInt", { i(1) }).id, 1063);
}

TEST_F(InterpreterTest, ScopeOpcodes)
{
    // getglobalscope before any push: the outermost captured scope.
    EXPECT_EQ(call("scopes"), scope->getSize() > 0 ? scope->getScope(0) : kNullObjectAtom);
    // The index of getscopeobject is its operand's first byte (0x80): the
    // 129th scope, the argument; the operand's second byte is stepped over.
    EXPECT_EQ(describe(call("scopeIndexFirstByte", { s("deep") })), "string deep");
}

TEST_F(InterpreterTest, GlobalScopeFollowsTheScopeStack)
{
    // The fixture's outer chain has one value, not filled (null): the
    // global scope is the first scope a call pushes onto its empty stack,
    // kept through pops and later pushes; a handler starts afresh.
    ASSERT_EQ(scope->getSize(), 1u);
    ASSERT_TRUE(atomIsNull(scope->getScope(0)));
    const Atom x = s("x");
    const struct {
        const char* name;
        Atom expected;
    } cases[] = {
        { "globalScopeAfterPush", x },
        { "globalScopeAfterPop", x },
        { "globalScopeUnderTwo", x },
        { "globalScopeAfterRepush", receiver },
        { "globalScopeInHandler", scope->getScope(0) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(c.name, { x }), c.expected);
    }
}

TEST_F(InterpreterTest, LargeFramesUseScratchMemoryForTheCall)
{
    void* const before = gc()->scratchTop();
    for (const char* name : { "spinsSmall", "spinsLarge" }) {
        SCOPED_TRACE(name);
        makeInterruptible(name);
        void* during = nullptr;
        core()->onInterrupt = [&](MethodEnv*, int32_t) {
            during = gc()->scratchTop();
            raiseScriptError(toplevel, ScriptErrorClass::Error, 1502);
        };
        core()->raiseInterrupt(kScriptTimeout);
        EXPECT_EQ(errorOf(name).id, 1502);
        if (std::string(name) == "spinsSmall")
            EXPECT_EQ(during, before);
        else
            EXPECT_GT(static_cast<char*>(during) - static_cast<char*>(before), 600 * 8);
        EXPECT_EQ(gc()->scratchTop(), before);
    }
    // The bound: register file and record together.
    EXPECT_TRUE(InterpreterFrame::registersOnNativeStack(1));
    const int32_t largest
        = int32_t((InterpreterFrame::kNativeStackBytes - InterpreterFrame::frameBytes(0)) / 8);
    EXPECT_EQ(
        InterpreterFrame::frameBytes(largest) <= 4000, InterpreterFrame::registersOnNativeStack(largest));
    EXPECT_FALSE(InterpreterFrame::registersOnNativeStack(largest + 1));
}

// --- Interrupts -----------------------------------------------------------------------

TEST_F(InterpreterTest, AnInterruptFromAnotherThreadEndsALoop)
{
    makeInterruptible("spinsSmall");
    interruptRaisesAnError();
    std::thread other([core = core()] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        core->raiseInterrupt(kScriptTimeout);
    });
    const error_test::RaisedScriptError e = errorOf("spinsSmall");
    other.join();
    EXPECT_EQ(e.id, 1502);
    EXPECT_EQ(core()->interrupts, std::vector<int32_t> { kScriptTimeout });
}

TEST_F(InterpreterTest, InterruptsWaitForAnEntryOrBackwardBranchOutsideTheBuiltinLibrary)
{
    interruptRaisesAnError();
    core()->raiseInterrupt(kScriptTimeout);
    // A builtin method loops to its end; the interrupt stays pending.
    ASSERT_TRUE(method("countsDown")->hasFlag(MethodInfo::kBuiltin));
    EXPECT_EQ(describe(call("countsDown", { i(1000) })), "int 0");
    EXPECT_TRUE(core()->interrupts.empty());
    EXPECT_EQ(core()->interruptReason(), kScriptTimeout);
    // Any other method takes it as it is entered, loop or not: recursion
    // that catches its own stack overflows must time out too.
    makeInterruptible("branchesZero");
    EXPECT_EQ(errorOf("branchesZero").id, 1502);
    EXPECT_EQ(core()->interrupts.size(), 1u);
    core()->clearInterrupt();
    EXPECT_EQ(describe(call("branchesZero")), "int 1");
    makeInterruptible("countsDown");
    core()->raiseInterrupt(kScriptTimeout);
    EXPECT_EQ(errorOf("countsDown", { i(1000) }).id, 1502);
    EXPECT_EQ(core()->interrupts.size(), 2u);
}

// A local read, a second local or a small constant and an int compare-and-branch
// or int operation run as one step of the method's run copy when both values
// are ints; otherwise, or entered after its first instruction, one by one.
TEST_F(InterpreterTest, FusedStepsAnswerAsTheirInstructionsDo)
{
    const struct {
        const char* name;
        std::vector<Atom> args;
        const char* result;
    } kRows[] = {
        { "countsUpFused", { i(1000) }, "int 1000" },
        { "countsUpFused", { d(2.5) }, "int 3" },
        { "countsUpFused", { i(-1) }, "int 0" },
        { "countsUpFused", { i(5 - (int64_t(1) << 40)) }, "int 0" }, // compared whole, not its low 32 bits
        { "countsUpOverLongBody", { i(3) }, "int 3" }, // branch offsets beyond 16 bits, both ways
        { "countsUpOverLongBody", { d(1.5) }, "int 2" },
        { "countsUpOverLongBody", { i(-4) }, "int 0" },
        { "fusedEnteredInMiddle", { i(-1), i(-5) }, "true" },
        { "fusedEnteredInMiddle", { i(-1), i(0) }, "false" },
        { "fusedEnteredInMiddle", { i(20), i(5) }, "true" },
        { "fusedEnteredInMiddle", { i(20), i(10) }, "false" },
        { "fusedEnteredInMiddle", { d(20.5), i(10) }, "true" },
        { "fusedEnteredInMiddle", { s("x"), i(1) }, "false" },
        { "fusedThenSubtractedAndStored", { i(12), i(10), i(100) }, "int 101" }, // 7 + 100 - 6
        { "fusedThenSubtractedAndStored", { i(-1), i(0), i(INT32_MAX) }, "int -2147483641" }, // wraps
        { "fusedThenSubtractedAndStored", { i(12), i(10), d(100.75) }, "int 101" }, // below taken as int
        { "fusedThenSubtractedAndStored", { i(12), i(10), s("x") }, "int 1" },
        { "fusedThenSubtractedAndStored", { i(1), i(0), i(int64_t(1) << 40) },
            "int 6" }, // below's low 32 bits
        { "fusedThenSubtractedAndStored", { d(12.5), i(10), i(100) }, "int 101" }, // the step unfused
        { "fusedStoredThenAdded", { i(20) }, "int 50" },
        { "fusedStoredThenAdded", { i(INT32_MIN) }, "int 2147483638" }, // each step wraps
        { "fusedStoredThenAdded", { d(20.5) }, "int 50" },
        { "belowEnteredInMiddle", { kFalseAtom, i(6), i(3), i(10) }, "int 15" },
        { "belowEnteredInMiddle", { kTrueAtom, i(6), i(3), i(10) }, "int 105" }, // the value below pushed
        { "belowEnteredInMiddle", { kFalseAtom, i(1), i(0), i(INT32_MAX) }, "int -2147483648" }, // wraps
        { "belowEnteredInMiddle", { kFalseAtom, i(6), i(3), d(10.5) }, "int 15" }, // below no int
        { "belowEnteredInMiddle", { kFalseAtom, s("x"), i(3), i(10) }, "int 13" }, // ToInt32 of "x"
        { "belowEnteredInMiddle", { kFalseAtom, i(6), i(int64_t(1) << 40), i(10) }, "int 16" }, // low bits
        { "belowEnteredInMiddle", { kTrueAtom, d(6.5), i(3), i(0) }, "int 105" },
        { "stepsFrom", { i(0), i(5) }, "int 5" },
        { "stepsFrom", { i(INT32_MAX), i(INT32_MIN) }, "int -2147483648" }, // the step wraps
        { "stepsFrom", { s("7"), i(10) }, "int 10" }, // the first step converts
        { "stepsFrom", { d(2.5), i(5) }, "int 5" },
        { "stepsFrom", { i(0), d(3.5) }, "int 4" }, // the test on its own
        { "stepsFrom", { i(0), s("3") }, "int 3" },
        { "stepsFrom", { i(int64_t(1) << 40), i(0) }, "int 1" }, // the low 32 bits stepped
        { "stepsFrom", { i(0), i(5 - (int64_t(1) << 40)) }, "int 1" }, // compared whole
        { "stepsFromLong", { i(0), i(0), i(0), i(0), i(5) }, "int 5" },
        { "stepsFromLong", { i(0), i(0), i(0), i(INT32_MAX), i(INT32_MIN) }, "int -2147483648" },
        { "stepsFromLong", { i(0), i(0), i(0), d(-1.5), i(3) }, "int 3" },
        { "stepsFromLong", { i(0), i(0), i(0), i(0), d(2.5) }, "int 3" },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::string(row.name) + " " + describe(row.args[0]));
        EXPECT_EQ(describe(call(row.name, row.args)), row.result);
    }
    // The run copy is the block's code but for the first byte of each fused
    // step, and the signature runs it.
    MethodInfo* m = method("fusedEnteredInMiddle");
    const ResolvedSignature* sig = m->getSignature();
    ASSERT_NE(m->runCode(), nullptr);
    EXPECT_EQ(sig->codeStart(), m->runCode());
    std::vector<int32_t> changed;
    for (int32_t k = 0; k < sig->codeLength(); ++k)
        if (sig->codeStart()[k] != sig->blockCodeStart()[k])
            changed.push_back(k);
    // getlocal1 pushbyte 0 ifngt at 0, getlocal2 pushbyte 10 add_i at 7,
    // getlocal2 getlocal1 iflt at 15 (after the jump).
    EXPECT_EQ(changed, (std::vector<int32_t> { 0, 7, 15 }));
    // The read at 11 before the sequence at 13 is the one byte changed: the
    // sequence keeps the block's bytes for the jump to it.
    sig = method("belowEnteredInMiddle")->getSignature();
    changed.clear();
    for (int32_t k = 0; k < sig->codeLength(); ++k)
        if (sig->codeStart()[k] != sig->blockCodeStart()[k])
            changed.push_back(k);
    EXPECT_EQ(changed, (std::vector<int32_t> { 11 }));
    // The loop's step at 1 and its test at 3 (after the label at 0).
    sig = method("stepsFromLong")->getSignature();
    changed.clear();
    for (int32_t k = 0; k < sig->codeLength(); ++k)
        if (sig->codeStart()[k] != sig->blockCodeStart()[k])
            changed.push_back(k);
    EXPECT_EQ(changed, (std::vector<int32_t> { 1, 3 }));
}

// The back edge of a loop, a fused step, serves interrupts with the branch
// as the running instruction: the error it raises is caught by a handler
// whose range holds the branch but not the step's first instruction. The
// entry takes the first interrupt and raises the second, which the loop
// then takes.
TEST_F(InterpreterTest, AFusedBackEdgeServesInterruptsInsideItsHandlersRange)
{
    makeInterruptible("spinsFusedCaught");
    int served = 0;
    core()->onInterrupt = [this, &served](MethodEnv*, int32_t) {
        if (++served == 1)
            core()->raiseInterrupt(kScriptTimeout);
        else
            raiseScriptError(toplevel, ScriptErrorClass::Error, 1502);
    };
    core()->raiseInterrupt(kScriptTimeout);
    EXPECT_EQ(describe(call("spinsFusedCaught", { i(1), i(2) })), "int 7");
    EXPECT_EQ(served, 2);
    // The same where the back edge is one step with the loop's increment
    // before it, outside the range.
    makeInterruptible("stepsFusedCaught");
    served = 0;
    core()->raiseInterrupt(kScriptTimeout);
    EXPECT_EQ(describe(call("stepsFusedCaught", { i(1), i(100) })), "int 7");
    EXPECT_EQ(served, 2);
}

// A clock that moves a millisecond a reading and asks the sampler for the
// next sample: every safe point then takes one.
Sampler* g_sampler = nullptr;
uint64_t g_clock = 0;
uint64_t requestingClock()
{
    g_clock += 1000;
    if (g_sampler)
        g_sampler->requestSample();
    return g_clock;
}
void* smallBuffer(size_t bytes)
{
    return bytes <= Sampler::kSmallestBufferSize ? std::malloc(bytes) : nullptr;
}

TEST_F(InterpreterTest, BackwardBranchesAreSafePointsOfTheSampler)
{
    MethodInfo* counter = method("countsDown");
    core()->adoptSampler(std::make_unique<Sampler>(
        core(), Sampler::Platform { requestingClock, smallBuffer, std::free, false }));
    Sampler* sampler = core()->sampler();
    g_sampler = sampler;
    sampler->startSampling();
    sampler->requestSample();
    EXPECT_EQ(describe(call("countsDown", { i(1000) })), "int 0");
    // Nothing more is written while the records are read.
    g_sampler = nullptr;
    sampler->pauseSampling();
    uint32_t inLoop = 0;
    const uint8_t* cursor = sampler->bufferStart();
    Sampler::Sample sample;
    while (sampler->readSample(cursor, sample))
        if (sample.depth > 0 && sample.frames[0].method == counter)
            ++inLoop;
    EXPECT_GE(inLoop, 1000u);
    core()->adoptSampler(nullptr);
}

// A lookupswitch case of offset 0 (to itself, which no verified body can
// hold) is a backward branch: run unverified, it serves the interrupt.
class UnverifiedEngine final : public BytecodeEngine {
public:
    void verify(MethodInfo* method, Toplevel* toplevel, PoolEnv*, VerifiedCodeWriter&) override
    {
        if (!method->isResolved())
            method->resolveSignature(toplevel);
    }
    Atom interpret(MethodEnv* env, int32_t argc, Atom* argv) override
    {
        return Interpreter::instance()->interpret(env, argc, argv);
    }
};

TEST_F(InterpreterTest, ALookupswitchToItselfIsABackwardBranch)
{
    UnverifiedEngine engine;
    ExecutionPolicy::installBytecodeEngine(&engine);
    makeInterruptible("switchesToItself");
    interruptRaisesAnError();
    core()->raiseInterrupt(kScriptTimeout);
    EXPECT_EQ(errorOf("switchesToItself").id, 1502);
    ExecutionPolicy::installBytecodeEngine(nullptr);
}

// --- Names, properties and calls ------------------------------------------------------

class InterpreterNamesTest : public InterpreterTest {
protected:
    InterpreterNamesTest()
    {
        global = ScriptObject::create(scriptVTable, nullptr);
        receiver = global->toAtom();
    }
    // A new object of Bag, a dynamic class of the block.
    ScriptObject* newBag() { return newObject("Bag"); }
    // A new object of the block's class of that name, its initialiser not
    // run; its methods verify against the class's scope.
    ScriptObject* newObject(const char* name)
    {
        Traits* traits = pool->getClassTraits(classIndex(name))->instanceTraits();
        traits->resolveWithBases(toplevel);
        VTable* vtable = VTable::create(gc(), traits, nullptr, toplevel);
        const ScopeTraitsChain* types
            = ScopeTraitsChain::create(gc(), traits, nullptr, nullptr, 0, nullptr, traits);
        traits->setDeclaringScope(types);
        vtable->resolve(ScopeChain::create(gc(), vtable, poolEnv, types, nullptr, nullptr));
        return ScriptObject::create(vtable, nullptr);
    }
    uint32_t classIndex(const char* name)
    {
        for (uint32_t i = 0; i < pool->classCount(); ++i)
            if (textOf(pool->getClassTraits(i)->instanceTraits()->name()) == name)
                return i;
        ADD_FAILURE() << "no class " << name;
        return 0;
    }
    ScriptObject* global = nullptr;
    // The fixture lives on the C++ heap, which no collection or reap scans:
    // without this root the global object, never counted, would be freed
    // by the first reap or collection while the tests still call on it.
    VHgc::GCStackMemoryRoot globalRoot { gc(), &global, sizeof global };
};

TEST_F(InterpreterNamesTest, RunTimeIndexNamesTakeTheIndexedPath)
{
    ScriptObject* bag = newBag();
    const Atom o = bag->toAtom();
    String* interned = nullptr;
    ASSERT_FALSE(core()->findInternedUint(1234567, interned));
    call("setIndexed", { o, i(1234567), s("seven") });
    EXPECT_EQ(describe(call("getIndexed", { o, i(1234567) })), "string seven");
    EXPECT_FALSE(core()->findInternedUint(1234567, interned)) << "the index was interned as a name";
    // 2^32 is no index: the general lookup, by its decimal name.
    call("setIndexed", { o, i(4294967296), s("big") });
    EXPECT_EQ(describe(bag->getAtomProperty(s("4294967296"))), "string big");
    EXPECT_EQ(describe(call("deleteIndexed", { o, i(1234567) })), "true");
    EXPECT_EQ(describe(call("getIndexed", { o, i(1234567) })), "undefined");
}

TEST_F(InterpreterNamesTest, ErrorsOfNamesSlotsAndCalls)
{
    const struct {
        const char* method;
        std::vector<Atom> args;
        int32_t id;
        const char* message;
    } kCases[] = {
        { "getInNamespace", { s("o"), kNullObjectAtom }, 1080, "Error #1080: Illegal value for namespace." },
        { "slotOfPoint", { kNullObjectAtom }, 1009, nullptr },
        { "getIndexed", { kUndefinedAtom, i(1) }, 1010, nullptr },
        { "callsItsArgument", { i(5) }, 1006, "Error #1006: value is not a function." },
        { "constructsItsArgument", { i(5) }, 1007,
            "Error #1007: Instantiation attempted on a non-constructor." },
        { "appliesItsArgument", { i(5) }, 1127, nullptr },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.method);
        const error_test::RaisedScriptError e = errorOf(c.method, c.args);
        EXPECT_EQ(e.id, c.id);
        EXPECT_EQ(e.classNumber, builtinClassNumberOf(ScriptErrorClass::TypeError));
        if (c.message) {
            EXPECT_EQ(e.message, c.message);
        }
    }
}

TEST_F(InterpreterNamesTest, CatchScopesHaveTheirHandlersType)
{
    const Atom scopeObject = call("makesCatchScope");
    ASSERT_TRUE(atomIsObject(scopeObject));
    const HandlerTable* handlers = method("makesCatchScope")->handlerTable();
    ASSERT_NE(handlers, nullptr);
    EXPECT_EQ(atomPointer<ScriptObject>(scopeObject)->traits(), handlers->handler(0).scopeType);
    EXPECT_EQ(handlers->handler(0).scopeType->kind(), TraitsKind::Catch);
}

TEST_F(InterpreterNamesTest, RecursionThroughStaticCallsAndNames)
{
    EXPECT_EQ(describe(call("fib", { i(15) })), "int 610");
    EXPECT_EQ(describe(call("callsFibByName", { i(10) })), "int 55");
    // The callee converts what is not an int in range, whichever way it is
    // called; a site that saw ints first still does.
    for (const char* caller : { "callsEchoesIntStatically", "callsEchoesIntByName" }) {
        SCOPED_TRACE(caller);
        EXPECT_EQ(describe(call(caller, { i(20) })), "int 20");
        EXPECT_EQ(describe(call(caller, { d(20.9) })), "int 20");
        EXPECT_EQ(describe(call(caller, { s("-4") })), "int -4");
        EXPECT_EQ(describe(call(caller, { i(2147483649) })), "int -2147483647");
    }
}

// A function found on the global scope and called by name in a loop: from
// the second turn on, the scope search and the call take their sites'
// entries (the callee through the global's VTable); each count answers
// alike.
TEST_F(InterpreterNamesTest, AGlobalFunctionCalledByNameInALoopAnswersEachCount)
{
    for (const int32_t n : { 0, 1, 2, 3, 200, 1000 }) {
        SCOPED_TRACE(n);
        EXPECT_EQ(describe(call("globalCall", { i(n) })), "int " + std::to_string(n));
    }
}

// The same loop over a function whose name's index takes two bytes, as
// every name past the first 128 of a pool does: the search and the call
// on a cache hit step over the index without reading it.
TEST_F(InterpreterNamesTest, CachedNameSitesStepOverATwoByteNameIndex)
{
    for (const int32_t n : { 0, 1, 2, 200 }) {
        SCOPED_TRACE(n);
        EXPECT_EQ(describe(call("wideGlobalCall", { i(n) })), "int " + std::to_string(n));
    }
}

// Each function below has one site, whose inline cache sees the changes
// made between its runs.
TEST_F(InterpreterNamesTest, ACachedSiteFollowsTheReceiversClassAndMembers)
{
    toplevel->setMethodCallPath(vtableMethodCallPath()); // getters are called through it
    ScriptObject* point = newObject("Point"); // x:int declared, size a getter
    ScriptObject* counter = newObject("Counter"); // step(k) answers k + 1
    ScriptObject* bag = newBag(); // dynamic
    const Atom p = point->toAtom();
    const Atom b = bag->toAtom();

    // One site, three classes in turn: a declared variable, a dynamic
    // member, then the variable again.
    call("setX", { p, s("5") }); // coerced to int by the slot
    call("setX", { b, s("five") });
    EXPECT_EQ(describe(call("getX", { p })), "int 5");
    EXPECT_EQ(describe(call("getX", { b })), "string five");
    EXPECT_EQ(describe(call("getX", { p })), "int 5");
    // A getter, then a dynamic member of that name, then the getter.
    bag->setAtomProperty(s("size"), i(7));
    EXPECT_EQ(describe(call("sizeOf", { p })), "int 1");
    EXPECT_EQ(describe(call("sizeOf", { b })), "int 7");
    EXPECT_EQ(describe(call("sizeOf", { p })), "int 1");
    // A method, then a dynamic member of that name that is no function.
    EXPECT_EQ(describe(call("stepOf", { counter->toAtom(), i(41) })), "int 42");
    bag->setAtomProperty(s("step"), i(1));
    EXPECT_EQ(errorOf("stepOf", { b, i(1) }).id, 1006);
    EXPECT_EQ(describe(call("stepOf", { counter->toAtom(), i(1) })), "int 2");

    // The dynamic member moves and goes between runs: deleted, it is
    // undefined; the table grown around it, it is found where it now is.
    call("setX", { b, i(1) });
    EXPECT_EQ(describe(call("getX", { b })), "int 1");
    ASSERT_TRUE(bag->deleteAtomProperty(s("x")));
    EXPECT_EQ(describe(call("getX", { b })), "undefined");
    call("setX", { b, i(2) });
    for (int k = 0; k < 40; ++k)
        bag->setAtomProperty(s(("filler" + std::to_string(k)).c_str()), i(k));
    EXPECT_EQ(describe(call("getX", { b })), "int 2");
    call("setX", { b, i(3) });
    EXPECT_EQ(describe(bag->getAtomProperty(s("x"))), "int 3");
    // Two objects of one class with x at different places in their tables.
    ScriptObject* other = newBag();
    other->setAtomProperty(s("y"), i(0));
    other->setAtomProperty(s("x"), s("other"));
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(describe(call("getX", { b })), "int 3");
        EXPECT_EQ(describe(call("getX", { other->toAtom() })), "string other");
    }
    call("setX", { other->toAtom(), i(9) });
    EXPECT_EQ(describe(bag->getAtomProperty(s("x"))), "int 3");
    EXPECT_EQ(describe(other->getAtomProperty(s("x"))), "int 9");
}

// One getX/setX site pair over classes whose x is a slot at another place
// and of another storage kind: each run stores and reads by the layout of
// the receiver's own class, with that slot's conversion and its errors.
TEST_F(InterpreterNamesTest, ACachedSlotSiteKeepsEachClassLayoutAndConversion)
{
    ScriptObject* point = newObject("Point"); // x:int, the first slot
    ScriptObject* untyped = newObject("Untyped"); // tag:int, then x untyped
    ScriptObject* holder = newObject("Holder"); // x:Point
    ScriptObject* unsignedX = newObject("Unsigned"); // tag:Number, then x:uint
    ScriptObject* measured = newObject("Measured"); // x:Number
    const Atom p = point->toAtom();
    const Atom u = untyped->toAtom();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // An int slot takes ToInt32: an int atom wider than 32 bits wraps,
        // a fraction truncates (the site's second run keeps Point's entry).
        call("setX", { p, i(1) });
        call("setX", { p, i((int64_t(1) << 32) + 3) });
        EXPECT_EQ(describe(call("getX", { p })), "int 3");
        call("setX", { p, core()->doubleToAtom(-2.75) });
        EXPECT_EQ(describe(call("getX", { p })), "int -2");
        // The untyped slot keeps any value, undefined too, and leaves the
        // int beside it alone.
        call("setX", { u, s("text") });
        EXPECT_EQ(describe(call("getX", { u })), "string text");
        call("setX", { u, kUndefinedAtom });
        EXPECT_EQ(describe(call("getX", { u })), "undefined");
        EXPECT_EQ(describe(untyped->getSlotAtom(0)), "int 0");
        // A reference slot takes its class or null; anything else is
        // TypeError 1034 and leaves it as it was.
        call("setX", { holder->toAtom(), p });
        EXPECT_EQ(call("getX", { holder->toAtom() }), p);
        EXPECT_EQ(errorOf("setX", { holder->toAtom(), s("no point") }).id, 1034);
        EXPECT_EQ(call("getX", { holder->toAtom() }), p);
        call("setX", { holder->toAtom(), kNullObjectAtom });
        EXPECT_EQ(describe(call("getX", { holder->toAtom() })), "null");
        // An unsigned slot keeps the bits of a negative int; a Number slot
        // keeps a fraction.
        call("setX", { unsignedX->toAtom(), i(-1) });
        EXPECT_EQ(describe(call("getX", { unsignedX->toAtom() })), "int 4294967295");
        call("setX", { measured->toAtom(), core()->doubleToAtom(0.5) });
        EXPECT_EQ(describe(call("getX", { measured->toAtom() })), "double 0.5");
        call("setX", { measured->toAtom(), i(7) });
        EXPECT_EQ(describe(call("getX", { measured->toAtom() })), "int 7");
        // Point again: still its own int slot.
        EXPECT_EQ(describe(call("getX", { p })), "int -2");
        gc()->collect();
    }
}

// Two local reads and a property access run as one step of the run copy:
// each site still fills and follows its inline cache, calls getters and
// setters, raises with the access as the running instruction (the
// handlers' ranges start after the reads) and, entered after its first
// read, runs one by one.
TEST_F(InterpreterNamesTest, FusedPropertyStepsKeepTheAccessesRules)
{
    toplevel->setMethodCallPath(vtableMethodCallPath()); // getters and setters are called through it
    const Atom p = newObject("Point")->toAtom(); // x:int declared
    const Atom g = newObject("Gauge")->toAtom(); // x a getter (stored + 100) and a setter
    const Atom b = newBag()->toAtom(); // dynamic
    const Atom holder = newObject("Holder")->toAtom(); // x:Point
    const Atom p2 = newObject("Point")->toAtom(); // Point's class, its own VTable
    const Atom shifted = newObject("Shifted")->toAtom(); // tag:int, then x:int
    const Atom fixed = newObject("Fixed")->toAtom(); // x a constant int
    const Atom unsignedX = newObject("Unsigned")->toAtom(); // tag:Number, then x:uint
    const Atom measured = newObject("Measured")->toAtom(); // x:Number
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // One fused read site and one fused write site (setX) over a slot,
        // a getter and setter pair and a dynamic member in turn.
        call("setX", { p, i(5) });
        EXPECT_EQ(describe(call("addX", { p, i(10) })), "int 15");
        call("setX", { g, i(3 + round) });
        EXPECT_EQ(describe(call("addX", { g, i(10) })), "int " + std::to_string(113 + round));
        call("setX", { b, s("x") });
        EXPECT_EQ(describe(call("addX", { b, s("k") })), "string kx");
        EXPECT_EQ(describe(call("addX", { p, i(10) })), "int 15");
        // Raised on the miss path (no receiver), and by the cached store's
        // conversion (Holder's entry filled first): caught, the stack
        // afresh, and the slot as it was.
        EXPECT_EQ(describe(call("addXCaught", { p, i(1) })), "int 6");
        EXPECT_EQ(describe(call("addXCaught", { kNullObjectAtom, i(1) })), "int 7");
        EXPECT_EQ(describe(call("addXCaught", { kUndefinedAtom, i(1) })), "int 7");
        EXPECT_EQ(describe(call("setXCaught", { holder, p })), "int 0");
        EXPECT_EQ(describe(call("setXCaught", { holder, s("no point") })), "int 7");
        EXPECT_EQ(call("getX", { holder }), p);
        EXPECT_EQ(describe(call("setXCaught", { kNullObjectAtom, i(1) })), "int 7");
        // Entered after the first read, the instructions run one by one.
        EXPECT_EQ(describe(call("addXEnteredInMiddle", { p, i(10), kFalseAtom })), "int 15");
        EXPECT_EQ(describe(call("addXEnteredInMiddle", { p, i(10), kTrueAtom })), "int 16");
        gc()->collect();
    }
    // A row of the two tables below: x stored first, then the method run
    // with k, its answer described.
    struct XAndK {
        Atom receiver;
        Atom x;
        Atom k;
        const char* answer;
    };
    // Each row run twice: each site's first run fills its cache, the second
    // takes the step's path.
    const auto runTwice = [&](const char* name, const XAndK& row) {
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(std::string(name) + " " + row.answer + " run " + std::to_string(run));
            call("setX", { row.receiver, row.x });
            EXPECT_EQ(describe(call(name, { row.receiver, row.k })), row.answer);
        }
    };
    // A cached read that an int add of the value below (and a store) follow
    // runs them in its step when both are ints.
    const XAndK kIntSums[] = {
        { p, i(5), i(10), "int 15" },
        { p, i(INT32_MAX), i(1), "int -2147483648" }, // wraps
        { p, i(5), i((int64_t(1) << 40) + 2), "int 7" }, // the low 32 bits
        { p, i(5), d(2.5), "int 7" }, // the value below no int: the add alone
        { b, s("3"), i(1), "int 4" }, // the read's value no int
        { g, i(-200), i(1), "int -99" }, // a getter: always the full look-up
        // An int x at another offset, then Point's again; Point's class
        // through another VTable than the one the sites saw first.
        { shifted, i(20), i(1), "int 21" },
        { p, i(-3), i(1), "int -2" },
        { p2, i(8), i(1), "int 9" },
        { p, i(4), i(1), "int 5" },
        // The int slot's conversion of a value written that is no int.
        { p, d(7.9), i(1), "int 8" },
        { p, s("12"), i(1), "int 13" },
        { p, kNullObjectAtom, i(1), "int 1" },
    };
    for (const char* name : { "addIntXStored", "addIntX" })
        for (const auto& row : kIntSums)
            runTwice(name, row);
    // A read, an add and a write back of x: the second run may share the
    // read's place with the write.
    const XAndK kWrittenBack[] = {
        { b, i(5), i(10), "int 15" },
        { b, i(INT32_MAX), i(1), "int 2147483648" }, // an int beyond 32 bits
        { b, d(2.5), i(1), "double 3.5" },
        { b, i(5), d(0.5), "double 5.5" },
        { b, s("3"), i(1), "string 31" },
        { p, i(5), i(10), "int 15" },
        { p, i(INT32_MAX), i(1), "int -2147483648" }, // the int slot's ToInt32
        { g, i(3), i(10), "int 213" }, // the getter and the setter
        { shifted, i(5), i(10), "int 15" },
        { p2, i(INT32_MAX), i(1), "int -2147483648" },
    };
    for (const auto& row : kWrittenBack)
        runTwice("addToX", row);
    EXPECT_EQ(errorOf("addToX", { kNullObjectAtom, i(1) }).id, 1009);
    // At sites an int variable filled: a constant is read but not written
    // (ReferenceError 1074, the value kept), a null receiver raises 1009,
    // and after a collection each site answers as before it.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        call("setX", { p, i(13) });
        EXPECT_EQ(describe(call("addIntX", { p, i(1) })), "int 14");
        EXPECT_EQ(errorOf("setX", { fixed, i(3) }).id, 1074);
        EXPECT_EQ(describe(call("addIntX", { fixed, i(5) })), "int 5");
        call("setX", { p, i(12) });
        EXPECT_EQ(errorOf("setX", { kNullObjectAtom, i(1) }).id, 1009);
        EXPECT_EQ(errorOf("addIntX", { kNullObjectAtom, i(1) }).id, 1009);
        EXPECT_EQ(errorOf("addIntX", { kUndefinedAtom, i(1) }).id, 1010);
        EXPECT_EQ(describe(call("addIntXStored", { p, i(1) })), "int 13");
        // An unsigned and a Number x at the same sites keep their values
        // (each read twice: the second from the entry the first filled).
        call("setX", { unsignedX, i(-1) });
        call("setX", { unsignedX, i(-1) });
        for (int again = 0; again < 2; ++again)
            EXPECT_EQ(describe(call("addX", { unsignedX, i(1) })), "int 4294967296");
        call("setX", { measured, d(0.5) });
        for (int again = 0; again < 2; ++again)
            EXPECT_EQ(describe(call("addX", { measured, i(1) })), "double 1.5");
        EXPECT_EQ(describe(call("addX", { p, i(1) })), "int 13");
        gc()->collect();
    }
    // A fused write, then a fused read and add, each followed by the loop's
    // step and test, with the value, the counter and the bound as they
    // come: each row answers the last count, x as stored, and 100 plus x
    // added once a turn.
    struct Counted {
        Atom receiver;
        Atom value;
        Atom counter;
        Atom bound;
        const char* count;
        const char* x;
        const char* sum;
    };
    const Counted kCounted[] = {
        { p, i(5), i(0), i(3), "int 3", "int 5", "int 115" },
        { shifted, i(-2), i(0), i(4), "int 4", "int -2", "int 92" },
        { p, i(5), s("1"), i(3), "int 3", "int 5", "int 110" }, // the counter no int at first
        { p, i(5), d(0.5), i(2), "int 2", "int 5", "int 110" },
        { p, i(7), i(0), d(2.5), "int 3", "int 7", "int 121" }, // the bound no int
        { p, d(6.9), i(0), i(2), "int 2", "int 6", "int 112" }, // the value converted
        { g, i(3), i(0), i(2), "int 2", "int 103", "int 306" }, // the setter and the getter
        { b, i(4), i(0), i(2), "int 2", "int 4", "int 108" }, // a dynamic member
        { p2, i(9), i(0), i(2), "int 2", "int 9", "int 118" },
    };
    for (int run = 0; run < 2; ++run) {
        for (const Counted& row : kCounted) {
            SCOPED_TRACE(std::string(row.count) + " " + row.x + " run " + std::to_string(run));
            EXPECT_EQ(
                describe(call("storesWhileCounting", { row.receiver, row.value, row.counter, row.bound })),
                row.count);
            EXPECT_EQ(describe(call("getX", { row.receiver })), row.x);
            EXPECT_EQ(describe(call("sumsWhileCounting", { row.receiver, i(100), row.counter, row.bound })),
                row.sum);
        }
        gc()->collect();
    }
    // getlocal3 iffalse at 0, getlocal2 increment_i jump at 5; the fused
    // read at 11 (getlocal2 getlocal1 getproperty) is the one byte changed.
    const ResolvedSignature* sig = method("addXEnteredInMiddle")->getSignature();
    std::vector<int32_t> changed;
    for (int32_t k = 0; k < sig->codeLength(); ++k)
        if (sig->codeStart()[k] != sig->blockCodeStart()[k])
            changed.push_back(k);
    EXPECT_EQ(changed, (std::vector<int32_t> { 11 }));
}

// One call site kept hot on each of two classes that bind step to methods
// at different dispatch ids: every run calls the receiver's own method,
// with its argument coerced to the declared int.
TEST_F(InterpreterNamesTest, ACachedCallSiteCallsEachReceiversOwnMethod)
{
    const Atom counter = newObject("Counter")->toAtom(); // step(k) answers k + 1
    const Atom stepper = newObject("Stepper")->toAtom(); // step(k) answers k + 2
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(describe(call("stepOf", { counter, i(k) })), "int " + std::to_string(k + 1));
        EXPECT_EQ(describe(call("stepOf", { counter, s("41") })), "int 42");
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(describe(call("stepOf", { stepper, i(k) })), "int " + std::to_string(k + 2));
        EXPECT_EQ(describe(call("stepOf", { stepper, d(2.5) })), "int 4");
        gc()->collect();
    }
}

// The site remembers the callee of the VTable it last saw: receivers
// interleaved in one round, two of them of one class with a VTable (and
// method environments) each, a null receiver at the filled site, and a
// collection between rounds; each call answers as its receiver's method.
TEST_F(InterpreterNamesTest, ACachedCallSiteKeepsEachVTablesCalleeThroughInterleavedReceivers)
{
    const Atom first = newObject("Counter")->toAtom(); // step(k) answers k + 1
    const Atom second = newObject("Counter")->toAtom(); // the same class, its own VTable
    const Atom stepper = newObject("Stepper")->toAtom(); // step(k) answers k + 2
    struct Row {
        Atom receiver;
        Atom k;
        const char* result;
    };
    const Row rows[] = {
        { first, i(1), "int 2" },
        { first, i(2), "int 3" },
        { second, i(5), "int 6" },
        { first, s("7"), "int 8" },
        { stepper, i(1), "int 3" },
        { second, d(2.5), "int 3" },
        { stepper, i(-4), "int -2" },
        { first, i(0), "int 1" },
    };
    for (int round = 0; round < 2; ++round) {
        for (size_t r = 0; r < std::size(rows); ++r) {
            SCOPED_TRACE("round " + std::to_string(round) + " row " + std::to_string(r));
            EXPECT_EQ(describe(call("stepOf", { rows[r].receiver, rows[r].k })), rows[r].result);
        }
        EXPECT_EQ(errorOf("stepOf", { kNullObjectAtom, i(1) }).id, 1009);
        EXPECT_EQ(describe(call("stepOf", { first, i(9) })), "int 10");
        gc()->collect();
    }
}

TEST_F(InterpreterNamesTest, ACachedGlobalLookupSeesNewValuesAndSurvivesCollections)
{
    call("writeCounter", { s("first") });
    EXPECT_EQ(describe(call("readCounter")), "string first");
    call("writeCounter", { i(2) });
    EXPECT_EQ(describe(call("readCounter")), "int 2");

    // A collection frees what caches may point at: it starts a new epoch,
    // after which every site looks up afresh and answers alike.
    ScriptObject* point = newObject("Point");
    call("setX", { point->toAtom(), i(4) });
    EXPECT_EQ(describe(call("getX", { point->toAtom() })), "int 4");
    const uint64_t before = lookup_epoch::current();
    gc()->collect();
    EXPECT_GT(lookup_epoch::current(), before);
    EXPECT_EQ(describe(call("readCounter")), "int 2");
    EXPECT_EQ(describe(call("getX", { point->toAtom() })), "int 4");
}

TEST_F(InterpreterNamesTest, UnboundedRecursionEndsInError1023)
{
    core()->setStackLimit(uintptr_t(__builtin_frame_address(0)) - 256 * 1024);
    core()->onStackOverflow
        = [this](MethodEnv*) { raiseScriptError(toplevel, ScriptErrorClass::Error, 1023); };
    EXPECT_EQ(errorOf("recursesForever").id, 1023);
    core()->onStackOverflow = nullptr;
    core()->setStackLimit(0);
    EXPECT_EQ(core()->currentMethodFrame(), nullptr);
}

// The fixture's core has a debugger attached, which keeps the call stack
// and so sends every call through the C++ entry; detached while this lives.
class DetachedDebugger {
public:
    explicit DetachedDebugger(TvmCore* core)
        : m_core(core)
        , m_debugger(core->debugger())
    {
        core->setDebugger(nullptr);
    }
    ~DetachedDebugger() { m_core->setDebugger(m_debugger); }

private:
    TvmCore* m_core;
    Debugger* m_debugger;
};

// A method calling itself deeper than one block of the frames the dispatch
// loop enters itself, through callstatic and by name, its result kept or
// dropped, answers as through C++ calls (the debugger attached); a
// recursion past the stack's limit ends in 1023 all the same, and the same
// calls answer after it.
TEST_F(InterpreterNamesTest, SelfRecursionAnswersAcrossFrameBlocksAndPastAnOverflow)
{
    const struct {
        const char* name;
        int64_t n;
        const char* result;
    } kRows[] = {
        { "sumsDown", 0, "int 0" },
        { "sumsDown", 1, "int 1" },
        { "sumsDown", 40, "int 820" },
        { "sumsDown", 150, "int 11325" },
        { "halvesDown", 1000, "int 1994" }, // 1000 + 500 + 250 + 125 + 62 + 31 + 15 + 7 + 3 + 1
        { "sumsDownByName", 1, "int 1" },
        { "sumsDownByName", 100, "int 5050" },
        { "sumsDownAfterADroppedCall", 0, "int 0" },
        { "sumsDownAfterADroppedCall", 1, "int 1" },
        { "sumsDownAfterADroppedCall", 12, "int 78" },
        { "holdsAcross", 3, "string v3v2v1v0" },
        { "fib", 18, "int 2584" },
    };
    for (const bool attached : { true, false }) {
        SCOPED_TRACE(attached ? "debugger attached" : "no debugger");
        std::optional<DetachedDebugger> detached;
        if (!attached)
            detached.emplace(core());
        ASSERT_EQ(core()->keepsCallStack(), attached);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            for (const auto& row : kRows) {
                SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.n));
                EXPECT_EQ(describe(call(row.name, { i(row.n) })), row.result);
            }
            if (round == 1)
                break;
            core()->setStackLimit(uintptr_t(__builtin_frame_address(0)) - 256 * 1024);
            core()->onStackOverflow
                = [this](MethodEnv*) { raiseScriptError(toplevel, ScriptErrorClass::Error, 1023); };
            for (const char* name : { "sumsDown", "sumsDownByName", "holdsAcross" }) {
                SCOPED_TRACE(name);
                EXPECT_EQ(errorOf(name, { i(10000000) }).id, 1023);
                EXPECT_EQ(core()->currentMethodFrame(), nullptr);
            }
            core()->onStackOverflow = nullptr;
            core()->setStackLimit(0);
        }
    }
}

// An exception thrown below calls the dispatch loop entered itself leaves
// them all, to the handler of the method that made the outermost call, or
// out of that call when no handler is there.
TEST_F(InterpreterNamesTest, AnExceptionLeavesSelfCallsForTheHandlerOutside)
{
    const DetachedDebugger detached(core());
    void* const scratch = gc()->scratchTop();
    for (const int64_t n : { 0, 3, 100 }) {
        SCOPED_TRACE(n);
        EXPECT_EQ(describe(call("catchesFromBelow", { i(n) })), "string below");
        EXPECT_EQ(describe(thrownBy("throwsBelow", { i(n) })), "string below");
        EXPECT_EQ(core()->currentMethodFrame(), nullptr);
        EXPECT_EQ(gc()->scratchTop(), scratch);
        EXPECT_EQ(describe(call("sumsDown", { i(n) })), "int " + std::to_string(n * (n + 1) / 2));
    }
}

// Each call the dispatch loop enters itself is a script frame of its own
// from its entry, where it serves interrupts, as the sampler reads the
// frames; and what its registers hold outlives collections made in the
// calls below it.
TEST_F(InterpreterNamesTest, SelfCallsShowTheirFramesAndKeepTheirRegistersThroughCollections)
{
    const DetachedDebugger detached(core());
    makeInterruptible("holdsAcross");
    MethodInfo* const holds = method("holdsAcross");
    std::vector<int32_t> depths;
    int32_t others = 0;
    core()->onInterrupt = [&](MethodEnv*, int32_t) {
        MethodInfo* methods[100];
        const int32_t count = captureFrames(core(), methods, 100);
        depths.push_back(count);
        for (int32_t k = 0; k < std::min(count, 100); ++k)
            others += methods[k] != holds ? 1 : 0;
        // Not at every entry: a collection empties the call sites' caches,
        // and a call that finds its site empty takes the C++ entry.
        if (count % 10 == 0)
            gc()->collect();
        core()->raiseInterrupt(kScriptTimeout);
    };
    core()->raiseInterrupt(kScriptTimeout);
    std::string made;
    for (int n = 60; n >= 0; --n)
        made += "v" + std::to_string(n);
    EXPECT_EQ(describe(call("holdsAcross", { i(60) })), "string " + made);
    core()->onInterrupt = nullptr;
    core()->clearInterrupt();
    std::vector<int32_t> expected(61);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(depths, expected);
    EXPECT_EQ(others, 0);
}

// --- Tracing and the debugger ------------------------------------------------------------

TEST_F(InterpreterTest, TraceMatchesTheStoredOne)
{
    core()->config().verbose = kVerboseInterp;
    EXPECT_EQ(describe(call("traced")), "string x");
    std::ifstream file(VH_INTERPRETER_EXPECTED_TRACE);
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(console.text, expected.str());
}

// The trace of a method with fused steps shows and runs the block's
// instructions one by one, at their own offsets.
TEST_F(InterpreterTest, TheTraceShowsEachInstructionOfAFusedStep)
{
    call("fusedEnteredInMiddle", { i(-1), i(-5) }); // verified and fused, untraced
    core()->config().verbose = kVerboseInterp;
    EXPECT_EQ(describe(call("fusedEnteredInMiddle", { i(-1), i(-5) })), "true");
    std::vector<std::string> shown;
    std::istringstream lines(console.text);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 2 && line[0] == ' ' && line[2] != ' ')
            shown.push_back(line.substr(2));
    EXPECT_EQ(shown,
        (std::vector<std::string> { "0:getlocal1", "1:pushbyte 0", "3:ifngt 15", "15:getlocal2",
            "16:getlocal1", "17:iflt 23", "23:pushtrue", "24:returnvalue" }));
}

TEST_F(InterpreterTest, DebugFileAndLineReachTheStackTrace)
{
    try {
        call("throwsAtALine");
        FAIL() << "no throw";
    } catch (const ScriptException& e) {
        String* text = StackTrace::format(e.exception()->stackTrace(), core());
        ASSERT_NE(text, nullptr);
        EXPECT_NE(textOf(text).find("throwsAtALine()[src/Main.as:12]"), std::string::npos) << textOf(text);
    }
}

} // namespace
} // namespace tvmplus::verifier_test
