// runtime/builtins/tests/MathClassTest.cpp: the Math class object and its
// natives on a booted library, called through their dispatch ids as script
// calls reach them (argument conversion and defaults included).
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/DoubleTests.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"
#include "runtime/vm/core/Random.h"

namespace tvmplus::math_class_test {
namespace {

using builtinlib::MathDispatch;
using builtinlib::NumberDispatch;
using prototype_test::Outcome;

// Built-in forms keep both values usable as constant expressions in the tables below. A NaN never
// equals itself, so rows that hold kNaN depend on expectSame rather than ==.
constexpr double kNaN = __builtin_nan("");
constexpr double kInf = __builtin_inf();

// A check goes through three steps: callMath or callNumber runs a native by its dispatch id and
// gives an Outcome, value() turns that into a double and fails the test if an error was raised,
// and expectSame compares the bits.
class MathClassTest : public prototype_test::PrototypeFixture {
protected:
    // static_cast checks nothing, so the class number and the C++ type named here have to stay a
    // matching pair.
    MathClass* math() { return static_cast<MathClass*>(classOf(builtinlib::classes::Math)); }
    Atom num(double d) { return core()->doubleToAtom(d); }

    // These functions belong to the class, so the lookup uses the class object's own vtable and
    // the class object itself is the receiver.
    Outcome callMath(uint32_t dispatchId, std::vector<Atom> args = {})
    {
        return callMethod(math()->vtable(), dispatchId, math()->toAtom(), std::move(args));
    }
    // Dispatch ids count within one class's vtable. A NumberDispatch id belongs here and a
    // MathDispatch id in callMath; swapped, the same number would select some other method.
    Outcome callNumber(uint32_t dispatchId, std::vector<Atom> args = {})
    {
        ClassClosure* number = classOf(builtinlib::classes::Number);
        return callMethod(number->vtable(), dispatchId, number->toAtom(), std::move(args));
    }
    // The double a call answered; NaN when it raised (with a failure).
    double value(const Outcome& out)
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
        // A row that expects NaN still fails on a raised error: the NaN returned below would
        // match, but this line has already recorded the failure.
        EXPECT_EQ(out.errorId, 0) << out.message;
        return out.errorId ? kNaN : core()->atomToNumber(out.value);
    }
    // An object whose conversion to a number raises a TypeError (neither
    // valueOf nor toString is a function), so converting it shows.
    Atom unconvertible()
    {
        // Both properties have to be spoiled. With valueOf alone replaced, the conversion would go
        // on to toString and could still give a value.
        ScriptObject* o = classOf(builtinlib::classes::Object)->newPlainInstance();
        o->setAtomProperty(str("valueOf"), intToAtom(1));
        o->setAtomProperty(str("toString"), intToAtom(1));
        return o->toAtom();
    }
};

// Same double, bit for bit (any NaN matches any NaN).
void expectSame(double actual, double expected)
{
    // A plain == would take 0.0 and -0.0 as equal and would reject NaN against NaN. The bits tell
    // the zeros apart, since only -0.0 has the sign bit set, and NaN is handled first because it
    // has many bit patterns.
    if (isNaNDouble(expected))
        EXPECT_TRUE(isNaNDouble(actual)) << actual;
    else
        EXPECT_EQ(std::bit_cast<uint64_t>(actual), std::bit_cast<uint64_t>(expected))
            << actual << " vs " << expected;
}

TEST_F(MathClassTest, CannotBeCalledConstructedOrInstantiated)
{
    MathClass* m = math();
    // Slot 0 is the receiver and argc counts what follows it, so this one array serves argc 0, 1
    // and 2.
    Atom argv[3] = { m->toAtom(), intToAtom(1), intToAtom(2) };
    for (int32_t argc : { 0, 2 })
        EXPECT_EQ(outcomeOf([&] { return m->call(argc, argv); }).errorId, 1075);
    for (int32_t argc : { 0, 1 })
        EXPECT_EQ(outcomeOf([&] { return m->construct(argc, argv); }).errorId, 1076);
    EXPECT_EQ(m->prototypePtr(), nullptr);
    // Calling the instance creator directly goes round construct(), so this path has an error of
    // its own: 1107 instead of 1076.
    EXPECT_EQ(outcomeOf([&] { return m->ivtable()->createInstanceProc()(m)->toAtom(); }).errorId, 1107);
    EXPECT_EQ(m->m_slots.m_PI, std::numbers::pi);
    EXPECT_EQ(m->m_slots.m_NegInfinity, -kInf);
}

// args must hold at least one value, because the trace message reads args[0].
struct FunctionCase {
    uint32_t dispatchId;
    std::vector<double> args;
    double expected;
};

TEST_F(MathClassTest, FunctionsKeepSignedZerosNaNAndInfinities)
{
    // The round rows fit floor(x + 0.5): -2.5 gives floor(-2.0) = -2, and 0.49999999999999994 +
    // 0.5 rounds up to 1.0 in double arithmetic, so the result is 1. They also give +0.0 for -0.4,
    // where ceil of -0.2 keeps the sign and gives -0.0. pow(1, Infinity) is NaN here, while the C
    // library's pow answers 1.
    const FunctionCase cases[] = {
        { MathDispatch::class_round, { -0.5 }, 0.0 },
        { MathDispatch::class_round, { -0.4 }, 0.0 },
        { MathDispatch::class_round, { -0.0 }, 0.0 },
        { MathDispatch::class_round, { -0.6 }, -1.0 },
        { MathDispatch::class_round, { 0.49999999999999994 }, 1.0 },
        { MathDispatch::class_round, { -2.5 }, -2.0 },
        { MathDispatch::class_round, { 2.5 }, 3.0 },
        { MathDispatch::class_round, { -kInf }, -kInf },
        { MathDispatch::class_abs, { -kInf }, kInf },
        { MathDispatch::class_abs, { -0.0 }, 0.0 },
        { MathDispatch::class_ceil, { -0.2 }, -0.0 },
        { MathDispatch::class_floor, { -0.0 }, -0.0 },
        { MathDispatch::class_sqrt, { -0.0 }, -0.0 },
        { MathDispatch::class_sqrt, { -1.0 }, kNaN },
        { MathDispatch::class_pow, { kNaN, 0.0 }, 1.0 },
        { MathDispatch::class_pow, { 2.0, 10.0 }, 1024.0 },
        { MathDispatch::class_pow, { 1.0, kInf }, kNaN },
        { MathDispatch::class_atan2, { 1.0, 0.0 }, std::numbers::pi / 2 },
        { MathDispatch::class_log, { -1.0 }, kNaN },
    };
    for (const FunctionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "dispatch " << c.dispatchId << " of " << c.args[0]);
        std::vector<Atom> args;
        for (double a : c.args)
            args.push_back(num(a));
        expectSame(value(callMath(c.dispatchId, args)), c.expected);
    }
    // Declared Number parameters convert their arguments first.
    expectSame(value(callMath(MathDispatch::class_floor, { str("2.5") })), 2.0);
}

TEST_F(MathClassTest, MinAndMaxOrderSignedZerosAndStopAtNaN)
{
    // With no arguments each function answers the value that any number would replace: +Infinity
    // for min, -Infinity for max.
    expectSame(value(callMath(MathDispatch::class_min)), kInf);
    expectSame(value(callMath(MathDispatch::class_max)), -kInf);
    expectSame(value(callMath(MathDispatch::class_min, { intToAtom(3) })), 3.0);
    // Both orders are tried because -0.0 < 0.0 is false. A plain comparison would keep whichever
    // zero came first.
    expectSame(value(callMath(MathDispatch::class_min, { num(-0.0), intToAtom(0) })), -0.0);
    expectSame(value(callMath(MathDispatch::class_min, { intToAtom(0), num(-0.0) })), -0.0);
    expectSame(value(callMath(MathDispatch::class_max, { num(-0.0), intToAtom(0) })), 0.0);
    expectSame(value(callMath(MathDispatch::class_max, { intToAtom(0), num(-0.0) })), 0.0);
    // The 1 and 2 take the first two places, so the zeros are compared among the rest arguments.
    expectSame(
        value(callMath(MathDispatch::class_min, { intToAtom(1), intToAtom(2), num(-0.0), intToAtom(0) })),
        -0.0);
    expectSame(value(callMath(MathDispatch::class_min, { num(kNaN), intToAtom(1) })), kNaN);
    expectSame(value(callMath(MathDispatch::class_min, { intToAtom(1), intToAtom(2), str("0.5") })), 0.5);
    expectSame(value(callMath(MathDispatch::class_max, { intToAtom(1), intToAtom(2), str("7") })), 7.0);

    // A rest argument after a NaN is never converted; before one, it is
    // (and its conversion raises).
    const Atom bad = unconvertible();
    // In the first call value() also checks that no error was raised, which shows that bad was
    // left alone. The second call swaps the two, and the conversion of bad is reached before the
    // NaN can stop the loop.
    for (uint32_t id : { MathDispatch::class_min, MathDispatch::class_max }) {
        expectSame(value(callMath(id, { intToAtom(1), intToAtom(2), num(kNaN), bad })), kNaN);
        EXPECT_NE(callMath(id, { intToAtom(1), intToAtom(2), bad, num(kNaN) }).errorId, 0);
    }
    // Number's mirrors are the same algorithm.
    expectSame(value(callNumber(NumberDispatch::class_min, { intToAtom(0), num(-0.0) })), -0.0);
    expectSame(value(callNumber(NumberDispatch::class_max)), -kInf);
}

TEST_F(MathClassTest, PrivatePairsChooseBetweenZerosByCompatibilityFlag)
{
    struct PairCase {
        uint32_t dispatchId;
        double x, y;
        double flagClear, flagSet;
    };
    // With the flag clear, two equal zeros answer the second operand: min_(-0.0, 0.0) is 0.0 and
    // max_(0.0, -0.0) is -0.0. With it set the sign decides, so min_ gives -0.0 and max_ gives 0.0
    // in either order. The last two rows do not depend on the flag.
    const PairCase cases[] = {
        { MathDispatch::class_min_, -0.0, 0.0, 0.0, -0.0 },
        { MathDispatch::class_min_, 0.0, -0.0, -0.0, -0.0 },
        { MathDispatch::class_max_, 0.0, -0.0, -0.0, 0.0 },
        { MathDispatch::class_max_, -0.0, 0.0, 0.0, 0.0 },
        { MathDispatch::class_min_, 1.0, kNaN, kNaN, kNaN },
        { MathDispatch::class_max_, 2.0, 1.0, 2.0, 2.0 },
    };
    const uint32_t saved = core()->currentCompatibilityFlags();
    for (bool flag : { false, true }) {
        // Just the one bit differs between the passes; the other saved bits stay as they were. The
        // checks in the loop do not return early, so the restore after it is reached even when a
        // row fails.
        core()->setDefaultCompatibilityBits(flag ? (saved | MathClass::kCompatSignedZeroMinMax)
                                                 : (saved & ~MathClass::kCompatSignedZeroMinMax));
        for (const PairCase& c : cases) {
            SCOPED_TRACE(testing::Message()
                << "flag " << flag << " dispatch " << c.dispatchId << " " << c.x << " " << c.y);
            expectSame(value(callMath(c.dispatchId, { num(c.x), num(c.y) })), flag ? c.flagSet : c.flagClear);
        }
    }
    core()->setDefaultCompatibilityBits(saved);
}

// Math.random and Number.random draw from the Math class object's one
// generator: from a known state, they give the sequence a generator seeded
// alike gives, each value a multiple of 2^-31 below 1.
TEST_F(MathClassTest, RandomDrawsFromTheOneGeneratorOfMath)
{
    // This has to be a reference: the assignment below must change the generator that the natives
    // draw from.
    RandomState& state = math()->generator();
    state.state = 0x2468ACE1;
    // Copied after the state is set, so both start alike; from here the twin advances on its own,
    // one step per round.
    RandomState twin = state;
    for (int i = 0; i < 200; ++i) {
        // Even rounds draw through Math and odd ones through Number. If Number had a generator of
        // its own, the sequence would part from the twin's at i = 1.
        const bool viaNumber = i % 2 != 0;
        const double r = value(
            viaNumber ? callNumber(NumberDispatch::class_random) : callMath(MathDispatch::class_random));
        EXPECT_EQ(r, Random::nextDouble(twin)) << i;
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        // 2147483648 is 2^31. Scaling by a power of two is exact here, so a multiple of 2^-31
        // becomes a whole number without rounding: 0.5 gives 1073741824.
        const double scaled = r * 2147483648.0;
        EXPECT_EQ(scaled, std::floor(scaled)) << r;
    }
}

} // namespace
} // namespace tvmplus::math_class_test
