// render/bitmap/filters/tests/FilterReference.cpp
#include "render/bitmap/filters/tests/FilterReference.h"

#include "render/bitmap/filters/FilterGeometry.h"
#include "render/bitmap/filters/SurfaceCopy.h"
#include "render/software/raster/PixelOps.h"

#include <algorithm>
#include <cmath>

namespace filterref {

namespace {

// The box of amount r over a line of length values, from the table.
struct Box {
    // False means that the line is left as it is and the weights below are unused.
    bool blurs = false;
    // The centre and m values on each side weigh a; one more value at distance n on each side
    // weighs cf, for the fractional part of the width. mul is the reciprocal of the total weight
    // in 24-bit fixed point.
    int32_t a = 0, m = 0, cf = 0, n = 0;
    uint32_t mul = 0;
};
// For r = 4 on a line of at least 8 values: a = 16, h = 1.5, m = 1, cf = 8 and n = 2. The total
// weight is 16 * 3 + 2 * 8 = 64 and mul is 262145.
Box boxOf(size_t length, double r)
{
    Box b;
    // The amount is capped by half the line's length as well as by 254, so a short line blurs less
    // than a long one with the same r. The negated comparison below also turns NaN into no blur.
    const double rr = std::min({ r, 254.0, double(length) * 0.5 });
    if (!(rr > 1))
        return b;
    b.blurs = true;
    // The weight halves as the width doubles, so narrow boxes get finer fractions while the total
    // weight stays small.
    b.a = rr < 2 ? 64 : rr < 4 ? 32 : rr < 8 ? 16 : rr < 16 ? 8 : rr < 32 ? 4 : rr < 64 ? 2 : 1;
    const double h = rr * 0.5 - 0.5;
    b.m = int32_t(h);
    b.cf = int32_t(h * b.a - b.m * b.a);
    b.n = b.m + 1;
    // The + 1 keeps the reciprocal from falling short, so a line of 255 stays 255 after the shift.
    // The total weight is at most 254, so 255 times weight times mul is still below 2^32.
    b.mul = uint32_t(16777216.0 / uint32_t(b.a * (2 * b.m + 1) + 2 * b.cf)) + 1;
    return b;
}

} // namespace

// Sums the whole window anew for each value instead of keeping a running sum: slow, but easy to
// check against the formula. Values must lie in 0 to 255 for the 32-bit product to hold.
std::vector<uint32_t> blurPass(const std::vector<uint32_t>& in, double r)
{
    const Box b = boxOf(in.size(), r);
    if (!b.blurs)
        return in;
    const int32_t length = int32_t(in.size());
    // Positions beyond either end repeat the end value. An empty line has already been returned
    // above, as half its length is 0, so the clamp has a valid range.
    auto value = [&](int32_t i) { return in[size_t(std::clamp(i, 0, length - 1))]; };
    std::vector<uint32_t> out(in.size());
    for (int32_t k = 0; k < length; ++k) {
        uint32_t v = uint32_t(b.cf) * value(k - b.n) + uint32_t(b.cf) * value(k + b.n);
        for (int32_t j = k - b.m; j <= k + b.m; ++j)
            v += uint32_t(b.a) * value(j);
        out[size_t(k)] = (v * b.mul) >> 24;
    }
    return out;
}

namespace {

// One pass over pixels: every channel alone, then the zero-alpha rule: an
// output is 0 when every alpha of non-zero weight in its window is 0.
std::vector<uint32_t> pixelPass(const std::vector<uint32_t>& in, double r)
{
    // The channels are blurred separately, so one channel's rounding cannot carry into the next.
    std::vector<uint32_t> out(in.size(), 0);
    std::vector<uint32_t> channel(in.size());
    for (int shift = 0; shift < 32; shift += 8) {
        for (size_t i = 0; i < in.size(); ++i)
            channel[i] = (in[i] >> shift) & 0xFF;
        const std::vector<uint32_t> blurred = blurPass(channel, r);
        for (size_t i = 0; i < in.size(); ++i)
            out[i] |= blurred[i] << shift;
    }
    const Box b = boxOf(in.size(), r);
    const int32_t length = int32_t(in.size());
    // When cf is 0 the outermost values have no weight and must not keep a pixel alive.
    const int32_t reach = b.cf ? b.n : b.m;
    for (int32_t k = 0; k < length; ++k) {
        bool any = false;
        for (int32_t j = k - reach; j <= k + reach; ++j)
            any |= (in[size_t(std::clamp(j, 0, length - 1))] >> 24) != 0;
        if (!any)
            out[size_t(k)] = 0;
    }
    return out;
}

using Pass = std::vector<uint32_t> (*)(const std::vector<uint32_t>&, double);

// passes over each row (amount bx), then over each column (amount by).
std::vector<uint32_t> blur2D(
    std::vector<uint32_t> values, int32_t w, int32_t h, int32_t passes, double bx, double by, Pass pass)
{
    // The line's length does not change between passes, so either all passes run or none does. A
    // line that does not blur skips pass altogether, including its zero-alpha rule.
    auto line = [&](std::vector<uint32_t> v, double r) {
        for (int32_t p = 0; p < passes && boxOf(v.size(), r).blurs; ++p)
            v = pass(v, r);
        return v;
    };
    // Rows come first and columns work on their result. Each pass truncates, so the other order
    // could give slightly different values.
    for (int32_t y = 0; y < h; ++y) {
        std::vector<uint32_t> row(values.begin() + y * w, values.begin() + (y + 1) * w);
        row = line(row, std::max(bx, 1.0));
        std::copy(row.begin(), row.end(), values.begin() + y * w);
    }
    for (int32_t x = 0; x < w; ++x) {
        std::vector<uint32_t> column(static_cast<size_t>(h));
        for (int32_t y = 0; y < h; ++y)
            column[size_t(y)] = values[size_t(y * w + x)];
        column = line(column, std::max(by, 1.0));
        for (int32_t y = 0; y < h; ++y)
            values[size_t(y * w + x)] = column[size_t(y)];
    }
    return values;
}

} // namespace

Image blurImage(const Image& in, int32_t passes, double bx, double by)
{
    return { in.w, in.h, blur2D(in.px, in.w, in.h, passes, bx, by, pixelPass) };
}

std::vector<uint32_t> blurMask(
    const std::vector<uint32_t>& mask, int32_t w, int32_t h, int32_t passes, double bx, double by)
{
    return blur2D(mask, w, h, passes, bx, by, blurPass);
}

// Copies the pixels into a packed image, since the surface's rows may be further apart than its
// width. The stride counts pixels, not bytes, and the pointer is used only while the surface is
// locked.
Image readSurface(PixelSurface& surface)
{
    Image image { surface.width(), surface.height(),
        std::vector<uint32_t>(size_t(surface.width()) * surface.height()) };
    surface.lock(nullptr);
    ptrdiff_t stride = 0;
    const uint32_t* p = surfacePixels(surface, surfaceBounds(surface), &stride);
    for (int32_t y = 0; y < image.h; ++y)
        for (int32_t x = 0; x < image.w; ++x)
            image.at(x, y) = p[y * stride + x];
    surface.unlock();
    return image;
}

// Loops over the image's size, so the image must not be larger than the surface.
void writeSurface(PixelSurface& surface, const Image& image)
{
    surface.lock(nullptr);
    ptrdiff_t stride = 0;
    uint32_t* p = surfacePixels(surface, surfaceBounds(surface), &stride);
    for (int32_t y = 0; y < image.h; ++y)
        for (int32_t x = 0; x < image.w; ++x)
            p[y * stride + x] = image.at(x, y);
    surface.unlock();
}

namespace {

// Premultiplied k over o with a weight of 256 minus k's alpha: alpha 0 leaves o unchanged, and
// alpha 255 leaves weight 1, which gives 0 for any channel.
uint32_t over(uint32_t k, uint32_t o)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t kc = (k >> shift) & 0xFF, oc = (o >> shift) & 0xFF;
        out |= ((kc + ((oc * (256 - (k >> 24))) >> 8)) & 0xFF) << shift;
    }
    return out;
}

// Turns a mask value into a premultiplied colour. Strength 256 means 1, so strength 512 turns v =
// 100 into 200. Negative values come from two-sided filters: a bevel takes its second colour for
// them, and a gradient bevel maps -256 to 256 onto its ramp, with 0 at entry 128.
uint32_t colourOf(const SDropShadowFilter& f, int32_t v)
{
    // Filter colours are not premultiplied. Making the colour opaque first and then scaling by its
    // own alpha gives the premultiplied form.
    const auto pre = [](uint32_t c) { return scalePixelByAlpha(c | 0xFF000000, c >> 24); };
    const int32_t type = f.filterType();
    if (type == kGradientGlowFilter || type == kGradientBevelFilter) {
        const auto& gf = static_cast<const SGradientFilter&>(f);
        int32_t t = (f.strength * v) >> 8;
        if (type == kGradientBevelFilter)
            t = (t + 256) / 2;
        return gf.ramp[std::clamp(t, 0, 255)];
    }
    if (type == kBevelFilter && v < 0)
        return scalePixelByAlpha(pre(f.secondColor), uint32_t(std::min((-(v * f.strength)) >> 8, 255)));
    return scalePixelByAlpha(pre(f.color), uint32_t(std::min((f.strength * v) >> 8, 255)));
}

} // namespace

// Computes each output pixel from a full-size blurred mask, without tiling or shortcuts. False
// means that the geometry or a rectangle is unusable; output that falls wholly outside the
// destination counts as success and writes nothing.
bool shadowApply(const SDropShadowFilter& f, PixelSurface& src, const SurfaceRect& srcRect, PixelSurface& dst,
    const SurfaceRect& dstRect, const SurfaceRect& srcBounds, const FilterScale& scale, int32_t version)
{
    const ShadowGeometry g = shadowGeometry(f, scale);
    SurfaceRect probe, out;
    if (!g.valid || !f.generateRect(srcBounds, { 0, 100, 0, 100 }, &probe, 1, scale)
        || !f.generateRect(srcBounds, srcRect, &out, 1, scale))
        return false;
    // The probe starts at 0, so its negated minimum is the margin at the left and top. Moving
    // dstRect by it cancels the shift placeOutput builds in; inner filters have no such shift.
    const int32_t gx = f.inner ? 0 : -probe.xmin, gy = f.inner ? 0 : -probe.ymin;
    const SurfaceRect d = moveRect(dstRect, gx, gy);
    const SurfaceRect c = intersectRects(d, surfaceBounds(dst));
    if (d.isEmpty() || c.isEmpty())
        return true;
    // Source position of destination pixel (X, Y): (X + ox, Y + oy); the
    // object's position the same before version 10 only when unclipped.
    const int32_t ox = out.xmin - d.xmin, oy = out.ymin - d.ymin;
    // Before version 10 the object is read where it would be without the
    // clipping.
    const int32_t px0 = version >= 10 ? 0 : c.xmin - d.xmin, py0 = version >= 10 ? 0 : c.ymin - d.ymin;
    const SurfaceRect r = moveRect(c, ox, oy);
    const int32_t type = f.filterType();
    const bool extended = type == kBevelFilter || type == kGradientGlowFilter || type == kGradientBevelFilter;
    // A plain inner shadow is cast by what lies outside the object, so its mask is 255 minus alpha
    // and everything beyond the source counts as 255.
    const bool invert = f.inner && !extended;
    // Here the effect goes on top of the object, so the object must be in the destination before
    // its pixels are read into result.
    if (f.showObject && !f.knockout && (f.inner || f.full))
        copySurfaceRect(&src, r, &dst, c.xmin, c.ymin, true);
    // The mask over every source position a sample may read. Its left and
    // right edges, which the horizontal passes repeat, are the blur margin
    // beyond the sampled columns; above and below, rows the vertical
    // passes cannot see past.
    const int32_t l = g.ex + 1, reach = f.quality * 130 + 2 * int32_t(g.by) + 4;
    // A one-sided filter samples only at x - dx, while a two-sided one also samples at x + dx, so
    // it needs the offset on both sides.
    const int32_t left = f.twoSided ? r.xmin - std::abs(g.dx) : r.xmin - g.dx;
    const int32_t right = f.twoSided ? r.xmax + std::abs(g.dx) : r.xmax - g.dx;
    const SurfaceRect mr { left - l - 1, right + l, r.ymin - std::abs(g.dy) - reach,
        r.ymax + std::abs(g.dy) + reach };
    const int32_t mw = rectWidth(mr), mh = rectHeight(mr);
    Image object = readSurface(src);
    // Positions outside the source bounds or the surface keep this fill value.
    std::vector<uint32_t> mask(size_t(mw) * mh, invert ? 255 : 0);
    for (int32_t y = mr.ymin; y < mr.ymax; ++y)
        for (int32_t x = mr.xmin; x < mr.xmax; ++x)
            if (x >= std::max(srcBounds.xmin, 0) && x < std::min(srcBounds.xmax, src.width())
                && y >= std::max(srcBounds.ymin, 0) && y < std::min(srcBounds.ymax, src.height())) {
                const uint32_t a = object.at(x, y) >> 24;
                mask[size_t((y - mr.ymin) * mw + x - mr.xmin)] = invert ? 255 - a : a;
            }
    if (g.bx > 1.00001 || g.by > 1.00001)
        mask = blurMask(mask, mw, mh, f.quality, g.bx, g.by);
    auto m = [&](int32_t x, int32_t y) { return int32_t(mask[size_t((y - mr.ymin) * mw + x - mr.xmin)]); };
    Image result = readSurface(dst);
    for (int32_t yy = c.ymin; yy < c.ymax; ++yy) {
        for (int32_t xx = c.xmin; xx < c.xmax; ++xx) {
            const int32_t x = xx + ox, y = yy + oy;
            const int32_t px = x - px0, py = y - py0;
            // Four neighbours are blended with the weights q0 to q3 and shifted down by 8. The
            // extra -1 starts one pixel back, where the fraction of the offset falls.
            const int32_t bx0 = x - g.dx - 1, by0 = y - g.dy - 1;
            int32_t v = (g.q0 * m(bx0, by0) + g.q3 * m(bx0 + 1, by0) + g.q2 * m(bx0, by0 + 1)
                            + g.q1 * m(bx0 + 1, by0 + 1))
                >> 8;
            // The second sample lies at the opposite offset and uses the weights mirrored through
            // the centre. The difference runs from -255 to 255 and is 0 where both sides are
            // equally covered, so flat areas get no light or shade.
            if (f.twoSided) {
                const int32_t ax = x + g.dx, ay = y + g.dy;
                v = ((g.q1 * m(ax, ay) + g.q2 * m(ax + 1, ay) + g.q3 * m(ax, ay + 1)
                         + g.q0 * m(ax + 1, ay + 1))
                        >> 8)
                    - v;
            }
            const uint32_t k = colourOf(f, v);
            const bool onSurface = px >= 0 && px < src.width() && py >= 0 && py < src.height();
            const uint32_t alpha = onSurface ? object.at(px, py) >> 24 : 0;
            const bool inside = px >= 0 && px < rectWidth(srcBounds) && py >= 0 && py < rectHeight(srcBounds);
            uint32_t& o = result.at(xx, yy);
            if (!f.inner) {
                // Without knockout the effect covers the copied object when full is set, and
                // otherwise stands alone until the object is laid on it at the end. A knockout
                // scales by 255 - alpha, so an opaque object pixel leaves nothing.
                if (!f.knockout)
                    o = f.full && inside ? over(k, o) : k;
                else
                    o = !f.full && inside ? scalePixelByAlpha(k, 255 - alpha) : k;
            } else if (!onSurface) {
                o = 0;
            } else if (f.knockout || !f.showObject) {
                // The object itself is not shown, but its alpha still limits the effect to its
                // shape.
                o = scalePixelByAlpha(k, alpha);
            } else if ((o >> 24) == 255) {
                o = over(k, o);
            } else {
                // For a translucent pixel the colour is made opaque, the effect is laid over it,
                // and the result is scaled back by the old alpha. The object's coverage is thus
                // unchanged.
                o = scalePixelByAlpha(over(k, unpremultiplyPixel(o) | 0xFF000000), o >> 24);
            }
        }
    }
    // Must come before the last copy, which would otherwise be overwritten by the pixels held in
    // result.
    writeSurface(dst, result);
    if (!f.knockout && !f.inner && f.showObject && !f.full)
        copySurfaceRect(&src, r, &dst, c.xmin, c.ymin, false);
    return true;
}

} // namespace filterref
