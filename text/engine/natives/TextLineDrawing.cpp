// text/engine/natives/TextLineDrawing.cpp
#include "text/engine/natives/TextLineDrawing.h"

#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/EdgeBuilder.h"
#include "player/display/GlyphMeshTable.h"
#include "player/display/PathData.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/TextLineEdges.h"
#include "player/input/View.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/EngineFont.h"
#include "player/movie/FontCharacter.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/shapes/GPUFillStyles.h"
#include "render/gpu/shapes/GPUShape.h"
#include "render/gpu/shapes/GPUShapeBuilder.h"
#include "render/gpu/shapes/draw/GlyphShapeMesh.h"
#include "render/software/raster/GlyphRunFill.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/text/TextLineNode.h"
#include "text/classic/CachedGlyphNode.h"
#include "text/classic/EDevice.h"
#include "text/classic/GlyphFont.h"
#include "text/classic/SSaffronRenderer.h"
#include "text/classic/Saffron.h"
#include "text/engine/TextLayoutContext.h"
#include "text/engine/natives/TextLineObject.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphScaler.h"
#include "text/fonts/Outline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <optional>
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

// The glyphs the line draws as outlines, with the outline each has at its
// size (those queued elsewhere, and those the scaler cannot give, are
// left out).
template <class Queued, class Visit>
void forEachOutline(TextLineObject* line, GlyphScalers& scalers, Queued&& queued, Visit&& visit)
{
    line->forEachGlyph([&](const TextLineObject::PlacedGlyph& g) {
        if (queued(g))
            return;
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

// The font character an embedded font's instance was opened for (its
// DefineFont4 record, whose engine font is this instance), else null.
CharacterDefinition* engineFontRecord(FontInstance* font)
{
    if (!font || fontIsPlatformFont(font))
        return nullptr;
    auto* record = static_cast<CharacterDefinition*>(fontGetClientData(font));
    if (!record || record->kind != CharacterDefinition::kFont || !record->font || !record->font->engine
        || record->font->engine->instance != font)
        return nullptr;
    return record;
}

// The turn of each rotation code in the line's twips (y down), as
// rotatePoint turns a glyph's offsets in the line (y up): (a, b, c, d) with
// x' = a x + c y, y' = b x + d y. Each is its inverse's transpose.
constexpr double kTwipsTurns[4][4] = { { 1, 0, 0, 1 }, { 0, -1, 1, 0 }, { -1, 0, 0, -1 }, { 0, 1, -1, 0 } };

// Where a glyph's 1024-unit outline (twips, y down) goes in the raster:
// scaled to its size and slanted as the layout measured a face that asks
// for it, turned with the glyph as rotatePoint turns it (in the line's y
// down), placed at its pen rounded to twips, then under the node's matrix.
MATRIX glyphPlacement(const TextLineObject::PlacedGlyph& g, const MATRIX& matrix)
{
    const double f = double(g.size) / 2048 / 1024;
    const double h = fontWantsSyntheticItalic(g.font) ? 0.2 * f : 0;
    const double* o = kTwipsTurns[g.rotation & 3];
    // The turn after the size and slant (a = f, b = 0, c = -h, d = f).
    const double ta = o[0] * f, tb = o[1] * f;
    const double tc = -o[0] * h + o[2] * f, td = -o[1] * h + o[3] * f;
    float m[6];
    matrix.toFloats(m);
    const double px = std::round(double(g.x) * 20 / 2048);
    const double py = std::round(-double(g.y) * 20 / 2048);
    const auto whole
        = [](double v) { return int32_t(std::clamp(std::round(v), -1073741824.0, 1073741823.0)); };
    MATRIX out;
    out.form = MATRIX::kFloat;
    out.set(whole(m[0] * px + m[2] * py + m[4]), whole(m[1] * px + m[3] * py + m[5]), m[0] * ta + m[2] * tb,
        m[1] * ta + m[3] * tb, m[0] * tc + m[2] * td, m[1] * tc + m[3] * td);
    return out;
}

// Glyphs whose device size (the renderer's scale times the size in twips)
// is above this are drawn as outlines.
constexpr float kLargestAdvancedSize = 2000;

// The glyph renderer's view of the embedded font a run was laid out with:
// the whole font file of its DefineFont4 definition, opened by the
// renderer's own engine instance, made on first use and kept on the
// definition. Null for a device font or a font without its file.
GlyphFont* glyphFontOfRun(FontInstance* font)
{
    if (!font || fontIsPlatformFont(font))
        return nullptr;
    auto* record = static_cast<CharacterDefinition*>(fontGetClientData(font));
    if (!record || record->kind != CharacterDefinition::kFont || !record->font || !record->font->font4
        || !record->data || record->length <= 0 || record->length == CharacterDefinition::kLengthUnset)
        return nullptr;
    FontCharacterData& data = *record->font;
    if (!data.glyphFont) {
        auto view = std::make_shared<GlyphFont>();
        view->kind = GlyphFont::kKind91;
        view->data = record->data;
        view->length = record->length;
        // Kept when the file cannot be read, so it is not tried each frame.
        view->openFontEngine();
        data.glyphFont = std::move(view);
    }
    return data.glyphFont->scaler ? data.glyphFont.get() : nullptr;
}

// The glyph renderer's half of one build or draw of a line: the glyphs it
// draws instead of their outlines, offered one by one by the line's single
// walk. A glyph of an embedded font goes to the advanced renderer of its
// turn when its format asks for advanced anti-aliasing; otherwise, in the
// normal rendering mode and small enough on the device
// (TextLineNode::embeddedDrawing), it is rasterised by the glyph renderer
// once per quarter-pixel position through its bitmap cache, its glyph
// matrix turned with it. Both kinds are queued on grey glyph runs, each
// made with the first glyph that takes it: in software fills among the
// node's colours (each advanced one over its covered area, the bitmaps'
// over the node's bounds); on the GPU runs drawn through the glyph atlas. Consecutive bitmap glyphs of one
// font, size and colour go to the renderer as one run. A glyph refused is left to the caller's outline.
class RendererGlyphs {
public:
    RendererGlyphs(
        SObject* node, CorePlayer* player, const TransformState& state, const SRECT& nodeBounds, bool onGpu)
        : m_node(node)
        , m_player(player)
        , m_state(state)
        , m_nodeBounds(nodeBounds)
        , m_onGpu(onGpu)
    {
        DisplayList* list = node->displayList();
        m_rasterScale = std::max(list && list->rootTarget() ? list->rootTarget()->rasterScale() : 1, 1);
        m_saffron = player ? player->getSaffron() : nullptr;
        m_cached.saffron = m_saffron;
        m_cached.contentPlayer = player;
        m_cached.contentVersion = node->getContentVersion();
        m_cached.gpuComposited = onGpu;
        if (onGpu)
            m_bitmapGpuRun = std::make_unique<GlyphRunFill>();
        // Line pixels (y up) to device pixels (y up), both 16.16: the
        // node's matrix takes the line's twips (y down) to raster units.
        float m[6];
        state.matrix.toFloats(m);
        const double k = 20.0 / m_rasterScale;
        m_linear[0] = k * m[0];
        m_linear[1] = -k * m[1];
        m_linear[2] = -k * m[2];
        m_linear[3] = k * m[3];
        m_toDevice.a = fixed(m_linear[0]);
        m_toDevice.b = fixed(m_linear[1]);
        m_toDevice.c = fixed(m_linear[2]);
        m_toDevice.d = fixed(m_linear[3]);
        m_toDevice.tx = fixed(double(m[4]) / m_rasterScale);
        m_toDevice.ty = fixed(-double(m[5]) / m_rasterScale);
    }
    ~RendererGlyphs()
    {
        for (const std::unique_ptr<GlyphRunFill>& run : m_advancedGpuRuns)
            if (run)
                run->releaseGlyphs();
        if (m_bitmapGpuRun)
            m_bitmapGpuRun->releaseGlyphs();
    }
    RendererGlyphs(const RendererGlyphs&) = delete;
    RendererGlyphs& operator=(const RendererGlyphs&) = delete;

    // Queues g when the glyph renderer draws it; false: the caller draws
    // its outline.
    bool take(const TextLineObject::PlacedGlyph& g) { return g.advanced ? takeAdvanced(g) : takeBitmap(g); }

    // Hands the last bitmap run to the renderer.
    void finish()
    {
        if (m_records.empty() || !m_bitmapRun)
            return;
        // The em square at the run's size in line pixels, slanted as the
        // layout measured a face that asks for it, turned with the run as
        // its outlines turn (rotatePoint, y up), then onto the device.
        const double ppem = double(m_runSize) / 2048;
        const double slant = fontWantsSyntheticItalic(m_runInstance) ? 0.2 * ppem : 0;
        // Columns: where the glyph's x and y axes go in the line.
        static constexpr double kTurns[4][4]
            = { { 1, 0, 0, 1 }, { 0, 1, -1, 0 }, { -1, 0, 0, -1 }, { 0, -1, 1, 0 } };
        const double* turn = kTurns[m_runRotation & 3];
        // The line's linear map (x' = l0 x + l2 y, y' = l1 x + l3 y) after
        // the turn.
        const double l0 = m_linear[0] * turn[0] + m_linear[2] * turn[1];
        const double l1 = m_linear[1] * turn[0] + m_linear[3] * turn[1];
        const double l2 = m_linear[0] * turn[2] + m_linear[2] * turn[3];
        const double l3 = m_linear[1] * turn[2] + m_linear[3] * turn[3];
        fontengine::GlyphTransform glyphMatrix {};
        glyphMatrix.a = fixed(l0 * ppem);
        glyphMatrix.b = fixed(l1 * ppem);
        glyphMatrix.c = fixed(l0 * slant + l2 * ppem);
        glyphMatrix.d = fixed(l1 * slant + l3 * ppem);
        Saffron::drawCachedGlyphs(m_saffron, &m_cached, m_runFont,
            reinterpret_cast<const uint8_t*>(m_records.data()), int32_t(m_records.size()), m_toDevice,
            glyphMatrix, m_runColour, 0);
        m_records.clear();
        const uint32_t colour
            = m_state.colorTransform.flags ? m_state.colorTransform.apply(m_runColour) : m_runColour;
        Saffron::queueCachedGlyphs(&m_cached, m_bitmapRun, colour);
    }

    // On the GPU: the queued glyphs through the renderer's glyph atlas,
    // the advanced ones first.
    bool drawOnGpu(GPURenderer2D& renderer)
    {
        finish();
        bool drew = false;
        const auto draw = [&](GlyphRunFill* run) {
            if (!run)
                return;
            drew |= run->drawOnGpu(renderer);
            run->releaseGlyphs();
        };
        for (const std::unique_ptr<GlyphRunFill>& run : m_advancedGpuRuns)
            draw(run.get());
        draw(m_bitmapGpuRun.get());
        return drew;
    }

private:
    static int32_t fixed(double v)
    {
        return std::isfinite(v) ? int32_t(std::clamp(v * 65536, -2147483520.0, 2147483520.0)) : 0;
    }

    // An embedded-font glyph whose format asks for advanced anti-aliasing,
    // at a size the renderer takes: through the renderer of its turn, at
    // its pen turned back into that renderer's space.
    bool takeAdvanced(const TextLineObject::PlacedGlyph& g)
    {
        GlyphFont* font = glyphFontOfRun(g.font);
        const int32_t turn = g.rotation & 3;
        if (!font || !advancedReady(turn))
            return false;
        SSaffronRenderer& renderer = *m_renderers[size_t(turn)];
        // 1/2048 pixel to twips.
        const double heightTwips = double(g.size) * 20 / 2048;
        if (!(heightTwips > 0) || renderer.scaleY() * float(heightTwips) > kLargestAdvancedSize)
            return false;
        const int64_t x = std::lround(double(g.x) * 20 / 2048);
        const int64_t y = std::lround(-double(g.y) * 20 / 2048);
        const double* o = kTwipsTurns[turn];
        const auto twips = [](double v) { return int32_t(std::clamp(v, -1073741824.0, 1073741823.0)); };
        const SPOINT at { twips(o[0] * double(x) + o[1] * double(y)),
            twips(o[2] * double(x) + o[3] * double(y)) };
        // A glyph the renderer leaves out (no settings to draw it with) is
        // drawn as an outline.
        return renderer.addGlyph(font, uint16_t(g.glyph), g.color, int32_t(std::lround(heightTwips)), at);
    }

    // Any other embedded-font glyph small enough on the device for a
    // cached bitmap.
    bool takeBitmap(const TextLineObject::PlacedGlyph& g)
    {
        if (!m_saffron || g.glyph > 0xFFFF)
            return false;
        if (TextLineNode::embeddedDrawing(m_state.matrix, m_rasterScale, g.size, false)
            != EmbeddedDrawing::GlyphBitmaps)
            return false;
        GlyphFont* font = glyphFontOfRun(g.font);
        if (!font || !bitmapsReady())
            return false;
        if (font != m_runFont || g.size != m_runSize || g.color != m_runColour || g.font != m_runInstance
            || g.rotation != m_runRotation)
            finish();
        m_runFont = font;
        m_runInstance = g.font;
        m_runRotation = g.rotation;
        m_runSize = g.size;
        m_runColour = g.color;
        LineGlyphRecord record;
        record.x = g.x;
        record.y = g.y;
        record.glyph = uint16_t(g.glyph);
        m_records.push_back(record);
        return true;
    }

    // The advanced renderer of a turn: its glyphs are drawn under the turn
    // followed by the node's matrix; the area it covers is the node's
    // bounds under the node's matrix alone, where the turned glyphs lie.
    bool advancedReady(int32_t turn)
    {
        std::unique_ptr<SSaffronRenderer>& made = m_renderers[size_t(turn)];
        if (made)
            return true;
        if (m_advancedFailed[size_t(turn)])
            return false;
        m_advancedFailed[size_t(turn)] = true;
        if (!m_saffron)
            return false;
        MATRIX turned = m_state.matrix;
        if (turn != 0) {
            const double* o = kTwipsTurns[turn];
            MATRIX orientation;
            orientation.a = int32_t(o[0] * MATRIX::kOne);
            orientation.b = int32_t(o[1] * MATRIX::kOne);
            orientation.c = int32_t(o[2] * MATRIX::kOne);
            orientation.d = int32_t(o[3] * MATRIX::kOne);
            MATRIX node = m_state.matrix;
            MATRIX::concat(orientation, node, &turned);
        }
        made = std::make_unique<SSaffronRenderer>(m_saffron, m_node, nullptr, turned, &m_state.matrix);
        SSaffronRenderer* renderer = made.get();
        // The matrices map to the raster's sub-pixels.
        renderer->nodeInfo().supersampling = std::clamp(m_rasterScale, 1, 16);
        if (!renderer->nodeInfo().player)
            renderer->nodeInfo().player = m_player;
        renderer->nodeInfo().gpuComposited = m_onGpu;
        renderer->setup(m_saffron, m_node, nullptr, turned);
        // A line's node runs no timeline and shows no movie's character:
        // its glyphs take the root movie's settings.
        GlyphNodeInfo& info = renderer->nodeInfo();
        if (!info.rootMovie)
            info.rootMovie = m_player->rootMovie();
        if (m_state.colorTransform.flags) {
            m_colourTransform = m_state.colorTransform;
            renderer->colourTransform = &m_colourTransform;
        }
        if (m_onGpu) {
            std::unique_ptr<GlyphRunFill>& run = m_advancedGpuRuns[size_t(turn)];
            run = std::make_unique<GlyphRunFill>();
            run->setRenderer(m_saffron);
            run->setContext(GlyphRunContext { info.player, info.contentVersion, true });
            renderer->gpuRun = run.get();
        }
        renderer->beginNode(false, false);
        m_advancedFailed[size_t(turn)] = false;
        return true;
    }

    bool bitmapsReady()
    {
        if (m_bitmapRun)
            return true;
        if (m_bitmapsFailed)
            return false;
        m_bitmapsFailed = true;
        // The fill covers the line's box with a margin for the glyphs'
        // soft edges beyond their ink.
        constexpr int32_t kMarginTwips = 60;
        SRECT area;
        area.setEmpty();
        if (!m_nodeBounds.isEmpty()) {
            SRECT grownBounds = m_nodeBounds;
            grownBounds.xmin -= kMarginTwips;
            grownBounds.ymin -= kMarginTwips;
            grownBounds.xmax += kMarginTwips;
            grownBounds.ymax += kMarginTwips;
            m_state.matrix.transformRect(grownBounds, &area);
        }
        m_bitmapRun = Saffron::beginCachedGlyphNode(
            m_saffron, m_node, m_cached, area, m_rasterScale, m_bitmapGpuRun.get());
        m_bitmapsFailed = !m_bitmapRun;
        return m_bitmapRun != nullptr;
    }

    SObject* m_node;
    CorePlayer* m_player;
    const TransformState& m_state;
    SRECT m_nodeBounds;
    bool m_onGpu;
    int32_t m_rasterScale = 1;
    Saffron* m_saffron = nullptr;
    // The advanced renderer and its run on the GPU.
    // The advanced renderers, one for each turn the line's glyphs take,
    // and their runs on the GPU.
    std::array<bool, 4> m_advancedFailed {};
    std::array<std::unique_ptr<SSaffronRenderer>, 4> m_renderers;
    ColorTransform m_colourTransform;
    std::array<std::unique_ptr<GlyphRunFill>, 4> m_advancedGpuRuns;
    // The cached bitmaps, their run (among the node's colours, or the GPU
    // one) and the run being gathered.
    bool m_bitmapsFailed = false;
    CachedGlyphNode m_cached;
    std::unique_ptr<GlyphRunFill> m_bitmapGpuRun;
    GlyphRunFill* m_bitmapRun = nullptr;
    double m_linear[4] = { 1, 0, 0, 1 };
    MATRIX m_toDevice {};
    GlyphFont* m_runFont = nullptr;
    FontInstance* m_runInstance = nullptr;
    int32_t m_runSize = 0;
    uint32_t m_runColour = 0;
    int32_t m_runRotation = 0;
    std::vector<LineGlyphRecord> m_records;
};

// Whether the node's glyphs may go to the glyph renderer at all: not into
// a clipping layer's mask, not while graphics are captured, not for a
// node drawn while its cache is suspended.
bool advancedAllowed(SObject* node, CorePlayer* player, bool clip)
{
    return !clip && node->clipDepth() == 0 && node->cacheSuspendCount() == 0
        && !isExtractingGraphics(node->displayList(), player);
}

// The player a line's node draws for.
CorePlayer* playerOfNode(SObject* node)
{
    DisplayList* list = node ? node->displayList() : nullptr;
    return list ? list->player() : nullptr;
}

// The line's device text when the platform draws its device glyphs, as it
// may for this node now (glyphs of a clipping layer, of captured graphics
// or of a suspended cache are outlines, as embedded ones are there); null
// otherwise.
LineDeviceText* platformDeviceText(SObject* node, CorePlayer* player, bool clip)
{
    auto* line = node ? dynamic_cast<TextLineObject*>(node->scriptObject()) : nullptr;
    if (!line || !advancedAllowed(node, player, clip))
        return nullptr;
    LineDeviceText* text = line->deviceText();
    return text && text->platformDraws() ? text : nullptr;
}

// A surface of width x height premultiplied pixels the CPU draws into,
// made by the view of the node's list, else one of plain memory; null when
// neither can be had.
PixelSurface* makeLineSurface(void* context, int32_t width, int32_t height)
{
    auto* node = static_cast<SObject*>(context);
    DisplayList* list = node ? node->displayList() : nullptr;
    return createPixelSurfaceOrMemory(list ? &list->view() : nullptr, width, height,
        int32_t(kSurface32Premultiplied), View::kClientSurface);
}

// The device glyphs drawn through the line node's own surface over target
// (pixels) under state, the platform renderer drawing on a canvas of the
// node's scale and colour transform (the surface's pixels carry the
// transform). False when nothing was drawn.
bool drawLineDeviceText(LineDeviceText& text, SObject* node, const TransformState& state,
    ScanlineRasterizer* raster, PixelSurface* target, int32_t scale, bool onGpu)
{
    text.recount();
    TextRunRenderer* renderer = text.node().renderer();
    if (text.deviceGlyphCount() == 0 || !renderer || !target)
        return false;
    // No player on the canvas: the surface is not the bitmap cache's to
    // evict. A decode making room mid-frame would free it while the raster
    // still holds its fill; it goes with the line, a change of its size or
    // the node's render data.
    TextRunCanvas canvas;
    canvas.node = node;
    canvas.raster = raster;
    canvas.rasterScale = scale;
    canvas.colourTransform = state.colorTransform.flags ? &state.colorTransform : nullptr;
    LineDrawContext context;
    context.raster = raster;
    context.targetSurface = target;
    // Shapes filed before the line are painted only when the frame ends:
    // text drawn straight onto the target would lie under them.
    context.targetAcceptsPlatformText = false;
    context.gpuCompositing = onGpu;
    context.rasterScale = scale;
    context.matrix = state.matrix;
    context.createSurface = &makeLineSurface;
    context.surfaceContext = node;
    context.submitSurface = false;
    renderer->setCanvas(&canvas);
    text.node().drawDeviceText(context);
    renderer->setCanvas(nullptr);
    return !text.node().surfaceArea().isEmpty() && text.node().surface();
}

// The display list's paint-time painter of a line's device text in
// software: the own surface's quadrilateral, filled with its pixels.
bool paintTextLineDeviceText(
    SObject* node, ScanlineRasterizer* raster, const TransformState& state, REdge** edges, RColor** fills)
{
    CorePlayer* player = playerOfNode(node);
    LineDeviceText* text = platformDeviceText(node, player, false);
    if (!text || !raster || !raster->surface()
        || !drawLineDeviceText(
            *text, node, state, raster, raster->surface(), std::max(raster->scale(), 1), false))
        return false;
    *edges = text->node().surfaceEdges();
    *fills = text->node().surfaceColour;
    return *edges != nullptr;
}

// On the GPU: the own surface drawn as a texture quad, one texel a device
// pixel at the area's corner.
bool drawTextLineDeviceTextOnGpu(
    SObject* node, CorePlayer* player, GPURenderer2D* renderer, const TransformState& state)
{
    LineDeviceText* text = platformDeviceText(node, player, false);
    DisplayList* list = node->displayList();
    RenderTarget* root = list ? list->rootTarget() : nullptr;
    PixelSurface* target = root ? root->pixelSurface() : nullptr;
    const int32_t scale = std::max(renderer->getAntialiasFactor(), 1);
    if (!text || !drawLineDeviceText(*text, node, state, nullptr, target, scale, true))
        return false;
    SBitmapCore* core = text->node().surfaceCore;
    GPUTextureSource* texture = core ? core->textureFace() : nullptr;
    if (!texture)
        return false;
    const SRECT& area = text->node().surfaceArea();
    TransformState quad = state;
    quad.matrix = MATRIX {};
    quad.matrix.tx = int32_t(std::clamp<int64_t>(int64_t(area.xmin) * scale, INT32_MIN + 1, INT32_MAX));
    quad.matrix.ty = int32_t(std::clamp<int64_t>(int64_t(area.ymin) * scale, INT32_MIN + 1, INT32_MAX));
    quad.colorTransform = ColorTransform {};
    return renderer->drawTextureQuad(texture, quad, scale, false, false);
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
    std::optional<RendererGlyphs> queued;
    if (advancedAllowed(node, player, clip))
        queued.emplace(node, player, state, line->nodeBounds(), false);
    // Device glyphs the painter draws through the node's own surface; a
    // hit test takes their outlines.
    const bool devicePainted = !node->outlineOnlyData && platformDeviceText(node, player, clip);
    const auto painted
        = [&](const TextLineObject::PlacedGlyph& g) { return devicePainted && fontIsPlatformFont(g.font); };
    // An embedded font's glyph is its character's glyph shape; a device
    // font's, which no character wraps, its scaler's outline.
    const auto drawnAsShape = [&](const TextLineObject::PlacedGlyph& g) {
        CharacterDefinition* record = engineFontRecord(g.font);
        const int64_t pixelsPerEm = int64_t(g.size) * 32;
        if (!record || pixelsPerEm <= 0 || pixelsPerEm > kMaxPixelsPerEm * 65536)
            return false;
        builder.fill0 = fillFor(g.color);
        addGlyphShape(record, g.glyph, glyphPlacement(g, state.matrix), builder);
        return true;
    };
    forEachOutline(
        line, scalers,
        [&](const TextLineObject::PlacedGlyph& g) {
            return painted(g) || (queued && queued->take(g)) || drawnAsShape(g);
        },
        [&](const TextLineObject::PlacedGlyph& g, const GlyphOutline& outline) {
            builder.fill0 = fillFor(g.color);
            addOutline(builder, outline, g, state.matrix);
        });
    if (queued)
        queued->finish();
}

// The character's glyph shape, the outline at 1024 units (twips, y down)
// that software feeds to its edge builder, each contour closed back to its
// start, walked into the renderer's path builder. Its contours wind:
// overlapping ones fill once. Null when the font gives no outline.
std::unique_ptr<GPUShape> buildEngineGlyphShape(
    CharacterDefinition* record, uint32_t glyph, GPUShapeBuilder& builder)
{
    builder.setWideSplit(false);
    builder.begin(1, 0);
    builder.setFill1(1, false);
    const bool added = walkClosedGlyphOutline(
        record, glyph, nullptr, [&](SPOINT point) { builder.moveTo(point.x, point.y); },
        [&](const ShapeCurve& curve) {
            if (curve.isLine)
                builder.lineTo(curve.anchor2.x, curve.anchor2.y);
            else
                builder.curveTo(curve.control.x, curve.control.y, curve.anchor2.x, curve.anchor2.y);
        },
        [&](SPOINT, SPOINT start) { builder.lineTo(start.x, start.y); });
    std::unique_ptr<GPUShape> shape = builder.end();
    return added ? std::move(shape) : nullptr;
}

// The vector glyph of an embedded font on the GPU: its outline shape from
// the font character's mesh table (an engine font keys it by glyph, having
// no shape data of its own), or built and kept there after its first draw;
// filled with the glyph's colour under the glyph's placement and the node's
// colour transform (glyph.transform, a TransformState).
bool drawEngineGlyphOnGpu(GPURenderer2D& renderer, const VectorGlyphRecord& glyph)
{
    auto* record = static_cast<CharacterDefinition*>(const_cast<void*>(glyph.font));
    const auto* state = static_cast<const TransformState*>(glyph.transform);
    GPUShapeBuilder* builder = renderer.getShapeBuilder();
    if (!record || !record->font || !state || !builder)
        return false;
    MeshResourceCache* cache = renderer.getGlyphMeshCache();
    GlyphMeshTable*& table = record->font->glyphMeshes.table;
    const uint32_t key = glyph.glyph;
    GlyphShapeMesh* made = nullptr;
    GPUShape* outline = nullptr;
    if (auto* kept = static_cast<GlyphShapeMesh*>(GlyphMeshTable::find(table, key));
        kept && kept->owner == cache) {
        outline = kept->shape.get();
    } else {
        std::unique_ptr<GPUShape> shape = buildEngineGlyphShape(record, glyph.glyph, *builder);
        if (!shape)
            return false;
        made = new GlyphShapeMesh(std::move(shape), cache);
        outline = made->shape.get();
    }
    GPUSolidFill fill;
    fill.setColour(glyph.colour);
    const bool drawn = outline->draw(&renderer, *state, nullptr, &fill);
    // Kept after its first draw, so that the cache charges its flattened
    // buffers too; not when the key is taken (by another renderer's mesh).
    if (made) {
        if (!GlyphMeshTable::find(table, key))
            GlyphMeshTable::add(table, cache, key, made);
        made->release();
    }
    return drawn;
}

// On the GPU path an embedded font's glyph is its character's glyph shape,
// as in software: a vector glyph of the line's run, placed as software
// places it (glyphPlacement), drawn after the walk (drawEngineGlyphOnGpu).
// A device font's outlines, in the line's twips, become shapes of the
// walk's renderer, drawn under the node's matrix: one shape for each run
// of glyphs of one colour (whose overlapping contours fill once, as in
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
    CorePlayer* player = node->displayList() ? node->displayList()->player() : nullptr;
    // Device glyphs the platform draws come first, through the node's own
    // surface: the other glyphs lie over them. Where the surface cannot be
    // drawn (no target, no texture) they are outlines as the others are.
    const bool devicePainted = drawTextLineDeviceTextOnGpu(node, player, renderer, state);
    drawn |= devicePainted;
    std::optional<RendererGlyphs> queued;
    if (advancedAllowed(node, player, false))
        queued.emplace(node, player, state, line->nodeBounds(), true);
    GlyphRunFill vectorRun;
    std::deque<TransformState> placements;
    const auto asVectorGlyph = [&](const TextLineObject::PlacedGlyph& g) {
        CharacterDefinition* record = engineFontRecord(g.font);
        const int64_t pixelsPerEm = int64_t(g.size) * 32;
        if (!record || pixelsPerEm <= 0 || pixelsPerEm > kMaxPixelsPerEm * 65536)
            return false;
        TransformState& placed = placements.emplace_back(state);
        placed.matrix = glyphPlacement(g, state.matrix);
        vectorRun.addVectorGlyph(VectorGlyphRecord { &placed, record, g.glyph, g.color });
        return true;
    };
    forEachOutline(
        line, scalers,
        [&](const TextLineObject::PlacedGlyph& g) {
            return (devicePainted && fontIsPlatformFont(g.font)) || (queued && queued->take(g))
                || asVectorGlyph(g);
        },
        [&](const TextLineObject::PlacedGlyph& g, const GlyphOutline& outline) {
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
                [&](SPOINT, SPOINT control, SPOINT to) {
                    builder->curveTo(control.x, control.y, to.x, to.y);
                });
        });
    finish();
    drawn |= vectorRun.drawOnGpu(*renderer);
    vectorRun.releaseGlyphs();
    if (queued)
        drawn |= queued->drawOnGpu(*renderer);
    return drawn;
}

} // namespace

LineDeviceText::LineDeviceText(const TextLineObject* line, SObject* node)
    : m_line(line)
    , m_shown(node)
{
    std::unique_ptr<EDevice> device(EDevice::create(nullptr));
    m_platformDraws = device && device->drawsIntoSurfaces();
    m_node = std::make_unique<TextLineNode>(node, this, std::move(device));
}

LineDeviceText::~LineDeviceText() = default;

void LineDeviceText::recount()
{
    m_deviceGlyphs = m_embeddedGlyphs = 0;
    m_line->forEachGlyph([&](const TextLineObject::PlacedGlyph& g) {
        int32_t& count = fontIsPlatformFont(g.font) ? m_deviceGlyphs : m_embeddedGlyphs;
        count = count < INT32_MAX ? count + 1 : count;
    });
}

SRECT LineDeviceText::bounds() const
{
    return m_shown ? m_shown->bounds : SRECT {};
}

void LineDeviceText::walk(TextLineWalker& walker) const
{
    m_line->forEachGlyph([&](const TextLineObject::PlacedGlyph& g) {
        if (g.glyph > 0xFFFF)
            return; // no run record holds it
        LineRunKey key;
        key.font = g.font;
        key.formatSize = g.size;
        key.rotation = g.rotation & 3;
        key.deviceFont = fontIsPlatformFont(g.font) != 0;
        key.argb = g.color;
        walker.glyph(key, g.x, g.y, uint16_t(g.glyph));
    });
}

void installTextLineDrawing()
{
    setTextLinePainter(&paintTextLineDeviceText);
    setTextLineCacheRelease([](SObject* node) {
        auto* line = node ? dynamic_cast<TextLineObject*>(node->scriptObject()) : nullptr;
        if (LineDeviceText* text = line ? line->existingDeviceText() : nullptr)
            text->node().releaseSurface();
    });
    setTextLineEdgeBuilder(&buildTextLineEdges);
    setTextLineGPUDrawer(&drawTextLineOnGpu);
    GlyphRunFill::setVectorGlyphDrawer(&drawEngineGlyphOnGpu);
}

} // namespace tvmplus
