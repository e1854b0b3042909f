// player/display/SObjectStaticText.cpp: static text drawn as glyph
// outlines. Each glyph's shape comes from its font's data with the glyph
// matrix and the current colour as its one fill (decoded once per size,
// GlyphEdgeCache.h); selected glyphs get a highlight rectangle below them.
#include "player/core/CorePlayer.h"
#include "player/display/BitmapQuad.h"
#include "player/display/DisplayList.h"
#include "player/display/EdgeBuilder.h"
#include "player/display/GlyphEdgeCache.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/StaticTextGlyphRun.h"
#include "player/display/StaticTextGlyphs.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/FontCharacter.h"
#include "player/movie/ScriptPlayer.h"

#include <atomic>

namespace {

std::atomic<StaticTextGlyphRunMaker> g_glyphRunMaker { nullptr };

constexpr uint16_t kTagDefineFont3 = 75;
// CSMTextSettings: the top two bits of the first byte select the renderer.
constexpr uint8_t kAdvancedAntiAliasing = 1;

} // namespace

int64_t fontGlyphShapeOffset(const CharacterDefinition* font, uint32_t glyph)
{
    const FontCharacterData& f = *font->font;
    const int width = f.wideOffsets() ? 4 : 2;
    const int64_t at = int64_t(glyph) * width;
    if (!font->data || at + width > font->length)
        return -1;
    const uint8_t* p = font->data + at;
    if (width == 4) {
        const int32_t offset
            = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        return offset < 0 ? -1 : offset;
    }
    return uint16_t(p[0] | p[1] << 8);
}

int32_t glyphCharacterCode(const CharacterDefinition* font, uint32_t glyph)
{
    const FontCharacterData& f = *font->font;
    if (!font->data || f.codeTableOffset < 0 || f.codeTableOffset > font->length)
        return -1;
    const int width = f.wideCodes() ? 2 : 1;
    const int64_t at = int64_t(f.codeTableOffset) + int64_t(glyph) * width;
    if (at + width > font->length)
        return -1;
    const uint8_t* p = font->data + at;
    return width == 2 ? int32_t(p[0] | p[1] << 8) : int32_t(p[0]);
}

void setStaticTextGlyphRunMaker(StaticTextGlyphRunMaker maker)
{
    g_glyphRunMaker.store(maker);
}

StaticTextGlyphRunMaker staticTextGlyphRunMaker()
{
    return g_glyphRunMaker.load();
}

bool SObject::staticTextUsesGlyphRenderer(const MATRIX& textToDevice, int32_t rasterScale) const
{
    const CharacterDefinition* text = character();
    const bool advanced = text && text->textSettings && text->textSettingsLength > 0
        && (text->textSettings[0] >> 6) == kAdvancedAntiAliasing;
    if (!advanced || rasterScale >= 5 || getContentVersion() < 6)
        return false;
    for (const SObject* at = this; at; at = at->parent())
        if (at->hasFlag(kMask) || at->clipDepth() != 0)
            return false;
    int32_t scale[2];
    int32_t angle = 0;
    int32_t skew = 0;
    textToDevice.decompose(scale, &angle, &skew, getContentVersion());
    return scale[0] != 0 && scale[1] != 0 && skew == 0;
}

bool SObject::buildStaticTextEdges(CorePlayer* player, const TransformState& state, bool clip)
{
    const CharacterDefinition* text = character();
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!text || !text->data || !hooks)
        return true;
    const ScriptPlayer* movie = text->movie;
    SharedDataBuffer* buffer = movie ? movie->reader().buffer() : nullptr;
    DisplayList* list = displayList();
    const int32_t rasterScale = list && list->rootTarget() ? list->rootTarget()->rasterScale() : 4;
    ScanlineRasterizer* raster = paintingRaster();
    // 1, 2. Text space to device; the bit counts are checked by the reader.
    StaticTextHeader header;
    if (forEachTextRecord(text, &header, [](const StaticTextRecord&) { return true; })
        != StaticTextWalk::Done)
        return false;
    MATRIX device = state.matrix;
    MATRIX textToDevice;
    MATRIX::concat(header.textMatrix, device, &textToDevice);
    uint32_t layer = 1;
    const auto newColor = [&](uint32_t argb) {
        RColor* color = hooks->newColor(raster, colors);
        colors = color;
        hooks->setLayerOrder(color, layer++);
        hooks->setSolid(
            color, state.colorTransform.flags ? &state.colorTransform : nullptr, colorChannelsOf(argb));
        return color;
    };
    // 3. A clipping layer fills every glyph with one mask colour. The clip
    // bracket builds its layer without the clip flag, as it does a shape's,
    // so the node's clip depth says so too.
    const bool clipLayer = clip || clipDepth() != 0;
    RColor* maskColor = nullptr;
    if (clipLayer) {
        maskColor = hooks->newColor(raster, colors);
        colors = maskColor;
        hooks->setMask(maskColor);
    }
    // 4. The highlight colour, below every glyph colour.
    const TextSelection* selection = aux().textSelection;
    RColor* highlight = nullptr;
    if (selection && selection->selectedCount > 0 && !clipLayer && !isExtractingGraphics(list, player))
        highlight = newColor(selection->color);
    const bool floatForm = player ? player->isVersion8Context() : getContentVersion() >= 8;
    // 5. The glyph renderer, where the node and its settings allow it.
    std::unique_ptr<StaticTextGlyphRun> glyphRun;
    if (StaticTextGlyphRunMaker maker = staticTextGlyphRunMaker(); maker && !clipLayer
        && !isExtractingGraphics(list, player) && staticTextUsesGlyphRenderer(textToDevice, rasterScale))
        glyphRun = maker(this, player, textToDevice, device,
            state.colorTransform.flags ? &state.colorTransform : nullptr, false);
    // 6. Records.
    const CharacterDefinition* font = nullptr;
    RColor* fill = nullptr;
    MATRIX scale;
    int32_t em = 1024;
    int32_t glyphIndex = 0;
    // The pen: glyphs the font lacks do not move it, so it runs apart from
    // the reader's.
    int32_t x = 0;
    bool ok = true;
    forEachTextRecord(text, &header, [&](const StaticTextRecord& record) {
        if (record.namesFont) {
            // A missing font, or one the font engine draws, skips its glyphs.
            const CharacterDefinition* named = record.font;
            font = named && named->kind == CharacterDefinition::kFont && named->font && !named->font->font4
                ? named
                : nullptr;
            em = font && font->tagCode == kTagDefineFont3 ? 20480 : 1024;
            scale = MATRIX {};
            if (floatForm) {
                scale.form = MATRIX::kFloat;
                scale.a = scale.d = MATRIX::floatWord(float(record.height) / float(em));
                scale.b = scale.c = MATRIX::floatWord(0.0f);
            } else {
                scale.a = scale.d = int32_t(int64_t(record.height) * 65536 / em);
            }
        }
        if (record.setsColor)
            fill = nullptr;
        if (record.setsX)
            x = record.x;
        for (const auto& [glyph, advance] : record.glyphs) {
            const int32_t index = glyphIndex++;
            // 8. A glyph the font lacks draws nothing and takes no room.
            if (!font) {
                x += advance;
                continue;
            }
            if (glyph >= font->font->glyphCount)
                continue;
            MATRIX placed = scale;
            placed.tx = x;
            placed.ty = record.y;
            MATRIX glyphMatrix;
            MATRIX::concat(placed, textToDevice, &glyphMatrix);
            const bool selected = highlight && size_t(index) < selection->bytes.size()
                && selection->bytes[size_t(index)] != 0;
            SRECT box;
            if (selected && glyphHighlightBox(font, glyph, record.height, &box)) {
                addTransformedRectEdges(box, glyphMatrix, rasterScale, highlight, nullptr,
                    getContentVersion(), list, player, &edges);
            }
            if (glyphRun && glyphRun->takesHeight(record.height)) {
                // A code the table lacks is left out, as the renderer
                // leaves out glyphs it cannot build.
                const int32_t code = glyphCharacterCode(font, glyph);
                if (code >= 0)
                    glyphRun->addGlyph(const_cast<CharacterDefinition*>(font), uint16_t(code), record.color,
                        record.height, SPOINT { x, record.y });
                x += advance;
                continue;
            }
            const int64_t offset = fontGlyphShapeOffset(font, glyph);
            if (offset < 0 || !buffer) {
                ok = false;
                return false;
            }
            if (!maskColor && !fill)
                fill = newColor(record.color);
            GlyphOutline outline;
            outline.player = player;
            outline.list = list;
            outline.buffer = buffer;
            outline.start = int32_t(int64_t(font->data - buffer->data()) + offset);
            outline.end = int32_t(int64_t(font->data - buffer->data()) + font->length);
            outline.matrix = glyphMatrix;
            outline.movieVersion = movie->version();
            outline.fill = maskColor ? maskColor : fill;
            // 9. Build each glyph's edges and step on by its advance.
            if (!buildGlyphEdges(this, outline)) {
                ok = false;
                return false;
            }
            x += advance;
        }
        return true;
    });
    return ok;
}
