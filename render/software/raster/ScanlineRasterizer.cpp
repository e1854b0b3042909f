// render/software/raster/ScanlineRasterizer.cpp: set-up, filing of edges,
// active edges and the scan of one row.
#include "render/software/raster/ScanlineRasterizer.h"

#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/ChunkAllocator.h"
#include "player/display/DisplayContextEntry.h"
#include "player/display/DisplayList.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/Compositing.h"
#include "render/software/raster/Curve.h"
#include "render/software/raster/GlyphRunFill.h"
#include "render/software/raster/RasterPools.h"
#include "render/software/raster/RasterRecords.h"
#include "render/software/raster/RasterTables.h"
#include "runtime/gc/FatalErrors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

int32_t scanClampTo32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int32_t log2Scale(int32_t scale)
{
    return scale == 16 ? 4 : scale == 8 ? 3 : scale == 4 ? 2 : scale == 2 ? 1 : 0;
}

// The current rounding mode's nearest integer, as llrint gives it, without
// the library call: one conversion instruction where there is one. Every x
// rounded here is a float, rounded as it is: its widening to a double is
// exact and would round to the same integer, a conversion later.
int64_t roundToNearest(float v)
{
#if defined(__x86_64__) || defined(_M_X64)
    return _mm_cvtss_si64(_mm_set_ss(v));
#else
    return std::llrint(v);
#endif
}

bool validScale(int32_t scale)
{
    return scale == 1 || scale == 2 || scale == 4 || scale == 8 || scale == 16;
}

// The tallest quadratic the step tables serve: 2 * height steps <= 512.
constexpr int32_t kMaxCurveRows = 256;
// The largest request the system allocator takes (2^32 - 4097 bytes).
constexpr uint64_t kMaxEdgeBlockBytes = 0xFFFFEFFFu;

} // namespace

ScanlineRasterizer::ScanlineRasterizer(CTGlobals* globals, CorePlayer* player)
{
    construct(globals, player, globals ? globals->backgroundThreads() : nullptr);
}

ScanlineRasterizer::ScanlineRasterizer(
    CTGlobals* globals, CorePlayer* player, BackgroundThreadManager* threads)
{
    construct(globals, player, threads);
}

void ScanlineRasterizer::construct(CTGlobals* globals, CorePlayer* player, BackgroundThreadManager* threads)
{
    initRasterTables();
    m_globals = globals;
    m_player = player;
    m_threads = threads;
    m_background.setType(RColor::kSolid);
    m_background.setSolid(nullptr, 255, 255, 255, 255);
    for (REdge& edge : m_backgroundEdges) {
        edge.fill1 = &m_background;
        edge.isLine = 1;
        edge.setRuleAndDirection(0x0101);
    }
    m_backgroundEdges[0].next = &m_backgroundEdges[1];
}

ScanlineRasterizer::~ScanlineRasterizer()
{
    for (auto& band : m_bands) {
        if (band)
            band->m_buckets = nullptr; // the main raster's, freed below
    }
    m_bands = {};
    delete[] m_buckets;
}

bool ScanlineRasterizer::claim()
{
    const bool wasClear = !m_claimed;
    m_claimed = true;
    return wasClear;
}

void ScanlineRasterizer::setScale(int32_t scale)
{
    if (scale != 0 && validScale(scale))
        m_scale = scale;
}

void ScanlineRasterizer::attach(PixelSurface* surface, const SRECT* clip, int32_t scale)
{
    m_contentVersion = m_player ? m_player->currentQMVVersion() : m_versionWithoutPlayer;
    m_stackDepth = m_contentVersion < 8 ? 12 : kMaxStackDepth;
    if (scale != 0 && validScale(scale))
        m_scale = scale;
    m_surface = surface;
    m_pixelBase = nullptr;
    m_rowBytes = 0;
    m_pixelLimit = nullptr;
    m_xOffset = 0;
    if (surface) {
        m_flipped = surface->isBottomUp();
        m_xOffset = surface->xOffset();
        m_surfaceHeight = surface->height();
        // A surface drawn through a compositing target is mapped only
        // while paintToSurface holds it locked.
        if (!surface->gpuCompositing()) {
            m_pixelBase = surface->getPixels();
            m_rowBytes = surface->getRowBytes();
            m_pixelLimit = surface->getPixelLimit();
        }
        m_pixelFormat = std::min<uint32_t>(surface->format(), 2);
        m_writeSpan = rasterTables().writeSpan[m_pixelFormat];
        m_destinationReader = rasterTables().readSpan[m_pixelFormat];
        m_pixelClip.xmin = std::min(surface->width(), 0);
        m_pixelClip.xmax = std::max(surface->width(), 0);
        m_pixelClip.ymin = std::min(surface->height(), 0);
        m_pixelClip.ymax = std::max(surface->height(), 0);
        if (m_pixelClip.xmin >= m_pixelClip.xmax || m_pixelClip.ymin >= m_pixelClip.ymax)
            m_pixelClip.setEmpty();
    } else {
        m_pixelClip.setEmpty();
    }
    if (clip && !m_pixelClip.isEmpty()) {
        if (clip->isEmpty()) {
            m_pixelClip.setEmpty();
        } else {
            SRECT r;
            r.xmin = std::max(m_pixelClip.xmin, clip->xmin);
            r.xmax = std::min(m_pixelClip.xmax, clip->xmax);
            r.ymin = std::max(m_pixelClip.ymin, clip->ymin);
            r.ymax = std::min(m_pixelClip.ymax, clip->ymax);
            if (r.xmin >= r.xmax || r.ymin >= r.ymax)
                r.setEmpty();
            m_pixelClip = r;
        }
    }
    m_clip = m_pixelClip;
    scaleRect(&m_clip);
    m_clipRectCount = 1;
    m_clipRects[0] = m_clip;
    const int64_t rows = m_clip.isEmpty() ? 0 : int64_t(m_clip.ymax) - m_clip.ymin + 1;
    m_rowCount = rows > 0 && rows < INT32_MAX ? int32_t(rows) : 0;
    // A context that composites in software presents such a surface
    // itself, so it is told where the raster works.
    if (IGPUCompositing* face = compositingTarget()) {
        const DisplayList* list = m_player ? m_player->mainDisplayList() : nullptr;
        DisplayContext* context = list ? list->displayContext() : nullptr;
        const DisplayContextEntry* entry = DisplayContextEntry::get();
        if (context && entry && entry->setCompositingTarget
            && !(entry->getGPURenderer && entry->getGPURenderer(context)))
            entry->setCompositingTarget(context, face, m_scale, &m_clip);
    }
}

IGPUCompositing* ScanlineRasterizer::compositingTarget() const
{
    return m_surface ? m_surface->gpuCompositing() : nullptr;
}

void ScanlineRasterizer::setClipRects(const SRECT* rects, int32_t count)
{
    m_clipRectCount = count;
    for (int32_t i = 0; i < std::min(count, 3); ++i) {
        m_clipRects[size_t(i)] = rects[i];
        scaleRect(&m_clipRects[size_t(i)]);
    }
}

bool ScanlineRasterizer::touchesClipRects(const SRECT& rect) const
{
    if (rect.isEmpty())
        return false;
    for (int32_t i = 0; i < std::min(m_clipRectCount, 3); ++i) {
        const SRECT& c = m_clipRects[size_t(i)];
        if (!c.isEmpty() && rect.xmin <= c.xmax && c.xmin <= rect.xmax && rect.ymin <= c.ymax
            && c.ymin <= rect.ymax)
            return true;
    }
    return false;
}

void ScanlineRasterizer::reset()
{
    if (m_bucketCapacity < m_rowCount) {
        delete[] m_buckets;
        m_buckets = new (std::nothrow) REdge*[size_t(m_rowCount)]();
        m_bucketCapacity = m_buckets ? m_rowCount : 0;
    } else if (m_buckets) {
        std::fill(m_buckets, m_buckets + m_rowCount, nullptr);
    }
    m_activeEdges = nullptr;
    m_freshEdges = nullptr;
    m_freeEdges = nullptr;
    emptyStack();
    m_edgeMinY = INT32_MAX;
    m_edgeMaxY = 0;
    m_edgeMinX = INT32_MAX;
    m_edgeMaxX = 0;
    m_hasEdges = false;
    m_noEdges = true;
    m_layerCounter = 0;
    m_presentationArgument = 0;
    m_curvePieces.clear();
    m_outlinesRight.clear();
}

bool ScanlineRasterizer::addShape(REdge* edges, RColor* fills, uintptr_t clipChain, BlendStack* blendStack)
{
    if (compositingTarget())
        return false;
    bool resetClones = true;
    if (fills) {
        RColor* first = fills;
        while (first && first->kind == RColor::kSolid && pixelAlpha(first->colour) == 0)
            first = first->next;
        if (!first)
            return false;
        resetClones = false;
    }
    insertEdges(edges, resetClones);
    if (blendStack && blendStack->depth > 0)
        blendStack->layerNumbers[blendStack->depth - 1] = uint16_t(m_layerCounter >> 16);
    for (RColor* fill = fills; fill; fill = fill->next) {
        fill->layerOrder = m_layerCounter | (fill->layerOrder & 0xffff);
        fill->clipLink = clipChain;
        fill->stackPredecessor = nullptr;
        if (GlyphRunFill* run = fill->glyphRun()) {
            run->prepare();
            if (fill->kind == RColor::kGlyphLcd)
                m_readBackOpaque = true;
        }
        delete fill->blendStack;
        fill->blendStack = nullptr;
        if (blendStack) {
            m_readBackOpaque = true;
            if (blendStack->depth < BlendStack::kMaxDepth
                && (blendStack->depth == 0 || blendStack->modes[blendStack->depth - 1] != kBlendNormal)) {
                const uint8_t level = blendStack->depth++;
                blendStack->modes[level] = kBlendNormal;
                blendStack->colourTransforms[level] = nullptr;
                blendStack->layerNumbers[level] = uint16_t(m_layerCounter >> 16);
            }
            fill->blendStack = BlendStack::copy(*blendStack, this);
            fill->compositing = 1;
        }
        fill->forgetClones();
    }
    // Bounded like every walk of a clip chain: a cycle must not hang.
    for (uintptr_t link = clipChain, guard = 0; link > 1 && guard < 256; ++guard) {
        RColor* clipFill = reinterpret_cast<RColor*>(link);
        clipFill->forgetClones();
        link = clipFill->clipLink;
    }
    m_layerCounter += 0x10000;
    return true;
}

void ScanlineRasterizer::stampLayer(BlendStack* blendStack)
{
    if (blendStack && blendStack->depth > 0)
        blendStack->layerNumbers[blendStack->depth - 1] = uint16_t(m_layerCounter >> 16);
    m_layerCounter += 0x10000;
}

void ScanlineRasterizer::insertEdges(REdge* edges, bool resetClones)
{
    if (!m_buckets || m_rowCount == 0 || compositingTarget())
        return;
    for (REdge* edge = edges; edge; edge = edge->next) {
        if (!edge->fill1) {
            if (m_player)
                m_player->abortExecution();
            break;
        }
        if (resetClones) {
            edge->fill1->forgetClones();
            edge->fill1->forgetChainClones();
            if (edge->fill2) {
                edge->fill2->forgetClones();
                edge->fill2->forgetChainClones();
            }
        }
    }
    fileOutlines(edges);
}

// Runs of edges that close on themselves in y, of one fill and rule, are
// left out when they lie left of the clip: on every sub-row such a run
// crosses a level as often downwards as upwards, so it leaves each fill's
// count where it found it, and left of the clip its crossings paint
// nothing. Text files all its glyphs as one shape whose box, not ink, meets
// a dirty rectangle, and those glyphs' edges were stepped and counted on
// every sub-row of a small clip right of them. A run that does not close is
// filed whole, so any edge list paints as before. Right of the clip such a
// run is left out too where a span with nothing visible paints nothing
// (summed or aliased spans): the span up to the clip's end is painted by the
// first crossing past it that shows, with what is open at the clip's end,
// and a fill open there is closed by edges of its own right of it. A run is
// kept as its rows and fills (m_outlinesRight) for a fill that edges never
// close, whose span only such a run's crossing painted (scanRow). A target
// passing under a dirty rectangle beside the detailed art right of it had
// that art's edges set up, sorted and stepped on every sub-row. Two pixels
// of margin keep rounded and stepped crossings on their side.
void ScanlineRasterizer::fileOutlines(REdge* edges)
{
    const auto inRows = [this](const REdge* e) { return !(e->y0 > m_clip.ymax || e->y1 <= m_clip.ymin); };
    const auto file = [&](REdge* from, REdge* to) {
        for (REdge* e = from; e != to; e = e->next)
            if (inRows(e) && !fileTallCurve(e))
                fileEdge(e);
    };
    const int64_t leftLimit = int64_t(m_clip.xmin) - 2 * int64_t(m_scale);
    const int64_t rightLimit
        = emptySpansPaintNothing() ? int64_t(m_clip.xmax) + 2 * int64_t(m_scale) : INT64_MAX;
    REdge* run = edges; // the first edge of the run being followed
    int32_t start = 0; // where the run's walk in y began
    int32_t at = 0; // where it stands
    int8_t sense = 0; // rule 2: the direction of an edge walked downwards
    int64_t maxX = INT64_MIN;
    int64_t minX = INT64_MAX;
    int32_t minY = INT32_MAX;
    int32_t maxY = INT32_MIN;
    const auto widen = [&](const REdge* e) {
        if (inRows(e)) {
            maxX = std::max<int64_t>({ maxX, e->x0, e->x1, e->cx });
            minX = std::min<int64_t>({ minX, e->x0, e->x1, e->cx });
            minY = std::min(minY, e->y0);
            maxY = std::max(maxY, e->y1);
        }
    };
    const auto begin = [&](REdge* e) {
        run = e;
        start = e->y0;
        at = e->y1;
        sense = e->direction;
        maxX = INT64_MIN;
        minX = INT64_MAX;
        minY = INT32_MAX;
        maxY = INT32_MIN;
        widen(e);
    };
    REdge* e = edges;
    if (e && e->fill1)
        begin(e);
    while (e && e->fill1) {
        REdge* next = e->next;
        const bool closed = at == start;
        if (closed && maxX >= leftLimit) {
            if (minX <= rightLimit)
                file(run, next);
            else if (minY < maxY)
                m_outlinesRight.push_back({ minY, maxY, run->fill1, run->rule == 0 ? run->fill2 : nullptr });
        }
        if (!next || !next->fill1) {
            if (!closed)
                file(run, next);
            break;
        }
        const bool sameFills
            = next->fill1 == run->fill1 && next->fill2 == run->fill2 && next->rule == run->rule;
        bool follows = false;
        if (!closed && sameFills) {
            // The first edge may be walked upwards: turn it when only its
            // start meets the second.
            if (e == run && next->y0 != at && next->y1 != at && (next->y0 == start || next->y1 == start)) {
                std::swap(start, at);
                sense = int8_t(-sense);
            }
            if (next->y0 == at && (run->rule != 2 || next->direction == sense)) {
                at = next->y1;
                follows = true;
            } else if (next->y1 == at && (run->rule != 2 || next->direction == -sense)) {
                at = next->y0;
                follows = true;
            }
        }
        if (follows) {
            widen(next);
        } else {
            if (!closed)
                file(run, next);
            begin(next);
        }
        e = next;
    }
}

void ScanlineRasterizer::fileEdge(REdge* edge)
{
    const int64_t index = std::clamp<int64_t>(int64_t(edge->y0) - m_clip.ymin, 0, m_rowCount - 1);
    m_edgeMinY = std::min(m_edgeMinY, edge->y0);
    m_edgeMaxY = std::max(m_edgeMaxY, edge->y1);
    m_edgeMinX = std::min({ m_edgeMinX, edge->x0, edge->x1, edge->cx });
    m_edgeMaxX = std::max({ m_edgeMaxX, edge->x0, edge->x1, edge->cx });
    edge->bucketNext = m_buckets[index];
    m_buckets[index] = edge;
    m_hasEdges = true;
    m_noEdges = false;
}

bool ScanlineRasterizer::fileTallCurve(REdge* edge)
{
    if (edge->isLine || int64_t(edge->y1) - edge->y0 <= kMaxCurveRows)
        return false;
    // Halves of a curve whose control lies within its rows stay ordered
    // top to bottom and halve in height, so at most 32 levels are needed.
    // A control outside the rows cannot come from a producer, which splits
    // curves at their turning points; it is pulled back onto them.
    SCURVE curve;
    curve.set(SPOINT { edge->x0, edge->y0 }, SPOINT { edge->cx, std::clamp(edge->cy, edge->y0, edge->y1) },
        SPOINT { edge->x1, edge->y1 });
    SCURVE pending[40];
    int32_t count = 0;
    pending[count++] = curve;
    while (count > 0) {
        SCURVE piece = pending[--count];
        // Pieces off the clip's rows are dropped unsplit, so a curve of any
        // height makes at most a few pieces per 256 rows of the clip.
        if (piece.anchor1.y > m_clip.ymax || piece.anchor2.y <= m_clip.ymin)
            continue;
        if (int64_t(piece.anchor2.y) - piece.anchor1.y > kMaxCurveRows && count + 2 <= 40) {
            SCURVE first, second;
            piece.splitHalf(&first, &second);
            pending[count++] = second;
            pending[count++] = first;
            continue;
        }
        REdge& made = m_curvePieces.emplace_back(*edge);
        made.next = nullptr;
        made.x0 = piece.anchor1.x;
        made.y0 = piece.anchor1.y;
        made.cx = piece.control.x;
        made.cy = piece.control.y;
        made.x1 = piece.anchor2.x;
        made.y1 = piece.anchor2.y;
        if (made.y0 > m_clip.ymax || made.y1 <= m_clip.ymin)
            continue;
        fileEdge(&made);
    }
    return true;
}

// Any edge of the list: a run of it left of the clip, its first edge
// among them, is not filed while the rest may be.
bool ScanlineRasterizer::containsEdge(const REdge* edges) const
{
    if (!m_buckets || m_rowCount == 0)
        return false;
    for (const REdge* edge = edges; edge; edge = edge->next) {
        const int64_t index = std::clamp<int64_t>(int64_t(edge->y0) - m_clip.ymin, 0, m_rowCount - 1);
        for (const REdge* e = m_buckets[index]; e; e = e->bucketNext) {
            if (e == edge)
                return true;
        }
    }
    return false;
}

void ScanlineRasterizer::setBackground(uint32_t rgb, bool erase, const SRECT* eraseRects, int32_t count)
{
    m_background.layerOrder = 0;
    if (erase) {
        m_background.setType(RColor::kErase);
        m_background.colour = 0;
        m_background.compositing = 0;
    } else {
        if (m_background.kind == RColor::kErase)
            m_background.setType(m_background.savedKind);
        m_background.setSolid(nullptr, (rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff, 255);
    }
    m_background.freeCache();
    m_background.buildCache(this);
    REdge* edges = m_backgroundEdges;
    edges[0].x0 = edges[0].x1 = edges[0].cx = m_clip.xmin;
    edges[1].x0 = edges[1].x1 = edges[1].cx = m_clip.xmax;
    for (int i = 0; i < 2; ++i) {
        edges[i].y0 = m_clip.ymin;
        edges[i].y1 = m_clip.ymax;
        edges[i].cy = m_clip.ymin;
    }
    if (!m_clip.isEmpty())
        addShape(edges, &m_background, 0, nullptr);
    if (!erase)
        addEraseRects(eraseRects, count);
}

void ScanlineRasterizer::addEraseRects(const SRECT* rects, int32_t count)
{
    m_eraseEdges.reset();
    if (!rects || count <= 0 || (count & 0x40000000))
        return;
    if (!m_eraseFill)
        m_eraseFill = std::make_unique<RColor>();
    m_eraseFill->setType(RColor::kErase);
    m_eraseFill->freeCache();
    m_eraseFill->buildCache(this);
    // The edges' byte count is an allocation size of the system allocator,
    // whose limit a huge count passes: that is the too-large abort, not a
    // C++ allocation failure.
    if ((uint64_t(count) * 2 + 1) * sizeof(REdge) > kMaxEdgeBlockBytes)
        VHgc::abortTooLargeAllocation();
    m_eraseEdges.reset(new REdge[size_t(count) * 2 + 1]);
    REdge* last = nullptr;
    int32_t used = 0;
    for (int32_t i = 0; i < count; ++i) {
        SRECT r = rects[i];
        if (r.xmin >= r.xmax || r.ymin >= r.ymax)
            continue;
        scaleRect(&r);
        for (int side = 0; side < 2; ++side) {
            REdge& e = m_eraseEdges[size_t(used++)];
            e.fill1 = m_eraseFill.get();
            e.isLine = 1;
            e.x0 = e.x1 = e.cx = side == 0 ? r.xmin : r.xmax;
            e.y0 = e.cy = r.ymin;
            e.y1 = r.ymax;
            e.setRuleAndDirection(side == 0 ? 0x0102 : 0xFF02);
            if (last)
                last->next = &e;
            last = &e;
        }
    }
    if (used > 0)
        addShape(&m_eraseEdges[0], m_eraseFill.get(), 0, nullptr);
}

void ScanlineRasterizer::releaseBackground()
{
    m_background.freeCache();
    if (m_eraseFill)
        m_eraseFill->freeCache();
}

void ScanlineRasterizer::scaleRect(SRECT* rect) const
{
    if (rect->isEmpty() || m_scale == 1)
        return;
    const int32_t shift = log2Scale(m_scale);
    rect->xmin = scanClampTo32(int64_t(rect->xmin) << shift);
    rect->xmax = scanClampTo32(int64_t(rect->xmax) << shift);
    rect->ymin = scanClampTo32(int64_t(rect->ymin) << shift);
    rect->ymax = scanClampTo32(int64_t(rect->ymax) << shift);
}

void ScanlineRasterizer::unscaleRect(SRECT* rect) const
{
    if (rect->isEmpty())
        return;
    const int32_t shift = log2Scale(m_scale);
    rect->xmin >>= shift;
    rect->xmax >>= shift;
    rect->ymin >>= shift;
    rect->ymax >>= shift;
}

void ScanlineRasterizer::scalePoint(SPOINT* point) const
{
    const int32_t shift = log2Scale(m_scale);
    point->x = scanClampTo32(int64_t(point->x) << shift);
    point->y = scanClampTo32(int64_t(point->y) << shift);
}

void ScanlineRasterizer::unscalePoint(SPOINT* point) const
{
    const int32_t shift = log2Scale(m_scale);
    point->x >>= shift;
    point->y >>= shift;
}

void ScanlineRasterizer::unscaleMatrix(const MATRIX& in, MATRIX* out) const
{
    MATRIX m = in;
    if (m_scale == 1) {
        *out = m;
        return;
    }
    MATRIX scale;
    if (m_player && m_player->isVersion8Context())
        scale.setScaleFloat(1.0f / float(m_scale), 1.0f / float(m_scale));
    else
        scale.setScaleFixed(0x10000 / m_scale, 0x10000 / m_scale);
    MATRIX::concat(m, scale, out);
}

void ScanlineRasterizer::setRow(int32_t row)
{
    m_rowIndex = row;
    if (!m_pixelBase || row < 0 || row >= m_surfaceHeight) {
        m_rowPixels = nullptr;
        return;
    }
    const int64_t line = m_flipped ? int64_t(m_surfaceHeight) - 1 - row : row;
    m_rowPixels = m_pixelBase + line * m_rowBytes + int64_t(m_xOffset) * (m_pixelFormat == 0 ? 2 : 4);
}

void* ScanlineRasterizer::tempAllocate(size_t bytes)
{
    bytes = (bytes + 15) & ~size_t(15);
    if (!m_tempPool)
        return nullptr;
    if (bytes > m_tempPool->elementSize()) {
        // More than a block (a band's glyph row list past a few thousand
        // glyphs): a block of its own, gone with the pools' next rewind.
        auto* large = new (std::nothrow) uint8_t[bytes];
        if (!large)
            return nullptr;
        m_tempLarge.emplace_back(large);
        return large;
    }
    if (!m_tempBlock || m_tempUsed + bytes > m_tempPool->elementSize()) {
        m_tempBlock = static_cast<uint8_t*>(m_tempPool->allocate());
        m_tempUsed = 0;
        if (!m_tempBlock)
            return nullptr;
    }
    void* result = m_tempBlock + m_tempUsed;
    m_tempUsed += bytes;
    return result;
}

// Active edges.

namespace {

// |dx| / dy in 256ths, at most 256 (a move on every sub-row), and 256
// where dy is 0 (a quadratic's leg along its end).
int32_t slopeShare(int64_t dx, int64_t dy)
{
    const int64_t width = dx < 0 ? -dx : dx;
    return width >= dy ? 256 : int32_t(float(width) * 256.0f / float(dy));
}

// An edge's share of ScanlineRasterizer::m_expectedMoves. A quadratic
// whose y only grows is never steeper than at one of its ends, along one
// of its two legs. (Its travel over its height, the lower share, kept
// more sub-rows of the turning swirls and cost them 2-4 %.)
int32_t moveShare(const REdge* e)
{
    if (e->isLine)
        return slopeShare(int64_t(e->x1) - e->x0, int64_t(e->y1) - e->y0);
    return std::max(slopeShare(int64_t(e->cx) - e->x0, int64_t(e->cy) - e->y0),
        slopeShare(int64_t(e->x1) - e->cx, int64_t(e->y1) - e->cy));
}

} // namespace

void ScanlineRasterizer::addActiveEdges(int32_t y)
{
    const int64_t index = int64_t(m_currentRow) - m_clip.ymin;
    if (!m_buckets || index < 0 || index >= m_rowCount)
        return;
    // A bucket's edges lie far apart in memory (each shape's own), and
    // each is read here first: asking for the next one, and for the next
    // sub-row's first, lets those loads overlap this set-up and the row's
    // scan instead of waiting on each in turn.
    if (index + 1 < m_rowCount && m_buckets[index + 1])
        __builtin_prefetch(m_buckets[index + 1]);
    for (REdge* edge = m_buckets[index]; edge; edge = edge->bucketNext) {
        if (edge->bucketNext)
            __builtin_prefetch(edge->bucketNext);
        if (edge->y1 <= y || !edge->fill1->raster)
            continue;
        RActiveEdge* active = m_freeEdges;
        if (active) {
            m_freeEdges = active->next;
        } else {
            active = newActiveEdge();
            if (!active)
                break;
        }
        setUpActiveEdge(active, edge, y);
        if (!active->fill1) {
            active->next = m_freeEdges;
            m_freeEdges = active;
            continue;
        }
        active->edgeClass = edgeClass(edge);
        ++m_edgeClassCount[active->edgeClass];
        active->moveShare = moveShare(edge);
        m_expectedMoves += active->moveShare;
        active->prev = nullptr;
        active->next = m_activeEdges;
        if (m_activeEdges)
            m_activeEdges->prev = active;
        m_activeEdges = active;
        m_needsSort = true;
        ++m_addedSinceSort;
    }
}

RActiveEdge* ScanlineRasterizer::newActiveEdge()
{
    // Records lie on cache-line boundaries in blocks of a chunk of the
    // edge pool's elements each: the walk over the active list then touches
    // neighbouring lines instead of one far element per edge, and one line
    // of each. The block table doubles when full, up to the pools' table
    // limit, so a paint with more edges than the first table holds loses
    // none.
    constexpr size_t kAlign = alignof(RActiveEdge);
    constexpr size_t kRecordBytes = sizeof(RActiveEdge);
    if (m_edgeCarveLeft == 0) {
        if (!m_edgePool)
            return nullptr;
        const size_t blockBytes
            = size_t(m_edgePool->elementSize()) * ChunkAllocator::kElementsPerChunk + kAlign - 1;
        if (blockBytes != m_edgeBlockBytes) {
            if (m_edgeRecords != 0)
                return nullptr;
            m_edgeBlocks.clear();
            m_edgeBlockBytes = blockBytes;
        }
        if (m_edgeBlocksUsed == m_edgeBlocks.size()) {
            if (m_edgeBlocks.size() >= ChunkAllocator::kMaxTableEntries)
                return nullptr;
            m_edgeBlocks.push_back(std::make_unique_for_overwrite<uint8_t[]>(blockBytes));
        }
        uint8_t* block = m_edgeBlocks[m_edgeBlocksUsed++].get();
        const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kAlign - 1) & ~uintptr_t(kAlign - 1);
        m_edgeCarve = reinterpret_cast<uint8_t*>(start);
        m_edgeCarveLeft = int32_t((blockBytes - (start - reinterpret_cast<uintptr_t>(block))) / kRecordBytes);
    }
    // Zeroed, as a pool element comes.
    std::memset(m_edgeCarve, 0, sizeof(RActiveEdge));
    RActiveEdge* active = reinterpret_cast<RActiveEdge*>(m_edgeCarve);
    m_edgeCarve += kRecordBytes;
    --m_edgeCarveLeft;
    ++m_edgeRecords;
    return active;
}

uint8_t ScanlineRasterizer::edgeClass(const REdge* e) const
{
    // Edges entering above the clip or leaving below it are cut there, so
    // only their inner ends need to lie on a pixel row.
    const int32_t mask = m_scale - 1;
    const bool aligned = e->isLine && e->x0 == e->x1 && (e->x0 & mask) == 0
        && (e->y0 < m_clip.ymin || (e->y0 & mask) == 0) && (e->y1 >= m_clip.ymax || (e->y1 & mask) == 0);
    if (!aligned)
        return 2;
    return e->fill1->kind == RColor::kClip ? 0 : 1;
}

void ScanlineRasterizer::setUpActiveEdge(RActiveEdge* a, const REdge* e, int32_t y)
{
    a->endRow = e->y1;
    a->direction = e->direction;
    a->rule = e->rule;
    a->fill1 = e->fill1->cloneForThread(this);
    a->fill2 = e->fill2 ? e->fill2->cloneForThread(this) : nullptr;
    const int64_t height = int64_t(e->y1) - e->y0;
    if (e->isLine) {
        if (m_floatStepping) {
            // x is computed from the row each time, never accumulated, so a
            // band that starts mid-edge finds the same x as one thread.
            const float slope = float(int64_t(e->x1) - e->x0) / float(height);
            a->fdx = slope;
            a->originX = e->x0;
            a->originY = e->y0;
            a->fx = slope * float(int64_t(y) - e->y0);
            a->x = scanClampTo32(e->x0 + roundToNearest(a->fx));
            a->kind = slope == 0 ? 0 : 4;
        } else {
            const int64_t slope = ((int64_t(e->x1) - e->x0) * 65536) / height;
            a->dx = slope;
            a->px = (int64_t(y) - e->y0) * slope + int64_t(e->x0) * 65536;
            a->x = scanClampTo32((a->px + 0x8000) >> 16);
            a->kind = slope == 0 ? 0 : 1;
        }
        return;
    }
    // Quadratics are stepped 2 * height times by forward differences; the
    // first difference carries the half-step term, so the last step lands
    // on the end anchor.
    const int32_t steps = int32_t(std::min<int64_t>(2 * height, 512));
    a->stepsLeft = steps;
    const int64_t ax = int64_t(e->x0) + e->x1 - 2 * int64_t(e->cx);
    const int64_t ay = int64_t(e->y0) + e->y1 - 2 * int64_t(e->cy);
    if (m_floatStepping) {
        const float r = rasterTables().reciprocalFloat[steps];
        const float r2 = r * r;
        a->fdx = 2 * float(int64_t(e->cx) - e->x0) * r + float(ax) * r2;
        a->fdy = 2 * float(int64_t(e->cy) - e->y0) * r + float(ay) * r2;
        a->fddx = 2 * float(ax) * r2;
        a->fddy = 2 * float(ay) * r2;
        a->originX = e->x0;
        a->originY = e->y0;
        a->fx = a->fprevX = 0;
        a->fy = a->fprevY = 0;
        a->kind = m_scale == 1 ? 6 : 5;
    } else {
        const int64_t r = rasterTables().reciprocal24[steps];
        const int64_t r2 = (r * r + 0x800000) >> 24;
        a->dx = 2 * (int64_t(e->cx) - e->x0) * r + ax * r2;
        a->dy = 2 * (int64_t(e->cy) - e->y0) * r + ay * r2;
        a->ddx = 2 * ax * r2;
        a->ddy = 2 * ay * r2;
        a->px = a->prevX = int64_t(e->x0) * 65536;
        a->py = a->prevY = int64_t(e->y0) * 65536;
        a->kind = m_scale == 1 ? 3 : 2;
    }
    a->x = e->x0;
    if (e->y0 < y)
        stepActiveEdge(a, y - 1);
}

namespace {

// A 16.16 line's step: its x before it is (px - dx) rounded again.
[[gnu::always_inline]] inline void stepFixedLine(RActiveEdge* a)
{
    a->px += a->dx;
    a->x = scanClampTo32((a->px + 0x8000) >> 16);
}

// A float-stepped line's x on row y, as its step to the row found it.
[[gnu::always_inline]] inline int32_t floatLineX(const RActiveEdge* a, int32_t y)
{
    return scanClampTo32(a->originX + roundToNearest(a->fdx * float(int64_t(y) - a->originY)));
}

// A float-stepped line's x on row y + 1, from its start rather than the
// last row's x.
inline void stepFloatLine(RActiveEdge* a, int32_t y)
{
    a->fx = a->fdx * float(int64_t(y) + 1 - a->originY);
    a->x = scanClampTo32(a->originX + roundToNearest(a->fx));
}

// A quadratic's steps on to row y + 1. The steps run in registers and the
// record is written once: written step by step, each step's differences
// were read back from the stores just made, a wait on every step.
[[gnu::always_inline]] inline void stepQuadratic(RActiveEdge* a, int32_t y)
{
    const int64_t target = (int64_t(y) + 1) * 65536;
    int64_t px = a->px, py = a->py, prevX = a->prevX, prevY = a->prevY;
    int64_t dx = a->dx, dy = a->dy;
    const int64_t ddx = a->ddx, ddy = a->ddy;
    int32_t left = a->stepsLeft;
    if (py < target && left > 0) {
        // A sub-row takes one step or two, or many where the curve runs
        // flat: how many is not foreseeable, and the loop's exit was missed
        // on most sub-rows. The second step is taken under a mask instead
        // of a branch (nothing moves when it is not due); the loop only runs
        // past it. The step is written out where it is taken: made one
        // lambda, its values left the registers (a frame of curved shapes
        // took 12 % longer).
        prevX = px;
        prevY = py;
        px += dx >> 8;
        py += dy >> 8;
        dx += ddx;
        dy += ddy;
        --left;
        const int64_t due = -int64_t(py < target && left > 0);
        prevX ^= (prevX ^ px) & due;
        prevY ^= (prevY ^ py) & due;
        px += (dx >> 8) & due;
        py += (dy >> 8) & due;
        dx += ddx & due;
        dy += ddy & due;
        left += int32_t(due);
        while (py < target && left > 0) {
            prevX = px;
            prevY = py;
            px += dx >> 8;
            py += dy >> 8;
            dx += ddx;
            dy += ddy;
            --left;
        }
        a->px = px;
        a->py = py;
        a->prevX = prevX;
        a->prevY = prevY;
        a->dx = dx;
        a->dy = dy;
        a->stepsLeft = left;
    }
    int64_t x16 = px;
    if (a->kind == 3 && py != prevY && py > target) {
        const int64_t num = (target - prevY) * (px - prevX);
        const int64_t den = py - prevY;
        x16 = prevX + (num + (num >= 0 ? den / 2 : -den / 2)) / den;
    }
    a->x = scanClampTo32((x16 + 0x8000) >> 16);
}

// One of two floats by a mask of all ones or none, chosen by their bits: a
// select the compiler does not turn back into a branch.
[[gnu::always_inline]] inline float pickFloat(uint32_t mask, float taken, float otherwise)
{
    return std::bit_cast<float>(
        (std::bit_cast<uint32_t>(taken) & mask) | (std::bit_cast<uint32_t>(otherwise) & ~mask));
}

[[gnu::always_inline]] inline void stepFloatQuadratic(RActiveEdge* a, int32_t y)
{
    const float target = float(int64_t(y) + 1 - a->originY);
    float fx = a->fx, fy = a->fy, prevX = a->fprevX, prevY = a->fprevY;
    float fdx = a->fdx, fdy = a->fdy;
    const float fddx = a->fddx, fddy = a->fddy;
    int32_t left = a->stepsLeft;
    if (fy < target && left > 0) {
        // The second step under a mask, as stepQuadratic takes it.
        prevX = fx;
        prevY = fy;
        fx += fdx;
        fy += fdy;
        fdx += fddx;
        fdy += fddy;
        --left;
        const uint32_t due = -uint32_t(fy < target && left > 0);
        const float nextX = fx + fdx, nextY = fy + fdy;
        prevX = pickFloat(due, fx, prevX);
        prevY = pickFloat(due, fy, prevY);
        fx = pickFloat(due, nextX, fx);
        fy = pickFloat(due, nextY, fy);
        fdx = pickFloat(due, fdx + fddx, fdx);
        fdy = pickFloat(due, fdy + fddy, fdy);
        left += int32_t(due);
        while (fy < target && left > 0) {
            prevX = fx;
            prevY = fy;
            fx += fdx;
            fy += fdy;
            fdx += fddx;
            fdy += fddy;
            --left;
        }
        a->fx = fx;
        a->fy = fy;
        a->fprevX = prevX;
        a->fprevY = prevY;
        a->fdx = fdx;
        a->fdy = fdy;
        a->stepsLeft = left;
    }
    float x = fx;
    if (a->kind == 6 && fy != prevY && fy > target)
        x = prevX + (target - prevY) * (fx - prevX) / (fy - prevY);
    a->x = scanClampTo32(a->originX + roundToNearest(x));
}

} // namespace

// Moves a quadratic on to row y + 1 (lines step by their slope).
void ScanlineRasterizer::stepActiveEdge(RActiveEdge* a, int32_t y)
{
    switch (a->kind) {
    case 0:
        return;
    case 1:
        stepFixedLine(a);
        return;
    case 4:
        stepFloatLine(a, y);
        return;
    case 2:
    case 3:
        stepQuadratic(a, y);
        return;
    default:
        stepFloatQuadratic(a, y);
        return;
    }
}

namespace {

// A stable sort of a list by x through an array of its edges, for when many
// edges arrived at once (the outlines of a line of text start on the same
// rows). Equal x keeps the list's order, as the insertion sort does: a key
// holds x in its high half and the edge's place in the list in its low one,
// so keys are unique and a plain sort of integers gives the stable order.
// Sorting the edges themselves read x through a pointer at every comparison
// and took the stable sort's buffer from the heap each time; a detailed
// shape under a dirty rectangle starts a hundred edges every few sub-rows,
// and that sort was some 5 % of such a frame.
RActiveEdge* sortByXThroughArray(
    RActiveEdge* list, std::vector<RActiveEdge*>& edges, std::vector<uint64_t>& keys)
{
    edges.clear();
    keys.clear();
    for (RActiveEdge* a = list; a; a = a->next) {
        // x biased to unsigned keeps the order of negative positions.
        keys.push_back((uint64_t(uint32_t(a->x) ^ 0x80000000u) << 32) | edges.size());
        edges.push_back(a);
    }
    std::sort(keys.begin(), keys.end());
    RActiveEdge* prev = nullptr;
    for (const uint64_t key : keys) {
        RActiveEdge* a = edges[size_t(uint32_t(key))];
        a->prev = prev;
        if (prev)
            prev->next = a;
        prev = a;
    }
    if (prev)
        prev->next = nullptr;
    return keys.empty() ? nullptr : edges[size_t(uint32_t(keys.front()))];
}

// An insertion sort of a short list; stable: an edge moves left only past
// edges with a greater x.
RActiveEdge* insertionSortByX(RActiveEdge* list)
{
    if (!list)
        return nullptr;
    RActiveEdge* current = list->next;
    while (current) {
        RActiveEdge* following = current->next;
        RActiveEdge* place = current->prev;
        if (place->x > current->x) {
            place->next = following;
            if (following)
                following->prev = place;
            while (place->prev && place->prev->x > current->x)
                place = place->prev;
            current->prev = place->prev;
            current->next = place;
            if (place->prev)
                place->prev->next = current;
            else
                list = current;
            place->prev = current;
        }
        current = following;
    }
    return list;
}

// Two sorted lists as one; on equal x the first list's edge comes first.
RActiveEdge* mergeByX(RActiveEdge* first, RActiveEdge* second)
{
    if (!first)
        return second;
    if (!second)
        return first;
    RActiveEdge* head = nullptr;
    RActiveEdge** tail = &head;
    RActiveEdge* prev = nullptr;
    while (first && second) {
        RActiveEdge*& from = second->x < first->x ? second : first;
        RActiveEdge* taken = from;
        from = taken->next;
        taken->prev = prev;
        *tail = taken;
        tail = &taken->next;
        prev = taken;
    }
    RActiveEdge* rest = first ? first : second;
    *tail = rest;
    rest->prev = prev;
    return head;
}

} // namespace

void ScanlineRasterizer::sortActiveEdges(bool mergeInScan)
{
    if (!m_needsSort)
        return;
    m_needsSort = false;
    const uint32_t added = m_addedSinceSort;
    m_addedSinceSort = 0;
    // New edges are pushed at the front. The old ones behind them are almost
    // in order (they moved by a row's step), so an insertion sort puts them
    // right at little cost, while the new ones are sorted apart and merged
    // in: walking each new edge through the whole list cost most of a row
    // full of text. Any split of the list into a front and a rest, each
    // sorted stably and merged with the front winning ties, gives the list
    // one stable sort of the whole would.
    RActiveEdge* fresh = nullptr;
    if (added > 0 && m_activeEdges) {
        fresh = m_activeEdges;
        RActiveEdge* last = fresh;
        for (uint32_t i = 1; i < added && last->next; ++i)
            last = last->next;
        m_activeEdges = last->next;
        last->next = nullptr;
        if (m_activeEdges)
            m_activeEdges->prev = nullptr;
    }
    // The last scan left the older edges in order.
    RActiveEdge* old = m_activeEdges;
    fresh = added > 16 ? sortByXThroughArray(fresh, m_sortScratch, m_sortKeys) : insertionSortByX(fresh);
    if (mergeInScan) {
        // The row's scan walks the list anyway and takes them in there.
        m_activeEdges = old;
        m_freshEdges = fresh;
        return;
    }
    m_activeEdges = mergeByX(fresh, old);
}

// Inline in the scan's loop, which the compiler stopped doing once the
// scan was made twice more and the edge's share taken off here.
[[gnu::always_inline]] inline void ScanlineRasterizer::retireActiveEdge(RActiveEdge* a)
{
    --m_edgeClassCount[a->edgeClass];
    m_expectedMoves -= a->moveShare;
    if (a->prev)
        a->prev->next = a->next;
    else
        m_activeEdges = a->next;
    if (a->next)
        a->next->prev = a->prev;
    a->next = m_freeEdges;
    m_freeEdges = a;
}

// The colour stack.

[[gnu::always_inline]] inline bool ScanlineRasterizer::hiddenAbove(const RColor* fill) const
{
    for (const RColor* above = m_stackTop; above && above != fill; above = above->stackNext) {
        if (above->hidesBelow())
            return true;
    }
    return false;
}

// A plain span: its visible fills (top first down to the first opaque one,
// clip fills and fills outside their clip left out, as a run records them)
// are all solids without a blend stack and end in an opaque one, so every
// sample of the span has one colour, theirs composited as a run's sub-row
// is, and an alpha of 255. Each sample adds that colour to its pixel's sums;
// the sums are kept as changes from pixel to pixel, so a span of any width
// costs four additions: its first pixel's share, the whole pixels' share
// from the next on, the last pixel's, and its end. The four 16-bit lanes of
// a sum never carry (at most 16 x 16 x 255), so they add as one word, and
// the changes, taken modulo the word, add up to each pixel's exact sums.
template <bool kMayKeepSpans>
[[gnu::always_inline]] inline bool ScanlineRasterizer::sumSpan(int32_t from, int32_t to)
{
    const int32_t b = std::max(from, m_clip.xmin);
    const int32_t a = std::min(to, m_clip.xmax);
    if (a <= b)
        return true;
    // Nothing visible adds no sample: such a span recorded as runs would only
    // cut them, and a run no sub-row reaches is passed over.
    const RColor* top = m_stackTop;
    if (!top)
        return true;
    IPixel colour;
    if (top->kind == RColor::kSolid && top->compositing == 0 && !top->blendStack
        && (top->clipLink <= 1 || top->clipChainInside())) {
        colour = top->colour;
    } else {
        const RColor* slots[kMaxStackDepth];
        int32_t count = 0;
        const RColor* fill = top;
        for (; fill; fill = fill->stackNext) {
            if (fill->kind == RColor::kClip || (fill->clipLink > 1 && !fill->clipChainInside()))
                continue;
            if (fill->kind != RColor::kSolid || fill->blendStack)
                return false;
            if (count < m_stackDepth)
                slots[count++] = fill;
            else
                slots[m_stackDepth - 1] = fill;
            if (fill->compositing == 0)
                break;
        }
        if (!fill)
            return count == 0;
        colour = slots[count - 1]->colour;
        for (int32_t i = count - 1; i > 0; --i)
            colour = sourceOver(slots[i - 1]->colour, colour);
    }
    const SumEntries entries = addSampleSums(b, a, colour);
    if (kMayKeepSpans && m_keepSpans) {
        const int32_t mask = m_scale - 1;
        m_subRowSpans.push({ uint32_t(entries.first), uint32_t(entries.last), uint32_t(b & mask),
            uint32_t(a & mask), colour });
    }
    return true;
}

template <bool kMayKeepSpans> [[gnu::always_inline]] inline void ScanlineRasterizer::paintTo(int32_t x)
{
    // A span that ends where it starts records nothing (crossings of a
    // glyph's contours often share an x); it is left out before the call.
    if (m_scale == 1)
        paintAliased(m_lastX, x);
    else if (x > m_lastX) {
        if (!m_mayPaintSums || !sumSpan<kMayKeepSpans>(m_lastX, x))
            recordRun(m_lastX, x);
    }
    m_lastX = x;
}

// The stack is ordered by layer, highest on top, so the fills above a new
// one are those of a higher layer, and one of them hides it exactly when the
// topmost hiding fill is of a higher layer. A fill goes above those of its
// own layer already there, also when nothing lower lies below them: put
// under them then, fills of one shape stacked one way over nothing and the
// other over a background, which a dirty rectangle starts at its own left
// side, so a frame painted in parts differed from the frame painted whole.
void ScanlineRasterizer::pushColour(RColor* fill, int32_t x)
{
    // A clip fill changes what fills above it show, so its edges always
    // end the span.
    bool hidden = false;
    RColor* below = nullptr; // the entry the fill goes above
    if (!m_stackBottom) {
        below = nullptr;
    } else if (m_stackBottom->layerOrder > fill->layerOrder) {
        hidden = m_topHider != nullptr;
    } else {
        // Shapes on whole pixels cross the same fills row after row: the
        // fill above this one on the last row, still linked, has every
        // fill above it of a higher layer too, so the walk may start there.
        below = m_stackTop;
        RColor* above = fill->stackPredecessor;
        if (fill->stackStamp == m_stackStamp && above && above->onStack
            && above->layerOrder > fill->layerOrder)
            below = above;
        while (below->layerOrder > fill->layerOrder)
            below = below->stackNext;
        hidden = m_topHider && m_topHider->layerOrder > fill->layerOrder;
    }
    if (!hidden || fill->kind == RColor::kClip)
        paintTo(x);
    if (fill->hidesBelow() && (!m_topHider || (below && m_topHider->layerOrder <= fill->layerOrder)))
        m_topHider = fill;
    // Link the fill above `below` (at the bottom when below is null and
    // the stack is not empty).
    if (!m_stackTop) {
        fill->stackNext = fill->stackPrev = nullptr;
        m_stackTop = m_stackBottom = fill;
    } else if (!below) {
        fill->stackPrev = m_stackBottom;
        fill->stackNext = nullptr;
        m_stackBottom->stackNext = fill;
        m_stackBottom = fill;
    } else {
        fill->stackNext = below;
        fill->stackPrev = below->stackPrev;
        if (below->stackPrev)
            below->stackPrev->stackNext = fill;
        else
            m_stackTop = fill;
        below->stackPrev = fill;
    }
    fill->onStack = true;
    fill->stackPredecessor = fill->stackPrev;
    fill->stackStamp = m_stackStamp;
}

void ScanlineRasterizer::removeColour(RColor* fill, int32_t x)
{
    if (fill->onStack) {
        // The topmost hiding fill lies above this one when its layer is
        // higher; fills of one layer lie in the order they were pushed.
        bool hidden = false;
        if (m_topHider && m_topHider != fill)
            hidden = m_topHider->layerOrder == fill->layerOrder ? hiddenAbove(fill)
                                                                : m_topHider->layerOrder > fill->layerOrder;
        if (fill->kind == RColor::kClip || !hidden)
            paintTo(x);
        if (fill == m_topHider) {
            RColor* next = fill->stackNext;
            while (next && !next->hidesBelow())
                next = next->stackNext;
            m_topHider = next;
        }
        if (fill->stackPrev)
            fill->stackPrev->stackNext = fill->stackNext;
        else
            m_stackTop = fill->stackNext;
        if (fill->stackNext)
            fill->stackNext->stackPrev = fill->stackPrev;
        else
            m_stackBottom = fill->stackPrev;
        fill->stackNext = fill->stackPrev = nullptr;
        fill->onStack = false;
    }
    fill->insideCount = 0;
}

void ScanlineRasterizer::emptyStack()
{
    for (RColor* fill = m_stackTop; fill;) {
        RColor* next = fill->stackNext;
        fill->insideCount = 0;
        fill->stackNext = fill->stackPrev = nullptr;
        fill->onStack = false;
        fill = next;
    }
    m_stackTop = m_stackBottom = m_topHider = nullptr;
}

// A fill above every fill on the stack goes on top, and the top fill comes
// off, without the walks pushColour and removeColour make: what a shape
// over what lies under it (a label over its panel) does at nearly every
// crossing.
template <bool kMayKeepSpans>
[[gnu::always_inline]] inline void ScanlineRasterizer::enterFill(RColor* fill, int32_t x)
{
    RColor* top = m_stackTop;
    if (!top || fill->layerOrder <= top->layerOrder) {
        pushColour(fill, x);
        return;
    }
    // Nothing lies above it, and the topmost hiding fill lies below.
    paintTo<kMayKeepSpans>(x);
    if (fill->hidesBelow())
        m_topHider = fill;
    fill->stackNext = top;
    fill->stackPrev = nullptr;
    top->stackPrev = fill;
    m_stackTop = fill;
    fill->onStack = true;
    fill->stackPredecessor = nullptr;
    fill->stackStamp = m_stackStamp;
}

template <bool kMayKeepSpans>
[[gnu::always_inline]] inline void ScanlineRasterizer::leaveFill(RColor* fill, int32_t x)
{
    if (fill != m_stackTop) {
        removeColour(fill, x);
        return;
    }
    // The top fill is hidden by none; when it was the topmost hiding fill,
    // the next one down takes its place.
    paintTo<kMayKeepSpans>(x);
    RColor* next = fill->stackNext;
    if (fill == m_topHider) {
        RColor* hider = next;
        while (hider && !hider->hidesBelow())
            hider = hider->stackNext;
        m_topHider = hider;
    }
    m_stackTop = next;
    if (next)
        next->stackPrev = nullptr;
    else
        m_stackBottom = nullptr;
    fill->stackNext = nullptr;
    fill->onStack = false;
    fill->insideCount = 0;
}

template <bool kMayKeepSpans>
[[gnu::always_inline]] inline void ScanlineRasterizer::crossToggle(RColor* fill, int32_t x)
{
    if (fill->insideCount) {
        leaveFill<kMayKeepSpans>(fill, x);
    } else {
        enterFill<kMayKeepSpans>(fill, x);
        fill->insideCount = 1;
    }
}

int32_t ScanlineRasterizer::visibleStack(RColor** out, int32_t limit) const
{
    int32_t n = 0;
    for (RColor* fill = m_stackTop; fill; fill = fill->stackNext) {
        if (fill->kind == RColor::kClip || (fill->clipLink > 1 && !fill->clipChainInside()))
            continue;
        if (n < limit)
            out[n++] = fill;
        else
            out[limit - 1] = fill;
        if (fill->compositing == 0 && !fill->blendStack)
            break;
    }
    return n;
}

void ScanlineRasterizer::paintAliased(int32_t from, int32_t to)
{
    const int32_t x0 = std::max(from, m_clip.xmin);
    const int32_t x1 = std::min(to, m_clip.xmax);
    if (x0 >= x1)
        return;
    RColor* stack[255];
    const int32_t n = visibleStack(stack, m_visibleLimit);
    if (n == 0)
        return;
    RColor* top = stack[0];
    if (n == 1 && top->compositing == 0 && !top->blendStack && top->kind != RColor::kGlyphLcd)
        top->paintSpan(top, x0, x1, true);
    else
        compositeStack(x0, x1, stack, n);
}

// The crossing of scanRow and scanAlignedRow, kept inline there: it runs
// for every edge on every sub-row.
template <bool kMayKeepSpans>
[[gnu::always_inline]] inline void ScanlineRasterizer::crossAt(RActiveEdge* a, int32_t x)
{
    switch (a->rule) {
    case 1:
        crossToggle<kMayKeepSpans>(a->fill1, x);
        break;
    case 2: {
        RColor* fill = a->fill1;
        if (fill->insideCount) {
            // The count is left as it was (not zero: the fill still counts
            // as inside up to x) until removeColour clears it. Stored first,
            // the byte sat in the store buffer when the span's test read the
            // top fill's kind and compositing, a wider load across it, which
            // the processor cannot forward: a stall on every exit.
            const uint8_t count = uint8_t(fill->insideCount + uint8_t(a->direction));
            if (count == 0)
                leaveFill<kMayKeepSpans>(fill, x);
            else
                fill->insideCount = count;
        } else if (a->direction != 0) {
            enterFill<kMayKeepSpans>(fill, x);
            fill->insideCount = uint8_t(a->direction);
        }
        break;
    }
    case 0:
        crossToggle<kMayKeepSpans>(a->fill1, x);
        if (a->fill2)
            crossToggle<kMayKeepSpans>(a->fill2, x);
        break;
    default:
        break;
    }
}

// The crossings, with the stack's push and removal, inline in the row's
// loop: a frame of rectangles crosses every edge once a pixel row. The
// push and removal called from the crossing were a tenth of such a frame,
// and the crossing called from here (from another file) a twentieth more.
[[gnu::flatten]] void ScanlineRasterizer::scanAlignedRow(bool paint, int32_t y, int32_t shift)
{
    if (paint) {
        setRow(m_currentRow >> shift);
        m_lastX = m_clip.xmin;
        emptyStack();
    }
    // New edges, sorted apart, go before the first older edge not left of
    // them, where a merge of the two lists would place them.
    RActiveEdge* fresh = m_freshEdges;
    m_freshEdges = nullptr;
    RActiveEdge* kept = nullptr; // the last edge left in the list
    for (RActiveEdge* a = m_activeEdges; a || fresh;) {
        RActiveEdge* current = nextCrossedEdge(m_activeEdges, a, fresh, kept);
        // Each crossing reads its fill, which lies wherever its shape put
        // it: the next one is asked for while this one crosses.
        if (a)
            __builtin_prefetch(a->fill1);
        if (paint)
            crossAt(current, current->x >> shift);
        if (current->endRow <= y)
            retireActiveEdge(current);
        else
            kept = current;
    }
    if (paint && m_lastX < m_clip.xmax && !m_outlinesRight.empty())
        paintForOutlinesRight(m_currentRow, false);
    if (paint)
        emptyStack();
}

// Left of the clip a crossing paints nothing (its span is clipped away), so
// only where the scan enters the clip does the stack matter. A sub-row that
// crosses hundreds of edges of content beside a small clip spent most of its
// time placing fills on the stack by layer and taking them off again.
// These counts follow crossAt's exactly; the two are written apart because
// sharing the rule through a template of two lambdas cost the scan some
// 3 % of a frame of text outlines.
[[gnu::always_inline]] inline void ScanlineRasterizer::countLeftCrossing(RActiveEdge* a, int32_t x)
{
    m_leftCrossings.emplace_back(a, x);
    const auto toggle = [this](RColor* fill) {
        if (fill->insideCount) {
            fill->insideCount = 0;
        } else {
            fill->insideCount = 1;
            m_leftFills.push_back(fill);
        }
    };
    switch (a->rule) {
    case 1:
        toggle(a->fill1);
        break;
    case 2: {
        RColor* fill = a->fill1;
        if (fill->insideCount) {
            fill->insideCount = uint8_t(fill->insideCount + uint8_t(a->direction));
        } else if (a->direction != 0) {
            fill->insideCount = uint8_t(a->direction);
            m_leftFills.push_back(fill);
        }
        break;
    }
    case 0:
        toggle(a->fill1);
        if (a->fill2)
            toggle(a->fill2);
        break;
    default:
        break;
    }
}

// The fills inside at the clip's edge go on the stack. Ordered by layer,
// the stack the crossings one by one would have left is the same whatever
// the order of pushes, its topmost hiding fill the highest one; fills of
// one layer lie in the order of their crossings, so with two of one layer
// the crossings are made again one by one.
void ScanlineRasterizer::settleLeftCrossings()
{
    m_leftInside.clear();
    for (RColor* fill : m_leftFills) {
        if (fill->insideCount && !fill->onStack) {
            fill->onStack = true;
            m_leftInside.push_back(fill);
        }
    }
    for (RColor* fill : m_leftInside)
        fill->onStack = false;
    std::sort(m_leftInside.begin(), m_leftInside.end(),
        [](const RColor* a, const RColor* b) { return a->layerOrder < b->layerOrder; });
    const bool oneLayerTwice
        = std::adjacent_find(m_leftInside.begin(), m_leftInside.end(),
              [](const RColor* a, const RColor* b) { return a->layerOrder == b->layerOrder; })
        != m_leftInside.end();
    if (!oneLayerTwice) {
        const int32_t x = m_leftCrossings.back().second;
        for (RColor* fill : m_leftInside)
            pushColour(fill, x);
    } else {
        for (RColor* fill : m_leftFills)
            fill->insideCount = 0;
        for (const auto& [edge, x] : m_leftCrossings)
            crossAt(edge, x);
    }
    m_leftCrossings.clear();
    m_leftFills.clear();
}

void ScanlineRasterizer::dropLeftCrossings()
{
    for (RColor* fill : m_leftFills)
        fill->insideCount = 0;
    m_leftCrossings.clear();
    m_leftFills.clear();
}

namespace {

// An edge that stepped left of the ones kept before it moves back among
// them now, as an insertion sort of the stepped list would move it: they
// were just crossed, so the walk back finds them in cache, where a sort's
// own pass over a list of thousands (crossing strokes) reads every edge
// from memory again. Answers whether it moved.
[[gnu::always_inline]] inline bool placeStepped(RActiveEdge*& head, RActiveEdge* current, RActiveEdge*& kept)
{
    if (kept && current->x < kept->x) {
        kept->next = current->next;
        if (current->next)
            current->next->prev = kept;
        RActiveEdge* place = kept;
        while (place->prev && place->prev->x > current->x)
            place = place->prev;
        current->prev = place->prev;
        current->next = place;
        if (place->prev)
            place->prev->next = current;
        else
            head = current;
        place->prev = current;
        return true;
    }
    kept = current;
    return false;
}

// Stands in for a missing kept edge: left of every x, with none before it.
constexpr RActiveEdge noKeptEdge()
{
    RActiveEdge edge {};
    edge.x = INT32_MIN;
    return edge;
}
constexpr RActiveEdge kNoKeptEdge = noKeptEdge();

// when ? a : b without a branch. Written as a conditional, the compiler
// made it a branch, the one placeSteppedInScan is there to leave out; a
// mask took five instructions in a row where a conditional move takes one,
// and the placing's tests wait on each choice.
template <typename T> [[gnu::always_inline]] inline T* chooseEdge(bool when, T* a, T* b)
{
#if defined(__x86_64__)
    asm("test %[when], %[when]\n\tcmovnz %[a], %[b]" : [b] "+r"(b) : [a] "r"(a), [when] "q"(when) : "cc");
    return b;
#else
    const uintptr_t mask = 0 - uintptr_t(when);
    return reinterpret_cast<T*>(uintptr_t(b) ^ ((uintptr_t(a) ^ uintptr_t(b)) & mask));
#endif
}

[[gnu::always_inline]] inline const RActiveEdge* keptOrNone(const RActiveEdge* edge)
{
#if defined(__x86_64__)
    asm("test %[edge], %[edge]\n\tcmovz %[none], %[edge]"
        : [edge] "+r"(edge)
        : [none] "r"(&kNoKeptEdge)
        : "cc");
    return edge;
#else
    return chooseEdge<const RActiveEdge>(edge != nullptr, edge, &kNoKeptEdge);
#endif
}

// current, just after last, goes between before (null: the list's head)
// and after (null: its end). Every link is written, also where that is
// current's place already.
[[gnu::always_inline]] inline void linkStepped(
    RActiveEdge*& head, RActiveEdge* current, RActiveEdge* last, RActiveEdge* before, RActiveEdge* after)
{
    RActiveEdge* const next = current->next;
    RActiveEdge* sink;
    last->next = next;
    *(next ? &next->prev : &sink) = last;
    *(before ? &before->next : &head) = current;
    current->prev = before;
    current->next = after;
    *(after ? &after->prev : &sink) = current;
}

// placeStepped for the sub-row scan, with the same list. Crossing strokes
// move half the edges a sub-row steps back among the kept ones, past one
// edge in half of those moves, past two in a quarter, and so on, at
// random: the move's test and the walk's end were missed on nearly every
// other edge. Here the place is counted two kept edges at a time from
// their x (the kept edges lie in x order) and taken without a branch; only
// a move past more than two tests again, and past more than four walks.
// Three at a time was slower: the third load waits on the other two before
// the test can be taken. Where moves are rare (text, small shapes) the
// walk's test is predicted and these loads and stores, each edge waiting on
// the links the edge before wrote, cost frames a fifth of their time, so
// the scan places this way only after a sub-row whose moves were common
// (ScanlineRasterizer::m_movesCommon).
[[gnu::always_inline]] inline bool placeSteppedInScan(
    RActiveEdge*& head, RActiveEdge* current, int32_t x, RActiveEdge*& kept)
{
    RActiveEdge* const last = kept; // current->prev
    if (!last) {
        kept = current;
        return false;
    }
    RActiveEdge* const second = last->prev;
    RActiveEdge* const third = keptOrNone(second)->prev;
    if (keptOrNone(third)->x > x) [[unlikely]] {
        RActiveEdge* const fourth = third->prev;
        RActiveEdge* const fifth = keptOrNone(fourth)->prev;
        if (keptOrNone(fifth)->x > x) [[unlikely]]
            return placeStepped(head, current, kept);
        const bool pastFourth = keptOrNone(fourth)->x > x;
        linkStepped(head, current, last, chooseEdge(pastFourth, fifth, fourth),
            chooseEdge(pastFourth, fourth, third));
        return true;
    }
    const bool pastLast = last->x > x;
    const bool pastSecond = keptOrNone(second)->x > x;
    linkStepped(head, current, last, chooseEdge(pastSecond, third, chooseEdge(pastLast, second, last)),
        chooseEdge(pastSecond, second, chooseEdge(pastLast, last, current->next)));
    kept = chooseEdge(pastLast, last, current);
    return pastLast;
}

// Whether an edge that stepped from x0 to x1 paints otherwise: a crossing
// left of the clip only counts its fill, and one at or right of the clip's
// end paints up to that end, wherever they lie.
[[gnu::always_inline]] inline bool movedInClip(int32_t x0, int32_t x1, int32_t clipStart, int32_t clipEnd)
{
    return x0 != x1 && !(x0 < clipStart && x1 < clipStart) && !(x0 >= clipEnd && x1 >= clipEnd);
}

// Follows the steps of one sub-row's edges, in list order: whether one
// moved where it paints, and the moves a repeat can follow. Edges on one x
// (a shape's side and the rim beside it) leave no span between them whose
// colour could be looked up: they are followed only when all move to one x,
// as one crossing. Nor is a move followed that starts or ends on or outside
// the clip's sides, where the colour beside it is not kept.
constexpr size_t kMaxFollowedMoves = 32;
// The most moves a sub-row the active edges may be expected to make for a
// scan to keep its spans (ScanlineRasterizer::m_keepSpans), in 256ths. At
// 8 the turning swirls lost more repeats than the watch costs them; at 32
// text kept the spans of one sub-row in fifteen and lost 2 % for it.
constexpr int32_t kMaxExpectedMovesForKeptSpans = 16 * 256;

template <typename Moves> struct StepWatch {
    Moves& moves;
    int32_t clipStart;
    int32_t clipEnd;
    // Off where no sub-row repeats; turned off by the first move not
    // followed, after which a step costs what it did without the watch.
    bool follow;
    int32_t lastWas = INT32_MIN;
    int32_t lastNow = INT32_MIN;
    bool lastMoved = false;
    bool moved = false;

    [[gnu::always_inline]] inline void note(int32_t was, int32_t now)
    {
        const bool here = movedInClip(was, now, clipStart, clipEnd);
        moved = moved || here;
        if (!follow)
            return;
        if (was == lastWas) {
            if ((here || lastMoved) && now != lastNow)
                follow = false;
            return;
        }
        lastWas = was;
        lastNow = now;
        lastMoved = here;
        // Past a few dozen moves a scan costs no more than following them.
        if (here) {
            if (was > clipStart && was < clipEnd && now > clipStart && now < clipEnd
                && moves.size() < kMaxFollowedMoves)
                moves.push_back({ was, now, -1, -1 });
            else
                follow = false;
        }
    }
    void reordered()
    {
        moved = true;
        follow = false;
    }
};

} // namespace

bool ScanlineRasterizer::subRowRepeats(int32_t y, bool edgesAdded) const
{
    if (!m_subRowRepeatable || (m_edgesMoved && !m_movesFollow) || edgesAdded || !m_mayPaintSums)
        return false;
    // The outlines filed away right of the clip paint on their own rows.
    for (const OutlineRight& outline : m_outlinesRight)
        if ((y - 1 >= outline.y0 && y - 1 < outline.y1) != (y >= outline.y0 && y < outline.y1))
            return false;
    return true;
}

void ScanlineRasterizer::addRepeatedSums()
{
    const uint64_t times = m_subRowRepeats;
    m_subRowRepeats = 0;
    if (times == 0 || m_subRowSpans.empty())
        return;
    // The lanes of every pixel's total stay below 2^16, so the changes,
    // taken times the repeats modulo the word, still add up to it.
    uint64_t* sums = m_rowSums.data();
    const uint64_t n = uint64_t(m_scale);
    for (const SpanSum& span : m_subRowSpans) {
        const uint64_t colour = span.colour * times;
        const uint64_t whole = colour * n;
        const uint64_t head = colour * span.head;
        const uint64_t tail = colour * span.tail;
        sums[span.first] += whole - head;
        sums[span.first + 1] += head;
        sums[span.last] += tail - whole;
        sums[span.last + 1] -= tail;
    }
    // The spans lie in x order.
    m_sumsFrom = std::min<size_t>(m_sumsFrom, m_subRowSpans.front().first);
    m_sumsTo = std::max<size_t>(m_sumsTo, size_t(m_subRowSpans.back().last) + 2);
}

[[gnu::always_inline]] inline ScanlineRasterizer::SumEntries ScanlineRasterizer::addSampleSums(
    int32_t from, int32_t to, uint64_t colour)
{
    const int32_t mask = m_scale - 1;
    uint64_t* sums = m_rowSums.data();
    const size_t pb = size_t((from >> m_sumShift) - m_sumFirst);
    const size_t pa = size_t((to >> m_sumShift) - m_sumFirst);
    m_sumsFrom = std::min(m_sumsFrom, pb);
    m_sumsTo = std::max(m_sumsTo, pa + 2);
    // A span inside one pixel needs no case of its own: pb and pa are then
    // one entry, and its first and last changes add up to the samples of
    // the span alone (tail - head). Glyph stems end a span inside a pixel or
    // past it about as often, and the test was missed on most of them.
    const uint64_t whole = colour * uint64_t(m_scale);
    const uint64_t head = colour * uint64_t(from & mask);
    const uint64_t tail = colour * uint64_t(to & mask);
    sums[pb] += whole - head;
    sums[pb + 1] += head;
    sums[pa] += tail - whole;
    sums[pa + 1] -= tail;
    return { pb, pa };
}

void ScanlineRasterizer::moveSubRowSpans()
{
    SpanList& spans = m_subRowSpans;
    const int32_t shift = m_sumShift;
    const int32_t mask = m_scale - 1;
    // Kept apart from the record: the moves' writes could alias it, and it
    // was read again on every span the walk passed.
    const int32_t sumFirst = m_sumFirst;
    // A span's ends in sub-pixels.
    const auto from = [sumFirst, shift](const SpanSum& span) {
        return ((int32_t(span.first) + sumFirst) << shift) + int32_t(span.head);
    };
    const auto to = [sumFirst, shift](const SpanSum& span) {
        return ((int32_t(span.last) + sumFirst) << shift) + int32_t(span.tail);
    };
    // The repeats still to be added are added later with the moved spans,
    // so their share of each move is taken off now; this sub-row's own
    // share is then in the moved spans. Every sum is exact modulo the word.
    const uint64_t undo = 0 - uint64_t(m_subRowRepeats);
    // Looked up before any span moves: an edge may move past another's
    // old x, though not past the edge. The moves lie in x order, as the
    // spans do, so one walk over the spans finds them all.
    const int32_t count = int32_t(spans.size());
    int32_t after = 0; // the first span starting right of x - 1
    for (SubRowMove& move : m_subRowMoves) {
        const int32_t x = move.x0;
        while (after < count && from(spans[size_t(after)]) <= x - 1)
            ++after;
        int32_t next = after;
        while (next < count && from(spans[size_t(next)]) <= x)
            ++next;
        const int32_t left = after - 1;
        const int32_t right = next - 1;
        const int32_t leftEnd = left >= 0 ? to(spans[size_t(left)]) : INT32_MIN;
        const int32_t rightEnd = right >= 0 ? to(spans[size_t(right)]) : INT32_MIN;
        const uint64_t leftColour = leftEnd > x - 1 ? spans[size_t(left)].colour : 0;
        const uint64_t rightColour = rightEnd > x ? spans[size_t(right)].colour : 0;
        move.ending = leftEnd == x ? left : -1;
        move.starting = right >= 0 && from(spans[size_t(right)]) == x ? right : -1;
        if (undo == 0 || leftColour == rightColour)
            continue;
        // Right of the edge lies the colour after its crossing.
        if (move.x1 > x)
            addSampleSums(x, move.x1, (leftColour - rightColour) * undo);
        else
            addSampleSums(move.x1, x, (rightColour - leftColour) * undo);
    }
    bool emptied = false;
    for (const SubRowMove& move : m_subRowMoves) {
        if (move.ending >= 0) {
            SpanSum& span = spans[size_t(move.ending)];
            span.last = uint32_t((move.x1 >> shift) - sumFirst);
            span.tail = uint32_t(move.x1 & mask);
            emptied = emptied || from(span) == move.x1;
        }
        if (move.starting >= 0) {
            SpanSum& span = spans[size_t(move.starting)];
            span.first = uint32_t((move.x1 >> shift) - sumFirst);
            span.head = uint32_t(move.x1 & mask);
            emptied = emptied || to(span) == move.x1;
        }
    }
    // Edges that met leave a span of no samples, which a later lookup
    // would take for the colour beside them.
    if (emptied)
        spans.eraseIf([&](const SpanSum& span) { return from(span) == to(span); });
}

void ScanlineRasterizer::repeatSubRow()
{
    if (m_edgesMoved)
        moveSubRowSpans();
    m_subRowMoves.clear();
    // Added once for all the repeats, before the next scan or the pixel
    // row's resolve.
    ++m_subRowRepeats;
    const int32_t y = m_currentRow;
    StepWatch<std::vector<SubRowMove>> watch { m_subRowMoves, m_clip.xmin, m_clip.xmax, true };
    RActiveEdge* kept = nullptr;
    for (RActiveEdge* a = m_activeEdges; a;) {
        RActiveEdge* current = a;
        a = a->next;
        if (y + 1 < current->endRow) {
            const int32_t was = current->x;
            if (current->kind == 4)
                stepFloatLine(current, y);
            else if (current->kind == 1)
                stepFixedLine(current);
            else if (current->kind != 0)
                stepActiveEdge(current, y);
            watch.note(was, current->x);
            if (placeStepped(m_activeEdges, current, kept))
                watch.reordered();
        } else {
            retireActiveEdge(current);
            watch.reordered();
        }
    }
    m_edgesMoved = watch.moved;
    m_movesFollow = watch.follow;
}

void ScanlineRasterizer::scanRow()
{
    // Only summed sub-rows repeat.
    const bool keep = m_scale > 1 && m_mayPaintSums && m_expectedMoves <= kMaxExpectedMovesForKeptSpans;
    if (m_movesCommon) {
        if (keep)
            scanRowPlacing<true, true>();
        else
            scanRowPlacing<true, false>();
    } else {
        if (keep)
            scanRowPlacing<false, true>();
        else
            scanRowPlacing<false, false>();
    }
}

template <bool kPlaceWithoutBranch, bool kKeepSpans> void ScanlineRasterizer::scanRowPlacing()
{
    // Read by sumSpan, also where the out-of-line crossings call it.
    m_keepSpans = kKeepSpans;
    if (m_scale == 1) {
        setRow(m_currentRow);
    } else {
        if (!m_runs)
            m_runs = newRun();
        m_runCursor = m_runs;
    }
    m_lastX = m_clip.xmin;
    emptyStack();
    addRepeatedSums();
    m_subRowSpans.clear();
    m_subRowMoves.clear();
    const bool recordedBefore = m_rowRecorded;
    m_rowRecorded = false;
    bool moved = false;
    bool reordered = false;
    // Edges that moved back among the kept ones.
    int32_t movedBack = 0;
    const int32_t y = m_currentRow;
    // Edges that started on this row, sorted apart, are linked in before
    // the first older edge not left of them (before it on equal x, as a
    // merge of the two lists would place them).
    RActiveEdge* fresh = m_freshEdges;
    m_freshEdges = nullptr;
    RActiveEdge* kept = nullptr; // the last edge left in the list
    const int32_t clipStart = m_clip.xmin;
    const int32_t clipEnd = m_clip.xmax;
    bool leftOfClip = true;
    bool rightOfClip = false;
    for (RActiveEdge* a = m_activeEdges; a || fresh;) {
        RActiveEdge* current = nextCrossedEdge(m_activeEdges, a, fresh, kept);
        // The list lies wherever its edges were made: the edge after the
        // next is asked for while this one crosses and steps.
        if (a)
            __builtin_prefetch(a->next);
        if (leftOfClip && current->x < clipStart) {
            countLeftCrossing(current, current->x);
        } else if (!rightOfClip) {
            if (leftOfClip) {
                leftOfClip = false;
                if (!m_leftCrossings.empty())
                    settleLeftCrossings();
            }
            crossAt<kKeepSpans>(current, current->x);
            // The list is crossed in x order: once the span up to the clip's
            // end is painted (a hidden crossing paints nothing), later spans
            // are clipped away, and the stack is emptied at the row's end.
            rightOfClip = m_lastX >= clipEnd;
        }
        if (y + 1 < current->endRow) {
            // The commonest kinds, lines and the quadratics at scales above
            // 1, without the call. Only curves keep their x before the step:
            // a line's is found again from the row or its step, and the
            // store on every line cost frames of small shapes 1-2 %.
            // A scan whose spans are not kept is followed by none and
            // keeps no x.
            // Placed without a branch, an edge's new x is taken on from each
            // kind's step, where the compiler sees the store: read back from
            // the record after the steps, the tests waited on the load. The
            // other scan reads it back as before: taken from every step, the
            // x changed that scan's registers and cost a frame of 1,000
            // curved shapes 5 %.
            const int32_t was = current->x;
            int32_t now = was;
            if (current->kind == 4) {
                stepFloatLine(current, y);
                now = current->x;
            } else if (current->kind == 1) {
                stepFixedLine(current);
                now = current->x;
            } else if (current->kind == 2) {
                if constexpr (kKeepSpans)
                    current->scannedX = was;
                stepQuadratic(current, y);
                now = current->x;
            } else if (current->kind == 5) {
                if constexpr (kKeepSpans)
                    current->scannedX = was;
                stepFloatQuadratic(current, y);
                now = current->x;
            } else if (current->kind != 0) {
                if constexpr (kKeepSpans)
                    current->scannedX = was;
                stepActiveEdge(current, y);
                now = current->x;
            }
            if constexpr (kPlaceWithoutBranch) {
                if constexpr (kKeepSpans)
                    moved = moved || movedInClip(was, now, clipStart, clipEnd);
                movedBack += placeSteppedInScan(m_activeEdges, current, now, kept);
            } else {
                if constexpr (kKeepSpans)
                    moved = moved || movedInClip(was, current->x, clipStart, clipEnd);
                if (placeStepped(m_activeEdges, current, kept))
                    ++movedBack;
            }
        } else {
            retireActiveEdge(current);
            reordered = true;
        }
    }
    reordered = reordered || movedBack != 0;
    // Where the moves are not watched the next sub-row is scanned anyway.
    if constexpr (!kKeepSpans)
        moved = true;
    m_edgesMoved = moved || reordered;
    // The edges left active are the ones stepped.
    const int64_t active = int64_t(m_edgeClassCount[0]) + m_edgeClassCount[1] + m_edgeClassCount[2];
    m_movesCommon = int64_t(movedBack) * 8 > active;
    m_movesFollow = false;
    // What the outlines beside the clip paint depends on the row as well:
    // such a sub-row is not repeated.
    const bool besideOutlines = !rightOfClip && !m_outlinesRight.empty();
    if (besideOutlines)
        paintForOutlinesRight(y, leftOfClip);
    if (!m_leftCrossings.empty())
        dropLeftCrossings();
    emptyStack();
    m_subRowRepeatable = kKeepSpans && !m_rowRecorded && !besideOutlines;
    m_rowRecorded = m_rowRecorded || recordedBefore;
    // Watching the steps inside the loop cost frames of many small shapes,
    // whose sub-rows rarely repeat, a fifth of their scan. The pass over
    // the list afterwards is made only where the next sub-row could follow
    // the moves: not where edges start on it, as on most sub-rows of such
    // frames.
    if (m_subRowRepeatable && moved && !reordered && !edgesStartBelow())
        m_movesFollow = followScannedMoves();
}

// Whether edges are filed to start on the next sub-row: it is then scanned
// (those that turn out empty or hidden only lose a repeat).
bool ScanlineRasterizer::edgesStartBelow() const
{
    const int64_t index = int64_t(m_currentRow) + 1 - m_clip.ymin;
    return m_buckets && index >= 0 && index < m_rowCount && m_buckets[index];
}

bool ScanlineRasterizer::followScannedMoves()
{
    StepWatch<std::vector<SubRowMove>> watch { m_subRowMoves, m_clip.xmin, m_clip.xmax, true };
    const int32_t y = m_currentRow;
    for (const RActiveEdge* a = m_activeEdges; a && watch.follow; a = a->next) {
        const int32_t was = a->kind == 4 ? floatLineX(a, y)
            : a->kind == 1               ? scanClampTo32((a->px - a->dx + 0x8000) >> 16)
            : a->kind == 0               ? a->x
                                         : a->scannedX;
        watch.note(was, a->x);
    }
    return watch.follow;
}

// A row left with its span to the clip's end unpainted: only a fill that
// its edges never close can be open there (a closed one is closed by edges
// of its own right of the clip, whose crossing paints the span). The first
// crossing of an outline filed away right of the clip painted it when that
// crossing showed: its fill entering above the topmost hiding fill, or a
// clip fill.
void ScanlineRasterizer::paintForOutlinesRight(int32_t y, bool leftOfClip)
{
    bool shows = false;
    for (const OutlineRight& outline : m_outlinesRight) {
        if (y < outline.y0 || y >= outline.y1)
            continue;
        if (leftOfClip && !m_leftCrossings.empty()) {
            // Its crossing would have entered the clip first.
            settleLeftCrossings();
            leftOfClip = false;
        }
        if (!m_stackTop)
            return;
        for (RColor* fill : { outline.fill1, outline.fill2 }) {
            if (!fill)
                continue;
            const RColor* own = fill->cloneForThread(this);
            if (!own)
                continue;
            shows = shows || own->kind == RColor::kClip || !m_topHider || m_topHider == own
                || m_topHider->layerOrder <= own->layerOrder;
        }
        if (shows)
            break;
    }
    if (shows)
        paintTo(m_clip.xmax);
}

bool hitTestEdges(const REdge* edges, RColor* fills, SPOINT point)
{
    bool crossed = false;
    for (const REdge* e = edges; e; e = e->next) {
        if (!(e->y0 <= point.y && point.y < e->y1) || !e->fill1)
            continue;
        SCURVE curve;
        if (e->isLine)
            curve.setLine(SPOINT { e->x0, e->y0 }, SPOINT { e->x1, e->y1 });
        else
            curve.set(SPOINT { e->x0, e->y0 }, SPOINT { e->cx, e->cy }, SPOINT { e->x1, e->y1 });
        if (!(curve.rayCrossings(point, 0) & 1))
            continue;
        crossed = true;
        if (e->rule == 2) {
            e->fill1->insideCount = uint8_t(e->fill1->insideCount + uint8_t(e->direction));
        } else {
            e->fill1->insideCount ^= 1;
            if (e->rule == 0 && e->fill2)
                e->fill2->insideCount ^= 1;
        }
    }
    if (!crossed)
        return false;
    bool inside = false;
    for (RColor* fill = fills; fill; fill = fill->next) {
        inside = inside || fill->insideCount != 0;
        fill->insideCount = 0;
    }
    return inside;
}
