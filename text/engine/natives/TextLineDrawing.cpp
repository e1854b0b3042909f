// text/engine/natives/TextLineDrawing.cpp
#include "text/engine/natives/TextLineDrawing.h"

#include "player/display/DisplayList.h"
#include "player/display/EdgeBuilder.h"
#include "player/display/PathData.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/SObject.h"
#include "player/display/TextLineEdges.h"
#include "text/engine/TextLayoutContext.h"
#include "text/engine/natives/TextLineObject.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphScaler.h"
#include "text/fonts/Outline.h"

#include <algorithm>
#include <cmath>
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

// Feeds the outline's segments to builder as curves in raster units.
void addOutline(EdgeBuilder& builder, const GlyphOutline& outline, const TextLineObject::PlacedGlyph& g,
    const MATRIX& matrix)
{
    const uint32_t* words = outline.words;
    const uint32_t count = outline.wordCount;
    SPOINT pen {};
    SPOINT start {};
    bool open = false;
    const auto closeContour = [&] {
        if (open && (pen.x != start.x || pen.y != start.y))
            builder.addCurve(ShapeCurve::line(pen, start));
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
            pen = start = a;
            open = true;
        } else if (kind == OutlineLine) {
            builder.addCurve(ShapeCurve::line(pen, a));
            pen = a;
        } else {
            const SPOINT b = placed(g, matrix, int32_t(words[i + 2]), int32_t(words[i + 3]));
            builder.addCurve(ShapeCurve { pen, a, b, false });
            pen = b;
        }
        i += 2 * points;
    }
    closeContour();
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
    line->forEachGlyph([&](const TextLineObject::PlacedGlyph& g) {
        // 1/2048 pixel per em to 16.16 pixels per em.
        const int64_t pixelsPerEm = int64_t(g.size) * 32;
        if (!g.font || pixelsPerEm <= 0 || pixelsPerEm > kMaxPixelsPerEm * 65536)
            return;
        const GlyphOutline* outline = scalers.outline(g.font, g.glyph, int32_t(pixelsPerEm));
        if (!outline || outline->wordCount == 0)
            return;
        builder.fill0 = fillFor(g.color);
        addOutline(builder, *outline, g, state.matrix);
    });
}

} // namespace

void installTextLineDrawing()
{
    setTextLineEdgeBuilder(&buildTextLineEdges);
}

} // namespace tvmplus
