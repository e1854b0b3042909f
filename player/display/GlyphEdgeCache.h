// player/display/GlyphEdgeCache.h
//
// GlyphEdgeCache: the edge pieces each glyph outline settles into, kept with
// the movie bytes the outline is read from, so that text drawn again (moved,
// redrawn after a change around it, or the same glyph in another field at
// the same size) does not decode its outlines again.
//
// Invariants:
//  1. An entry is keyed by the outline's place in its buffer and by all the
//     decoding reads besides the bytes: the glyph matrix without its
//     translation (form and the four factor words), the running content's
//     version and the defining movie's. The translation is left out: it is
//     added to every point after the matrix's own rounding, so it moves the
//     settled pieces by whole units (EdgePiece).
//  2. Replaying an entry gives exactly the edges decoding gives: the same
//     curves, directions, fills and order. Where that cannot be promised
//     (graphics read back as data, a decoding fault, coordinates that could
//     leave the int32 range when moved) the outline is decoded as before.
//  3. A cache belongs to its buffer and is destroyed with it (the movie
//     unloaded, the buffer replaced as a movie grows); it keeps no pointer
//     to anything else. It holds at most kMaxBytes: an entry that would go
//     past empties it first.
//  4. Like its buffer, it is used on the thread that owns the movie.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>

class CorePlayer;
class DisplayList;
class RColor;
class SharedDataBuffer;
class SObject;

// One glyph outline to draw: shape records without styles, one fill.
struct GlyphOutline {
    CorePlayer* player = nullptr;
    DisplayList* list = nullptr;
    SharedDataBuffer* buffer = nullptr;
    // The outline's records in the buffer, and the end of the font's data.
    int32_t start = 0;
    int32_t end = -1;
    // Glyph space to the raster's sub-pixels.
    MATRIX matrix;
    // The version of the movie that defined the font.
    int32_t movieVersion = 0;
    // The glyph's fill, or a clipping layer's mask colour.
    RColor* fill = nullptr;
};

// Builds the outline into node's edges, as a shape parser over it with the
// one fill would; false on a decoding fault, after which the caller aborts
// as it would for that parser.
bool buildGlyphEdges(SObject* node, const GlyphOutline& glyph);

struct GlyphEdgeCacheStats {
    int64_t entries = 0;
    int64_t bytes = 0;
    int64_t hits = 0;
    int64_t misses = 0;
};
// Over every cache of the process.
GlyphEdgeCacheStats glyphEdgeCacheStats();

// On unless turned off; off, every outline is decoded each time (tests and
// benchmarks compare both).
void setGlyphEdgeCacheEnabled(bool enabled);
bool glyphEdgeCacheEnabled();

namespace glyphedges {
inline constexpr int64_t kMaxBytes = 4 << 20;
} // namespace glyphedges
