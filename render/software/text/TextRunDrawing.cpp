// render/software/text/TextRunDrawing.cpp: drawing runs, rectangles and
// lines of a text-run renderer into its canvas.
#include "render/software/text/TextRunRenderer.h"

#include "player/display/ActiveMasks.h"
#include "player/display/BitmapQuad.h"
#include "player/display/GlyphEdgeCache.h"
#include "player/display/SObject.h"
#include "player/movie/SharedDataBuffer.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/shapes/draw/GPUNodeDrawing.h"
#include "render/software/raster/LineStroker.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/text/EdgeClip.h"
#include "render/software/text/TextRunArithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A pen position of the layout (whole twips in practice) as an integer:
// clamped, NaN as 0, never a bare cast.
int64_t penTwips(double v)
{
    if (!(v == v))
        return 0;
    return std::llround(std::clamp(v, -1e12, 1e12));
}

// To the nearest multiple of 20 twips; a remainder below 10 rounds down.
int64_t nearestPixel(int64_t twips)
{
    const int64_t rest = ((twips % 20) + 20) % 20;
    return rest < 10 ? twips - rest : twips - rest + 20;
}

int32_t clampInt(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// To the nearest multiple of step (> 0), halves upwards.
int32_t nearestMultiple(int32_t v, int32_t step)
{
    const int64_t shifted = int64_t(v) + step / 2;
    int64_t quotient = shifted / step;
    if (shifted % step < 0)
        --quotient;
    return clampInt(quotient * step);
}

} // namespace

void TextRunRenderer::drawRun(
    TextRunChars chars, const uint16_t* next, int32_t count, uint32_t argb, double x, double y)
{
    if (count <= 0)
        return;
    if (embeddedMode())
        drawEmbeddedRun(chars, next, count, argb, x, y);
    else
        deviceDrawRun(chars, next, count, argb, x, y);
}

void TextRunRenderer::drawEmbeddedRun(
    TextRunChars chars, const uint16_t* next, int32_t count, uint32_t argb, double x, double y)
{
    using namespace textrun;
    const TextRunCanvas* canvas = m_canvas;
    if (!canvas || !canvas->node)
        return;
    // 1. The font, its advance table and the version's options.
    int64_t codeTable = 0;
    const EmbeddedFont* font = findEmbeddedFont(&codeTable);
    if (!font)
        return;
    SharedDataBuffer* buffer = font->buffer;
    if (!buffer || !font->data || font->data < buffer->data()
        || font->data + font->length > buffer->data() + buffer->length())
        return;
    const EmbeddedRunOptions run = embeddedRunOptions(font, codeTable);
    const int64_t size = run.size;
    const int64_t em = run.em;
    const bool snap = run.snap;
    const bool wideOffsets = font->flags & EmbeddedFont::kWideOffsets;
    const int64_t offsetSize = wideOffsets ? 4 : 2;
    // 3. The pen.
    int64_t penX = penTwips(x);
    int64_t penY = penTwips(y);
    if (snap) {
        penX = nearestPixel(penX);
        penY = nearestPixel(penY);
    }
    // 4. A uniform scale of size / em. Fixed form keeps the quotient exact
    // in 64 bits (an integer 65536 / em would lose 6% of a 20480-unit em).
    MATRIX glyphScale;
    if (canvas->floatMatrices) {
        static constexpr float kPerEm[2] = { 1.0f / 1024, 1.0f / 20480 };
        glyphScale.form = MATRIX::kFloat;
        glyphScale.a = glyphScale.d = MATRIX::floatWord(float(size) * kPerEm[em == 20480 ? 1 : 0]);
        glyphScale.b = glyphScale.c = MATRIX::floatWord(0.0f);
    } else {
        glyphScale.a = glyphScale.d = clampInt(size * 65536 / em);
    }
    CorePlayer* player = canvas->player;
    DisplayList* list = canvas->node->displayList();
    const int64_t dataStart = font->data - buffer->data();
    SRECT clip;
    const bool clipped = outlineClip(&clip);
    // 6. The vector path: one outline per glyph into the node's lists.
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t code = chars.at(i);
        const uint16_t glyph = glyphIndexOf(font, codeTable, code);
        if (glyph == kNoGlyph)
            continue;
        const int64_t at = run.advances + int64_t(glyph) * 2;
        const int64_t entry = int64_t(glyph) * offsetSize;
        if (at + 2 > font->length || entry + offsetSize > font->length) {
            abortExecution();
            return;
        }
        const int64_t shape
            = wideOffsets ? int64_t(readU32At(font->data, entry)) : readU16At(font->data, entry);
        if (shape > font->length) {
            abortExecution();
            return;
        }
        const int64_t kerning = kerningAfter(font, run, chars, next, i, count);
        MATRIX placed = glyphScale;
        placed.tx = clampInt(penX);
        placed.ty = clampInt(penY);
        MATRIX field = canvas->fieldMatrix; // concat may normalise its operands' form
        MATRIX device;
        MATRIX::concat(placed, field, &device);
        if (snap && canvas->rasterScale >= 2) {
            device.tx = nearestMultiple(device.tx, canvas->rasterScale);
            device.ty = nearestMultiple(device.ty, canvas->rasterScale);
        }
        if (canvas->gpu) {
            // The glyph's outline from its font's mesh table, drawn through
            // the compositor's renderer (into a mask's stencil too).
            GPURenderer2D* renderer = canvas->gpu->getState();
            TransformState placedState;
            placedState.matrix = device;
            if (canvas->colourTransform)
                placedState.colorTransform = *canvas->colourTransform;
            if (renderer && drawFontGlyphOutline(renderer, placedState, font->character, glyph, argb))
                ++m_gpuDraws;
        } else if (RColor* colour = colourFor(argb)) {
            GlyphOutline outline;
            outline.player = player;
            outline.list = list;
            outline.buffer = buffer;
            outline.start = clampInt(dataStart + shape);
            outline.end = clampInt(dataStart + font->length);
            outline.matrix = device;
            outline.movieVersion = m_contentVersion;
            outline.fill = colour;
            REdge* before = canvas->node->edges;
            const bool built = buildGlyphEdges(canvas->node, outline);
            if (clipped)
                clipNewEdges(&canvas->node->edges, before, clip);
            if (!built) {
                abortExecution();
                return;
            }
        }
        int64_t advance = size * (int64_t(readU16At(font->data, at)) + kerning) / em + run.spacing;
        if (snap)
            advance = roundUpToPixel(advance);
        penX += advance;
    }
}

bool TextRunRenderer::outlineClip(SRECT* clip) const
{
    const TextRunCanvas* canvas = m_canvas;
    const bool fromCanvas = canvas && canvas->clip;
    if (!fromCanvas && !m_hasFieldClip)
        return false;
    SRECT out;
    out.setEmpty();
    if (fromCanvas)
        out = *canvas->clip;
    if (m_hasFieldClip && canvas) {
        SRECT mapped;
        mapped.setEmpty();
        MATRIX field = canvas->fieldMatrix;
        if (!m_fieldClip.isEmpty())
            field.transformRect(m_fieldClip, &mapped);
        if (!fromCanvas)
            out = mapped;
        else
            rectIntersect(SRECT(out), mapped, &out);
    }
    *clip = out;
    return true;
}

void TextRunRenderer::setClip(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax)
{
    m_hasFieldClip = true;
    if (xmin >= xmax || ymin >= ymax)
        m_fieldClip.setEmpty();
    else
        m_fieldClip = SRECT { xmin, xmax, ymin, ymax };
}

void TextRunRenderer::drawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb)
{
    if (!embeddedMode()) {
        deviceDrawLine(x0, y0, x1, y1, argb);
        return;
    }
    const TextRunCanvas* canvas = m_canvas;
    if (!canvas || !canvas->node)
        return;
    RColor* colour = colourFor(argb);
    if (!colour)
        return;
    SPOINT from, to;
    canvas->fieldMatrix.transformPoint(SPOINT { x0, y0 }, &from);
    canvas->fieldMatrix.transformPoint(SPOINT { x1, y1 }, &to);
    LineStroker stroker(
        canvas->player, canvas->node->displayList(), &canvas->node->edges, 0, 3 * 256, canvas->rasterScale);
    stroker.beginLine(0, colour);
    SCURVE line;
    line.setLine(from, to);
    stroker.addSegment(line);
    stroker.endPath();
}

void TextRunRenderer::pushClip(IGPUCompositing* gpu, const SRECT& rect)
{
    const TextRunCanvas* canvas = m_canvas;
    if (!gpu || !canvas || !canvas->player)
        return;
    if (!embeddedMode()) {
        m_gpuClip = rect;
        m_hasGpuClip = true;
        return;
    }
    const MATRIX& matrix = canvas->fieldMatrix;
    // A mask's coverage is drawn inside its own stencil level, which takes
    // no clip level of its own: its text is cut to the scissor.
    GPURenderer2D* renderer = gpu->getState();
    const bool masking = renderer && renderer->isDrawingMask();
    if (matrix.isRotatedOrSkewed() && gpu->clipsRotatedExactly() && !masking) {
        gpu->pushClip(SurfaceRect { rect.xmin, rect.xmax, rect.ymin, rect.ymax }, &matrix);
        m_clipPushed = true;
        return;
    }
    SRECT bounds;
    matrix.transformRect(rect, &bounds);
    if (bounds.isEmpty()) {
        // An empty clip lets nothing through.
        gpu->pushScissor(SurfaceRect { 0, 0, 0, 0 });
        m_scissorPushed = true;
        return;
    }
    // Sub-pixels to whole pixels, outwards: a pixel the clip touches stays.
    const int64_t scale = std::max(canvas->rasterScale, 1);
    auto down
        = [scale](int32_t v) { return int32_t(v >= 0 ? v / scale : -((-int64_t(v) + scale - 1) / scale)); };
    auto up = [scale](int32_t v) {
        return int32_t(v >= 0 ? (int64_t(v) + scale - 1) / scale : -(-int64_t(v) / scale));
    };
    gpu->pushScissor(SurfaceRect { down(bounds.xmin), up(bounds.xmax), down(bounds.ymin), up(bounds.ymax) });
    m_scissorPushed = true;
}

void TextRunRenderer::popClip(IGPUCompositing* gpu)
{
    if (!gpu)
        return;
    if (m_clipPushed)
        gpu->popClip();
    if (m_scissorPushed)
        gpu->popScissor();
    m_clipPushed = false;
    m_scissorPushed = false;
}

void TextRunRenderer::drawLine(
    IGPUCompositing* gpu, float thickness, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb)
{
    const TextRunCanvas* canvas = m_canvas;
    if (!gpu || !canvas)
        return;
    // The colour an underline takes in software too.
    const uint32_t colour = canvas->colourTransform ? canvas->colourTransform->apply(argb) : argb;
    ++m_gpuDraws;
    if (embeddedMode()) {
        gpu->strokeLine(float(x0), float(y0), float(x1), float(y1), thickness, canvas->fieldMatrix, colour);
        return;
    }
    if (m_hasGpuClip && !m_scissorSet) {
        gpu->pushScissor(SurfaceRect { m_gpuClip.xmin, m_gpuClip.xmax, m_gpuClip.ymin, m_gpuClip.ymax });
        m_scissorSet = gpu;
    }
    MATRIX pixels;
    pixels.setScaleFixed(
        std::max(canvas->rasterScale, 1) * MATRIX::kOne, std::max(canvas->rasterScale, 1) * MATRIX::kOne);
    // A line along an axis, centred on the pixel edge it names, moves half
    // a pixel across to cover whole pixels.
    float fx0 = float(x0), fy0 = float(y0), fx1 = float(x1), fy1 = float(y1);
    if (x0 == x1) {
        fx0 += 0.5f;
        fx1 += 0.5f;
    }
    if (y0 == y1) {
        fy0 += 0.5f;
        fy1 += 0.5f;
    }
    gpu->strokeLine(fx0, fy0, fx1, fy1, thickness, pixels, colour);
}

float TextRunRenderer::pixelInTwips(bool horizontal) const
{
    const TextRunCanvas* canvas = m_canvas;
    if (!canvas)
        return 0;
    const MATRIX& m = canvas->fieldMatrix;
    // Across a line along x is along y, where the matrix's second column
    // scales.
    const double scale = horizontal ? std::hypot(m.getC(), m.getD()) : std::hypot(m.getA(), m.getB());
    if (!(scale > 0) || !std::isfinite(scale))
        return 0;
    return float(double(std::max(canvas->rasterScale, 1)) / scale);
}

void TextRunRenderer::halfPixelInTwips(float shift[2]) const
{
    shift[0] = shift[1] = 0;
    const TextRunCanvas* canvas = m_canvas;
    if (!canvas)
        return;
    // The twips the matrix takes to half a pixel right and half a pixel
    // down.
    const MATRIX& m = canvas->fieldMatrix;
    const double a = m.getA(), b = m.getB(), c = m.getC(), d = m.getD();
    const double det = a * d - b * c;
    if (!(std::fabs(det) > 0) || !std::isfinite(det))
        return;
    const double h = double(std::max(canvas->rasterScale, 1)) / 2;
    shift[0] = float((d * h - c * h) / det);
    shift[1] = float((a * h - b * h) / det);
}

void TextRunRenderer::drawRect(IGPUCompositing* gpu, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
    uint32_t borderArgb, uint32_t fillArgb, bool withBorder, bool withFill)
{
    const TextRunCanvas* canvas = m_canvas;
    if (!gpu || !canvas)
        return;
    auto transformed = [canvas](uint32_t argb) {
        return canvas->colourTransform ? canvas->colourTransform->apply(argb) : argb;
    };
    const int32_t xmin = std::min(x0, x1), xmax = std::max(x0, x1);
    const int32_t ymin = std::min(y0, y1), ymax = std::max(y0, y1);
    if (!embeddedMode()) {
        // Device mode: pixels, which the raster scale takes to the
        // renderer's units. The border's lines run along the pixel edges
        // the rectangle names, moved half a pixel so that each covers the
        // row or column right of and below its edge, as the device's own
        // one-pixel lines do; the horizontal lines reach over the corners,
        // as a joined outline does, and the corners are covered once.
        const int32_t scale = std::max(canvas->rasterScale, 1);
        MATRIX pixels;
        pixels.setScaleFixed(scale * MATRIX::kOne, scale * MATRIX::kOne);
        if (withFill) {
            gpu->fillRect(SurfaceRect { xmin, xmax, ymin, ymax }, &pixels, transformed(fillArgb));
            ++m_gpuDraws;
        }
        if (!withBorder)
            return;
        const uint32_t colour = transformed(borderArgb);
        const float left = float(xmin) + 0.5f, right = float(xmax) + 0.5f;
        const float top = float(ymin) + 0.5f, bottom = float(ymax) + 0.5f;
        gpu->strokeLine(left - 0.5f, top, right + 0.5f, top, 1.0f, pixels, colour);
        if (bottom - top > 1.0f)
            gpu->strokeLine(right, top + 0.5f, right, bottom - 0.5f, 1.0f, pixels, colour);
        if (bottom > top)
            gpu->strokeLine(left - 0.5f, bottom, right + 0.5f, bottom, 1.0f, pixels, colour);
        if (bottom - top > 1.0f)
            gpu->strokeLine(left, top + 0.5f, left, bottom - 0.5f, 1.0f, pixels, colour);
        ++m_gpuDraws;
        return;
    }
    const MATRIX& matrix = canvas->fieldMatrix;
    if (withFill) {
        gpu->fillRect(SurfaceRect { xmin, xmax, ymin, ymax }, &matrix, transformed(fillArgb));
        ++m_gpuDraws;
    }
    if (!withBorder)
        return;
    const float across = pixelInTwips(true); // of the top and bottom lines
    const float along = pixelInTwips(false); // of the left and right lines
    if (across <= 0 || along <= 0)
        return;
    const uint32_t colour = transformed(borderArgb);
    ++m_gpuDraws;
    // The raster's one-pixel lines cover the pixels right of and below
    // the line they follow: the lines move half a device pixel each way.
    float shift[2] = { 0, 0 };
    halfPixelInTwips(shift);
    const float left = float(xmin) + shift[0], right = float(xmax) + shift[0];
    const float top = float(ymin) + shift[1], bottom = float(ymax) + shift[1];
    // The corners belong to the horizontal lines alone: a translucent
    // border covers them once, as one outline would.
    const float over = along / 2;
    const float inside = across / 2;
    gpu->strokeLine(left - over, top, right + over, top, across, matrix, colour);
    if (bottom - top > across)
        gpu->strokeLine(right, top + inside, right, bottom - inside, along, matrix, colour);
    gpu->strokeLine(left - over, bottom, right + over, bottom, across, matrix, colour);
    if (bottom - top > across)
        gpu->strokeLine(left, top + inside, left, bottom - inside, along, matrix, colour);
}

void TextRunRenderer::releaseScissor()
{
    if (m_scissorSet)
        m_scissorSet->popScissor();
    m_scissorSet = nullptr;
}

RColor* TextRunRenderer::colourFor(uint32_t argb, const RColor* apart)
{
    const TextRunCanvas* canvas = m_canvas;
    if (!canvas || !canvas->node)
        return nullptr;
    // The colour as it will be stored: transformed, then premultiplied.
    RColor probe(true);
    probe.setSolid(canvas->colourTransform, (argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff, argb >> 24);
    uint32_t highest = 0;
    for (RColor* c = canvas->node->colors; c; c = c->next) {
        if (c != apart && c->kind == RColor::kSolid && c->colour == probe.colour)
            return c;
        highest = std::max(highest, c->layerOrder);
    }
    if (canvas->suspendCount != 0)
        return nullptr;
    RColor* made = new RColor();
    made->setSolid(canvas->colourTransform, (argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff, argb >> 24);
    made->layerOrder = highest + 1;
    made->next = canvas->node->colors;
    canvas->node->colors = made;
    if (canvas->raster && canvas->raster->surface())
        made->buildCache(canvas->raster);
    return made;
}

void TextRunRenderer::fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb)
{
    drawRect(x0, y0, x1, y1, 0, argb, false, true);
}

void TextRunRenderer::drawRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t borderArgb,
    uint32_t fillArgb, bool withBorder, bool withFill)
{
    const TextRunCanvas* canvas = m_canvas;
    if (!embeddedMode()) {
        // Device mode in software: the device's rectangle, then its four
        // lines (top, right, bottom, left).
        if (withFill)
            deviceFillRect(x0, y0, x1, y1, fillArgb);
        if (withBorder) {
            deviceDrawLine(x0, y0, x1, y0, borderArgb);
            deviceDrawLine(x1, y0, x1, y1, borderArgb);
            deviceDrawLine(x0, y1, x1, y1, borderArgb);
            deviceDrawLine(x0, y0, x0, y1, borderArgb);
        }
        return;
    }
    if (!canvas || !canvas->node)
        return;
    DisplayList* list = canvas->node->displayList();
    SRECT rect;
    rect.xmin = std::min(x0, x1);
    rect.xmax = std::max(x0, x1);
    rect.ymin = std::min(y0, y1);
    rect.ymax = std::max(y0, y1);
    RColor* fill = withFill ? colourFor(fillArgb) : nullptr;
    if (fill)
        addTransformedRectEdges(rect, canvas->fieldMatrix, canvas->rasterScale, fill, nullptr,
            m_contentVersion, list, canvas->player, &canvas->node->edges);
    if (withBorder) {
        // The border's own fill, even in the background's colour: the
        // stroke winds against the rectangle, and in one fill's count the
        // two would cancel under the border's inner half.
        RColor* border = colourFor(borderArgb, fill);
        if (!border)
            return;
        SPOINT corners[4];
        const SPOINT twips[4] = { { rect.xmin, rect.ymin }, { rect.xmax, rect.ymin },
            { rect.xmax, rect.ymax }, { rect.xmin, rect.ymax } };
        for (int i = 0; i < 4; ++i)
            canvas->fieldMatrix.transformPoint(twips[i], &corners[i]);
        LineStroker stroker(canvas->player, list, &canvas->node->edges, 0, 3 * 256, canvas->rasterScale);
        stroker.beginLine(0, border);
        for (int i = 0; i < 4; ++i) {
            SCURVE side;
            side.setLine(corners[i], corners[(i + 1) % 4]);
            stroker.addSegment(side);
        }
        stroker.endPath();
    }
}

void TextRunRenderer::deviceFillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb)
{
    PixelSurface* surface = m_canvas ? m_canvas->surface : nullptr;
    if (!surface)
        return;
    RColor premultiplied(true);
    premultiplied.setSolid(nullptr, (argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff, argb >> 24);
    SurfaceRect rect;
    rect.xmin = std::min(x0, x1);
    rect.xmax = std::max(x0, x1);
    rect.ymin = std::min(y0, y1);
    rect.ymax = std::max(y0, y1);
    surface->fillRect(rect, packPixel(premultiplied.colour));
}

void TextRunRenderer::deviceDrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb)
{
    // A device without fonts draws the axis-aligned lines of boxes and
    // underlines, one pixel wide, through the end pixels.
    if (x0 != x1 && y0 != y1)
        return;
    const int32_t left = std::min(x0, x1), top = std::min(y0, y1);
    const int32_t right = std::max(x0, x1), bottom = std::max(y0, y1);
    deviceFillRect(
        left, top, right < INT32_MAX ? right + 1 : right, bottom < INT32_MAX ? bottom + 1 : bottom, argb);
}
