// text/classic/SSaffronRenderer.cpp
#include "text/classic/SSaffronRenderer.h"

#include "player/display/BitmapQuad.h"
#include "player/display/DisplayList.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "render/software/raster/GlyphRunFill.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "runtime/gc/SystemAlloc.h"
#include "text/classic/DistanceOutline.h"
#include "text/classic/GlyphFont.h"
#include "text/classic/GlyphOutlines.h"
#include "text/classic/GlyphPlacement.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextFieldHooks.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Grown on every side so that glyphs reaching past the bounds are covered.
constexpr int32_t kCoverMarginTwips = 60;

float snap(float v, float steps)
{
    return float(std::lrintf(v * steps)) / steps;
}

// 0xAARRGGBB as the glyph runs blend it: each colour channel scaled by
// (alpha + 1) / 256 below full alpha, as solid fills store theirs.
uint32_t premultiplied(uint32_t argb)
{
    const uint32_t alpha = argb >> 24;
    if (alpha >= 255)
        return argb;
    auto scaled = [&](int shift) { return (((argb >> shift) & 0xFF) * (alpha + 1) >> 8) << shift; };
    return alpha << 24 | scaled(16) | scaled(8) | scaled(0);
}

SRECT grown(const SRECT& r, int32_t by)
{
    if (r.isEmpty())
        return r;
    SRECT out = r;
    out.xmin = int32_t(std::max<int64_t>(int64_t(r.xmin) - by, INT32_MIN + 1));
    out.ymin = int32_t(std::max<int64_t>(int64_t(r.ymin) - by, INT32_MIN + 1));
    out.xmax = int32_t(std::min<int64_t>(int64_t(r.xmax) + by, INT32_MAX));
    out.ymax = int32_t(std::min<int64_t>(int64_t(r.ymax) + by, INT32_MAX));
    return out;
}

} // namespace

SSaffronRenderer::SSaffronRenderer(
    Saffron* saffron, SObject* node, RichEdit* field, const MATRIX& matrix, const MATRIX* viewMatrix)
{
    if (viewMatrix) {
        m_viewMatrix = *viewMatrix;
        m_hasViewMatrix = true;
    }
    setup(saffron, node, field, matrix);
}

SSaffronRenderer::~SSaffronRenderer() = default;

void SSaffronRenderer::readNode()
{
    if (m_field) {
        m_info.player = m_field->player();
        m_info.contentMovie = m_field->movie();
        m_info.contentVersion = m_field->movieVersion();
        const TextFieldHooks& hooks = textFieldHooks();
        const int shift = hooks.rasterSupersampleShift ? hooks.rasterSupersampleShift(m_field) : 0;
        m_info.supersampling = 1 << std::clamp(shift, 0, 4);
        // Without the hook the node's raster says it: the field's matrix
        // maps to its sub-pixels.
        DisplayList* list = m_node ? m_node->displayList() : nullptr;
        if (!hooks.rasterSupersampleShift && list && list->rootTarget())
            m_info.supersampling = std::clamp(list->rootTarget()->rasterScale(), 1, 16);
    }
    if (m_node) {
        if (ScriptThread* thread = m_node->thread()) {
            if (!m_info.contentMovie)
                m_info.contentMovie = thread->movie();
            if (!m_info.player)
                m_info.player = thread->player();
        }
        // A node no timeline runs (static text drawn for a test or a
        // snapshot) takes its character's movie.
        if (!m_info.contentMovie && m_node->character())
            m_info.contentMovie = m_node->character()->movie;
        if (!m_field)
            m_info.contentVersion = m_node->getContentVersion();
    }
    if (!m_info.rootMovie && m_info.contentMovie) {
        ScriptPlayer* root = m_info.contentMovie;
        while (root->parentMovie())
            root = root->parentMovie();
        m_info.rootMovie = root;
    }
}

void SSaffronRenderer::setup(Saffron* saffron, SObject* node, RichEdit* field, const MATRIX& matrix)
{
    // 1. Hold the renderer's node, field and matrix.
    m_saffron = saffron;
    m_node = node;
    m_field = field;
    m_matrix = matrix;
    m_displayMode = 7;
    readNode();
    // 2. The raster's supersampling factor.
    const double s = std::clamp(m_info.supersampling, 1, 16);
    // 3. The device matrix: older content keeps the raster's 16.16
    // precision of the scaled terms.
    const double a = matrix.getA(), b = matrix.getB(), c = matrix.getC(), d = matrix.getD();
    auto term = [&](double v) {
        const double scaled = v / s;
        if (m_info.contentVersion >= 10 || matrix.isFloat())
            return float(scaled);
        return float(std::round(std::clamp(scaled * 65536, -2.0e9, 2.0e9)) / 65536);
    };
    m_device[0] = term(a);
    m_device[1] = term(b);
    m_device[2] = term(c);
    m_device[3] = term(d);
    m_device[4] = float(matrix.tx / s);
    m_device[5] = float(matrix.ty / s);
    // 4. The rotation and scales, in pixels.
    m_rotation = float(-std::atan2(b, a));
    m_scaleX = float(20 / s * std::hypot(a, b));
    m_scaleY = float(20 / s * std::hypot(c, d));
    m_coveredArea.setEmpty();
}

int32_t SSaffronRenderer::gridFitType() const
{
    return forceAdvanced ? TextRenderSettings::kGridNone : settings.effectiveGridFitType(m_saffron);
}

GlyphRenderNode* SSaffronRenderer::beginNode(bool clearOnly, bool reuse)
{
    // 1. The node's settings as its character carries them now (what
    // script set stays while they do).
    if (const TextRenderSettings* current = refreshTextRenderSettings(m_node))
        settings = *current;
    if (m_saffron)
        m_displayMode = m_saffron->displayMode;
    // 2. A clear only updates the bounds.
    if (clearOnly) {
        updateBounds();
        return nullptr;
    }
    // 3. The node of the last draw serves again when asked.
    if (reuse && m_renderNode)
        return m_renderNode.get();
    // 4. A fresh node; the raster visits the covered area.
    m_renderNode = std::make_unique<GlyphRenderNode>();
    m_renderNode->saffron = m_saffron;
    m_renderNode->player = m_info.player;
    m_renderNode->contentVersion = m_info.contentVersion;
    m_renderNode->gpuComposited = m_info.gpuComposited;
    updateBounds();
    if (!gpuRun)
        addGlyphRunColour();
    return m_renderNode.get();
}

void SSaffronRenderer::addGlyphRunColour()
{
    m_runColour = nullptr;
    // Without the raster's record table the node could not free the fill.
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!m_node || !m_saffron || !hooks)
        return;
    RenderTarget* target = m_node->renderTarget();
    ScanlineRasterizer* raster = target && target->pixelSurface() ? target->raster() : nullptr;
    RColor* colour = hooks->newColor(raster, m_node->colors);
    colour->setType(RColor::kGlyphGrey);
    colour->raster = raster;
    GlyphRunFill* run = colour->glyphRun();
    run->setRenderer(m_saffron);
    run->setContext(GlyphRunContext { m_info.player, m_info.contentVersion, m_info.gpuComposited });
    m_node->colors = colour;
    // The painter visits the covered area, where the glyphs' bitmaps go.
    if (!m_coveredArea.isEmpty()) {
        DisplayList* list = m_node->displayList();
        const int32_t rasterScale = list && list->rootTarget() ? list->rootTarget()->rasterScale() : 4;
        addTransformedRectEdges(m_coveredArea, MATRIX {}, rasterScale, colour, nullptr, m_info.contentVersion,
            list, m_info.player, &m_node->edges);
    }
    if (raster && raster->surface())
        colour->buildCache(raster);
    m_runColour = colour;
}

RColor* SSaffronRenderer::glyphRunColour() const
{
    if (!m_node || !m_runColour)
        return nullptr;
    for (RColor* c = m_node->colors; c; c = c->next)
        if (c == m_runColour)
            return m_runColour;
    return nullptr;
}

void SSaffronRenderer::updateBounds()
{
    SRECT area;
    area.setEmpty();
    if (m_field) {
        m_matrix.transformRect(grown(m_field->applyAutoSize(), kCoverMarginTwips), &area);
    } else if (m_node && m_hasViewMatrix && !m_node->bounds.isEmpty()) {
        m_viewMatrix.transformRect(grown(m_node->bounds, kCoverMarginTwips), &area);
    }
    m_coveredArea = area;
}

bool SSaffronRenderer::addGlyph(GlyphFont* font, uint16_t glyphCode, uint32_t colour, int32_t heightTwips,
    SPOINT position, uint32_t flags)
{
    // 1. A movie to take settings and versions from.
    if (!m_saffron || !font)
        return false;
    const bool kind91 = font->kind == GlyphFont::kKind91;
    ScriptPlayer* movie = m_info.contentMovie ? m_info.contentMovie : (kind91 ? m_info.rootMovie : nullptr);
    if (!movie)
        return false;
    std::lock_guard<std::recursive_mutex> hold(m_saffron->glyphLock());
    // 2. A grid-fitted glyph near no rotation is not rotated at all.
    const int32_t g = gridFitType();
    if (g != 0 && std::fabs(m_rotation) < 0.001f)
        m_rotation = 0;
    // 3. The node the glyph goes in.
    GlyphRenderNode* node = m_renderNode.get();
    // 4. The font's settings entry, and its identity for the caches.
    ScriptPlayer* settingsMovie = m_info.rootMovie ? m_info.rootMovie : movie;
    MovieTextSettings& movieSettings = movieTextSettings(*movie);
    const CSMFontEntry* entry = m_saffron->resolveSettingsEntry(&movieSettings.table, font, m_info.player);
    if (!entry)
        return false;
    const uint32_t identity = fontDefinitionHash(font, m_info.player);
    // 5. The glyph's settings.
    const float pixels = m_scaleY * float(heightTwips) / 20;
    GlyphSettingsContext context;
    context.withContext = true;
    context.overrideSet
        = movieTextSettings(*settingsMovie).antiAliasOverride != MovieTextSettings::kNoOverride;
    context.interpolate = node != nullptr;
    context.thickness = settings.thickness;
    context.sharpness = settings.sharpness;
    const CSMRecord record = m_saffron->glyphSettings(entry, colour, pixels, context);
    // 6. The device origin.
    const float px = float(position.x), py = float(position.y);
    float x = m_device[0] * px + m_device[2] * py + m_device[4];
    float y = m_device[1] * px + m_device[3] * py + m_device[5];
    // 7. Snapping, at multiples of 90 degrees only (3.141 as the whole
    // pipeline reads degrees).
    const long degrees = std::lrint(m_rotation / 3.141 * 180);
    if (degrees % 90 == 0) {
        if (!kind91) {
            x = g == 1 ? float(std::lrintf(8 * x + 4)) / 8 : snap(x, 2);
            y = g != 0 ? float(std::lrintf(y)) : snap(y, 2);
        } else if (degrees % 180 != 0) {
            x = g != 0 ? float(std::lrintf(x)) : snap(x, 2);
            y = snap(y, 2);
        } else {
            x = g == 1 ? snap(x, 8) : snap(x, 2);
            y = g != 0 ? float(std::lrintf(y)) : snap(y, 2);
        }
    }
    // 8. The render parameters.
    const long quarter = std::lrintf(float(heightTwips) / 5);
    const int32_t q = int32_t(std::clamp<long>(quarter, 0, INT16_MAX));
    GlyphRenderParams params {};
    params.originX = params.originX2 = x;
    params.originY = params.originY2 = -y;
    params.size = float(q) / 4;
    params.resolution = 72;
    params.scaleX = m_scaleX;
    params.scaleY = m_scaleY;
    params.rotation = m_rotation;
    params.displayMode = m_displayMode;
    params.gridFit = paintGridFit(g, m_rotation, m_info.contentVersion, glyphCode);
    params.outsideCutoff = record.outsideCutoff;
    params.insideCutoff = record.insideCutoff;
    // 9-11. The outline, from the cache or built and kept there.
    GlyphOutlineRequest request;
    request.font = font;
    request.fontIdentity = identity;
    request.glyphCode = glyphCode;
    request.hintSize = kind91 ? glyphHintSize(g, q, m_rotation, m_scaleX, m_scaleY) : 0;
    request.player = m_info.player;
    bool owned = false;
    DistanceOutline* outline = findOrBuildOutline(m_saffron, request, &owned);
    if (!outline)
        return false;
    GlyphPlacement placement {};
    placeGlyph(outline, params, nullptr, &placement, nullptr, nullptr, m_info.contentVersion >= 9);
    if (owned)
        VHgc::systemFree(outline);
    // 12. The queued item.
    if (flags & kPlaceOnly)
        return true;
    if (!node)
        return false;
    GlyphDrawItem item;
    item.top
        = int32_t(std::clamp<int64_t>(-(int64_t(placement.top) + placement.height), INT32_MIN, INT32_MAX));
    item.bottom = int32_t(std::clamp<int64_t>(-int64_t(placement.top), INT32_MIN, INT32_MAX));
    item.colour = colour;
    item.font = font;
    item.rotation = m_rotation;
    item.scaleX = m_scaleX;
    item.scaleY = m_scaleY;
    item.displayMode = uint8_t(m_displayMode);
    item.gridFit = uint8_t(std::clamp(g, 0, 2));
    item.glyphCode = glyphCode;
    item.fontIdentity = identity;
    item.originX = x;
    item.originY = -y;
    item.quarterPixels = int16_t(q);
    if (!node->append(item, record))
        return false;
    // The raster's copy: the colour transformed and premultiplied, the run
    // kept above every other fill of the node (a field's background is
    // drawn after its glyph node begins).
    if (gpuRun) {
        GlyphDrawItem drawn = item;
        drawn.colour = colourTransform ? colourTransform->apply(colour) : colour;
        gpuRun->addSettings(drawn, record);
    } else if (RColor* fill = glyphRunColour()) {
        uint32_t highest = 0;
        for (RColor* c = m_node->colors; c; c = c->next)
            if (c != fill)
                highest = std::max(highest, c->layerOrder);
        if (fill->layerOrder <= highest)
            fill->layerOrder = highest + 1;
        GlyphDrawItem painted = item;
        painted.colour = premultiplied(colourTransform ? colourTransform->apply(colour) : colour);
        fill->glyphRun()->addSettings(painted, record);
    }
    return true;
}
