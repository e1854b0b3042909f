// render/gpu/device/display/SurfaceCompositing.cpp
#include "render/gpu/device/display/SurfaceCompositing.h"

#include "player/display/BlendMode.h"
#include "player/display/SObject.h"
#include "render/gpu/device/display/GLRenderTargetSurface.h"
#include "render/gpu/device/display/GPUDisplayContext.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/renderer/GPUTargetState.h"
#include "render/gpu/renderer/RendererDisplayContext.h"
#include "render/gpu/shapes/GPUFillStyles.h"

#include <algorithm>
#include <cmath>

namespace {

SRECT asSRECT(const SurfaceRect& r)
{
    return SRECT { r.xmin, r.xmax, r.ymin, r.ymax };
}

// The renderer's target of a surface of this face's context; null for a
// surface the renderer cannot draw into (one in CPU memory).
GPUTargetState* targetOf(GPUDisplayContext& context, PixelSurface* surface)
{
    return surface && surface->gpuCompositing() ? context.rendererFace()->targetOfSurface(surface) : nullptr;
}

GLTextureSurface* textureOf(PixelSurface* surface)
{
    auto* texture = dynamic_cast<GLTextureSurface*>(surface);
    return texture && texture->texture() != 0 ? texture : nullptr;
}

} // namespace

// --- The surface's own operations ----------------------------------------------------------

bool SurfaceCompositing::fill(const SurfaceRect* rect, uint32_t colour)
{
    if (!rect)
        return m_surface.fill(nullptr, colour);
    const SRECT r = asSRECT(*rect);
    return m_surface.fill(&r, colour);
}

bool SurfaceCompositing::copyShifted(int32_t dx, int32_t dy, int32_t height, int32_t width)
{
    return m_surface.copyShifted(dx, dy, height, width);
}

bool SurfaceCompositing::readPixels(
    uint8_t* destination, int32_t stride, int32_t x, int32_t y, int32_t width, int32_t height)
{
    return m_surface.readPixels(destination, stride, x, y, width, height);
}

void SurfaceCompositing::copyToScratch(const SurfaceRect& rect)
{
    m_surface.copyToScratch(asSRECT(rect));
}

void SurfaceCompositing::presentRect(const SurfaceRect& pixels, uintptr_t)
{
    // The unlock after the painting uploaded the pixels; the CPU kept no
    // copy of them. The argument means something only to a face that
    // shows the pixels itself.
    if (!pixels.isEmpty())
        setNeedsReadback(true);
}

bool SurfaceCompositing::takePixels(PixelSurface* source, const SurfaceRect& rect)
{
    return m_surface.takePixels(source, rect);
}

// --- The compositor ------------------------------------------------------------------------

GPURenderer2D* SurfaceCompositing::getState()
{
    return m_surface.gpuContext()->getGPURenderer();
}

void SurfaceCompositing::makeCurrent()
{
    if (GPURenderer2D* renderer = getState())
        renderer->activate();
}

void SurfaceCompositing::setRasterScale(int32_t scale)
{
    if (GPURenderer2D* renderer = getState())
        renderer->setAntialiasFactor(scale > 0 ? scale : 1);
}

int32_t SurfaceCompositing::getLayerDepth()
{
    GPURenderer2D* renderer = getState();
    return renderer ? renderer->getMaskDepth() : 0;
}

void SurfaceCompositing::openStencilLayer(const SurfaceRect& pixels)
{
    if (GPURenderer2D* renderer = getState())
        renderer->beginMask(asSRECT(pixels));
}

void SurfaceCompositing::closeStencilLayer()
{
    if (GPURenderer2D* renderer = getState())
        renderer->endMaskContent();
}

void SurfaceCompositing::popLayer()
{
    if (GPURenderer2D* renderer = getState())
        renderer->popMask();
}

void SurfaceCompositing::clearRect(const SurfaceRect& pixels, uint32_t colour)
{
    if (GPURenderer2D* renderer = getState())
        renderer->fillSolidRect(asSRECT(pixels), colour);
}

void SurfaceCompositing::pushClip(const SurfaceRect& rect, const MATRIX* matrix)
{
    // A rectangle mask: the scissor where it is axis-aligned, a stencil
    // level otherwise; popMask ends either.
    if (GPURenderer2D* renderer = getState())
        renderer->pushRectMask(asSRECT(rect), matrix);
}

void SurfaceCompositing::popClip()
{
    if (GPURenderer2D* renderer = getState())
        renderer->popMask();
}

void SurfaceCompositing::fillRect(const SurfaceRect& rect, const MATRIX* matrix, uint32_t colour)
{
    GPURenderer2D* renderer = getState();
    if (!renderer || rect.isEmpty())
        return;
    if (!matrix) {
        renderer->fillSolidRect(asSRECT(rect), colour);
        return;
    }
    GPUSolidFill fill;
    fill.setColour(colour);
    TransformState state;
    state.matrix = *matrix;
    if (renderer->setupFill(state, nullptr, nullptr, 0, &fill, nullptr, kBlendNormal, nullptr)
        && !renderer->drawsSkipped())
        renderer->fillRect(float(rect.xmin), float(rect.ymin), float(rect.xmax), float(rect.ymax));
}

void SurfaceCompositing::drawRectOutline(const SurfaceRect& pixels, uint32_t colour, int32_t width)
{
    GPURenderer2D* renderer = getState();
    if (!renderer || pixels.isEmpty() || width <= 0)
        return;
    // Pixels onto the renderer's units.
    const int32_t factor = std::max(renderer->getAntialiasFactor(), 1);
    MATRIX units = MATRIX::identity();
    units.a = units.d = factor * MATRIX::kOne;
    const SurfaceRect& r = pixels;
    const SurfaceRect bars[4] = {
        { r.xmin, r.xmax, r.ymin, std::min(r.ymin + width, r.ymax) },
        { r.xmin, r.xmax, std::max(r.ymax - width, r.ymin), r.ymax },
        { r.xmin, std::min(r.xmin + width, r.xmax), r.ymin, r.ymax },
        { std::max(r.xmax - width, r.xmin), r.xmax, r.ymin, r.ymax },
    };
    for (const SurfaceRect& bar : bars)
        fillRect(bar, &units, colour);
}

void SurfaceCompositing::pushScissor(const SurfaceRect& pixels)
{
    // A scissor even where the device clips by stencil: what is asked for
    // is a cut to whole pixels.
    if (GPURenderer2D* renderer = getState())
        renderer->pushForcedClip(asSRECT(pixels));
}

void SurfaceCompositing::popScissor()
{
    if (GPURenderer2D* renderer = getState())
        renderer->popClip();
}

void SurfaceCompositing::strokeLine(
    float x0, float y0, float x1, float y1, float thickness, const MATRIX& matrix, uint32_t colour)
{
    GPURenderer2D* renderer = getState();
    const double dx = double(x1) - x0;
    const double dy = double(y1) - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!renderer || !(length > 0) || !(thickness > 0) || !std::isfinite(length))
        return;
    // The quad around the segment in the line's own space; the fill's
    // matrix takes it into the target, so thickness scales with the line.
    const float nx = float(-dy / length * thickness / 2);
    const float ny = float(dx / length * thickness / 2);
    const float corners[4][2]
        = { { x0 + nx, y0 + ny }, { x0 - nx, y0 - ny }, { x1 + nx, y1 + ny }, { x1 - nx, y1 - ny } };
    float positions[6 * 4];
    const int order[6] = { 0, 1, 2, 2, 1, 3 };
    for (int i = 0; i < 6; ++i) {
        positions[i * 4] = corners[order[i]][0];
        positions[i * 4 + 1] = corners[order[i]][1];
        positions[i * 4 + 2] = 0;
        positions[i * 4 + 3] = 1;
    }
    GPUSolidFill fill;
    fill.setColour(colour);
    TransformState state;
    state.matrix = matrix;
    if (renderer->setupFill(state, nullptr, nullptr, 0, &fill, nullptr, kBlendNormal, nullptr)
        && !renderer->drawsSkipped())
        renderer->drawTriangles4(positions, 6);
}

bool SurfaceCompositing::beginSurface(PixelSurface* surface, const SurfaceRect& pixels, bool keepContents)
{
    GPURenderer2D* renderer = getState();
    GPUDisplayContext& context = *m_surface.gpuContext();
    GPUTargetState* target = targetOf(context, surface);
    // Only inside a frame: the frame holds the GPU lock the target's
    // drawing needs.
    if (!renderer || !target || !renderer->isInFrame() || pixels.isEmpty())
        return false;
    if (!target->begin(*renderer, keepContents) || !renderer->pushTarget(target))
        return false;
    renderer->pushClip(asSRECT(pixels));
    return true;
}

void SurfaceCompositing::endSurface(PixelSurface* surface)
{
    GPURenderer2D* renderer = getState();
    GPUTargetState* target = targetOf(*m_surface.gpuContext(), surface);
    if (!renderer || !target || renderer->currentTarget() != target)
        return;
    renderer->popClip();
    renderer->popTarget();
    target->end(*renderer);
    // Ending resolves through the surface's own framebuffers: the target
    // below is bound again.
    if (GPUTargetState* below = renderer->currentTarget())
        below->bind(*renderer);
    // The surface's pixels are the GPU's now.
    if (IGPUCompositing* face = surface->gpuCompositing())
        static_cast<SurfaceCompositing*>(face)->setReadbackNeeded(true);
}

bool SurfaceCompositing::renderFilters(PixelSurface* source, const SurfaceRect& sourceRect,
    PixelSurface* destination, const SurfaceRect& destinationRect, ListedFilter* first, double scaleX,
    double scaleY)
{
    GPURenderer2D* renderer = getState();
    GLTextureSurface* texture = textureOf(source);
    if (!renderer || !texture || !first || !destination)
        return false;
    // The destination rectangle is where the content lies; a blur, shadow
    // or glow reaches past it into the rest of the surface, which is sized
    // for the filters' margins, so the clip is the whole surface.
    if (!beginSurface(destination, SurfaceRect { 0, destination->width(), 0, destination->height() }, false))
        return false;
    // Transparent first: the filters write only where their output reaches.
    renderer->clearRect(nullptr, 0);
    const bool filtered = renderer->applyFilterChain(texture->textureSource(), asSRECT(sourceRect),
        asSRECT(destinationRect), first, nullptr, float(scaleX), float(scaleY));
    endSurface(destination);
    return filtered;
}

bool SurfaceCompositing::drawSurface(PixelSurface* source, const SurfaceRect& sourceRect,
    const MATRIX& placement, const ColorTransform* colour, int32_t scale, int32_t blendMode)
{
    GPURenderer2D* renderer = getState();
    GLTextureSurface* texture = textureOf(source);
    if (!renderer || !texture || sourceRect.isEmpty())
        return false;
    const int32_t n = scale > 0 ? scale : 1;
    const bool whole = sourceRect.xmin == 0 && sourceRect.ymin == 0 && sourceRect.xmax == source->width()
        && sourceRect.ymax == source->height();
    TransformState state;
    if (colour)
        state.colorTransform = *colour;
    // The whole surface in the normal mode: a quad of n units per texel
    // under any placement, its rows sampled as GL stored them, bottom-up.
    if (whole && (blendMode == kBlendNormal || blendMode == kBlendOpaque)) {
        state.matrix = placement;
        return renderer->drawTextureQuad(texture->textureSource(), state, n, true, true);
    }
    // A part, or another blend mode: a rectangle onto whole target pixels.
    const int32_t x = placement.tx / n;
    const int32_t y = placement.ty / n;
    const SRECT to { x, x + (sourceRect.xmax - sourceRect.xmin), y, y + (sourceRect.ymax - sourceRect.ymin) };
    if (!renderer->drawTexture(
            texture->textureSource(), asSRECT(sourceRect), to, colour ? &state : nullptr, nullptr, blendMode))
        return false;
    if (!renderer->drawsSkipped())
        renderer->drawUnitQuad();
    texture->textureSource()->unbindTexture(*renderer, 0);
    return true;
}

bool SurfaceCompositing::drawProjectedSurface(PixelSurface* source, const float rows[9],
    const float offset[2], const ColorTransform& colour, const float* xy, int32_t count)
{
    constexpr int32_t kMostVertices = 16;
    GPURenderer2D* renderer = getState();
    GLTextureSurface* texture = textureOf(source);
    if (!renderer || !texture || !rows || !offset || !xy || count < 3 || count > kMostVertices)
        return false;
    // Per vertex (s, t) and the rows' denominator q: the shader
    // interpolates s q, t q and q, all affine across the polygon, and
    // divides, so the texels follow the perspective mapping exactly.
    float vertices[kMostVertices * 5];
    for (int32_t i = 0; i < count; ++i) {
        const float x = xy[i * 2] + offset[0], y = xy[i * 2 + 1] + offset[1];
        const float q = rows[6] * x + rows[7] * y + rows[8];
        if (q == 0)
            return false;
        float* v = &vertices[i * 5];
        v[0] = xy[i * 2];
        v[1] = xy[i * 2 + 1];
        v[2] = (rows[0] * x + rows[1] * y + rows[2]) / q;
        v[3] = (rows[3] * x + rows[4] * y + rows[5]) / q;
        v[4] = q;
    }
    // The polygon as a fan of triangles.
    uint16_t indices[(kMostVertices - 2) * 3];
    int32_t n = 0;
    for (int32_t i = 1; i + 1 < count; ++i) {
        indices[n++] = 0;
        indices[n++] = uint16_t(i);
        indices[n++] = uint16_t(i + 1);
    }
    // The rows normalise (s, t) over the surface's own pixels, so a pixel
    // centre lands on a texel centre; the renderer takes a padded
    // texture's coordinates on to its content.
    GPUTextureSource* samples = texture->textureSource();
    const float matrix[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    GPUBitmapFill fill;
    fill.setTextureSource(samples);
    fill.setSmoothing(true);
    fill.setRepeat(0);
    fill.setUVT(true);
    fill.setMatrix(matrix);
    fill.setTransparent((samples->flags(*renderer) & GPUTextureSource::kTranslucent) != 0);
    TransformState state;
    state.colorTransform = colour;
    if (!renderer->setupFill(state, nullptr, nullptr, 0, &fill, nullptr, kBlendNormal, nullptr))
        return false;
    return renderer->drawTrianglesUVT(vertices, count, indices, n, 0);
}
