// render/software/raster/ScanlineSteps.h: the steps the scan takes for
// every edge on every sub-row (an edge's step to the next row, its crossing,
// the colour stack's fast push and removal, a span's sums), shared by the
// files of the scan. They are defined here, inline, so that each caller's
// loop keeps them in line as it did when the scan was one file: a call per
// edge and sub-row is what the scan's budgets cannot pay.
#pragma once

#include "render/software/raster/Compositing.h"
#include "render/software/raster/Curve.h"
#include "render/software/raster/GlyphRunFill.h"
#include "render/software/raster/RasterRecords.h"
#include "render/software/raster/RasterTables.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <cmath>
#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

int32_t scanClampTo32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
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

// A 16.16 line's step: its x before it is (px - dx) rounded again.
[[gnu::always_inline]] inline void stepFixedLine(RActiveEdge* a)
{
    a->px += a->dx;
    a->x = scanClampTo32((a->px + 0x8000) >> 16);
}

// A float-stepped line's x on row y, as its step to the row found it;
// centre is where on the row it is taken (ScanlineRasterizer::rowCentre).
[[gnu::always_inline]] inline int32_t floatLineX(const RActiveEdge* a, int32_t y, float centre)
{
    return scanClampTo32(a->originX + roundToNearest(a->fdx * (float(int64_t(y) - a->originY) + centre)));
}

// A float-stepped line's x on row y + 1, from its start rather than the
// last row's x.
inline void stepFloatLine(RActiveEdge* a, int32_t y, float centre)
{
    a->fx = a->fdx * (float(int64_t(y) + 1 - a->originY) + centre);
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

// Links current, already taken out of the list, back in before place or
// the first of place's predecessors whose x is not above current's: the
// insertion step of the active list's sort.
[[gnu::always_inline]] inline void linkBackInOrder(
    RActiveEdge*& head, RActiveEdge* current, RActiveEdge* place)
{
    while (place->prev && place->prev->x > current->x)
        place = place->prev;
    current->prev = place->prev;
    current->next = place;
    if (place->prev)
        place->prev->next = current;
    else
        head = current;
    place->prev = current;
}

} // namespace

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
