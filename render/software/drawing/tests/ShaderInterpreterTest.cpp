// render/software/drawing/tests/ShaderInterpreterTest.cpp: the pixel-shader
// interpreter's instructions, control flow, sampling and output writes,
// and the programs it refuses to load.
#include "render/software/drawing/tests/ShaderProgramKit.h"

#include "runtime/vm/core/MathUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace tvmplus {
namespace {

using namespace shaderkit;

// Compared through sameFloat or as integers, because NaN == NaN is false and a plain equality
// check would fail on a correct result.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Lanes of T (register 0) and S (register 1); results go to register 2.
const float kT[4] = { 1.5f, -2.25f, 0.0f, 7.0f };
// Lane 2 pairs 0 with -4, so the division, multiplication and logarithm formulas meet a zero or a
// negative operand. Lane 3 pairs 7 with NaN, which shows which operand a comparison falls back to.
const float kS[4] = { 0.5f, 3.0f, -4.0f, kNaN };
// Lanes 2 and 3 hold the two quotients C++ leaves undefined, INT32_MIN / -1 and 12 / 0, so an
// interpreter that divides them natively could trap here.
const int32_t kTi[4] = { 7, -9, INT32_MIN, 12 };
const int32_t kSi[4] = { 2, -1, -1, 0 };

// The formula takes T first and S second, the reverse of the operand order in op(). One-operand
// opcodes read S alone, so their formulas ignore t.
struct FloatCase {
    uint8_t opcode;
    float (*expected)(float t, float s);
};

// Works as FloatCase does, but on the registers' integer view. A comparison opcode's expected
// value is the integer 0 or 1, not a float.
struct IntCase {
    uint8_t opcode;
    int32_t (*expected)(int32_t t, int32_t s);
};

// An interpreter of the one instruction r2 := r0 op r1 over four lanes,
// handed to check, which loads the lanes, runs and compares.
template <typename Check> void withOneOperation(uint8_t opcode, Check check)
{
    // op() takes the destination, then S, then T, so 2, 1, 0 means r2 := r0 op r1. Swapping the
    // last two would go unseen for addition but break subtraction, division and the ordered
    // comparisons.
    auto p = program(3, { op(opcode, 2, 1, 0), advance() });
    ShaderInterpreter* in = build(p);
    // A failed assertion returns from this helper only. The caller's loop goes on to its next
    // opcode, and check is not called with a null interpreter.
    ASSERT_TRUE(in);
    Image out(4, 1);
    bindOutput(in, out);
    // The registers belong to the interpreter, so check has to finish its comparisons before the
    // destroy below.
    check(in);
    destroyShaderCache(in);
}

// Two NaNs count as equal whatever their bits. Zeros of either sign are equal too: lane 2 of the
// multiplication gives 0 x -4 = -0.0, which passes against 0.0.
bool sameFloat(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// Both the formulas and the opcodes are evaluated on kT and kS, lane by lane. Modulo follows the
// floor, not truncation: lane 1 gives -2.25 - 3 x floor(-0.75) = 0.75. With NaN in S the test t <
// s is false, so minimum gives S, which is NaN, while step gives 1.
TEST(ShaderInterpreterTest, FloatOpcodesMatchTheirFormulas)
{
    const FloatCase cases[] = {
        { kShaderAdd, [](float t, float s) { return t + s; } },
        { kShaderSub, [](float t, float s) { return t - s; } },
        { kShaderMul, [](float t, float s) { return t * s; } },
        { kShaderDiv, [](float t, float s) { return t / s; } },
        { kShaderMin, [](float t, float s) { return t < s ? t : s; } },
        { kShaderMax, [](float t, float s) { return t > s ? t : s; } },
        { kShaderMod, [](float t, float s) { return t - s * std::floor(t / s); } },
        { kShaderPow, [](float t, float s) { return float(tvmplus::math::pow(t, s)); } },
        { kShaderStep, [](float t, float s) { return t < s ? 0.0f : 1.0f; } },
        { kShaderAtan2, [](float t, float s) { return float(std::atan2(double(t), double(s))); } },
        { kShaderAbs, [](float, float s) { return std::fabs(s); } },
        { kShaderReciprocal, [](float, float s) { return 1.0f / s; } },
        { kShaderSin, [](float, float s) { return float(std::sin(double(s))); } },
        { kShaderCos, [](float, float s) { return float(std::cos(double(s))); } },
        { kShaderTan, [](float, float s) { return float(std::tan(double(s))); } },
        { kShaderAsin, [](float, float s) { return float(std::asin(double(s))); } },
        { kShaderAcos, [](float, float s) { return float(std::acos(double(s))); } },
        { kShaderAtan, [](float, float s) { return float(std::atan(double(s))); } },
        { kShaderSign, [](float, float s) { return s < 0 ? -1.0f
                                                : s > 0  ? 1.0f
                                                         : 0.0f; } },
        { kShaderSqrt, [](float, float s) { return std::sqrt(s); } },
        { kShaderRsqrt, [](float, float s) { return 1.0f / std::sqrt(s); } },
        { kShaderExp, [](float, float s) { return float(std::exp(double(s))); } },
        { kShaderExp2, [](float, float s) { return float(tvmplus::math::pow(2.0, s)); } },
        { kShaderLog, [](float, float s) { return float(std::log(double(s))); } },
        { kShaderLog2, [](float, float s) { return float(std::log(double(s)) / 0.6931472); } },
        { kShaderFloor, [](float, float s) { return std::floor(s); } },
        { kShaderCeil, [](float, float s) { return std::ceil(s); } },
        { kShaderFract, [](float, float s) { return s - std::floor(s); } },
        { kShaderMove, [](float, float s) { return s; } },
        { kShaderIntToFloat,
            [](float, float s) {
                // The opcode reads the register's bits as an integer, so the formula has to copy
                // the bits and not convert the value. For S = 0.5 the bits are 0x3F000000, and the
                // expected float is 1056964608.
                int32_t i;
                std::memcpy(&i, &s, sizeof i);
                return float(i);
            } },
    };
    for (const FloatCase& c : cases) {
        withOneOperation(c.opcode, [&](ShaderInterpreter* in) {
            // The operands go in after the build and before the run, since the program itself has
            // no instruction that loads r0 or r1.
            for (int l = 0; l < 4; ++l) {
                in->reg(0)[l].f = kT[l];
                in->reg(1)[l].f = kS[l];
            }
            // The arguments are the width in pixels, the rows and the lanes of a group, so this
            // runs exactly one group of four.
            in->run(4, 1, 4);
            for (int l = 0; l < 4; ++l)
                EXPECT_TRUE(sameFloat(in->reg(2)[l].f, c.expected(kT[l], kS[l])))
                    << "opcode " << int(c.opcode) << " lane " << l << ": " << in->reg(2)[l].f;
        });
    }
}

// The formulas for add, subtract and multiply go through uint32_t, where overflow wraps; in
// int32_t it would be undefined. Lane 2 adds INT32_MIN and -1, which wraps to INT32_MAX.
TEST(ShaderInterpreterTest, IntegerAndComparisonOpcodesMatchTheirFormulas)
{
    const IntCase cases[] = {
        { kShaderIntAdd, [](int32_t t, int32_t s) { return int32_t(uint32_t(t) + uint32_t(s)); } },
        { kShaderIntSub, [](int32_t t, int32_t s) { return int32_t(uint32_t(t) - uint32_t(s)); } },
        { kShaderIntMul, [](int32_t t, int32_t s) { return int32_t(uint32_t(t) * uint32_t(s)); } },
        // By 0 gives 0, by -1 the (wrapping) negation.
        { kShaderIntDiv,
            [](int32_t t, int32_t s) { return s == 0 ? 0
                                           : s == -1 ? int32_t(0u - uint32_t(t))
                                                     : t / s; } },
        { kShaderBitNot, [](int32_t, int32_t s) { return ~s; } },
        { kShaderBitOr, [](int32_t t, int32_t s) { return t | s; } },
        { kShaderBitAnd, [](int32_t t, int32_t s) { return t & s; } },
        { kShaderBitXor, [](int32_t t, int32_t s) { return t ^ s; } },
        { kShaderIntEqual, [](int32_t t, int32_t s) { return int32_t(t == s); } },
        { kShaderIntNotEqual, [](int32_t t, int32_t s) { return int32_t(t != s); } },
        { kShaderIntLess, [](int32_t t, int32_t s) { return int32_t(t < s); } },
        { kShaderIntLessEqual, [](int32_t t, int32_t s) { return int32_t(t <= s); } },
    };
    for (const IntCase& c : cases) {
        withOneOperation(c.opcode, [&](ShaderInterpreter* in) {
            for (int l = 0; l < 4; ++l) {
                in->reg(0)[l].i = kTi[l];
                in->reg(1)[l].i = kSi[l];
            }
            in->run(4, 1, 4);
            for (int l = 0; l < 4; ++l)
                EXPECT_EQ(in->reg(2)[l].i, c.expected(kTi[l], kSi[l]))
                    << "opcode " << int(c.opcode) << " lane " << l;
        });
    }
    // The integer division's edges, spelled out.
    withOneOperation(kShaderIntDiv, [](ShaderInterpreter* in) {
        // T is r0 and S is r1, so the lanes divide 7 by 0, 7 by -1, -8 by 3 and INT32_MIN by -1.
        setIntLanes(in, 0, { 7, 7, -8, INT32_MIN });
        setIntLanes(in, 1, { 0, -1, 3, -1 });
        in->run(4, 1, 4);
        EXPECT_EQ(in->reg(2)[0].i, 0);
        EXPECT_EQ(in->reg(2)[1].i, -7);
        // The quotient is truncated toward zero: -8 / 3 is -2, where rounding down would give -3.
        EXPECT_EQ(in->reg(2)[2].i, -2);
        // Negating INT32_MIN wraps back to itself, so the result equals the dividend.
        EXPECT_EQ(in->reg(2)[3].i, INT32_MIN);
    });
}

TEST(ShaderInterpreterTest, FloatComparisonsAndRoundingGiveIntegers)
{
    // Operands are floats but results are read through the integer view. A comparison that stored
    // 1.0f would show up as 0x3F800000, not 1. The conversion row leaves t empty because that
    // opcode reads S alone.
    struct Case {
        uint8_t opcode;
        float t[4], s[4];
        int32_t expected[4];
    } cases[] = {
        { kShaderEqual, { 1, 2, kNaN, 0.0f }, { 1, 3, kNaN, -0.0f }, { 1, 0, 0, 1 } },
        { kShaderNotEqual, { 1, 2, kNaN, 0.0f }, { 1, 3, kNaN, -0.0f }, { 0, 1, 1, 0 } },
        { kShaderLess, { 1, 2, kNaN, -1 }, { 1, 3, 0, 0 }, { 0, 1, 0, 1 } },
        { kShaderLessEqual, { 1, 4, kNaN, -1 }, { 1, 3, 0, 0 }, { 1, 0, 0, 1 } },
        // Ties to even; NaN and values past int32 saturate rather than wrap.
        { kShaderFloatToInt, {}, { 2.5f, -3.5f, kNaN, 1e20f }, { 2, -4, 0, INT32_MAX } },
    };
    for (const Case& c : cases)
        withOneOperation(c.opcode, [&](ShaderInterpreter* in) {
            for (int l = 0; l < 4; ++l) {
                in->reg(0)[l].f = c.t[l];
                in->reg(1)[l].f = c.s[l];
            }
            in->run(4, 1, 4);
            for (int l = 0; l < 4; ++l)
                EXPECT_EQ(in->reg(2)[l].i, c.expected[l]) << "opcode " << int(c.opcode) << " lane " << l;
        });
}

// r0 is the condition for both opcodes. Select writes r1 or r2 into r3, while clear-if-zero
// rewrites r4 in place, so r4 needs values of its own before the run.
TEST(ShaderInterpreterTest, SelectClearIfZeroAndConstantLoads)
{
    const int32_t n = 6;
    auto p = program(
        n, { op(kShaderSelect, 3, 0, 1, 2), op(kShaderClearIfZero, 4, 0), constant(5, 2.5f), advance() });
    ShaderInterpreter* in = build(p);
    ASSERT_TRUE(in);
    Image out(4, 1);
    bindOutput(in, out);
    // The 2 in lane 2 tells the two conditions apart. Select looks at the lowest bit, which is
    // clear, and takes r2's 22; clear-if-zero looks at the whole value, which is not zero, and
    // keeps r4's 7.
    setIntLanes(in, 0, { 1, 0, 2, 1 });
    setLanes(in, 1, { 10, 11, 12, 13 });
    setLanes(in, 2, { 20, 21, 22, 23 });
    setLanes(in, 4, { 5, 6, 7, 8 });
    // These nines must not survive: the constant load in the program replaces them with 2.5 in all
    // four lanes.
    setLanes(in, 5, { 9, 9, 9, 9 });
    in->run(4, 1, 4);
    const float selected[4] = { 10, 21, 22, 13 };
    const float cleared[4] = { 5, 0, 7, 8 };
    for (int l = 0; l < 4; ++l) {
        EXPECT_EQ(in->reg(3)[l].f, selected[l]) << l;
        EXPECT_EQ(in->reg(4)[l].f, cleared[l]) << l;
        EXPECT_EQ(in->reg(5)[l].f, 2.5f) << l;
    }
    // Constant loads are applied again at the start of every run.
    in->reg(5)[0].f = 0;
    // Lane 0 of r5 was just overwritten with 0, so reading 2.5 after this run shows that the load
    // was repeated and not done once at build time.
    in->run(4, 1, 4);
    EXPECT_EQ(in->reg(5)[0].f, 2.5f);
    destroyShaderCache(in);
}

// The built-in constants are numbered from the program's own register count, so their operands
// move when n changes. With n = 8 the first is register 129 and the last 136; with n = 4 they are
// 125 and 132.
TEST(ShaderInterpreterTest, ConstantRegistersFollowTheSlotBlock)
{
    const int32_t n = 8;
    // Each constant is copied to a register of its own, which is why n has to be at least 8 here.
    auto p = program(n,
        { op(kShaderMove, 0, n + 121), op(kShaderMove, 1, n + 122), op(kShaderMove, 2, n + 123),
            op(kShaderMove, 3, n + 124), op(kShaderMove, 4, n + 125), op(kShaderMove, 5, n + 126),
            op(kShaderMove, 6, n + 127), op(kShaderMove, 7, n + 128), advance() });
    ShaderInterpreter* in = build(p);
    ASSERT_TRUE(in);
    Image out(4, 1);
    bindOutput(in, out);
    in->run(4, 1, 4);
    // Listed in register order from n + 121 to n + 128. Other tests rely on these places, for
    // instance n + 124 as 1 and n + 125 as -1.
    const float expected[8] = { 1.0f / 255.0f, 256.0f, 255.0f, 1.0f, -1.0f, 0.5f, 3.0f, 8388608.0f };
    for (int r = 0; r < 8; ++r)
        for (int l = 0; l < 4; ++l)
            EXPECT_EQ(in->reg(r)[l].f, expected[r]) << r;
    destroyShaderCache(in);
}

TEST(ShaderInterpreterTest, NothingRunsWithoutAProgramOrWithBadLanes)
{
    // A header whose count is 0 loads no program.
    std::vector<ShaderInstruction> empty = { shaderInstruction(kShaderHeader, 0, 4, 1) };
    EXPECT_EQ(build(empty), nullptr);
    // Built directly on the stack, because build() gives null for this program. It is therefore
    // not passed to destroyShaderCache.
    ShaderInterpreter bare(empty.data(), empty.size(), nullptr);
    EXPECT_FALSE(bare.hasProgram());
    Image out(4, 1, 0x11111111);
    bindOutput(&bare, out);
    bare.run(4, 1, 4);
    EXPECT_EQ(out.at(0, 0), 0x11111111u);

    auto p = program(4,
        { constant(0, 1.0f), constant(1, 1.0f), constant(2, 1.0f), constant(3, 1.0f), write(0), advance() });
    ShaderInterpreter* in = build(p);
    ASSERT_TRUE(in);
    bindOutput(in, out);
    // A group holds at most four lanes and at least one. The same interpreter takes all the
    // refused calls and then the good one, so a refusal must leave it usable.
    for (int32_t lanes : { 0, 5, -1 }) {
        in->run(4, 1, lanes);
        EXPECT_EQ(out.at(0, 0), 0x11111111u) << lanes;
    }
    in->run(4, 1, 4);
    // The good run writes opaque white, which shows that the marker pixel survived above because
    // of the lane counts and not because the program writes nothing.
    EXPECT_EQ(out.at(0, 0), 0xFFFFFFFFu);
    destroyShaderCache(in);
}

// Programs whose text could reach outside the registers or images, or
// never finish a row: none loads.
TEST(ShaderInterpreterTest, UnsoundProgramsAreNotLoaded)
{
    // With n = 4 the writable registers are 0 to 3 and the constants 125 to 132. Most cases below
    // sit just past one of these edges: register 4, register 133, or a four-register access
    // starting at 1 or 2.
    const int32_t n = 4;
    struct Case {
        const char* what;
        std::vector<ShaderInstruction> program;
    };
    // A sample and an output write use four registers from the one they name, so sample(1, ...)
    // reaches r4 and write(2) reaches r5. An if, else and endif must pair up, and the if must
    // allow a depth of at least 1.
    std::vector<Case> cases = {
        { "no advance", program(n, { op(kShaderAdd, 0, 1, 2) }) },
        { "writes a constant", program(n, { op(kShaderAdd, n + 121, 1, 2), advance() }) },
        { "writes past the program's registers", program(n, { op(kShaderMove, n, 0), advance() }) },
        { "writes a negative register", program(n, { op(kShaderMove, -1, 0), advance() }) },
        { "reads between the registers and the constants",
            program(n, { op(kShaderMove, 0, n + 3), advance() }) },
        { "reads past the constants", program(n, { op(kShaderMove, 0, n + 129), advance() }) },
        { "reads T past the registers", program(n, { op(kShaderAdd, 0, 1, n), advance() }) },
        { "select reads U past the registers", program(n, { op(kShaderSelect, 0, 1, 2, 99), advance() }) },
        { "samples into D+3 past the registers", program(n, { sample(1, 0, 0, 1), advance() }) },
        { "writes output from D+3 past the registers", program(n, { write(2), advance() }) },
        { "samples slot 16", program(n, { sample(0, 0, 0, 16), advance() }) },
        { "coordinates of slot 200",
            program(n, { shaderInstruction(kShaderCoordX, 0, 0, 0, 0, 0, 0, 200), advance() }) },
        { "else without if", program(n, { shaderInstruction(kShaderElse), advance() }) },
        { "endif without if", program(n, { shaderInstruction(kShaderEndIf), advance() }) },
        { "endif after a closed if",
            program(n,
                { shaderInstruction(kShaderIf, 0, 1), shaderInstruction(kShaderEndIf),
                    shaderInstruction(kShaderEndIf), advance() }) },
        { "if depth 0",
            program(n, { shaderInstruction(kShaderIf, 0, 0), shaderInstruction(kShaderEndIf), advance() }) },
        { "negative register count", program(-1, { advance() }) },
        { "huge register count", program(1 << 30, { advance() }) },
    };
    // A refused program gives null, so there is no interpreter to destroy in this loop.
    for (const Case& c : cases)
        EXPECT_EQ(build(c.program), nullptr) << c.what;
    // A header counting more instructions than the array holds.
    auto shortArray = program(n, { advance() });
    // The header's d field is the instruction count, with the header itself included. It is
    // checked against the length of the array passed in, so that loading cannot read beyond it.
    shortArray[0].d = 3;
    EXPECT_EQ(build(shortArray), nullptr);
    shortArray[0].d = -1; // 0xFFFFFFFF instructions: past 32 bits of bytes
    EXPECT_EQ(build(shortArray), nullptr);
    // The same shapes with sound operands load.
    ShaderInterpreter* sound
        = build(program(n, { op(kShaderMove, 0, n + 121), sample(0, 1, 2, 15), write(0), advance() }));
    // This program uses the last allowed values: register 125 is the first constant, sample(0,
    // ...) ends at r3, and slot 15 is the highest. It guards against checks that refuse one value
    // too many.
    EXPECT_NE(sound, nullptr);
    destroyShaderCache(sound);
}

// The if runs both branches for the group but lets each one change only its own lanes. The
// additions before the if and after the endif check that all four lanes are active there.
TEST(ShaderInterpreterTest, AnIfGivesEachLaneItsOwnBranch)
{
    // r0 condition; r1 := 1 or -1 by branch; r2 += 1 outside the if.
    const int32_t n = 4;
    // Constant registers holding 1 and -1, so the branches need no loads of their own.
    const int32_t one = n + 124, minusOne = n + 125;
    auto p = program(n,
        { op(kShaderAdd, 2, one, 2), shaderInstruction(kShaderIf, 0, 2), op(kShaderMove, 1, one),
            shaderInstruction(kShaderElse), op(kShaderMove, 1, minusOne), shaderInstruction(kShaderEndIf),
            op(kShaderAdd, 3, one, 3), advance() });
    ShaderInterpreter* in = build(p);
    ASSERT_TRUE(in);
    Image out(4, 1);
    bindOutput(in, out);
    // Neighbouring lanes take different branches, so neither branch can be skipped for the whole
    // group.
    setIntLanes(in, 0, { 1, 0, 1, 0 });
    in->run(4, 1, 4);
    const float branch[4] = { 1, -1, 1, -1 };
    for (int l = 0; l < 4; ++l) {
        EXPECT_EQ(in->reg(1)[l].f, branch[l]) << l;
        // Code outside the if ran once for the whole group.
        EXPECT_EQ(in->reg(2)[l].f, 1.0f) << l;
        // This addition follows the endif. If the else branch's lanes had stayed selected, lanes 0
        // and 2 would still hold 0.
        EXPECT_EQ(in->reg(3)[l].f, 1.0f) << l;
    }
    destroyShaderCache(in);
}

TEST(ShaderInterpreterTest, NestingPastTheDepthEndsTheRowUnwritten)
{
    const int32_t n = 4;
    // Both ifs carry the same depth limit, and two are open at once. A limit of 1 is passed at the
    // second if, while a limit of 2 is just enough. The write stands after both endifs, so the
    // condition's value does not affect it.
    auto nested = [&](int32_t depth) {
        return program(n,
            { constant(0, 1.0f), constant(3, 1.0f), shaderInstruction(kShaderIf, 3, depth),
                shaderInstruction(kShaderIf, 3, depth), shaderInstruction(kShaderEndIf),
                shaderInstruction(kShaderEndIf), write(0), advance() });
    };
    for (int32_t depth : { 1, 2 }) {
        ShaderInterpreter* in = build(nested(depth));
        ASSERT_TRUE(in);
        Image out(4, 2, 0x22222222);
        bindOutput(in, out);
        in->run(4, 2, 4);
        // At depth 1 the row stops before its write and both rows keep the marker. At depth 2, r0
        // and r3 are 1 and r1 and r2 are still 0, which is opaque red.
        const uint32_t expected = depth == 1 ? 0x22222222u : 0xFFFF0000u;
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(out.at(x, y), expected) << depth << " at " << x << "," << y;
        destroyShaderCache(in);
    }
}

// Samples slot 1 at (r0, r1) into r4..r7, nearest or bilinear.
ShaderInterpreter* sampler(uint8_t mode, Image& source, Image& out)
{
    // The slot is not streamed, so the coordinates come from r0 and r1, which the caller fills
    // before the run. They are in source pixels, with pixel centres at 0.5.
    auto p = program(8, { sample(4, 0, 1, 1, mode), advance() });
    ShaderInterpreter* in = build(p);
    bindOutput(in, out);
    // The descriptor points at the image's pixels, so source has to outlive the interpreter. The
    // caller also owns the interpreter returned and destroys it.
    in->descriptor(1) = source.descriptor();
    return in;
}

// Coordinates are rounded down and then held inside the image. On a source 5 pixels wide, x = -3
// gives column 0, x = 15 gives column 4 and x = 2.99 gives column 2, not 3.
TEST(ShaderInterpreterTest, NearestSamplingClampsToTheEdges)
{
    Image source(5, 2);
    for (int32_t x = 0; x < 5; ++x) {
        source.px[size_t(x)] = 0xFF000000u | uint32_t(x * 40) << 16; // red 40 x
        // Row 1 is one higher than row 0 in the same column, so a wrong row shows in the red value
        // just as a wrong column does.
        source.px[size_t(5 + x)] = 0xFF000000u | uint32_t(x * 40 + 1) << 16;
    }
    Image out(4, 1);
    ShaderInterpreter* in = sampler(0, source, out);
    ASSERT_TRUE(in);
    setLanes(in, 0, { -3.0f, 5.0f + 10.0f, 1.5f, 2.99f });
    setLanes(in, 1, { 0.5f, 0.5f, 1.5f, 100.0f });
    in->run(4, 1, 4);
    const int32_t column[4] = { 0, 4, 1, 2 }, row[4] = { 0, 0, 1, 1 };
    for (int l = 0; l < 4; ++l) {
        // Lane 3 lands on column 2, row 1: 2 x 40 + 1 = 81, read back as 81 / 255.
        EXPECT_EQ(in->reg(4)[l].f, float(column[l] * 40 + row[l]) / 255.0f) << l;
        EXPECT_EQ(in->reg(7)[l].f, 1.0f) << l;
    }
    destroyShaderCache(in);
}

TEST(ShaderInterpreterTest, BilinearAtAPixelCentreReturnsThePixel)
{
    Image source(3, 3);
    for (size_t i = 0; i < source.px.size(); ++i)
        source.px[i] = uint32_t(0x10203040u * (i + 1)) | 0x80000000u;
    Image out(4, 1);
    ShaderInterpreter* in = sampler(1, source, out);
    ASSERT_TRUE(in);
    // The lanes sit on the centres of pixels (0,0), (1,1), (2,2) and (1,0). Neighbours have no
    // weight there, so the checks can be exact; (2,2) is the corner where the right and lower
    // neighbours would be outside the image.
    setLanes(in, 0, { 0.5f, 1.5f, 2.5f, 1.5f });
    setLanes(in, 1, { 0.5f, 1.5f, 2.5f, 0.5f });
    in->run(4, 1, 4);
    const int32_t column[4] = { 0, 1, 2, 1 }, row[4] = { 0, 1, 2, 0 };
    for (int l = 0; l < 4; ++l) {
        const uint32_t p = source.at(column[l], row[l]);
        EXPECT_EQ(in->reg(4)[l].f, float((p >> 16) & 255) / 255.0f) << l;
        EXPECT_EQ(in->reg(5)[l].f, float((p >> 8) & 255) / 255.0f) << l;
        EXPECT_EQ(in->reg(6)[l].f, float(p & 255) / 255.0f) << l;
        EXPECT_EQ(in->reg(7)[l].f, float(p >> 24) / 255.0f) << l;
    }
    // Halfway between two pixels of a row: their mean.
    setLanes(in, 0, { 1.0f, 1.0f, 1.0f, 1.0f });
    // r1 keeps its rows from the first run, so lane 0 now samples (1.0, 0.5), midway between the
    // centres of the first two pixels of row 0.
    in->run(4, 1, 4);
    const uint32_t a = source.at(0, 0), b = source.at(1, 0);
    // The blue bytes are 0x40 and 0x80, that is 64 and 128, so the mean is 96 / 255. Blending can
    // round, hence the small tolerance.
    EXPECT_NEAR(in->reg(6)[0].f, (float(a & 255) + float(b & 255)) / 2 / 255.0f, 1e-6);
    destroyShaderCache(in);
}

TEST(ShaderInterpreterTest, FloatImagesFillTheEnabledChannelsInOrder)
{
    // Two stored floats, mask green and alpha: green gets the first,
    // alpha the second; red and blue keep their values.
    std::vector<float> pixels = { 0.25f, 0.75f };
    // The descriptor is filled by hand because the pixels are floats, two of them (8 bytes) to a
    // pixel. It borrows the vector's memory, which must stay alive and unmoved through the run.
    ShaderImageDescriptor image;
    image.width = 1;
    image.height = 1;
    image.format = shaderFormat(kShaderFloats, 2, 8);
    image.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    auto p = program(8, { sample(4, 0, 1, 1, 0, kShaderGreen | kShaderAlpha), advance() });
    ShaderInterpreter* in = build(p);
    ASSERT_TRUE(in);
    Image out(4, 1);
    bindOutput(in, out);
    in->descriptor(1) = image;
    // r4 and r6 receive red and blue, which the mask leaves out. The nines would be lost if the
    // sample cleared disabled channels.
    setLanes(in, 4, { 9, 9, 9, 9 });
    setLanes(in, 6, { 9, 9, 9, 9 });
    in->run(4, 1, 4);
    EXPECT_EQ(in->reg(4)[0].f, 9.0f);
    EXPECT_EQ(in->reg(5)[0].f, 0.25f);
    EXPECT_EQ(in->reg(6)[0].f, 9.0f);
    EXPECT_EQ(in->reg(7)[0].f, 0.75f);
    destroyShaderCache(in);
}

// A write turns r0 to r3 into one stored pixel: alpha is clamped to 0..1, each colour to 0..alpha,
// then scaled by 255 and rounded. A colour outside the mask is stored as 0.
TEST(ShaderInterpreterTest, EightBitWritesClampPremultiplyAndRound)
{
    struct Case {
        const char* what;
        uint8_t mask;
        float rgba[4];
        uint32_t expected;
        // What alpha's register holds after the write. It changes only when the mask leaves alpha
        // out; the 2.0 in the last case is clamped in the pixel but stays 2.0 in the register.
        float alphaAfter;
    } cases[] = {
        // Alpha bit clear: alpha 255 stored and the register set to 1.0.
        { "rgb mask", kShaderRed | kShaderGreen | kShaderBlue, { 1.0f, 0.5f, 0.0f, 0.25f }, 0xFFFF8000u,
            1.0f },
        // Red 1.2 clamps to alpha 0.5: 127.5 rounds to 128.
        { "premultiplied clamp", 15, { 1.2f, 0.0f, 0.0f, 0.5f }, 0x80800000u, 0.5f },
        { "blue bit clear", kShaderRed | kShaderAlpha, { 0.2f, 1.0f, 1.0f, 1.0f }, 0xFF330000u, 1.0f },
        { "negative and NaN", 15, { -1.0f, kNaN, 0.5f, 2.0f }, 0xFF000080u, 2.0f },
    };
    // A new interpreter for each case, since a write without the alpha bit changes r3 and would
    // leak into the next one.
    for (const Case& c : cases) {
        auto p = program(4, { write(0, c.mask), advance() });
        ShaderInterpreter* in = build(p);
        ASSERT_TRUE(in);
        Image out(4, 1);
        bindOutput(in, out);
        for (int j = 0; j < 4; ++j)
            for (int l = 0; l < 4; ++l)
                in->reg(j)[l].f = c.rgba[j];
        in->run(4, 1, 4);
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(out.at(x, 0), c.expected) << c.what << " " << x;
        EXPECT_EQ(in->reg(3)[0].f, c.alphaAfter) << c.what;
        destroyShaderCache(in);
    }
}

// Copies streamed slot 1 to the output, scaling red by r4.
std::vector<ShaderInstruction> streamCopy()
{
    // The caller must mark slot 1 as streamed and put the red scale in r4, which this program does
    // not set. The sample names r0 for its coordinates and also overwrites it, so the copy is
    // right only if pixels follow the output position.
    return program(8, { sample(0, 0, 0, 1), op(kShaderMul, 0, 4, 0), write(0), advance() });
}

// Eight pixels make two groups a row, so the slot has to advance within a row and again to the
// next one. Alpha is 255 throughout, so no colour is clamped and the copy can match exactly.
TEST(ShaderInterpreterTest, StreamedSlotsMoveWithTheOutput)
{
    Image source(8, 3), out(8, 3);
    for (size_t i = 0; i < source.px.size(); ++i)
        source.px[i] = 0xFF000000u | uint32_t(i * 10) << 16 | uint32_t(i);
    ShaderInterpreter* in = build(streamCopy());
    ASSERT_TRUE(in);
    bindOutput(in, out);
    in->descriptor(1) = source.descriptor();
    in->slot(1).flags = kSlotStreamed;
    setLanes(in, 4, { 1, 1, 1, 1 });
    in->run(8, 3, 4);
    EXPECT_EQ(out.px, source.px);
    destroyShaderCache(in);
}

// The output is 8 by 3 and has room for each run, so the limits that matter are the 4 by 2 source
// and the group size. Width 3 with two lanes needs a second group covering pixels 2 and 3, one
// more than the row has.
TEST(ShaderInterpreterTest, ARunReadingPastAStreamedSlotDoesNothing)
{
    struct Case {
        const char* what;
        int32_t width, rows, lanes;
    } cases[] = {
        { "more rows than the image", 4, 3, 4 },
        { "wider than the image", 8, 1, 4 },
        { "a last group past the row", 3, 1, 2 },
    };
    for (const Case& c : cases) {
        Image source(4, 2, 0xFF0000FF), out(8, 3, 0x33333333);
        ShaderInterpreter* in = build(streamCopy());
        ASSERT_TRUE(in);
        bindOutput(in, out);
        in->descriptor(1) = source.descriptor();
        in->slot(1).flags = kSlotStreamed;
        in->run(c.width, c.rows, c.lanes);
        // The run is refused as a whole. With one row too many, even the two rows that the source
        // could supply stay at the marker.
        for (uint32_t p : out.px)
            ASSERT_EQ(p, 0x33333333u) << c.what;
        destroyShaderCache(in);
    }
}

// Straight-line programs over streamed 8-bit images run a block of groups
// a pass: the same bytes, final registers and cursors as the four-lane
// pass gives, which a register read before it is written (r10 into r11,
// neither used else) makes the interpreter take. Rows of one group, of a
// block and a part, and of several blocks; sources of any bytes.
TEST(ShaderInterpreterTest, StraightLineProgramsGiveTheFourLanePassesBytes)
{
    // Registers 0 to 9 do the work; r10 and r11 exist for the extra move that selects the
    // four-lane pass. The constant named here is 1.
    constexpr int32_t n = 12, one = n + kShaderConstantOffset + 3;
    std::vector<ShaderInstruction> over
        = { sample(0, 0, 0, 2), sample(4, 0, 0, 1), op(kShaderSub, 8, 3, one) };
    for (int j = 0; j < 4; ++j) {
        // r8 holds 1 minus the alpha of slot 2, so each channel becomes slot 1 x r8 + slot 2. With
        // a slot 2 alpha of 0.25, three quarters of slot 1 remain.
        over.push_back(op(kShaderMul, 4 + j, 8, 4 + j));
        over.push_back(op(kShaderAdd, 4 + j, j, 4 + j));
    }
    over.push_back(write(4));
    // Blue not sampled, a division by zero, alpha left to the write.
    const std::vector<ShaderInstruction> partial
        = { constant(9, 0.0f), sample(0, 0, 0, 1, 0, kShaderRed | kShaderGreen | kShaderAlpha),
              op(kShaderDiv, 4, 9, 0), op(kShaderMove, 5, 1), op(kShaderMul, 6, 3, 3), op(kShaderMove, 7, 3),
              op(kShaderFloatToInt, 8, 6), op(kShaderIntToFloat, 8, 8), op(kShaderMax, 6, 8, 6),
              write(4, kShaderRed | kShaderGreen | kShaderBlue) };
    struct Case {
        const char* what;
        const std::vector<ShaderInstruction>* body;
        int32_t width, rows;
    } cases[] = {
        { "over, one group", &over, 4, 1 },
        { "over, a block and a part", &over, 72, 3 },
        { "over, blocks", &over, 200, 2 },
        { "partial channels", &partial, 72, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image first(c.width, c.rows), second(c.width, c.rows);
        // The sequence restarts for each case and wraps in 32 bits, so a failure repeats with the
        // same pixels. The second image continues where the first ends and does not copy it.
        uint32_t seed = 5;
        for (Image* image : { &first, &second })
            for (uint32_t& p : image->px)
                p = seed = seed * 1664525u + 1013904223u;
        Image out[2] = { Image(c.width, c.rows, 0x33333333), Image(c.width, c.rows, 0x33333333) };
        std::vector<ShaderRegister> registers[2];
        const uint8_t* cursor[2] = {};
        // Pass 0 runs the program as it stands, pass 1 with the added move. Both read the same two
        // images and write to outputs filled with the same marker.
        for (int narrow = 0; narrow < 2; ++narrow) {
            std::vector<ShaderInstruction> body = *c.body;
            if (narrow)
                body.push_back(op(kShaderMove, 11, 10));
            // The advance goes on last, after the optional move, because it ends the work on a
            // group.
            body.push_back(advance());
            // The count in the header covers the header itself as well as the body, hence the + 1.
            std::vector<ShaderInstruction> p
                = { shaderInstruction(kShaderHeader, int32_t(body.size() + 1), 4, n) };
            p.insert(p.end(), body.begin(), body.end());
            ShaderInterpreter* in = build(p);
            ASSERT_TRUE(in);
            bindOutput(in, out[narrow]);
            in->descriptor(1) = first.descriptor();
            in->descriptor(2) = second.descriptor();
            in->slot(1).flags = kSlotStreamed;
            in->slot(2).flags = kSlotStreamed;
            in->run(c.width, c.rows, 4);
            // Registers are copied out before the interpreter is destroyed. r10 and r11 are left
            // out, being there for the extra move alone.
            for (int32_t r = 0; r < 10; ++r)
                registers[narrow].push_back(in->reg(r));
            // The cursor points into the first image, which outlives both interpreters, so the two
            // passes' pointers can be compared directly.
            cursor[narrow] = in->slot(1).cursor;
            destroyShaderCache(in);
        }
        EXPECT_EQ(out[0].px, out[1].px);
        EXPECT_EQ(cursor[0], cursor[1]);
        // Bits are compared, not floats. The partial program divides by zero, and a 0 / 0 lane
        // would be NaN, which never equals itself as a float.
        for (int32_t r = 0; r < 10; ++r)
            for (int l = 0; l < 4; ++l)
                EXPECT_EQ(registers[0][size_t(r)][l].u, registers[1][size_t(r)][l].u)
                    << "r" << r << " lane " << l;
    }
}

TEST(ShaderInterpreterTest, ClonesOnBandThreadsGiveTheBytesOfOneThread)
{
    // Each pixel's colour from its own coordinates.
    const int32_t n = 8;
    // Red is x / 255, green y / 255, blue the absolute sine of their product, and alpha 1. A band
    // that started at the wrong row would therefore change the picture.
    auto p = program(n,
        { shaderInstruction(kShaderCoordX, 0, 0, 0, 0, 0, 0, 0),
            shaderInstruction(kShaderCoordY, 1, 0, 0, 0, 0, 0, 0), op(kShaderMul, 0, n + 121, 0),
            op(kShaderMul, 1, n + 121, 1), op(kShaderMul, 2, 0, 1), op(kShaderSin, 2, 2),
            op(kShaderAbs, 2, 2), op(kShaderMove, 3, n + 124), write(0), advance() });
    const int32_t w = 64, h = 48, bands = 4;
    Image single(w, h), banded(w, h);
    ShaderInterpreter* one = build(p);
    ASSERT_TRUE(one);
    bindOutput(one, single);
    one->run(w, h, 4);

    ShaderInterpreter* set = build(p, true);
    ASSERT_TRUE(set);
    // Set before the threads start: a thread replaces only the pixel pointer in its clone and
    // relies on the size and format given here.
    set->descriptor(0) = banded.descriptor();
    std::vector<std::thread> threads;
    for (int32_t b = 0; b < bands; ++b)
        threads.emplace_back([&, b] {
            // Index 0 is the set itself, so the bands use clones 1 to 4. Each thread then has
            // registers, slots and descriptors of its own.
            ShaderInterpreter* clone = set->selectClone(b + 1);
            // Bands share their boundary value, so rows are neither skipped nor written twice: 48
            // rows in 4 bands gives 0..12, 12..24, 24..36 and 36..48.
            const int32_t first = h * b / bands, end = h * (b + 1) / bands;
            clone->descriptor(0).pixels = reinterpret_cast<uint8_t*>(&banded.px[size_t(first) * size_t(w)]);
            ShaderInputSlot& s = clone->slot(0);
            s.pixelStep = { 1, 0 };
            s.rowStep = { 0, 1 };
            // The pixel pointer was moved to the band's first row, so the coordinates must move
            // with it. Band 1 starts at y = 12.5; starting at 0.5 would repeat the top of the
            // image.
            s.startAt(0.5f, float(first) + 0.5f);
            clone->run(w, end - first, 4);
        });
    // Joining comes first because the threads write into banded and use clones that belong to the
    // set.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(banded.px, single.px);
    EXPECT_EQ(set->selectClone(0), set);
    // An index beyond the clones gives null, and so does asking for a clone from an interpreter
    // that was built without them.
    EXPECT_EQ(set->selectClone(16), nullptr);
    EXPECT_EQ(one->selectClone(1), nullptr);
    destroyShaderCache(one);
    destroyShaderCache(set);
}

TEST(ShaderInterpreterTest, CancelAndProgressArePerRow)
{
    auto p = program(4, { write(0), advance() });
    ShaderInterpreter* in = build(p);
    ASSERT_TRUE(in);
    Image out(4, 5);
    bindOutput(in, out);
    // The interpreter is given the addresses of these two, so they have to stay alive until it has
    // finished running.
    std::atomic<int32_t> progress { 0 };
    std::atomic<uint8_t> cancel { 0 };
    in->setProgress(&progress);
    in->setCancel(&cancel);
    in->run(4, 5, 4);
    EXPECT_EQ(progress.load(), 5);
    cancel = 1;
    in->run(4, 5, 4);
    // Progress adds up over runs, so a second full run would have made it 10. It stays at 5
    // because the flag was already set and no row was completed.
    EXPECT_EQ(progress.load(), 5);
    destroyShaderCache(in);
}

} // namespace
} // namespace tvmplus
