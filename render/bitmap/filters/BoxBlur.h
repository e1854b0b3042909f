// render/bitmap/filters/BoxBlur.h
//
// The separable box blur of the blur filter (premultiplied 32-bit pixels)
// and the shadow family (8-bit masks). A blur of amount r over a row of L
// values is a box of 2m + 1 values at weight a with one more value at each
// end at weight cf, run once per pass; values beyond the row's ends repeat
// its first and last. Per output k:
//
//   v(k) = cf × in[k − n] + a × (in[k − m] + … + in[k + m]) + cf × in[k + n]
//   out(k) = (v(k) × M) >> 24            (unsigned 32-bit)
//
// W = a(2m + 1) + 2cf never exceeds 255, so v fits 16 bits per channel and
// v × M fits 32. The last pass of a row writes it down a column of the
// output, so two calls blur both ways and turn the image back. Results are
// exact integers and fixed bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>

struct BoxBlurParams {
    bool blurs = false; // false: r' <= 1, rows are only transposed
    int32_t a = 0; // weight of the box's full values
    int32_t m = 0; // half width of the full part
    int32_t cf = 0; // weight of the two end values
    int32_t cg = 0; // a - cf
    int32_t n = 0; // m + 1
    int32_t w = 0; // total weight W
    uint32_t mul = 0; // reciprocal M = trunc(2^24 / W) + 1
};

// For rows of length values and amount r: r' = min(r, 254, length / 2).
BoxBlurParams boxBlurParams(int32_t length, double amount);

// rows rows of length values, row i at src + i × srcStride; the last pass
// writes output k of row i at dst + k × dstStride + i. passes <= 0 writes
// nothing (unless r' <= 1, which only transposes). Strides count values.
void blurRows8(const uint8_t* src, ptrdiff_t srcStride, int32_t rows, int32_t length, uint8_t* dst,
    ptrdiff_t dstStride, int32_t passes, double amount);
// The same on the four channels of premultiplied pixels; an output whose
// alpha sum is 0 is 0 in every channel.
void blurRows32(const uint32_t* src, ptrdiff_t srcStride, int32_t rows, int32_t length, uint32_t* dst,
    ptrdiff_t dstStride, int32_t passes, double amount);

// Blurs a w × h rectangle of pixels both ways (amounts max(b, 1)) into dst,
// which may be src. False, with nothing written, when the w × h scratch
// image cannot be had.
bool blurRect32(const uint32_t* src, ptrdiff_t srcStride, uint32_t* dst, ptrdiff_t dstStride, int32_t w,
    int32_t h, int32_t passes, double bx, double by);
