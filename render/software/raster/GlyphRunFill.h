// render/software/raster/GlyphRunFill.h
//
// GlyphRunFill: the kind data of the glyph-run fills (RColor kinds 3 and
// 4). It lists positioned glyphs with their colour; the glyph renderer
// gives each its coverage bitmap on demand, when the raster first reaches a
// row the glyph crosses, and the fill's span callbacks blend the bitmaps
// onto the span: one grey coverage byte per pixel (kind 4) or one coverage
// per colour channel for sub-pixel text (kind 3), optionally through gamma
// tables and the contrast table of the colour's luminance class.
//
// Coverage bitmaps (CoverageBitmap) hold their rows bottom first. A kind-3
// bitmap holds 32-bit values: red coverage in bits 16-23, green in 8-15,
// blue in 0-7; a value whose top byte n is not 0 stands for n + 1 pixels
// without coverage.
//
// Threads. The main object owns the glyphs, their top-row index and the
// settings; band threads paint through thread views (makeThreadView) that
// share those and keep their own row list and window in the band's
// temporary pool. Invariants:
//  1. A glyph's rendered state, bitmap and placement are written only under
//     the renderer's bitmap lock, and read by a painting thread only after
//     it took that lock for the glyph, so each glyph is rendered once and
//     no thread sees half of a bitmap.
//  2. Glyphs, index and settings change only on the main thread while no
//     band paints.
//  3. Every bitmap a glyph holds is one reference, given back by
//     releaseBitmaps or releaseGlyphs (under the lock).
#pragma once

#include "render/software/raster/Pixel.h"
#include "text/classic/base/CSMRecord.h"
#include "text/classic/base/GlyphDrawItem.h"

#include <cstdint>
#include <mutex>
#include <vector>

class CorePlayer;
class GPURenderer2D;
class RColor;
class ScanlineRasterizer;
class GlyphRunFill;

// The glyph renderer a run's glyphs are rendered by (the advanced
// anti-aliasing renderer of text/classic registers itself through this).
class GlyphRenderer {
public:
    virtual ~GlyphRenderer() = default;
    // Guards the renderer's bitmap cache and the glyphs' rendered state.
    virtual std::recursive_mutex& bitmapLock() = 0;
    // Called under bitmapLock for a glyph not yet tried: sets its bitmap
    // (one reference) and placement, or leaves the bitmap null.
    virtual void renderGlyph(const GlyphRunFill& run, GlyphDrawItem& item) = 0;
};

// What a run's renderer reads of the text node the run belongs to: the
// player its content runs in (abort flag, running version), the content's
// version, and whether the node is composited through the GPU.
struct GlyphRunContext {
    CorePlayer* player = nullptr;
    int32_t contentVersion = 0;
    bool gpuComposited = false;
};

// A glyph drawn as an outline on the GPU: its font and its transform are
// what the vector-glyph drawer of the font's kind reads (it outlines the
// glyph and places it).
struct VectorGlyphRecord {
    const void* transform = nullptr;
    const void* font = nullptr;
    uint32_t glyph = 0;
    uint32_t colour = 0; // 0xAARRGGBB
};

// Draws one vector glyph of a run with the renderer: its outline shape
// (from the font's cache, or walked into the renderer's path builder)
// filled with its colour under its transform. False when nothing was drawn.
// The text code that adds vector glyphs registers it at start-up.
using VectorGlyphDrawer = bool (*)(GPURenderer2D& renderer, const VectorGlyphRecord& glyph);

class GlyphRunFill {
public:
    static constexpr int32_t kNoRow = 0x7fff;
    static constexpr int32_t kMaxGlyphs = 53687091;
    static constexpr int32_t kLastSpanStart = 32766;

    // init: room for 32 glyphs, 8 row entries, and two default settings.
    GlyphRunFill();
    virtual ~GlyphRunFill();
    GlyphRunFill(const GlyphRunFill&) = delete;
    GlyphRunFill& operator=(const GlyphRunFill&) = delete;

    // A view for a band thread, placed in the band's temporary pool (never
    // destroyed; it vanishes with the pool). Null when the pool is full.
    static GlyphRunFill* makeThreadView(ScanlineRasterizer* band, GlyphRunFill* main);

    void setRenderer(GlyphRenderer* renderer) { m_shared->renderer = renderer; }
    GlyphRenderer* renderer() const { return m_shared->renderer; }
    void setContext(const GlyphRunContext& context) { m_shared->context = context; }
    const GlyphRunContext& context() const { return m_shared->context; }

    // Room for count glyphs; false for a count below 0 or above kMaxGlyphs
    // (an allocation the player refuses).
    bool reserve(int64_t count);
    // Files settings (an equal record shares its slot), then adds the glyph
    // with that slot. False, leaving the glyph out, when no 16-bit slot is
    // left.
    bool addSettings(const GlyphDrawItem& item, const CSMRecord& settings);
    // Appends the glyph (the list starts anew once a raster took the run).
    void addGlyph(const GlyphDrawItem& item, uint16_t settingsIndex);
    // Appends a glyph that comes with its bitmap and placement (drawn ahead
    // by the glyph renderer's cached path); the run takes over the item's
    // one reference. Its bitmap stays through releaseBitmaps, since no
    // renderer could draw it again, and goes with releaseGlyphs.
    void addRenderedGlyph(const GlyphDrawItem& item);
    void addVectorGlyph(const VectorGlyphRecord& record);
    // Gives every glyph bitmap back (the glyphs stay, to be rendered again)
    // and forgets the row list.
    void releaseBitmaps();
    // releaseBitmaps, then forgets the glyphs and vector glyphs.
    void releaseGlyphs();
    // A raster takes the run: index sorted by top row, window reset, and
    // the mark set that makes the next added glyph start a new list.
    void prepare();

    // Text on the GPU: every glyph rendered when it was not yet, and those
    // with coverage drawn as quads of the renderer's glyph atlas, one draw
    // a page; then the vector glyphs, in the order they were added,
    // through the registered drawer. Colours are as the glyphs carry them
    // (not premultiplied). True when some glyph was queued or drawn.
    bool drawOnGpu(GPURenderer2D& renderer);
    static void setVectorGlyphDrawer(VectorGlyphDrawer drawer);

    void setRow(int32_t row);
    // The composite callbacks of kinds 4 and 3, and their fetch-pixel forms.
    static void compositeGrey(RColor* fill, int32_t x0, int32_t x1, IPixel* span);
    static void compositeLcd(RColor* fill, int32_t x0, int32_t x1, IPixel* span);
    static void fetchGrey(RColor* fill, int32_t x);
    // A grey run alone over the destination (no blend stack): reads,
    // blends and writes only the pixels its glyphs cover.
    static void paintGrey(RColor* fill, int32_t x0, int32_t x1, bool opaque);
    static bool paintsAlone(const RColor* fill);
    static void fetchLcd(RColor* fill, int32_t x);

    int32_t glyphCount() const { return int32_t(m_shared->items.size()); }
    const GlyphDrawItem& glyph(int32_t i) const { return m_shared->items[size_t(i)]; }
    int32_t settingsCount() const { return int32_t(m_shared->settings.size()); }
    const CSMRecord& settings(int32_t i) const { return m_shared->settings[size_t(i)]; }
    int32_t vectorGlyphCount() const { return int32_t(m_shared->vectorGlyphs.size()); }
    const VectorGlyphRecord& vectorGlyph(int32_t i) const { return m_shared->vectorGlyphs[size_t(i)]; }
    bool prepared() const { return m_shared->prepared; }
    int32_t currentRow() const { return m_currentRow; }
    int32_t windowStart() const { return m_windowStart; }
    int32_t windowEnd() const { return m_windowEnd; }
    int32_t rowLength() const { return m_rowCount; }

    // One glyph crossing the current row, with what was read of it under
    // the lock. The list ends with an entry whose item is null.
    struct RowEntry {
        int32_t left, right; // pixels [left, right)
        int32_t top, bottom; // bitmap rows [top, bottom)
        const CoverageBitmap* bitmap;
        const GlyphDrawItem* item;
        int32_t glyphBottom = 0; // the item's bottom: the first row the list drops it on
    };
    // The row list of row from the cached cursor on: entries ending at or
    // before x0 are passed; the walk restarts when x0 lies left of the last
    // span's start. Null for a span starting right of kLastSpanStart.
    const RowEntry* rowFrom(int32_t row, int32_t x0);

private:
    struct IndexEntry {
        int32_t top;
        int32_t glyph;
    };
    // A row entry while the row list is sorted: left and right as one
    // unsigned key that orders as the pair does, the glyph it is for and
    // that glyph's bottom.
    struct SortKey {
        uint64_t key;
        int32_t glyph;
        int32_t bottom;
    };
    struct Shared {
        std::vector<GlyphDrawItem> items;
        std::vector<IndexEntry> index;
        std::vector<CSMRecord> settings;
        std::vector<VectorGlyphRecord> vectorGlyphs;
        GlyphRenderer* renderer = nullptr;
        GlyphRunContext context;
        bool prepared = false;
    };

    GlyphRunFill(ScanlineRasterizer* band, Shared* shared);
    bool drawBitmapsOnGpu(GPURenderer2D& renderer);
    void releaseBitmaps(bool all);
    void resetWindow();
    void rebuildRow(int32_t row);
    GlyphDrawItem* glyphOnRow(int32_t i, int32_t row);
    RowEntry entryOf(const SortKey& key) const;
    int32_t sortRow(int32_t row, int32_t next);
    int32_t mergeRow(int32_t row, int32_t next);
    template <typename T> bool grow(T*& list, int32_t& capacity, int32_t kept, int32_t needed);
    ScanlineRasterizer* m_band; // null in the main object
    Shared* m_shared; // owned by the main object
    int32_t m_firstGlyph = 0;
    int32_t m_currentRow = kNoRow;
    int32_t m_windowStart = -32767;
    int32_t m_windowEnd = -32767;
    int32_t m_rowCursor = 0;
    int32_t m_lastSpanStart = 0;
    int32_t m_rowCount = 0;
    int32_t m_rowCapacity = 0;
    RowEntry* m_rows = nullptr; // malloc'd in the main object, pooled in views
    int32_t m_keyCapacity = 0;
    SortKey* m_keys = nullptr; // as m_rows; what sortRow sorts
    // The next row's merge reads the last row's list (here and in
    // m_takenKeys) and writes the spare list: the list's count (-1 when it
    // is not the whole list), row and index end.
    int32_t m_spareRowCapacity = 0;
    RowEntry* m_spareRows = nullptr;
    int32_t m_sortedCount = -1;
    int32_t m_sortedRow = 0;
    int32_t m_sortedNext = 0;
    // The keys two or more of the list's glyphs share, ascending, with
    // where their entries start and how many there are; -1 when not known
    // (sortRow does not look). The candidates are a merge's scratch.
    struct EqualRun {
        uint64_t key;
        int32_t start;
        int32_t count;
    };
    int32_t m_equalCount = -1;
    int32_t m_equalCapacity = 0;
    EqualRun* m_equalRuns = nullptr;
    int32_t m_candidateCapacity = 0;
    EqualRun* m_candidates = nullptr;
    int32_t m_spareCapacity = 0;
    SortKey* m_spareKeys = nullptr;
    // The keys as a sort would take them (index order), which decides the
    // order of glyphs with equal edges in a merge: every glyph since they
    // were last sorted or compacted, ended ones too, until a merge needs
    // them or they grow to twice the list.
    int32_t m_takenCount = 0;
    int32_t m_takenCapacity = 0;
    SortKey* m_takenKeys = nullptr;
    int32_t m_freshCapacity = 0;
    SortKey* m_freshKeys = nullptr;
};

// The gamma tables of glyph blending: decode L[i] = 255 (i / 255)^1.8 and
// encode E[i] = 255 (i / 255)^(1 / 1.8), rounded to nearest.
const uint8_t* glyphGammaDecode();
const uint8_t* glyphGammaEncode();
