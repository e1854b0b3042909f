// media/video/h263/H263Transform.cpp
#include "media/video/h263/H263Transform.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t k0_298 = 2446;
constexpr int32_t k0_390 = 3196;
constexpr int32_t k0_541 = 4433;
constexpr int32_t k0_765 = 6270;
constexpr int32_t k0_899 = 7373;
constexpr int32_t k1_175 = 9633;
constexpr int32_t k1_501 = 12299;
constexpr int32_t k1_847 = 15137;
constexpr int32_t k1_961 = 16069;
constexpr int32_t k2_053 = 16819;
constexpr int32_t k2_562 = 20995;
constexpr int32_t k3_072 = 25172;

// One inverse butterfly over eight inputs spaced by step; outputs before
// rounding (the caller adds and shifts). A butterfly's sums stay below
// about 170,000 times its largest input: the column pass (dequantised
// coefficients, at most 2048) runs in 32 bits, and so does a row whose
// entries stay below kNarrowRow; only hostile pictures need 64 bits.
template <typename Wide> void inverseButterfly(const int32_t* in, int step, Wide* out)
{
    const Wide i0 = in[0], i1 = in[step], i2 = in[2 * step], i3 = in[3 * step];
    const Wide i4 = in[4 * step], i5 = in[5 * step], i6 = in[6 * step], i7 = in[7 * step];
    const Wide z1e = (i2 + i6) * k0_541;
    const Wide t2 = z1e - i6 * k1_847;
    const Wide t3 = z1e + i2 * k0_765;
    const Wide t0 = (i0 + i4) * 8192;
    const Wide t1 = (i0 - i4) * 8192;
    const Wide a = t0 + t3, d = t0 - t3, b = t1 + t2, c = t1 - t2;
    const Wide z5 = (i7 + i5 + i3 + i1) * k1_175;
    const Wide z1 = -(i7 + i1) * k0_899;
    const Wide z2 = -(i5 + i3) * k2_562;
    const Wide z3 = -(i7 + i3) * k1_961 + z5;
    const Wide z4 = -(i5 + i1) * k0_390 + z5;
    const Wide o0 = i7 * k0_298 + z1 + z3;
    const Wide o1 = i5 * k2_053 + z2 + z4;
    const Wide o2 = i3 * k3_072 + z2 + z3;
    const Wide o3 = i1 * k1_501 + z1 + z4;
    out[0] = a + o3;
    out[1] = b + o2;
    out[2] = c + o1;
    out[3] = d + o0;
    out[4] = d - o0;
    out[5] = c - o1;
    out[6] = b - o2;
    out[7] = a - o3;
}

constexpr int32_t kNarrowRow = 12000;

bool narrowRow(const int32_t* in)
{
    for (int k = 0; k < 8; ++k)
        if (in[k] > kNarrowRow || in[k] < -kNarrowRow)
            return false;
    return true;
}

bool acZero(const int32_t* in, int step)
{
    for (int k = 1; k < 8; ++k)
        if (in[k * step] != 0)
            return false;
    return true;
}

// One forward butterfly: even outputs 0 and 4 scaled by dcScale before the
// caller's rounding, the others by the constants.
void forwardButterfly(
    const int64_t* x, int64_t* out, int64_t dcMul, int64_t dcRound, int dcShift, int64_t round, int shift)
{
    const int64_t t0 = x[0] + x[7], t1 = x[1] + x[6], t2 = x[2] + x[5], t3 = x[3] + x[4];
    const int64_t u7 = x[0] - x[7], u6 = x[1] - x[6], u5 = x[2] - x[5], u4 = x[3] - x[4];
    out[0] = ((t0 + t3 + t1 + t2) * dcMul + dcRound) >> dcShift;
    out[4] = ((t0 + t3 - t1 - t2) * dcMul + dcRound) >> dcShift;
    const int64_t z1 = (t1 - t2 + t0 - t3) * k0_541 + round;
    out[2] = (z1 + (t0 - t3) * k0_765) >> shift;
    out[6] = (z1 - (t1 - t2) * k1_847) >> shift;
    const int64_t z5 = (u4 + u6 + u5 + u7) * k1_175;
    const int64_t za = round - (u4 + u7) * k0_899;
    const int64_t zb = round - (u5 + u6) * k2_562;
    const int64_t zc = z5 - (u4 + u6) * k1_961;
    const int64_t zd = z5 - (u5 + u7) * k0_390;
    out[7] = (u4 * k0_298 + za + zc) >> shift;
    out[5] = (u5 * k2_053 + zb + zd) >> shift;
    out[3] = (u6 * k3_072 + zb + zc) >> shift;
    out[1] = (u7 * k1_501 + za + zd) >> shift;
}

// The rows holding a nonzero coefficient, as a mask (bit r: row r).
uint32_t usedRows(const int32_t* coefficients)
{
    uint32_t mask = 0;
    for (int r = 0; r < 8; ++r) {
        int32_t any = 0;
        for (int c = 0; c < 8; ++c)
            any |= coefficients[r * 8 + c];
        mask |= uint32_t(any != 0) << r;
    }
    return mask;
}

void rowPass(const int32_t* in, int16_t* row)
{
    if (acZero(in, 1)) {
        const int16_t value = int16_t((in[0] + 16) >> 5);
        for (int c = 0; c < 8; ++c)
            row[c] = value;
        return;
    }
    if (narrowRow(in)) {
        int32_t narrow[8];
        inverseButterfly(in, 1, narrow);
        for (int c = 0; c < 8; ++c)
            row[c] = int16_t((narrow[c] + 131072) >> 18);
        return;
    }
    int64_t out[8];
    inverseButterfly(in, 1, out);
    // Only hostile coefficients leave the 16-bit range; keep them in it.
    for (int c = 0; c < 8; ++c)
        row[c] = int16_t(std::clamp<int64_t>((out[c] + 131072) >> 18, -32768, 32767));
}

// Four 32-bit lanes: one butterfly runs over four columns (or rows) at once.
using Lanes = int32_t __attribute__((vector_size(16)));

Lanes loadLanes(const int32_t* from)
{
    Lanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

// The butterfly of inverseButterfly over lanes: in[k] holds input k of four
// transforms. Only used where 32 bits cannot overflow.
void inverseButterflyLanes(const Lanes* in, Lanes* out)
{
    const Lanes z1e = (in[2] + in[6]) * k0_541;
    const Lanes t2 = z1e - in[6] * k1_847;
    const Lanes t3 = z1e + in[2] * k0_765;
    const Lanes t0 = (in[0] + in[4]) * 8192;
    const Lanes t1 = (in[0] - in[4]) * 8192;
    const Lanes a = t0 + t3, d = t0 - t3, b = t1 + t2, c = t1 - t2;
    const Lanes z5 = (in[7] + in[5] + in[3] + in[1]) * k1_175;
    const Lanes z1 = -(in[7] + in[1]) * k0_899;
    const Lanes z2 = -(in[5] + in[3]) * k2_562;
    const Lanes z3 = -(in[7] + in[3]) * k1_961 + z5;
    const Lanes z4 = -(in[5] + in[1]) * k0_390 + z5;
    const Lanes o0 = in[7] * k0_298 + z1 + z3;
    const Lanes o1 = in[5] * k2_053 + z2 + z4;
    const Lanes o2 = in[3] * k3_072 + z2 + z3;
    const Lanes o3 = in[1] * k1_501 + z1 + z4;
    out[0] = a + o3;
    out[1] = b + o2;
    out[2] = c + o1;
    out[3] = d + o0;
    out[4] = d - o0;
    out[5] = c - o1;
    out[6] = b - o2;
    out[7] = a - o3;
}

// The column pass over all eight columns, four at a time. The shortcut of a
// flat column (i0 x 4) is what the butterfly gives for it, so none is taken.
void columnPassLanes(const int32_t* coefficients, int32_t* columns)
{
    for (int half = 0; half < 8; half += 4) {
        Lanes in[8], out[8];
        for (int k = 0; k < 8; ++k)
            in[k] = loadLanes(coefficients + k * 8 + half);
        inverseButterflyLanes(in, out);
        for (int r = 0; r < 8; ++r) {
            const Lanes rounded = (out[r] + 1024) >> 11;
            std::memcpy(columns + r * 8 + half, &rounded, sizeof rounded);
        }
    }
}

// The row pass of rows whose entries all stay within kNarrowRow, four rows
// at a time (the rows transposed into lanes); a flat row's (e0 + 16) >> 5 is
// again what the butterfly gives.
void rowPassLanes(const int32_t* columns, int16_t* output, int rowLength)
{
    int32_t transposed[64];
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            transposed[c * 8 + r] = columns[r * 8 + c];
    for (int half = 0; half < 8; half += 4) {
        Lanes in[8], out[8];
        for (int k = 0; k < 8; ++k)
            in[k] = loadLanes(transposed + k * 8 + half);
        inverseButterflyLanes(in, out);
        for (int c = 0; c < 8; ++c) {
            const Lanes rounded = (out[c] + 131072) >> 18;
            for (int lane = 0; lane < 4; ++lane)
                output[(half + lane) * rowLength + c] = int16_t(rounded[lane]);
        }
    }
}

bool narrowBlock(const int32_t* in)
{
    int32_t outside = 0;
    for (int k = 0; k < 64; ++k)
        outside |= int32_t(in[k] > kNarrowRow) | int32_t(in[k] < -kNarrowRow);
    return outside == 0;
}

} // namespace

void h263InverseTransform(const int32_t* coefficients, int16_t* output, int rowLength)
{
    // Most coded blocks keep their coefficients in the first row: every
    // column is then flat, and so all eight output rows are the same.
    if (usedRows(coefficients) <= 1) {
        int32_t first[8];
        for (int c = 0; c < 8; ++c)
            first[c] = coefficients[c] * 4;
        rowPass(first, output);
        for (int r = 1; r < 8; ++r)
            std::memcpy(output + r * rowLength, output, 8 * sizeof(int16_t));
        return;
    }
    int32_t columns[64];
    columnPassLanes(coefficients, columns);
    if (narrowBlock(columns)) {
        rowPassLanes(columns, output, rowLength);
        return;
    }
    for (int r = 0; r < 8; ++r)
        rowPass(columns + r * 8, output + r * rowLength);
}

void h263ForwardTransform(const int32_t* samples, int32_t* coefficients)
{
    int64_t rows[64];
    int64_t x[8];
    int64_t out[8];
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c)
            x[c] = samples[r * 8 + c];
        forwardButterfly(x, out, 4, 0, 0, 1024, 11);
        for (int c = 0; c < 8; ++c)
            rows[r * 8 + c] = out[c];
    }
    for (int c = 0; c < 8; ++c) {
        for (int r = 0; r < 8; ++r)
            x[r] = rows[r * 8 + c];
        forwardButterfly(x, out, 1, 16, 5, 131072, 18);
        for (int r = 0; r < 8; ++r)
            coefficients[r * 8 + c] = int32_t(out[r]);
    }
}
