// text/classic/Saffron.h
//
// Saffron: the process's one glyph renderer, owner of the two glyph caches
// (distance outlines and coverage bitmaps), each made on first use, and of
// the frame stamp every cache hit and insertion is marked with.
//
// Caches are used under the renderer's glyph lock; a bitmap's reference
// count changes only under it.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "text/classic/GlyphCache.h"
#include "text/fonts/GlyphScaler.h"

#include <cstdint>
#include <mutex>

class CorePlayer;
struct CachedGlyphNode;
struct GlyphFont;
struct GlyphShape;

class Saffron {
public:
    static constexpr uint32_t kOutlineCacheBudget = 3145728;
    static constexpr uint32_t kBitmapCacheBudget = 10480000; // decimal, not 10 MiB
    static constexpr uint32_t kMaxEntries = 0xD00000;
    static constexpr uint32_t kHashBits = 13;
    static constexpr uint32_t kOutlineKeyWords = 3;
    static constexpr uint32_t kBitmapKeyWords = 11;
    // drawCachedGlyphs flag: positions snap to whole pixels.
    static constexpr uint32_t kWholePixel = 1;

    Saffron() = default;
    virtual ~Saffron();
    Saffron(const Saffron&) = delete;
    Saffron& operator=(const Saffron&) = delete;

    GlyphCache* outlineCache();
    GlyphCache* bitmapCache();
    // Recreating a cache destroys the old one first.
    void recreateCaches();

    // No per-font hint analysis is done: the shape's hint fields are zero.
    static void attachGlyphHints(
        Saffron* saffron, const GlyphFont* font, GlyphShape* shape, CorePlayer* player);
    // Evicts from both caches every entry last used at or before stampLimit.
    static void purgeCaches(Saffron* saffron, uint32_t stampLimit);

    // A run of glyphs of a text-engine line, given as 12-byte entries (x, y
    // as int32 in line units of 1/2048 point, glyph index as uint16, two
    // bytes unread), rasterised by the font engine once per quarter-pixel
    // position and matrix and queued on node. matrix maps 16.16 line units
    // to 16.16 device pixels, y upwards (its translation in 16.16 pixels);
    // glyphMatrix is the engine's em-to-pixel transform. colour is
    // 0xAARRGGBB.
    static void drawCachedGlyphs(Saffron* saffron, CachedGlyphNode* node, GlyphFont* font,
        const uint8_t* glyphs, int32_t count, const MATRIX& matrix,
        const fontengine::GlyphTransform& glyphMatrix, uint32_t colour, uint32_t flags);

    // The frame's time stamp in milliseconds.
    uint32_t now = 0;
    int32_t displayMode = 0; // greyscale, the only layout used
    int32_t defaultGridFit = 999; // not set: read as pixel fitting

private:
    GlyphCache* m_outlineCache = nullptr;
    GlyphCache* m_bitmapCache = nullptr;
    std::mutex m_glyphLock;
};

// The size glyph outlines of kind-91 fonts are taken at: the rendered pixel
// size when grid fitting at a multiple of 90 degrees, else 1024 (the design
// outline, one for every size).
double glyphHintSize(int32_t gridFit, int32_t quarterPixels, float rotation, float scaleX, float scaleY);
