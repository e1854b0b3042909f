// text/engine/natives/TextLineDrawing.cpp
#include "text/engine/natives/TextLineDrawing.h"

#include "player/display/DisplayList.h"
#include "player/display/EdgeBuilder.h"
#include "player/display/PathData.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/SObject.h"
#include "player/display/TextLineEdges.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/shapes/GPUFillStyles.h"
#include "render/gpu/shapes/GPUShape.h"
#include "render/gpu/shapes/GPUShapeBuilder.h"
#include "text/engine/TextLayoutContext.h"
#include "text/engine/natives/TextLineObject.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphScaler.h"
#include "text/fonts/Outline.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace tvmplus {
namespace {

using namespace fontengine;

// Sizes the scaler refuses (more than 2000 pixels per em) draw nothing.
constexpr int64_t kMaxPixelsPerEm = 2000;

// The scalers of one build, one per font, with the outline buffer they
// write into; all go when the build ends.
class GlyphScalers {
public:
    explicit GlyphScalers(FontAllocator* allocator)
        : m_allocator(allocator)
    {
    }
    ~GlyphScalers()
    {
        for (auto& [font, scaler] : m_scalers)
            glyphScalerDestroy(scaler);
        if (m_outline.words)
            m_allocator->free(m_allocator, m_outline.words);
    }
    GlyphScalers(const GlyphScalers&) = delete;
    GlyphScalers& operator=(const GlyphScalers&) = delete;

    // The glyph's outline at pixelsPerEm (16.16), in 16.16 pixels, y up;
    // null when the font cannot give it.
    const GlyphOutline* outline(FontInstance* font, uint32_t glyph, int32_t pixelsPerEm)
    {
        GlyphScaler* scaler = scalerFor(font);
        if (!scaler)
            return nullptr;
        GlyphTransform transform { pixelsPerEm, 0, 0, pixelsPerEm, 0, 0 };
        // A face that asks for a slant gets it as the layout measured it.
        if (fontWantsSyntheticItalic(font))
            transform.c = int32_t(std::lround(0.2 * pixelsPerEm));
        FontStatus status = 0;
        m_outline.wordCount = 0;
        glyphScalerGetOutline(scaler, &status, glyph, &transform, &m_outline);
        return fontFailed(&status) || !m_outline.words ? nullptr : &m_outline;
    }

private:
    GlyphScaler* scalerFor(FontInstance* font)
    {
        for (auto& [known, scaler] : m_scalers)
            if (known == font)
                return scaler;
        FontStatus status = 0;
        GlyphScaler* scaler = glyphScalerCreate(m_allocator, &status, font, m_allocator, RenderGrey, 0);
        if (scaler && !fontFailed(&status))
            glyphScalerSetOutlineForm(scaler, &status, OutlineFormQuadratic);
        if (!scaler || fontFailed(&status)) {
            glyphScalerDestroy(scaler);
            scaler = nullptr;
        }
        m_scalers.emplace_back(font, scaler);
        return scaler;
    }

    FontAllocator* m_allocator;
    std::vector<std::pair<FontInstance*, GlyphScaler*>> m_scalers;
    GlyphOutline m_outline {};
};

// A glyph's outline point (16.16 pixels from its pen, y up) in raster
// units: turned with the glyph, placed at its pen, y turned downwards into
// the line's twips, then under the node's matrix.
SPOINT placed(const TextLineObject::PlacedGlyph& g, const MATRIX& matrix, int32_t fx, int32_t fy)
{
    // 16.16 pixels to 1/2048 pixel: a shift by 5.
    const RotatedPoint p = rotatePoint(g.x, g.y, g.rotation, fx / 32, fy / 32);
    const auto twips = [](int64_t v) {
        return int32_t(
            std::clamp<int64_t>(std::llround(double(v) * 20 / 2048), INT32_MIN / 2, INT32_MAX / 2));
    };
    SPOINT out;
    matrix.transformPoint(SPOINT { twips(p.x), twips(-int64_t(p.y)) }, &out);
    return out;
}

// Walks the outline's contours as points placed under matrix: move to a
// contour's start, lines and quadratic curves (control, anchor), each
// contour closed back to its start.
template <class Move, class Line, class Quad>
void walkOutline(const GlyphOutline& outline, const TextLineObject::PlacedGlyph& g, const MATRIX& matrix,
    Move&& move, Line&& line, Quad&& quad)
{
    const uint32_t* words = outline.words;
    const uint32_t count = outline.wordCount;
    SPOINT pen {};
    SPOINT start {};
    bool open = false;
    const auto closeContour = [&] {
        if (open && (pen.x != start.x || pen.y != start.y))
            line(pen, start);
        open = false;
    };
    for (uint32_t i = 0; i < count;) {
        const uint32_t kind = words[i++];
        const uint32_t points = kind == OutlineQuad ? 2 : 1;
        if (kind < OutlineMove || kind > OutlineQuad || i + 2 * points > count)
            break; // the quadratic form asked for has no other commands
        const SPOINT a = placed(g, matrix, int32_t(words[i]), int32_t(words[i + 1]));
        if (kind == OutlineMove) {
            closeContour();
            move(a);
            pen = start = a;
            open = true;
        } else if (kind == OutlineLine) {
            line(pen, a);
            pen = a;
        } else {
            const SPOINT b = placed(g, matrix, int32_t(words[i + 2]), int32_t(words[i + 3]));
            quad(pen, a, b);
            pen = b;
        }
        i += 2 * points;
    }
    closeContour();
}

// Feeds the outline's segments to builder as curves in raster units.
void addOutline(EdgeBuilder& builder, const GlyphOutline& outline, const TextLineObject::PlacedGlyph& g,
    const MATRIX& matrix)
{
    walkOutline(
        outline, g, matrix, [](SPOINT) {},
        [&](SPOINT from, SPOINT to) { builder.addCurve(ShapeCurve::line(from, to)); },
        [&](SPOINT from, SPOINT control, SPOINT to) {
            builder.addCurve(ShapeCurve { from, control, to, false });
        });
}

// The glyphs the line draws, with the outline each has at its size; those
// the scaler cannot give are left out.
template <class Visit> void forEachOutline(TextLineObject* line, GlyphScalers& scalers, Visit&& visit)
{
    line->forEachGlyph([&](const TextLineObject::PlacedGlyph& g) {
        // 1/2048 pixel per em to 16.16 pixels per em.
        const int64_t pixelsPerEm = int64_t(g.size) * 32;
        if (!g.font || pixelsPerEm <= 0 || pixelsPerEm > kMaxPixelsPerEm * 65536)
            return;
        const GlyphOutline* outline = scalers.outline(g.font, g.glyph, int32_t(pixelsPerEm));
        if (!outline || outline->wordCount == 0)
            return;
        visit(g, *outline);
    });
}

void buildTextLineEdges(SObject* node, CorePlayer* player, const TransformState& state, bool clip)
{
    auto* line = dynamic_cast<TextLineObject*>(node->scriptObject());
    const RasterRecordHooks* hooks = rasterRecordHooks();
    FontAllocator* allocator = line ? line->fontAllocator() : nullptr;
    if (!line || !hooks || !allocator)
        return;
    ScanlineRasterizer* raster = node->paintingRaster();
    // A clipping layer fills every glyph with one mask colour.
    RColor* mask = nullptr;
    if (clip || node->clipDepth() != 0) {
        mask = hooks->newColor(raster, node->colors);
        node->colors = mask;
        hooks->setMask(mask);
    }
    std::vector<std::pair<uint32_t, RColor*>> fills;
    uint32_t layer = 1;
    const auto fillFor = [&](uint32_t argb) {
        if (mask)
            return mask;
        for (const auto& [known, fill] : fills)
            if (known == argb)
                return fill;
        RColor* fill = hooks->newColor(raster, node->colors);
        node->colors = fill;
        hooks->setLayerOrder(fill, layer++);
        hooks->setSolid(
            fill, state.colorTransform.flags ? &state.colorTransform : nullptr, colorChannelsOf(argb));
        fills.emplace_back(argb, fill);
        return fill;
    };
    EdgeBuilder builder;
    builder.init(player, node->renderTarget(), &node->edges);
    if (!node->renderTarget())
        builder.displayList = node->displayList();
    // Outlines wind: overlapping contours of one glyph fill once.
    builder.fillMode = uint8_t(kWindingNonZero);
    GlyphScalers scalers(allocator);
    forEachOutline(line, scalers, [&](const TextLineObject::PlacedGlyph& g, const GlyphOutline& outline) {
        builder.fill0 = fillFor(g.color);
        addOutline(builder, outline, g, state.matrix);
    });
}

// On the GPU path the same outlines, in the line's twips, become shapes of
// the walk's renderer, drawn under the node's matrix: one shape for each
// run of glyphs of one colour (whose overlapping contours fill once, as in
// software), each filled with its colour through the colour transform.
bool drawTextLineOnGpu(SObject* node, GPURenderer2D* renderer, const TransformState& state)
{
    auto* line = node ? dynamic_cast<TextLineObject*>(node->scriptObject()) : nullptr;
    FontAllocator* allocator = line ? line->fontAllocator() : nullptr;
    GPUShapeBuilder* builder = renderer ? renderer->getShapeBuilder() : nullptr;
    if (!line || !allocator || !builder)
        return false;
    const MATRIX twips {};
    bool drawn = false;
    bool building = false;
    uint32_t colour = 0;
    const auto finish = [&] {
        if (!building)
            return;
        building = false;
        std::unique_ptr<GPUShape> shape = builder->end();
        if (!shape)
            return;
        GPUSolidFill fill;
        fill.setColour(colour);
        drawn |= shape->draw(renderer, state, nullptr, &fill);
    };
    GlyphScalers scalers(allocator);
    forEachOutline(line, scalers, [&](const TextLineObject::PlacedGlyph& g, const GlyphOutline& outline) {
        if (building && g.color != colour)
            finish();
        if (!building) {
            builder->setWideSplit(false);
            builder->begin(1, 0);
            builder->setFill1(1, false);
            building = true;
            colour = g.color;
        }
        walkOutline(
            outline, g, twips, [&](SPOINT at) { builder->moveTo(at.x, at.y); },
            [&](SPOINT, SPOINT to) { builder->lineTo(to.x, to.y); },
            [&](SPOINT, SPOINT control, SPOINT to) { builder->curveTo(control.x, control.y, to.x, to.y); });
    });
    finish();
    return drawn;
}

} // namespace

void installTextLineDrawing()
{
    setTextLineEdgeBuilder(&buildTextLineEdges);
    setTextLineGPUDrawer(&drawTextLineOnGpu);
}

} // namespace tvmplus
