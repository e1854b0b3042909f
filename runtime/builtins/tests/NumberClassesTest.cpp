// runtime/builtins/tests/NumberClassesTest.cpp: Number, int and uint on a
// booted library: their constants, the functions they put on the
// prototypes, the text forms of their TX3 methods, and the conversions of
// calling and constructing the classes.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "gen/builtin/Number.h"
#include "gen/builtin/int.h"
#include "gen/builtin/uint.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/ScopeChain.h"

namespace tvmplus::number_classes_test {
namespace {

using prototype_test::Outcome;

// The larger tests are tables: each row names a class, a method or function, a receiver or
// arguments, and either the expected text or value or the expected error id. The loops turn a row
// into atoms, run it so that a script error comes back as Outcome::errorId, and compare. Prototype
// functions are called as function objects, TX3 methods by dispatch id, and the classes themselves
// through call and construct.
class NumberClassesTest : public prototype_test::PrototypeFixture {
protected:
    Atom number(double d) { return core()->doubleToAtom(d); }
};

TEST_F(NumberClassesTest, InitialisersSetTheConstants)
{
    // A skipped initialiser would leave its class's constants unset, so this is checked before the
    // slots are read. rfind with position 0 matches at the very start only, which makes the last
    // two checks prefix tests. A plain search for "int" would also hit "uint$cinit", at index 1.
    for (const std::string& skipped : skippedInitialisers()) {
        EXPECT_EQ(skipped.find("Number"), std::string::npos) << skipped;
        EXPECT_NE(skipped.rfind("int", 0), 0u) << skipped;
        EXPECT_NE(skipped.rfind("uint", 0), 0u) << skipped;
    }
    auto* number = static_cast<NumberClass*>(classOf(builtinlib::classes::Number));
    const builtinlib::NumberClassSlots& n = number->m_slots;
    // The smallest denormal has the bit pattern 1. Looking at the bits as an integer keeps the
    // check independent of how the processor compares denormals, which may be treated as zero in
    // some modes. memcpy is the well-defined way to read them.
    uint64_t minBits = 0;
    std::memcpy(&minBits, &n.m_MIN_VALUE, sizeof minBits);
    EXPECT_EQ(minBits, 1u); // the smallest denormal: this processor keeps denormals
    EXPECT_EQ(n.m_MAX_VALUE, 1.7976931348623157e+308);
    // NaN is unequal to itself, so EXPECT_EQ could not pass here.
    EXPECT_TRUE(std::isnan(n.m_NaN));
    EXPECT_EQ(n.m_NEGATIVE_INFINITY, -INFINITY);
    EXPECT_EQ(n.m_POSITIVE_INFINITY, INFINITY);
    // The literal has enough digits to name one exact double, so the comparison needs no
    // tolerance. The same holds for SQRT2 and MAX_VALUE.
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
    const builtinlib::uintClassSlots& u
        = static_cast<UIntClass*>(classOf(builtinlib::classes::uint))->m_slots;
    EXPECT_EQ(u.m_MIN_VALUE, 0u);
    EXPECT_EQ(u.m_MAX_VALUE, UINT32_MAX);
    EXPECT_EQ(u.m_length, 1);
}

// int's and uint's toString is made by their written initialisers (the
// declared functions are checked in DeclaredFunctionsTest): toLocaleString
// is the same function, and neither name is enumerable.
TEST_F(NumberClassesTest, IntegerToStringIsAlsoToLocaleStringHidden)
{
    for (uint32_t cls : { builtinlib::classes::int_, builtinlib::classes::uint }) {
        SCOPED_TRACE(cls);
        ScriptObject* prototype = classOf(cls)->prototypePtr();
        // Without this check the next line would also pass when both functions were missing, since
        // two null pointers are equal.
        ASSERT_NE(prototypeFunction(cls, "toString"), nullptr);
        EXPECT_EQ(prototypeFunction(cls, "toString"), prototypeFunction(cls, "toLocaleString"));
        EXPECT_FALSE(prototype->getPropertyIsEnumerable(str("toString")));
        EXPECT_FALSE(prototype->getPropertyIsEnumerable(str("toLocaleString")));
        // Wider than the two checks above: it also fails if some other function placed on the
        // prototype shows up in the list.
        EXPECT_TRUE(ownNames(prototype).empty());
    }
}

// int's and uint's toString are named function expressions: the innermost
// scope of each holds toString bound to the function itself.
TEST_F(NumberClassesTest, IntegerToStringSeesItsOwnName)
{
    for (uint32_t cls : { builtinlib::classes::int_, builtinlib::classes::uint }) {
        // dynamic_cast gives null both for a missing function and for one of another class, so the
        // assertion after it covers the two cases.
        auto* f = dynamic_cast<FunctionObject*>(prototypeFunction(cls, "toString"));
        ASSERT_NE(f, nullptr);
        const ScopeChain* scope = f->env()->scope();
        // The innermost scope is the last one, at index getSize() - 1, which exists only if the
        // chain is not empty.
        ASSERT_GT(scope->getSize(), 0u);
        const Atom named = scope->getScope(scope->getSize() - 1);
        // The atom has to be known as an object before atomPointer reads it as a pointer.
        ASSERT_TRUE(atomIsObject(named));
        EXPECT_EQ(atomPointer<ScriptObject>(named)->getAtomProperty(str("toString")), f->toAtom());
    }
}

// A row describes either a success or an error. A non-null result selects the text check, and
// errorId and named then go unread; a null result selects the error check.
struct ReceiverCase {
    uint32_t cls;
    const char* function;
    // The receiver: the class's own prototype, or a value.
    enum Receiver { OwnPrototype, String314, Half, Seven, MinusOne, True } receiver;
    const char* result; // the result as text, when it succeeds
    int32_t errorId; // else the error it raises
    const char* named; // and the text its message names
};

TEST_F(NumberClassesTest, PrototypeFunctionsCheckTheirReceivers)
{
    constexpr uint32_t N = builtinlib::classes::Number, I = builtinlib::classes::int_,
                       U = builtinlib::classes::uint;
    // Each call passes the argument 2, and the expected texts depend on it: 7 in radix 2 is "111",
    // toFixed of "3.14159" keeps two decimals, toExponential of true works on 1 and gives "1.00",
    // and toPrecision of -1 writes two significant digits, "-1.0". The prototypes act as the value
    // 0, which reads "0" in any radix. A half is refused by int's functions and by uint's valueOf,
    // yet uint's toString takes it and writes its integral part, 0.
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
        // Past the receiver test, the text in radix 2.
        { N, "toString", ReceiverCase::Seven, "111", 0, "" },
        { I, "toString", ReceiverCase::Seven, "111", 0, "" },
        // uint's toString accepts any Number.
        { U, "toString", ReceiverCase::Half, "0", 0, "" },
        // The conversions call Number on any receiver: no receiver test.
        { N, "toFixed", ReceiverCase::String314, "3.14", 0, "" },
        { I, "toExponential", ReceiverCase::True, "1.00", 0, "" },
        { U, "toPrecision", ReceiverCase::MinusOne, "-1.0", 0, "" },
    };
    for (const ReceiverCase& c : cases) {
        // The receiver appears as its position in the enum, from 0 for OwnPrototype to 5 for True.
        SCOPED_TRACE(
            std::to_string(c.cls) + " " + c.function + " receiver " + std::to_string(int(c.receiver)));
        Atom receiver = kUndefinedAtom;
        // The table holds only a kind of receiver; the atom is made here, where the row's class is
        // known and strings can be created. A new enumerator needs a case of its own, or its rows
        // would run with undefined as the receiver.
        switch (c.receiver) {
        case ReceiverCase::OwnPrototype:
            // Taken from the row's own class, so int's functions meet int's prototype and uint's
            // meet uint's.
            receiver = classOf(c.cls)->prototypePtr()->toAtom();
            break;
        case ReceiverCase::String314:
            receiver = str("3.14159");
            break;
        case ReceiverCase::Half:
            receiver = number(0.5);
            break;
        case ReceiverCase::Seven:
            receiver = number(7);
            break;
        case ReceiverCase::MinusOne:
            receiver = number(-1);
            break;
        case ReceiverCase::True:
            receiver = kTrueAtom;
            break;
        }
        ScriptObject* f = prototypeFunction(c.cls, c.function);
        ASSERT_NE(f, nullptr);
        // The one argument serves as the radix for toString and as the digit count for the number
        // formats. The valueOf rows expect the plain value in spite of it.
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

// value is the receiver, not an argument. A null text means that the call has to raise errorId.
struct TextCase {
    uint32_t cls; // whose TX3 method
    uint32_t dispatchId;
    double value;
    Atom argument; // kNoArgument: none given
    const char* text; // the result, or
    int32_t errorId; // the error it raises
};

// Leaving the argument out differs from passing undefined or null, so a separate marker is needed.
// For toPrecision no argument raises 1002, while undefined and null both give "123.456". The
// marker is compared with and never passed to a method.
constexpr Atom kNoArgument = ~Atom(0);

TEST_F(NumberClassesTest, TextFormsOfTheTx3Methods)
{
    using builtinlib::intDispatch;
    using builtinlib::NumberDispatch;
    using builtinlib::uintDispatch;
    constexpr uint32_t N = builtinlib::classes::Number, I = builtinlib::classes::int_,
                       U = builtinlib::classes::uint;
    const double nan = __builtin_nan(""), inf = __builtin_inf();
    // With a radix other than 10 the fraction is dropped: 2.75 in radix 2 is "10", the 2 alone,
    // and -0.5 gives "0" without a sign. A negative number is a minus sign before its magnitude,
    // as in "-ff" for -255. Radix 1 and 37 lie just outside the range and raise 1003, but NaN with
    // radix 1 still answers "NaN". The digit count means decimals for toFixed and toExponential
    // (12345 with 2 is "1.23e+4") and significant digits for toPrecision (123.456 with 4 is
    // "123.5").
    const TextCase cases[] = {
        // toString(radix): the integral part in the radix; radix 10 and
        // the special values are never checked.
        { N, NumberDispatch::toString, 255, intToAtom(16), "ff", 0 },
        { N, NumberDispatch::toString, -255, intToAtom(2), "-11111111", 0 },
        { N, NumberDispatch::toString, 2.75, intToAtom(2), "10", 0 },
        { N, NumberDispatch::toString, -0.5, intToAtom(16), "0", 0 },
        { N, NumberDispatch::toString, 1.5, intToAtom(10), "1.5", 0 },
        { N, NumberDispatch::toString, 1.5, kNoArgument, "1.5", 0 },
        { N, NumberDispatch::toString, nan, intToAtom(1), "NaN", 0 },
        { N, NumberDispatch::toString, -inf, intToAtom(99), "-Infinity", 0 },
        { N, NumberDispatch::toString, 5, intToAtom(1), nullptr, 1003 },
        { N, NumberDispatch::toString, 5, intToAtom(37), nullptr, 1003 },
        { I, intDispatch::toString, -255, intToAtom(16), "-ff", 0 },
        { U, uintDispatch::toString, 4294967295.0, intToAtom(16), "ffffffff", 0 },
        // The precision ranges: 0..20, 1..21 for toPrecision.
        { N, NumberDispatch::toFixed, 3.14159, intToAtom(2), "3.14", 0 },
        { N, NumberDispatch::toFixed, 1, intToAtom(20), "1.00000000000000000000", 0 },
        { N, NumberDispatch::toFixed, 1, intToAtom(21), nullptr, 1002 },
        { N, NumberDispatch::toExponential, 12345, intToAtom(2), "1.23e+4", 0 },
        { N, NumberDispatch::toExponential, 1, intToAtom(-1), nullptr, 1002 },
        { N, NumberDispatch::toPrecision, 123.456, intToAtom(4), "123.5", 0 },
        { N, NumberDispatch::toPrecision, 1, intToAtom(21), "1.00000000000000000000", 0 },
        { N, NumberDispatch::toPrecision, 1, intToAtom(0), nullptr, 1002 },
        { N, NumberDispatch::toPrecision, 1, kNoArgument, nullptr, 1002 },
        { N, NumberDispatch::toPrecision, 123.456, kUndefinedAtom, "123.456", 0 },
        { N, NumberDispatch::toPrecision, 123.456, kNullObjectAtom, "123.456", 0 },
        { N, NumberDispatch::toFixed, inf, intToAtom(2), "Infinity", 0 },
        { I, intDispatch::toFixed, 7, intToAtom(2), "7.00", 0 },
        { U, uintDispatch::toExponential, 7, kNoArgument, "7", 0 },
        { U, uintDispatch::toPrecision, 7, intToAtom(22), nullptr, 1002 },
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cls << " dispatch " << c.dispatchId << " of " << c.value);
        // The list stays empty for the marker, so the callee sees a real call without arguments
        // and applies its own default.
        std::vector<Atom> args;
        if (c.argument != kNoArgument)
            args.push_back(c.argument);
        // A uint receiver arrives as an int atom of its 32 bits.
        const Atom receiver = c.cls == U ? uintToAtom(doubleToUint32(c.value)) : number(c.value);
        // These are methods of instances, so the lookup goes through ivtable(), the vtable of the
        // class's instances. The class object's own vtable() holds the static functions, with
        // other ids.
        const Outcome out = callMethod(classOf(c.cls)->ivtable(), c.dispatchId, receiver, args);
        if (c.text) {
            EXPECT_EQ(out.errorId, 0) << out.message;
            EXPECT_EQ(text(out.value), c.text);
        } else {
            // The result's text is printed on a mismatch, because the likely failure is a call
            // that answered instead of raising.
            EXPECT_EQ(out.errorId, c.errorId) << text(out.value);
        }
    }
}

TEST_F(NumberClassesTest, CallingAndConstructingConvert)
{
    // expected holds for both ways of using the class: calling it and constructing with it must
    // give the same primitive value.
    struct ConversionCase {
        uint32_t cls;
        std::vector<Atom> args;
        Atom expected;
    };
    // int drops the fraction towards zero, so -1.9 becomes -1, and wraps modulo 2^32, so
    // 4294967295 becomes -1; uint wraps -1 the other way, to 4294967295. NaN becomes 0. Number
    // without arguments is 0, not NaN. " 0x10 " is read as hexadecimal with its blanks ignored,
    // giving 16, and the second argument has no effect. Boolean looks only at whether a string is
    // empty, so "false" converts to true.
    const ConversionCase cases[] = {
        { builtinlib::classes::int_, { number(-1.9) }, intToAtom(-1) },
        { builtinlib::classes::int_, { number(4294967295.0) }, intToAtom(-1) },
        { builtinlib::classes::int_, { number(__builtin_nan("")) }, intToAtom(0) },
        { builtinlib::classes::uint, { number(-1) }, uintToAtom(4294967295u) },
        { builtinlib::classes::uint, { str("12") }, intToAtom(12) },
        { builtinlib::classes::int_, {}, intToAtom(0) },
        { builtinlib::classes::uint, {}, intToAtom(0) },
        { builtinlib::classes::Number, {}, intToAtom(0) },
        { builtinlib::classes::Number, { intToAtom(5) }, intToAtom(5) },
        { builtinlib::classes::Number, { str(" 0x10 "), intToAtom(3) }, intToAtom(16) },
        { builtinlib::classes::Boolean, {}, kFalseAtom },
        { builtinlib::classes::Boolean, { str("false") }, kTrueAtom },
        { builtinlib::classes::Boolean, { str("") }, kFalseAtom },
        { builtinlib::classes::Boolean, { number(__builtin_nan("")) }, kFalseAtom },
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.cls << " with " << c.args.size() << " arguments");
        ClassClosure* cls = classOf(c.cls);
        // The receiver comes first and is not counted in argc, so a row without arguments still
        // passes one slot.
        std::vector<Atom> argv { cls->toAtom() };
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const int32_t argc = int32_t(c.args.size());
        const Outcome called = outcomeOf([&] { return cls->call(argc, argv.data()); });
        // The call received a writable array, so the receiver slot is set again to give construct
        // the same start.
        argv[0] = cls->toAtom();
        const Outcome constructed = outcomeOf([&] { return cls->construct(argc, argv.data()); });
        EXPECT_EQ(called.errorId, 0) << called.message;
        EXPECT_EQ(constructed.errorId, 0) << constructed.message;
        // One number can be held as an int atom or as a double atom, so comparing the atoms
        // themselves could fail for equal values. strictEquals compares the numbers, yet still
        // tells types apart: the string "12" would not pass for 12. It answers with an atom, hence
        // kTrueAtom.
        EXPECT_EQ(core()->strictEquals(called.value, c.expected), kTrueAtom) << text(called.value);
        // Strict equality with a primitive also shows that construct gives back the plain value
        // and not an object wrapped around it.
        EXPECT_EQ(core()->strictEquals(constructed.value, c.expected), kTrueAtom) << text(constructed.value);
    }
}

} // namespace
} // namespace tvmplus::number_classes_test
