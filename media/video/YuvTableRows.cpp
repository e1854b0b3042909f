// media/video/YuvTableRows.cpp: pairs of picture rows through the
// converter's tables, eight pixels a step on AVX2 processors, with the
// same bytes as toArgb gives each pixel.
//
// Each table term is a rounded product: luma(Y) of clamp(Y, 16, 235) - y0,
// and the four chroma terms of clamp(C - 128, -112, 112). When a term
// equals (x * factor + bias) >> shift for every x its table takes (found
// and checked against the table when the matrix is set), the rows compute
// it in the lanes; otherwise they gather the table entries themselves.
// Either way a pixel is clamp(luma + term, 0, 255) per channel, which is
// what the tables' biased fields and their clip give.
#include "media/video/YuvToRgbConverter.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VH_YUV_TABLE_X86 1
#endif

namespace {

// The term a table entry holds in one of its fields, without its bias.
int32_t fieldOf(uint32_t entry, int shift, int32_t bias)
{
    return int32_t((entry >> shift) & 0x3FF) - bias;
}

// Looks for factor and bias at the smallest shift of 8 to 16 for which
// every x of the table gives its value; false when none fits.
bool fitTerm(const int32_t* xs, const int32_t* values, int32_t count, YuvToRgbConverter::TermFit& fit)
{
    double slope = 0;
    int32_t slopes = 0;
    for (int32_t i = 0; i < count; ++i)
        if (xs[i] != 0) {
            slope += double(values[i]) / xs[i];
            ++slopes;
        }
    slope = slopes ? slope / slopes : 0;
    for (int32_t shift = 8; shift <= 16; ++shift) {
        const int64_t one = int64_t(1) << shift;
        const int64_t guess = std::llround(slope * double(one));
        for (int64_t factor = guess - 64; factor <= guess + 64; ++factor) {
            int64_t low = INT64_MIN, high = INT64_MAX;
            for (int32_t i = 0; i < count && low < high; ++i) {
                low = std::max(low, values[i] * one - xs[i] * factor);
                high = std::min(high, (values[i] + 1) * one - xs[i] * factor);
            }
            if (low < high && factor >= INT32_MIN && factor <= INT32_MAX && low >= INT32_MIN
                && low <= INT32_MAX) {
                fit = { int32_t(factor), int32_t(low), shift };
                return true;
            }
        }
    }
    return false;
}

#ifdef VH_YUV_TABLE_X86

#define VH_AVX2 __attribute__((target("avx2")))

struct Lanes {
    __m256i factor[5], bias[5], zero, top, opaque, lumaLow, lumaHigh, lumaOffset, chromaLow, chromaHigh,
        chromaBias, lowPairs, highPairs;
};

// Eight chroma samples as clamp(C - 128, -112, 112).
VH_AVX2 inline __m256i chromaOf(const Lanes& k, const uint8_t* c)
{
    const __m256i w = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c)));
    return _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(w, k.chromaBias), k.chromaLow), k.chromaHigh);
}

// A table's term of x, as the fit gives it.
VH_AVX2 inline __m256i fitted(const Lanes& k, const __m128i shifts[5], int which, __m256i x)
{
    return _mm256_sra_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(x, k.factor[which]), k.bias[which]), shifts[which]);
}

VH_AVX2 inline __m256i clampByte(const Lanes& k, __m256i v)
{
    return _mm256_min_epi32(_mm256_max_epi32(v, k.zero), k.top);
}

// Eight pixels of one row from their luma bytes and the blue, green and red
// terms of their samples.
VH_AVX2 inline void storePixels(const Lanes& k, const __m128i shifts[5], const uint8_t* y, __m256i blue,
    __m256i green, __m256i red, uint32_t* out)
{
    __m256i l = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y)));
    l = _mm256_sub_epi32(_mm256_min_epi32(_mm256_max_epi32(l, k.lumaLow), k.lumaHigh), k.lumaOffset);
    l = fitted(k, shifts, YuvToRgbConverter::kLumaTerm, l);
    const __m256i b = clampByte(k, _mm256_add_epi32(l, blue));
    const __m256i g = clampByte(k, _mm256_add_epi32(l, green));
    const __m256i r = clampByte(k, _mm256_add_epi32(l, red));
    const __m256i pixels = _mm256_or_si256(
        _mm256_or_si256(k.opaque, _mm256_slli_epi32(r, 16)), _mm256_or_si256(_mm256_slli_epi32(g, 8), b));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixels);
}

// Sixteen columns of both rows a step: eight chroma samples, each term
// computed once and doubled into the two halves' pixel order.
VH_AVX2 int32_t rowPairByFits(const YuvToRgbConverter::TermFit* fits, int32_t lumaOffset, const uint8_t* y0,
    const uint8_t* y1, const uint8_t* cb, const uint8_t* cr, int32_t width, uint32_t* out0, uint32_t* out1)
{
    Lanes k;
    __m128i shifts[5];
    for (int i = 0; i < 5; ++i) {
        k.factor[i] = _mm256_set1_epi32(fits[i].factor);
        k.bias[i] = _mm256_set1_epi32(fits[i].bias);
        shifts[i] = _mm_cvtsi32_si128(fits[i].shift);
    }
    k.zero = _mm256_setzero_si256();
    k.top = _mm256_set1_epi32(255);
    k.opaque = _mm256_set1_epi32(int32_t(0xFF000000u));
    k.lumaLow = _mm256_set1_epi32(16);
    k.lumaHigh = _mm256_set1_epi32(235);
    k.lumaOffset = _mm256_set1_epi32(lumaOffset);
    k.chromaLow = _mm256_set1_epi32(-112);
    k.chromaHigh = _mm256_set1_epi32(112);
    k.chromaBias = _mm256_set1_epi32(128);
    k.lowPairs = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    k.highPairs = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i u = chromaOf(k, cb + x / 2), v = chromaOf(k, cr + x / 2);
        const __m256i blue = fitted(k, shifts, YuvToRgbConverter::kBlueFromCb, u);
        const __m256i green = _mm256_add_epi32(fitted(k, shifts, YuvToRgbConverter::kGreenFromCr, v),
            fitted(k, shifts, YuvToRgbConverter::kGreenFromCb, u));
        const __m256i red = fitted(k, shifts, YuvToRgbConverter::kRedFromCr, v);
        for (int half = 0; half < 2; ++half) {
            const __m256i pairs = half ? k.highPairs : k.lowPairs;
            const __m256i b = _mm256_permutevar8x32_epi32(blue, pairs);
            const __m256i g = _mm256_permutevar8x32_epi32(green, pairs);
            const __m256i r = _mm256_permutevar8x32_epi32(red, pairs);
            storePixels(k, shifts, y0 + x + 8 * half, b, g, r, out0 + x + 8 * half);
            if (y1)
                storePixels(k, shifts, y1 + x + 8 * half, b, g, r, out1 + x + 8 * half);
        }
    }
    return x;
}

// A channel's field (its low ten bits) as 0..255.
VH_AVX2 inline __m256i clipField(__m256i field)
{
    field = _mm256_and_si256(field, _mm256_set1_epi32(0x3FF));
    const __m256i low = _mm256_set1_epi32(256);
    return _mm256_sub_epi32(_mm256_min_epi32(_mm256_max_epi32(field, low), _mm256_set1_epi32(511)), low);
}

// Eight pixels: the luma entries of the eight bytes at y plus the chroma
// sums, then each field clipped and packed as 0xFFRRGGBB.
VH_AVX2 inline void storeGathered(const int32_t* entries, const uint8_t* y, __m256i chroma, uint32_t* out)
{
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(y));
    const __m256i sum
        = _mm256_add_epi32(_mm256_i32gather_epi32(entries, _mm256_cvtepu8_epi32(bytes), 4), chroma);
    const __m256i pixels = _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(int32_t(0xFF000000u)),
                                               _mm256_slli_epi32(clipField(_mm256_srli_epi32(sum, 20)), 16)),
        _mm256_or_si256(_mm256_slli_epi32(clipField(_mm256_srli_epi32(sum, 10)), 8), clipField(sum)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixels);
}

// For tables no product fits: the entries gathered, eight pixels a step.
VH_AVX2 int32_t rowPairByGathers(const int32_t* entries, uint32_t correction, const uint8_t* y0,
    const uint8_t* y1, const uint8_t* cb, const uint8_t* cr, int32_t width, uint32_t* out0, uint32_t* out1)
{
    const __m256i pairs = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m128i crBase = _mm_set1_epi32(YuvToRgbConverter::kCr);
    const __m128i cbBase = _mm_set1_epi32(YuvToRgbConverter::kCb);
    const __m128i minusCorrection = _mm_set1_epi32(-int32_t(correction));
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        int32_t cbFour, crFour;
        std::memcpy(&cbFour, cb + x / 2, 4);
        std::memcpy(&crFour, cr + x / 2, 4);
        const __m128i cbIndex = _mm_add_epi32(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(cbFour)), cbBase);
        const __m128i crIndex = _mm_add_epi32(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(crFour)), crBase);
        const __m128i chroma = _mm_add_epi32(
            _mm_add_epi32(_mm_i32gather_epi32(entries, crIndex, 4), _mm_i32gather_epi32(entries, cbIndex, 4)),
            minusCorrection);
        const __m256i doubled = _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(chroma), pairs);
        storeGathered(entries, y0 + x, doubled, out0 + x);
        if (y1)
            storeGathered(entries, y1 + x, doubled, out1 + x);
    }
    return x;
}

#endif

} // namespace

void YuvToRgbConverter::fitTableTerms()
{
    int32_t xs[256], values[256];
    // Luma: every byte's entry is its clamped value's term.
    int32_t count = 0;
    for (int32_t i = 16; i <= 235; ++i, ++count) {
        xs[count] = i - m_lumaOffset;
        values[count] = fieldOf(m_entries[kLuma + i], 0, 0);
    }
    m_termsFit = fitTerm(xs, values, count, m_termFits[kLumaTerm]);
    // Chroma: samples 16 to 240 give every clamped difference.
    struct Chroma {
        int which, table, shift;
        int32_t bias;
    };
    for (const Chroma& c : { Chroma { kRedFromCr, kCr, 20, 256 }, Chroma { kGreenFromCr, kCr, 10, 256 },
             Chroma { kBlueFromCb, kCb, 0, 256 }, Chroma { kGreenFromCb, kCb, 10, 256 } }) {
        count = 0;
        for (int32_t i = 16; i <= 240; ++i, ++count) {
            xs[count] = i - 128;
            values[count] = fieldOf(m_entries[c.table + i], c.shift, c.bias);
        }
        m_termsFit = fitTerm(xs, values, count, m_termFits[c.which]) && m_termsFit;
    }
}

int32_t YuvToRgbConverter::convertRowPairByTables(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
    const uint8_t* cr, int32_t width, uint32_t* out0, uint32_t* out1) const
{
#ifdef VH_YUV_TABLE_X86
    if (vectorLevel() >= 2) {
        if (m_termsFit)
            return rowPairByFits(m_termFits, m_lumaOffset, y0, y1, cb, cr, width, out0, out1);
        return rowPairByGathers(
            reinterpret_cast<const int32_t*>(m_entries), kCorrection, y0, y1, cb, cr, width, out0, out1);
    }
#endif
    return 0;
}
