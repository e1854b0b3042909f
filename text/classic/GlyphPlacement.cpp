// text/classic/GlyphPlacement.cpp
#include "text/classic/GlyphPlacement.h"

#include "text/classic/DistanceOutline.h"

#include <algorithm>
#include <bit>
#include <cmath>

float CachedPlacement::at(int i) const
{
    // Floats are kept as their bit patterns, so one array of 32-bit words holds the flags and the
    // measures without rounding.
    return std::bit_cast<float>(words[i]);
}

void CachedPlacement::set(int i, float value)
{
    words[i] = std::bit_cast<uint32_t>(value);
}

namespace {

// floor into int32, NaN as 0: parameters come from content.
int32_t floorToInt(double v)
{
    // NaN is the one value unequal to itself. The clamp would let it through, and converting it to
    // an integer is undefined.
    if (!(v == v))
        return 0;
    return int32_t(std::clamp(std::floor(v), double(INT32_MIN), double(INT32_MAX)));
}

// A bitmap side: truncated, 0 unless positive, at most what 16 bits hold.
uint16_t sideOf(double v)
{
    // Written as a negated test so that NaN gives 0 as well.
    if (!(v > 0))
        return 0;
    return uint16_t(std::min(std::trunc(v), 65535.0));
}

// What placement needs from either source: an outline carries these four values, while for a shape
// they are worked out from its box.
struct Normalized {
    float k, unitScale, offsetX, offsetY;
};

// Both placeGlyph overloads end here. Each output may be null and is then skipped.
void place(const Normalized& n, const GlyphRenderParams& p, CoverageTransform* transform,
    GlyphPlacement* placement, RendererScales* scales, CachedPlacement* cached, bool versionAfter8)
{
    // 1. Pixels per normalised unit.
    float size = p.size;
    // Size 12 at resolution 144 becomes 24 pixels; at 72 it stays 12.
    if (p.resolution != 72)
        size *= float(p.resolution) / 72.0f;
    const float h = size / n.unitScale;
    const float m = h * p.scaleX;
    const float o = h * p.scaleY;
    const float centre = versionAfter8 ? 0.5f : 0.0f;

    CoverageTransform t {};
    t.displayMode = p.displayMode;
    t.outsideCutoff = p.outsideCutoff;
    t.insideCutoff = p.insideCutoff;
    t.pixelsPerUnit = h;
    uint32_t flags = 0;
    bool subPixel = false;
    if (p.rotation == 0) {
        // 2. Unrotated.
        t.a = m;
        t.d = o;
        // The normalised point (offsetX, offsetY) is the one that lands on the origin: putting it
        // through x = m u + tx leaves originX less the centre shift.
        t.tx = p.originX - m * n.offsetX - centre;
        t.ty = p.originY - o * n.offsetY - centre;
        t.gridFit = p.gridFit;
        subPixel = p.gridFit == 2;
        if (p.gridFit == 1 || p.gridFit == 2)
            flags |= CachedPlacement::kUnrotatedFitted;
        if (p.gridFit == 2)
            flags |= CachedPlacement::kGridFit2;
    } else if (m == 0 || o == 0) {
        // 3. Rotated but flat: nothing to transform.
        t.tx = p.originX - centre;
        // The four matrix terms stay zero, so the extents below are empty and the bitmap gets
        // width and height 0.
        t.ty = p.originY - centre;
    } else {
        const float s = std::sin(p.rotation);
        const float co = std::cos(p.rotation);
        // Scale first, then rotate. The translation turns the scaled offset by the same angle, so
        // (offsetX, offsetY) still lands on the origin.
        t.a = m * co;
        t.b = -o * s;
        t.c = m * s;
        t.d = o * co;
        t.tx = p.originX + (-m * n.offsetX) * co - (-o * n.offsetY) * s - centre;
        t.ty = p.originY + (-m * n.offsetX) * s + (-o * n.offsetY) * co - centre;
    }
    if (subPixel)
        flags |= CachedPlacement::kSubPixelRule;

    // 4. Extent of the unit square.
    const float minX = std::min({ 0.0f, t.a, t.b, t.a + t.b });
    const float maxX = std::max({ 0.0f, t.a, t.b, t.a + t.b });
    const float minY = std::min({ 0.0f, t.c, t.d, t.c + t.d });
    const float maxY = std::max({ 0.0f, t.c, t.d, t.c + t.d });
    // 5, 6. Size and origin.
    GlyphPlacement out {};
    if (subPixel) {
        // An extent of 10.4 gives 12 samples under the sub-pixel rule and 11 otherwise. The
        // comparison comes first because the padding alone would give an empty extent a width of
        // 1.
        out.width = maxX > minX ? sideOf(double(maxX - minX + 1.6666666f)) : 0;
        // This bias of one sixth, and the half used otherwise, must match the ones in
        // placeCachedGlyph, or a cached bitmap would shift when placed again.
        out.left = floorToInt(double(t.tx + minX + 0.16666667f));
    } else {
        out.width = maxX > minX ? sideOf(double(maxX - minX + 1.0f)) : 0;
        out.left = floorToInt(double(t.tx + minX + 0.5f));
    }
    // The sub-pixel rule changes only the horizontal axis; height and top use the whole-pixel rule
    // in every case.
    out.height = maxY > minY ? sideOf(double(maxY - minY + 1.0f)) : 0;
    out.top = floorToInt(double(t.ty + minY + 0.5f));
    // 7. The translation relative to the bitmap; stem-aligned glyphs sit on
    // a whole-pixel origin.
    t.tx = float(double(t.tx) - out.left);
    t.ty = float(double(t.ty) - out.top);
    // The origin inside the translation is swapped for its rounded value: 10.3 moves the samples
    // by -0.3, and 10.5 rounds up to 11.
    if (p.gridFit == 3 && p.rotation == 0) {
        t.tx = t.tx - p.originX + float(floorToInt(double(p.originX) + 0.5));
        t.ty = t.ty - p.originY + float(floorToInt(double(p.originY) + 0.5));
    }
    // 8. Outputs.
    if (transform)
        *transform = t;
    if (placement)
        *placement = out;
    if (scales)
        *scales = RendererScales { { m * n.k, o * n.k, m * n.k, o * n.k, 0, 0 } };
    if (cached) {
        // placeCachedGlyph reads these words back by number: 3 and 4 are the offsets, 5 and 6 the
        // unrotated scales, 8 to 11 the renderer scales. Change both places together.
        cached->words[0] = flags;
        cached->words[1] = cached->words[2] = 0;
        cached->set(3, n.offsetX);
        cached->set(4, n.offsetY);
        cached->set(5, m);
        cached->set(6, o);
        cached->set(7, o);
        cached->set(8, m * n.k);
        cached->set(9, o * n.k);
        cached->set(10, m * n.k);
        cached->set(11, o * n.k);
    }
}

void placeNothing(GlyphPlacement* placement, CoverageTransform* transform)
{
    // Only these two outputs are cleared. The renderer scales and cached words keep whatever they
    // held, so callers must not read them after a null source.
    if (placement)
        *placement = GlyphPlacement {};
    if (transform)
        *transform = CoverageTransform {};
}

} // namespace

void placeGlyph(const DistanceOutline* outline, const GlyphRenderParams& params, CoverageTransform* transform,
    GlyphPlacement* placement, RendererScales* scales, CachedPlacement* cached, bool versionAfter8)
{
    if (!outline) {
        placeNothing(placement, transform);
        return;
    }
    place(Normalized { outline->k, outline->unitScale, outline->offsetX, outline->offsetY }, params,
        transform, placement, scales, cached, versionAfter8);
}

void placeGlyph(const GlyphShape* shape, const GlyphRenderParams& params, CoverageTransform* transform,
    GlyphPlacement* placement, RendererScales* scales, CachedPlacement* cached, bool versionAfter8)
{
    if (!shape) {
        placeNothing(placement, transform);
        return;
    }
    const ShapeNormalization n
        = normalizeShapeBox(shape->bounds[0], shape->bounds[1], shape->bounds[2], shape->bounds[3]);
    // Since the unit scale includes k, k cancels in the renderer scales: they come to size times
    // scaleX or scaleY over unitsPerEm.
    place(Normalized { n.k, shape->unitsPerEm * n.k, n.offsetX, n.offsetY }, params, transform, placement,
        scales, cached, versionAfter8);
}

void placeCachedGlyph(const GlyphRenderParams& params, const CachedPlacement& cached,
    GlyphPlacement* placement, RendererScales* scales, bool versionAfter8)
{
    // Size, resolution and scales are taken from the cached words, not from params, of which only
    // the origin and rotation are read. The caller must therefore pair a bitmap with parameters of
    // the same size.
    const float p = cached.at(5);
    const float q = cached.at(6);
    const float offsetX = cached.at(3);
    const float offsetY = cached.at(4);
    const float centre = versionAfter8 ? 0.5f : 0.0f;
    float vx, vy;
    float a = p, b = 0, c = 0, d = q;
    if (params.rotation == 0) {
        vx = params.originX - p * offsetX - centre;
        vy = params.originY - q * offsetY - centre;
        b = c = 0;
    } else {
        const float s = std::sin(params.rotation);
        const float co = std::cos(params.rotation);
        a = p * co;
        b = -q * s;
        c = p * s;
        d = q * co;
        vx = params.originX + (-p * offsetX) * co - (-q * offsetY) * s - centre;
        vy = params.originY + (-p * offsetX) * s + (-q * offsetY) * co - centre;
    }
    const float bias = cached.flags() & CachedPlacement::kSubPixelRule ? 1.0f / 6.0f : 0.5f;
    if (placement) {
        placement->left = floorToInt(double(vx + std::min({ 0.0f, b, a, a + b }) + bias));
        placement->top = floorToInt(double(vy + std::min({ 0.0f, c, d, c + d }) + 0.5f));
    }
    if (scales)
        *scales = RendererScales { { cached.at(8), cached.at(9), cached.at(10), cached.at(11), 0, 0 } };
}
