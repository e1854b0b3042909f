// player/display/BitmapNodeEdges.cpp
#include "player/display/BitmapNodeEdges.h"

#include "player/display/BitmapNodeHooks.h"
#include "player/display/BitmapQuad.h"
#include "player/display/BitmapSampling.h"
#include "player/display/DisplayList.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/VideoNodeHooks.h"
#include "player/movie/CharacterDefinition.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <algorithm>
#include <cmath>

namespace {

// Fill type bits: clamped at the bitmap's edges, not smoothed.
constexpr uint8_t kBitmapFillClipped = 0x41;
constexpr uint8_t kNotSmoothed = 0x02;

int32_t twipsOf(int32_t pixels)
{
    return saturateInt32(int64_t(pixels) * 20);
}

// One bitmap pixel is 20 twips of the node's space.
MATRIX pixelsToTwips()
{
    MATRIX m;
    m.a = m.d = 20 * MATRIX::kOne;
    return m;
}

int32_t rasterScaleOf(SObject* node)
{
    if (RenderTarget* target = node->renderTarget())
        return std::max(target->rasterScale(), 1);
    DisplayList* list = node->displayList();
    return list && list->rootTarget() ? std::max(list->rootTarget()->rasterScale(), 1) : 1;
}

bool lowersAlpha(const ColorTransform& cx)
{
    return cx.flags != 0 && (cx.alphaMultiplier < 256 || cx.alphaOffset < 0);
}

void buildBitmapEdgesOf(SObject* node, CorePlayer* player, const TransformState& state,
    const BitmapNodeSource& source, bool outlineOnly, bool clip)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    // 1. Nothing shown, nothing drawn.
    SBitmapCore* core = source.bitmap;
    if (!hooks || !core || core->getWidth() <= 0 || core->getHeight() <= 0)
        return;
    node->outlineOnlyData = outlineOnly;
    ScanlineRasterizer* raster = node->paintingRaster();
    DisplayList* list = node->displayList();
    const int32_t scale = rasterScaleOf(node);
    // 2. A colour record for the node, a mask when it clips, cached on the raster.
    RColor* color = hooks->newColor(raster, node->colors);
    node->colors = color;
    hooks->setLayerOrder(color, 1);
    MATRIX m = state.matrix;
    bool snapped = false;
    BitmapQuadSource quad;
    if (clip) {
        hooks->setMask(color);
        if (raster)
            hooks->buildCache(color, raster);
    } else if (!outlineOnly) {
        // 3. Snap the translation to whole device pixels when the bitmap asks for it.
        snapped = snapBitmapTranslation(&m, scale, source.pixelSnapping);
        // 4. Device pixels back onto bitmap pixels.
        BitmapFill fill;
        fill.type = uint8_t(kBitmapFillClipped | (source.smoothing ? 0 : kNotSmoothed));
        fill.core = core;
        fill.matrix = pixelsToTwips();
        fill.colorTransform = state.colorTransform;
        if (bitmapUnscaledBoth(m, scale)) {
            fill.sampling = MATRIX::identity();
            fill.sampling.tx = saturateInt32(-((int64_t(m.tx) << 16) / scale));
            fill.sampling.ty = saturateInt32(-((int64_t(m.ty) << 16) / scale));
            fill.pixelScale = 1;
        } else {
            computeBitmapSamplingMatrix(fill.matrix, m, scale, player, &fill);
        }
        // 5. File the bitmap fill, and note for the quad how finely it is sampled.
        hooks->setBitmap(color, fill, core->isTransparent() || lowersAlpha(state.colorTransform));
        if (raster)
            hooks->buildCache(color, raster);
        quad.core = core;
        quad.smoothed = source.smoothing;
        quad.samplingScaleX = std::fabs(fill.sampling.getA()) * fill.pixelScale;
        quad.samplingScaleY = std::fabs(fill.sampling.getD()) * fill.pixelScale;
    }
    // 6. The edges of the bitmap's rectangle, snapped again if its translation was.
    const SRECT rect { 0, twipsOf(core->getWidth()), 0, twipsOf(core->getHeight()) };
    addTransformedRectEdges(rect, m, scale, color, quad.core ? &quad : nullptr, node->getContentVersion(),
        list, player, &node->edges);
    if (snapped)
        snapBitmapQuadEdges(&node->edges, scale);
}

} // namespace

void buildBitmapNodeEdges(
    SObject* node, CorePlayer* player, const TransformState& state, bool outlineOnly, bool clip)
{
    buildBitmapEdgesOf(node, player, state, bitmapNodeSource(node), outlineOnly, clip);
}

bool videoPictureMatrix(const SObject* node, const SBitmapCore* core, const MATRIX& world, MATRIX* out)
{
    const CharacterDefinition* character = node ? node->character() : nullptr;
    if (!core || !character || core->getWidth() <= 0 || core->getHeight() <= 0)
        return false;
    // The picture is stretched over its character's rectangle, whatever
    // size the stream's pictures have.
    const SRECT& bounds = character->bounds;
    MATRIX fit;
    fit.a = saturateInt32(int64_t(bounds.xmax - bounds.xmin) * MATRIX::kOne / twipsOf(core->getWidth()));
    fit.d = saturateInt32(int64_t(bounds.ymax - bounds.ymin) * MATRIX::kOne / twipsOf(core->getHeight()));
    fit.tx = bounds.xmin;
    fit.ty = bounds.ymin;
    MATRIX placed = world;
    MATRIX::concat(fit, placed, out);
    return true;
}

void buildVideoNodeEdges(
    SObject* node, CorePlayer* player, const TransformState& state, bool outlineOnly, bool clip)
{
    SBitmapCore* core = node->videoCoreIfAny();
    // A stage video's node draws nothing itself: a plane shows its
    // picture at the StageVideo's viewport, or nothing does.
    if (node->isStageVideoPlaceholder())
        return;
    TransformState placed = state;
    if (!videoPictureMatrix(node, core, state.matrix, &placed.matrix))
        return;
    BitmapNodeSource source;
    source.bitmap = core;
    buildBitmapEdgesOf(node, player, placed, source, outlineOnly, clip);
}
