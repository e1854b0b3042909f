// render/bitmap/bitmapdata/BitmapDraw.cpp
#include "render/bitmap/bitmapdata/BitmapDraw.h"

#include "player/display/DisplayGeometry.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/software/raster/BitmapFill.h"
#include "render/software/raster/Blit.h"
#include "render/software/raster/Compositing.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <array>
#include <cmath>

namespace {

// The clip must match the bitmap's bounds exactly; a larger or smaller one goes through the
// rasteriser.
bool isWholeBitmap(const SRECT& clip, const SBitmapCore* bitmap)
{
    return clip.xmin == 0 && clip.ymin == 0 && clip.xmax == bitmap->getWidth()
        && clip.ymax == bitmap->getHeight();
}

bool isDirectCopy(const SBitmapCore* bitmap, const BitmapDrawState& state, const SRECT& clip)
{
    const uint32_t format = bitmap->format();
    if (format != SBitmapCore::kFormat16 && format != SBitmapCore::kFormat32)
        return false;
    // The translation is tested apart from isIdentity, since a direct copy lands at 0, 0.
    if (!state.matrix.isIdentity() || state.matrix.tx != 0 || state.matrix.ty != 0)
        return false;
    ColorTransform identity;
    ColorTransform given = state.colorTransform;
    // Cleared on a copy, so what the caller set in the flags has no part in the comparison: only
    // the transform's values decide.
    given.flags = 0;
    return given == identity && (state.blendMode == 0 || state.blendMode == 1) && isWholeBitmap(clip, bitmap);
}

// A value clamped into the raster's coordinate range, NaN as 0.
int32_t toSubPixel(double value)
{
    // Only NaN differs from itself.
    if (!(value == value))
        return 0;
    // Any two clamped values differ by at most 2147483646, which still fits 32 bits.
    return int32_t(std::fmax(-1073741823.0, std::fmin(1073741823.0, std::nearbyint(value))));
}

int32_t toFixed(double value)
{
    // NaN gives 0 here too. Other values become 16.16 fixed point, truncated toward zero: 0.5
    // gives 32768. The clamp comes before the cast because converting an out-of-range double to
    // int32_t is undefined.
    if (!(value == value))
        return 0;
    return int32_t(std::fmax(-2147483647.0, std::fmin(2147483647.0, std::trunc(value * 65536.0))));
}

} // namespace

void drawBitmapCoreToSurface(CorePlayer* player, PixelSurface* surface, SBitmapCore* bitmap,
    const BitmapDrawState& state, const SRECT& clip, bool smoothing, int32_t rasterScale)
{
    if (!surface || !bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)
        return;
    // This path ignores smoothing and rasterScale: with pixels landing one on one there is nothing
    // to sample between.
    if (isDirectCopy(bitmap, state, clip)) {
        BlitSource source;
        source.initFromBitmap(bitmap);
        const SurfaceRect whole { 0, bitmap->getWidth(), 0, bitmap->getHeight() };
        blitPixels(source, surface, whole, SPOINT { 0, 0 }, nullptr, nullptr, false, nullptr, nullptr);
        source.release();
        return;
    }
    const int32_t scale
        = (rasterScale == 1 || rasterScale == 2 || rasterScale == 4 || rasterScale == 8 || rasterScale == 16)
        ? rasterScale
        : 1;
    // The bitmap's pixels to the surface's pixels: the drawing matrix acts
    // on twips, 20 to a pixel, so only the translation changes unit.
    const double a = state.matrix.getA(), b = state.matrix.getB(), c = state.matrix.getC(),
                 d = state.matrix.getD();
    // A translation of 30 twips is 1.5 pixels.
    const double tx = state.matrix.tx / 20.0, ty = state.matrix.ty / 20.0;
    // A zero determinant flattens the bitmap to a line or point and has no inverse to divide by;
    // the finite test also stops NaN and infinite matrices.
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det))
        return;

    ScanlineRasterizer raster(nullptr, player, nullptr);
    raster.attach(surface, &clip, scale);
    raster.reset();
    // What the bitmap's pixels already hold is the backdrop, not white.
    raster.setKeepDestination(true);
    // The raster's smoothing setting (quality bit 1) is what lets a
    // bitmap fill sample between pixels.
    raster.setQualityFlags(smoothing ? 1 : 0);

    // The fill maps surface pixels back to bitmap pixels (the inverse).
    MATRIX inverse;
    // Here the translation is in pixels, not twips. Scaling by 2 with tx 10 pixels has det 4, so a
    // is 0.5 (32768) and tx is -20 / 4 = -5 (-327680): surface x 10 maps back to bitmap x 0.
    inverse.a = toFixed(d / det);
    inverse.b = toFixed(-b / det);
    inverse.c = toFixed(-c / det);
    inverse.d = toFixed(a / det);
    inverse.tx = toFixed((c * ty - d * tx) / det);
    inverse.ty = toFixed((b * tx - a * ty) / det);
    // With no flags set the fill gets no transform, whatever values the transform holds.
    const bool hasTransform = state.colorTransform.flags != 0;
    RColor fill;
    fill.setBitmap(
        hasTransform ? &state.colorTransform : nullptr, bitmap, inverse, BitmapFillData::kClamp, smoothing);
    fill.buildCache(&raster);

    const double w = bitmap->getWidth(), h = bitmap->getHeight();
    // The corners go round the outline, so each one and the next, wrapping at the end, bound one
    // side.
    const std::array<std::array<double, 2>, 4> corners { { { 0, 0 }, { w, 0 }, { w, h }, { 0, h } } };
    std::array<SPOINT, 4> points;
    for (size_t i = 0; i < corners.size(); ++i) {
        const double x = corners[i][0], y = corners[i][1];
        // Corners are in raster samples, scale to a pixel: at scale 4, x 10 becomes 40.
        points[i]
            = SPOINT { toSubPixel((a * x + c * y + tx) * scale), toSubPixel((b * x + d * y + ty) * scale) };
    }
    std::array<REdge, 4> edges;
    int32_t count = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const SPOINT from = points[i], to = points[(i + 1) % points.size()];
        // A level side crosses no scanline, so an unrotated bitmap leaves just its two upright
        // edges.
        if (from.y == to.y)
            continue;
        REdge& e = edges[size_t(count++)];
        // Edges are stored top to bottom, so the side's original direction survives only in the
        // high byte set below: 1 for down, 0xFF for up.
        const bool down = from.y < to.y;
        const SPOINT top = down ? from : to, bottom = down ? to : from;
        e.x0 = top.x;
        e.y0 = top.y;
        e.x1 = bottom.x;
        e.y1 = bottom.y;
        // The control point sits at the midpoint, which keeps the edge straight.
        e.cx = int32_t((int64_t(top.x) + bottom.x) / 2);
        e.cy = int32_t((int64_t(top.y) + bottom.y) / 2);
        e.isLine = 1;
        e.fill1 = &fill;
        // Even-odd, one fill.
        e.setRuleAndDirection(uint16_t((down ? 0x0100 : 0xFF00) | 1));
    }
    for (int32_t i = 0; i + 1 < count; ++i)
        edges[size_t(i)].next = &edges[size_t(i + 1)];
    // No edges remain when rounding puts all corners on one y, as for a bitmap scaled to a sliver;
    // nothing is drawn then.
    if (count > 0) {
        // A blend mode other than normal puts the shape in a group of that
        // mode.
        BlendStack group;
        if (state.blendMode > 1) {
            group.depth = 1;
            group.modes[0] = uint8_t(state.blendMode);
        }
        // The shape points at the local edges, fill and group, so paint has to run while they are
        // alive.
        raster.addShape(&edges[0], &fill, 0, state.blendMode > 1 ? &group : nullptr);
        raster.paint();
    }
    // Freed only after paint, which samples through the fill; the raster then lets go of the
    // caller's surface.
    fill.freeCache();
    raster.attach(nullptr, nullptr, 0);
}
