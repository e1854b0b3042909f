// text/classic/Saffron.h
//
// Saffron: the process's one glyph renderer, owner of the two glyph caches
// (distance outlines and coverage bitmaps), each made on first use, and of
// the frame stamp every cache hit and insertion is marked with.
//
// Caches are used under the renderer's glyph lock; a bitmap's reference
// count changes only under it. The lock is recursive: queueing a glyph
// holds it while it resolves settings and fills the outline cache, and
// bands painting on several threads take it for every bitmap-cache lookup,
// reference and insertion, so no thread evicts a bitmap another is taking.
//
// It also holds the built-in stroke-modulation table, loaded once at
// construction and never changed after.
//
// It is the renderer of the raster's grey glyph runs (RColor kind 4): a
// run's glyphs get their bitmaps from it as the raster reaches them, with
// the run's settings and context. A run must not outlive its renderer.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "render/software/raster/GlyphRunFill.h"
#include "text/classic/CSMTable.h"
#include "text/classic/GlyphCache.h"
#include "text/fonts/GlyphScaler.h"

#include <cstdint>
#include <mutex>

class CorePlayer;
struct CachedGlyphNode;
struct GlyphFont;
struct GlyphShape;
struct GlyphDrawItem;
struct GlyphRenderNode;
class ScriptPlayer;
class SObject;

// What the settings of one glyph depend on besides its font and colour.
struct GlyphSettingsContext {
    bool withContext = false; // the glyph has a node and a content movie
    bool overrideSet = false; // the node's movie overrides anti-aliasing
    bool interpolate = false; // the node has a glyph render node
    float thickness = 0;
    float sharpness = 0;
};

class Saffron : public GlyphRenderer {
public:
    static constexpr uint32_t kOutlineCacheBudget = 3145728;
    static constexpr uint32_t kBitmapCacheBudget = 10480000; // decimal, not 10 MiB
    static constexpr uint32_t kMaxEntries = 0xD00000;
    static constexpr uint32_t kHashBits = 13;
    static constexpr uint32_t kOutlineKeyWords = 3;
    static constexpr uint32_t kBitmapKeyWords = 11;
    // drawCachedGlyphs flag: positions snap to whole pixels.
    static constexpr uint32_t kWholePixel = 1;

    static constexpr int32_t kNewestVersion = 43;

    explicit Saffron(int32_t rootVersion = kNewestVersion);
    ~Saffron() override;
    Saffron(const Saffron&) = delete;
    Saffron& operator=(const Saffron&) = delete;

    // Registers the renderer with the player's globals, which own the one
    // instance, make it on first use and age it every frame.
    static void install();

    GlyphCache* outlineCache();
    GlyphCache* bitmapCache();
    // Recreating a cache destroys the old one first.
    void recreateCaches();

    // No per-font hint analysis is done: the shape's hint fields are zero.
    static void attachGlyphHints(
        Saffron* saffron, const GlyphFont* font, GlyphShape* shape, CorePlayer* player);
    // Evicts from both caches every entry last used at or before stampLimit.
    static void purgeCaches(Saffron* saffron, uint32_t stampLimit);

    // The settings entry of a font (cached in the font until forgotten):
    // kind 91 always the built-in "Arial"; else the movie's table, then the
    // built-in one, for (name, style), then for (name, normal); else the
    // built-in entry of the font's fallback family. Null, with the player's
    // abort flag set, when the definition's name cannot be read.
    const CSMFontEntry* resolveSettingsEntry(const CSMTable* movieTable, GlyphFont* font, CorePlayer* player);
    // The cutoffs of one glyph of colour (0xAARRGGBB) at pixelSize pixels.
    CSMRecord glyphSettings(const CSMFontEntry* entry, uint32_t colour, float pixelSize,
        const GlyphSettingsContext& context) const;

    // The movie-wide level setting. Only 3, 4 and 7 are stored; a stored
    // change invalidates the movie's root node.
    static int32_t getMaxLevel(ScriptPlayer* movie);
    static void setMaxLevel(ScriptPlayer* movie, int32_t value);

    // Gives a queued glyph its coverage bitmap at paint time, from the
    // bitmap cache or rendered anew; the item holds one reference. Safe to
    // call from several painting threads at once.
    static void addQueuedGlyphBitmap(Saffron* saffron, GlyphRenderNode* node, GlyphDrawItem* item);

    // The raster's side of a glyph run: the same paint-time step, reading
    // the item's settings from the run's table.
    std::recursive_mutex& bitmapLock() override { return m_glyphLock; }
    void renderGlyph(const GlyphRunFill& run, GlyphDrawItem& item) override;

    const CSMTable& builtinTable() const { return m_builtinTable; }
    std::recursive_mutex& glyphLock() { return m_glyphLock; }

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

    // Starts the glyph-run fill a text-engine line's cached glyphs are
    // painted from: in software a grey glyph-run colour among node's
    // colours over area (raster units, grown outwards to multiples of 4 so
    // the painter's coverage reaches whole pixels), with the node's content
    // player and version; on the GPU (gpuRun given) that run, which the
    // caller draws. Null when there is nothing to paint into.
    static GlyphRunFill* beginCachedGlyphNode(Saffron* saffron, SObject* node, const CachedGlyphNode& cached,
        const SRECT& area, int32_t rasterScale, GlyphRunFill* gpuRun);
    // Hands the glyphs drawCachedGlyphs queued on cached to run in colour
    // (0xAARRGGBB), bitmaps drawn, each holding its reference; cached is
    // left empty.
    static void queueCachedGlyphs(CachedGlyphNode* cached, GlyphRunFill* run, uint32_t colour);

    // The root movie's version when the renderer was made.
    int32_t version = kNewestVersion;
    // The frame's time stamp in milliseconds.
    uint32_t now = 0;
    int32_t displayMode = 0; // greyscale, the only layout used
    int32_t defaultGridFit = 999; // not set: read as pixel fitting

private:
    GlyphCache* m_outlineCache = nullptr;
    GlyphCache* m_bitmapCache = nullptr;
    std::recursive_mutex m_glyphLock;
    CSMTable m_builtinTable;
};

// The size glyph outlines of kind-91 fonts are taken at: the rendered pixel
// size when grid fitting at a multiple of 90 degrees, else 1024 (the design
// outline, one for every size).
double glyphHintSize(int32_t gridFit, int32_t quarterPixels, float rotation, float scaleX, float scaleY);
