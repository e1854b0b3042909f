// render/gpu/filters/FilterKinds.h
//
// The program kinds of the filter passes (0x101 to 0x110 in the low bits,
// filter parameters above them, so they never meet the renderer's own
// kinds) and the sizes the pass plans share.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cmath>
#include <cstdint>
#include <utility>

enum FilterPassKind : uint32_t {
    kColorMatrixPass = 0x101,
    kConvolutionCopyPass = 0x102,
    kConvolutionUnpremultiplyPass = 0x10102,
    kConvolutionPass = 0x103,
    kBlurCopyPass = 0x104,
    kBlurFirstPass = 0x105,
    kBlurHalvePass = 0x106,
    kBlurTapsPass = 0x107,
    kBlurStretchPass = 0x108,
    kShadowObjectPass = 0x10b,
    kShadowAlphaPass = 0x10c,
    kShadowHalvePass = 0x10d,
    kShadowTapsPass = 0x10e,
    kShadowFinalPass = 0x10f,
    kDisplacementPass = 0x110,
};

// Convolution kernels of this many coefficients or more pass the image
// through: their loops would outgrow what devices compile.
inline constexpr int32_t kLargestConvolutionKernel = 36;
// The transparent frame around a blurred image, wide enough for its taps.
inline constexpr float kBlurFrame = 16;
// How far the shadow family's horizontal taps pass stays inside the frame.
inline constexpr float kShadowInset = 8;

// Pass geometry comes from outside values (blur amounts, distances,
// kernel sizes), so every float that becomes a pixel coordinate is held
// within this many pixels, NaN counting as 0: sums of a few stay in 32
// bits, and targets that large fail to allocate instead.
inline constexpr float kLargestFilterCoordinate = float(1 << 24);

inline int32_t filterPixel(float v)
{
    if (!(v == v))
        return 0;
    return int32_t(std::fmax(std::fmin(v, kLargestFilterCoordinate), -kLargestFilterCoordinate));
}

inline SRECT orderedFilterRect(SRECT r)
{
    if (r.xmin > r.xmax)
        std::swap(r.xmin, r.xmax);
    if (r.ymin > r.ymax)
        std::swap(r.ymin, r.ymax);
    return r;
}
