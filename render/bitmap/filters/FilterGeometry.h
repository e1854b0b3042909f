// render/bitmap/filters/FilterGeometry.h
//
// The numbers the filters derive from their parameters: blur margins, the
// shadow family's drop offset, and the rectangle arithmetic of the kernels.
// NaN blur amounts, angles and distances count as 0 here, so no kernel
// rounds a NaN; the records keep what was stored. Offsets and edges are
// worked out in 64 bits and refused when they leave the 32-bit range.
#pragma once

#include "render/bitmap/filters/BitmapFilter.h"

#include <cstdint>
#include <optional>

// Blur margin scale of a quality: 0, 1.0, 2.1, 2.7 ... 4.6 for 0..10 (in
// single precision), else the float of q / 2; negative q falls to q / 2.
float qualityFactor(int32_t quality);

// amount NaN counts as 0.
double finiteOrZero(double amount);

// (amount - 1) × scale + 1, without the lower limit of 1.
double scaledBlurAmount(double amount, double scale);

// The nearest integer (ties to even) when it fits 32 bits; nothing for NaN
// or values outside.
std::optional<int32_t> roundToInt32(double value);

// The shadow family's per-call numbers.
struct ShadowGeometry {
    double bx = 1, by = 1; // scaled blur amounts, no lower limit
    int32_t ex = 0, ey = 0; // blur margins
    int64_t u = 65536, v = 65536; // offset in 1/256 pixel, biased by 65536
    int32_t dx = 0, dy = 0; // whole-pixel offset toward the shadow (J', I')
    int32_t fx = 0, fy = 0; // its fraction in 1/256 pixel
    // Sampling weights.
    int32_t q0 = 0, q1 = 256, q2 = 0, q3 = 0;
    // False when a margin or an offset does not fit 32 bits.
    bool valid = false;
};
ShadowGeometry shadowGeometry(const SDropShadowFilter& filter, const FilterScale& scale);

// Blur filter margins: lrint(max(b, 1) × qf + 1) >> 1 per axis.
bool blurMargins(const SBlurFilter& filter, const FilterScale& scale, int32_t* ex, int32_t* ey);

inline bool fitsInt32(int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

inline int32_t rectWidth(const SurfaceRect& r)
{
    return r.xmax - r.xmin;
}
inline int32_t rectHeight(const SurfaceRect& r)
{
    return r.ymax - r.ymin;
}
inline int64_t rectArea(const SurfaceRect& r)
{
    return r.isEmpty() ? 0 : int64_t(rectWidth(r)) * rectHeight(r);
}
inline SurfaceRect moveRect(const SurfaceRect& r, int32_t dx, int32_t dy)
{
    return { r.xmin + dx, r.xmax + dx, r.ymin + dy, r.ymax + dy };
}
// The common part; empty (xmin >= xmax or ymin >= ymax) when they do not
// overlap.
SurfaceRect intersectRects(const SurfaceRect& a, const SurfaceRect& b);
inline SurfaceRect surfaceBounds(const PixelSurface& s)
{
    return { 0, s.width(), 0, s.height() };
}

// Clips s to a source of srcWidth × srcHeight and the same-sized d to dst,
// moving each edge of both by the same amounts, so the two stay the same
// size and corresponding. False when nothing remains.
bool clipRectPair(
    int32_t srcWidth, int32_t srcHeight, const PixelSurface& dst, SurfaceRect* s, SurfaceRect* d);

// The parts of b outside a, as at most four rectangles (left, right, top,
// bottom strips); b itself when b is empty or does not meet a (touching
// counts as meeting). Returns the count written to out.
int32_t rectDifference(const SurfaceRect& a, const SurfaceRect& b, SurfaceRect out[4]);
