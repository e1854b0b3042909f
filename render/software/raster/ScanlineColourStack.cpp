// render/software/raster/ScanlineColourStack.cpp: the colour stack the crossings
// push fills on and take them off, the aliased spans painted from it, the
// scan of a pixel-aligned row and the crossings left of the clip.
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
