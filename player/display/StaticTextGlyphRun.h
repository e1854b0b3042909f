// player/display/StaticTextGlyphRun.h
//
// Static text drawn through the anti-aliased glyph renderer. The renderer
// and its glyph caches belong to the text fields, built above the display
// list, which register the maker of a glyph run here at start-up. Without
// a maker static text is drawn as outlines.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <memory>

class CorePlayer;
class GPURenderer2D;
class SObject;
struct CharacterDefinition;

// The glyphs of one static-text node queued for the glyph renderer, which
// puts them on the node's glyph render node (and, in software, its
// glyph-run fill).
class StaticTextGlyphRun {
public:
    virtual ~StaticTextGlyphRun() = default;
    // Whether text heightTwips high is drawn by the renderer at this
    // node's scale; larger text is drawn as outlines.
    virtual bool takesHeight(int32_t heightTwips) const = 0;
    // Queues character code of font (a DefineFont, DefineFont2 or
    // DefineFont3 character) at position, in the text's own space
    // (twips), heightTwips high, in colour (0xAARRGGBB as the record gives
    // it; the run applies the node's colour transform).
    virtual void addGlyph(
        CharacterDefinition* font, uint16_t code, uint32_t colour, int32_t heightTwips, SPOINT position)
        = 0;
    // A run made for the GPU draws its queued glyphs through renderer's
    // glyph atlas; true when it drew some.
    virtual bool drawOnGpu(GPURenderer2D& renderer) = 0;
};

// A run for node: textToDevice maps the text's space to the raster,
// nodeToDevice the node's, colourTransform is the one in force (may be
// null). A run for the GPU (onGpu) leaves the node's edges and colours
// alone. Null when the renderer is not there.
using StaticTextGlyphRunMaker
    = std::unique_ptr<StaticTextGlyphRun> (*)(SObject* node, CorePlayer* player, const MATRIX& textToDevice,
        const MATRIX& nodeToDevice, const ColorTransform* colourTransform, bool onGpu);

void setStaticTextGlyphRunMaker(StaticTextGlyphRunMaker maker);
StaticTextGlyphRunMaker staticTextGlyphRunMaker();
