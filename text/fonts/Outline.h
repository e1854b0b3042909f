// text/fonts/Outline.h
//
// What every outline producer of the scaler writes through: the growable
// FontArray, the segment record, the sink that both the OutlineBuilder and
// the coverage rasteriser are, and the curve conversions between them.
//
// Coordinates are Fixed device pixels, y up. A sink is a record whose first
// members are its four segment operations; the CFF glyph path hands every
// segment to one of them and never knows which sink it feeds.
#pragma once

#include "text/fonts/FontEngine.h"

namespace fontengine {

// A growable array of fixed-size elements over the caller's allocator. The
// status word is the owner's, so a growth failure lands in the same word as
// the rest of the call.
struct FontArray {
    FontAllocator* allocator;
    FontStatus* status;
    uint32_t elementSize;
    uint32_t capacity; // elements
    uint32_t step;
    uint32_t count;
    uint64_t byteCapacity;
    uint8_t* data;
};

void fontArrayInit(FontArray* array, FontAllocator* allocator, FontStatus* status, uint32_t elementSize);
// Releases the data; init again before reuse.
void fontArrayFree(FontArray* array);
// Growth failure: FontErrorNoMemory, the array unchanged, false.
bool fontArrayReserve(FontArray* array, uint64_t capacity);
bool fontArraySetCount(FontArray* array, uint64_t count);
inline void fontArrayClear(FontArray* array)
{
    array->count = 0;
}
inline uint32_t fontArrayCount(const FontArray* array)
{
    return array->count;
}
template <class T> T* fontArrayItems(FontArray* array)
{
    return reinterpret_cast<T*>(array->data);
}
// Index not below the count: FontErrorRange and element 0 (null when the
// array is empty).
void* fontArrayAt(FontArray* array, uint32_t index);
// The new last element, copied from element; null after a growth failure.
void* fontArrayAppend(FontArray* array, const void* element);
bool fontArrayInsert(FontArray* array, uint32_t index, const void* element);
bool fontArrayRemove(FontArray* array, uint32_t index);

enum OutlineSegmentKind : int32_t {
    OutlineMove = 1,
    OutlineLine = 2,
    OutlineQuad = 3,
    OutlineCubic = 4,
};

// One segment: its start (the sink's current point) and up to three points.
struct OutlineSegment {
    int32_t x0, y0;
    int32_t x1, y1;
    int32_t x2, y2;
    int32_t x3, y3;
    int32_t kind;
};

struct OutlineSink;
using OutlineCallback = void (*)(OutlineSink* sink, const OutlineSegment* segment);

// The common head of the OutlineBuilder and the CoverageRasterizer.
struct OutlineSink {
    OutlineCallback moveTo;
    OutlineCallback lineTo;
    OutlineCallback quadTo;
    OutlineCallback cubicTo;
    // Control box of the stored segments (min 0x7FFFFFFF, max 0x80000000
    // when empty), and the signed area the CFF glyph path sums for its
    // winding check.
    int32_t xMin, yMin, xMax, yMax;
    int64_t area;
    FontAllocator* allocator;
    FontStatus* status;
};

// Widens the sink's control box by (x, y).
inline void outlineSinkWiden(OutlineSink* sink, int32_t x, int32_t y)
{
    sink->xMin = x < sink->xMin ? x : sink->xMin;
    sink->xMax = x > sink->xMax ? x : sink->xMax;
    sink->yMin = y < sink->yMin ? y : sink->yMin;
    sink->yMax = y > sink->yMax ? y : sink->yMax;
}

// The caller's outline: segments as words (kind, then Fixed x, y pairs).
struct GlyphOutline {
    int32_t xMin, yMin, xMax, yMax;
    int32_t advanceX, advanceY;
    uint32_t moveCount, lineCount, quadCount, cubicCount;
    uint32_t wordCount;
    uint64_t capacity; // bytes
    uint32_t* words;
};

enum OutlineForm : int32_t {
    OutlineFormNative = 0,
    OutlineFormQuadratic = 1,
    OutlineFormCubic = 2,
    OutlineFormLines = 3,
};

struct OutlineBuilder {
    OutlineSink sink;
    uint8_t* bufferStart;
    uint64_t capacity;
    uint8_t* cursor;
    uint8_t* end;
    int32_t overflowed;
    FontArray overflow; // of 32-bit words
    GlyphOutline* outline;
};

void outlineBuilderInit(OutlineBuilder* builder, FontAllocator* allocator, FontStatus* status);
void outlineBuilderFree(OutlineBuilder* builder);
// Starts writing into outline's buffer with the callbacks of form.
void outlineBuilderBegin(OutlineBuilder* builder, GlyphOutline* outline, int32_t form);
// Moves the overflow words into the caller's buffer (grown through
// outputAllocator to exactly the words needed) and sets the counts.
void outlineBuilderFinish(OutlineBuilder* builder, FontAllocator* outputAllocator, GlyphOutline* outline);

// The builder's callbacks.
void outlineStoreSegment(OutlineSink* sink, const OutlineSegment* segment);
void outlineQuadAsCubic(OutlineSink* sink, const OutlineSegment* segment);
void outlineQuadAsLines(OutlineSink* sink, const OutlineSegment* segment);
void outlineCubicAsQuads(OutlineSink* sink, const OutlineSegment* segment);
void outlineCubicAsLines(OutlineSink* sink, const OutlineSegment* segment);

// The cubic of a quadratic (p0, q1, q2): controls at 1/3 and 2/3.
OutlineSegment quadToCubic(const OutlineSegment& quad);
// The number of quadratics outlineCubicAsQuads uses for a cubic.
int32_t cubicQuadCount(const OutlineSegment& cubic);
// Sends the cubic as lines to sink->lineTo. False when a curve is still not
// flat after 10 splits in Fixed (the caller reports FontErrorOutline).
bool flattenCubic(OutlineSink* sink, const OutlineSegment& cubic, int32_t depth);
// x0 * y1 - x1 * y0, in 64 bits.
int64_t windingAccumulate(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

} // namespace fontengine
