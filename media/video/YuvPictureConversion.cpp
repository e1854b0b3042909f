// media/video/YuvPictureConversion.cpp: whole 4:2:0 pictures into 32-bit
// pixels in fixed point, 16 (SSE2) or 32 (AVX2) pixels a step, the rest of
// a row, and processors without either, one pixel at a time.
//
// Every path runs the same integer steps per pixel, so their bytes agree:
//   luma   yt = ((clamp(Y, 16, 235) - y0) << 8) * ky >> 16   (unsigned)
//   chroma c  = clamp(C - 128, -112, 112) << 8, each term c * k >> 16
//   out       = clamp((yt + term(s) + 16) >> 5, 0, 255)
// with the factors at 13 fraction bits, so every term has five. The shifts
// of negative values round down, as the vector high multiplies do.
#include "media/video/YuvToRgbConverter.h"

#include <algorithm>
#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Gates both vector paths and the processor test; without it the scalar loop converts whole rows.
#define VH_YUV_X86 1
#endif

namespace {

// Level 0 is scalar, 1 SSE2 and 2 AVX2. On x86 only AVX2 is tested for; SSE2 is taken as given.
int32_t bestLevel()
{
#ifdef VH_YUV_X86
    return __builtin_cpu_supports("avx2") ? 2 : 1;
#else
    return 0;
#endif
}

// One level for all converters in the process, -1 until it is first needed or set. Relaxed order
// is enough because no other data is published with it.
std::atomic<int32_t> g_level { -1 };

int32_t levelNow()
{
    int32_t level = g_level.load(std::memory_order_relaxed);
    if (level < 0) {
        level = bestLevel();
        g_level.store(level, std::memory_order_relaxed);
    }
    return level;
}

// The converter's factors, handed to the row functions. Luma is unsigned and the rest signed,
// matching the unsigned and signed high multiplies; at 13 fraction bits 8192 stands for 1.0 and a
// signed factor stays below 4.
struct Factors {
    int32_t lumaOffset;
    uint16_t luma;
    int16_t red;
    int16_t greenCr;
    int16_t greenCb;
    int16_t blue;
};

inline int32_t highProduct(int32_t a, int32_t b)
{
    // Must round down like the vector multiply: a product of -256 gives -1, not 0. Chroma inputs
    // reach at most 28672 in size, so the product with a 16-bit factor fits in 32 bits.
    return (a * b) >> 16;
}

inline uint32_t clip8(int32_t v)
{
    return uint32_t(std::clamp(v, 0, 255));
}

inline int32_t chromaInput(uint8_t c)
{
    // The clamp keeps the scaled value within a signed 16-bit lane: byte 0 becomes -112 and then
    // -28672. Multiplying avoids a left shift of a negative number.
    return std::clamp(int32_t(c) - 128, -112, 112) * 256;
}

// Pixels [x, end) of one row.
void convertRowScalar(const Factors& f, const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t x,
    int32_t end, uint32_t* out)
{
    for (; x < end; ++x) {
        const int32_t cb = chromaInput(u[x / 2]);
        const int32_t cr = chromaInput(v[x / 2]);
        // The clamp does not depend on the offset: a byte below 16 counts as 16 even when the
        // offset is 0.
        const int32_t yc = std::clamp(int32_t(y[x]), 16, 235) - f.lumaOffset;
        // Unsigned, because the shifted luma can exceed the signed 16-bit range. With offset 16
        // and factor 8192, Y 126 gives 110, then 28160, then 3520, which the final rounding shift
        // turns back into 110.
        const int32_t yt = int32_t((uint32_t(yc << 8) * f.luma) >> 16);
        const int32_t r = yt + highProduct(cr, f.red);
        // The two products are shifted separately before they are added, as in the vector paths;
        // shifting their sum once could differ by one.
        const int32_t g = yt + highProduct(cr, f.greenCr) + highProduct(cb, f.greenCb);
        const int32_t b = yt + highProduct(cb, f.blue);
        // Adding 16, half of 32, rounds to nearest when the five fraction bits go.
        out[x] = 0xFF000000u | clip8((r + 16) >> 5) << 16 | clip8((g + 16) >> 5) << 8 | clip8((b + 16) >> 5);
    }
}

#ifdef VH_YUV_X86

// 16 pixels from x (a multiple of 2); answers where the scalar rest starts.
int32_t convertRowSse2(
    const Factors& f, const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t width, uint32_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lumaLow = _mm_set1_epi16(16);
    const __m128i lumaHigh = _mm_set1_epi16(235);
    const __m128i lumaOffset = _mm_set1_epi16(int16_t(f.lumaOffset));
    const __m128i chromaBias = _mm_set1_epi16(128);
    const __m128i chromaLow = _mm_set1_epi16(-112);
    const __m128i chromaHigh = _mm_set1_epi16(112);
    // The cast only carries the bits; the unsigned multiply in lumaTerm reads them as unsigned
    // again.
    const __m128i luma = _mm_set1_epi16(int16_t(f.luma));
    const __m128i red = _mm_set1_epi16(f.red);
    const __m128i greenCr = _mm_set1_epi16(f.greenCr);
    const __m128i greenCb = _mm_set1_epi16(f.greenCb);
    const __m128i blue = _mm_set1_epi16(f.blue);
    const __m128i rounding = _mm_set1_epi16(16);
    const __m128i opaque = _mm_set1_epi8(char(0xFF));
    const auto lumaTerm = [&](__m128i l) {
        l = _mm_sub_epi16(_mm_min_epi16(_mm_max_epi16(l, lumaLow), lumaHigh), lumaOffset);
        return _mm_mulhi_epu16(_mm_slli_epi16(l, 8), luma);
    };
    const auto chromaTerm = [&](const uint8_t* c) {
        // Loads exactly 8 bytes, the samples of 16 pixels, so a full step reads no chroma beyond
        // its own pixels.
        __m128i w = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c)), zero);
        w = _mm_min_epi16(_mm_max_epi16(_mm_sub_epi16(w, chromaBias), chromaLow), chromaHigh);
        return _mm_slli_epi16(w, 8);
    };
    // Unpacking a term with itself gives each sample to two neighbouring pixels: samples 0-3 to
    // pixels 0-7, samples 4-7 to pixels 8-15. The factors must keep the sums within signed 16
    // bits, as these adds wrap where the scalar ones do not. The saturating pack does the clip to
    // 0..255.
    const auto channel = [&](__m128i yLow, __m128i yHigh, __m128i term) {
        const __m128i low
            = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(yLow, _mm_unpacklo_epi16(term, term)), rounding), 5);
        const __m128i high = _mm_srai_epi16(
            _mm_add_epi16(_mm_add_epi16(yHigh, _mm_unpackhi_epi16(term, term)), rounding), 5);
        return _mm_packus_epi16(low, high);
    };
    int32_t x = 0;
    // Only full blocks are converted: width 50 stops at 48, and a width under 16 answers 0.
    for (; x + 16 <= width; x += 16) {
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
        const __m128i yLow = lumaTerm(_mm_unpacklo_epi8(l, zero));
        const __m128i yHigh = lumaTerm(_mm_unpackhi_epi8(l, zero));
        const __m128i cb = chromaTerm(u + x / 2);
        const __m128i cr = chromaTerm(v + x / 2);
        const __m128i r = channel(yLow, yHigh, _mm_mulhi_epi16(cr, red));
        const __m128i g
            = channel(yLow, yHigh, _mm_add_epi16(_mm_mulhi_epi16(cr, greenCr), _mm_mulhi_epi16(cb, greenCb)));
        const __m128i b = channel(yLow, yHigh, _mm_mulhi_epi16(cb, blue));
        // Bytes pair up as blue-green and red-alpha, then the pairs interleave, so memory holds B,
        // G, R, A. Red 1, green 2, blue 3 becomes 0xFF010203, as in the scalar path.
        const __m128i bgLow = _mm_unpacklo_epi8(b, g);
        const __m128i bgHigh = _mm_unpackhi_epi8(b, g);
        const __m128i raLow = _mm_unpacklo_epi8(r, opaque);
        const __m128i raHigh = _mm_unpackhi_epi8(r, opaque);
        auto* o = reinterpret_cast<__m128i*>(out + x);
        _mm_storeu_si128(o, _mm_unpacklo_epi16(bgLow, raLow));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bgLow, raLow));
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bgHigh, raHigh));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bgHigh, raHigh));
    }
    return x;
}

// Lets one function use AVX2 without building everything for it. Such functions may run only on a
// processor that has it, which level 2 stands for.
#define VH_AVX2 __attribute__((target("avx2")))

struct Avx2Factors {
    __m256i lumaLow, lumaHigh, lumaOffset, chromaBias, chromaLow, chromaHigh, luma, red, greenCr, greenCb,
        blue, rounding;
};

VH_AVX2 inline __m256i lumaTerm(const Avx2Factors& k, __m256i l)
{
    l = _mm256_sub_epi16(_mm256_min_epi16(_mm256_max_epi16(l, k.lumaLow), k.lumaHigh), k.lumaOffset);
    return _mm256_mulhi_epu16(_mm256_slli_epi16(l, 8), k.luma);
}

VH_AVX2 inline __m256i chromaTerm(const Avx2Factors& k, const uint8_t* c)
{
    __m256i w = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)));
    w = _mm256_min_epi16(_mm256_max_epi16(_mm256_sub_epi16(w, k.chromaBias), k.chromaLow), k.chromaHigh);
    return _mm256_slli_epi16(w, 8);
}

VH_AVX2 inline __m256i channel(const Avx2Factors& k, __m256i yLow, __m256i yHigh, __m256i term)
{
    const __m256i low = _mm256_srai_epi16(
        _mm256_add_epi16(_mm256_add_epi16(yLow, _mm256_unpacklo_epi16(term, term)), k.rounding), 5);
    const __m256i high = _mm256_srai_epi16(
        _mm256_add_epi16(_mm256_add_epi16(yHigh, _mm256_unpackhi_epi16(term, term)), k.rounding), 5);
    // The pack also works by halves, which undoes the split of the luma unpack: the result holds
    // pixels 0-15 and then 16-31 in plain order.
    return _mm256_packus_epi16(low, high);
}

// 32 pixels a step. The unpacks work inside each 128-bit half: the luma
// halves hold pixels 0-7 and 16-23 (low) or 8-15 and 24-31 (high), and
// the chroma loaded across both halves (samples 0-7, 8-15) doubles into
// the same order, so only the final stores cross the halves.
VH_AVX2 int32_t convertRowAvx2(
    const Factors& f, const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t width, uint32_t* out)
{
    Avx2Factors k;
    k.lumaLow = _mm256_set1_epi16(16);
    k.lumaHigh = _mm256_set1_epi16(235);
    k.lumaOffset = _mm256_set1_epi16(int16_t(f.lumaOffset));
    k.chromaBias = _mm256_set1_epi16(128);
    k.chromaLow = _mm256_set1_epi16(-112);
    k.chromaHigh = _mm256_set1_epi16(112);
    k.luma = _mm256_set1_epi16(int16_t(f.luma));
    k.red = _mm256_set1_epi16(f.red);
    k.greenCr = _mm256_set1_epi16(f.greenCr);
    k.greenCb = _mm256_set1_epi16(f.greenCb);
    k.blue = _mm256_set1_epi16(f.blue);
    k.rounding = _mm256_set1_epi16(16);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi8(char(0xFF));
    int32_t x = 0;
    // The rest goes straight to the scalar loop, not through SSE2: width 50 leaves 18 pixels.
    for (; x + 32 <= width; x += 32) {
        const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + x));
        const __m256i yLow = lumaTerm(k, _mm256_unpacklo_epi8(l, zero));
        const __m256i yHigh = lumaTerm(k, _mm256_unpackhi_epi8(l, zero));
        const __m256i cb = chromaTerm(k, u + x / 2);
        const __m256i cr = chromaTerm(k, v + x / 2);
        const __m256i r = channel(k, yLow, yHigh, _mm256_mulhi_epi16(cr, k.red));
        const __m256i g = channel(k, yLow, yHigh,
            _mm256_add_epi16(_mm256_mulhi_epi16(cr, k.greenCr), _mm256_mulhi_epi16(cb, k.greenCb)));
        const __m256i b = channel(k, yLow, yHigh, _mm256_mulhi_epi16(cb, k.blue));
        const __m256i bgLow = _mm256_unpacklo_epi8(b, g);
        const __m256i bgHigh = _mm256_unpackhi_epi8(b, g);
        const __m256i raLow = _mm256_unpacklo_epi8(r, opaque);
        const __m256i raHigh = _mm256_unpackhi_epi8(r, opaque);
        // Each register now holds two separate groups of four: p0 has pixels 0-3 and 16-19, p1 4-7
        // and 20-23, p2 8-11 and 24-27, p3 12-15 and 28-31.
        const __m256i p0 = _mm256_unpacklo_epi16(bgLow, raLow);
        const __m256i p1 = _mm256_unpackhi_epi16(bgLow, raLow);
        const __m256i p2 = _mm256_unpacklo_epi16(bgHigh, raHigh);
        const __m256i p3 = _mm256_unpackhi_epi16(bgHigh, raHigh);
        auto* o = reinterpret_cast<__m256i*>(out + x);
        // Selector 0x20 joins the lower halves, giving pixels 0-7 and 8-15; 0x31 joins the upper
        // ones, giving 16-23 and 24-31.
        _mm256_storeu_si256(o, _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
        _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
        _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
    }
    return x;
}

#endif

} // namespace

int32_t YuvToRgbConverter::setVectorLevel(int32_t level)
{
    // A request above the processor's best is lowered and a negative one becomes 0, so the answer
    // is the level really in force. A level below 2 also switches off convertRowPairByTables,
    // which asks vectorLevel().
    level = std::clamp(level, 0, bestLevel());
    g_level.store(level, std::memory_order_relaxed);
    return level;
}

int32_t YuvToRgbConverter::vectorLevel()
{
    return levelNow();
}

// Input strides count bytes, outStride counts pixels. Pointers are not checked; a width or height
// of zero or less writes nothing. Chroma planes must cover odd edges: a 5 x 3 picture reads 3
// samples in each of 2 chroma rows.
void YuvToRgbConverter::convertPicture(const uint8_t* y, int32_t yStride, const uint8_t* u, int32_t uStride,
    const uint8_t* v, int32_t vStride, int32_t width, int32_t height, uint32_t* out, int32_t outStride) const
{
    // Filled by position, so the order must follow the fields of Factors.
    const Factors f { m_lumaOffset, m_lumaFactor, m_redFactor, m_greenCrFactor, m_greenCbFactor,
        m_blueFactor };
    // Read once, so a level set meanwhile takes effect from the next picture.
    const int32_t level = levelNow();
    for (int32_t row = 0; row < height; ++row) {
        // Widened before multiplying, so a large picture's offset does not overflow 32 bits.
        const uint8_t* yRow = y + int64_t(row) * yStride;
        const uint8_t* uRow = u + int64_t(row / 2) * uStride;
        const uint8_t* vRow = v + int64_t(row / 2) * vStride;
        uint32_t* outRow = out + int64_t(row) * outStride;
        int32_t x = 0;
#ifdef VH_YUV_X86
        if (level >= 2)
            x = convertRowAvx2(f, yRow, uRow, vRow, width, outRow);
        else if (level >= 1)
            x = convertRowSse2(f, yRow, uRow, vRow, width, outRow);
#else
        (void)level;
#endif
        // Takes over at the column where the vector step stopped, or converts the whole row when x
        // is still 0.
        convertRowScalar(f, yRow, uRow, vRow, x, width, outRow);
    }
}
