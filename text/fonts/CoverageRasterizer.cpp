// text/fonts/CoverageRasterizer.cpp
//
// Each pixel row is cut into slabs at every height where an edge starts,
// ends or crosses another, so that within a slab the edges are straight,
// span it fully and keep their left-to-right order. Walking them in that
// order with the winding number gives the intervals that are inside; the
// area of each interval is added per column as the area right of its left
// edge minus the area right of its right edge. Overlapping contours
// therefore count once, which an accumulation of signed areas would not.
//
// Before any row is drawn every edge is cut into the pieces of its rows,
// each starting at the x where the one below it ended, and filed by row.
// Most of the cost is branches guessed wrong rather than arithmetic, so
// the loops that run per piece or per slab avoid branches on the data.
//
// A row is written whole, but in a wide box only the blocks of columns
// that its lines touched are summed cell by cell; the others take the
// running cover as it stands, a run of one byte. A huge glyph with few
// edges then costs about its bytes, not sixteen times its width per row.
#include "text/fonts/CoverageRasterizer.h"

#include "text/fonts/CubicFlattening.h"
#include "text/fonts/FixedPoint.h"

#include <bit>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fontengine {

namespace {

void failRasterizer(FontStatus* status, FontErrorKind kind, uint32_t location)
{
    fontSetError(status, fontErrorCode(kind, FontModuleRasterizer, location));
}

struct RasterEdge {
    int32_t x0, y0, x1, y1; // y0 < y1
    int32_t winding;
};

// An edge clipped to one row: from (xb, yb) to (xt, yt), yb < yt.
struct RowPiece {
    int64_t slope; // dx / dy with 24 fraction bits: dx << 24 and dy * slope fit in 64 bits
    int32_t xb, yb, yt;
    int32_t winding;
    int32_t slabBottom, slabTop; // x at the slab being walked
};

int32_t pieceX(const RowPiece& p, int32_t y)
{
    return int32_t(p.xb + ((int64_t(y) - p.yb) * p.slope >> 24));
}

// A row's cells hold, per column, the change of coverage from the column
// to its left: a line's area in its column is added there and taken back
// in the next, which also takes its cover. A running sum gives the pixel,
// the cover left of it plus its own area, and one array is half the bytes
// to empty of an area and a cover apiece.
using Cell = int64_t;

[[gnu::always_inline]] inline void addToCells(Cell* cells, int64_t column, int64_t area, int64_t cover)
{
    cells[column] += area;
    cells[column + 1] += cover - area;
}

constexpr int32_t kLimit = 32767 << 16;

int32_t floorPixel(int32_t v)
{
    return v >> 16;
}

int32_t ceilPixel(int32_t v)
{
    return int32_t((int64_t(v) + 0xFFFF) >> 16);
}

bool inRange(int32_t x, int32_t y)
{
    return x > -kLimit && x < kLimit && y > -kLimit && y < kLimit;
}

inline void addEdge(CoverageRasterizer* r, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    outlineSinkWiden(&r->sink, x1, y1);
    outlineSinkWiden(&r->sink, x0, y0);
    if (y0 == y1)
        return;
    FontArray& edges = r->edges;
    if (edges.count == edges.capacity && !fontArrayReserve(&edges, uint64_t(edges.capacity) * 2 + 64))
        return;
    fontArrayItems<RasterEdge>(&edges)[edges.count++]
        = y0 < y1 ? RasterEdge { x0, y0, x1, y1, 1 } : RasterEdge { x1, y1, x0, y0, -1 };
}

void closeContour(CoverageRasterizer* r)
{
    if (r->open && (r->currentX != r->startX || r->currentY != r->startY))
        addEdge(r, r->currentX, r->currentY, r->startX, r->startY);
    r->open = 0;
}

void recordMove(OutlineSink* sink, const OutlineSegment* segment)
{
    auto* r = reinterpret_cast<CoverageRasterizer*>(sink);
    if (!inRange(segment->x1, segment->y1)) {
        failRasterizer(sink->status, FontErrorOutOfRange, __LINE__);
        return;
    }
    closeContour(r);
    r->startX = r->currentX = segment->x1;
    r->startY = r->currentY = segment->y1;
    r->open = 1;
}

[[gnu::always_inline]] inline void lineTo(CoverageRasterizer* r, int32_t x, int32_t y)
{
    if (!inRange(x, y)) {
        failRasterizer(r->sink.status, FontErrorOutOfRange, __LINE__);
        return;
    }
    if (!r->open) {
        // A line without a move starts its contour where the pen is.
        r->startX = r->currentX;
        r->startY = r->currentY;
        r->open = 1;
    }
    addEdge(r, r->currentX, r->currentY, x, y);
    r->currentX = x;
    r->currentY = y;
}

void recordLine(OutlineSink* sink, const OutlineSegment* segment)
{
    lineTo(reinterpret_cast<CoverageRasterizer*>(sink), segment->x1, segment->y1);
}

void flattenInto(OutlineSink* sink, const OutlineSegment& cubic)
{
    auto* r = reinterpret_cast<CoverageRasterizer*>(sink);
    OutlineSegment c = cubic;
    c.x0 = r->currentX;
    c.y0 = r->currentY;
    // The lines go straight to the edges, as recordLine would take them.
    auto emit = [r](const OutlineSegment& line) { lineTo(r, line.x1, line.y1); };
    if (!flattenCubicWith(c, 0, emit))
        failRasterizer(sink->status, FontErrorOutline, __LINE__);
}

void recordQuad(OutlineSink* sink, const OutlineSegment* segment)
{
    auto* r = reinterpret_cast<CoverageRasterizer*>(sink);
    OutlineSegment q = *segment;
    q.x0 = r->currentX;
    q.y0 = r->currentY;
    flattenInto(sink, quadToCubic(q));
}

void recordCubic(OutlineSink* sink, const OutlineSegment* segment)
{
    flattenInto(sink, *segment);
}

// Boxes wider than this mark the blocks of columns their lines touch.
constexpr int32_t kWideColumns = 512;
constexpr int32_t kBlockShift = 6; // 64 columns a block

inline void markColumns(uint64_t* marks, int64_t first, int64_t last)
{
    for (int64_t block = first >> kBlockShift; block <= last >> kBlockShift; ++block)
        marks[block >> 6] |= uint64_t(1) << (block & 63);
}

// The filing's two divisions a piece and the walk across columns are
// bound by the divider's throughput. Doubles divide faster, and while the
// dividend is an integer of magnitude below 2^53 the quotient truncates
// towards zero to the integer one: rounded to nearest, its error is less
// than its distance from any integer it is not.
template <bool Doubles> [[gnu::always_inline]] inline int64_t truncatedQuotient(int64_t a, int64_t b)
{
    if constexpr (Doubles)
        return int64_t(double(a) / double(b));
    else
        return a / b;
}

// Adds sign times the area right of the line from (xb, s0) to (xt, s1)
// within each column of the row; columns are relative to the box's left.
void addLineAcross(Cell* cells, int32_t columns, int64_t xa, int64_t xz, int32_t height, int32_t sign)
{
    const int64_t column = xa >> 16, boundary = (column + 1) << 16;
    if (xa >= 0 && xz <= boundary + 65536 && column + 1 < columns) {
        // Most lines that leave their column end in the next: the walk
        // below in two steps, without its loop.
        const int64_t part = truncatedQuotient<true>((boundary - xa) * height, xz - xa);
        const int64_t rest = height - part;
        addToCells(cells, column, sign * (part * (boundary - ((xa + boundary) >> 1)) >> 16), sign * part);
        addToCells(cells, column + 1, sign * (rest * (boundary + 65536 - ((boundary + xz) >> 1)) >> 16),
            sign * rest);
        return;
    }
    // Walk from the left end so column boundaries come in order.
    int64_t x = xa;
    int64_t done = 0; // height used so far
    while (true) {
        int64_t column = x >> 16;
        const int64_t boundary = (column + 1) << 16;
        int64_t nextX = xz < boundary ? xz : boundary;
        // The dividend is below 2^49: a span under 2^33 times a height of
        // at most 2^16.
        int64_t part = xz == xa
            ? height
            : (nextX == xz ? height - done : truncatedQuotient<true>((nextX - xa) * height, xz - xa) - done);
        if (part < 0)
            part = 0;
        const int64_t mean = (x + nextX) / 2;
        if (column < 0) {
            cells[0] += sign * part; // left of the box: only its cover matters
        } else if (column < columns) {
            addToCells(cells, column, sign * (part * (boundary - mean) >> 16), sign * part);
        }
        done += part;
        if (nextX >= xz)
            break;
        x = nextX;
    }
}

// Most lines of a thin slab stay inside one column of the box: one cell
// takes the area and the next the cover, as the walk above would.
template <bool Wide>
inline void addLine(Cell* cells, uint64_t* marks, int32_t columns, int32_t originX, int32_t xb, int32_t xt,
    int32_t height, int32_t sign)
{
    const int64_t xa = int64_t(xb < xt ? xb : xt) - originX, xz = int64_t(xb < xt ? xt : xb) - originX;
    // On or beyond the right of the box (a hinted stem's right edge often
    // is): no column to the right takes area or cover.
    if (xa >= int64_t(columns) << 16)
        return;
    const int64_t column = xa >> 16;
    const int64_t boundary = (column + 1) << 16;
    if (xz > boundary || uint64_t(column) >= uint64_t(columns)) [[unlikely]] {
        if constexpr (Wide) {
            // The cells touched lie between the ends' columns and one
            // beyond; a column left of the box gives its cover to the first.
            const int64_t last = (xz >> 16) + 1;
            markColumns(marks, xa < 0 ? 0 : xa >> 16, last < 0 ? 0 : (last < columns ? last : columns));
        }
        addLineAcross(cells, columns, xa, xz, height, sign);
        return;
    }
    if constexpr (Wide)
        markColumns(marks, column, column + 1);
    // xa is not negative here, so halving by a shift rounds as the walk's
    // division does.
    addToCells(cells, column, sign * (height * (boundary - ((xa + xz) >> 1)) >> 16), sign * height);
}

} // namespace

void rasterizerInit(CoverageRasterizer* r, FontAllocator* allocator, FontStatus* status)
{
    std::memset(r, 0, sizeof(*r));
    r->sink.moveTo = recordMove;
    r->sink.lineTo = recordLine;
    r->sink.quadTo = recordQuad;
    r->sink.cubicTo = recordCubic;
    r->sink.allocator = allocator;
    r->sink.status = status;
    fontArrayInit(&r->edges, allocator, status, sizeof(RasterEdge));
    fontArrayInit(&r->rowStart, allocator, status, sizeof(uint32_t));
    fontArrayInit(&r->rowPieces, allocator, status, sizeof(RowPiece));
    fontArrayInit(&r->keys, allocator, status, sizeof(uint64_t));
    fontArrayInit(&r->pieces, allocator, status, sizeof(RowPiece));
    fontArrayInit(&r->order, allocator, status, sizeof(RowPiece));
    fontArrayInit(&r->cells, allocator, status, sizeof(Cell));
    fontArrayInit(&r->scratch, allocator, status, 1);
}

void rasterizerReset(CoverageRasterizer* r)
{
    fontArrayClear(&r->edges);
    fontArrayClear(&r->rowStart);
    fontArrayClear(&r->rowPieces);
    r->sink.xMin = r->sink.yMin = 0x7FFFFFFF;
    r->sink.xMax = r->sink.yMax = int32_t(0x80000000);
    r->sink.area = 0;
    r->xMin = r->yMin = r->xMax = r->yMax = 0;
    r->currentX = r->currentY = r->startX = r->startY = 0;
    r->open = 0;
}

void rasterizerFinish(CoverageRasterizer* r)
{
    closeContour(r);
    r->xMin = r->yMin = r->xMax = r->yMax = 0;
    const OutlineSink& s = r->sink;
    if (fontFailed(s.status) || s.xMax < s.xMin || s.yMax < s.yMin)
        return;
    r->xMin = floorPixel(s.xMin);
    r->yMin = floorPixel(s.yMin);
    r->xMax = ceilPixel(s.xMax);
    r->yMax = ceilPixel(s.yMax);
    // A degenerate box (a glyph of horizontal lines only) still has no ink.
    if (r->xMax == r->xMin || r->yMax == r->yMin)
        r->xMin = r->yMin = r->xMax = r->yMax = 0;
}

void rasterizerAdjustForLcd(CoverageRasterizer* r, int32_t mode, int32_t flags, int32_t* xMin, int32_t* yMin,
    int32_t* xMax, int32_t* yMax)
{
    if (mode == RenderLcd && r->xMax > r->xMin && r->yMax > r->yMin) {
        const int32_t d = flags & 8 ? 1 : 2;
        r->xMin = floorToMultipleOf3(r->xMin - d);
        r->xMax = ceilToMultipleOf3(r->xMax + d);
    }
    *xMin = r->xMin;
    *yMin = r->yMin;
    *xMax = r->xMax;
    *yMax = r->yMax;
}

uint64_t rasterizerBufferSize(CoverageRasterizer* r)
{
    if (fontFailed(r->sink.status))
        return 0;
    return uint64_t(int64_t(r->yMax) - r->yMin) * uint64_t(int64_t(r->xMax) - r->xMin);
}

namespace {

// Files the pieces of one edge, walked upwards from the x where the one
// below ended.
template <bool Doubles>
[[gnu::always_inline]] inline void cutEdge(
    const RasterEdge& e, int32_t yMin, RowPiece* pieces, uint32_t* start)
{
    const int32_t first = floorPixel(e.y0) - yMin;
    const int32_t last = ceilPixel(e.y1) - yMin;
    const int64_t edgeDx = int64_t(e.x1) - e.x0, edgeDy = int64_t(e.y1) - e.y0;
    int32_t xb = e.x0;
    for (int32_t row = first; row < last; ++row) {
        const int32_t rowBottom = (row + yMin) * 65536, rowTop = rowBottom + 65536;
        RowPiece p;
        p.yb = e.y0 > rowBottom ? e.y0 : rowBottom;
        p.yt = e.y1 < rowTop ? e.y1 : rowTop;
        p.xb = xb;
        // The edge's x at the piece's top, truncated towards zero.
        const int32_t xt
            = int32_t(e.x0 + truncatedQuotient<Doubles>(edgeDx * (int64_t(p.yt) - e.y0), edgeDy));
        xb = xt;
        p.winding = e.winding;
        const int64_t dx = int64_t(xt) - p.xb;
        const int32_t dy = p.yt - p.yb;
        p.slope = truncatedQuotient<Doubles>(dx * (int64_t(1) << 24), dy);
        p.slabBottom = p.slabTop = p.xb;
        pieces[start[row]++] = p;
    }
}

// Cuts every edge into the pieces of the rows it crosses and files them by
// row. An edge is walked upwards, so each piece starts at the x where the
// one below it ended. A piece's top x and slope are divided out even where
// the edge's end or a whole row's height would give them without: the
// numbers are the same, and the divisions cost less than the branch.
bool bucketPieces(CoverageRasterizer* r, uint32_t* busiest)
{
    const uint32_t rows = uint32_t(r->yMax - r->yMin);
    // One more entry than the offsets need: each edge adds one where its
    // rows begin and takes it back past where they end, and the running sum
    // is the row's count.
    if (!fontArraySetCount(&r->rowStart, uint64_t(rows) + 2))
        return false;
    uint32_t* start = fontArrayItems<uint32_t>(&r->rowStart);
    std::memset(start, 0, (size_t(rows) + 2) * 4);
    const RasterEdge* edges = fontArrayItems<RasterEdge>(&r->edges);
    const uint32_t count = fontArrayCount(&r->edges);
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t first = floorPixel(edges[i].y0) - r->yMin;
        const int32_t last = ceilPixel(edges[i].y1) - r->yMin;
        start[first + 1] += 1;
        start[last + 1] -= 1;
        total += uint64_t(last - first);
    }
    uint32_t most = 0, covering = 0;
    for (uint32_t row = 0; row < rows; ++row) {
        covering += start[row + 1];
        most = covering > most ? covering : most;
        start[row + 1] = start[row] + covering;
    }
    *busiest = most;
    if (!fontArraySetCount(&r->rowPieces, total))
        return false;
    // Fill in place; start[row] runs ahead and is put back afterwards.
    RowPiece* pieces = fontArrayItems<RowPiece>(&r->rowPieces);
    for (uint32_t i = 0; i < count; ++i) {
        const RasterEdge& e = edges[i];
        const int64_t dx = int64_t(e.x1) - e.x0, dy = int64_t(e.y1) - e.y0;
        // A short edge keeps every dividend below 2^53: |dx| (y - y0) under
        // 2^26 times 2^27, and a piece's dx << 24 under 2^51.
        if (dx > -(int64_t(1) << 26) && dx < int64_t(1) << 26 && dy < int64_t(1) << 27)
            cutEdge<true>(e, r->yMin, pieces, start);
        else
            cutEdge<false>(e, r->yMin, pieces, start);
    }
    for (uint32_t row = rows; row > 0; --row)
        start[row] = start[row - 1];
    start[0] = 0;
    return true;
}

// Puts a row's pieces in the order they start, those that start together
// from the left, ties in the order they were filed.
[[gnu::always_inline]] inline void sortPieces(
    CoverageRasterizer* r, const RowPiece* filed, uint32_t n, int32_t rowBottom, RowPiece* sorted)
{
    if (n > 0xFFFF) [[unlikely]] {
        for (uint32_t i = 0; i < n; ++i) {
            const RowPiece& p = filed[i];
            uint32_t j = i;
            for (;
                 j > 0 && (sorted[j - 1].yb > p.yb || (sorted[j - 1].yb == p.yb && sorted[j - 1].xb > p.xb));
                 --j)
                sorted[j] = sorted[j - 1];
            sorted[j] = p;
        }
        return;
    }
    // One 64-bit key a piece: its start within the row (16 bits, as it
    // starts below the row's top), its x with the sign bit flipped, then
    // its index, which keeps ties in filing order. The keys differ, so
    // each piece's place is the number of keys below its own: counted
    // without a branch, which a row's few pieces make cheaper than a sort
    // that guesses at every step.
#if defined(__SSE2__)
    if (n <= 24) {
        // The same keys with five bits of index fit the 53 bits of a
        // double, whose comparisons take two keys a step; the place past
        // an odd count holds a key above them all.
        alignas(16) double wide[24];
        for (uint32_t i = 0; i < n; ++i)
            wide[i] = double(int64_t(uint64_t(uint32_t(filed[i].yb - rowBottom)) << 37
                | uint64_t(uint32_t(filed[i].xb) ^ 0x80000000u) << 5 | i));
        if (n & 1)
            wide[n] = 0x1p60;
        for (uint32_t i = 0; i < n; ++i) {
            const __m128d key = _mm_set1_pd(wide[i]);
            __m128i below = _mm_setzero_si128();
            for (uint32_t j = 0; j < n; j += 2)
                below = _mm_sub_epi64(below, _mm_castpd_si128(_mm_cmplt_pd(_mm_load_pd(wide + j), key)));
            sorted[_mm_cvtsi128_si32(below) + _mm_cvtsi128_si32(_mm_shuffle_epi32(below, 0xEE))] = filed[i];
        }
        return;
    }
#endif
    uint64_t* keys = fontArrayItems<uint64_t>(&r->keys);
    for (uint32_t i = 0; i < n; ++i)
        keys[i] = uint64_t(uint32_t(filed[i].yb - rowBottom)) << 48
            | uint64_t(uint32_t(filed[i].xb) ^ 0x80000000u) << 16 | i;
    if (n <= 24) {
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t below = 0;
            for (uint32_t j = 0; j < n; ++j)
                below += uint32_t(keys[j] < keys[i]);
            sorted[below] = filed[i];
        }
        return;
    }
    for (uint32_t i = 1; i < n; ++i) {
        const uint64_t key = keys[i];
        uint32_t j = i;
        for (; j > 0 && keys[j - 1] > key; --j)
            keys[j] = keys[j - 1];
        keys[j] = key;
    }
    for (uint32_t i = 0; i < n; ++i)
        sorted[i] = filed[keys[i] & 0xFFFF];
}

// Adds (direction 1) or takes back (-1) the areas of one slab's pieces in
// their order.
template <bool Wide>
void walkSlab(const RowPiece* order, uint32_t active, Cell* cells, uint64_t* marks, int32_t columns,
    int32_t originX, int32_t height, int32_t direction)
{
    int32_t winding = 0;
    for (uint32_t i = 0; i < active; ++i) {
        const RowPiece& p = order[i];
        const int32_t sign = int32_t(winding == 0);
        winding += p.winding;
        if (sign != int32_t(winding == 0))
            addLine<Wide>(cells, marks, columns, originX, p.slabBottom, p.slabTop, height,
                direction * (sign - int32_t(winding == 0)));
    }
}

uint8_t coverageByte(int64_t a)
{
    a = a < 0 ? 0 : (a > 65536 ? 65536 : a);
    return uint8_t((a - (a >> 8) + 128) >> 8);
}

// Sums the marked blocks' cells into bytes, emptying them (and their marks)
// for the next row; every other column has the cover left of it.
void writeWideRow(Cell* cells, uint64_t* marks, int32_t columns, uint8_t* out)
{
    constexpr int32_t kBlock = 1 << kBlockShift;
    int64_t cover = 0;
    for (int32_t block = 0; block * kBlock < columns; ++block) {
        const int32_t x0 = block * kBlock, x1 = x0 + kBlock < columns ? x0 + kBlock : columns;
        uint64_t& word = marks[block >> 6];
        if (!(word >> (block & 63) & 1)) {
            std::memset(out + x0, coverageByte(cover), size_t(x1 - x0));
            continue;
        }
        word &= ~(uint64_t(1) << (block & 63));
        for (int32_t x = x0; x < x1; ++x) {
            cover += cells[x];
            out[x] = coverageByte(cover);
            cells[x] = 0;
        }
    }
    // The cell past the last column takes cover that nothing reads.
    cells[columns] = 0;
    marks[columns >> kBlockShift >> 6] &= ~(uint64_t(1) << (columns >> kBlockShift & 63));
}

template <bool Wide> void renderRow(CoverageRasterizer* r, int32_t row, uint8_t* out)
{
    const int32_t columns = r->xMax - r->xMin;
    const uint32_t* start = fontArrayItems<uint32_t>(&r->rowStart);
    const uint32_t first = start[row - r->yMin], n = start[row - r->yMin + 1] - first;
    if (n == 0) {
        std::memset(out, 0, size_t(columns));
        return;
    }
    const int32_t rowBottom = row * 65536, rowTop = rowBottom + 65536;
    RowPiece* pieces = fontArrayItems<RowPiece>(&r->pieces);
    sortPieces(r, fontArrayItems<RowPiece>(&r->rowPieces) + first, n, rowBottom, pieces);
    Cell* cells = fontArrayItems<Cell>(&r->cells);
    uint64_t* marks = Wide ? reinterpret_cast<uint64_t*>(r->scratch.data) : nullptr;
    // A wide box's cells are emptied as they are read.
    if constexpr (!Wide)
        std::memset(cells, 0, (size_t(columns) + 1) * sizeof(Cell));
    // The active pieces in x order; the order of one slab is nearly that
    // of the next, so sorting them again costs little.
    RowPiece* order = fontArrayItems<RowPiece>(&r->order);
    const int32_t originX = r->xMin * 65536;
    uint32_t active = 0, next = 0;
    int32_t s0 = n ? pieces[0].yb : rowTop;
    int32_t ends = s0; // the lowest top of the active pieces
    while (true) {
        if (s0 == ends) {
            // A piece that starts where another ends takes its place, which
            // is most often its place in x too.
            // Which pieces end here follows no pattern a guess could learn,
            // so each place is filled without a branch: a copy is made even
            // of a piece that is dropped (kept never passes i, so it lands on
            // a place already read).
            uint32_t kept = 0;
            ends = rowTop;
            for (uint32_t i = 0; i < active; ++i) {
                const bool goesOn = order[i].yt > s0;
                const bool startsHere = !goesOn && next < n && pieces[next].yb <= s0;
                const RowPiece& from = goesOn ? order[i] : pieces[next < n ? next : 0];
                const int32_t top = from.yt;
                order[kept] = from;
                const bool filled = goesOn | startsHere;
                ends = filled && top < ends ? top : ends;
                next += uint32_t(startsHere);
                kept += uint32_t(filled);
            }
            active = kept;
        }
        for (; next < n && pieces[next].yb <= s0; ++next) {
            ends = pieces[next].yt < ends ? pieces[next].yt : ends;
            order[active++] = pieces[next];
        }
        if (active == 0) {
            if (next == n)
                break;
            s0 = ends = pieces[next].yb;
            continue;
        }
        // The slab ends where a piece starts or ends.
        const int32_t s1 = next < n && pieces[next].yb < ends ? pieces[next].yb : ends;
        // Most slabs keep the order of the one below and cross nothing, so
        // each is walked as its x are found; when it turns out otherwise,
        // the walk is taken back (the sums are exact) and done again after
        // sorting and cutting.
        //
        // The walk goes left to right with the winding number: each
        // interval inside adds the area right of its left edge and takes
        // away the area right of its right edge. Every interval closes, as
        // the windings of a slab's pieces sum to zero.
        bool unsorted = false, crossed = false;
        int32_t lastBottom = INT32_MIN, lastTop = INT32_MIN;
        int32_t winding = 0;
        for (uint32_t i = 0; i < active; ++i) {
            RowPiece& p = order[i];
            // The bottom of this slab is the top of the one below.
            const int32_t bottom = p.slabTop, top = pieceX(p, s1);
            p.slabBottom = bottom;
            p.slabTop = top;
            unsorted |= (lastBottom > bottom) | ((lastBottom == bottom) & (lastTop > top));
            crossed |= lastTop > top;
            lastBottom = bottom;
            lastTop = top;
            const int32_t sign = int32_t(winding == 0);
            winding += p.winding;
            if (sign != int32_t(winding == 0))
                addLine<Wide>(
                    cells, marks, columns, originX, bottom, top, s1 - s0, sign - int32_t(winding == 0));
        }
        if (!(unsorted | crossed)) {
            s0 = s1;
            continue;
        }
        walkSlab<Wide>(order, active, cells, marks, columns, originX, s1 - s0, -1);
        if (unsorted) {
            // Insertion by x at the bottom, ties by x at the top.
            for (uint32_t i = 1; i < active; ++i) {
                const RowPiece p = order[i];
                uint32_t j = i;
                for (; j > 0
                     && (order[j - 1].slabBottom > p.slabBottom
                         || (order[j - 1].slabBottom == p.slabBottom && order[j - 1].slabTop > p.slabTop));
                     --j)
                    order[j] = order[j - 1];
                order[j] = p;
            }
        }
        // Two neighbours that swap places cross inside the slab: cut it at
        // the lowest crossing and walk the part below first.
        int32_t cut = s1;
        for (uint32_t i = 0; i + 1 < active; ++i) {
            const RowPiece& a = order[i];
            const RowPiece& b = order[i + 1];
            if (a.slabTop <= b.slabTop)
                continue;
            const int64_t below = int64_t(b.slabBottom) - a.slabBottom; // >= 0
            const int64_t above = int64_t(a.slabTop) - b.slabTop; // > 0
            int64_t y = s0 + (int64_t(s1) - s0) * below / (below + above);
            if (y <= s0)
                y = s0 + 1;
            if (y < cut)
                cut = int32_t(y);
        }
        if (cut < s1) {
            for (uint32_t i = 0; i < active; ++i)
                order[i].slabTop = pieceX(order[i], cut);
        }
        walkSlab<Wide>(order, active, cells, marks, columns, originX, cut - s0, 1);
        s0 = cut;
    }
    if constexpr (Wide) {
        writeWideRow(cells, marks, columns, out);
        return;
    }
    int64_t cover = 0;
    for (int32_t x = 0; x < columns; ++x) {
        cover += cells[x];
        int64_t a = cover < 0 ? 0 : (cover > 65536 ? 65536 : cover);
        out[x] = uint8_t((a - (a >> 8) + 128) >> 8);
    }
}

// Kept out of line, so that the narrow rows, nearly all of them, are
// inlined as they were alone.
[[gnu::noinline]] void renderWideRows(CoverageRasterizer* r, GlyphBitmap* bitmap)
{
    const int32_t columns = r->xMax - r->xMin;
    // Emptied once here; the rows leave them empty.
    const uint64_t words = (uint64_t(columns >> kBlockShift) >> 6) + 1;
    if (!fontArrayReserve(&r->scratch, words * sizeof(uint64_t)))
        return;
    std::memset(r->scratch.data, 0, size_t(words) * sizeof(uint64_t));
    std::memset(r->cells.data, 0, (size_t(columns) + 1) * sizeof(Cell));
    for (int32_t row = r->yMin; row < r->yMax; ++row) {
        if (fontFailed(r->sink.status))
            return;
        renderRow<true>(r, row, bitmap->pixels + uint64_t(row - r->yMin) * uint64_t(columns));
    }
}

} // namespace

void rasterizerRender(CoverageRasterizer* r, GlyphBitmap* bitmap)
{
    const uint64_t size = rasterizerBufferSize(r);
    if (fontFailed(r->sink.status))
        return;
    if (size == 0)
        return;
    if (!bitmap->pixels || bitmap->capacity < size) {
        failRasterizer(r->sink.status, FontErrorOutline, __LINE__);
        return;
    }
    uint32_t busiest = 0;
    if (!bucketPieces(r, &busiest))
        return;
    // Room for the busiest row, made once for the glyph.
    if (!fontArrayReserve(&r->pieces, busiest) || !fontArrayReserve(&r->order, busiest)
        || !fontArrayReserve(&r->keys, busiest)
        || !fontArrayReserve(&r->cells, uint64_t(r->xMax - r->xMin) + 1))
        return;
    const int32_t columns = r->xMax - r->xMin;
    if (columns > kWideColumns) [[unlikely]] {
        renderWideRows(r, bitmap);
        return;
    }
    for (int32_t row = r->yMin; row < r->yMax; ++row) {
        if (fontFailed(r->sink.status))
            return;
        renderRow<false>(r, row, bitmap->pixels + uint64_t(row - r->yMin) * uint64_t(columns));
    }
}

namespace {

// Filters each row of subpixels through taps (weights over the
// neighbours -2..2), rounding by bias, over divisor.
void lcdFilter(
    CoverageRasterizer* r, GlyphBitmap* bitmap, const int32_t (&taps)[5], int32_t bias, int32_t divisor)
{
    const int32_t width = bitmap->width;
    if (width <= 0 || bitmap->height <= 0 || !fontArrayReserve(&r->scratch, uint64_t(width)))
        return;
    uint8_t* copy = r->scratch.data;
    for (int32_t y = 0; y < bitmap->height; ++y) {
        uint8_t* row = bitmap->pixels + int64_t(y) * bitmap->pitch;
        std::memcpy(copy, row, size_t(width));
        for (int32_t j = 0; j < width; ++j) {
            int32_t sum = bias;
            for (int32_t t = -2; t <= 2; ++t)
                if (j + t >= 0 && j + t < width)
                    sum += taps[t + 2] * copy[j + t];
            row[j] = uint8_t(sum / divisor);
        }
    }
}

} // namespace

void lcdFilterNormal(CoverageRasterizer* r, GlyphBitmap* bitmap)
{
    lcdFilter(r, bitmap, { 1, 11, 12, 11, 1 }, 18, 36);
}

void lcdFilterLight(CoverageRasterizer* r, GlyphBitmap* bitmap)
{
    lcdFilter(r, bitmap, { 0, 2, 2, 2, 0 }, 3, 6);
}

void monoPack(int32_t threshold, GlyphBitmap* bitmap)
{
    const int32_t pitch = (bitmap->pitch + 7) / 8;
    for (int32_t y = 0; y < bitmap->height; ++y) {
        const uint8_t* in = bitmap->pixels + int64_t(y) * bitmap->pitch;
        uint8_t* out = bitmap->pixels + int64_t(y) * pitch;
        // Whole bytes first, eight pixels at once: a row of a huge glyph is
        // long. Each byte is made from its pixels before it is stored, and
        // it lands at or before them.
        int32_t k = 0;
        if (bitmap->width / 8 <= pitch && threshold >= 0 && threshold <= 128
            && std::endian::native == std::endian::little) {
            constexpr uint64_t kLanes = 0x0101010101010101u;
            for (; k < bitmap->width / 8; ++k) {
                uint64_t v;
                std::memcpy(&v, in + 8 * k, 8);
                // A lane's top bit is set when its low seven bits plus
                // 128 - threshold reach 128 (no carry leaves a lane) or
                // the pixel's own top bit is.
                const uint64_t x = (v & 0x7F * kLanes) + uint64_t(128 - threshold) * kLanes;
                const uint64_t set = ((x | v) >> 7) & kLanes;
                // Gathers lane j's bit into bit 7 - j of the top byte.
                out[k] = uint8_t((set * 0x8040201008040201u) >> 56);
            }
        }
        for (; k < pitch; ++k) {
            uint8_t byte = 0;
            for (int32_t j = 8 * k; j < 8 * k + 8 && j < bitmap->width; ++j)
                if (in[j] >= threshold)
                    byte |= uint8_t(0x80 >> (j % 8));
            out[k] = byte;
        }
    }
    bitmap->pitch = pitch;
}

void rasterizerFree(CoverageRasterizer* r)
{
    fontArrayFree(&r->edges);
    fontArrayFree(&r->rowStart);
    fontArrayFree(&r->rowPieces);
    fontArrayFree(&r->keys);
    fontArrayFree(&r->pieces);
    fontArrayFree(&r->order);
    fontArrayFree(&r->cells);
    fontArrayFree(&r->scratch);
}

} // namespace fontengine
