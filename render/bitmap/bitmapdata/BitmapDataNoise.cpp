// render/bitmap/bitmapdata/BitmapDataNoise.cpp: the core's two noise
// generators. Their sequences are part of the behaviour (script code
// reproduces textures from a seed), so each step follows its definition.
#include "render/bitmap/bitmapdata/BitmapDataCore.h"

#include "render/software/raster/PixelOps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

// The minimal-standard generator by Schrage's decomposition; the state
// stays a positive 31-bit value.
int32_t nextRandom(int32_t s)
{
    const int32_t result = 16807 * (s % 127773) - 2836 * (s / 127773);
    return result < 1 ? result + 2147483647 : result;
}

// Channels: 1 red, 2 green, 4 blue, 8 alpha.
constexpr uint32_t kRed = 1, kGreen = 2, kBlue = 4, kAlpha = 8;

// Visits every pixel of rect of core's surface, top row first, with the
// stored word to write; false when the surface cannot be written.
template <class F> bool forEachPixel(BitmapDataCore* core, const SRECT& rect, F&& f)
{
    if (!core->pixelsValid() || rect.isEmpty())
        return false;
    for (int32_t y = rect.ymin; y < rect.ymax; ++y) {
        uint32_t* row = core->pixelAt(rect.xmin, y);
        for (int32_t x = rect.xmin; x < rect.xmax; ++x)
            row[x - rect.xmin] = f(x - rect.xmin, y - rect.ymin);
    }
    return true;
}

// The lattice and gradients of the turbulence function: a 256-entry
// permutation and four gradient tables of unit vectors, each repeated
// past entry 256 so that index + 1 never needs wrapping.
class TurbulenceTables {
public:
    static constexpr int32_t kSize = 256;
    static constexpr int32_t kEntries = kSize + kSize + 2;
    static constexpr double kOffset = 4096;

    explicit TurbulenceTables(int32_t seed)
    {
        // 1. Seed: positive as is, else folded into range.
        int64_t s = seed > 0 ? seed : 1 - (int64_t(seed) % 2147483646);
        int32_t state = int32_t(std::min<int64_t>(s, 2147483646));
        for (auto& table : m_gradient)
            for (int32_t i = 0; i < kSize; ++i) {
                m_lattice[size_t(i)] = i;
                for (int j = 0; j < 2; ++j) {
                    state = nextRandom(state);
                    table[size_t(i)][size_t(j)] = double((state % (kSize + kSize)) - kSize) / kSize;
                }
                const double length = std::sqrt(
                    table[size_t(i)][0] * table[size_t(i)][0] + table[size_t(i)][1] * table[size_t(i)][1]);
                table[size_t(i)][0] /= length;
                table[size_t(i)][1] /= length;
            }
        for (int32_t i = kSize - 1; i > 0; --i) {
            state = nextRandom(state);
            std::swap(m_lattice[size_t(i)], m_lattice[size_t(state % kSize)]);
        }
        for (int32_t i = 0; i < kSize + 2; ++i) {
            m_lattice[size_t(kSize + i)] = m_lattice[size_t(i)];
            for (auto& table : m_gradient)
                table[size_t(kSize + i)] = table[size_t(i)];
        }
    }

    // The tile a stitched octave wraps at: lattice cells at or past wrap
    // fold back by the size.
    struct Stitch {
        int64_t width, height, wrapX, wrapY;
    };

    // Gradient noise of table `channel` at (vx, vy), the lattice offset
    // already added.
    double noise2(int32_t channel, double vx, double vy, const Stitch* stitch) const
    {
        // The integer part rounds t - 0.5 to even, not truncates, and the
        // stitch tests see the unmasked cells.
        const double cellX = std::nearbyint(vx - 0.5), cellY = std::nearbyint(vy - 0.5);
        int64_t bx0 = int64_t(cellX), bx1 = bx0 + 1, by0 = int64_t(cellY), by1 = by0 + 1;
        const double rx0 = vx - cellX, rx1 = rx0 - 1.0, ry0 = vy - cellY, ry1 = ry0 - 1.0;
        if (stitch) {
            if (bx0 >= stitch->wrapX)
                bx0 -= stitch->width;
            if (bx1 >= stitch->wrapX)
                bx1 -= stitch->width;
            if (by0 >= stitch->wrapY)
                by0 -= stitch->height;
            if (by1 >= stitch->wrapY)
                by1 -= stitch->height;
        }
        const int32_t i = m_lattice[size_t(bx0 & 0xFF)], j = m_lattice[size_t(bx1 & 0xFF)];
        const auto& g = m_gradient[size_t(channel)];
        const auto& q00 = g[size_t(m_lattice[size_t(i + (by0 & 0xFF))])];
        const auto& q10 = g[size_t(m_lattice[size_t(j + (by0 & 0xFF))])];
        const auto& q01 = g[size_t(m_lattice[size_t(i + (by1 & 0xFF))])];
        const auto& q11 = g[size_t(m_lattice[size_t(j + (by1 & 0xFF))])];
        const double sx = rx0 * rx0 * (3.0 - 2.0 * rx0), sy = ry0 * ry0 * (3.0 - 2.0 * ry0);
        const double a = lerp(sx, rx0 * q00[0] + ry0 * q00[1], rx1 * q10[0] + ry0 * q10[1]);
        const double b = lerp(sx, rx0 * q01[0] + ry1 * q01[1], rx1 * q11[0] + ry1 * q11[1]);
        return lerp(sy, a, b);
    }

private:
    static double lerp(double t, double a, double b) { return a + t * (b - a); }

    std::array<int32_t, kEntries> m_lattice {};
    std::array<std::array<std::array<double, 2>, kEntries>, 4> m_gradient {};
};

// The frequency a stitched tile of `size` pixels uses: the nearer of the
// two that fit a whole number of cells.
double stitchedFrequency(double f, double size)
{
    if (f == 0)
        return f;
    const double lower = std::floor(f * size) / size, upper = std::ceil(f * size) / size;
    return f / lower < upper / f ? lower : upper;
}

} // namespace

void BitmapDataCore::noise(
    const SRECT& rect, int32_t seed, uint32_t low, uint32_t high, uint32_t channels, bool grayscale)
{
    // 1. Seed the generator, kept inside its valid range.
    uint32_t start = uint32_t(seed);
    if (start == 0)
        start = 1;
    if (start >= 0x7FFFFFFEu)
        start = 0x7FFFFFFEu;
    int32_t state = int32_t(start);
    // 2. Each draw yields a value from low to high inclusive.
    const int32_t range = int32_t(high - low + 1);
    auto draw = [&]() {
        state = nextRandom(state);
        return low + uint32_t(state % range);
    };
    const bool alphaChannel = transparent() && (channels & kAlpha);
    const bool opaque = !transparent();
    forEachPixel(this, rect, [&](int32_t, int32_t) {
        // 3. Unselected channels are 0, alpha 255 unless drawn.
        uint32_t red = 0, green = 0, blue = 0, alpha = 255;
        if (grayscale) {
            red = green = blue = draw();
        } else {
            if (channels & kRed)
                red = draw();
            if (channels & kGreen)
                green = draw();
            if (channels & kBlue)
                blue = draw();
        }
        if (alphaChannel)
            alpha = draw();
        // 4. Pack the pixel, premultiplied on a transparent bitmap.
        const uint32_t word = 0xFF000000u | red << 16 | green << 8 | blue;
        return opaque ? word : scalePixelByAlpha(word, alpha);
    });
}

bool BitmapDataCore::perlinNoise(const SRECT& rect, uint32_t octaves, int32_t seed, bool stitch,
    bool fractalNoise, uint32_t channels, bool grayscale, double baseX, double baseY, const double* offsetX,
    const double* offsetY)
{
    if (!pixelsValid())
        return false;
    // The tables are large: made once per call, on the heap.
    const auto tables = std::make_unique<TurbulenceTables>(seed);
    // 2. Base frequencies are the inverses of the base sizes.
    double fx = baseX == 0 ? 0 : 1 / std::fabs(baseX);
    double fy = baseY == 0 ? 0 : 1 / std::fabs(baseY);
    // 3. Stitching adjusts the frequencies so the tile wraps at the rectangle's edges.
    const int32_t width = rect.xmax - rect.xmin, height = rect.ymax - rect.ymin;
    const bool stitching = stitch && width != 0 && height != 0;
    TurbulenceTables::Stitch first {};
    if (stitching) {
        fx = stitchedFrequency(fx, width);
        fy = stitchedFrequency(fy, height);
        first.width = int64_t(std::nearbyint(fx * width));
        first.height = int64_t(std::nearbyint(fy * height));
        first.wrapX = first.width + int64_t(TurbulenceTables::kOffset);
        first.wrapY = first.height + int64_t(TurbulenceTables::kOffset);
    }
    // 6. The channels computed, in order; the n-th uses gradient table n.
    const bool alphaChannel = (channels & kAlpha) && transparent();
    uint32_t computed[4] = {};
    int32_t count = 0;
    if (grayscale) {
        computed[count++] = kRed | kGreen | kBlue;
    } else {
        for (uint32_t bit : { kRed, kGreen, kBlue })
            if (channels & bit)
                computed[count++] = bit;
    }
    if (alphaChannel)
        computed[count++] = kAlpha;

    auto turbulence = [&](int32_t channel, int32_t x, int32_t y) {
        TurbulenceTables::Stitch s = first;
        double sum = 0, scale = 1;
        for (uint32_t k = 0; k < octaves; ++k) {
            // 4. The octave's sample point, offset and scaled.
            const double vx = (x + offsetX[k]) * fx * scale + TurbulenceTables::kOffset;
            const double vy = (y + offsetY[k]) * fy * scale + TurbulenceTables::kOffset;
            const double n = tables->noise2(channel, vx, vy, stitching ? &s : nullptr);
            // 7. Add the octave in, then double the scale and the stitch sizes.
            sum += 255.0 / scale * (fractalNoise ? n : std::fabs(n));
            scale *= 2;
            if (stitching) {
                s.width *= 2;
                s.height *= 2;
                s.wrapX = 2 * s.wrapX - int64_t(TurbulenceTables::kOffset);
                s.wrapY = 2 * s.wrapY - int64_t(TurbulenceTables::kOffset);
            }
        }
        // 8. Fractal noise is mapped from -255..255 to 0..255; turbulence is used as it is.
        return fractalNoise ? int32_t(std::nearbyint(sum + 255)) >> 1 : int32_t(std::nearbyint(sum));
    };
    return forEachPixel(this, rect, [&](int32_t x, int32_t y) {
        int32_t value[4] = { 0, 0, 0, 255 }; // red, green, blue, alpha
        for (int32_t n = 0; n < count; ++n) {
            const int32_t v = turbulence(n, x, y);
            if (computed[n] == kAlpha)
                value[3] = v;
            for (int32_t c = 0; c < 3; ++c)
                if (computed[n] & (kRed << c))
                    value[c] = v;
        }
        // 9. Colours stored as they are: on a transparent bitmap they act
        // as premultiplied values, so none may exceed alpha.
        const int32_t alpha = std::clamp(value[3], 0, 255);
        for (int32_t c = 0; c < 3; ++c)
            value[c] = std::clamp(value[c], 0, alpha);
        return uint32_t(alpha) << 24 | uint32_t(value[0]) << 16 | uint32_t(value[1]) << 8
            | uint32_t(value[2]);
    });
}
