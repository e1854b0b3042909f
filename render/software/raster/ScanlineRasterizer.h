// render/software/raster/ScanlineRasterizer.h
//
// ScanlineRasterizer: turns the edges of every shape of a frame into the
// pixels of one surface. Nodes submit edge lists with the fills they bound
// (addShape); the raster files the edges into per-sub-row buckets, walks the
// rows keeping the crossing edges sorted by x, and at every crossing updates
// a stack of the fills inside at that x, highest layer first. Whenever the
// visible top can change, the span since the last change is painted (scale
// 1) or recorded as a run and later averaged over N x N samples (scale N of
// 2, 4, 8 or 16).
//
// Coordinates inside the raster are sub-pixels (pixels times the scale).
// Active-edge positions and slopes are 64-bit, so no input coordinate
// overflows the stepping; a quadratic is stepped at most 512 times, and the
// raster splits a taller one when it is filed.
//
// Per frame: attach, setClipRects, reset, setBackground, addShape for every
// node in display order, then paint (or flush for surfaces painted over
// several times). Large areas are painted in bands on the player's job
// threads (job kind 1), each band by a copy of this raster that shares the
// buckets and edges and has its own stack, runs, pools and fill clones.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "render/software/raster/Pixel.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

class BackgroundThreadManager;
class ChunkAllocator;
class CorePlayer;
class CTGlobals;
class IGPUCompositing;
class PixelSurface;
class SBitmapCore;
struct BlendStack;
struct RActiveEdge;
struct RRun;
struct RSubRowStack;

class ScanlineRasterizer {
public:
    using WriteSpan
        = void (*)(ScanlineRasterizer* raster, int32_t x0, int32_t x1, const IPixel* span, bool opaque);
    using ReadSpan = void (*)(ScanlineRasterizer* raster, int32_t x0, int32_t x1, IPixel* out);

    static constexpr int32_t kMaxBands = 15;
    static constexpr int32_t kMaxStackDepth = 24;
    // A band is worth a thread only above this many pixels.
    static constexpr int64_t kBandPixelThreshold = 5000;

    // threads defaults to the globals' job threads; either may be null
    // (then everything is painted on the calling thread). Without a player
    // the raster keeps its pools itself and assumes the newest content.
    explicit ScanlineRasterizer(CTGlobals* globals, CorePlayer* player = nullptr);
    ScanlineRasterizer(CTGlobals* globals, CorePlayer* player, BackgroundThreadManager* threads);
    ~ScanlineRasterizer();
    ScanlineRasterizer(const ScanlineRasterizer&) = delete;
    ScanlineRasterizer& operator=(const ScanlineRasterizer&) = delete;

    // Binds the surface (null detaches), the clip in pixels (null: the
    // whole surface) and the scale (0 keeps the current one; values other
    // than 1, 2, 4, 8 and 16 are refused and keep it too).
    void attach(PixelSurface* surface, const SRECT* clip, int32_t scale);
    // The scale alone, by the same rule.
    void setScale(int32_t scale);
    void setClipRects(const SRECT* rects, int32_t count);
    bool touchesClipRects(const SRECT& rect) const;
    void reset();
    // Files a shape's edges with its fills (each already prepared with
    // RColor::buildCache for this raster). False when nothing was taken: a
    // shape whose fills are all transparent solids.
    bool addShape(REdge* edges, RColor* fills, uintptr_t clipChain, BlendStack* blendStack);
    void insertEdges(REdge* edges, bool resetClones);
    void stampLayer(BlendStack* blendStack);
    // Background colour 0xRRGGBB (or the erase fill) under every shape,
    // with rectangles cleared to transparent.
    void setBackground(uint32_t rgb, bool erase, const SRECT* eraseRects, int32_t count);
    void addEraseRects(const SRECT* rects, int32_t count);
    void releaseBackground();
    // A stage-video plane's rectangle (pixels) and the part of its bitmap
    // shown there (x0, x1, y0, y1 in bitmap pixels).
    struct PlaneRect {
        SRECT rect;
        int32_t source[4];
    };
    static constexpr int32_t kMaxPlanes = 16;
    // Fills each non-empty plane rectangle with its bitmap (null: opaque
    // black) at the lowest layer; at most 16 planes a frame, the rest are
    // left out. The fills live until releasePlaneFills.
    void addPlaneRects(const PlaneRect* planes, SBitmapCore* const* bitmaps, int32_t count, bool smoothing);
    void releasePlaneFills();
    // Whether an edge of the list starting at edges is filed for this paint.
    bool containsEdge(const REdge* edges) const;

    void scaleRect(SRECT* rect) const;
    void unscaleRect(SRECT* rect) const;
    void scalePoint(SPOINT* point) const;
    void unscalePoint(SPOINT* point) const;
    // in, then a scale of 1 / scale, in the player's matrix form; a copy at
    // scale 1.
    void unscaleMatrix(const MATRIX& in, MATRIX* out) const;
    void unscaleMatrixInPlace(MATRIX* matrix) const { unscaleMatrix(*matrix, matrix); }

    // Paints the rows [bandFirstRow, endRow) in sub-rows; edges starting in
    // [firstRow, bandFirstRow) are first stepped down to the band.
    void renderRows(int32_t firstRow, int32_t bandFirstRow, int32_t endRow);
    // Paints the filed edges into the mapped pixels of the surface.
    void paint();
    // paint when there are edges, then reset, keeping the destination for
    // later flushes; the first flush may clear the surface first.
    void flush();
    // For surfaces with a compositing target (a GPU surface's face): the
    // painted area is locked, painted over what it holds and presented
    // through the target, then the raster is reset. Without a target,
    // nothing: the edges stay for paint or flush.
    void paintToSurface();

    // The render target's test-and-set claim.
    bool claim();
    void unclaim() { m_claimed = false; }
    bool claimed() const { return m_claimed; }

    // Owner settings.
    // The content version a raster without a player paints for (by default
    // the newest); read at attach.
    void setContentVersionWithoutPlayer(int32_t version) { m_versionWithoutPlayer = version; }
    int32_t scale() const { return m_scale; }
    void setQualityFlags(uint32_t flags) { m_qualityFlags = flags; }
    uint32_t qualityFlags() const { return m_qualityFlags; }
    void setDither(bool on) { m_dither = on; }
    void setLinearLight(bool on) { m_linearLight = on; }
    void setKeepDestination(bool on) { m_keepDestination = on; }
    bool keepsDestination() const { return m_keepDestination; }
    void setClearOnFirstFlush(bool on) { m_clearOnFirstFlush = on; }
    void setPresentationArgument(uintptr_t value) { m_presentationArgument = value; }
    bool isLayerSurface() const { return m_layerSurface; }

    // State read by the fills and span functions of the painting thread.
    PixelSurface* surface() const { return m_surface; }
    // The surface's compositing face; none for surfaces the CPU writes.
    // Such a surface takes no shape and files no edge.
    IGPUCompositing* compositingTarget() const;
    CorePlayer* player() const { return m_player; }
    // A raster handed to another display list works for its player.
    void bindPlayer(CorePlayer* player) { m_player = player; }
    uint32_t pixelFormat() const { return m_pixelFormat; }
    int32_t rowIndex() const { return m_rowIndex; }
    uint8_t* rowPixels() const { return m_rowPixels; }
    uint8_t* pixelLimit() const { return m_pixelLimit; }
    bool dither() const { return m_dither; }
    bool linearLight() const { return m_linearLight; }
    bool readBackOpaque() const { return m_readBackOpaque; }
    int32_t contentVersion() const { return m_contentVersion; }
    int32_t bandIndex() const { return m_bandIndex; }
    uint32_t layerCounter() const { return m_layerCounter; }
    const SRECT& clip() const { return m_clip; }
    const SRECT& pixelClip() const { return m_pixelClip; }
    bool hasEdges() const { return m_hasEdges; }
    bool noEdges() const { return m_noEdges; }
    int32_t flushCount() const { return m_flushCount; }
    RColor* backgroundFill() { return &m_background; }
    WriteSpan writeSpan() const { return m_writeSpan; }
    ReadSpan readSpan() const { return m_readSpan; }
    // Selects the destination row (pixels) that spans are written to.
    void setRow(int32_t row);
    // Memory from the painting thread's temporary pool (null when it is
    // exhausted or the size is above one block).
    void* tempAllocate(size_t bytes);

    // Composites a top-first stack of count fills over [x0, x1) of the
    // current row and writes the result.
    void compositeStack(int32_t x0, int32_t x1, RColor* const* stack, int32_t count);
    // Writes one intermediate pixel at x of the current row, composited
    // over the destination when it is kept, unless overDestination is
    // false (the pixel holds the destination already).
    void writePixel(int32_t x, IPixel pixel, bool overDestination = true);
    // Composites a span over the destination when the destination is kept.
    void blendSpanOver(int32_t x0, int32_t x1, const IPixel* span);

private:
    friend struct RasterBandAccess;
    friend class RasterRunResolver;

    void construct(CTGlobals* globals, CorePlayer* player, BackgroundThreadManager* threads);
    // Where the filed edges meet the clip, in sub-pixels rounded out to
    // whole pixels: what a paint covers.
    struct PaintArea {
        int64_t xmin, xmax, ymin, ymax;
    };
    PaintArea paintArea() const;
    void takePools(int32_t threadIndex);
    void rewindPools();
    void copyForBand(const ScanlineRasterizer& main);
    // Splits a quadratic too tall for the step tables into raster-owned
    // pieces and files them; false when the edge is not such a curve.
    void fileOutlines(REdge* edges);
    bool fileTallCurve(REdge* edge);
    void fileEdge(REdge* edge);
    // Whether a span with nothing visible paints nothing: summed spans and
    // aliased ones record nothing for it, where a run records an empty
    // sub-row.
    bool emptySpansPaintNothing() const
    {
        return m_scale == 1
            || ((m_pixelFormat == 1 || m_pixelFormat == 2) && !(m_scale >= 8 && m_linearLight));
    }
    void paintForOutlinesRight(int32_t y, bool leftOfClip);

    // Where on a sub-row its crossings are taken, in sub-rows below its
    // top. Aliased rows (scale 1) are one sample each, at the pixel's
    // centre as across the row; taken at the top, a slanted edge lay half
    // a row from its outline, and a curve turning along a row a pixel or
    // two inside it. Supersampled rows keep their sub-rows' tops.
    float rowCentre() const { return m_scale == 1 ? 0.5f : 0.0f; }

    void addActiveEdges(int32_t y);
    // A record from the edge pool; null when the pool is spent.
    RActiveEdge* newActiveEdge();
    void setUpActiveEdge(RActiveEdge* active, const REdge* edge, int32_t y);
    void stepActiveEdge(RActiveEdge* active, int32_t y);
    // Sorts the active list; with mergeInScan the edges added since the
    // last sort are left sorted apart for the next scanRow to link in.
    void sortActiveEdges(bool mergeInScan = false);
    void retireActiveEdge(RActiveEdge* active);
    void scanRow();
    // scanRow, its edges' moves back placed without a branch or by the
    // walk (m_movesCommon), its spans and its edges' x kept for a repeat
    // or not (m_keepSpans).
    template <bool kPlaceWithoutBranch, bool kKeepSpans> void scanRowPlacing();
    // Whether sub-row y, about to be scanned, would cross the same edges at
    // the same x as the sub-row scanned before it and paint only the sums
    // that one recorded: then repeatSubRow adds those again and steps the
    // edges on, without the crossings.
    bool subRowRepeats(int32_t y, bool edgesAdded) const;
    void repeatSubRow();
    // The moves of the sub-row just scanned (its edges kept their order),
    // when a repeat can follow every one of them.
    bool followScannedMoves();
    bool edgesStartBelow() const;
    // The repeated sub-rows' sums, added to the pixel row's.
    void addRepeatedSums();
    // Updates the colour stack for a's crossing at x. The crossing and the
    // span sums it calls are written for spans that may be kept (when
    // m_keepSpans is set) or never are, so that a scan keeping none has no
    // record in its loop.
    template <bool kMayKeepSpans = true> inline void crossAt(RActiveEdge* a, int32_t x);
    // A crossing left of the clip, where no span is painted: only the
    // fill's inside count changes, and the crossing is kept in case the
    // stack has to be built by replaying them.
    inline void countLeftCrossing(RActiveEdge* a, int32_t x);
    // The stack the counted crossings leave, built where the first crossing
    // inside the clip is made; dropLeftCrossings forgets them at a row's
    // end that none reached.
    void settleLeftCrossings();
    void dropLeftCrossings();
    // The aligned fast path: 0 a pixel-aligned vertical clip edge, 1 a
    // pixel-aligned vertical edge that paints, 2 anything else.
    uint8_t edgeClass(const REdge* edge) const;
    // Rows [m_currentRow, o) of a scale of at most 4 where every active edge
    // is vertical on pixel boundaries and none starts: painted once per
    // pixel row, aliased. False when the path does not apply here.
    bool paintAlignedRows(int32_t endRow);
    // One pixel row of that path (crossings at x >> shift, when paint is
    // set); edges ending at or above sub-row y retire.
    void scanAlignedRow(bool paint, int32_t y, int32_t shift);
    // Pixel rows [first, end) that path skipped, cleared over a surface
    // composited later when the destination is not kept.
    void clearSkippedRows(int32_t first, int32_t end);
    template <bool kMayKeepSpans> inline void crossToggle(RColor* fill, int32_t x);
    void pushColour(RColor* fill, int32_t x);
    template <bool kMayKeepSpans> inline void enterFill(RColor* fill, int32_t x);
    template <bool kMayKeepSpans> inline void leaveFill(RColor* fill, int32_t x);
    void removeColour(RColor* fill, int32_t x);
    void emptyStack();
    inline bool hiddenAbove(const RColor* fill) const;
    template <bool kMayKeepSpans = true> inline void paintTo(int32_t x);
    int32_t visibleStack(RColor** out, int32_t limit) const;
    void paintAliased(int32_t x0, int32_t x1);
    void recordRun(int32_t from, int32_t to);
    inline RRun* allocateRun();
    RRun* newRun();
    inline RRun* splitRun(RRun* run, int32_t at);
    // The fills a sub-row records over the span being recorded, the same for
    // every run the span covers, kept for the pixel row (false when no
    // memory is left for them).
    inline bool visibleSubRow(RSubRowStack* out);
    inline void appendSubRow(RRun* run, const RSubRowStack& visible);
    // Appends the last scanned sub-row's recorded fills to its runs again.
    void repeatRecordedRuns();
    void resolveRuns();
    // Adds the samples of [from, to) on the current sub-row, each the
    // colour of the visible fills, to the pixel row's sums; false (nothing
    // added) unless those fills are plain solids down to an opaque one.
    template <bool kMayKeepSpans> inline bool sumSpan(int32_t from, int32_t to);
    // Writes the pixels whose samples are all summed ones.
    void resolveSums();
    // One span's sums as sumSpan added them: its first and last pixel
    // (relative to the clip's first), its colour and the samples of those
    // two pixels it leaves out or takes.
    struct SpanSum {
        uint32_t first, last;
        uint32_t head, tail;
        uint64_t colour;
    };
    // A sub-row's spans in a store grown out of line: the scan's append is
    // a store and a count, where the vector's own append was left a call
    // in the scan's loop.
    class SpanList {
    public:
        [[gnu::always_inline]] void push(const SpanSum& span)
        {
            if (m_count == m_store.size()) [[unlikely]]
                grow();
            m_store[m_count++] = span;
        }
        void clear() { m_count = 0; }
        bool empty() const { return m_count == 0; }
        size_t size() const { return m_count; }
        SpanSum& operator[](size_t i) { return m_store[i]; }
        const SpanSum& front() const { return m_store[0]; }
        const SpanSum& back() const { return m_store[m_count - 1]; }
        const SpanSum* begin() const { return m_store.data(); }
        const SpanSum* end() const { return m_store.data() + m_count; }
        template <typename Drop> void eraseIf(Drop drop)
        {
            SpanSum* const first = m_store.data();
            m_count = size_t(std::remove_if(first, first + m_count, drop) - first);
        }

    private:
        [[gnu::noinline]] void grow() { m_store.resize(std::max<size_t>(64, 2 * m_store.size())); }
        std::vector<SpanSum> m_store;
        size_t m_count = 0;
    };
    // Adds colour times the samples of [from, to), inside the clip, to the
    // pixel row's sums; gives the sums' entries of its first and last pixel.
    struct SumEntries {
        size_t first, last;
    };
    inline SumEntries addSampleSums(int32_t from, int32_t to, uint64_t colour);
    // An edge that stepped from x0 to x1 inside the clip, and the kept
    // spans that end and start at x0 (-1: none).
    struct SubRowMove {
        int32_t x0, x1;
        int32_t ending, starting;
    };
    // The kept spans moved to where the last stepped edges lie, and the
    // samples between their old and new ends changed in the sums.
    void moveSubRowSpans();

    // Colour stack: fills inside at the scan position, top first.
    RColor* m_stackTop = nullptr;
    RColor* m_stackBottom = nullptr;
    // The topmost fill on the stack that hides what lies below it.
    RColor* m_topHider = nullptr;
    // This raster's current paint, unique among all rasters' paints: a
    // fill's remembered place counts only under the same stamp, when the
    // fill above it then is alive and on this raster's stack.
    uint64_t m_stackStamp = 0;
    bool m_needsSort = false;
    // Edges put at the head of the active list since its last sort.
    uint32_t m_addedSinceSort = 0;
    RActiveEdge* m_activeEdges = nullptr;
    // New edges sorted by x that the next scanRow links into the list.
    RActiveEdge* m_freshEdges = nullptr;
    RActiveEdge* m_freeEdges = nullptr;
    // The sort's array of new edges and their keys, kept between rows.
    std::vector<RActiveEdge*> m_sortScratch;
    std::vector<uint64_t> m_sortKeys;
    // The sub-row's crossings left of the clip and the fills they entered
    // (countLeftCrossing), and the scratch of those still inside; kept
    // between rows.
    std::vector<std::pair<RActiveEdge*, int32_t>> m_leftCrossings;
    std::vector<RColor*> m_leftFills;
    std::vector<RColor*> m_leftInside;
    // Active edges per edgeClass.
    std::array<int32_t, 3> m_edgeClassCount {};
    // Plain spans are summed in this paint (sumSpan): a 32-bit destination
    // averaged without linear light.
    bool m_mayPaintSums = false;
    // The pixel row being scanned recorded a span as runs.
    bool m_rowRecorded = false;
    // The runs the last scanned sub-row recorded its spans into, in order,
    // and the fills each took. A sub-row of the same pixel row whose edges
    // all stay where they were records the same spans over the same fills:
    // the runs are split at their ends already, so appending these again is
    // what its scan would do. Rows under a translucent picture record every
    // sub-row, and their scans crossed all the edges beside it anew.
    struct SubRowAppend {
        RRun* run;
        RColor** fills;
        int32_t count;
        uint32_t runFlags;
        uint32_t overflow;
    };
    std::vector<SubRowAppend> m_subRowAppends;
    // The last scanned sub-row recorded runs (m_subRowAppends), and whether
    // one of its spans was lost for want of memory (it is then scanned
    // again, which may find the memory).
    bool m_subRowRecorded = false;
    bool m_subRowRunsLost = false;
    // Per pixel of the clip (and two past it), the change of the row's
    // sample sums from the pixel before, four 16-bit lanes as one word, and
    // the range of them a span changed.
    std::vector<uint64_t> m_rowSums;
    size_t m_sumsFrom = SIZE_MAX;
    size_t m_sumsTo = 0;
    // The spans the last scanned sub-row summed, in order. A sub-row whose
    // edges all stay where they were (lines of small slope move a sub-pixel
    // every few dozen sub-rows, vertical ones never) paints what the one
    // before painted, and adding these again costs a fraction of crossing
    // its edges. Repeatable only when that sub-row recorded no run and the
    // list was not changed since (m_edgesMoved: an edge's x changed where
    // it paints otherwise, an edge left or moved in order). One that
    // recorded runs repeats only inside its pixel row, and only where no
    // edge moved (a moved one would end a run elsewhere).
    SpanList m_subRowSpans;
    // Whether the sub-row being scanned keeps its spans and watches its
    // steps for the one after it: only while the active edges are expected
    // to move few times a sub-row (m_expectedMoves). Where more move (text,
    // small shapes, strokes: a move on nearly every sub-row of most of
    // their edges) the next sub-row rarely repeats, and the record and the
    // watch cost those frames a tenth of their time.
    bool m_keepSpans = false;
    // The moves a sub-row the active edges are expected to make, in
    // 256ths: each edge's share is its steepest slope in sub-pixels a
    // sub-row, at most 1 (a line of slope 1/8 moves on one sub-row in
    // eight). Kept as edges start and end: counted in the scan, the moves
    // cost text 3-11 %.
    int32_t m_expectedMoves = 0;
    uint32_t m_subRowRepeats = 0;
    bool m_subRowRepeatable = false;
    bool m_edgesMoved = true;
    // When the edges kept their order and only some moved, the sub-row
    // crosses the fills in the same sequence, so every span between two
    // crossings keeps its colour: the kept spans are moved with the edges
    // (m_subRowMoves, from the last step) and only the samples between an
    // edge's old and new x change. Kept only for moves strictly inside the
    // clip from an x no other edge shared (m_movesFollow).
    std::vector<SubRowMove> m_subRowMoves;
    bool m_movesFollow = false;
    // More than one edge in eight moved back among the kept ones on the
    // sub-row scanned last: the next places its moves without a branch.
    bool m_movesCommon = false;
    // The scale's shift and the clip's first pixel column, for the sums.
    int32_t m_sumShift = 0;
    int32_t m_sumFirst = 0;
    // How many fills an aliased span may composite (fewer while the aligned
    // path paints, as many as an anti-aliased run records).
    int32_t m_visibleLimit = 255;
    REdge** m_buckets = nullptr;
    int32_t m_bucketCapacity = 0;
    int32_t m_rowCount = 0;
    int32_t m_currentRow = 0;
    int32_t m_edgeMinY = INT32_MAX;
    int32_t m_edgeMaxY = 0;
    int32_t m_edgeMinX = INT32_MAX;
    int32_t m_edgeMaxX = 0;
    RRun* m_runs = nullptr;
    RRun* m_runCursor = nullptr;
    // Storage of the runs of the pixel row being recorded (allocateRun).
    std::vector<std::unique_ptr<uint8_t[]>> m_runBlocks;
    size_t m_runBlockRunBytes = 0;
    int64_t m_runCount = 0;
    // The runs' fill stacks of the pixel row being recorded: blocks kept
    // for the next rows, the slots used in the current one.
    std::vector<std::unique_ptr<RColor*[]>> m_stackBlocks;
    size_t m_stackBlocksUsed = 0;
    RColor** m_stackSlots = nullptr;
    size_t m_stackSlotsLeft = 0;
    uint8_t* m_rowPixels = nullptr;
    int32_t m_rowIndex = 0;
    bool m_floatStepping = false;
    int32_t m_scale = 2;
    uint32_t m_qualityFlags = 0;
    bool m_dither = true;
    bool m_linearLight = false;
    uint32_t m_layerCounter = 0;
    bool m_keepDestination = false;
    bool m_hasEdges = false;
    bool m_noEdges = true;
    bool m_layerSurface = false;
    ChunkAllocator* m_runPool = nullptr;
    ChunkAllocator* m_edgePool = nullptr;
    // The rest of the block active-edge records are cut from, and how many
    // records have been given since the pools were taken. The blocks (each
    // a chunk of the edge pool's elements) are the raster's own, kept for
    // the next paint, and their table grows as a paint needs more.
    uint8_t* m_edgeCarve = nullptr;
    int32_t m_edgeCarveLeft = 0;
    int64_t m_edgeRecords = 0;
    std::vector<std::unique_ptr<uint8_t[]>> m_edgeBlocks;
    size_t m_edgeBlockBytes = 0;
    size_t m_edgeBlocksUsed = 0;
    ChunkAllocator* m_tempPool = nullptr;
    uint8_t* m_tempBlock = nullptr;
    size_t m_tempUsed = 0;
    // Temporary requests larger than a pool block, freed at rewind.
    std::vector<std::unique_ptr<uint8_t[]>> m_tempLarge;
    PixelSurface* m_surface = nullptr;
    SRECT m_clip;
    SRECT m_pixelClip;
    CTGlobals* m_globals = nullptr;
    BackgroundThreadManager* m_threads = nullptr;
    CorePlayer* m_player = nullptr;
    int32_t m_clipRectCount = 0;
    std::array<SRECT, 3> m_clipRects;
    int32_t m_lastX = 0;
    int32_t m_contentVersion = 0;
    int32_t m_versionWithoutPlayer = 40;
    int32_t m_stackDepth = kMaxStackDepth;
    bool m_flipped = false;
    // Columns from a mapped row's start to the surface's column 0.
    int32_t m_xOffset = 0;
    uint8_t* m_pixelBase = nullptr;
    int32_t m_rowBytes = 0;
    uint32_t m_pixelFormat = 0;
    int32_t m_surfaceHeight = 0;
    uint8_t* m_pixelLimit = nullptr;
    bool m_readBackOpaque = false;
    WriteSpan m_writeSpan = nullptr;
    ReadSpan m_readSpan = nullptr;
    ReadSpan m_destinationReader = nullptr;
    int32_t m_flushCount = 0;
    bool m_clearOnFirstFlush = false;
    uintptr_t m_presentationArgument = 0;
    std::array<std::unique_ptr<ScanlineRasterizer>, kMaxBands> m_bands;
    int32_t m_bandIndex = -1;
    bool m_claimed = false;
    RColor m_background;
    REdge m_backgroundEdges[2];
    std::unique_ptr<RColor> m_eraseFill;
    std::unique_ptr<REdge[]> m_eraseEdges;
    std::unique_ptr<std::array<std::unique_ptr<RColor>, kMaxPlanes + 1>> m_planeFills;
    int32_t m_planeFillCount = 0;
    std::unique_ptr<REdge[]> m_planeEdges;
    int32_t m_planeEdgeCount = 0;
    // Pieces of curves split at filing, owned until the next reset.
    std::deque<REdge> m_curvePieces;
    // Closed outlines left out right of the clip (fileOutlines): their rows
    // and fills.
    struct OutlineRight {
        int32_t y0, y1;
        RColor* fill1;
        RColor* fill2;
    };
    std::vector<OutlineRight> m_outlinesRight;
    int32_t m_bandStartRow = 0;
    int32_t m_bandFirstRow = 0;
    int32_t m_bandEndRow = 0;

    // Pools of a raster without a player, indexed like the player's.
    struct OwnedPools;
    std::unique_ptr<OwnedPools> m_ownedPools;
};

// Whether a paint area (in sub-pixels) is split into bands: more than 5000
// pixels and at least 8 sub-rows per processor.
bool rasterWantsBands(int64_t widthSub, int64_t heightSub, int32_t scale, int32_t processors);
// The band height in sub-rows for workers workers over heightSub rows at
// scale: whole pixel rows, equal for every worker; the caller paints the
// rest.
int32_t rasterBandHeight(int32_t heightSub, int32_t scale, int32_t workers);

// Point-in-fill test over an edge list; the fills' inside counts are
// cleared afterwards.
bool hitTestEdges(const REdge* edges, RColor* fills, SPOINT point);
