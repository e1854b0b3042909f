// render/bitmap/filters/BoxBlur.cpp
//
// Each pass keeps a running sum of the full-weight window over a copy of
// its input padded with n repeated values at each end; the 32-bit pass
// keeps red with blue and alpha with green in two 32-bit lanes of 16-bit
// sums (each at most 255 × W < 65536, so lanes never carry into each
// other).
#include "render/bitmap/filters/BoxBlur.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

// Blurs images one axis at a time with a box window whose width may be fractional. The amount is
// first turned into integer weights and a reciprocal, a pass then slides that window along one
// padded row, and the row loop repeats the pass and writes the result out as a column. Because
// each row run transposes its output, running it twice, across and then down, blurs both axes and
// restores the orientation. The byte and 32-bit entry points share that loop and differ only in
// the pass.
BoxBlurParams boxBlurParams(int32_t length, double amount)
{
    BoxBlurParams p;
    // Capping at half the length means a row of one or two pixels never blurs; NaN counts as 0.
    const double r = std::min({ std::isnan(amount) ? 0.0 : amount, 254.0, length * 0.5 });
    if (!(r > 1))
        return p;
    p.blurs = true;
    // The weight of a whole pixel shrinks as the width grows, so w stays below 128 until a is 1,
    // where it is at most 253.
    p.a = r < 2 ? 64 : r < 4 ? 32 : r < 8 ? 16 : r < 16 ? 8 : r < 32 ? 4 : r < 64 ? 2 : 1;
    // For an amount of 4.5 on a long row, a = 16 and h = 1.75, so m = 1, cf = 12, n = 2 and w = 16
    // * 3 + 24 = 72.
    const double h = r * 0.5 - 0.5;
    p.m = int32_t(h);
    p.cf = int32_t(h * p.a - p.m * p.a);
    p.cg = p.a - p.cf;
    p.n = p.m + 1;
    p.w = p.a * (2 * p.m + 1) + 2 * p.cf;
    // Rounded up so that a flat area keeps its value: with w = 72, a truncated reciprocal would
    // turn 255 into 254. The product still fits 32 bits.
    p.mul = uint32_t(16777216.0 / p.w) + 1;
    return p;
}

namespace {

// One row's passes: the padded input and the two alternating outputs.
template <class Value> struct RowWork {
    std::vector<Value> padded, a, b;
    RowWork(int32_t length, int32_t n)
        : padded(size_t(length) + 2 * size_t(n))
        , a(size_t(length))
        , b(size_t(length))
    {
    }
};

// Needs length of at least 1, since both end values are read.
template <class Value> void pad(const Value* in, int32_t length, int32_t n, Value* out)
{
    std::fill(out, out + n, in[0]);
    std::copy(in, in + length, out + n);
    std::fill(out + n + length, out + 2 * n + length, in[length - 1]);
}

void pass8(const uint8_t* p, int32_t length, const BoxBlurParams& k, uint8_t* out)
{
    // p[j] holds in[j - n]: the window of output i spans p[i .. i + 2n].
    uint32_t sum = 0;
    for (int32_t j = k.n - k.m; j <= k.n + k.m; ++j)
        sum += p[j];
    const uint32_t a = uint32_t(k.a), cf = uint32_t(k.cf);
    for (int32_t i = 0; i < length; ++i) {
        const uint32_t v = a * sum + cf * (uint32_t(p[i]) + p[i + 2 * k.n]);
        out[i] = uint8_t((v * k.mul) >> 24);
        // As n = m + 1, the entering value is p[i + 2n], the last padded entry when i is length -
        // 1.
        sum += uint32_t(p[i + k.n + k.m + 1]) - p[i + k.n - k.m];
    }
}

uint32_t lanesToPixel(uint32_t rb, uint32_t ag, uint32_t mul)
{
    const uint32_t alpha = ag >> 16;
    // Colour under a fully transparent window is dropped.
    if (alpha == 0)
        return 0;
    const uint32_t blue = rb & 0xFFFF, red = rb >> 16, green = ag & 0xFFFF;
    return ((alpha * mul) >> 24) << 24 | ((red * mul) >> 24) << 16 | ((green * mul) >> 24) << 8
        | ((blue * mul) >> 24);
}

void pass32(const uint32_t* p, int32_t length, const BoxBlurParams& k, uint32_t* out)
{
    constexpr uint32_t kLanes = 0x00FF00FF;
    uint32_t rb = 0, ag = 0;
    for (int32_t j = k.n - k.m; j <= k.n + k.m; ++j) {
        rb += p[j] & kLanes;
        ag += (p[j] >> 8) & kLanes;
    }
    const uint32_t a = uint32_t(k.a), cf = uint32_t(k.cf);
    for (int32_t i = 0; i < length; ++i) {
        const uint32_t lo = p[i], hi = p[i + 2 * k.n];
        const uint32_t vrb = a * rb + cf * ((lo & kLanes) + (hi & kLanes));
        const uint32_t vag = a * ag + cf * (((lo >> 8) & kLanes) + ((hi >> 8) & kLanes));
        out[i] = lanesToPixel(vrb, vag, k.mul);
        const uint32_t enter = p[i + k.n + k.m + 1], leave = p[i + k.n - k.m];
        // A lane's difference may borrow from its neighbour, but the total comes out right because
        // both true sums are non-negative.
        rb += (enter & kLanes) - (leave & kLanes);
        ag += ((enter >> 8) & kLanes) - ((leave >> 8) & kLanes);
    }
}

// Row i of src becomes column i of dst, so dst must not overlap rows still to be read.
template <class Value, class Pass>
void blurRows(const Value* src, ptrdiff_t srcStride, int32_t rows, int32_t length, Value* dst,
    ptrdiff_t dstStride, int32_t passes, double amount, Pass pass)
{
    if (rows <= 0 || length <= 0)
        return;
    const BoxBlurParams k = boxBlurParams(length, amount);
    if (!k.blurs) {
        for (int32_t i = 0; i < rows; ++i) {
            const Value* row = src + i * srcStride;
            for (int32_t x = 0; x < length; ++x)
                dst[x * dstStride + i] = row[x];
        }
        return;
    }
    if (passes <= 0)
        return;
    RowWork<Value> work(length, k.n);
    for (int32_t i = 0; i < rows; ++i) {
        const Value* in = src + i * srcStride;
        for (int32_t p = 0; p < passes; ++p) {
            // Padding is redone before each pass, so later passes repeat the already blurred edge
            // values.
            pad(in, length, k.n, work.padded.data());
            Value* out = (p & 1) ? work.b.data() : work.a.data();
            pass(work.padded.data(), length, k, out);
            in = out;
        }
        for (int32_t x = 0; x < length; ++x)
            dst[x * dstStride + i] = in[x];
    }
}

} // namespace

void blurRows8(const uint8_t* src, ptrdiff_t srcStride, int32_t rows, int32_t length, uint8_t* dst,
    ptrdiff_t dstStride, int32_t passes, double amount)
{
    blurRows(src, srcStride, rows, length, dst, dstStride, passes, amount, pass8);
}

void blurRows32(const uint32_t* src, ptrdiff_t srcStride, int32_t rows, int32_t length, uint32_t* dst,
    ptrdiff_t dstStride, int32_t passes, double amount)
{
    blurRows(src, srcStride, rows, length, dst, dstStride, passes, amount, pass32);
}

// src and dst may be the same pixels: the first run finishes reading src before the second writes
// dst. False means the scratch allocation failed and dst is unchanged.
bool blurRect32(const uint32_t* src, ptrdiff_t srcStride, uint32_t* dst, ptrdiff_t dstStride, int32_t w,
    int32_t h, int32_t passes, double bx, double by)
{
    if (w <= 0 || h <= 0)
        return true;
    std::unique_ptr<uint32_t[]> scratch(new (std::nothrow) uint32_t[size_t(w) * size_t(h)]);
    if (!scratch)
        return false;
    // The scratch image holds w rows of length h (the columns).
    blurRows32(src, srcStride, h, w, scratch.get(), h, passes, std::max(bx, 1.0));
    blurRows32(scratch.get(), h, w, h, dst, dstStride, passes, std::max(by, 1.0));
    return true;
}
