// render/software/drawing/ShaderArithmetic.cpp: the lane functions of the
// straight-line opcodes. Binary operations take T as their left operand
// and S as their right (D := T op S). Integer arithmetic wraps, in
// unsigned form; float results of the transcendental functions are
// computed in double and stored as float.
#include "render/software/drawing/ShaderArithmetic.h"

#include "runtime/vm/core/MathUtils.h"

#include <array>
#include <cmath>

namespace tvmplus {

namespace {

using FloatUnary = float (*)(float s);
using FloatBinary = float (*)(float t, float s);
using IntUnary = int32_t (*)(int32_t s);
using IntBinary = int32_t (*)(int32_t t, int32_t s);

// F is a template argument, so each opcode gets its own plain function of the ShaderLaneOp shape
// with the operation built in. The unnamed third parameter is T, kept so that unary and binary
// operations can sit in one table. The range is half open: end is not touched, and begin == end
// does nothing.
template <FloatUnary F>
void floatUnary(ShaderLane* d, const ShaderLane* s, const ShaderLane*, int begin, int end)
{
    for (int l = begin; l < end; ++l)
        d[l].f = F(s[l].f);
}

// Four lanes a step through locals: D may be S or T, and read first into
// the locals the four are one vector step for the plain operations (a
// block of groups runs 64 lanes a call).
template <FloatBinary F>
void floatBinary(ShaderLane* d, const ShaderLane* s, const ShaderLane* t, int begin, int end)
{
    // Declared outside the block loop because the tail loop goes on from where it stops. With
    // begin 0 and end 10, the blocks start at 0 and 4, and lanes 8 and 9 are left for the tail.
    int l = begin;
    for (; l + 4 <= end; l += 4) {
        float left[4], right[4];
        for (int k = 0; k < 4; ++k) {
            left[k] = t[l + k].f;
            right[k] = s[l + k].f;
        }
        for (int k = 0; k < 4; ++k)
            d[l + k].f = F(left[k], right[k]);
    }
    // The last one to three lanes, or the whole range when it holds fewer than four.
    for (; l < end; ++l)
        d[l].f = F(t[l].f, s[l].f);
}

template <IntUnary F> void intUnary(ShaderLane* d, const ShaderLane* s, const ShaderLane*, int begin, int end)
{
    for (int l = begin; l < end; ++l)
        d[l].i = F(s[l].i);
}

// Each lane reads both operands before it writes its result, so D may be the same register as S or
// T.
template <IntBinary F>
void intBinary(ShaderLane* d, const ShaderLane* s, const ShaderLane* t, int begin, int end)
{
    for (int l = begin; l < end; ++l)
        d[l].i = F(t[l].i, s[l].i);
}

// A float comparison gives the integer 1 or 0.
template <bool (*F)(float t, float s)>
void floatCompare(ShaderLane* d, const ShaderLane* s, const ShaderLane* t, int begin, int end)
{
    for (int l = begin; l < end; ++l)
        d[l].i = F(t[l].f, s[l].f) ? 1 : 0;
}

// Copies through the unsigned member, so the bits arrive unchanged whether the lane holds a float
// or an integer.
void moveLanes(ShaderLane* d, const ShaderLane* s, const ShaderLane*, int begin, int end)
{
    for (int l = begin; l < end; ++l)
        d[l].u = s[l].u;
}

// Clears the sign bit and leaves the rest: -2.5 (0xC0200000) becomes 2.5 (0x40200000), -0 becomes
// +0 and a NaN stays a NaN.
void absLanes(ShaderLane* d, const ShaderLane* s, const ShaderLane*, int begin, int end)
{
    for (int l = begin; l < end; ++l)
        d[l].u = s[l].u & 0x7FFFFFFFu;
}

// The parameter type also picks the double overload when a caller passes an overloaded name such
// as std::sin.
float viaDouble(double (*f)(double), float s)
{
    return float(f(double(s)));
}

// Both zeros and NaN fail the two comparisons and give 0.
float sign(float s)
{
    return s < 0 ? -1.0f : s > 0 ? 1.0f : 0.0f;
}

// Round to nearest, ties to even; NaN gives 0 and values past the int32
// range its ends, as no bare cast may decide them.
int32_t floatToInt(float s)
{
    // Rounding comes before the range checks, so they see the value that will be cast. 2.5 gives 2
    // and 3.5 gives 4.
    const float r = std::nearbyint(s);
    // NaN alone differs from itself. It must be caught here, since it would fail both range
    // comparisons below and reach the cast.
    if (!(r == r))
        return 0;
    // The bound is 2^31, as INT32_MAX has no exact float. The next float below it, 2147483520,
    // fits and goes on to the cast.
    if (r >= 2147483648.0f)
        return INT32_MAX;
    // Strictly less, because -2^31 is itself a valid int32 and casts exactly.
    if (r < -2147483648.0f)
        return INT32_MIN;
    return int32_t(r);
}

void floatToIntLanes(ShaderLane* d, const ShaderLane* s, const ShaderLane*, int begin, int end)
{
    for (int l = begin; l < end; ++l)
        d[l].i = floatToInt(s[l].f);
}

// Integers beyond 2^24 in magnitude may have no exact float and are rounded: 16777217 becomes
// 16777216.
void intToFloatLanes(ShaderLane* d, const ShaderLane* s, const ShaderLane*, int begin, int end)
{
    for (int l = begin; l < end; ++l)
        d[l].f = float(s[l].i);
}

// The test is on the integer bits, so a lane holding the float -0 counts as not zero and leaves D
// alone.
void clearIfZeroLanes(ShaderLane* d, const ShaderLane* s, const ShaderLane*, int begin, int end)
{
    for (int l = begin; l < end; ++l)
        if (s[l].i == 0)
            d[l].u = 0;
}

// Takes the unsigned result back to signed with the same bits: 2147483647 + 1 is 0x80000000 as
// unsigned and comes back as -2147483648. Signed overflow would be undefined.
int32_t wrap(uint32_t v)
{
    return int32_t(v);
}

int32_t intDiv(int32_t t, int32_t s)
{
    // Division by zero is undefined for integers in C++, so it is given the fixed result 0.
    if (s == 0)
        return 0;
    // INT32_MIN / -1 does not fit in int32. Negating in unsigned form gives INT32_MIN back, and
    // the plain negative for other values of t.
    if (s == -1)
        return wrap(0u - uint32_t(t));
    // Truncates toward zero: -7 / 2 is -3.
    return t / s;
}

// One row per opcode that has a lane function. The binary flag does not change how op is called;
// buildTables turns it into readsT.
struct Entry {
    uint8_t opcode;
    ShaderLaneOp op;
    bool binary;
};

// clang-format off
const Entry kEntries[] = {
    { kShaderMove, moveLanes, false },
    { kShaderAdd, floatBinary<([](float t, float s) { return t + s; })>, true },
    { kShaderSub, floatBinary<([](float t, float s) { return t - s; })>, true },
    { kShaderMul, floatBinary<([](float t, float s) { return t * s; })>, true },
    { kShaderDiv, floatBinary<([](float t, float s) { return t / s; })>, true },
    { kShaderMin, floatBinary<([](float t, float s) { return t < s ? t : s; })>, true },
    { kShaderMax, floatBinary<([](float t, float s) { return t > s ? t : s; })>, true },
    { kShaderMod, floatBinary<([](float t, float s) { return t - s * std::floor(t / s); })>, true },
    { kShaderPow, floatBinary<([](float t, float s) { return float(math::pow(double(t), double(s))); })>, true },
    { kShaderStep, floatBinary<([](float t, float s) { return t < s ? 0.0f : 1.0f; })>, true },
    { kShaderAtan2, floatBinary<([](float t, float s) { return float(std::atan2(double(t), double(s))); })>, true },
    { kShaderAbs, absLanes, false },
    { kShaderReciprocal, floatUnary<([](float s) { return 1.0f / s; })>, false },
    { kShaderSin, floatUnary<([](float s) { return viaDouble(std::sin, s); })>, false },
    { kShaderCos, floatUnary<([](float s) { return viaDouble(std::cos, s); })>, false },
    { kShaderTan, floatUnary<([](float s) { return viaDouble(std::tan, s); })>, false },
    { kShaderAsin, floatUnary<([](float s) { return viaDouble(std::asin, s); })>, false },
    { kShaderAcos, floatUnary<([](float s) { return viaDouble(std::acos, s); })>, false },
    { kShaderAtan, floatUnary<([](float s) { return viaDouble(std::atan, s); })>, false },
    { kShaderSign, floatUnary<sign>, false },
    { kShaderSqrt, floatUnary<([](float s) { return std::sqrt(s); })>, false },
    { kShaderRsqrt, floatUnary<([](float s) { return 1.0f / std::sqrt(s); })>, false },
    { kShaderExp, floatUnary<([](float s) { return viaDouble(std::exp, s); })>, false },
    { kShaderExp2, floatUnary<([](float s) { return float(math::pow(2.0, double(s))); })>, false },
    { kShaderLog, floatUnary<([](float s) { return viaDouble(std::log, s); })>, false },
    { kShaderLog2, floatUnary<([](float s) { return float(std::log(double(s)) / 0.6931472); })>, false },
    { kShaderFloor, floatUnary<([](float s) { return std::floor(s); })>, false },
    { kShaderCeil, floatUnary<([](float s) { return std::ceil(s); })>, false },
    { kShaderFract, floatUnary<([](float s) { return s - std::floor(s); })>, false },
    { kShaderEqual, floatCompare<([](float t, float s) { return t == s; })>, true },
    { kShaderNotEqual, floatCompare<([](float t, float s) { return t != s; })>, true },
    { kShaderLess, floatCompare<([](float t, float s) { return t < s; })>, true },
    { kShaderLessEqual, floatCompare<([](float t, float s) { return t <= s; })>, true },
    { kShaderFloatToInt, floatToIntLanes, false },
    { kShaderIntAdd, intBinary<([](int32_t t, int32_t s) { return wrap(uint32_t(t) + uint32_t(s)); })>, true },
    { kShaderIntSub, intBinary<([](int32_t t, int32_t s) { return wrap(uint32_t(t) - uint32_t(s)); })>, true },
    { kShaderIntMul, intBinary<([](int32_t t, int32_t s) { return wrap(uint32_t(t) * uint32_t(s)); })>, true },
    { kShaderIntDiv, intBinary<intDiv>, true },
    { kShaderBitNot, intUnary<([](int32_t s) { return ~s; })>, false },
    { kShaderBitOr, intBinary<([](int32_t t, int32_t s) { return t | s; })>, true },
    { kShaderBitAnd, intBinary<([](int32_t t, int32_t s) { return t & s; })>, true },
    { kShaderBitXor, intBinary<([](int32_t t, int32_t s) { return t ^ s; })>, true },
    { kShaderIntEqual, intBinary<([](int32_t t, int32_t s) { return int32_t(t == s); })>, true },
    { kShaderIntNotEqual, intBinary<([](int32_t t, int32_t s) { return int32_t(t != s); })>, true },
    { kShaderIntLess, intBinary<([](int32_t t, int32_t s) { return int32_t(t < s); })>, true },
    { kShaderIntLessEqual, intBinary<([](int32_t t, int32_t s) { return int32_t(t <= s); })>, true },
    { kShaderIntToFloat, intToFloatLanes, false },
    // D keeps its value where S is not zero: D is read too.
    { kShaderClearIfZero, clearIfZeroLanes, false },
};
// clang-format on

struct Tables {
    // Indexed by the whole uint8_t range, so a lookup needs no bounds check. Opcodes without a row
    // stay null.
    std::array<ShaderLaneOp, 256> ops {};
    std::array<ShaderOperandUse, 256> uses {};
};

// Works in two passes: the rows of kEntries fill both tables, then the opcodes without a lane
// function get their operand uses by hand.
Tables buildTables()
{
    Tables t;
    for (const Entry& e : kEntries) {
        t.ops[e.opcode] = e.op;
        ShaderOperandUse& use = t.uses[e.opcode];
        use.writesD = use.readsS = true;
        use.readsT = e.binary;
    }
    // Has to follow the loop and adds to the flags set there. D is a true input here, because
    // lanes with a nonzero S keep their old value.
    t.uses[kShaderClearIfZero].readsD = true;
    t.uses[kShaderConstant].writesD = true;
    t.uses[kShaderSample] = { .writesD = true, .readsS = true, .readsT = true, .fourD = true, .slot = true };
    t.uses[kShaderCoordX] = { .writesD = true, .slot = true };
    t.uses[kShaderCoordY] = { .writesD = true, .slot = true };
    // Writes read D..D+3 and, with the alpha bit clear, set D+3.
    t.uses[kShaderWriteOutput] = { .writesD = true, .readsD = true, .fourD = true };
    // The one opcode here that reads a third source, U.
    t.uses[kShaderSelect] = { .writesD = true, .readsS = true, .readsT = true, .readsU = true };
    // The D field names a register that is read, and nothing is written.
    t.uses[kShaderIf].readsD = true;
    return t;
}

// Built on the first call and shared afterwards. Initialisation of a local static is thread-safe,
// and the table is constant from then on.
const Tables& tables()
{
    static const Tables kTables = buildTables();
    return kTables;
}

} // namespace

// An opcode that buildTables does not mention gives a value with every flag false.
ShaderOperandUse shaderOperandUse(uint8_t opcode)
{
    return tables().uses[opcode];
}

// A null result does not mean an unknown opcode: kShaderSample and kShaderSelect, for example,
// have operand uses but no lane function. Test the pointer before calling it.
ShaderLaneOp shaderLaneOp(uint8_t opcode)
{
    return tables().ops[opcode];
}

} // namespace tvmplus
