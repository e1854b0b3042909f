// render/software/raster/ScanlineRasterizer.cpp: set-up, attachment to a surface,
// the background, and the filing of a shape's edges by row.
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
#include "render/software/raster/ScanlineSteps.h"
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

int32_t log2Scale(int32_t scale)
{
    return scale == 16 ? 4 : scale == 8 ? 3 : scale == 4 ? 2 : scale == 2 ? 1 : 0;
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
