// render/software/raster/BlitSpans.cpp
#include "render/software/raster/BlitSpans.h"

#include "render/bitmap/core/PixelFetch.h"
#include "render/software/raster/RasterTables.h"

#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Filled once by buildBlitTables and only read afterwards. Until installBlitSpanFunctions has run
// it is all zeros: the span pointers are null and widen555 gives 0 for every pixel.
BlitTables g_blit;
std::once_flag g_blitBuilt;

void buildBlitTables()
{
    for (uint32_t v = 0; v < 32; ++v) {
        g_blit.expandBlue[v] = kExpand5[v];
        g_blit.expandGreen[v] = uint32_t(kExpand5[v]) << 8;
        g_blit.expandRed[v] = uint32_t(kExpand5[v]) << 16 | 0xFF000000u;
    }
    // The index goes up to 32 because a dither of up to 7 is added first: (255 + 7) >> 3 = 32.
    // Without the extra saturated entry, a full channel would carry into its neighbour's bits.
    for (uint32_t i = 0; i <= 32; ++i) {
        const uint16_t v = uint16_t(i > 31 ? 31 : i);
        g_blit.packRed[i] = uint16_t(v << 10);
        g_blit.packGreen[i] = uint16_t(v << 5);
        g_blit.packBlue[i] = v;
    }
    // The order is the index, destination format x 3 + source format: a premultiplied source into
    // a 16-bit destination is entry 0 x 3 + 2, blitSpanOver555. Moving an entry silently pairs a
    // span function with the wrong pixel layout.
    const BlitSpanFunction spans[9] = {
        blitSpanCopy16, blitSpan32To555, blitSpanOver555, // into 16-bit
        blitSpan555To32, blitSpanCopy32, blitSpanOver32, // into 32-bit opaque
        blitSpan555To32, blitSpanOpaque32, blitSpanOver32, // into 32-bit premultiplied
    };
    std::memcpy(g_blit.spans, spans, sizeof spans);
    // Every entry must leave true premultiplied words, so the opaque source goes through the
    // function that forces alpha to 255, while the premultiplied one is copied as it is.
    g_blit.widen[0] = blitSpan555To32;
    g_blit.widen[1] = blitSpanOpaque32;
    g_blit.widen[2] = blitSpanCopy32;
}

// Alpha 255 comes in with the red lookup. The masks drop bit 15 of the source, so it never affects
// the result.
uint32_t widen555(uint32_t v)
{
    return g_blit.expandRed[(v >> 10) & 31] | g_blit.expandGreen[(v >> 5) & 31] | g_blit.expandBlue[v & 31];
}

// Channels must be at most 255 and d at most 7 to stay inside the tables. The dither decides which
// way a value rounds: 100 with d = 3 gives 103 >> 3 = 12, with d = 5 it gives 105 >> 3 = 13.
uint16_t pack555(uint32_t red, uint32_t green, uint32_t blue, uint32_t d)
{
    return uint16_t(g_blit.packRed[(red + d) >> 3] | g_blit.packGreen[(green + d) >> 3]
        | g_blit.packBlue[(blue + d) >> 3]);
}

} // namespace

void installBlitSpanFunctions()
{
    // Threads arriving during the build wait for it to finish, so on return the tables are
    // complete for every caller.
    std::call_once(g_blitBuilt, buildBlitTables);
}

// Does not build anything itself; installBlitSpanFunctions must have returned first.
const BlitTables& blitTables()
{
    return g_blit;
}

void blitSpanCopy16(const BlitSpanOp& op)
{
    // A negative count would turn into a huge size_t, so it is stopped here. memmove allows the
    // two rows to overlap, as in a copy within one surface.
    if (op.count > 0)
        std::memmove(op.dst, op.src, size_t(op.count) * 2);
}

void blitSpanCopy32(const BlitSpanOp& op)
{
    if (op.count > 0)
        std::memmove(op.dst, op.src, size_t(op.count) * 4);
}

// Used where the destination's alpha byte has meaning but the source's does not, so the source's
// top byte is overwritten with 255.
void blitSpanOpaque32(const BlitSpanOp& op)
{
    auto* dst = static_cast<uint32_t*>(op.dst);
    const auto* src = static_cast<const uint32_t*>(op.src);
    for (int32_t i = 0; i < op.count; ++i)
        dst[i] = src[i] | 0xFF000000u;
}

void blitSpan555To32(const BlitSpanOp& op)
{
    auto* dst = static_cast<uint32_t*>(op.dst);
    const auto* src = static_cast<const uint16_t*>(op.src);
    for (int32_t i = 0; i < op.count; ++i)
        dst[i] = widen555(src[i]);
}

void blitSpanOver32(const BlitSpanOp& op)
{
    auto* dst = static_cast<uint32_t*>(op.dst);
    const auto* src = static_cast<const uint32_t*>(op.src);
    // Without branches: alpha 255 gives k = 1, whose products shift to
    // nothing (dst = src); alpha 0 selects the destination unchanged.
    int32_t i = 0;
#if defined(__SSE2__)
    // Four pixels a step, the scalar form's sums in 32-bit lanes (a carry
    // out of a channel lands where it lands there) and its products in
    // 16-bit lanes, each below 65536. Each step reads its four sources
    // before it writes: a destination before its source in the same
    // memory reads what the scalar loop reads.
    const __m128i low = _mm_set1_epi32(0x00FF00FF);
    const __m128i high = _mm_set1_epi32(int32_t(0xFF00FF00u));
    const __m128i full = _mm_set1_epi32(256);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= op.count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i alpha = _mm_srli_epi32(s, 24);
        const __m128i k = _mm_sub_epi32(full, alpha);
        // Puts k in both 16-bit halves of each pixel so that one multiply scales two channels. k
        // runs from 1 to 256, and 255 x 256 = 65280 still fits a lane.
        const __m128i kk = _mm_or_si128(k, _mm_slli_epi32(k, 16));
        const __m128i redBlue = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(d, low), kk), 8);
        // These channels were shifted down before the multiply, so the high byte of each product
        // is already in its final place; masking replaces a shift down and back up.
        const __m128i alphaGreen
            = _mm_and_si128(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(d, 8), low), kk), high);
        const __m128i blended = _mm_or_si128(
            _mm_add_epi32(_mm_and_si128(s, low), redBlue), _mm_add_epi32(_mm_and_si128(s, high), alphaGreen));
        const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
            _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, blended)));
    }
#endif
    // Finishes the last zero to three pixels, or does the whole row where SSE2 is not available.
    // Both forms must give identical pixels, or a row's tail would differ from its body.
    for (; i < op.count; ++i) {
        const uint32_t s = src[i];
        const uint32_t alpha = s >> 24;
        const uint32_t k = 256 - alpha;
        const uint32_t d = dst[i];
        const uint32_t blended = ((s & 0x00FF00FF) + (((d & 0x00FF00FF) * k >> 8) & 0x00FF00FF))
            | ((s & 0xFF00FF00) + ((((d >> 8) & 0x00FF00FF) * k) & 0xFF00FF00));
        dst[i] = alpha == 0 ? d : blended;
    }
}

void blitSpan32To555(const BlitSpanOp& op)
{
    auto* dst = static_cast<uint16_t*>(op.dst);
    const auto* src = static_cast<const uint32_t*>(op.src);
    // Row and column are destination positions, so separately drawn parts of a blit continue one
    // dither pattern without a seam. The column sum may wrap, as only its low two bits are used.
    const uint8_t* dither = kDitherMatrix[op.row & 3];
    for (int32_t i = 0; i < op.count; ++i) {
        const uint32_t s = src[i];
        const uint32_t d = dither[(op.column + uint32_t(i)) & 3];
        dst[i] = pack555((s >> 16) & 0xFF, (s >> 8) & 0xFF, s & 0xFF, d);
    }
}

void blitSpanOver555(const BlitSpanOp& op)
{
    auto* dst = static_cast<uint16_t*>(op.dst);
    const auto* src = static_cast<const uint32_t*>(op.src);
    const uint8_t* dither = kDitherMatrix[op.row & 3];
    for (int32_t i = 0; i < op.count; ++i) {
        const uint32_t s = src[i];
        const uint32_t alpha = s >> 24;
        // The pixel is skipped rather than rewritten: sending it through the expansion and dither
        // again could change a destination that nothing covers.
        if (alpha == 0)
            continue;
        const uint32_t d = dither[(op.column + uint32_t(i)) & 3];
        if (alpha == 255) {
            dst[i] = pack555((s >> 16) & 0xFF, (s >> 8) & 0xFF, s & 0xFF, d);
            continue;
        }
        // Each channel: the destination's share plus the source's, then
        // the dither; a premultiplied source keeps the sum within 255 + 7.
        const uint32_t k = 256 - alpha;
        const uint32_t v = dst[i];
        // Source values that are not properly premultiplied can push the sum past 255; the clamp
        // keeps the index within pack555's 33 entries.
        auto channel = [&](uint32_t field, uint32_t source) {
            const uint32_t sum = ((uint32_t(kExpand5[field]) * k) >> 8) + source;
            return sum > 255 ? 255u : sum;
        };
        dst[i] = pack555(channel((v >> 10) & 31, (s >> 16) & 0xFF), channel((v >> 5) & 31, (s >> 8) & 0xFF),
            channel(v & 31, s & 0xFF), d);
    }
}
