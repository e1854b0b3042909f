// render/bitmap/filters/FilterGeometry.cpp: margins, offsets and each
// kind's generateRect.
#include "render/bitmap/filters/FilterGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Turns filter parameters into pixel margins, offsets and rectangles. Blur amounts are scaled,
// multiplied by a quality factor and rounded to margins; a shadow also gets an offset in 1/256
// pixel, split into whole pixels, a fraction and four sampling weights. The generateRect methods
// apply such margins and offsets to a rectangle to find the area a filter covers. Edges are summed
// in 64 bits, and a result outside the 32-bit range is reported as a failure, not clamped.
constexpr float kQualityFactors[11] = { 0.0f, 1.0f, 2.1f, 2.7f, 3.1f, 3.5f, 3.8f, 4.0f, 4.2f, 4.4f, 4.6f };

bool fits32(int64_t v)
{
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Edges worked out in 64 bits; false when one leaves the 32-bit range.
struct WideRect {
    int64_t xmin, xmax, ymin, ymax;
    explicit WideRect(const SurfaceRect& r)
        : xmin(r.xmin)
        , xmax(r.xmax)
        , ymin(r.ymin)
        , ymax(r.ymax)
    {
    }
    // Writes all four edges or none, so out keeps its old value on failure. The edges were copied
    // at construction, so out may be the same rectangle as the input.
    bool store(SurfaceRect* out) const
    {
        if (!fits32(xmin) || !fits32(xmax) || !fits32(ymin) || !fits32(ymax))
            return false;
        *out = { int32_t(xmin), int32_t(xmax), int32_t(ymin), int32_t(ymax) };
        return true;
    }
    void grow(int64_t ex, int64_t ey)
    {
        xmin -= ex;
        xmax += ex;
        ymin -= ey;
        ymax += ey;
    }
};

// The nearest integer in 64 bits, for values well inside that range.
std::optional<int64_t> roundToInt64(double value)
{
    // The negated comparison also refuses NaN, for which every ordered comparison is false, as
    // well as infinities.
    if (!(std::fabs(value) < 0x1p52))
        return std::nullopt;
    return int64_t(std::nearbyint(value));
}

} // namespace

float qualityFactor(int32_t quality)
{
    // The unsigned cast turns negative qualities into large numbers, so one test guards both ends
    // of the table. Quality 11 gives 5, and -3 gives -1.
    if (uint32_t(quality) <= 10)
        return kQualityFactors[quality];
    return float(quality / 2);
}

double finiteOrZero(double amount)
{
    // Only NaN is replaced. An infinity passes through unchanged and is refused by roundToInt64 if
    // it gets that far.
    return std::isnan(amount) ? 0.0 : amount;
}

double scaledBlurAmount(double amount, double scale)
{
    // An amount of 1 stays 1 at any scale, while 5 at scale 2 becomes 9. An amount of 0 at scale 2
    // becomes -1, which is why the margin code applies its own lower limit of 1.
    return (finiteOrZero(amount) - 1.0) * scale + 1.0;
}

std::optional<int32_t> roundToInt32(double value)
{
    const std::optional<int64_t> wide = roundToInt64(value);
    if (!wide || !fits32(*wide))
        return std::nullopt;
    return int32_t(*wide);
}

ShadowGeometry shadowGeometry(const SDropShadowFilter& f, const FilterScale& scale)
{
    ShadowGeometry g;
    g.bx = scaledBlurAmount(f.blurX, scale.sx);
    g.by = scaledBlurAmount(f.blurY, scale.sy);
    const double qf = qualityFactor(f.quality);
    // Halves before rounding, unlike blurMargins, which rounds and then shifts. Blur 4 at quality
    // 2 gives 9.4, so the margin is 5 here but 4 there.
    const std::optional<int32_t> ex = roundToInt32((std::max(g.bx, 1.0) * qf + 1) * 0.5);
    const std::optional<int32_t> ey = roundToInt32((std::max(g.by, 1.0) * qf + 1) * 0.5);
    // The offset: the shadow lies at distance × (cos angle, sin angle),
    // y downward; the angle is turned a quarter so that atan2 and the
    // sine and cosine below give it back in the kernels' orientation.
    const double angle = finiteOrZero(f.angle);
    const double distance = finiteOrZero(f.distance);
    const double sn = std::sin(angle + 1.57079632), cs = std::cos(angle + 1.57079632);
    const double u = scale.sx * distance * sn, v = scale.sy * distance * cs;
    const double t = std::atan2(u, v), r = std::sqrt(u * u + v * v);
    // The bias of 65536 is 256 whole pixels. Distance 4 at angle 0 and scale 1 gives u = 66560 and
    // v = 65536, hence dx = 4 and dy = 0.
    const std::optional<int64_t> uu = roundToInt64(std::sin(t) * r * 256 + 65536);
    const std::optional<int64_t> vv = roundToInt64(65536 - std::cos(t) * r * 256);
    // Every early return leaves valid false, with some fields possibly filled in already, so
    // callers must test valid before using the rest.
    if (!ex || !ey || !uu || !vv)
        return g;
    g.ex = *ex;
    g.ey = *ey;
    g.u = *uu;
    g.v = *vv;
    // Division truncating toward zero, as the offsets have always been
    // taken: toward minus infinity for offsets above -256 pixels.
    const int64_t j = g.u / 256, i = g.v / 256;
    if (!fits32(j - 256) || !fits32(i - 256))
        return g;
    g.dx = int32_t(j - 256);
    g.dy = int32_t(i - 256);
    // The fraction counts up from the whole-pixel offset: -1.5 pixels gives u = 65152 and j = 254,
    // so dx = -2 and fx = 128.
    g.fx = int32_t(g.u - 256 * j);
    g.fy = int32_t(g.v - 256 * i);
    g.q1 = ((256 - g.fx) * (256 - g.fy)) / 256;
    g.q2 = (g.fx * (256 - g.fy)) / 256;
    g.q3 = ((256 - g.fx) * g.fy) / 256;
    // Takes what the three truncated divisions lose, so the weights add up to exactly 256. With fx
    // = fy = 100 they are q1 = 95, q2 = 60, q3 = 60 and q0 = 41.
    g.q0 = 256 - g.q1 - g.q2 - g.q3;
    g.valid = true;
    return g;
}

bool blurMargins(const SBlurFilter& f, const FilterScale& scale, int32_t* ex, int32_t* ey)
{
    const double qf = qualityFactor(f.quality);
    const std::optional<int32_t> x
        = roundToInt32(std::max(scaledBlurAmount(f.blurX, scale.sx), 1.0) * qf + 1);
    const std::optional<int32_t> y
        = roundToInt32(std::max(scaledBlurAmount(f.blurY, scale.sy), 1.0) * qf + 1);
    // Neither margin is written unless both fit.
    if (!x || !y)
        return false;
    *ex = *x >> 1;
    *ey = *y >> 1;
    return true;
}

SurfaceRect intersectRects(const SurfaceRect& a, const SurfaceRect& b)
{
    return { std::max(a.xmin, b.xmin), std::min(a.xmax, b.xmax), std::max(a.ymin, b.ymin),
        std::min(a.ymax, b.ymax) };
}

bool clipRectPair(
    int32_t srcWidth, int32_t srcHeight, const PixelSurface& dst, SurfaceRect* s, SurfaceRect* d)
{
    // How far each edge moves inward: the larger of the source's and the
    // destination's cut, in 64 bits so no edge wraps.
    const int64_t left = std::max({ int64_t(0), -int64_t(s->xmin), -int64_t(d->xmin) });
    const int64_t top = std::max({ int64_t(0), -int64_t(s->ymin), -int64_t(d->ymin) });
    const int64_t right
        = std::max({ int64_t(0), int64_t(s->xmax) - srcWidth, int64_t(d->xmax) - dst.width() });
    const int64_t bottom
        = std::max({ int64_t(0), int64_t(s->ymax) - srcHeight, int64_t(d->ymax) - dst.height() });
    const int64_t w = int64_t(s->xmax) - s->xmin - left - right,
                  h = int64_t(s->ymax) - s->ymin - top - bottom;
    // Rectangles of different sizes are refused too, and both are left untouched on any refusal.
    if (w <= 0 || h <= 0 || int64_t(s->xmax) - s->xmin != int64_t(d->xmax) - d->xmin
        || int64_t(s->ymax) - s->ymin != int64_t(d->ymax) - d->ymin)
        return false;
    *s = { int32_t(s->xmin + left), int32_t(s->xmax - right), int32_t(s->ymin + top),
        int32_t(s->ymax - bottom) };
    *d = { int32_t(d->xmin + left), int32_t(d->xmax - right), int32_t(d->ymin + top),
        int32_t(d->ymax - bottom) };
    return true;
}

int32_t rectDifference(const SurfaceRect& a, const SurfaceRect& b, SurfaceRect out[4])
{
    if (b.isEmpty() || b.xmax < a.xmin || b.xmin > a.xmax || b.ymax < a.ymin || b.ymin > a.ymax) {
        out[0] = b;
        return 1;
    }
    int32_t n = 0;
    if (b.xmin < a.xmin)
        out[n++] = { b.xmin, a.xmin, b.ymin, b.ymax };
    if (a.xmax < b.xmax)
        out[n++] = { a.xmax, b.xmax, b.ymin, b.ymax };
    // The side strips already span the full height of b, so the top and bottom strips keep to the
    // shared columns and nothing is covered twice. When b only touches a side of a, these columns
    // are empty and an empty strip may be counted.
    const int32_t left = std::max(a.xmin, b.xmin), right = std::min(a.xmax, b.xmax);
    if (b.ymin < a.ymin)
        out[n++] = { left, right, b.ymin, a.ymin };
    if (a.ymax < b.ymax)
        out[n++] = { left, right, a.ymax, b.ymax };
    // The count is 0 when b lies wholly inside a.
    return n;
}

// --- generateRect of each kind ------------------------------------------------------

bool SDropShadowFilter::generateRect(const SurfaceRect& srcBounds, const SurfaceRect& in, SurfaceRect* out,
    int32_t direction, const FilterScale& scale) const
{
    const ShadowGeometry g = shadowGeometry(*this, scale);
    if (!g.valid)
        return false;
    const int64_t d = direction;
    const int64_t ex = int64_t(g.ex) * d, ey = int64_t(g.ey) * d;
    const int64_t ox = int64_t(g.dx) * d, oy = int64_t(g.dy) * d;
    WideRect r(in);
    if (twoSided) {
        // Both sides grow by the offset's size plus the margin, as the effect may fall on either
        // side.
        r.grow(std::abs(ox) + ex, std::abs(oy) + ey);
    } else {
        // An edge moves only outward, so the result still contains the input. With dx = 4, ex = 2
        // and direction 1, an input of 0 to 10 becomes 0 to 16: the left edge stays because 4 - 2
        // is not negative.
        if (ox - ex < 0)
            r.xmin += ox - ex;
        if (ox + ex > 0)
            r.xmax += ox + ex;
        if (oy - ey < 0)
            r.ymin += oy - ey;
        if (oy + ey > 0)
            r.ymax += oy + ey;
    }
    if (!r.store(out))
        return false;
    // An inner effect stays within the source bounds. The result may be empty, and the call still
    // succeeds.
    if (inner)
        *out = intersectRects(*out, srcBounds);
    return true;
}

bool SBlurFilter::generateRect(const SurfaceRect&, const SurfaceRect& in, SurfaceRect* out, int32_t direction,
    const FilterScale& scale) const
{
    int32_t ex, ey;
    if (!blurMargins(*this, scale, &ex, &ey))
        return false;
    WideRect r(in);
    // A negative direction shrinks the rectangle instead of growing it.
    r.grow(int64_t(ex) * direction, int64_t(ey) * direction);
    return r.store(out);
}

bool SColorMatrixFilter::generateRect(
    const SurfaceRect&, const SurfaceRect& in, SurfaceRect* out, int32_t, const FilterScale&) const
{
    *out = in;
    // A colour matrix works on each pixel alone, so neither direction nor scale changes the area.
    return true;
}

bool SConvolutionFilter::generateRect(
    const SurfaceRect&, const SurfaceRect& in, SurfaceRect* out, int32_t direction, const FilterScale&) const
{
    WideRect r(in);
    // Half the matrix size, rounded down: 3 columns reach 1 pixel to each side, and 4 or 5 reach
    // 2.
    r.grow(int64_t(matrixX >> 1) * direction, int64_t(matrixY >> 1) * direction);
    return r.store(out);
}

bool SShaderFilter::generateRect(const SurfaceRect& srcBounds, const SurfaceRect&, SurfaceRect* out,
    int32_t direction, const FilterScale&) const
{
    // Starts from the source bounds and ignores the requested rectangle, so the result is the same
    // for any input area.
    WideRect r(srcBounds);
    const int64_t d = direction;
    r.xmin -= leftExtension * d;
    r.xmax += rightExtension * d;
    r.ymin -= topExtension * d;
    r.ymax += bottomExtension * d;
    return r.store(out);
}
