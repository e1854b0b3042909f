// render/software/raster/Compositing.cpp
#include "render/software/raster/Compositing.h"

#include "player/display/DisplayGeometry.h"
#include "render/software/raster/BitmapFill.h"
#include "render/software/raster/GlyphRunFill.h"
#include "render/software/raster/GradientFill.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/RasterTables.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

int32_t clampChannel(int32_t v)
{
    return std::clamp(v, 0, 255);
}

// R(x) = (x + ((x + 255) >> 8) + 256) >> 8: the rounding of overlay and
// hard light.
int32_t roundOverlay(int32_t x)
{
    // The result lies above the plain quotient by 255: x = 0 gives 256 >> 8 = 1, and x = 65025
    // gives (65025 + 255 + 256) >> 8 = 256.
    return (x + ((x + 255) >> 8) + 256) >> 8;
}

} // namespace

// Colour transforms whose colour multipliers are 1, offsets 0 and alpha
// multiplier within 0..256 only scale every lane.
bool isAlphaScaleOnly(const ColorTransform& cx)
{
    // A multiplier of 256 stands for 1. Premultiplied colours already contain alpha, so changing
    // alpha alone means scaling all four lanes by one factor; the 0..256 limit keeps each lane
    // within a byte.
    return cx.redMultiplier == 256 && cx.greenMultiplier == 256 && cx.blueMultiplier == 256
        && cx.redOffset == 0 && cx.greenOffset == 0 && cx.blueOffset == 0 && cx.alphaOffset == 0
        && cx.alphaMultiplier >= 0 && cx.alphaMultiplier <= 256;
}

// The mode is stored as given, not checked: pass 3 only after isAlphaScaleOnly has accepted the
// transform, because that mode ignores the maps and every term but the first.
void fillColourTable(const ColorTransform& cx, ColourTable* out, uint8_t mode)
{
    out->mode = mode;
    makeChannelMap(cx.redMultiplier, cx.redOffset, out->maps[0]);
    makeChannelMap(cx.greenMultiplier, cx.greenOffset, out->maps[1]);
    makeChannelMap(cx.blueMultiplier, cx.blueOffset, out->maps[2]);
    makeChannelMap(cx.alphaMultiplier, cx.alphaOffset, out->maps[3]);
    // This order differs from that of the maps: alpha comes first here and last there.
    // applyColourTable reads terms[0] as the alpha multiplier.
    const int16_t terms[8] = { cx.alphaMultiplier, cx.alphaOffset, cx.redMultiplier, cx.redOffset,
        cx.greenMultiplier, cx.greenOffset, cx.blueMultiplier, cx.blueOffset };
    std::memcpy(out->terms, terms, sizeof terms);
}

namespace {

// One blended colour channel.
int32_t blendChannel(int32_t s, int32_t d, int32_t sa, int32_t da, uint8_t mode)
{
    // All inputs are premultiplied and the result may fall outside 0..255, which blendPixel
    // clamps. With both pixels opaque and s = d = 128, multiply gives 128 x 128 / 255, about 64,
    // and screen gives 256 - 64, about 192.
    switch (mode) {
    case kBlendMultiply:
        return div255((255 - sa) * d + (d - da + 255) * s);
    case kBlendScreen:
        return div255(255 * s - d * (s - 255));
    // Lighten and darken compare the two ways of stacking the pixels, source over destination and
    // destination over source, and keep the larger or smaller channel.
    case kBlendLighten:
        return std::max(s + div255((255 - sa) * d), d + div255((255 - da) * s));
    case kBlendDarken:
        return std::min(s + div255((255 - sa) * d), d + div255((255 - da) * s));
    // For opaque pixels this is the distance between the channels: s = 200 and d = 50 give 250 - 2
    // x 50 = 150.
    case kBlendDifference:
        return div255((d + s) * 255 - 2 * std::min(d * sa, s * da));
    case kBlendAdd:
        return std::min(s + d, 255);
    case kBlendSubtract:
        return std::max(d - s, 0);
    // The source's colour is not used, only its alpha: sa = 255 gives 255 - d, and sa = 0 leaves d
    // as it is.
    case kBlendInvert:
        return div255((d + sa) * 255 - 2 * sa * d);
    case kBlendOverlay:
    case kBlendHardlight: {
        // The two modes share both formulas and differ in which pixel picks one: overlay tests the
        // destination against half its alpha, hard light the source against half of its own. With
        // alpha 255 the half is 127, so 128 takes the upper branch.
        const bool upper = mode == kBlendOverlay ? (da >> 1) < d : (sa >> 1) < s;
        if (upper)
            return d + s - roundOverlay((sa - s) * da + d * (2 * s - sa));
        return div255((255 - sa) * d + (2 * d - da + 255) * s);
    }
    default:
        return s;
    }
}

} // namespace

// Multipliers are in 1/256 units and offsets in whole channel steps. Multiplier 128 with offset 10
// maps 200 to (2560 + 25600) >> 8 = 110; results beyond a byte are clamped, so a large offset
// saturates instead of wrapping.
void makeChannelMap(int32_t multiplier, int32_t offset, uint8_t* map)
{
    for (int32_t i = 0; i < 256; ++i)
        map[i] = uint8_t(clampChannel((offset * 256 + i * multiplier) >> 8));
}

bool buildColourTable(
    const ScanlineRasterizer* raster, const ColorTransform& cx, ColourTable* out, bool fillTranslucent)
{
    // No raster counts as version 7 or later. For older content an alpha-only transform does not
    // take the lane-scaling shortcut.
    const bool newer = !raster || raster->contentVersion() >= 7;
    if (newer && isAlphaScaleOnly(cx)) {
        // Nothing would change, so no table is wanted; the caller must check the result, because
        // out has not been written.
        if (cx.alphaMultiplier == 256)
            return false;
        fillColourTable(cx, out, 3);
        return true;
    }
    // Mode 0 maps the lanes without undoing the premultiplication, which is right only for opaque
    // pixels. It therefore needs a fill without translucency and an alpha mapping that cannot
    // bring 255 down.
    const bool keepsAlpha = !fillTranslucent && cx.alphaMultiplier >= 256 && cx.alphaOffset >= 0;
    fillColourTable(cx, out, keepsAlpha ? 0 : 1);
    return true;
}

// Works in place on premultiplied pixels. The lanes are masked to a byte so that they can never
// index past the 256 entries of a map.
void applyColourTable(const ColourTable& table, IPixel* span, int32_t count)
{
    const auto& m = table.maps;
    for (int32_t i = 0; i < count; ++i) {
        const IPixel p = span[i];
        const uint32_t r = pixelRed(p) & 0xff, g = pixelGreen(p) & 0xff, b = pixelBlue(p) & 0xff;
        const uint32_t a = pixelAlpha(p) & 0xff;
        switch (table.mode) {
        case 0:
            span[i] = makePixel(m[0][r], m[1][g], m[2][b], m[3][a]);
            break;
        case 3: {
            // The factor is 0..256, so 128 turns a lane of 200 into 25600 >> 8 = 100 and 256
            // leaves it unchanged. Scaling colour and alpha alike keeps the pixel premultiplied.
            const uint32_t k = uint32_t(table.terms[0]);
            span[i] = makePixel((r * k) >> 8, (g * k) >> 8, (b * k) >> 8, (a * k) >> 8);
            break;
        }
        default: {
            // Offsets and multipliers apply to straight colour, so this path divides the old alpha
            // out, maps the channel and multiplies the new alpha in.
            const uint32_t alpha = m[3][a];
            if (alpha == 0 || a == 0) {
                // A transparent pixel has no colour to map; only the
                // alpha offset can make it visible, as black.
                span[i] = alpha == 0 ? 0 : makePixel(0, 0, 0, alpha);
                break;
            }
            // a is not 0 here. The reciprocal stands in for a division by alpha: c = 64 with a =
            // 128 gives a straight value of about 127, capped at 255 in case c exceeds a.
            const uint32_t k = rasterTables().reciprocal255[a];
            auto channel = [&](uint32_t c, const uint8_t* map) {
                const uint32_t straight = a == 255 ? c : std::min<uint32_t>((c * k) >> 8, 255);
                // The + 1 makes alpha 255 exact, as 256 x m >> 8 = m. With alpha 127 a mapped 200
                // becomes 100, and the result cannot exceed alpha.
                return ((alpha + 1) * map[straight]) >> 8;
            };
            span[i] = makePixel(channel(r, m[0]), channel(g, m[1]), channel(b, m[2]), alpha);
            break;
        }
        }
    }
}

BlendStack::~BlendStack()
{
    // Only stacks made by copy own their tables. Those made by shallowCopyInto share the source's,
    // and deleting them here would free them twice.
    if (ownsTables) {
        for (ColourTable* table : tables)
            delete table;
    }
}

// Leaves tables and ownsTables for the caller to settle, because the two kinds of copy treat them
// differently. Transforms are carried over as pointers, so both stacks refer to the same objects.
void BlendStack::copyLevels(const BlendStack& from, BlendStack* to)
{
    to->depth = std::min<uint8_t>(from.depth, kMaxDepth);
    to->cursor = from.cursor;
    std::copy(std::begin(from.layerNumbers), std::end(from.layerNumbers), to->layerNumbers);
    std::copy(std::begin(from.modes), std::end(from.modes), to->modes);
    std::copy(std::begin(from.colourTransforms), std::end(from.colourTransforms), to->colourTransforms);
    std::copy(std::begin(from.shaders), std::end(from.shaders), to->shaders);
}

// The caller owns the returned stack, and with it a new table for each level that has a transform
// with flags set. Levels without one are passed over by nextColourTable.
BlendStack* BlendStack::copy(const BlendStack& from, const ScanlineRasterizer* raster)
{
    BlendStack* made = new BlendStack();
    copyLevels(from, made);
    made->ownsTables = true;
    const bool newer = !raster || raster->contentVersion() >= 7;
    for (int level = 0; level < made->depth; ++level) {
        const ColorTransform* cx = made->colourTransforms[level];
        if (!cx || cx->flags == 0)
            continue;
        ColourTable* table = new ColourTable();
        // Uses the version rule of buildColourTable but never mode 0, since the pixels passing
        // through a level may be translucent.
        fillColourTable(*cx, table, newer && isAlphaScaleOnly(*cx) ? 3 : 1);
        made->tables[level] = table;
    }
    return made;
}

// The memory must be large enough and aligned for a BlendStack, and it stays the caller's. The
// tables are borrowed, so the source stack has to outlive this one.
BlendStack* BlendStack::shallowCopyInto(void* memory, const BlendStack& from)
{
    BlendStack* made = new (memory) BlendStack();
    copyLevels(from, made);
    std::copy(std::begin(from.tables), std::end(from.tables), made->tables);
    made->ownsTables = false;
    return made;
}

// Null means either that the level is out of range or that it has no transform; callers treat both
// as nothing to apply.
const ColourTable* levelColourTable(const BlendStack& stack, int32_t level)
{
    return level >= 0 && level < stack.depth ? stack.tables[level] : nullptr;
}

// The cursor is left one past the level returned, so calling again with it visits the remaining
// tables in order. At the end it equals the depth, and further calls keep returning null.
const ColourTable* nextColourTable(const BlendStack& stack, int32_t* cursor)
{
    for (int32_t level = std::max(*cursor, 0); level < stack.depth; ++level) {
        if (stack.tables[level]) {
            *cursor = level + 1;
            return stack.tables[level];
        }
    }
    *cursor = stack.depth;
    return nullptr;
}

namespace {

// Null until setShaderBlendPixel is called. blendPixel loads it once into a local, so the pointer
// it tests is the one it calls even if another thread stores a new value in between.
std::atomic<ShaderBlendPixel> g_shaderBlendPixel { nullptr };

} // namespace

void setShaderBlendPixel(ShaderBlendPixel run)
{
    g_shaderBlendPixel.store(run);
}

IPixel blendPixel(IPixel src, IPixel dst, uint8_t mode, void* shader)
{
    const int32_t sa = int32_t(pixelAlpha(src) & 0xff);
    const int32_t da = int32_t(pixelAlpha(dst) & 0xff);
    switch (mode) {
    case kBlendAlpha:
    case kBlendErase: {
        // Only the source's alpha matters: one mode keeps the destination in proportion to it, the
        // other removes that share. All four lanes are scaled together, so an opaque source leaves
        // the pixel as it was or clears it.
        const int32_t k = mode == kBlendAlpha ? sa : 255 - sa;
        return makePixel(div255(int32_t(pixelRed(dst) & 0xff) * k),
            div255(int32_t(pixelGreen(dst) & 0xff) * k), div255(int32_t(pixelBlue(dst) & 0xff) * k),
            div255(da * k));
    }
    case kBlendShader:
        // Without an instance or an interpreter the pixel is the marker
        // colour.
        if (const ShaderBlendPixel run = g_shaderBlendPixel.load(); run && shader)
            return run(shader, src, dst);
        // blendSpan sends a shader level without an instance to source-over instead, so spans
        // reach this with an instance but no interpreter set.
        return makePixel(0, 255, 255, 0);
    case kBlendMultiply:
    case kBlendScreen:
    case kBlendLighten:
    case kBlendDarken:
    case kBlendDifference:
    case kBlendAdd:
    case kBlendSubtract:
    case kBlendInvert:
    case kBlendOverlay:
    case kBlendHardlight: {
        // The clamp is needed because several of the formulas can leave the byte range when a
        // colour exceeds its alpha.
        auto channel = [&](uint32_t s, uint32_t d) {
            return uint32_t(clampChannel(blendChannel(int32_t(s & 0xff), int32_t(d & 0xff), sa, da, mode)));
        };
        // Add and subtract sum the alphas, while the other modes use the source-over coverage: 128
        // over 128 gives 128 + 128 x 127 / 255, about 192. An opaque destination stays exactly 255
        // whatever the rounding.
        uint32_t alpha;
        if (mode == kBlendAdd || mode == kBlendSubtract)
            alpha = uint32_t(std::min(sa + da, 255));
        else
            alpha = da == 255 ? 255 : uint32_t(clampChannel(sa + div255(da * (255 - sa))));
        return makePixel(channel(pixelRed(src), pixelRed(dst)), channel(pixelGreen(src), pixelGreen(dst)),
            channel(pixelBlue(src), pixelBlue(dst)), alpha);
    }
    default:
        return sourceOver(src, dst);
    }
}

void blendSpan(const IPixel* src, IPixel* dst, int32_t count, uint8_t mode, bool constantSource, void* shader)
{
    // The test depends on the numeric order of the mode constants. A mode added outside the range
    // from multiply to shader would be painted as plain source-over.
    const bool over = mode < kBlendMultiply || mode > kBlendShader || (mode == kBlendShader && !shader);
    for (int32_t i = 0; i < count; ++i) {
        // With a constant source only src[0] is read, so the caller may supply a single pixel.
        const IPixel s = constantSource ? src[0] : src[i];
        dst[i] = over ? sourceOver(s, dst[i]) : blendPixel(s, dst[i], mode, shader);
    }
}

#if defined(__SSE2__)
namespace {

// sourceOver on the two pixels of a register: each lane's product with
// 256 - alpha stays within 16 bits while the lane is at most 255, so the
// scalar form's shifts and masks are the lanes' own; a stack of
// translucent gradients composites every pixel of its spans this way.
// Pairs with a lane above 255 (whose products carry into the next lane in
// the scalar form) take the scalar path.
inline bool lanesFitBytes(__m128i src, __m128i dst)
{
    const __m128i high = _mm_and_si128(_mm_or_si128(src, dst), _mm_set1_epi16(int16_t(0xff00)));
    // A mask of 0xffff means that all sixteen bytes compared equal to zero, so no lane in either
    // register has bits above its low byte.
    return _mm_movemask_epi8(_mm_cmpeq_epi8(high, _mm_setzero_si128())) == 0xffff;
}

inline __m128i sourceOverTwo(__m128i src, __m128i dst)
{
    const __m128i low = _mm_set1_epi16(0xff);
    // Shuffle control 0xff selects word 3 of each half, the alpha lane, and spreads it over that
    // pixel's four lanes.
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xff), 0xff);
    const __m128i k = _mm_sub_epi16(_mm_set1_epi16(256), _mm_and_si128(alpha, low));
    // The largest product is 255 x 256 = 65280. An alpha of 0 gives k = 256, which returns the
    // destination lane exactly.
    const __m128i scaled = _mm_srli_epi16(_mm_mullo_epi16(dst, k), 8);
    return _mm_and_si128(_mm_add_epi16(src, scaled), low);
}

} // namespace
#endif

void compositeOverSpan(const IPixel* src, IPixel* dst, int32_t count)
{
    int32_t i = 0;
#if defined(__SSE2__)
    // Unaligned loads let a span start at any pixel. An odd last pixel is left to the scalar loop
    // below.
    for (; i + 2 <= count; i += 2) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        if (lanesFitBytes(s, d)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), sourceOverTwo(s, d));
        } else {
            dst[i] = sourceOver(src[i], dst[i]);
            dst[i + 1] = sourceOver(src[i + 1], dst[i + 1]);
        }
    }
#endif
    for (; i < count; ++i)
        dst[i] = sourceOver(src[i], dst[i]);
}

// The entries are used as indexes without a check, so each must lie within the ramp.
void compositeRampOverSpan(const uint32_t* ramp, const uint16_t* entries, IPixel* dst, int32_t count)
{
    int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 2 <= count; i += 2) {
        const __m128i words = _mm_unpacklo_epi32(
            _mm_cvtsi32_si128(int32_t(ramp[entries[i]])), _mm_cvtsi32_si128(int32_t(ramp[entries[i + 1]])));
        // Interleaving with zero bytes spreads each packed word into four 16-bit lanes, matching
        // what unpackPixel gives the scalar path. The source lanes therefore always fit, and the
        // test below can fail only because of dst.
        const __m128i s = _mm_unpacklo_epi8(words, _mm_setzero_si128());
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        if (lanesFitBytes(s, d)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), sourceOverTwo(s, d));
        } else {
            dst[i] = sourceOver(unpackPixel(ramp[entries[i]]), dst[i]);
            dst[i + 1] = sourceOver(unpackPixel(ramp[entries[i + 1]]), dst[i + 1]);
        }
    }
#endif
    for (; i < count; ++i)
        dst[i] = sourceOver(unpackPixel(ramp[entries[i]]), dst[i]);
}

// Every lane of an unpacked word and of a source-over of two such pixels
// lies within a byte, so the words take the vector steps without the test
// of compositeOverSpan and pack back unchanged: four pixels a step, and no
// span of unpacked pixels between the fills and the row.
void compositeRampOverWords(const uint32_t* ramp, const uint16_t* entries, uint32_t* dst, int32_t count)
{
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        // _mm_set_epi32 takes its highest lane first, so the entries are listed backwards to put
        // pixel i in the lowest lane, where the load of dst has it.
        const __m128i s = _mm_set_epi32(int32_t(ramp[entries[i + 3]]), int32_t(ramp[entries[i + 2]]),
            int32_t(ramp[entries[i + 1]]), int32_t(ramp[entries[i]]));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i low = sourceOverTwo(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i high = sourceOverTwo(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        // The pack saturates, but sourceOverTwo has already masked each lane to a byte, so no
        // value changes.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i)
        dst[i] = packPixel(sourceOver(unpackPixel(ramp[entries[i]]), unpackPixel(dst[i])));
}

void compositeWordOverWords(uint32_t word, uint32_t* dst, int32_t count)
{
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Two unpacked copies of the word, one for each pixel of a register, serve both halves of
    // every step.
    const __m128i s = _mm_unpacklo_epi8(_mm_set1_epi32(int32_t(word)), zero);
    for (; i + 4 <= count; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i low = sourceOverTwo(s, _mm_unpacklo_epi8(d, zero));
        const __m128i high = sourceOverTwo(s, _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(low, high));
    }
#endif
    const IPixel pixel = unpackPixel(word);
    for (; i < count; ++i)
        dst[i] = packPixel(sourceOver(pixel, unpackPixel(dst[i])));
}

namespace {

// The words of a translucent bitmap row over the row's, four pixels a step,
// each as compositing their unpacked pixels gives it. skipClear: a source of
// alpha 0 leaves its destination alone whatever its colour bytes hold, as
// the unpacked composite skips it; else every source word is composited, as
// a span of its unpacked pixels composites over the row's (each lane within
// a byte).
template <bool skipClear>
inline void compositeWords(const uint32_t* src, uint32_t* dst, int32_t count, uint32_t destinationBits)
{
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Set in each destination word before blending. With 0xFF000000 a row whose top byte carries
    // no alpha is read as opaque.
    const __m128i bits = _mm_set1_epi32(int32_t(destinationBits));
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i)), bits);
        const __m128i low = sourceOverTwo(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i high = sourceOverTwo(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        __m128i over = _mm_packus_epi16(low, high);
        if constexpr (skipClear) {
            const __m128i clear = _mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero);
            // Takes the destination with destinationBits already set, not the word as loaded, so
            // skipped pixels are stored in the same form as blended ones and as the scalar tail's.
            over = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, over));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), over);
    }
#endif
    for (; i < count; ++i) {
        const uint32_t d = dst[i] | destinationBits;
        dst[i]
            = skipClear && src[i] >> 24 == 0 ? d : packPixel(sourceOver(unpackPixel(src[i]), unpackPixel(d)));
    }
}

} // namespace

void compositeWordsOverWords(const uint32_t* src, uint32_t* dst, int32_t count, uint32_t destinationBits)
{
    compositeWords<true>(src, dst, count, destinationBits);
}

// With alpha 0 the destination is kept whole and the source's colour bytes are still added:
// 0x00000010 raises the lowest channel by 16, where compositeWordsOverWords would leave it alone.
void compositeEachWordOverWords(const uint32_t* src, uint32_t* dst, int32_t count, uint32_t destinationBits)
{
    compositeWords<false>(src, dst, count, destinationBits);
}

void compositeColourOverSpan(IPixel pixel, IPixel* dst, int32_t count)
{
    int32_t i = 0;
#if defined(__SSE2__)
    // Both halves hold the same pixel. If one of its own lanes is above 255, every pair fails the
    // test below and goes through the scalar form.
    const __m128i s = _mm_set1_epi64x(int64_t(pixel));
    for (; i + 2 <= count; i += 2) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        if (lanesFitBytes(s, d)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), sourceOverTwo(s, d));
        } else {
            dst[i] = sourceOver(pixel, dst[i]);
            dst[i + 1] = sourceOver(pixel, dst[i + 1]);
        }
    }
#endif
    for (; i < count; ++i)
        dst[i] = sourceOver(pixel, dst[i]);
}

// With constant set only pixels[0] is read. Fills that blend go through a fixed buffer, so count
// must not exceed kSpanChunk.
void compositeFillPixels(RColor* fill, const IPixel* pixels, bool constant, IPixel* span, int32_t count)
{
    if (count <= 0)
        return;
    // Compositing 0 replaces the span without reading it, which lets compositeStack hand over an
    // unfilled buffer for such a bottom fill.
    if (fill->compositing == 0) {
        for (int32_t i = 0; i < count; ++i)
            span[i] = constant ? pixels[0] : pixels[i];
        return;
    }
    if (fill->compositing == 1 || !fill->blendStack) {
        if (constant)
            compositeColourOverSpan(pixels[0], span, count);
        else
            compositeOverSpan(pixels, span, count);
        return;
    }
    // A blend group paints this fill: its pixels pass through the tables of
    // the levels from the cursor on, then blend by the group's mode.
    IPixel temp[kSpanChunk];
    // A constant source needs just one pixel taken through the tables; blendSpan then repeats it
    // over the span.
    const int32_t produced = constant ? 1 : count;
    std::copy(pixels, pixels + produced, temp);
    const BlendStack& stack = *fill->blendStack;
    // Bit 0x80 marks a cursor set by paintFillAs, with the level in the low seven bits: 0x82
    // starts at level 2. Without the mark, every level's table applies.
    int32_t cursor = (stack.cursor & 0x80) ? (stack.cursor & 0x7f) : 0;
    while (const ColourTable* table = nextColourTable(stack, &cursor))
        applyColourTable(*table, temp, produced);
    blendSpan(temp, span, count, fill->compositing, constant, fill->blendShader);
}

namespace {

bool belongsToGroup(const RColor* fill, int32_t level, uint32_t layer)
{
    const BlendStack* stack = fill->blendStack;
    // At a negative level there is no layer to match, so any fill with a stack qualifies; the test
    // also keeps layerNumbers from being indexed below 0.
    return stack && level < stack->depth && (level < 0 || stack->layerNumbers[level] == layer);
}

// Paints one fill through its composite callback with its blend stack's
// cursor at `cursor` and the compositing byte set to mode.
void paintFillAs(
    RColor* fill, uint8_t mode, void* shader, int32_t cursor, int32_t x0, int32_t x1, IPixel* dst)
{
    // The fill must have a blend stack. The mode, shader and cursor travel to the callback through
    // the fill's own fields, which are restored afterwards, so no other thread may paint the same
    // fill or share its stack meanwhile.
    BlendStack* stack = fill->blendStack;
    const uint8_t savedCompositing = fill->compositing;
    void* savedShader = fill->blendShader;
    const uint8_t savedCursor = stack->cursor;
    fill->compositing = mode;
    fill->blendShader = shader;
    stack->cursor = uint8_t(0x80 | (cursor & 0x7f));
    fill->compositeSpan(fill, x0, x1, dst);
    fill->compositing = savedCompositing;
    fill->blendShader = savedShader;
    stack->cursor = savedCursor;
}

} // namespace

int32_t paintLayerGroup(ScanlineRasterizer* raster, RColor* const* stack, int32_t count, int32_t x0,
    int32_t x1, IPixel* dst, int32_t level, uint32_t layer)
{
    // The stack is ordered top first, so painting runs from the last entry down to index 0. The
    // return value is how many fills remain; equal to count, it means the bottom one belongs to no
    // group here.
    int32_t i = count;
    while (i > 0) {
        RColor* fill = stack[i - 1];
        BlendStack* blend = fill->blendStack;
        if (!blend || blend->depth == 0
            || (level >= 0 && (blend->depth <= level || blend->layerNumbers[level] != layer)))
            break;
        // The group level: the first level past ours that is not normal.
        int32_t group = level + 1;
        while (group < blend->depth && blend->modes[group] == kBlendNormal)
            ++group;
        if (group >= blend->depth) {
            // Only normal levels remain: source-over through their tables.
            paintFillAs(fill, kBlendLayer, nullptr, level + 1, x0, x1, dst);
            --i;
            continue;
        }
        const uint8_t mode = blend->modes[group];
        void* shader = mode == kBlendShader ? blend->shaders[group] : nullptr;
        if (level < 0 && !raster->isLayerSurface()) {
            // "alpha" and "erase" act on a layer's own pixels; off a layer
            // surface they would eat the stage, so the fill is skipped.
            bool layerOnly = false;
            // Deeper levels count too: a normal-looking outer group with an erase level inside it
            // is skipped as well.
            for (int32_t l = group; l < blend->depth; ++l)
                layerOnly = layerOnly || blend->modes[l] == kBlendAlpha || blend->modes[l] == kBlendErase;
            if (layerOnly) {
                --i;
                continue;
            }
        }
        const uint32_t groupLayer = blend->layerNumbers[group];
        // A group of several fills has to be composited on its own first, since blending each fill
        // separately would let overlapping members blend with one another. A lone fill needs no
        // buffer.
        if (i >= 2 && belongsToGroup(stack[i - 2], group, groupLayer)) {
            // Starts transparent so that only the group's own pixels reach the blend. The buffer
            // limits x1 - x0 to kSpanChunk.
            IPixel temp[kSpanChunk] = {};
            // Passes i, not i - 1, so the current fill is painted inside the group. It matches
            // that level and layer, so at least one fill is consumed and the loop moves on: from i
            // = 5, a return of 3 means two were painted.
            const int32_t left = paintLayerGroup(raster, stack, i, x0, x1, temp, group, groupLayer);
            if (const ColourTable* table = levelColourTable(*blend, group))
                applyColourTable(*table, temp, x1 - x0);
            blendSpan(temp, dst, x1 - x0, mode, false, shader);
            i = left;
        } else {
            // The cursor is at the group's own level rather than past it, so its table is applied
            // to the fill's pixels before the blend.
            paintFillAs(fill, mode, shader, group, x0, x1, dst);
            --i;
        }
    }
    return i;
}

void ScanlineRasterizer::compositeStack(int32_t x0, int32_t x1, RColor* const* stack, int32_t count)
{
    if (count <= 0)
        return;
    // Such a run paints the row through its own callback, with no span read, composited or written
    // here.
    if (count == 1 && GlyphRunFill::paintsAlone(stack[0])) {
        stack[0]->paintSpan(stack[0], x0, x1, false);
        return;
    }
    RColor* bottom = stack[count - 1];
    // The bottom must replace the row, with no blend stack and compositing 0; otherwise the result
    // would depend on pixels already there and could not be one colour.
    if (m_writeSpan == writeSpan32 && bottom->kind == RColor::kSolid && bottom->compositing == 0
        && !bottom->blendStack) {
        // Solids down to an opaque one are one colour over the whole span
        // (translucent rectangles over others): written as the chunks below
        // would write it, without a span to fill and read back.
        IPixel colour = bottom->colour;
        int32_t remaining = count - 1;
        // Folds from the bottom up, as source-over depends on order. If a fill that is not a plain
        // solid stops the loop, the colour is dropped and the paths below start again from the
        // whole stack.
        for (; remaining > 0 && stack[remaining - 1]->kind == RColor::kSolid
             && !stack[remaining - 1]->blendStack;
             --remaining)
            colour = sourceOver(stack[remaining - 1]->colour, colour);
        if (remaining == 0) {
            for (int32_t a = x0; a < x1; a += kSpanChunk)
                writeColour32(this, a, std::min(x1, a + kSpanChunk), colour);
            return;
        }
    }
    // Translucent gradients over an opaque gradient or solid (overlapping
    // shapes of gradient fills, one over the background) composite in the
    // row's own words: no span of unpacked pixels to fill, composite over
    // and pack again.
    if (m_writeSpan == writeSpan32 && compositeGradientStackOnRow(this, x0, x1, stack, count))
        return;
    // Applies to a bitmap with nothing beneath it in the stack. When it declines, the later paths
    // still get their turn.
    if (m_writeSpan == writeSpan32 && count == 1 && compositeBitmapOnRow(this, bottom, x0, x1))
        return;
    // Translucent unscaled bitmaps over an opaque background (screens laid
    // over one another) likewise.
    if (m_writeSpan == writeSpan32 && compositeBitmapStackOnRow(this, x0, x1, stack, count))
        return;
    IPixel span[kSpanChunk];
    // Working in chunks bounds the buffers here, in compositeFillPixels and in paintLayerGroup,
    // all of which hold kSpanChunk pixels.
    for (int32_t a = x0; a < x1; a += kSpanChunk) {
        const int32_t b = std::min(x1, a + kSpanChunk);
        const int32_t n = b - a;
        int32_t remaining = count;
        // The row's present pixels are needed when the bottom fill does not simply replace them.
        // The count is left whole, so the bottom fill is still painted by the loop below; an erase
        // at the bottom starts from transparent instead.
        if (bottom->compositing != 0 || bottom->blendStack || bottom->kind == RColor::kGlyphLcd) {
            if (bottom->kind == RColor::kErase)
                std::fill(span, span + n, IPixel(0));
            else
                m_readSpan(this, a, b, span);
        } else if (bottom->kind == RColor::kSolid) {
            // Opaque solids at the bottom merge into one colour first.
            IPixel colour = bottom->colour;
            // The bottom solid is already in the colour, so counting starts above it. Each further
            // solid merged saves a pass over the span.
            remaining = count - 1;
            while (remaining > 0) {
                RColor* above = stack[remaining - 1];
                if (above->kind != RColor::kSolid || above->blendStack)
                    break;
                colour = sourceOver(above->colour, colour);
                --remaining;
            }
            std::fill(span, span + n, colour);
        } else {
            // With compositing 0 the bottom fill stores its pixels outright, so the span needs no
            // clearing or reading beforehand.
            bottom->compositeSpan(bottom, a, b, span);
            remaining = count - 1;
        }
        while (remaining > 0) {
            RColor* fill = stack[remaining - 1];
            // Level -1 means outside any group, where the layer argument is not looked at. One
            // call may take several fills, including ones it skips, so remaining is set from the
            // result instead of being stepped by one.
            const int32_t left
                = fill->blendStack ? paintLayerGroup(this, stack, remaining, a, b, span, -1, 0) : remaining;
            if (left < remaining)
                remaining = left;
            else {
                // Reached by fills without a blend stack and by those whose stack has depth 0,
                // which paintLayerGroup hands back untouched.
                fill->compositeSpan(fill, a, b, span);
                --remaining;
            }
        }
        // The row is written once per chunk, after every fill has been composited, so intermediate
        // results never reach the surface.
        m_writeSpan(this, a, b, span, false);
    }
}
