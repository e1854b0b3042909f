// text/classic/FieldSurface.cpp: a device-font field painted through a
// surface of its own. The platform's device draws the field's text, border
// and background into the surface's pixels; the raster then paints the
// surface as a bitmap over the field's pixels, one texel a pixel, so the
// glyphs are the platform's own and not outlines filled by the raster.
#include "text/classic/RichEdit.h"

#include "player/display/BitmapQuad.h"
#include "player/display/DisplayList.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/SObject.h"
#include "player/input/View.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "text/classic/EDevice.h"

#include <algorithm>
#include <memory>

namespace {

// A bitmap fill clamped at the bitmap's edges: nothing repeats past the
// field's pixels.
constexpr uint8_t kClippedBitmapFill = 0x41;

int32_t saturatedPixels(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN + 1, INT32_MAX));
}

// A surface of width x height premultiplied pixels the CPU draws into:
// the view's, else one of plain memory; null when neither can be had.
PixelSurface* makeSurface(SObject* node, int32_t width, int32_t height)
{
    DisplayList* list = node->displayList();
    return createPixelSurfaceOrMemory(list ? &list->view() : nullptr, width, height,
        int32_t(kSurface32Premultiplied), PixelSurface::kCpuAccessible);
}

} // namespace

bool RichEdit::drawFieldToSurface(const SurfaceRenderState& state, SObject* node)
{
    ScanlineRasterizer* raster = state.raster;
    PixelSurface* target = raster ? raster->surface() : nullptr;
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!m_device || !node || !target || !hooks)
        return false;
    // 1. Device text is drawn only under a positive scale.
    updateDeviceMatrix();
    if (!textToDevice.isPositiveScaleOnly())
        return false;
    // 2. The pixels the field covers: its bounds when it has a border or a
    // background (whose lines lie on the right and bottom edges, a pixel
    // more), else its text; the part inside the raster's surface.
    SRECT frame;
    frame.setEmpty();
    if (!bounds.isEmpty())
        textToDevice.transformRect(bounds, &frame);
    SRECT area = textBounds;
    if (flags & (kBorder | kBackground)) {
        area = frame;
        if (!area.isEmpty()) {
            area.xmax = saturatedPixels(int64_t(area.xmax) + 1);
            area.ymax = saturatedPixels(int64_t(area.ymax) + 1);
        }
    }
    if (area.isEmpty())
        return false;
    const SRECT visible { std::max(area.xmin, 0), std::min(area.xmax, target->width()),
        std::max(area.ymin, 0), std::min(area.ymax, target->height()) };
    if (visible.xmin >= visible.xmax || visible.ymin >= visible.ymax)
        return false;
    const int32_t width = visible.xmax - visible.xmin;
    const int32_t height = visible.ymax - visible.ymin;
    // 3. The surface, kept while the visible size stays; one that cannot
    // be had or locked leaves the field undrawn this time.
    if (surface && (surface->width() != width || surface->height() != height || !surface->hasPixels()))
        freeRenderCache();
    if (!surface)
        surface = makeSurface(node, width, height);
    if (!surface)
        return false;
    if (!surfaceLocked) {
        if (!surface->lock(nullptr)) {
            releaseSurface();
            return false;
        }
        surfaceLocked = true;
    }
    // 4. The field drawn over transparent pixels, the visible part's top
    // left corner at the surface's origin, under the node's colour
    // transform. The border and background keep the field's whole frame,
    // which the surface clips where it leaves the raster.
    const SurfaceRect whole { 0, width, 0, height };
    surface->clearRect(&whole);
    colorTransform = state.colorTransform;
    TextRunCanvas canvas;
    canvas.node = node;
    canvas.player = m_player;
    canvas.colourTransform = colorTransform.flags ? &colorTransform : nullptr;
    canvas.rasterScale = std::max(raster->scale(), 1);
    SurfaceClip into;
    into.surface = surface;
    into.clip = visible;
    into.originX = visible.xmin;
    into.originY = visible.ymin;
    const bool force = state.force;
    m_device->setCanvas(&canvas);
    drawField(&into, force ? &force : nullptr, nullptr, frame.isEmpty() ? nullptr : &frame);
    m_device->setCanvas(nullptr);
    // 6. The surface as a bitmap, one texel a pixel from the visible part's
    // corner, on the rectangle of that part. The colour transform is in
    // the pixels already.
    hooks->freeColors(surfaceFill);
    surfaceFill = nullptr;
    hooks->freeEdges(surfaceEdges);
    surfaceEdges = nullptr;
    delete surfaceBitmap;
    surfaceBitmap = new SBitmapCore();
    surfaceBitmap->initFromSurface(surface, width, height);
    if (surfaceBitmap->getWidth() <= 0 || surfaceBitmap->getHeight() <= 0)
        return false;
    surfaceFill = hooks->newColor(raster, nullptr);
    hooks->setLayerOrder(surfaceFill, 1);
    BitmapFill fill;
    fill.type = kClippedBitmapFill;
    fill.core = surfaceBitmap;
    fill.matrix.a = fill.matrix.d = 20 * MATRIX::kOne;
    fill.sampling = MATRIX::identity();
    fill.sampling.tx = saturatedPixels(-(int64_t(visible.xmin) << 16));
    fill.sampling.ty = saturatedPixels(-(int64_t(visible.ymin) << 16));
    fill.pixelScale = 1;
    hooks->setBitmap(surfaceFill, fill, true);
    hooks->buildCache(surfaceFill, raster);
    const int64_t scale = canvas.rasterScale;
    const SRECT corners { saturatedPixels(visible.xmin * scale), saturatedPixels(visible.xmax * scale),
        saturatedPixels(visible.ymin * scale), saturatedPixels(visible.ymax * scale) };
    BitmapQuadSource quad;
    quad.core = surfaceBitmap;
    addTransformedRectEdges(corners, MATRIX::identity(), int32_t(scale), surfaceFill, &quad, movieVersion(),
        node->displayList(), m_player, &surfaceEdges);
    return surfaceEdges != nullptr;
}

void RichEdit::releaseSurface()
{
    if (!surface)
        return;
    if (surfaceLocked)
        surface->unlock();
    surfaceLocked = false;
    delete surface;
    surface = nullptr;
}

void RichEdit::freeRenderCache()
{
    // What reads the surface's pixels goes before it: the fill, the edges
    // carrying it, the bitmap.
    if (const RasterRecordHooks* hooks = rasterRecordHooks()) {
        hooks->freeColors(surfaceFill);
        hooks->freeEdges(surfaceEdges);
    }
    surfaceFill = nullptr;
    surfaceEdges = nullptr;
    delete surfaceBitmap;
    surfaceBitmap = nullptr;
    releaseSurface();
}
