// text/classic/GlyphCoverage.cpp
#include "text/classic/GlyphCoverage.h"

#include "runtime/gc/FatalErrors.h"
#include "text/classic/DistanceOutline.h"
#include "text/classic/GlyphPlacement.h"
#include "text/classic/StemAlignment.h"
#include "text/classic/base/CoverageBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

// Beyond this many pieces a curve is far larger than any bitmap the
// renderer makes (1023 pixels a side); more would only cost time.
constexpr uint32_t kMostPieces = 1024;

// The distance of a sample no line comes near (outside until the winding
// turns it).
constexpr float kFar = -1000.0f;

struct DistanceGrid {
    int32_t width, height;
    float* samples; // width x height, rows upwards
    size_t size() const { return size_t(width) * size_t(height); }
    float& at(int32_t x, int32_t y) { return samples[size_t(y) * size_t(width) + size_t(x)]; }
};

// The integer range [first, last] of v within [lo, hi], clipped to
// [0, count - 1]; empty when first > last. Past the first test lo lies at
// most count - 1 and hi at least 0, so within the clip both round through
// a conversion, which is the ceiling and floor they had there.
inline void sampleRange(double lo, double hi, int32_t count, int32_t* first, int32_t* last)
{
    *first = 1;
    *last = 0;
    if (!(lo <= hi) || hi < 0 || lo > double(count - 1))
        return;
    int32_t up = 0;
    if (lo > 0) {
        up = int32_t(lo);
        up += double(up) < lo;
    }
    *first = up;
    *last = hi < double(count - 1) ? int32_t(hi) : count - 1;
}

// The values of x (for a sample row at y) with a <= (S - P) . u <= b.
// False when no x qualifies.
bool slab(double px, double py, double ux, double uy, double a, double b, double y, double* xLo, double* xHi)
{
    const double along = (y - py) * uy;
    if (std::fabs(ux) < 1e-12) {
        if (along < a || along > b)
            return false;
        *xLo = -HUGE_VAL;
        *xHi = HUGE_VAL;
        return true;
    }
    double x0 = px + (a - along) / ux;
    double x1 = px + (b - along) / ux;
    if (x0 > x1)
        std::swap(x0, x1);
    *xLo = x0;
    *xHi = x1;
    return true;
}

// Samples within w of the line P0-P1, measured across it, take the nearer
// (larger, since negative) of their value and -|distance|; then the square
// around P1.
void accumulateSegmentDistances(DistanceGrid& grid, double x0, double y0, double x1, double y1, double w)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0))
        return;
    const double ux = dx / length;
    const double uy = dy / length;
    const double nx = -uy;
    const double ny = ux;
    const double yMin = std::min(y0, y1) - w;
    const double yMax = std::max(y0, y1) + w;
    int32_t rowFirst, rowLast;
    sampleRange(yMin, yMax, grid.height, &rowFirst, &rowLast);
    for (int32_t j = rowFirst; j <= rowLast; ++j) {
        double aLo, aHi, bLo, bHi;
        if (!slab(x0, y0, ux, uy, 0, length, j, &aLo, &aHi) || !slab(x0, y0, nx, ny, -w, w, j, &bLo, &bHi))
            continue;
        int32_t first, last;
        sampleRange(std::max(aLo, bLo), std::min(aHi, bHi), grid.width, &first, &last);
        for (int32_t i = first; i <= last; ++i) {
            const float v = float(-std::fabs(nx * (i - x0) + ny * (j - y0)));
            float& stored = grid.at(i, j);
            stored = std::max(stored, v);
        }
    }
}

// The square of half-side w around a vertex. Its corners lie farther than
// w: their distance maps to the same coverage as no distance at all (0
// outside, 255 inside, since w bounds both cutoffs), so they are skipped.
void accumulateVertexDistances(DistanceGrid& grid, double x, double y, double w)
{
    int32_t rowFirst, rowLast, first, last;
    sampleRange(y - w, y + w, grid.height, &rowFirst, &rowLast);
    sampleRange(x - w, x + w, grid.width, &first, &last);
    const double reach = w * w;
    for (int32_t j = rowFirst; j <= rowLast; ++j) {
        const double dy = j - y;
        for (int32_t i = first; i <= last; ++i) {
            const double dx = i - x;
            const double squared = dx * dx + dy * dy;
            if (squared > reach)
                continue;
            const float v = float(-std::sqrt(squared));
            float& stored = grid.at(i, j);
            stored = std::max(stored, v);
        }
    }
}

// Nonzero winding per row: each line adds +1 (going down) or -1 at the
// first sample right of its crossing of every sample row. A running sum of
// a row that is not 0 marks a sample inside (its distance turns positive);
// the sums are taken as the coverage is written.
void markInsidePixels(
    const DistanceGrid& grid, const std::vector<ShapeSegment>& lines, std::vector<uint8_t>* sums)
{
    sums->assign(grid.size(), 0);
    uint8_t* winding = sums->data();
    double cx = 0;
    double cy = 0;
    // Within 1e-8 of an integer, moved off it. Below 2^52 the distances to
    // the integers either side are exact; the nearer is the one tested.
    auto offInteger = [](double y) {
        if (!(std::fabs(y) < 4503599627370496.0))
            return std::fabs(y - std::nearbyint(y)) < 1e-8 ? y - 0.001 : y;
        const double part = std::fabs(y - double(int64_t(y)));
        return part < 1e-8 || 1 - part < 1e-8 ? y - 0.001 : y;
    };
    for (const ShapeSegment& seg : lines) {
        if (seg.type == ShapeSegment::kMove) {
            cx = seg.x;
            cy = seg.y;
            continue;
        }
        const double x0 = cx;
        const double y0 = offInteger(cy);
        const double x1 = seg.x;
        const double y1 = offInteger(seg.y);
        cx = seg.x;
        cy = seg.y;
        if (y0 == y1)
            continue;
        const uint8_t step = y1 > y0 ? 1 : 0xFF;
        int32_t first, last;
        // Rows with min < j <= max.
        const double lo = std::min(y0, y1);
        sampleRange(std::floor(lo) + 1, std::max(y0, y1), grid.height, &first, &last);
        for (int32_t j = first; j <= last; ++j) {
            const double xc = x0 + (j - y0) * (x1 - x0) / (y1 - y0);
            if (!(xc == xc) || xc + 1 >= double(grid.width))
                continue;
            // A crossing left of the bitmap counts for its whole row.
            const int32_t column = xc + 1 < 0 ? 0 : int32_t(xc + 1);
            winding[size_t(j) * size_t(grid.width) + size_t(column)] += step;
        }
    }
}

// What one thread's renders reuse, so that a glyph costs no allocations;
// what a very large glyph took is given back after it.
struct CoverageScratch {
    std::vector<float> samples;
    std::vector<uint8_t> winding;
    std::vector<ShapeSegment> lines;

    void trim()
    {
        constexpr size_t kKept = size_t(1) << 18;
        if (samples.capacity() > kKept) {
            std::vector<float>().swap(samples);
            std::vector<uint8_t>().swap(winding);
        }
        if (lines.capacity() > kKept / 16)
            std::vector<ShapeSegment>().swap(lines);
    }
};

thread_local CoverageScratch t_scratch;

// Every sample at v.
void fillSamples(float* samples, size_t count, float v)
{
    size_t i = 0;
#if defined(__x86_64__) || defined(_M_X64)
    const __m128 four = _mm_set1_ps(v);
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(samples + i, four);
#endif
    for (; i < count; ++i)
        samples[i] = v;
}

// One row of one-byte coverage: the winding's running sum from sum on
// turns a sample's distance positive where it is not 0, and the ramp maps
// it. Sixteen samples a step: the sums as a prefix within the step plus
// the last step's, the ramp in four-lane floats with the scalar's
// operations in its order (so the same roundings), the outer cases
// chosen as the scalar's tests choose them; a lane that is not a number
// truncates to the value whose low byte the scalar stores, and the packs
// keep it 0. Returns the samples done and leaves the sum there.
int32_t rampRow(const float* v, const uint8_t* winding, int32_t width, float farValue, float lo, float hi,
    uint8_t* sum, uint8_t* out)
{
    int32_t i = 0;
#if defined(__x86_64__) || defined(_M_X64)
    const __m128 low = _mm_set1_ps(lo);
    const __m128 high = _mm_set1_ps(hi);
    const __m128 span = _mm_set1_ps(hi - lo);
    const __m128 scale = _mm_set1_ps(255.0f);
    const __m128i top = _mm_set1_epi32(255);
    const __m128i sign = _mm_set1_epi32(int32_t(0x80000000u));
    const __m128i zero = _mm_setzero_si128();
    __m128i carry = _mm_set1_epi8(char(*sum));
    const __m128 far = _mm_set1_ps(farValue);
    const __m128i farOutside = _mm_set1_epi8(char(coverageFromDistance(farValue, lo, hi)));
    const __m128i farInside = _mm_set1_epi8(char(coverageFromDistance(-farValue, lo, hi)));
    auto ramp = [&](const float* at, __m128i inside) {
        const __m128 d = _mm_xor_ps(_mm_loadu_ps(at), _mm_castsi128_ps(_mm_and_si128(inside, sign)));
        const __m128i value = _mm_cvttps_epi32(_mm_mul_ps(_mm_div_ps(_mm_sub_ps(d, low), span), scale));
        const __m128i full = _mm_castps_si128(_mm_cmpge_ps(d, high));
        const __m128i chosen = _mm_or_si128(_mm_and_si128(full, top), _mm_andnot_si128(full, value));
        return _mm_andnot_si128(_mm_castps_si128(_mm_cmplt_ps(d, low)), chosen);
    };
    for (; i + 16 <= width; i += 16) {
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(winding + i));
        w = _mm_add_epi8(w, _mm_slli_si128(w, 1));
        w = _mm_add_epi8(w, _mm_slli_si128(w, 2));
        w = _mm_add_epi8(w, _mm_slli_si128(w, 4));
        w = _mm_add_epi8(w, _mm_slli_si128(w, 8));
        w = _mm_add_epi8(w, carry);
        carry = _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_unpackhi_epi8(w, w), 0xff), 0xff);
        const __m128i outside = _mm_cmpeq_epi8(w, zero);
        // Sixteen samples no line came near: each is the far value's
        // coverage inside or outside.
        const __m128 f0 = _mm_cmpeq_ps(_mm_loadu_ps(v + i), far);
        const __m128 f1 = _mm_cmpeq_ps(_mm_loadu_ps(v + i + 4), far);
        const __m128 f2 = _mm_cmpeq_ps(_mm_loadu_ps(v + i + 8), far);
        const __m128 f3 = _mm_cmpeq_ps(_mm_loadu_ps(v + i + 12), far);
        if (_mm_movemask_ps(_mm_and_ps(_mm_and_ps(f0, f1), _mm_and_ps(f2, f3))) == 0xf) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                _mm_or_si128(_mm_and_si128(outside, farOutside), _mm_andnot_si128(outside, farInside)));
            continue;
        }
        const __m128i inside = _mm_xor_si128(outside, _mm_set1_epi8(-1));
        const __m128i lowHalf = _mm_unpacklo_epi8(inside, inside);
        const __m128i highHalf = _mm_unpackhi_epi8(inside, inside);
        const __m128i r0 = ramp(v + i, _mm_unpacklo_epi16(lowHalf, lowHalf));
        const __m128i r1 = ramp(v + i + 4, _mm_unpackhi_epi16(lowHalf, lowHalf));
        const __m128i r2 = ramp(v + i + 8, _mm_unpacklo_epi16(highHalf, highHalf));
        const __m128i r3 = ramp(v + i + 12, _mm_unpackhi_epi16(highHalf, highHalf));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
            _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3)));
    }
    *sum = uint8_t(_mm_cvtsi128_si32(carry));
#endif
    (void)v;
    (void)winding;
    (void)farValue;
    (void)lo;
    (void)hi;
    (void)out;
    return i;
}

} // namespace

uint32_t flattenPieceCount(double deviation)
{
    if (!(deviation < double(kMostPieces) * kMostPieces / 5.0))
        return kMostPieces;
    return std::min(uint32_t(std::sqrt(5.0 * deviation)) + 1, kMostPieces);
}

// flattenPieceCount of the length of (dx, dy) as hypot gives it. Where the
// count's root lies well inside an integer step, the plain root (a few
// units in the last place from hypot's) gives the same count.
uint32_t piecesFor(double dx, double dy)
{
    const double squared = dx * dx + dy * dy;
    if (squared > 1e-200 && squared < 1e10) {
        const double root = std::sqrt(5.0 * std::sqrt(squared));
        const double part = root - double(int64_t(root));
        if (part > 1e-6 && part < 1 - 1e-6)
            return std::min(uint32_t(root) + 1, kMostPieces);
    }
    return flattenPieceCount(std::hypot(dx, dy));
}

bool transformAndFlatten(
    const DistanceOutline& outline, const CoverageTransform& t, std::vector<ShapeSegment>* lines)
{
    const uint32_t count = outline.segmentCount;
    thread_local std::vector<ShapeSegment> t_placed;
    thread_local std::vector<uint32_t> t_pieces;
    std::vector<ShapeSegment>& placed = t_placed;
    placed.assign(outline.segments(), outline.segments() + count);
    for (ShapeSegment& seg : placed) {
        const float u = seg.x;
        const float v = seg.y;
        seg.x = t.a * u + t.b * v + t.tx;
        seg.y = t.c * u + t.d * v + t.ty;
        if (seg.type == ShapeSegment::kQuadratic) {
            const float cu = seg.cx;
            const float cv = seg.cy;
            seg.cx = t.a * cu + t.b * cv + t.tx;
            seg.cy = t.c * cu + t.d * cv + t.ty;
        }
    }
    const bool aligned
        = t.gridFit != 3 || alignGlyphStems(placed.data(), int32_t(placed.size()), t.pixelsPerUnit);
    if (aligned) {
        // The pieces of each curve first, so the list is sized once and
        // written in place.
        std::vector<uint32_t>& pieces = t_pieces;
        pieces.resize(placed.size());
        size_t total = 0;
        float px = 0;
        float py = 0;
        for (size_t k = 0; k < placed.size(); ++k) {
            const ShapeSegment& seg = placed[k];
            uint32_t n = 1;
            if (seg.type == ShapeSegment::kQuadratic) {
                const float mx = (px + seg.x) / 2;
                const float my = (py + seg.y) / 2;
                n = std::max(piecesFor(double(seg.cx - mx), double(seg.cy - my)), 1u);
            }
            pieces[k] = n;
            total += n;
            px = seg.x;
            py = seg.y;
        }
        lines->resize(total);
        ShapeSegment* out = lines->data();
        px = 0;
        py = 0;
        for (size_t k = 0; k < placed.size(); ++k) {
            const ShapeSegment& seg = placed[k];
            if (seg.type != ShapeSegment::kQuadratic) {
                *out++ = ShapeSegment { seg.type == ShapeSegment::kMove ? ShapeSegment::kMove
                                                                        : ShapeSegment::kLine,
                    seg.x, seg.y, 0, 0 };
                px = seg.x;
                py = seg.y;
                continue;
            }
            const float mx = (px + seg.x) / 2;
            const float my = (py + seg.y) / 2;
            const uint32_t n = pieces[k];
            if (n == 2) {
                *out++ = ShapeSegment { ShapeSegment::kLine, (seg.cx + mx) / 2, (seg.cy + my) / 2, 0, 0 };
            } else if (n >= 3) {
                for (uint32_t i = 1; i < n; ++i) {
                    const float s = float(i) / float(n);
                    const float r = 1 - s;
                    *out++
                        = ShapeSegment { ShapeSegment::kLine, r * r * px + 2 * s * r * seg.cx + s * s * seg.x,
                              r * r * py + 2 * s * r * seg.cy + s * s * seg.y, 0, 0 };
                }
            }
            *out++ = ShapeSegment { ShapeSegment::kLine, seg.x, seg.y, 0, 0 };
            px = seg.x;
            py = seg.y;
        }
    }
    // What a very large outline took is given back after it.
    if (placed.capacity() > (size_t(1) << 14)) {
        std::vector<ShapeSegment>().swap(placed);
        std::vector<uint32_t>().swap(t_pieces);
    }
    return aligned;
}

void renderGlyphCoverage(const DistanceOutline* outline, const CoverageTransform& t, CoverageBitmap* bitmap)
{
    // 1. An empty bitmap, or a zero one for a missing or foreign outline
    // (a valid outline writes every pixel at the end).
    if (!bitmap || bitmap->width == 0 || bitmap->height == 0)
        return;
    const size_t bitmapBytes = size_t(bitmap->width) * bitmap->height * bitmap->bytesPerPixel();
    if (!outline || outline->magic != DistanceOutline::kMagic) {
        std::memset(bitmap->pixels, 0, bitmapBytes);
        return;
    }
    // 2. Every sample far outside.
    CoverageScratch& scratch = t_scratch;
    scratch.samples.resize(size_t(bitmap->width) * bitmap->height);
    DistanceGrid grid { bitmap->width, bitmap->height, scratch.samples.data() };
    fillSamples(grid.samples, grid.size(), kFar);
    // 3. The outline in samples.
    std::vector<ShapeSegment>& lines = scratch.lines;
    if (!transformAndFlatten(*outline, t, &lines)) {
        std::memset(bitmap->pixels, 0, bitmapBytes);
        scratch.trim();
        return;
    }
    // 4, 5. Distances inside the band.
    // A band wider than the grid's diagonal covers what the diagonal covers,
    // so absurd cutoffs cost no more than the grid.
    const double diagonal = double(grid.width) + double(grid.height) + 2;
    const double w
        = std::min(double(std::max(std::fabs(t.outsideCutoff), std::fabs(t.insideCutoff))), diagonal);
    if (w > 0) {
        double cx = 0;
        double cy = 0;
        for (const ShapeSegment& seg : lines) {
            if (seg.type == ShapeSegment::kLine) {
                const double dx = seg.x - cx;
                const double dy = seg.y - cy;
                // A line of some length: between finite ends, one not equal
                // to the other; otherwise as the exact length says.
                const bool finite = std::isfinite(dx) && std::isfinite(dy);
                if (finite ? dx != 0 || dy != 0 : std::hypot(dx, dy) > 0) {
                    accumulateSegmentDistances(grid, cx, cy, seg.x, seg.y, w);
                    accumulateVertexDistances(grid, seg.x, seg.y, w);
                }
            }
            cx = seg.x;
            cy = seg.y;
        }
    }
    // 6, 7. Inside samples carry +distance; the ramp maps every sample.
    // Four-byte bitmaps repeat the coverage in every byte.
    markInsidePixels(grid, lines, &scratch.winding);
    const uint8_t* winding = scratch.winding.data();
    const float lo = t.outsideCutoff;
    const float hi = t.insideCutoff;
    const uint32_t bytes = bitmap->bytesPerPixel();
    for (int32_t j = 0; j < grid.height; ++j) {
        const size_t row = size_t(j) * size_t(grid.width);
        uint8_t sum = 0;
        int32_t i = 0;
        if (bytes == 1)
            i = rampRow(
                &grid.samples[row], &winding[row], grid.width, kFar, lo, hi, &sum, bitmap->pixels + row);
        for (; i < grid.width; ++i) {
            sum = uint8_t(sum + winding[row + size_t(i)]);
            const float v = grid.samples[row + size_t(i)];
            const uint8_t value = coverageFromDistance(sum ? -v : v, lo, hi);
            if (bytes == 1)
                bitmap->pixels[row + size_t(i)] = value;
            else
                std::memset(bitmap->pixels + (row + size_t(i)) * bytes, value, bytes);
        }
    }
    scratch.trim();
}
