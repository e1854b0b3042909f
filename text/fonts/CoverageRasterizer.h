// text/fonts/CoverageRasterizer.h
//
// The coverage rasteriser: an outline sink that turns the device outline of
// one glyph into 8-bit coverage, the exact area of each pixel inside the
// outline under the nonzero winding rule, plus the LCD filters and the
// packing of monochrome bitmaps.
//
// Invariants: every contour is closed before it is rendered (a contour left
// open gets its closing edge at the next move or at finish); edges are kept
// with their lower end first and a winding of +1 (drawn upwards) or -1;
// the arrays grow to the largest glyph seen and are emptied, not freed,
// between glyphs.
#pragma once

#include "text/fonts/Outline.h"

namespace fontengine {

// The caller's bitmap. Rows run from the lowest device y upwards.
struct GlyphBitmap {
    int32_t width, height;
    int32_t left, bottom;
    int32_t advanceX, advanceY;
    int32_t pitch;
    uint64_t capacity;
    uint8_t* pixels;
};

enum RenderMode : int32_t {
    RenderMono = 0,
    RenderGrey = 1,
    RenderLcd = 2,
};

struct CoverageRasterizer {
    OutlineSink sink;
    FontArray edges; // RasterEdge
    FontArray rowStart; // uint32_t, one per pixel row and one more
    FontArray rowPieces; // the edges cut at the row boundaries, filed by row
    FontArray pieces; // per-row scratch: the row's pieces in the order they start
    FontArray keys; // per-row scratch: uint64_t sort keys of the pieces
    FontArray order; // per-row scratch: the active pieces in x order
    FontArray cells; // per-row scratch: per column, the change of coverage from the one to its left
    // A row of bytes for the LCD filters; while a wide box is rendered, the
    // uint64_t marks of the blocks of columns whose cells are in use.
    FontArray scratch;
    int32_t xMin, yMin, xMax, yMax; // the pixel box
    int32_t currentX, currentY, startX, startY;
    int32_t open; // a contour has a start point
};

void rasterizerInit(CoverageRasterizer* r, FontAllocator* allocator, FontStatus* status);
// Empties the edges and both boxes; done before each bitmap.
void rasterizerReset(CoverageRasterizer* r);
// Closes the last contour and sets the pixel box.
void rasterizerFinish(CoverageRasterizer* r);
// Mode 2: widens the box for the filter's taps and aligns it to whole
// pixels of three subpixels. Writes the box.
void rasterizerAdjustForLcd(CoverageRasterizer* r, int32_t mode, int32_t flags, int32_t* xMin, int32_t* yMin,
    int32_t* xMax, int32_t* yMax);
// Bytes the box needs; 0 when an error is stored.
uint64_t rasterizerBufferSize(CoverageRasterizer* r);
// Writes rows yMin .. yMax - 1 (each xMax - xMin bytes) into the bitmap.
void rasterizerRender(CoverageRasterizer* r, GlyphBitmap* bitmap);
void lcdFilterNormal(CoverageRasterizer* r, GlyphBitmap* bitmap);
void lcdFilterLight(CoverageRasterizer* r, GlyphBitmap* bitmap);
// In place: 1 for every pixel whose coverage is at least threshold.
void monoPack(int32_t threshold, GlyphBitmap* bitmap);
void rasterizerFree(CoverageRasterizer* r);

} // namespace fontengine
