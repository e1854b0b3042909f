// runtime/builtins/tests/NumberClassesTest.cpp: the class initialisers of
// Number, int and uint on a booted library: their constants, the functions
// they put on the prototypes, and what those functions do without the
// classes' natives and instance methods.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "gen/builtin/Number.h"
#include "gen/builtin/int.h"
#include "gen/builtin/uint.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/tests/PrototypeCallSupport.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/ScopeChain.h"

namespace tvmplus::number_classes_test {
namespace {

using prototype_call_test::Outcome;

class NumberClassesTest : public prototype_call_test::PrototypeFixture {
protected:
    Atom number(double d) { return core()->doubleToAtom(d); }
};

TEST_F(NumberClassesTest, InitialisersSetTheConstants)
{
    for (const std::string& skipped : skippedInitialisers()) {
        EXPECT_EQ(skipped.find("Number"), std::string::npos) << skipped;
        EXPECT_NE(skipped.rfind("int", 0), 0u) << skipped;
        EXPECT_NE(skipped.rfind("uint", 0), 0u) << skipped;
    }
    auto* number = static_cast<NumberClass*>(classOf(builtinlib::classes::Number));
    const builtinlib::NumberClassSlots& n = number->m_slots;
    uint64_t minBits = 0;
    std::memcpy(&minBits, &n.m_MIN_VALUE, sizeof minBits);
    EXPECT_EQ(minBits, 1u); // the smallest denormal: this processor keeps denormals
    EXPECT_EQ(n.m_MAX_VALUE, 1.7976931348623157e+308);
    EXPECT_TRUE(std::isnan(n.m_NaN));
    EXPECT_EQ(n.m_NEGATIVE_INFINITY, -INFINITY);
    EXPECT_EQ(n.m_POSITIVE_INFINITY, INFINITY);
    EXPECT_EQ(n.m_PI, 3.141592653589793);
    EXPECT_EQ(n.m_SQRT2, 1.4142135623730951);
    EXPECT_EQ(n.m_length, 1);
    EXPECT_EQ(n.m_DTOSTR_FIXED, 1);
    EXPECT_EQ(n.m_DTOSTR_PRECISION, 2);
    EXPECT_EQ(n.m_DTOSTR_EXPONENTIAL, 3);

    const builtinlib::intClassSlots& i = static_cast<IntClass*>(classOf(builtinlib::classes::int_))->m_slots;
    EXPECT_EQ(i.m_MIN_VALUE, INT32_MIN);
    EXPECT_EQ(i.m_MAX_VALUE, INT32_MAX);
    EXPECT_EQ(i.m_length, 1);
    const builtinlib::uintClassSlots& u = static_cast<UIntClass*>(classOf(builtinlib::classes::uint))->m_slots;
    EXPECT_EQ(u.m_MIN_VALUE, 0u);
    EXPECT_EQ(u.m_MAX_VALUE, UINT32_MAX);
    EXPECT_EQ(u.m_length, 1);
}

TEST_F(NumberClassesTest, PrototypesHoldHiddenFunctions)
{
    for (uint32_t cls : { builtinlib::classes::Number, builtinlib::classes::int_, builtinlib::classes::uint }) {
        SCOPED_TRACE(cls);
        expectHiddenFunctions(cls, { "toString", "toLocaleString", "valueOf", "toExponential", "toPrecision",
                                     "toFixed" });
        // toLocaleString is the toString function itself.
        EXPECT_EQ(prototypeFunction(cls, "toString"), prototypeFunction(cls, "toLocaleString"));
    }
}

// int's and uint's toString are named function expressions: the innermost
// scope of each holds toString bound to the function itself.
TEST_F(NumberClassesTest, IntegerToStringSeesItsOwnName)
{
    for (uint32_t cls : { builtinlib::classes::int_, builtinlib::classes::uint }) {
        auto* f = dynamic_cast<FunctionObject*>(prototypeFunction(cls, "toString"));
        ASSERT_NE(f, nullptr);
        const ScopeChain* scope = f->env()->scope();
        ASSERT_GT(scope->getSize(), 0u);
        const Atom named = scope->getScope(scope->getSize() - 1);
        ASSERT_TRUE(atomIsObject(named));
        EXPECT_EQ(atomPointer<ScriptObject>(named)->getAtomProperty(str("toString")), f->toAtom());
    }
}

struct ReceiverCase {
    uint32_t cls;
    const char* function;
    // The receiver: the class's own prototype, or a value.
    enum Receiver { OwnPrototype, String314, Half, Seven, MinusOne, True } receiver;
    const char* result;     // the result as text, when it succeeds
    int32_t errorId;        // else the error it raises
    const char* named;      // and the text its message names
};

TEST_F(NumberClassesTest, PrototypeFunctionsCheckTheirReceivers)
{
    constexpr uint32_t N = builtinlib::classes::Number, I = builtinlib::classes::int_, U = builtinlib::classes::uint;
    const ReceiverCase cases[] = {
        { N, "toString", ReceiverCase::OwnPrototype, "0", 0, "" },
        { N, "valueOf", ReceiverCase::OwnPrototype, "0", 0, "" },
        { I, "toString", ReceiverCase::OwnPrototype, "0", 0, "" },
        { I, "valueOf", ReceiverCase::OwnPrototype, "0", 0, "" },
        { U, "toLocaleString", ReceiverCase::OwnPrototype, "0", 0, "" },
        { U, "valueOf", ReceiverCase::OwnPrototype, "0", 0, "" },
        { N, "valueOf", ReceiverCase::Half, "0.5", 0, "" },
        { I, "valueOf", ReceiverCase::Seven, "7", 0, "" },
        { U, "valueOf", ReceiverCase::Seven, "7", 0, "" },
        { N, "toString", ReceiverCase::String314, nullptr, 1004, "Number.prototype.toString" },
        { N, "valueOf", ReceiverCase::String314, nullptr, 1004, "Number.prototype.valueOf" },
        { N, "valueOf", ReceiverCase::True, nullptr, 1004, "Number.prototype.valueOf" },
        { I, "toString", ReceiverCase::Half, nullptr, 1004, "int.prototype.toString" },
        { I, "valueOf", ReceiverCase::Half, nullptr, 1004, "int.prototype.valueOf" },
        { U, "valueOf", ReceiverCase::MinusOne, nullptr, 1004, "uint.prototype.valueOf" },
        { U, "valueOf", ReceiverCase::Half, nullptr, 1004, "uint.prototype.valueOf" },
        // Past the receiver test, each reaches a target not written yet.
        { N, "toString", ReceiverCase::Seven, nullptr, 1001, "Number._numberToString" },
        { I, "toString", ReceiverCase::Seven, nullptr, 1001, "Number.toString" },
        // uint's toString accepts any Number.
        { U, "toString", ReceiverCase::Half, nullptr, 1001, "Number.toString" },
        // The conversions call Number on any receiver: no receiver test.
        { N, "toFixed", ReceiverCase::String314, nullptr, 1001, "Number.toFixed" },
        { I, "toExponential", ReceiverCase::True, nullptr, 1001, "Number.toExponential" },
        { U, "toPrecision", ReceiverCase::MinusOne, nullptr, 1001, "Number.toPrecision" },
    };
    for (const ReceiverCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.cls) + " " + c.function + " receiver " + std::to_string(int(c.receiver)));
        Atom receiver = kUndefinedAtom;
        switch (c.receiver) {
        case ReceiverCase::OwnPrototype: receiver = classOf(c.cls)->prototypePtr()->toAtom(); break;
        case ReceiverCase::String314: receiver = str("3.14159"); break;
        case ReceiverCase::Half: receiver = number(0.5); break;
        case ReceiverCase::Seven: receiver = number(7); break;
        case ReceiverCase::MinusOne: receiver = number(-1); break;
        case ReceiverCase::True: receiver = kTrueAtom; break;
        }
        ScriptObject* f = prototypeFunction(c.cls, c.function);
        ASSERT_NE(f, nullptr);
        const Outcome out = call(f, receiver, { number(2) });
        if (c.result) {
            EXPECT_EQ(out.errorId, 0) << out.message;
            EXPECT_EQ(text(out.value), c.result);
        } else {
            EXPECT_EQ(out.errorId, c.errorId);
            EXPECT_TRUE(namesOrBare(out, c.named)) << out.message;
        }
    }
}

} // namespace
} // namespace tvmplus::number_classes_test
