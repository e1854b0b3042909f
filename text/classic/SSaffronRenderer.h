// text/classic/SSaffronRenderer.h
//
// SSaffronRenderer: queues the glyphs of one text node for advanced
// anti-aliasing at display-list build time. Each glyph gets its stroke-
// modulation settings, a position snapped by the grid-fit type, an outline
// in the outline cache and a place on the node's glyph render node, where
// the paint step gives it its bitmap (Saffron::addQueuedGlyphBitmap).
//
// A RichEdit keeps one for its life; other callers make one per run of
// glyphs. The renderer owns the node's glyph render node and its anti-
// alias settings record until the display list keeps them on the node.
//
// In software each fresh glyph render node also becomes a grey glyph-run
// fill (RColor kind 4) in the node's colour list, over edges of the
// covered area, with the Saffron as its renderer: the raster paints the
// queued glyphs from it. The node's colour list owns that fill; the
// renderer only adds to it while the fill is still in the list.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "text/classic/GlyphRenderNode.h"
#include "text/classic/Saffron.h"
#include "text/classic/TextRenderSettings.h"

#include <cstdint>
#include <memory>

struct ColorTransform;
class CorePlayer;
class GlyphRunFill;
class RColor;
class RichEdit;
class Saffron;
class SObject;
class ScriptPlayer;
struct GlyphFont;

// What the renderer reads of its text node's place in the player.
struct GlyphNodeInfo {
    CorePlayer* player = nullptr;
    // The node's content movie, else the movie that owns it; and its root
    // movie (kind-91 fonts fall back to it; its movie-wide settings apply).
    ScriptPlayer* contentMovie = nullptr;
    ScriptPlayer* rootMovie = nullptr;
    int32_t contentVersion = Saffron::kNewestVersion;
    int32_t supersampling = 1; // the raster's factor, 1 to 16
    bool gpuComposited = false;
};

class SSaffronRenderer {
public:
    // addGlyph flag: place the glyph, queue nothing.
    static constexpr uint32_t kPlaceOnly = 1;

    SSaffronRenderer(Saffron* saffron, SObject* node, RichEdit* field, const MATRIX& matrix,
        const MATRIX* viewMatrix = nullptr);
    virtual ~SSaffronRenderer();
    SSaffronRenderer(const SSaffronRenderer&) = delete;
    SSaffronRenderer& operator=(const SSaffronRenderer&) = delete;

    // Again whenever the node or the matrix changed.
    void setup(Saffron* saffron, SObject* node, RichEdit* field, const MATRIX& matrix);
    // Prepares the glyph render node before a run of glyphs: with reuse an
    // existing node is kept as it is, else a fresh one is made. clearOnly
    // recomputes the covered area and returns null.
    GlyphRenderNode* beginNode(bool clearOnly, bool reuse);
    void updateBounds();
    // Queues one glyph at position (twips of the text's space) in colour
    // (0xAARRGGBB), heightTwips high; false when it is left out.
    bool addGlyph(GlyphFont* font, uint16_t glyphCode, uint32_t colour, int32_t heightTwips, SPOINT position,
        uint32_t flags = 0);

    // None while the node is forced onto the advanced path, else the
    // node's settings.
    int32_t gridFitType() const;
    void setGridFitType(int32_t value) { settings.gridFitType = value; }

    Saffron* glyphRenderer() const { return m_saffron; }
    GlyphRenderNode* renderNode() const { return m_renderNode.get(); }
    const SRECT& coveredArea() const { return m_coveredArea; }
    float rotation() const { return m_rotation; }
    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }
    int32_t setupSupersampling() const { return m_info.supersampling; }

    // The glyph-run fill of the current glyph render node while the node
    // still lists it, else null.
    RColor* glyphRunColour() const;

    // The colour transform the glyphs' colours go through on their way
    // into the glyph-run fill (none: as given); the caller's, for the
    // length of its draw.
    const ColorTransform* colourTransform = nullptr;
    // Text drawn on the GPU: the glyphs go to this run (colours transformed,
    // not premultiplied) instead of a glyph-run fill among the node's
    // colours, and the node's edges are left alone. Set before beginNode.
    GlyphRunFill* gpuRun = nullptr;

    // The node's anti-alias settings and its force-advanced flag (set by
    // the field's drawing for the length of one draw).
    TextRenderSettings settings;
    bool forceAdvanced = false;
    GlyphNodeInfo& nodeInfo() { return m_info; }

private:
    void readNode();
    void addGlyphRunColour();

    Saffron* m_saffron = nullptr;
    SObject* m_node = nullptr;
    RichEdit* m_field = nullptr;
    MATRIX m_matrix {};
    MATRIX m_viewMatrix {};
    bool m_hasViewMatrix = false;
    GlyphNodeInfo m_info;
    SRECT m_coveredArea {};
    int32_t m_displayMode = 7; // until the first beginNode
    float m_device[6] = { 1, 0, 0, 1, 0, 0 }; // a, b, c, d, tx, ty in device pixels
    float m_scaleX = 1;
    float m_scaleY = 1;
    float m_rotation = 0;
    std::unique_ptr<GlyphRenderNode> m_renderNode;
    RColor* m_runColour = nullptr; // owned by the node's colour list
};
