// text/classic/GlyphOutlines.h
//
// The outline step shared by queueing a glyph and rendering it at paint
// time: the glyph's distance outline from the outline cache, or built from
// the font (the engine at the hint size for kind 91, the shape records
// otherwise) and, when asked, kept in the cache. Called with the
// renderer's glyph lock held.
#pragma once

#include <cstdint>

class CorePlayer;
class Saffron;
struct DistanceOutline;
struct GlyphFont;

struct GlyphOutlineRequest {
    GlyphFont* font = nullptr;
    uint32_t fontIdentity = 0;
    uint16_t glyphCode = 0;
    double hintSize = 0;
    CorePlayer* player = nullptr;
    bool keep = true; // insert a built outline into the cache
    int32_t minSegments = 1; // shapes with fewer segments give none
};

// The outline (null when the glyph cannot be built). *owned is set when the
// outline is the caller's to free (VHgc::systemFree): built and not kept,
// or refused by the cache.
DistanceOutline* findOrBuildOutline(Saffron* saffron, const GlyphOutlineRequest& request, bool* owned);

// Grid fit 3 (stem alignment) applies to unrotated pixel-fitted Han and
// Hiragana glyphs of content of version 10 and later.
int32_t paintGridFit(int32_t gridFit, float rotation, int32_t contentVersion, uint16_t glyphCode);
