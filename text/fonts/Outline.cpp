// text/fonts/Outline.cpp
#include "text/fonts/Outline.h"

#include "text/fonts/CubicFlattening.h"

#include <cstdlib>
#include <cstring>

namespace fontengine {

namespace {

// Collects glyph segments as 32-bit words and converts curves to the form the caller asked for.
// outlineBuilderBegin chooses a callback for each segment kind; converting callbacks end in
// outlineStoreSegment, directly or through the sink's own callbacks. Words go into the caller's
// buffer until it runs short and from then on into the overflow FontArray, which
// outlineBuilderFinish joins to the buffer. The order is therefore init, then begin, segments and
// finish for each outline, then free. The arrays and the builder report failures through the
// status given at init.
void failOutline(FontStatus* status, FontErrorKind kind, uint32_t location)
{
    fontSetError(status, fontErrorCode(kind, FontModuleOutline, location));
}

constexpr uint32_t kArrayStep = 10;

} // namespace

// Allocates nothing; the first growth does. The zeroed data pointer is what realloc receives then.
void fontArrayInit(FontArray* array, FontAllocator* allocator, FontStatus* status, uint32_t elementSize)
{
    std::memset(array, 0, sizeof(*array));
    array->allocator = allocator;
    array->status = status;
    array->elementSize = elementSize;
    array->step = kArrayStep;
}

void fontArrayFree(FontArray* array)
{
    fontFree(array->allocator, array->data);
    array->data = nullptr;
    array->capacity = 0;
    array->byteCapacity = 0;
    array->count = 0;
}

bool fontArrayReserve(FontArray* array, uint64_t capacity)
{
    if (capacity <= array->capacity)
        return true;
    // Sizes are checked in 64 bits: a count from a font must not wrap the
    // byte size.
    const uint64_t bytes = capacity * array->elementSize;
    // With the capacity held to 32 bits, the product with a 32-bit element size cannot wrap 64
    // bits. Blocks above 2^40 bytes are refused as well.
    if (capacity > 0xFFFFFFFFu || bytes > (uint64_t(1) << 40) || !array->allocator) {
        failOutline(array->status, FontErrorNoMemory, __LINE__);
        return false;
    }
    void* grown = array->allocator->realloc(array->allocator, array->data, size_t(bytes));
    // The fields change only after this test, so a failed growth leaves the old block and its
    // capacity in use.
    if (!grown) {
        failOutline(array->status, FontErrorNoMemory, __LINE__);
        return false;
    }
    array->data = static_cast<uint8_t*>(grown);
    array->capacity = uint32_t(capacity);
    array->byteCapacity = bytes;
    return true;
}

// Writes nothing to elements gained by a larger count; the caller must fill them. A smaller count
// keeps the memory.
bool fontArraySetCount(FontArray* array, uint64_t count)
{
    if (!fontArrayReserve(array, count))
        return false;
    array->count = uint32_t(count);
    return true;
}

void* fontArrayAt(FontArray* array, uint32_t index)
{
    if (index >= array->count) {
        failOutline(array->status, FontErrorRange, __LINE__);
        return array->count ? array->data : nullptr;
    }
    return array->data + uint64_t(index) * array->elementSize;
}

namespace {

// Grows by the step, or by half the capacity once that is larger, so that
// arrays of thousands of points do not copy themselves quadratically.
bool growForOne(FontArray* array)
{
    if (array->count < array->capacity)
        return true;
    // From empty the capacity goes 10, 20, 30, then 45, where half of 30 first exceeds the step of
    // 10.
    const uint64_t more = array->capacity / 2 > array->step ? array->capacity / 2 : array->step;
    return fontArrayReserve(array, uint64_t(array->capacity) + more);
}

} // namespace

// A null element leaves the new slot for the caller to fill. The growth may move the data, so
// element must not point into this array, and the returned pointer holds only until the next
// growth.
void* fontArrayAppend(FontArray* array, const void* element)
{
    if (!growForOne(array))
        return nullptr;
    uint8_t* slot = array->data + uint64_t(array->count) * array->elementSize;
    if (element)
        std::memcpy(slot, element, array->elementSize);
    array->count += 1;
    return slot;
}

bool fontArrayInsert(FontArray* array, uint32_t index, const void* element)
{
    // An index equal to the count is allowed and appends.
    if (index > array->count) {
        failOutline(array->status, FontErrorRange, __LINE__);
        return false;
    }
    if (!growForOne(array))
        return false;
    uint8_t* slot = array->data + uint64_t(index) * array->elementSize;
    // The tail moves up by one element before the new one is written; the ranges overlap, hence
    // memmove.
    std::memmove(slot + array->elementSize, slot, uint64_t(array->count - index) * array->elementSize);
    std::memcpy(slot, element, array->elementSize);
    array->count += 1;
    return true;
}

bool fontArrayRemove(FontArray* array, uint32_t index)
{
    if (index >= array->count) {
        failOutline(array->status, FontErrorRange, __LINE__);
        return false;
    }
    uint8_t* slot = array->data + uint64_t(index) * array->elementSize;
    // Closes the gap and keeps the order of the rest. Removing the last element moves 0 bytes, and
    // the capacity stays.
    std::memmove(slot, slot + array->elementSize, uint64_t(array->count - index - 1) * array->elementSize);
    array->count -= 1;
    return true;
}

void outlineBuilderInit(OutlineBuilder* builder, FontAllocator* allocator, FontStatus* status)
{
    std::memset(builder, 0, sizeof(*builder));
    builder->sink.allocator = allocator;
    builder->sink.status = status;
    fontArrayInit(&builder->overflow, allocator, status, 4);
}

void outlineBuilderFree(OutlineBuilder* builder)
{
    fontArrayFree(&builder->overflow);
}

void outlineBuilderBegin(OutlineBuilder* builder, GlyphOutline* outline, int32_t form)
{
    OutlineSink& sink = builder->sink;
    sink.moveTo = outlineStoreSegment;
    sink.lineTo = outlineStoreSegment;
    // Native and quadratic forms store quadratics as they are, the cubic form raises them, and the
    // lines form flattens them.
    sink.quadTo = form <= OutlineFormQuadratic ? outlineStoreSegment
        : form == OutlineFormCubic             ? outlineQuadAsCubic
                                               : outlineQuadAsLines;
    // Cubics are stored in native and cubic form, split into quadratics for the quadratic form and
    // flattened for lines.
    sink.cubicTo = form == OutlineFormNative || form == OutlineFormCubic ? outlineStoreSegment
        : form == OutlineFormQuadratic                                   ? outlineCubicAsQuads
                                                                         : outlineCubicAsLines;
    // An inverted box: the first point widened into it replaces all four limits.
    sink.xMin = sink.yMin = 0x7FFFFFFF;
    sink.xMax = sink.yMax = int32_t(0x80000000);
    sink.area = 0;
    builder->outline = outline;
    builder->bufferStart = reinterpret_cast<uint8_t*>(outline->words);
    builder->capacity = outline->words ? outline->capacity : 0;
    builder->cursor = builder->bufferStart;
    // Rounds up to whole words, which may pass the true capacity by up to 3 bytes. The strict test
    // in outlineStoreSegment makes up for it: 30 bytes round to 32, and 28 < 32 lets in one
    // segment of at most 28 bytes, while a buffer of exactly 28 bytes takes none.
    builder->end = builder->bufferStart + ((builder->capacity + 3) & ~uint64_t(3));
    builder->overflowed = 0;
    fontArrayClear(&builder->overflow);
    outline->moveCount = outline->lineCount = outline->quadCount = outline->cubicCount = 0;
    outline->wordCount = 0;
}

void outlineStoreSegment(OutlineSink* sink, const OutlineSegment* segment)
{
    // Valid because sink is the first member of OutlineBuilder, so this callback may only be given
    // a builder's sink.
    auto* builder = reinterpret_cast<OutlineBuilder*>(sink);
    const int32_t points = segment->kind == OutlineCubic ? 3 : segment->kind == OutlineQuad ? 2 : 1;
    // Room for a cubic, the longest segment: its kind and three points. The start point is not
    // stored; it is the end of the segment before.
    uint32_t words[7];
    words[0] = uint32_t(segment->kind);
    const int32_t xs[3] = { segment->x1, segment->x2, segment->x3 };
    const int32_t ys[3] = { segment->y1, segment->y2, segment->y3 };
    for (int32_t i = 0; i < points; ++i) {
        words[1 + 2 * i] = uint32_t(xs[i]);
        words[2 + 2 * i] = uint32_t(ys[i]);
        // A move draws nothing, so a move with no segment after it does not stretch the control
        // box.
        if (segment->kind != OutlineMove)
            outlineSinkWiden(sink, xs[i], ys[i]);
    }
    const int32_t count = 1 + 2 * points;
    // Once one segment has overflowed, every later one follows it, so the
    // words stay in order.
    if (!builder->overflowed && builder->cursor && builder->cursor + 28 < builder->end) {
        std::memcpy(builder->cursor, words, size_t(count) * 4);
        builder->cursor += count * 4;
    } else {
        builder->overflowed = 1;
        for (int32_t i = 0; i < count; ++i)
            if (!fontArrayAppend(&builder->overflow, &words[i]))
                return;
    }
    GlyphOutline* outline = builder->outline;
    switch (segment->kind) {
    case OutlineMove:
        outline->moveCount += 1;
        break;
    case OutlineLine:
        outline->lineCount += 1;
        break;
    case OutlineQuad:
        outline->quadCount += 1;
        break;
    default:
        outline->cubicCount += 1;
        break;
    }
}

// Must get the outline that begin was given, since the inline words are counted in its buffer.
// That buffer must be null or belong to outputAllocator, which may move it; begin has to run again
// before more segments are stored.
void outlineBuilderFinish(OutlineBuilder* builder, FontAllocator* outputAllocator, GlyphOutline* outline)
{
    const uint64_t inlineWords = uint64_t(builder->cursor - builder->bufferStart) / 4;
    const uint64_t extra = fontArrayCount(&builder->overflow);
    if (extra) {
        // The limit below is the largest multiple of 4 that fits 32 bits.
        const uint64_t bytes = (inlineWords + extra) * 4;
        void* grown = outputAllocator && bytes <= 0xFFFFFFFCu
            ? outputAllocator->realloc(outputAllocator, outline->words, size_t(bytes))
            : nullptr;
        if (!grown) {
            // The word count stays at the 0 that begin set, so a partial outline is not passed off
            // as a whole one.
            failOutline(builder->sink.status, FontErrorOutputFull, __LINE__);
            return;
        }
        outline->words = static_cast<uint32_t*>(grown);
        outline->capacity = bytes;
        std::memcpy(outline->words + inlineWords, builder->overflow.data, size_t(extra) * 4);
    }
    outline->wordCount = uint32_t(inlineWords + extra);
}

OutlineSegment quadToCubic(const OutlineSegment& quad)
{
    // The divisor 3.0 in 16.16 fixed point. For a quadratic 0, 3, 6 the controls become 3 - 1 = 2
    // and 3 + 1 = 4.
    const int32_t third = 0x10000 * 3;
    OutlineSegment cubic = quad;
    cubic.kind = OutlineCubic;
    cubic.x1 = quad.x1 + fixDiv(quad.x0 - quad.x1, third);
    cubic.y1 = quad.y1 + fixDiv(quad.y0 - quad.y1, third);
    cubic.x2 = quad.x1 + fixDiv(quad.x2 - quad.x1, third);
    cubic.y2 = quad.y1 + fixDiv(quad.y2 - quad.y1, third);
    cubic.x3 = quad.x2;
    cubic.y3 = quad.y2;
    return cubic;
}

void outlineQuadAsCubic(OutlineSink* sink, const OutlineSegment* segment)
{
    const OutlineSegment cubic = quadToCubic(*segment);
    outlineStoreSegment(sink, &cubic);
}

void outlineQuadAsLines(OutlineSink* sink, const OutlineSegment* segment)
{
    const OutlineSegment cubic = quadToCubic(*segment);
    outlineCubicAsLines(sink, &cubic);
}

void outlineCubicAsLines(OutlineSink* sink, const OutlineSegment* segment)
{
    if (!flattenCubic(sink, *segment, 0))
        failOutline(sink->status, FontErrorOutline, __LINE__);
}

// Measures how far the cubic is from a quadratic by its third difference, taking the larger axis
// rounded up to whole pixels. Cutting the curve into n pieces divides that difference by n^3, and
// from 2 to 14 the limits are 10 n^3. Controls 0, 0, 100, 100 in pixels give 200, which is above
// 80 but within 270, so 3 quadratics.
int32_t cubicQuadCount(const OutlineSegment& c)
{
    static const int64_t limits[15]
        = { 1, 80, 270, 640, 1250, 2160, 3430, 5120, 7290, 10000, 13310, 17280, 21970, 27440, 65535 };
    const int64_t ex = std::llabs(3 * int64_t(c.x1) - 3 * int64_t(c.x2) + c.x3 - c.x0);
    const int64_t ey = std::llabs(3 * int64_t(c.y1) - 3 * int64_t(c.y2) + c.y3 - c.y0);
    const int64_t e = ((ex > ey ? ex : ey) + 0xFFFF) >> 16;
    for (int32_t i = 0; i < 15; ++i)
        if (limits[i] >= e)
            return i + 1;
    // Differences beyond the last limit still use 15 pieces, which also bounds n^3 in
    // outlineCubicAsQuads to 3375.
    return 15;
}

namespace {

// n / d rounded to nearest (d > 0).
int64_t roundedDiv(int64_t n, int64_t d)
{
    // Division truncates toward zero, so a negative n is negated first. Halves go away from zero
    // on both sides: 7 / 2 gives 4 and -7 / 2 gives -4.
    return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
}

} // namespace

void outlineCubicAsQuads(OutlineSink* sink, const OutlineSegment* segment)
{
    const OutlineSegment& c = *segment;
    const int64_t n = cubicQuadCount(c);
    const int64_t n3 = n * n * n;
    // Power-basis coefficients; the curve at i / n is
    // p0 + (d1 i n^2 + d2 i^2 n + d3 i^3) / n^3, its derivative times 1 / n
    // (d1 n^2 + 2 d2 i n + 3 d3 i^2) / n^3; 64 bits hold both exactly.
    struct Axis {
        int64_t p0, d1, d2, d3;
        int64_t at(int64_t i, int64_t n) const { return d1 * i * n * n + d2 * i * i * n + d3 * i * i * i; }
        int64_t slope(int64_t i, int64_t n) const { return d1 * n * n + 2 * d2 * i * n + 3 * d3 * i * i; }
    };
    const Axis ax = { c.x0, 3 * (int64_t(c.x1) - c.x0), 3 * (int64_t(c.x0) - 2 * int64_t(c.x1) + c.x2),
        int64_t(c.x3) - 3 * int64_t(c.x2) + 3 * int64_t(c.x1) - c.x0 };
    const Axis ay = { c.y0, 3 * (int64_t(c.y1) - c.y0), 3 * (int64_t(c.y0) - 2 * int64_t(c.y1) + c.y2),
        int64_t(c.y3) - 3 * int64_t(c.y2) + 3 * int64_t(c.y1) - c.y0 };
    OutlineSegment quad = {};
    quad.kind = OutlineQuad;
    quad.x0 = c.x0;
    quad.y0 = c.y0;
    for (int64_t i = 1; i <= n; ++i) {
        // The control of a quadratic through both ends with the curve's end
        // tangents: the chord's midpoint plus a quarter of the difference of
        // the tangents over the piece.
        const int64_t endX = i == n ? c.x3 : ax.p0 + roundedDiv(ax.at(i, n), n3);
        const int64_t endY = i == n ? c.y3 : ay.p0 + roundedDiv(ay.at(i, n), n3);
        // The midpoint and the tangent term share the denominator 4 n^3, so there is a single
        // rounding. For an axis 0, 2, 2, 0 with n = 1 the slopes are 6 and -6, and the control is
        // (0 + 6 + 6) / 4 = 3.
        const int64_t ctrlX
            = roundedDiv(2 * n3 * (int64_t(quad.x0) + endX) + ax.slope(i - 1, n) - ax.slope(i, n), 4 * n3);
        const int64_t ctrlY
            = roundedDiv(2 * n3 * (int64_t(quad.y0) + endY) + ay.slope(i - 1, n) - ay.slope(i, n), 4 * n3);
        quad.x1 = int32_t(ctrlX);
        quad.y1 = int32_t(ctrlY);
        quad.x2 = int32_t(endX);
        quad.y2 = int32_t(endY);
        sink->quadTo(sink, &quad);
        // The next piece starts from the rounded end just sent, so neighbouring pieces meet
        // exactly.
        quad.x0 = quad.x2;
        quad.y0 = quad.y2;
    }
}

bool flattenCubic(OutlineSink* sink, const OutlineSegment& cubic, int32_t depth)
{
    // Lines go through the sink's own lineTo, so any sink can receive them, not only the builder.
    auto emit = [sink](const OutlineSegment& line) { sink->lineTo(sink, &line); };
    return flattenCubicWith(cubic, depth, emit);
}

// Twice the signed area of the triangle formed with the origin. Summed over a closed contour it
// gives twice the enclosed area, positive when counterclockwise with y up: the square (0,0),
// (2,0), (2,2), (0,2) sums to 0 + 4 + 4 + 0 = 8.
int64_t windingAccumulate(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return int64_t(x0) * y1 - int64_t(x1) * y0;
}

} // namespace fontengine
