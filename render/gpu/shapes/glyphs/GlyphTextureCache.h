// render/gpu/shapes/glyphs/GlyphTextureCache.h
//
// GlyphTextureCache: runs of device-font text drawn on the GPU. A run is
// rendered once in white into its drawer's CPU pixel surface, one colour
// channel is copied out as an 8-bit coverage texture, and the texture is
// drawn as a tinted quad; later draws of the same run in the same font
// reuse it, in any colour. Each device-text drawer owns one cache, made on
// its first GPU use; the renderer lists them all and deletes those left
// when it goes. The texels held are budgeted by the drawer surface's size:
// the least recently drawn runs go first.
//
// Invariants:
//  1. Every entry is on the recency list (most recent at the head) and
//     totalTexels is the sum of width x height over it.
//  2. An entry's font key is one of fontKeys, which live as long as the
//     cache.
//  3. The cache is on its renderer's list from construction to
//     destruction.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "render/gpu/shapes/glyphs/TextureHolder.h"

#include <cstdint>
#include <string>

class GlyphTextureCache;
class PixelSurface;

// An interned font description: runs of one key share their textures.
struct GlyphFontKey {
    static constexpr int32_t kMaxName = 255;

    GlyphFontKey* next;
    std::string name;
    uint16_t style; // bold 1, italic 2
    uint16_t size;
    int16_t ascent;
    int16_t descent;
};

// The font a drawer's runs are in: two names (the first is what content of
// movie versions below 6 names), the style bits and the size.
struct GlyphFontSettings {
    const char* name8 = nullptr;
    const char* name = nullptr;
    uint32_t style = 0;
    uint16_t size = 0;
};

// One run's texture.
class GlyphTextureEntry final : public TextureHolder {
public:
    // Registered with the renderer's texture list until deleted.
    GlyphTextureEntry(GPURenderer2D& renderer, GlyphTextureCache& cache);
    ~GlyphTextureEntry() override;

    GlyphTextureEntry* prev = nullptr;
    GlyphTextureEntry* next = nullptr;
    const GlyphFontKey* fontKey = nullptr;
    std::string text8;
    std::u16string text16;
    bool hasText8 = false;
    bool clipped = false;
    int32_t clipX = 0;
    int32_t clipY = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    GlyphTextureCache* cache;
};

class GlyphTextureCache {
public:
    // What the cache needs of its device-text drawer: the platform's
    // device-font text renderer implements it beside its run measurement.
    class Drawer {
    public:
        virtual ~Drawer() = default;
        // The run's width in pixels.
        virtual int32_t measureRun(const uint16_t* chars, int32_t count, int32_t movieVersion) = 0;
        virtual void getFontMetrics(int32_t* ascent, int32_t* descent, int32_t* middle) = 0;
        // Draws the run in colour with its origin at (x, y) of surface.
        virtual void renderRun(PixelSurface& surface, const uint16_t* chars, int32_t count, uint32_t colour,
            int32_t movieVersion, int32_t x, int32_t y)
            = 0;
        // The colour transform the drawer applies: identity while a run is
        // rendered into the surface.
        virtual ColorTransform& colorTransform() = 0;
        // The current font, or null when the render context has none.
        virtual const GlyphFontSettings* fontSettings() = 0;
        // The render context's integer content scale.
        virtual int32_t contentScale() = 0;
        // The renderer deleted the drawer's cache.
        virtual void glyphTextureCacheGone(GlyphTextureCache* cache) = 0;
    };

    // Links the cache at the head of renderer's list.
    GlyphTextureCache(Drawer& drawer, GPURenderer2D& renderer);
    ~GlyphTextureCache();
    GlyphTextureCache(const GlyphTextureCache&) = delete;
    GlyphTextureCache& operator=(const GlyphTextureCache&) = delete;

    // Draws count characters with their origin at (x, y) of the renderer's
    // target in colour (0xAARRGGBB) under the drawer's colour transform,
    // rendered through surface (a 32-bit one) and clipped to clip; bounds
    // limits the rendered box.
    void drawRun(PixelSurface& surface, int32_t x, int32_t y, const uint16_t* chars, int32_t count,
        uint32_t colour, int32_t movieVersion, const SRECT& clip, const SRECT& bounds);

    // The drawer's font changed.
    void clearCurrentFontKey() { m_currentKey = nullptr; }
    const GlyphFontKey* currentFontKey(int32_t movieVersion);
    // Every entry goes (their textures with them); the font keys stay.
    void evictAll();

    GlyphTextureEntry* mostRecent() const { return m_mruHead; }
    GlyphTextureEntry* leastRecent() const { return m_lruTail; }
    int32_t entryCount() const;
    int64_t totalTexels() const { return m_totalTexels; }
    GlyphTextureCache* nextCache() const { return m_next; }
    GPURenderer2D* renderer() const { return m_renderer; }

    // Each cache of the renderer's list from head (the renderer's hooks).
    static void releaseList(GlyphTextureCache* head);
    static void destroyList(GlyphTextureCache* head);

private:
    GlyphTextureEntry* findEntry(const std::string* text8, const std::u16string* text16);
    void touch(GlyphTextureEntry* entry);
    void evict(GlyphTextureEntry* entry);
    void unlink(GlyphTextureEntry* entry);
    void linkFront(GlyphTextureEntry* entry);
    void drawEntry(GlyphTextureEntry& entry, int32_t x, int32_t y, uint32_t colour, const SRECT& clip);
    GlyphTextureEntry* render(PixelSurface& surface, int32_t x, int32_t y, const uint16_t* chars,
        int32_t count, int32_t movieVersion, const SRECT& box);

    GlyphTextureCache* m_next = nullptr;
    GlyphTextureCache** m_prevLink = nullptr;
    Drawer& m_drawer;
    GPURenderer2D* m_renderer;
    GlyphFontKey* m_fontKeys = nullptr;
    GlyphFontKey* m_currentKey = nullptr;
    GlyphTextureEntry* m_mruHead = nullptr;
    GlyphTextureEntry* m_lruTail = nullptr;
    int64_t m_totalTexels = 0;
};

// The run as an 8-bit key: below movie version 6 codes of 256 or more as
// two bytes, high byte first; otherwise (for runs of codes up to 127) the
// codes themselves.
std::string textRunKey8(const uint16_t* chars, int32_t count, int32_t movieVersion);
std::u16string textRunKey16(const uint16_t* chars, int32_t count);
bool textRunIsAscii(const uint16_t* chars, int32_t count);
