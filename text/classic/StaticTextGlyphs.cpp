// text/classic/StaticTextGlyphs.cpp
#include "text/classic/StaticTextGlyphs.h"

#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/StaticTextGlyphRun.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/FontCharacter.h"
#include "render/software/raster/GlyphRunFill.h"
#include "text/classic/GlyphFont.h"
#include "text/classic/SSaffronRenderer.h"
#include "text/classic/TextRenderSettings.h"

#include <algorithm>
#include <memory>

namespace {

// Builds the display list's glyph runs for static text and the per-character font view those runs
// read. The installed maker returns a run that wraps a text renderer set up for one node; each
// glyph added is passed on to that renderer after its font character has been turned into a view.
// With onGpu the glyphs gather in a fill owned by the run, and drawOnGpu draws and empties it. A
// node or player without a glyph renderer gets no run at all.
constexpr uint16_t kDefineFont = 10;
constexpr uint16_t kDefineFont2 = 48;
constexpr uint16_t kDefineFont3 = 75;
// Glyphs above this device size (the renderer's scale times the height in
// twips) are drawn as outlines.
constexpr float kLargestDeviceSize = 5120;

class SaffronStaticRun : public StaticTextGlyphRun {
public:
    SaffronStaticRun(Saffron* saffron, SObject* node, CorePlayer* player, const MATRIX& textToDevice,
        const MATRIX& nodeToDevice, const ColorTransform* colourTransform, int32_t rasterScale, bool onGpu)
        : m_renderer(saffron, node, nullptr, textToDevice, &nodeToDevice)
    {
        // The matrices map to the raster's sub-pixels.
        m_renderer.nodeInfo().supersampling = std::clamp(rasterScale, 1, 16);
        // The player passed in is only a fallback: one already found for the node is kept. It has
        // to be in place before setup and before the GPU context below copies it.
        if (!m_renderer.nodeInfo().player)
            m_renderer.nodeInfo().player = player;
        m_renderer.nodeInfo().gpuComposited = onGpu;
        m_renderer.setup(saffron, node, nullptr, textToDevice);
        if (colourTransform) {
            // Copied because the renderer keeps a pointer to it, so the caller's transform need
            // not outlive this constructor.
            m_colourTransform = *colourTransform;
            m_renderer.colourTransform = &m_colourTransform;
        }
        if (onGpu) {
            // Read after setup, so the context carries the player and content version the node
            // info holds by then. The fill must be attached before beginNode starts the node.
            const GlyphNodeInfo& info = m_renderer.nodeInfo();
            m_gpuRun = std::make_unique<GlyphRunFill>();
            m_gpuRun->setRenderer(saffron);
            m_gpuRun->setContext(GlyphRunContext { info.player, info.contentVersion, true });
            m_renderer.gpuRun = m_gpuRun.get();
        }
        m_renderer.beginNode(false, false);
    }

    ~SaffronStaticRun() override
    {
        // Covers a run that is dropped without being drawn; after drawOnGpu the glyphs have been
        // released already.
        if (m_gpuRun)
            m_gpuRun->releaseGlyphs();
    }

    bool takesHeight(int32_t heightTwips) const override
    {
        // The limit itself is still taken: at a vertical scale of 4, a height of 1280 gives 5120
        // and passes, while 1281 gives 5124 and is refused.
        return m_renderer.scaleY() * float(heightTwips) <= kLargestDeviceSize;
    }

    void addGlyph(CharacterDefinition* font, uint16_t code, uint32_t colour, int32_t heightTwips,
        SPOINT position) override
    {
        if (GlyphFont* glyphs = glyphFontOf(font))
            m_renderer.addGlyph(glyphs, code, colour, heightTwips, position);
    }

    bool drawOnGpu(GPURenderer2D& renderer) override
    {
        if (!m_gpuRun)
            return false;
        const bool drew = m_gpuRun->drawOnGpu(renderer);
        // Released whether or not drawing succeeded, so the fill's glyphs serve one draw only.
        m_gpuRun->releaseGlyphs();
        return drew;
    }

private:
    SSaffronRenderer m_renderer;
    ColorTransform m_colourTransform;
    std::unique_ptr<GlyphRunFill> m_gpuRun;
};

std::unique_ptr<StaticTextGlyphRun> makeStaticRun(SObject* node, CorePlayer* player,
    const MATRIX& textToDevice, const MATRIX& nodeToDevice, const ColorTransform* colourTransform, bool onGpu)
{
    Saffron* saffron = player ? player->getSaffron() : nullptr;
    if (!node || !saffron)
        return nullptr;
    DisplayList* list = node->displayList();
    // A node outside a display list, or a list without a root target, is treated as raster scale
    // 1.
    const int32_t rasterScale = list && list->rootTarget() ? list->rootTarget()->rasterScale() : 1;
    return std::make_unique<SaffronStaticRun>(
        saffron, node, player, textToDevice, nodeToDevice, colourTransform, rasterScale, onGpu);
}

} // namespace

void installStaticTextGlyphs()
{
    setStaticTextGlyphRunMaker(&makeStaticRun);
}

GlyphFont* glyphFontOf(CharacterDefinition* font)
{
    font = font ? font->resolved() : nullptr;
    if (!font || font->kind != CharacterDefinition::kFont || !font->font || font->font->font4)
        return nullptr;
    if (font->tagCode != kDefineFont && font->tagCode != kDefineFont2 && font->tagCode != kDefineFont3)
        return nullptr;
    if (!font->data || font->length == CharacterDefinition::kLengthUnset || font->length <= 0)
        return nullptr;
    FontCharacterData& data = *font->font;
    // Made once, so a settings entry cached in the view lasts across runs. The view points into
    // the character's bytes rather than copying them, and must not be used after those bytes are
    // gone.
    if (!data.glyphFont) {
        auto view = std::make_shared<GlyphFont>();
        view->kind = font->tagCode;
        view->flags = data.flags
            & (GlyphFont::kBold | GlyphFont::kItalic | GlyphFont::kWideCodes | GlyphFont::kWideOffsets);
        view->glyphCount = data.glyphCount;
        view->data = font->data;
        view->length = font->length;
        // The settings lookup reads the name from the definition's flags
        // byte on: two bytes before the name's length byte, running to the
        // end of the font's data.
        if (data.nameRecord && font->tagCode != kDefineFont) {
            const uint8_t* header = data.nameRecord - 2;
            const int64_t room = int64_t(font->data + font->length - header);
            if (room > 3 && header < font->data) {
                view->header = header;
                view->headerLength = room;
            }
        }
        data.glyphFont = std::move(view);
    }
    return data.glyphFont.get();
}
