// text/classic/FieldTexture.cpp
#include "text/classic/FieldTexture.h"

#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/EditTextEdges.h"
#include "player/display/RasterFrameHooks.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "text/classic/FieldDrawing.h"
#include "text/classic/RichEdit.h"

#include <algorithm>
#include <cstdint>

namespace {

int32_t saturate(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN + 1, INT32_MAX));
}

// Raster units to the whole pixels covering them.
SRECT coveringPixels(const SRECT& r, int32_t scale)
{
    const auto down
        = [scale](int64_t v) { return saturate(v >= 0 ? v / scale : -((-v + scale - 1) / scale)); };
    const auto up = [scale](int64_t v) { return saturate(v >= 0 ? (v + scale - 1) / scale : -(-v / scale)); };
    return SRECT { down(r.xmin), up(r.xmax), down(r.ymin), up(r.ymax) };
}

// The pixels the field may paint: its bounds under the node's matrix and
// the node's device bounds (they keep room for glyph overhang), one pixel
// more for the border's lines, within the target.
SRECT fieldPixels(
    SObject* node, RichEdit* field, const MATRIX& matrix, int32_t scale, const PixelSurface& target)
{
    SRECT area = node->deviceBounds;
    if (!field->bounds.isEmpty()) {
        SRECT mapped;
        matrix.transformRect(field->bounds, &mapped);
        if (area.isEmpty())
            area = mapped;
        else
            rectUnion(&area, area, mapped);
    }
    if (area.isEmpty())
        return area;
    SRECT pixels = coveringPixels(area, scale);
    pixels.xmin = std::max(saturate(int64_t(pixels.xmin) - 1), 0);
    pixels.ymin = std::max(saturate(int64_t(pixels.ymin) - 1), 0);
    pixels.xmax = std::min(saturate(int64_t(pixels.xmax) + 1), target.width());
    pixels.ymax = std::min(saturate(int64_t(pixels.ymax) + 1), target.height());
    return pixels;
}

// The node's software render data set aside while the field draws into
// the texture, and put back afterwards: the texture's edges are in its own
// units and are freed.
class SetAsideRenderData {
public:
    explicit SetAsideRenderData(SObject* node)
        : m_node(node)
        , m_edges(node->edges)
        , m_colors(node->colors)
    {
        node->edges = nullptr;
        node->colors = nullptr;
    }
    ~SetAsideRenderData()
    {
        if (const RasterRecordHooks* hooks = rasterRecordHooks()) {
            hooks->freeEdges(m_node->edges);
            hooks->freeColors(m_node->colors);
        }
        m_node->edges = m_edges;
        m_node->colors = m_colors;
    }
    SetAsideRenderData(const SetAsideRenderData&) = delete;
    SetAsideRenderData& operator=(const SetAsideRenderData&) = delete;

private:
    SObject* m_node;
    REdge* m_edges;
    RColor* m_colors;
};

} // namespace

bool drawFieldThroughTexture(SObject* node, GPURenderer2D* renderer, const TransformState& state)
{
    DisplayList* list = node ? node->displayList() : nullptr;
    CorePlayer* player = list ? list->player() : nullptr;
    RenderTarget* root = list ? list->rootTarget() : nullptr;
    PixelSurface* target = root ? root->pixelSurface() : nullptr;
    const EditTextEdgeBuilder build = editTextEdgeBuilder();
    const RasterFrameHooks* frame = rasterFrameHooks();
    RichEdit* field = fieldOfNode(node, player);
    if (!renderer || !target || !build || !frame || !field)
        return false;
    const int32_t scale = std::max(renderer->getAntialiasFactor(), 1);
    const SRECT pixels = fieldPixels(node, field, state.matrix, scale, *target);
    if (pixels.isEmpty())
        return true;
    const int32_t width = pixels.xmax - pixels.xmin;
    const int32_t height = pixels.ymax - pixels.ymin;

    // The texture: transparent pixels the field paints over.
    MemoryPixelSurface surface(nullptr, nullptr, width, height, kSurface32Premultiplied);
    const SurfaceRect whole { 0, width, 0, height };
    if (!surface.hasPixels() || !surface.lock(&whole))
        return false;
    surface.clearRect(&whole);
    SBitmapCore pixelsCore;
    pixelsCore.initFromSurface(&surface, width, height);
    GPUTextureSource* texture = pixelsCore.textureFace();
    if (!texture) {
        surface.unlock();
        return false;
    }

    // The field as in software, its matrix moved to the texture's origin.
    TransformState moved = state;
    moved.matrix.tx = saturate(int64_t(state.matrix.tx) - int64_t(pixels.xmin) * scale);
    moved.matrix.ty = saturate(int64_t(state.matrix.ty) - int64_t(pixels.ymin) * scale);
    {
        SetAsideRenderData aside(node);
        build(node, player, moved, false);
        ScanlineRasterizer raster(player ? player->globals() : nullptr, player);
        const SRECT clip { 0, width, 0, height };
        frame->attach(&raster, &surface, &clip, scale);
        if (frame->setQualityFlags)
            frame->setQualityFlags(&raster, list->rasterFlags);
        frame->reset(&raster);
        // What the texture holds is the backdrop: transparency, not white.
        raster.setKeepDestination(true);
        if (node->edges)
            frame->addShape(&raster, node->edges, node->colors, 0);
        frame->paint(&raster);
        frame->attach(&raster, nullptr, nullptr, 0);
    }
    surface.unlock();

    // Its colours carry the colour transform already.
    TransformState quad = state;
    quad.matrix = MATRIX {};
    quad.matrix.tx = saturate(int64_t(pixels.xmin) * scale);
    quad.matrix.ty = saturate(int64_t(pixels.ymin) * scale);
    quad.colorTransform = ColorTransform {};
    return renderer->drawTextureQuad(texture, quad, scale, false, false);
}
