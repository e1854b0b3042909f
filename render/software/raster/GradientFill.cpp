// render/software/raster/GradientFill.cpp
#include "render/software/raster/GradientFill.h"

#include "player/core/CorePlayer.h"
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

// The ramp's entries for count pixels from x0 on row y (a ramp exists).
template <typename Look, typename Out>
void fetchEntries(const GradientData& g, const Look& look, int32_t x0, int32_t y, int32_t count, Out* out)
{
    Position p = samplePosition(g.sampling, x0, y);
    const int64_t dx = g.sampling.a >> 8, dy = g.sampling.b >> 8;
    const uint8_t spread = g.spread();
    switch (g.code) {
    case GradientData::kLinear:
        if (g.sampling.a >= 0 && g.sampling.a < 256) {
            // No change along the row: one entry for the span.
            const int32_t entry = spreadIndex64((p.x >> 15) + 128, spread);
            for (int32_t i = 0; i < count; ++i)
                look.put(out[i], entry);
            return;
        }
        linearEntries(look, p.x, dx, count, spread, out);
        return;
    case GradientData::kRadial:
        radialEntries(look, p, dx, dy, count, out);
        return;
    default:
        for (int32_t i = 0; i < count; ++i, p.x += dx, p.y += dy) {
            const double t = focalT(g, double(p.x), double(p.y));
            look.put(
                out[i], spreadIndex64(int64_t(std::nearbyint(std::clamp(t * 256.0, -1e9, 1e9))), spread));
        }
        return;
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

} // namespace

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
    fill->compositeSpan = compositeInChunks<fetchSpan>;
    fill->fetchPixel = gradientFetchPixel;
    // The ramp depends on the stops and the interpolation alone.
    g->stops.interpolation = g->interpolation();
    g->player = raster->player();
    if (!g->ramp) {
        if (g->player) {
            g->ramp = g->player->acquireGradientRamp(g->stops);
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
}

void freeGradientCache(RColor* fill)
{
    GradientData* g = fill->gradientData();
    if (!g)
        return;
    if (g->ramp && !g->ownRamp && g->player)
        g->player->releaseGradientRamp(g->ramp);
    g->ramp = nullptr;
    g->ownRamp.reset();
    g->floatRamp.reset();
}
