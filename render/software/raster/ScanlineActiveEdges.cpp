// render/software/raster/ScanlineActiveEdges.cpp: the active edges: each edge set up
// when the scan reaches its first row, stepped from row to row, and the list
// kept sorted by x.
#include "render/software/raster/ScanlineRasterizer.h"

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
    const bool centred = rowCentre() != 0;
    if (e->isLine) {
        if (m_floatStepping) {
            // x is computed from the row each time, never accumulated, so a
            // band that starts mid-edge finds the same x as one thread.
            const float slope = float(int64_t(e->x1) - e->x0) / float(height);
            a->fdx = slope;
            a->originX = e->x0;
            a->originY = e->y0;
            a->fx = slope * (float(int64_t(y) - e->y0) + rowCentre());
            a->x = scanClampTo32(e->x0 + roundToNearest(a->fx));
            a->kind = slope == 0 ? 0 : 4;
        } else {
            const int64_t slope = ((int64_t(e->x1) - e->x0) * 65536) / height;
            a->dx = slope;
            a->px = (int64_t(y) - e->y0) * slope + int64_t(e->x0) * 65536 + (centred ? slope / 2 : 0);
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
        // Centred rows step the curve half a row above where it lies, so
        // the steps to a row's top reach the curve at the row's centre.
        a->fx = a->fprevX = 0;
        a->fy = a->fprevY = centred ? -0.5f : 0.0f;
        a->kind = centred ? 6 : 5;
    } else {
        const int64_t r = rasterTables().reciprocal24[steps];
        const int64_t r2 = (r * r + 0x800000) >> 24;
        a->dx = 2 * (int64_t(e->cx) - e->x0) * r + ax * r2;
        a->dy = 2 * (int64_t(e->cy) - e->y0) * r + ay * r2;
        a->ddx = 2 * ax * r2;
        a->ddy = 2 * ay * r2;
        a->px = a->prevX = int64_t(e->x0) * 65536;
        a->py = a->prevY = int64_t(e->y0) * 65536 - (centred ? 0x8000 : 0);
        a->kind = centred ? 3 : 2;
    }
    a->x = e->x0;
    // A centred curve's first row takes its crossing below the anchor.
    if (e->y0 < y || centred)
        stepActiveEdge(a, y - 1);
}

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
        stepFloatLine(a, y, rowCentre());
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
            linkBackInOrder(list, current, place);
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
