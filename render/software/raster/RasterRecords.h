// render/software/raster/RasterRecords.h
//
// The raster's pooled records: active edges (one per edge crossing the
// current row) and anti-aliasing runs (one per stretch of a pixel row whose
// recorded stacks are alike). Both come from per-thread pools the player
// keeps per band and are rewound, not freed, between rows and paints.
#pragma once

#include "render/software/raster/ScanlineRasterizer.h"

#include <bit>
#include <cstddef>
#include <cstdint>

class RColor;

// Stepping kinds: 0 vertical line; 1 line, 16.16; 2 quadratic, 16.16, x at
// the last step reached; 3 quadratic, 16.16, x interpolated at the row; 4
// line, float; 5 and 6 the quadratic kinds in float.
// The fields every sub-row's scan reads (the links, x, the fills and rule,
// and a float line's step) come first, so on a record aligned to a cache
// line a line edge costs the scan one line.
struct alignas(64) RActiveEdge {
    RActiveEdge* next;
    RActiveEdge* prev;
    RColor* fill1;
    RColor* fill2;
    int32_t x;
    int32_t endRow;
    int8_t direction;
    uint8_t rule;
    uint8_t kind;
    // What the aligned fast path may do with the edge (edgeClass).
    uint8_t edgeClass;
    float fdx;
    // Where a float-stepped edge starts. Its float positions run from 0
    // there and x is rounded before the origin is added: an edge painted a
    // whole number of units away, as a scroll window's kept pixels were,
    // steps and rounds alike, where absolute floats lose different bits.
    int32_t originX, originY;
    // x where the last scanned sub-row crossed a curve, before its step:
    // from it the moves a repeat can follow are found after the scan (a
    // line's x there is found again from its row or its step).
    int32_t scannedX;
    float fx;
    int32_t stepsLeft;
    // 16.16 positions and differences (64-bit: any int32 coordinate).
    int64_t px, py, prevX, prevY, dx, dy, ddx, ddy;
    float fy, fdy, fddx, fddy, fprevX, fprevY;
    // The edge's share of ScanlineRasterizer::m_expectedMoves.
    int32_t moveShare;
};

// The next edge a row's walk crosses: a fresh edge (one that started on the
// row, sorted apart) goes before the first older edge not left of it, as a
// merge of the two lists would place it, and is linked in after kept (the
// last edge left in the list) there; otherwise the older edge a, and a moves
// on.
inline RActiveEdge* nextCrossedEdge(
    RActiveEdge*& head, RActiveEdge*& a, RActiveEdge*& fresh, RActiveEdge* kept)
{
    if (!fresh || (a && fresh->x > a->x)) {
        RActiveEdge* current = a;
        a = a->next;
        return current;
    }
    RActiveEdge* current = fresh;
    fresh = fresh->next;
    current->prev = kept;
    current->next = a;
    if (kept)
        kept->next = current;
    else
        head = current;
    if (a)
        a->prev = current;
    return current;
}

static_assert(offsetof(RActiveEdge, fx) + sizeof(float) <= 64, "the scan's fields share the first line");
// Pools of the player hold 819-byte active-edge elements.
static_assert(
    sizeof(RActiveEdge) + alignof(RActiveEdge) - 1 <= 819, "an aligned active edge fits one pool element");

struct RRun {
    RRun* next;
    int32_t xStart;
    int32_t xEnd;
    int32_t subRows;
    uint8_t variesByX;
    uint8_t variesBySubRow;
    uint8_t multiFill;
    uint8_t needsPixelCompositing;
    uint8_t depths[16];
    // Per recorded sub-row its fills, top first: an array the raster keeps
    // for the pixel row, shared by every run one recorded span covered.
    RColor** stacks[1];

    RColor** stack(int32_t subRow) { return stacks[subRow]; }
    static size_t bytesFor(int32_t scale)
    {
        return offsetof(RRun, stacks) + sizeof(RColor**) * size_t(scale);
    }
};

// What one sub-row records into each run of a recorded span: the visible
// fills, top first, down to the first opaque one; the run flags they set,
// laid out as the run's four flag bytes (variesByX, variesBySubRow,
// multiFill, needsPixelCompositing) so a run takes them in one word; and
// overflow: more fills than a stack holds, the last slot taking each of the
// rest in turn. Kept as separate bytes, the flags were stored one by one
// and read back as a wider word, a load the processor cannot take from the
// pending stores: a stall on every recorded span.
struct RSubRowStack {
    static constexpr uint32_t kVariesByX = 0x00000001;
    static constexpr uint32_t kVariesBySubRow = 0x00000100;
    static constexpr uint32_t kMultiFill = 0x00010000;
    static constexpr uint32_t kPixelCompositing = 0x01000000;

    RColor** fills;
    int32_t count;
    uint32_t runFlags;
    uint32_t overflow;
};

static_assert(offsetof(RRun, variesBySubRow) == offsetof(RRun, variesByX) + 1
        && offsetof(RRun, multiFill) == offsetof(RRun, variesByX) + 2
        && offsetof(RRun, needsPixelCompositing) == offsetof(RRun, variesByX) + 3,
    "a run's flag bytes follow one another");
static_assert(std::endian::native == std::endian::little, "the flag word's bytes lie in the run's order");
