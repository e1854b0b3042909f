// media/video/vp6/Vp6Reconstruct.cpp: the macroblock loop, the inverse
// transform, motion-compensated prediction with its filters, and the frame
// borders.
#include "media/video/vp6/Vp6State.h"
#include "media/video/vp6/Vp6Tables.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vp6 {

namespace {

// Holds the clamped bytes for -256 to 511. Entry 256 stands for 0, which is where vp6Clamp points.
uint8_t g_clampTable[768];

// Four 32-bit lanes: one pass of the transform runs over four rows (or
// columns) at once.
using Lanes = int32_t __attribute__((vector_size(16)));
using UnsignedLanes = uint32_t __attribute__((vector_size(16)));
using NarrowLanes = int16_t __attribute__((vector_size(8)));

// The product's low 32 bits, shifted arithmetically: the wrap of a sum of
// two 16-bit inputs times a constant is part of the result.
inline Lanes mul16(uint32_t c, Lanes x)
{
    // The product is formed unsigned because signed overflow would be undefined. For 20000 + 20000
    // = 40000 times 64277, the low 32 bits read as signed are -1723887296, and the shift gives
    // -26305.
    return Lanes(UnsignedLanes(x) * c) >> 16;
}

// One pass: x[k] holds input k of four transforms, y[i] their output i.
void transformLanes(const Lanes* x, Lanes* y)
{
    // The factors are fractions of 65536, as mul16 drops 16 bits: 46341 scales by about 0.707.
    constexpr uint32_t c1 = 64277, c2 = 60547, c3 = 54491, c4 = 46341, c5 = 36410, c6 = 25080, c7 = 12785;
    const Lanes a = mul16(c1, x[1]) + mul16(c7, x[7]);
    const Lanes b = mul16(c7, x[1]) - mul16(c1, x[7]);
    const Lanes c = mul16(c3, x[3]) + mul16(c5, x[5]);
    const Lanes d = mul16(c3, x[5]) - mul16(c5, x[3]);
    const Lanes ad = mul16(c4, a - c);
    const Lanes bd = mul16(c4, b - d);
    const Lanes cd = a + c;
    const Lanes dd = b + d;
    // The even inputs form e to h and the odd ones a to d; each output pair below is a sum and a
    // difference of the two halves, such as y[0] and y[7].
    const Lanes e = mul16(c4, x[0] + x[4]);
    const Lanes f = mul16(c4, x[0] - x[4]);
    const Lanes g = mul16(c2, x[2]) + mul16(c6, x[6]);
    const Lanes h = mul16(c6, x[2]) - mul16(c2, x[6]);
    const Lanes ed = e - g;
    const Lanes gd = e + g;
    const Lanes add = f + ad;
    const Lanes fd = f - ad;
    const Lanes bdd = bd + h;
    const Lanes hd = bd - h;
    y[0] = gd + cd;
    y[1] = add + bdd;
    y[2] = add - bdd;
    y[3] = ed + dd;
    y[4] = ed - dd;
    y[5] = fd + hd;
    y[6] = fd - hd;
    y[7] = gd - cd;
}

Lanes loadLanes(const int32_t* from)
{
    Lanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

// Overload for the row pass: it sign-extends four 16-bit coefficients, while the column pass loads
// values that are already 32 bits wide.
Lanes loadLanes(const int16_t* from)
{
    NarrowLanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return __builtin_convertvector(lanes, Lanes);
}

// The row pass keeps 16 bits of each output, as the column pass reads them.
inline Lanes keep16(Lanes v)
{
    // Narrowing drops the high bits and widening extends the sign again, so an output of 40000
    // continues as -25536.
    return __builtin_convertvector(__builtin_convertvector(v, NarrowLanes), Lanes);
}

// transposed holds the coefficients column by column, so the row pass takes
// its lanes (four rows) straight from it; its outputs, row by row, are then
// the column pass's lanes. A flat row or column (x0 alone) gives eight equal
// values through the full pass as well, so no shortcut is taken.
void fullTransform(const int16_t* transposed, int16_t* residual)
{
    int32_t rows[64];
    for (int32_t half = 0; half < 8; half += 4) {
        Lanes x[8], y[8];
        for (int32_t k = 0; k < 8; ++k)
            x[k] = loadLanes(transposed + 8 * k + half);
        transformLanes(x, y);
        for (int32_t i = 0; i < 8; ++i) {
            const Lanes kept = keep16(y[i]);
            // Storing lane by lane turns the four rows back into row order, so the second pass can
            // load four columns at once from each row.
            for (int32_t lane = 0; lane < 4; ++lane)
                rows[8 * (half + lane) + i] = kept[lane];
        }
    }
    for (int32_t half = 0; half < 8; half += 4) {
        Lanes x[8], y[8];
        for (int32_t k = 0; k < 8; ++k)
            x[k] = loadLanes(rows + 8 * k + half);
        transformLanes(x, y);
        for (int32_t i = 0; i < 8; ++i) {
            // Here the final scaling is rounded. Each pass scales a lone first input by about
            // 0.707: 320 becomes 226, then 159, and (159 + 8) >> 4 gives 10, the value the DC-only
            // path of vp6InverseTransform also yields for 320.
            const NarrowLanes out = __builtin_convertvector((y[i] + 8) >> 4, NarrowLanes);
            std::memcpy(residual + 8 * i + half, &out, sizeof out);
        }
    }
}

#if defined(__SSE2__)
// The transform in 16-bit lanes, eight rows or columns at a time. Inputs
// within +-kNarrowInput keep every sum and product of a pass within 16 bits
// (the largest output is some 6.4 times the bound), where the 32-bit form
// cannot wrap either; outside it that form decides.
constexpr int16_t kNarrowInput = 4096;

// (x * c) >> 16 for c below 65536: the high half of a signed product, with
// x added back where c does not fit a signed 16-bit factor.
template <int32_t C> inline __m128i mul16Narrow(__m128i x)
{
    // Subtracting 65536 from the factor takes x away once in the high half, and adding x restores
    // it exactly. For 64277 and x = 1000, the factor -1259 gives -20, and adding 1000 gives 980,
    // the same as 64277000 >> 16.
    if constexpr (C >= 32768)
        return _mm_add_epi16(_mm_mulhi_epi16(x, _mm_set1_epi16(int16_t(C - 65536))), x);
    else
        return _mm_mulhi_epi16(x, _mm_set1_epi16(int16_t(C)));
}

// The same steps as transformLanes, in the same order. Within the narrow range both must give
// identical results, since the data alone decides which one runs, so a change to one belongs in
// the other too.
inline void transformNarrow(const __m128i* x, __m128i* y)
{
    const __m128i a = _mm_add_epi16(mul16Narrow<64277>(x[1]), mul16Narrow<12785>(x[7]));
    const __m128i b = _mm_sub_epi16(mul16Narrow<12785>(x[1]), mul16Narrow<64277>(x[7]));
    const __m128i c = _mm_add_epi16(mul16Narrow<54491>(x[3]), mul16Narrow<36410>(x[5]));
    const __m128i d = _mm_sub_epi16(mul16Narrow<54491>(x[5]), mul16Narrow<36410>(x[3]));
    const __m128i ad = mul16Narrow<46341>(_mm_sub_epi16(a, c));
    const __m128i bd = mul16Narrow<46341>(_mm_sub_epi16(b, d));
    const __m128i cd = _mm_add_epi16(a, c);
    const __m128i dd = _mm_add_epi16(b, d);
    const __m128i e = mul16Narrow<46341>(_mm_add_epi16(x[0], x[4]));
    const __m128i f = mul16Narrow<46341>(_mm_sub_epi16(x[0], x[4]));
    const __m128i g = _mm_add_epi16(mul16Narrow<60547>(x[2]), mul16Narrow<25080>(x[6]));
    const __m128i h = _mm_sub_epi16(mul16Narrow<25080>(x[2]), mul16Narrow<60547>(x[6]));
    const __m128i ed = _mm_sub_epi16(e, g);
    const __m128i gd = _mm_add_epi16(e, g);
    const __m128i add = _mm_add_epi16(f, ad);
    const __m128i fd = _mm_sub_epi16(f, ad);
    const __m128i bdd = _mm_add_epi16(bd, h);
    const __m128i hd = _mm_sub_epi16(bd, h);
    y[0] = _mm_add_epi16(gd, cd);
    y[1] = _mm_add_epi16(add, bdd);
    y[2] = _mm_sub_epi16(add, bdd);
    y[3] = _mm_add_epi16(ed, dd);
    y[4] = _mm_sub_epi16(ed, dd);
    y[5] = _mm_add_epi16(fd, hd);
    y[6] = _mm_sub_epi16(fd, hd);
    y[7] = _mm_sub_epi16(gd, cd);
}

// Tests all 64 values through their lane-wise maximum and minimum; both bounds are included.
// Keeping the two apart avoids an absolute value, which -32768 does not have in 16 bits.
inline bool withinNarrow(const __m128i* v)
{
    __m128i high = v[0], low = v[0];
    for (int32_t i = 1; i < 8; ++i) {
        high = _mm_max_epi16(high, v[i]);
        low = _mm_min_epi16(low, v[i]);
    }
    const __m128i outside = _mm_or_si128(_mm_cmpgt_epi16(high, _mm_set1_epi16(kNarrowInput)),
        _mm_cmplt_epi16(low, _mm_set1_epi16(-kNarrowInput)));
    return _mm_movemask_epi8(outside) == 0;
}

// out[j] lane l = in[l] lane j.
inline void transpose8(const __m128i* in, __m128i* out)
{
    // Three rounds of interleaving, by 16, 32 and 64 bits, move each lane to its place. in and out
    // may not be the same array only if a caller reads in afterwards, as all inputs are loaded
    // before the first store.
    const __m128i a0 = _mm_unpacklo_epi16(in[0], in[1]), a1 = _mm_unpackhi_epi16(in[0], in[1]);
    const __m128i a2 = _mm_unpacklo_epi16(in[2], in[3]), a3 = _mm_unpackhi_epi16(in[2], in[3]);
    const __m128i a4 = _mm_unpacklo_epi16(in[4], in[5]), a5 = _mm_unpackhi_epi16(in[4], in[5]);
    const __m128i a6 = _mm_unpacklo_epi16(in[6], in[7]), a7 = _mm_unpackhi_epi16(in[6], in[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    out[0] = _mm_unpacklo_epi64(b0, b4);
    out[1] = _mm_unpackhi_epi64(b0, b4);
    out[2] = _mm_unpacklo_epi64(b1, b5);
    out[3] = _mm_unpackhi_epi64(b1, b5);
    out[4] = _mm_unpacklo_epi64(b2, b6);
    out[5] = _mm_unpackhi_epi64(b2, b6);
    out[6] = _mm_unpacklo_epi64(b3, b7);
    out[7] = _mm_unpackhi_epi64(b3, b7);
}

// False, with nothing written, where an input or a row's output lies
// outside the narrow range.
bool narrowTransform(const int16_t* transposed, int16_t* residual)
{
    __m128i x[8], y[8];
    for (int32_t k = 0; k < 8; ++k)
        x[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(transposed + 8 * k));
    if (!withinNarrow(x))
        return false;
    transformNarrow(x, y);
    // The row outputs are the inputs of the column pass, so they need the same bound. Nothing has
    // reached residual yet, which lets the caller fall back to fullTransform from the untouched
    // coefficients.
    if (!withinNarrow(y))
        return false;
    // y[i] holds output i of all eight rows; transposed, each register is one row, which is what
    // the column pass takes as input k.
    transpose8(y, x);
    transformNarrow(x, y);
    const __m128i round = _mm_set1_epi16(8);
    for (int32_t i = 0; i < 8; ++i)
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(residual + 8 * i), _mm_srai_epi16(_mm_add_epi16(y[i], round), 4));
    return true;
}
#endif

// Arithmetic rather than a table lookup, so that the block loops that use
// it vectorise; the shared table gives the same values.
inline uint8_t clampPixel(int32_t v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// dst = clamp(prediction + residual) over an 8 x 8 block. A saturating
// 16-bit sum clamps to the same byte as the exact one.
void addResidual(const uint8_t* pred, int32_t predStride, const int16_t* res, uint8_t* dst, int32_t stride)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (int32_t r = 0; r < 8; ++r) {
        const __m128i p = _mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pred + r * predStride)), zero);
        // A prediction of 200 plus a residual of 32767 saturates at 32767 and still packs to 255.
        // The prediction is never negative, so the sum cannot saturate at the low end.
        const __m128i v = _mm_adds_epi16(p, _mm_loadu_si128(reinterpret_cast<const __m128i*>(res + 8 * r)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + r * stride), _mm_packus_epi16(v, v));
    }
#else
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 8; ++c)
            dst[r * stride + c] = clampPixel(pred[r * predStride + c] + res[8 * r + c]);
#endif
}

// The same over a flat prediction of 128, for intra blocks.
void addResidualTo128(const int16_t* res, uint8_t* dst, int32_t stride)
{
#if defined(__SSE2__)
    // Adding 128 with saturation leaves the clamped byte unchanged, as in addResidual.
    const __m128i mid = _mm_set1_epi16(128);
    for (int32_t r = 0; r < 8; ++r) {
        const __m128i v = _mm_adds_epi16(mid, _mm_loadu_si128(reinterpret_cast<const __m128i*>(res + 8 * r)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + r * stride), _mm_packus_epi16(v, v));
    }
#else
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 8; ++c)
            dst[r * stride + c] = clampPixel(res[8 * r + c] + 128);
#endif
}

// Prediction-edge filtering of one line of 12 positions; p points at p0
// of the first position, across steps the line's neighbours.
void filterEdge(uint8_t* p, int32_t across, int32_t along, int32_t limit)
{
    // Twelve positions cover the full width or height of the scratch area in vp6PredictBlock, so
    // the margins that the interpolation reads are filtered as well.
    for (int32_t i = 0; i < 12; ++i, p += along) {
        const int32_t v = (p[-2 * across] - p[across] + 3 * (p[0] - p[-across]) + 4) >> 3;
        const int32_t magnitude = std::abs(v);
        int32_t t;
        // Small steps are corrected in full, medium ones less and less, and large ones, taken for
        // real detail, not at all. With a limit of 10, v = 6 gives 6, v = 14 gives 6 and v = 20
        // gives 0.
        if (magnitude <= limit)
            t = v;
        else if (magnitude < 2 * limit)
            t = v < 0 ? -(2 * limit - magnitude) : 2 * limit - magnitude;
        else
            t = 0;
        p[-across] = clampPixel(p[-across] + t);
        p[0] = clampPixel(p[0] - t);
    }
}

// Uses every other sample of every other row, 16 in all. Sixteen times the squares minus the
// squared sum, over 256, is the variance: eight samples of 100 and eight of 110 give 6400 >> 8 =
// 25. The sums stay far below 32 bits.
uint32_t blockVariance(const uint8_t* p, int32_t stride)
{
    uint32_t sum = 0, squares = 0;
    for (int32_t r = 0; r < 8; r += 2)
        for (int32_t c = 0; c < 8; c += 2) {
            const uint32_t v = p[r * stride + c];
            sum += v;
            squares += v * v;
        }
    return (16 * squares - sum * sum) >> 8;
}

void copyBlock(const uint8_t* src, int32_t stride, uint8_t* out)
{
    for (int32_t r = 0; r < 8; ++r)
        std::memcpy(out + 8 * r, src + r * stride, 8);
}

#if defined(__SSE2__)
// Loads exactly eight bytes, so it touches nothing past the eight samples asked for.
inline __m128i loadWidened(const uint8_t* p)
{
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
#endif

// Bilinear along one direction (step 1 across columns, stride across rows).
// The weights add up to 128, so each sum stays within 16 bits.
void bilinear(const uint8_t* src, int32_t stride, int32_t step, int32_t f, uint8_t* out, int32_t rows)
{
    // f is in eighths of a sample. With f = 2 the weights are 96 and 32, so neighbours of 100 and
    // 140 give (9600 + 4480 + 64) >> 7 = 110. Each output also needs the sample one step further
    // on.
    const int32_t t0 = 128 - 16 * f, t1 = 16 * f;
#if defined(__SSE2__)
    const __m128i w0 = _mm_set1_epi16(int16_t(t0)), w1 = _mm_set1_epi16(int16_t(t1));
    const __m128i round = _mm_set1_epi16(64);
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* p = src + r * stride;
        const __m128i sum = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(loadWidened(p), w0), _mm_mullo_epi16(loadWidened(p + step), w1)),
            round);
        const __m128i v = _mm_srli_epi16(sum, 7);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * r), _mm_packus_epi16(v, v));
    }
#else
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < 8; ++c) {
            const uint8_t* p = src + r * stride + c;
            out[8 * r + c] = uint8_t((p[0] * t0 + p[step] * t1 + 64) >> 7);
        }
#endif
}

// The taps' sums in 32 bits (pairs of products at once), clamped to a byte.
void fourTap(const uint8_t* src, int32_t stride, int32_t step, const int16_t* t, uint8_t* out, int32_t rows)
{
#if defined(__SSE2__)
    // Two taps share a 32-bit lane, the first in the low half, to line up with the interleaved
    // samples: each multiply-add then yields t[0] * a + t[1] * b. Swapping either order would pair
    // taps with the wrong samples.
    const __m128i taps01 = _mm_set1_epi32(int32_t(uint32_t(uint16_t(t[0])) | uint32_t(uint16_t(t[1])) << 16));
    const __m128i taps23 = _mm_set1_epi32(int32_t(uint32_t(uint16_t(t[2])) | uint32_t(uint16_t(t[3])) << 16));
    const __m128i round = _mm_set1_epi32(64);
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* p = src + r * stride;
        const __m128i a = loadWidened(p - step), b = loadWidened(p);
        const __m128i c = loadWidened(p + step), d = loadWidened(p + 2 * step);
        const __m128i low = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), taps01),
                                              _mm_madd_epi16(_mm_unpacklo_epi16(c, d), taps23)),
            round);
        const __m128i high = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), taps01),
                                               _mm_madd_epi16(_mm_unpackhi_epi16(c, d), taps23)),
            round);
        // The two saturating packs clamp to 0 to 255 just as clampPixel does in the plain form.
        const __m128i v = _mm_packs_epi32(_mm_srai_epi32(low, 7), _mm_srai_epi32(high, 7));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * r), _mm_packus_epi16(v, v));
    }
#else
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < 8; ++c) {
            const uint8_t* p = src + r * stride + c;
            out[8 * r + c]
                = clampPixel((t[0] * p[-step] + t[1] * p[0] + t[2] * p[step] + t[3] * p[2 * step] + 64) >> 7);
        }
#endif
}

} // namespace

// Points into the middle of the table, so it can be indexed with negative values down to -256.
const uint8_t* vp6Clamp = g_clampTable + 256;

// Must have run before vp6Clamp is read. The once flag lets several decoders call it, also from
// different threads, while the table is filled a single time.
void vp6InitSharedTables()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int32_t v = -256; v < 512; ++v)
            g_clampTable[v + 256] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
    });
}

// Turns the slot's coefficients into its 8 x 8 residual and leaves them zeroed for the next
// macroblock. The limit selects how many positions are read, so that sparse blocks cost less.
void vp6InverseTransform(VP6BlockSlot* slot)
{
    const int32_t limit = slot->limit;
    const int16_t* q = slot->dequant;
    int16_t* coefficients = slot->coefficients;
    if (limit <= 1) {
        // With a flat block all 64 outputs are equal, so one rounded value replaces both passes: a
        // product of 320 gives 335 >> 5 = 10.
        const int16_t value = int16_t((int16_t(coefficients[0] * q[0]) + 15) >> 5);
        for (int16_t& r : slot->residual)
            r = value;
    } else {
        int32_t count = limit <= 3 ? 3 : (limit <= 10 ? 10 : 64);
        // Before version 7 a custom scan's limit can name the position of a
        // coefficient the shorter variant would not read; never drop one.
        for (int32_t k = count; k < 64 && count < 64; ++k)
            if (coefficients[k])
                count = 64;
        int16_t transposed[64] = {};
        for (int32_t k = 0; k < count; ++k) {
            const int32_t at = kZigzag[k];
            // The zigzag entry is 8 * row + column, and the two are swapped on storing: entry 10
            // is row 1, column 2 and goes to index 17. Positions beyond the count stay zero from
            // the initialiser.
            transposed[8 * (at & 7) + (at >> 3)] = int16_t(coefficients[k] * q[k]);
        }
#if defined(__SSE2__)
        if (!narrowTransform(transposed, slot->residual))
#endif
            fullTransform(transposed, slot->residual);
    }
    // Every coefficient is cleared, not only those the variant read: a scan
    // whose limit undercounts must not leak a value into the next block.
    std::memset(coefficients, 0, sizeof slot->coefficients);
}

// Writes the 8 x 8 prediction to the slot, packed with a stride of 8. Vectors count quarter
// samples in luma and eighths in chroma; both fractions are brought to eighths so that the same
// filters serve both.
void vp6PredictBlock(
    VP6DecoderState* s, VP6BlockSlot* slot, const uint8_t* reference, int32_t stride, bool luma)
{
    const int32_t vx = slot->vector.x, vy = slot->vector.y;
    const int32_t divisor = luma ? 4 : 8;
    // Division rounds towards zero, while the masks below take the fraction from the two's
    // complement bits. For negative vectors the two therefore disagree by one sample, which base
    // makes up for further down.
    const int32_t wholeX = vx / divisor, wholeY = vy / divisor;
    const int32_t fx = luma ? (vx & 3) * 2 : vx & 7;
    const int32_t fy = luma ? (vy & 3) * 2 : vy & 7;
    const uint8_t* src = reference + wholeY * stride + wholeX;
    int32_t srcStride = stride;
    const bool advanced = s->profile != 0;
    if (advanced && s->edgeFilter) {
        uint8_t* scratch = slot->scratch;
        // Works on a copy of 12 x 12 samples, two more on each side than the block, because the
        // reference frame must stay unfiltered for other blocks. That margin is also as far as the
        // four-tap filter reaches.
        const uint8_t* from = src - 2 * stride - 2;
        for (int32_t r = 0; r < 12; ++r)
            std::memcpy(scratch + 16 * r, from + r * stride, 12);
        const int32_t limit = kLoopFilterLimit[s->quantizer];
        // The edges are those of the reference's own 8 x 8 blocks. With wholeX = 3 the next edge
        // lies (-3) & 7 = 5 columns into the block, plus 2 for the margin. When the offset is a
        // multiple of 8 no edge falls inside the block, so nothing is filtered.
        if (wholeX & 7)
            filterEdge(scratch + ((-wholeX) & 7) + 2, 1, 16, limit);
        // Runs on the result of the first filter; swapping the two would change the samples near a
        // crossing of edges.
        if (wholeY & 7)
            filterEdge(scratch + 16 * (((-wholeY) & 7) + 2), 16, 1, limit);
        src = scratch + 2 * 16 + 2;
        srcStride = 16;
    }
    uint8_t* out = slot->prediction;
    // Tested after the edge filter, so a whole-sample vector still copies filtered samples.
    if (fx == 0 && fy == 0) {
        copyBlock(src, srcStride, out);
        return;
    }
    bool useFourTap = false;
    if (luma && advanced) {
        if (s->filterMode == 1) {
            useFourTap = true;
        } else if (s->filterMode == 2) {
            const int32_t L = s->maxVectorLength;
            // The reach is in quarter samples: a length of 3 gives 4 << 2 = 16, or four pixels. A
            // length of 0 means no restriction.
            const int32_t reach = L ? 4 << (L - 1) : 0;
            const bool shortVector = L == 0 || (std::abs(vx) <= reach && std::abs(vy) <= reach);
            // In mode 2 the four-tap filter is kept for short vectors over blocks with enough
            // detail; other blocks take the bilinear one. A threshold of 0 skips the variance
            // test.
            useFourTap = shortVector
                && (s->varianceThreshold == 0 || blockVariance(src, srcStride) >= s->varianceThreshold);
        }
    }
    // Steps back one sample where a negative vector has a fraction. For a luma vx of -5, wholeX is
    // -1 and fx is 6, so starting at -2 gives -2 + 6/8 = -1.25, the position meant.
    const uint8_t* base = src - (vx < 0 && fx ? 1 : 0) - (vy < 0 && fy ? srcStride : 0);
    if (useFourTap) {
        // A set is read from five bits and can reach 31, so it is capped at 16. The second index
        // is the fraction in eighths.
        const int16_t(*taps)[4] = kFourTap[s->filterSet > 16 ? 16 : s->filterSet];
        if (fy == 0) {
            fourTap(base, srcStride, 1, taps[fx], out, 8);
        } else if (fx == 0) {
            fourTap(base, srcStride, srcStride, taps[fy], out, 8);
        } else {
            // Eleven rows: the eight wanted, one above and two below for the vertical taps. The
            // second pass thus starts at rows + 8, the row belonging to base.
            uint8_t rows[8 * 11];
            fourTap(base - srcStride, srcStride, 1, taps[fx], rows, 11);
            fourTap(rows + 8, 8, 8, taps[fy], out, 8);
        }
        return;
    }
    if (fy == 0) {
        bilinear(base, srcStride, 1, fx, out, 8);
    } else if (fx == 0) {
        bilinear(base, srcStride, srcStride, fy, out, 8);
    } else {
        // Bilinear needs only one extra row, the one below.
        uint8_t rows[8 * 9];
        bilinear(base, srcStride, 1, fx, rows, 9);
        bilinear(rows, 8, 8, fy, out, 8);
    }
}

// Decodes the frame into the target, one macroblock at a time: modes, tokens, DC prediction, then
// transform and prediction per block. The header and models must have been read, and the reference
// borders extended, beforehand.
void vp6DecodeMacroblocks(VP6DecoderState* s)
{
    const int32_t columns = s->blockColumns / 2;
    const int32_t rows = s->blockRows / 2;
    const bool inter = s->frameType != 0;
    const int32_t blocks = s->lumaOnly ? 4 : 6;
    for (int32_t row = 0; row < rows; ++row) {
        vp6ResetLeftContexts(s);
        for (int32_t column = 0; column < columns; ++column) {
            // Key frames carry no modes, so mode 1, a flat prediction of 128, holds unless
            // vp6ReadMacroblockModes replaces it.
            s->macroblockMode = 1;
            if (inter && !vp6ReadMacroblockModes(s, row, column))
                return;
            if (s->huffman)
                vp6ReadTokensHuffman(s, column);
            else
                vp6ReadTokensBool(s, column);
            // Has to come after the tokens have been read and before vp6InverseTransform, which
            // consumes the coefficients and clears them.
            vp6PredictDc(s, column);
            const int32_t mode = s->macroblockMode;
            const VP6FrameBuffer* reference = kModeReference[mode] == 2 ? s->golden : s->previous;
            for (int32_t b = 0; b < blocks; ++b) {
                VP6BlockSlot* slot = &s->slots[b];
                vp6InverseTransform(slot);
                const bool luma = b < 4;
                // The four luma blocks tile a 16 x 16 area, b & 1 choosing the column and b >> 1
                // the row; each chroma block covers the macroblock alone with 8 x 8 samples.
                const int32_t x = luma ? 16 * column + 8 * (b & 1) : 8 * column;
                const int32_t y = luma ? 16 * row + 8 * (b >> 1) : 8 * row;
                const int32_t stride = slot->stride;
                const size_t offset = size_t(y) * size_t(stride) + size_t(x);
                uint8_t* const planes[3] = { s->target->y, s->target->u, s->target->v };
                uint8_t* dst = planes[slot->plane] + offset;
                const int16_t* res = slot->residual;
                if (mode == 1) {
                    addResidualTo128(res, dst, stride);
                    continue;
                }
                const uint8_t* const refPlanes[3] = { reference->y, reference->u, reference->v };
                const uint8_t* ref = refPlanes[slot->plane] + offset;
                const uint8_t* pred = ref;
                int32_t predStride = stride;
                // Modes 0 and 5 take the block at the same place in the reference, so the residual
                // is added straight to it, without a copy and without the edge filter.
                if (mode != 0 && mode != 5) {
                    vp6PredictBlock(s, slot, ref, stride, luma);
                    pred = slot->prediction;
                    predStride = 8;
                }
                addResidual(pred, predStride, res, dst, stride);
            }
            // A luma-only decoder still clears the chroma blocks' coefficients.
            for (int32_t b = blocks; b < 6; ++b)
                std::memset(s->slots[b].coefficients, 0, sizeof s->slots[b].coefficients);
        }
    }
}

namespace {

// Repeats the outermost samples into the border. The sides come first, because the top and bottom
// rows are then copied at full width and fill the corners with them.
void extendPlane(uint8_t* p, int32_t width, int32_t height, int32_t stride, int32_t border)
{
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* row = p + intptr_t(r) * stride;
        std::memset(row - border, row[0], size_t(border));
        std::memset(row + width, row[width - 1], size_t(border));
    }
    const size_t full = size_t(width + 2 * border);
    const uint8_t* first = p - border;
    const uint8_t* last = p + intptr_t(height - 1) * stride - border;
    for (int32_t r = 1; r <= border; ++r) {
        std::memcpy(p - intptr_t(r) * stride - border, first, full);
        std::memcpy(p + intptr_t(height - 1 + r) * stride - border, last, full);
    }
}

} // namespace

// Vectors may point outside the picture, and prediction then reads these repeated samples, so a
// frame needs this step before it serves as a reference.
void vp6ExtendBorders(VP6FrameBuffer* f, bool lumaOnly)
{
    extendPlane(f->y, f->width, f->height, f->lumaStride, kBorder);
    if (lumaOnly)
        return;
    extendPlane(f->u, f->width / 2, f->height / 2, f->chromaStride, kChromaBorder);
    extendPlane(f->v, f->width / 2, f->height / 2, f->chromaStride, kChromaBorder);
}

// Copies the visible rows only, each frame with its own stride, and then rebuilds the borders of
// dst from its own size. Both frames must therefore have the same dimensions.
void vp6CopyFrame(const VP6FrameBuffer* src, VP6FrameBuffer* dst, bool lumaOnly)
{
    for (int32_t r = 0; r < src->height; ++r)
        std::memcpy(dst->y + intptr_t(r) * dst->lumaStride, src->y + intptr_t(r) * src->lumaStride,
            size_t(src->width));
    if (!lumaOnly) {
        for (int32_t r = 0; r < src->height / 2; ++r) {
            std::memcpy(dst->u + intptr_t(r) * dst->chromaStride, src->u + intptr_t(r) * src->chromaStride,
                size_t(src->width / 2));
            std::memcpy(dst->v + intptr_t(r) * dst->chromaStride, src->v + intptr_t(r) * src->chromaStride,
                size_t(src->width / 2));
        }
    }
    vp6ExtendBorders(dst, lumaOnly);
}

} // namespace vp6
