// render/software/raster/GradientFill.cpp
#include "render/software/raster/GradientFill.h"

#include "player/core/CorePlayer.h"
#include "player/core/platform/PlayerRasterCaches.h"
#include "render/software/raster/Compositing.h"
#include "render/software/raster/FillChunks.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const uint8_t kGradientDither[8][8] = {
    { 0, 32, 8, 40, 2, 34, 10, 42 },
    { 48, 16, 56, 24, 50, 18, 58, 26 },
    { 12, 44, 4, 36, 14, 46, 6, 38 },
    { 60, 28, 52, 20, 62, 30, 54, 22 },
    { 3, 35, 11, 43, 1, 33, 9, 41 },
    { 51, 19, 59, 27, 49, 17, 57, 25 },
    { 15, 47, 7, 39, 13, 45, 5, 37 },
    { 63, 31, 55, 23, 61, 29, 53, 21 },
};

namespace {

constexpr int kEntries = GradRampHashTable::kRampEntries;

// Channel c (0 blue .. 3 alpha) of a 0xAARRGGBB word.
uint32_t channelOf(uint32_t word, int c)
{
    return (word >> (8 * c)) & 0xFF;
}

float srgbToLinearUnit(float v)
{
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float linearToSrgbUnit(float v)
{
    return v <= 0.003130805f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

// The stop colours as channel values, linear light when asked (colour
// channels only: alpha is not a light level).
void stopChannels(const GradientRampKey& stops, bool linear, float (*out)[4], bool truncate)
{
    for (int s = 0; s < stops.count; ++s) {
        for (int c = 0; c < 4; ++c) {
            float v = float(channelOf(stops.colours[s], c));
            if (linear && c < 3) {
                v = srgbToLinearUnit(v / 255.0f) * 255.0f;
                if (truncate)
                    v = float(int(v));
            }
            out[s][c] = v;
        }
    }
}

// Entry i's channels from the stops: before the first stop the first
// colour, after the last the last; between stops r0 < i <= r1 the
// weighted mean (integer division for the 8-bit ramp).
template <typename Channel, typename Mix>
void interpolateEntry(const GradientRampKey& stops, const float (*colours)[4], int i, Channel* out, Mix mix)
{
    const int n = stops.count;
    if (i <= stops.ratios[0]) {
        for (int c = 0; c < 4; ++c)
            out[c] = Channel(colours[0][c]);
        return;
    }
    for (int s = 0; s + 1 < n; ++s) {
        const int r0 = stops.ratios[s], r1 = stops.ratios[s + 1];
        if (r0 < i && i <= r1) {
            for (int c = 0; c < 4; ++c)
                out[c] = mix(colours[s][c], colours[s + 1][c], r1 - i, i - r0, r1 - r0);
            return;
        }
    }
    for (int c = 0; c < 4; ++c)
        out[c] = Channel(colours[n - 1][c]);
}

GradientRampKey usableStops(const GradientRampKey& stops)
{
    GradientRampKey k = stops;
    k.count = uint8_t(std::clamp<int>(k.count, 0, GradientRampKey::kMaxStops));
    if (k.count == 0) {
        // No stops: one transparent stop, so the ramp is defined.
        k.count = 1;
        k.ratios[0] = 0;
        k.colours[0] = 0;
    }
    return k;
}

// --- Positions and spread ----------------------------------------------------------

struct Position {
    int64_t x, y;
};

Position samplePosition(const GradientSampling& m, int32_t x, int32_t y)
{
    const int64_t px = int64_t(x) << 8, py = int64_t(y) << 8;
    return { ((int64_t(m.a) * px + int64_t(m.c) * py) >> 16) + m.tx,
        ((int64_t(m.b) * px + int64_t(m.d) * py) >> 16) + m.ty };
}

inline int32_t spreadIndex64(int64_t index, uint8_t spread)
{
    if (spread == 0)
        return int32_t(std::clamp<int64_t>(index, 0, 256));
    // Reflect and repeat look only at the low nine bits.
    return spreadGradientIndex(int32_t(index & 0x1FF), spread);
}

int64_t clampToInt32(int64_t v)
{
    return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}

inline int64_t radialValue(const Position& p)
{
    const int64_t x = p.x >> 14, y = p.y >> 14;
    // Each square may pass 2^62 for absurd positions: saturate first.
    const int64_t cx = std::min<int64_t>(std::abs(x), 65536), cy = std::min<int64_t>(std::abs(y), 65536);
    return std::min<int64_t>(cx * cx + cy * cy, 65535);
}

double focalT(const GradientData& g, double px, double py)
{
    const double f = double(std::clamp<int32_t>(g.focal, -250, 250)) / 256.0;
    const double X = px / 4194304.0 - f;
    const double Y = py / 4194304.0;
    const double G = 1.0 / (1.0 - f * f);
    const double fxg = f * X * G;
    return fxg + std::sqrt((Y * Y + X * X) * G + fxg * fxg);
}

float spreadT(float t, uint8_t spread)
{
    switch (spread) {
    case 1: {
        const float a = std::fabs(t);
        const float whole = std::floor(a);
        const float fraction = a - whole;
        return (int64_t(whole) & 1) ? 1.0f - fraction : fraction;
    }
    case 2:
        return t - std::floor(t);
    default:
        return std::clamp(t, 0.0f, 1.0f);
    }
}

IPixel floatRampPixel(const GradientData& g, float t, int32_t x, int32_t y)
{
    if (!(t == t))
        t = 0; // a NaN position (degenerate matrix) takes the first entry
    const float u = t >= 1.0f ? 255.99997f : 256.0f * std::max(t, 0.0f);
    const int32_t i = int32_t(u);
    const float fraction = u - float(i);
    const float d = float(kGradientDither[y & 7][x & 7]) / 64.0f;
    const float* a = g.floatRamp[i];
    const float* b = g.floatRamp[std::min(i + 1, kEntries - 1)];
    uint32_t lanes[4];
    for (int c = 0; c < 4; ++c)
        lanes[c] = uint32_t(std::clamp(std::floor(d + a[c] + (b[c] - a[c]) * fraction), 0.0f, 255.0f));
    return makePixel(lanes[0], lanes[1], lanes[2], lanes[3]);
}

float floatT(const GradientData& g, const Position& p)
{
    if (g.code == GradientData::kLinear)
        return float(double(p.x) / 8388608.0 + 0.5);
    return float(focalT(g, double(p.x), double(p.y)));
}

// --- Span fetch -------------------------------------------------------------------------

// The span fetch writes the ramp's words either as they are, or-ed with the
// opaque alpha of a span written straight to a 32-bit row, or unpacked for
// the spans that composite, which then take no unpacking pass. Look puts
// the ramp entry of an index into an output slot; the shared ramp stays
// the one read.
struct WordLook {
    const uint32_t* ramp;
    uint32_t orBits;
    void put(uint32_t& slot, int32_t i) const { slot = ramp[i] | orBits; }
};

// A word's bytes widened to 16-bit lanes are its unpacked pixel (blue in
// the lowest lane), one instruction where the shifts and masks take ten.
inline IPixel widenWord(uint32_t word)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_cvtsi32_si128(int32_t(word));
    return IPixel(_mm_cvtsi128_si64(_mm_unpacklo_epi8(bytes, _mm_setzero_si128())));
#else
    return unpackPixel(word);
#endif
}

struct PixelLook {
    const uint32_t* ramp;
    void put(IPixel& slot, int32_t i) const { slot = widenWord(ramp[i]); }
};

// A linear gradient's entries along a row: one loop per spread, so the
// per-pixel work is a shift, a bound and a load. Positions stay within
// 64 bits: a row of 2^31 pixels at the largest step moves 2^54.
template <uint8_t spread, typename Look, typename Out>
void linearEntriesWith(const Look& look, int64_t px, int64_t dx, int32_t count, Out* out)
{
    for (int32_t i = 0; i < count; ++i, px += dx) {
        const int64_t index = (px >> 15) + 128;
        int32_t entry;
        if constexpr (spread == 0) {
            entry = int32_t(index < 0 ? 0 : (index > 256 ? 256 : index));
        } else if constexpr (spread == 1) {
            const int32_t low = int32_t(index & 0x1FF);
            entry = ((low & 0x100) ? (low ^ 0xFF) : low) & 0xFF;
        } else {
            entry = int32_t(index & 0xFF);
        }
        look.put(out[i], entry);
    }
}

template <typename Look, typename Out>
void linearEntries(const Look& look, int64_t px, int64_t dx, int32_t count, uint8_t spread, Out* out)
{
    if (spread == 1)
        linearEntriesWith<1>(look, px, dx, count, out);
    else if (spread == 2)
        linearEntriesWith<2>(look, px, dx, count, out);
    else
        linearEntriesWith<0>(look, px, dx, count, out);
}

// A radial gradient's entries along a row: the entry is the whole part of
// the distance from the centre in ramp units, clamped to 255.
template <typename Look, typename Out>
void radialEntries(const Look& look, Position p, int64_t dx, int64_t dy, int32_t count, Out* out)
{
    for (int32_t i = 0; i < count; ++i, p.x += dx, p.y += dy) {
        // The square is at most 65535, whose float is exact, and a float
        // root of an integer below 2^16 never rounds up to the next whole
        // number (the nearest whole root is more than 2^-9 away, the float's
        // step there 2^-16): the whole part is the exact integer root.
        const int32_t v = int32_t(radialValue(p));
        look.put(out[i], int32_t(std::sqrt(float(v))));
    }
}

// The entries of a span as indices, for a second pass that reads the ramp:
// the positions of eight pixels a step in 32-bit lanes where the span's
// positions fit them, one at a time where they do not.
constexpr int32_t kIndexLanes = 8;

struct IndexLook {
    void put(uint16_t& slot, int32_t i) const { slot = uint16_t(i); }
};

// Whether p + k * d fits 32 bits for every k up to count rounded up to a
// whole step of lanes, and so does the step itself.
bool lanesFit(int64_t p, int64_t d, int32_t count)
{
    const int64_t last = p + d * (int64_t(count) + kIndexLanes);
    const int64_t step = d * kIndexLanes;
    return p >= INT32_MIN && p <= INT32_MAX && last >= INT32_MIN && last <= INT32_MAX && step >= INT32_MIN
        && step <= INT32_MAX;
}

#if defined(__SSE2__)
// p, p + d, p + 2d, p + 3d (p and d fit 32 bits, lanesFit).
inline __m128i laneStarts(int64_t p, int64_t d)
{
    const int32_t q = int32_t(p), e = int32_t(d);
    return _mm_set_epi32(int32_t(uint32_t(q) + 3 * uint32_t(e)), int32_t(uint32_t(q) + 2 * uint32_t(e)),
        int32_t(uint32_t(q) + uint32_t(e)), q);
}

// The linear entries of eight positions' 32-bit lanes, as the scalar loop
// takes them: pad clamps after the shift (the pack's saturation keeps the
// order), reflect and repeat keep the low nine bits before the pack.
template <uint8_t spread> inline __m128i linearLanes(__m128i first, __m128i second)
{
    const __m128i half = _mm_set1_epi32(128);
    __m128i a = _mm_add_epi32(_mm_srai_epi32(first, 15), half);
    __m128i b = _mm_add_epi32(_mm_srai_epi32(second, 15), half);
    if constexpr (spread == 0) {
        const __m128i packed = _mm_packs_epi32(a, b);
        return _mm_min_epi16(_mm_max_epi16(packed, _mm_setzero_si128()), _mm_set1_epi16(256));
    } else {
        const __m128i nine = _mm_set1_epi32(0x1FF);
        const __m128i low = _mm_packs_epi32(_mm_and_si128(a, nine), _mm_and_si128(b, nine));
        const __m128i bytes = _mm_set1_epi16(0xFF);
        if constexpr (spread == 1) {
            const __m128i top = _mm_set1_epi16(0x100);
            const __m128i mirrored = _mm_cmpeq_epi16(_mm_and_si128(low, top), top);
            return _mm_and_si128(_mm_xor_si128(low, _mm_and_si128(mirrored, bytes)), bytes);
        } else {
            return _mm_and_si128(low, bytes);
        }
    }
}

template <uint8_t spread> void linearIndicesWide(int64_t px, int64_t dx, int32_t count, uint16_t* out)
{
    __m128i x = laneStarts(px, dx);
    const __m128i step = _mm_set1_epi32(int32_t(dx * 4));
    for (int32_t i = 0; i < count; i += kIndexLanes) {
        const __m128i second = _mm_add_epi32(x, step);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), linearLanes<spread>(x, second));
        x = _mm_add_epi32(second, step);
    }
}

// The same lanes read into the ramp as they are taken, in one pass.
template <uint8_t spread, typename Look, typename Out>
void linearEntriesWide(const Look& look, int64_t px, int64_t dx, int32_t count, Out* out)
{
    __m128i x = laneStarts(px, dx);
    const __m128i step = _mm_set1_epi32(int32_t(dx * 4));
    int32_t i = 0;
    for (; i + kIndexLanes <= count; i += kIndexLanes) {
        const __m128i second = _mm_add_epi32(x, step);
        const __m128i entries = linearLanes<spread>(x, second);
        look.put(out[i], _mm_extract_epi16(entries, 0));
        look.put(out[i + 1], _mm_extract_epi16(entries, 1));
        look.put(out[i + 2], _mm_extract_epi16(entries, 2));
        look.put(out[i + 3], _mm_extract_epi16(entries, 3));
        look.put(out[i + 4], _mm_extract_epi16(entries, 4));
        look.put(out[i + 5], _mm_extract_epi16(entries, 5));
        look.put(out[i + 6], _mm_extract_epi16(entries, 6));
        look.put(out[i + 7], _mm_extract_epi16(entries, 7));
        x = _mm_add_epi32(second, step);
    }
    if (i < count) {
        uint16_t last[kIndexLanes];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(last), linearLanes<spread>(x, _mm_add_epi32(x, step)));
        for (int32_t k = 0; i < count; ++i, ++k)
            look.put(out[i], last[k]);
    }
}

// The radial entries of four positions' lanes in floats: the whole parts
// after the shift are exact there (below 2^17), and clamping each to 256
// instead of 65536 changes no sum's clamp to 65535 (either reaches 65536);
// the squares and their sum are then exact, and the packed root and its
// truncation are the scalar ones.
inline __m128i radialLanes(__m128i x, __m128i y)
{
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 bound = _mm_set1_ps(256.0f);
    const __m128 fx = _mm_min_ps(_mm_and_ps(_mm_cvtepi32_ps(_mm_srai_epi32(x, 14)), magnitude), bound);
    const __m128 fy = _mm_min_ps(_mm_and_ps(_mm_cvtepi32_ps(_mm_srai_epi32(y, 14)), magnitude), bound);
    const __m128 sum = _mm_min_ps(_mm_add_ps(_mm_mul_ps(fx, fx), _mm_mul_ps(fy, fy)), _mm_set1_ps(65535.0f));
    return _mm_cvttps_epi32(_mm_sqrt_ps(sum));
}

void radialIndicesWide(Position p, int64_t dx, int64_t dy, int32_t count, uint16_t* out)
{
    __m128i x = laneStarts(p.x, dx), y = laneStarts(p.y, dy);
    const __m128i stepX = _mm_set1_epi32(int32_t(dx * 4)), stepY = _mm_set1_epi32(int32_t(dy * 4));
    for (int32_t i = 0; i < count; i += kIndexLanes) {
        const __m128i x2 = _mm_add_epi32(x, stepX), y2 = _mm_add_epi32(y, stepY);
        const __m128i entries = _mm_packs_epi32(radialLanes(x, y), radialLanes(x2, y2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), entries);
        x = _mm_add_epi32(x2, stepX);
        y = _mm_add_epi32(y2, stepY);
    }
}
#endif

// The ramp's entries of count (at most kSpanChunk) pixels from position p
// on into out, which has room for kIndexLanes more.
void entryIndices(const GradientData& g, Position p, int32_t count, uint16_t* out)
{
    const int64_t dx = g.sampling.a >> 8, dy = g.sampling.b >> 8;
    const uint8_t spread = g.spread();
    switch (g.code) {
    case GradientData::kLinear:
#if defined(__SSE2__)
        if (lanesFit(p.x, dx, count)) {
            if (spread == 1)
                linearIndicesWide<1>(p.x, dx, count, out);
            else if (spread == 2)
                linearIndicesWide<2>(p.x, dx, count, out);
            else
                linearIndicesWide<0>(p.x, dx, count, out);
            return;
        }
#endif
        linearEntries(IndexLook {}, p.x, dx, count, spread, out);
        return;
    case GradientData::kRadial:
#if defined(__SSE2__)
        if (lanesFit(p.x, dx, count) && lanesFit(p.y, dy, count)) {
            radialIndicesWide(p, dx, dy, count, out);
            return;
        }
#endif
        radialEntries(IndexLook {}, p, dx, dy, count, out);
        return;
    default:
        for (int32_t i = 0; i < count; ++i, p.x += dx, p.y += dy) {
            const double t = focalT(g, double(p.x), double(p.y));
            out[i]
                = uint16_t(spreadIndex64(int64_t(std::nearbyint(std::clamp(t * 256.0, -1e9, 1e9))), spread));
        }
        return;
    }
}

// The one entry of a linear span that does not change along the row, or
// -1 when it changes.
int32_t constantLinearEntry(const GradientData& g, int32_t x0, int32_t y)
{
    if (g.code != GradientData::kLinear || g.sampling.a < 0 || g.sampling.a >= 256)
        return -1;
    return spreadIndex64((samplePosition(g.sampling, x0, y).x >> 15) + 128, g.spread());
}

// The ramp's entries for count pixels from x0 on row y (a ramp exists).
template <typename Look, typename Out>
void fetchEntries(const GradientData& g, const Look& look, int32_t x0, int32_t y, int32_t count, Out* out)
{
    if (const int32_t entry = constantLinearEntry(g, x0, y); entry >= 0) {
        for (int32_t i = 0; i < count; ++i)
            look.put(out[i], entry);
        return;
    }
    Position p = samplePosition(g.sampling, x0, y);
    const int64_t dx = g.sampling.a >> 8, dy = g.sampling.b >> 8;
#if defined(__SSE2__)
    if (g.code == GradientData::kLinear && lanesFit(p.x, dx, count)) {
        // A linear entry is a shift and a bound: read into the ramp as the
        // lanes are taken, with no pass of indices between.
        if (g.spread() == 1)
            linearEntriesWide<1>(look, p.x, dx, count, out);
        else if (g.spread() == 2)
            linearEntriesWide<2>(look, p.x, dx, count, out);
        else
            linearEntriesWide<0>(look, p.x, dx, count, out);
        return;
    }
#endif
    // A span longer than a chunk steps on from its first position, as one
    // loop over it would.
    uint16_t entries[kSpanChunk + kIndexLanes];
    for (int32_t at = 0; at < count; at += kSpanChunk) {
        const int32_t n = std::min(count - at, kSpanChunk);
        entryIndices(g, p, n, entries);
        for (int32_t i = 0; i < n; ++i)
            look.put(out[at + i], entries[i]);
        p.x += dx * n;
        p.y += dy * n;
    }
}

// count is at most kSpanChunk (the chunked callbacks).
void fetchSpan(RColor* fill, int32_t x0, int32_t count, IPixel* out)
{
    const GradientData& g = *static_cast<const GradientData*>(fill->kindData);
    const int32_t y = fill->raster ? fill->raster->rowIndex() : 0;
    if (g.floatRamp) {
        Position p = samplePosition(g.sampling, x0, y);
        const int64_t dx = g.sampling.a >> 8, dy = g.sampling.b >> 8;
        for (int32_t i = 0; i < count; ++i, p.x += dx, p.y += dy)
            out[i] = floatRampPixel(g, spreadT(floatT(g, p), g.spread()), x0 + i, y);
        return;
    }
    if (!g.ramp) {
        std::fill(out, out + count, IPixel(0));
        return;
    }
    fetchEntries(g, PixelLook { g.ramp }, x0, y, count, out);
}

// A translucent gradient outside a blend group composites the ramp's words
// over the span as it reads them, with no span of its pixels between.
void gradientComposite(RColor* fill, int32_t x0, int32_t x1, IPixel* span)
{
    const GradientData& g = *static_cast<const GradientData*>(fill->kindData);
    if (g.floatRamp || !g.ramp || fill->compositing == 0 || fill->blendStack) {
        compositeInChunks<fetchSpan>(fill, x0, x1, span);
        return;
    }
    const int32_t y = fill->raster ? fill->raster->rowIndex() : 0;
    uint16_t entries[kSpanChunk + kIndexLanes];
    // Each chunk from its own position, as the chunked fetch takes it.
    for (int32_t x = x0; x < x1; x += kSpanChunk) {
        const int32_t n = std::min(x1 - x, kSpanChunk);
        if (const int32_t entry = constantLinearEntry(g, x, y); entry >= 0)
            compositeColourOverSpan(widenWord(g.ramp[entry]), span + (x - x0), n);
        else {
            entryIndices(g, samplePosition(g.sampling, x, y), n, entries);
            compositeRampOverSpan(g.ramp, entries, span + (x - x0), n);
        }
    }
}

// Into a 32-bit destination the ramp's words go straight to the row.
void gradientPaint(RColor* fill, int32_t x0, int32_t x1, bool opaque)
{
    const GradientData& g = *static_cast<const GradientData*>(fill->kindData);
    ScanlineRasterizer* raster = fill->raster;
    uint8_t* row = raster ? raster->rowPixels() : nullptr;
    if (g.floatRamp || !row || raster->pixelFormat() == 0 || x0 < 0 || x1 <= x0) {
        paintInChunks<fetchSpan>(fill, x0, x1, opaque);
        return;
    }
    uint32_t* out = reinterpret_cast<uint32_t*>(row) + x0;
    if (raster->pixelLimit() && reinterpret_cast<uint8_t*>(out + (x1 - x0)) > raster->pixelLimit())
        return;
    const uint32_t orBits = opaque ? 0xFF000000u : 0u;
    if (!g.ramp)
        fillWords32(out, size_t(x1 - x0), orBits);
    else
        fetchEntries(g, WordLook { g.ramp, orBits }, x0, raster->rowIndex(), x1 - x0, out);
}

void gradientFetchPixel(RColor* fill, int32_t x)
{
    const GradientData& g = *static_cast<const GradientData*>(fill->kindData);
    const int32_t y = fill->raster ? fill->raster->rowIndex() : 0;
    const Position p = samplePosition(g.sampling, x, y);
    if (g.floatRamp) {
        fill->colour = floatRampPixel(g, spreadT(floatT(g, p), g.spread()), x, y);
        return;
    }
    int64_t index;
    if (g.code == GradientData::kLinear)
        index = (p.x >> 15) + 128;
    else if (g.code == GradientData::kRadial)
        index = vectorLength(int32_t(clampToInt32(p.x)), int32_t(clampToInt32(p.y))) >> 14;
    else
        index = int64_t(std::nearbyint(std::clamp(focalT(g, double(p.x), double(p.y)) * 256.0, -1e9, 1e9)));
    fill->colour = g.ramp ? widenWord(g.ramp[spreadIndex64(index, g.spread())]) : 0;
}

// The shape-edge pixels of the common kinds on an 8-bit ramp, each its own
// callback: edge pixels alternate between fills of either kind, and a
// branch on the kind inside one callback is then a guess.
void linearFetchPixel(RColor* fill, int32_t x)
{
    const GradientData& g = *static_cast<const GradientData*>(fill->kindData);
    const Position p = samplePosition(g.sampling, x, fill->raster ? fill->raster->rowIndex() : 0);
    fill->colour = widenWord(g.ramp[spreadIndex64((p.x >> 15) + 128, g.spread())]);
}

void radialFetchPixel(RColor* fill, int32_t x)
{
    const GradientData& g = *static_cast<const GradientData*>(fill->kindData);
    const Position p = samplePosition(g.sampling, x, fill->raster ? fill->raster->rowIndex() : 0);
    // The length is never below the longer axis (its factor is at least
    // one), so 257 ramp units along either axis is past the pad's last
    // entry without the length (a radial fill is padded; other spreads are
    // focal ones).
    const int32_t x32 = int32_t(clampToInt32(p.x)), y32 = int32_t(clampToInt32(p.y));
    constexpr int64_t kPastTheRamp = int64_t(kEntries) << 14;
    if (std::abs(int64_t(x32)) >= kPastTheRamp || std::abs(int64_t(y32)) >= kPastTheRamp) {
        fill->colour = widenWord(g.ramp[kEntries - 1]);
        return;
    }
    fill->colour = widenWord(g.ramp[spreadIndex64(vectorLength(x32, y32) >> 14, 0)]);
}

} // namespace

bool compositeGradientStackOnRow(
    ScanlineRasterizer* raster, int32_t x0, int32_t x1, RColor* const* stack, int32_t count)
{
    if (count < 2)
        return false;
    const auto onRamp = [](const RColor* fill) {
        const GradientData* g = fill->gradientData();
        return g && fill->compositeSpan == gradientComposite && !fill->blendStack && !g->floatRamp && g->ramp;
    };
    // The bottom: an opaque gradient, or an opaque solid with the solids
    // above it merged into one colour first, as compositeStack merges them.
    const RColor* bottom = stack[count - 1];
    int32_t remaining = count - 1;
    bool solidBottom = false;
    uint32_t bottomWord = 0;
    if (bottom->kind == RColor::kSolid && bottom->compositing == 0 && !bottom->blendStack) {
        IPixel colour = bottom->colour;
        for (; remaining > 0 && stack[remaining - 1]->kind == RColor::kSolid
             && !stack[remaining - 1]->blendStack;
             --remaining)
            colour = sourceOver(stack[remaining - 1]->colour, colour);
        // A word holds a lane's low byte only.
        if ((colour & 0xff00ff00ff00ff00ull) != 0)
            return false;
        solidBottom = true;
        bottomWord = packPixel(colour);
    } else if (!onRamp(bottom) || bottom->compositing != 0) {
        return false;
    }
    if (remaining == 0)
        return false;
    for (int32_t i = 0; i < remaining; ++i) {
        if (!onRamp(stack[i]) || stack[i]->compositing == 0)
            return false;
    }
    // The chunks, positions and entries are those of the span the stack
    // would composite and write: the bottom's words as its fetch gives them
    // (or its colour), then each fill above composited as gradientComposite
    // composites it.
    uint8_t* row = raster->rowPixels();
    uint8_t* limit = raster->pixelLimit();
    uint16_t entries[kSpanChunk + kIndexLanes];
    for (int32_t a = x0; a < x1; a += kSpanChunk) {
        const int32_t n = std::min(x1 - a, kSpanChunk);
        uint32_t* out = row ? reinterpret_cast<uint32_t*>(row) + a : nullptr;
        if (!out || a < 0 || (limit && reinterpret_cast<uint8_t*>(out + n) > limit))
            continue;
        if (solidBottom) {
            fillWords32(out, size_t(n), bottomWord);
        } else {
            const GradientData& base = *bottom->gradientData();
            fetchEntries(
                base, WordLook { base.ramp, 0 }, a, bottom->raster ? bottom->raster->rowIndex() : 0, n, out);
        }
        for (int32_t i = remaining; i > 0; --i) {
            const RColor* fill = stack[i - 1];
            const GradientData& g = *fill->gradientData();
            const int32_t y = fill->raster ? fill->raster->rowIndex() : 0;
            if (const int32_t entry = constantLinearEntry(g, a, y); entry >= 0)
                compositeWordOverWords(g.ramp[entry], out, n);
            else {
                entryIndices(g, samplePosition(g.sampling, a, y), n, entries);
                compositeRampOverWords(g.ramp, entries, out, n);
            }
        }
    }
    return true;
}

int32_t spreadGradientIndex(int32_t index, uint8_t spread)
{
    switch (spread) {
    case 1:
        return ((index & 0x100) ? (index ^ 0xFF) : index) & 0xFF;
    case 2:
        return index & 0xFF;
    default:
        return std::clamp(index, 0, 256);
    }
}

void packGradientStops(GradientRampKey* out, int32_t count, const uint8_t* ratios, const uint32_t* rgb,
    const double* alphaPercent)
{
    out->count = uint8_t(std::clamp(count, 0, int32_t(GradientRampKey::kMaxStops)));
    for (int i = 0; i < out->count; ++i) {
        out->ratios[i] = ratios[i];
        // A clamp where the conversion of a double needs one.
        const double alpha = std::clamp(alphaPercent[i] / 100.0 * 255.0, 0.0, 255.0);
        out->colours[i] = uint32_t(int32_t(alpha)) << 24 | (rgb[i] & 0xFFFFFF);
    }
}

void buildGradientRamp(const GradientRampKey& given, uint32_t* ramp)
{
    const GradientRampKey stops = usableStops(given);
    const bool linear
        = (stops.interpolation & GradientData::kInterpolationMask) == GradientData::kLinearLight;
    float colours[GradientRampKey::kMaxStops][4];
    stopChannels(stops, linear, colours, true);
    for (int i = 0; i < kEntries; ++i) {
        uint32_t c[4];
        interpolateEntry(stops, colours, i, c, [](float a, float b, int wa, int wb, int span) {
            return uint32_t((int32_t(a) * wa + int32_t(b) * wb) / span);
        });
        if (linear) {
            for (int k = 0; k < 3; ++k)
                c[k] = uint32_t(int(linearToSrgbUnit(float(c[k]) / 255.0f) * 255.0f));
        }
        const uint32_t alpha = c[3];
        if (alpha == 0) {
            c[0] = c[1] = c[2] = 0;
        } else if (alpha < 255) {
            for (int k = 0; k < 3; ++k)
                c[k] = ((alpha + 1) * c[k]) >> 8;
        }
        ramp[i] = c[3] << 24 | c[2] << 16 | c[1] << 8 | c[0];
    }
}

void buildGradientRampFloat(const GradientRampKey& given, float (*ramp)[4])
{
    const GradientRampKey stops = usableStops(given);
    const bool linear
        = (stops.interpolation & GradientData::kInterpolationMask) == GradientData::kLinearLight;
    float colours[GradientRampKey::kMaxStops][4];
    stopChannels(stops, linear, colours, false);
    for (int i = 0; i < kEntries; ++i) {
        float c[4];
        interpolateEntry(stops, colours, i, c, [](float a, float b, int wa, int wb, int span) {
            return (a * float(wa) + b * float(wb)) / float(span);
        });
        if (linear) {
            for (int k = 0; k < 3; ++k)
                c[k] = linearToSrgbUnit(c[k] / 255.0f) * 255.0f;
        }
        // The float ramp holds red, green, blue, alpha; c holds blue,
        // green, red, alpha. Alpha 0 clears the colour, as in the 8-bit
        // ramp, so no entry is brighter than its alpha allows.
        const float alpha = c[3];
        const float k = alpha <= 0.0f ? 0.0f : (alpha < 255.0f ? (alpha + 1.0f) / 255.0f : 1.0f);
        ramp[i][0] = c[2] * k;
        ramp[i][1] = c[1] * k;
        ramp[i][2] = c[0] * k;
        ramp[i][3] = alpha;
    }
}

void RColor::setGradient(const ColorTransform* cx, bool linear, uint8_t spreadAndInterpolation,
    int32_t focal9, const MATRIX& matrix, const GradientRampKey& stops)
{
    // A fill that was a gradient gives its ramp back, and is prepared
    // afresh for its next raster.
    freeGradientCache(this);
    flags &= uint8_t(~kCacheBuilt);
    setType(kGradient);
    GradientData* g = gradientData();
    g->spreadAndInterpolation = spreadAndInterpolation;
    // Sign-extended from nine bits.
    g->focal = int16_t(((focal9 & 0x1FF) ^ 0x100) - 0x100);
    if (g->focal != 0 || (!linear && g->spread() != 0))
        g->code = GradientData::kFocal;
    else
        g->code = linear ? GradientData::kLinear : GradientData::kRadial;
    g->ramp = nullptr;
    g->ownRamp.reset();
    g->floatRamp.reset();
    g->matrix = matrix;
    g->stops = usableStops(stops);
    compositing = 0;
    for (int i = 0; i < g->stops.count; ++i) {
        uint32_t& colour = g->stops.colours[i];
        if (cx && cx->flags != 0) {
            ColorChannels channels;
            channels.blue = uint16_t(colour & 0xFF);
            channels.green = uint16_t((colour >> 8) & 0xFF);
            channels.red = uint16_t((colour >> 16) & 0xFF);
            channels.alpha = uint16_t(colour >> 24);
            cx->applyToColors(&channels, 1);
            colour = uint32_t(channels.alpha & 0xFF) << 24 | uint32_t(channels.red & 0xFF) << 16
                | uint32_t(channels.green & 0xFF) << 8 | uint32_t(channels.blue & 0xFF);
        }
        if ((colour >> 24) != 255)
            compositing = 1;
    }
}

void buildGradientCache(RColor* fill, ScanlineRasterizer* raster)
{
    GradientData* g = fill->gradientData();
    if (!g)
        return;
    fill->paintSpan = gradientPaint;
    fill->compositeSpan = gradientComposite;
    fill->fetchPixel = gradientFetchPixel;
    // The ramp depends on the stops and the interpolation alone.
    g->stops.interpolation = g->interpolation();
    g->player = raster->player();
    if (!g->ramp) {
        if (g->player) {
            g->ramp = g->player->rasterCaches().acquireGradientRamp(g->stops);
        } else {
            g->ownRamp = std::make_unique<uint32_t[]>(kEntries);
            buildGradientRamp(g->stops, g->ownRamp.get());
            g->ramp = g->ownRamp.get();
        }
    }
    if (raster->scale() >= 8 && !g->floatRamp) {
        g->floatRamp = std::make_unique<float[][4]>(kEntries);
        buildGradientRampFloat(g->stops, g->floatRamp.get());
    }
    if (!g->floatRamp && g->ramp && g->code == GradientData::kLinear)
        fill->fetchPixel = linearFetchPixel;
    else if (!g->floatRamp && g->ramp && g->code == GradientData::kRadial)
        fill->fetchPixel = radialFetchPixel;
}

void freeGradientCache(RColor* fill)
{
    GradientData* g = fill->gradientData();
    if (!g)
        return;
    if (g->ramp && !g->ownRamp && g->player)
        g->player->rasterCaches().releaseGradientRamp(g->ramp);
    g->ramp = nullptr;
    g->ownRamp.reset();
    g->floatRamp.reset();
}
