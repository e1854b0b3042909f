// render/gpu/shapes/glyphs/GlyphAtlasCache.h
//
// GlyphAtlasCache: glyph coverage bitmaps drawn on the GPU without a draw
// call per glyph. Each bitmap is copied once onto an atlas page texture of
// at most 512 x 512 pixels; every frame the text renderers add the glyphs'
// occurrences and flush, and each page draws its quads in one call. After
// the frame the display list trims the cache: pages are unsealed and small
// pages merged. The renderer makes the cache on demand (getAtlasCache) and
// lists it among its GPU resources, so a release of them drops every page.
//
// Invariants:
//  1. Every item in the table holds one reference on its glyph; an item
//     with a page is on exactly that page's item list and owns a rectangle
//     of that page's packer.
//  2. Page item lists and the pending list are sorted taller first, then
//     wider first; a new entry goes before existing equal ones.
//  3. A sealed page (drawn this frame) takes no new glyphs until trim.
//  4. A page's quad arrays hold quadCount quads: 8 positions and 8 texture
//     coordinates, 4 colours and 6 indices each.
#pragma once

#include "player/core/HashTable.h"
#include "player/display/DisplayGeometry.h"
#include "render/gpu/shapes/GeometryArray.h"
#include "render/gpu/shapes/RecordPool.h"
#include "render/gpu/shapes/RectPacker.h"
#include "render/gpu/shapes/glyphs/TextureHolder.h"
#include "render/software/surfaces/RenderResourceList.h"

#include <cstdint>

class AtlasPage;
class GlyphAtlasCache;
class GPUTexture;
struct CoverageBitmap;

struct AtlasItem {
    AtlasItem* next;
    GlyphAtlasCache* cache;
    CoverageBitmap* glyph;
    PackRect* rect; // in its page's packer, or null
    AtlasPage* page; // null until placed
    bool needsUpload;
};

struct PendingGlyphQuad {
    PendingGlyphQuad* next;
    AtlasItem* item;
    SRECT destination; // pixels
    uint32_t colour; // 0xAARRGGBB
};

// One page: its packer, the items placed on it, the quads of this frame and
// the texture (made at the first draw, the size of the used bounds then).
// The renderer samples the page as the glyph program's texture.
class AtlasPage final : public TextureHolder {
public:
    static constexpr int32_t kSize = 512;

    explicit AtlasPage(GPURenderer2D& owner);

    // Quad count and every array count back to 0 (storage kept).
    void clearQuads();
    int64_t usedArea() const { return int64_t(packer.usedWidth()) * packer.usedHeight(); }

    AtlasItem* items = nullptr;
    GPURenderer2D* ownerRenderer;
    bool sealed = false;
    RectPacker packer;
    GeometryArray<float> positions;
    GeometryArray<float> texCoords;
    GeometryArray<uint32_t> colours;
    GeometryArray<uint16_t> indices;
    int32_t quadCount = 0;
    AtlasPage* next = nullptr;
};

class GlyphAtlasCache final : public RenderResourceNode {
public:
    static constexpr int32_t kMaxGlyphSide = AtlasPage::kSize;
    // Pages used over more pixels than this are not merged.
    static constexpr int64_t kMergeArea = 0x20000;
    static constexpr int32_t kTableBuckets = 127;

    explicit GlyphAtlasCache(GPURenderer2D& renderer);
    ~GlyphAtlasCache() override;

    // Queues one occurrence of glyph at destination (pixels) in colour
    // (0xAARRGGBB). Glyphs with a side of 0 or above 512, and bitmaps that
    // are not one byte of coverage a pixel, are ignored.
    void addGlyph(CoverageBitmap* glyph, const SRECT& destination, uint32_t colour);
    // Places the queued glyphs, uploads new ones and draws every page that
    // has quads: called by the text renderers after a run.
    void flush(GPURenderer2D& renderer);
    // After every GPU frame: pages unsealed; after new pages, small pages
    // merged.
    void trim();

    // The render-resource release: every page, item and queued quad goes.
    void release() override { releaseAll(); }
    bool ready() override { return true; }
    void releaseAll();

    AtlasPage* firstPage() const { return m_pages; }
    int32_t pageCount() const;
    AtlasItem* itemOf(const CoverageBitmap* glyph) const;
    const PendingGlyphQuad* firstPending() const { return m_pending; }
    bool workPending() const { return m_workPending; }
    bool pagesSealed() const { return m_pagesSealed; }
    bool pagesAdded() const { return m_pagesAdded; }

private:
    void addQuad(AtlasPage& page, const AtlasItem& item, const SRECT& destination, uint32_t colour);
    void place(AtlasItem* item);
    bool placeOn(AtlasPage& page, AtlasItem* item);
    void drawPage(AtlasPage& page, GPURenderer2D& renderer);
    // The glyph's reference, its table entry and its record go.
    void dropItem(AtlasItem* item);
    void sortPages();
    void insertSorted(AtlasPage* page);
    void merge(AtlasPage& target, AtlasPage& other);
    void discardQueuedWork();

    GPURenderer2D& m_renderer;
    AtlasPage* m_pages = nullptr;
    PendingGlyphQuad* m_pending = nullptr;
    bool m_workPending = false;
    bool m_pagesSealed = false;
    bool m_pagesAdded = false;
    HashTable m_items { kTableBuckets };
    RecordPool<AtlasItem> m_itemPool;
    RecordPool<PendingGlyphQuad> m_pendingPool;
};

// Taller first, then wider first.
bool atlasItemBefore(const CoverageBitmap& a, const CoverageBitmap& b);

// Makes the renderer's glyph caches through this target: idempotent.
void installGlyphCaches();
