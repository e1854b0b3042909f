// render/bitmap/bitmapdata/tests/NoiseTest.cpp: noise and perlinNoise.
// The turbulence check compares with a plain transcription of the SVG 1.1
// feTurbulence reference code, written here apart from the generator, with
// the changes BitmapData makes to it.
#include "render/bitmap/bitmapdata/tests/BitmapDataFixture.h"

#include "runtime/builtins/classes/ArrayObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace tvmplus::player_vm_test {
namespace {

// --- The reference code, transcribed -----------------------------------------------------

namespace reference {

// The quotient and remainder of the modulus 2147483647 divided by the multiplier 16807 are 127773
// and 2836. The step in random depends on that relation, so the four constants change together or
// not at all.
constexpr long kRandM = 2147483647, kRandA = 16807, kRandQ = 127773, kRandR = 2836;
// The mask works because the table size is a power of two. The bias of 4096 is a multiple of 256,
// so it keeps moderately negative coordinates positive and disappears when masked.
constexpr int kBSize = 0x100, kBM = 0xff, kPerlinN = 0x1000;

// Sizes are in lattice cells at the current octave. The wrap values are the first biased
// coordinates past the tile, so each equals kPerlinN plus its size, and turbulence keeps it so as
// the octaves double.
struct StitchInfo {
    long nWidth, nHeight, nWrapX, nWrapY;
};

struct Turbulence {
    // Held twice over, because noise2 adds a masked coordinate to a selector entry without masking
    // again. Both are at most 255, so the index reaches 510 at most.
    int uLatticeSelector[kBSize + kBSize + 2];
    double fGradient[4][kBSize + kBSize + 2][2];

    static long setupSeed(long lSeed)
    {
        // Brings the seed into 1 to 2147483646, as zero would make the generator stick. A seed of
        // 0 becomes 1 and -5 becomes 6.
        if (lSeed <= 0)
            lSeed = -(lSeed % (kRandM - 1)) + 1;
        if (lSeed > kRandM - 1)
            lSeed = kRandM - 1;
        return lSeed;
    }
    static long random(long lSeed)
    {
        // Computes 16807 times the seed modulo 2147483647 without forming the full product, so it
        // also fits where long has 32 bits. The difference can be negative, and adding the modulus
        // brings it back. Seed 1 gives 16807, and that gives 282475249.
        long result = kRandA * (lSeed % kRandQ) - kRandR * (lSeed / kRandQ);
        if (result <= 0)
            result += kRandM;
        return result;
    }
    // One run of the generator supplies the gradients of all four channels and then the shuffle.
    // The order of the draws is part of the result: moving or adding one changes every later
    // value.
    void init(long lSeed)
    {
        double s;
        int i = 0, j, k;
        lSeed = setupSeed(lSeed);
        for (k = 0; k < 4; k++) {
            for (i = 0; i < kBSize; i++) {
                uLatticeSelector[i] = i;
                // Two draws make one gradient, x before y, each scaled to the range from -1 up to
                // but not including 1. A draw of 16807 leaves 423 modulo 512, which becomes 167 /
                // 256, or about 0.65.
                for (j = 0; j < 2; j++)
                    fGradient[k][i][j]
                        = double(((lSeed = random(lSeed)) % (kBSize + kBSize)) - kBSize) / kBSize;
                // Scaled to unit length, so that the gradient gives a direction and not a
                // strength.
                s = std::sqrt(
                    fGradient[k][i][0] * fGradient[k][i][0] + fGradient[k][i][1] * fGradient[k][i][1]);
                fGradient[k][i][0] /= s;
                fGradient[k][i][1] /= s;
            }
        }
        // The loop above leaves i at 256, so this shuffle runs from 255 down to 1. That is why i
        // is declared outside the loops.
        while (--i) {
            k = uLatticeSelector[i];
            // The draw also sets j, which the next line needs to finish the swap.
            uLatticeSelector[i] = uLatticeSelector[j = int((lSeed = random(lSeed)) % kBSize)];
            uLatticeSelector[j] = k;
        }
        // Copies the table behind itself, with two entries to spare. Going upwards matters:
        // entries 256 and 257 are read on the last two passes, after the first two have written
        // them.
        for (i = 0; i < kBSize + 2; i++) {
            uLatticeSelector[kBSize + i] = uLatticeSelector[i];
            for (k = 0; k < 4; k++)
                for (j = 0; j < 2; j++)
                    fGradient[k][kBSize + i][j] = fGradient[k][i][j];
        }
    }
    // Eases from 0 to 1 with zero slope at both ends, so neighbouring cells join without a visible
    // crease. At 0.25 it gives 0.15625.
    static double sCurve(double t) { return t * t * (3. - 2. * t); }
    static double lerp(double t, double a, double b) { return a + t * (b - a); }
    double noise2(int nColorChannel, const double vec[2], const StitchInfo* pStitchInfo) const
    {
        long bx0, bx1, by0, by1;
        int b00, b10, b01, b11, i, j;
        double rx0, rx1, ry0, ry1, sx, sy, a, b, t, u, v;
        const double* q;
        // Changed: the integer part rounds t - 0.5 to even, and the stitch
        // tests see it before masking.
        t = vec[0] + kPerlinN;
        // Differs from floor only when t is a whole odd number, given the default rounding mode.
        // For 4097 the tie at 4096.5 goes to 4096, so rx0 is 1 and rx1 is 0. For 4096 it stays at
        // 4096 with rx0 0.
        const double ix = std::nearbyint(t - 0.5);
        bx0 = long(ix);
        bx1 = bx0 + 1;
        rx0 = t - ix;
        rx1 = rx0 - 1.0;
        t = vec[1] + kPerlinN;
        const double iy = std::nearbyint(t - 0.5);
        by0 = long(iy);
        by1 = by0 + 1;
        ry0 = t - iy;
        ry1 = ry0 - 1.0;
        // With a tile 3 cells wide the wrap is 4099, so a right-hand corner at 4099 becomes 4096
        // and shares the gradients of the tile's first column. After masking, the coordinates
        // would be below 256 and no test could succeed.
        if (pStitchInfo != nullptr) {
            if (bx0 >= pStitchInfo->nWrapX)
                bx0 -= pStitchInfo->nWidth;
            if (bx1 >= pStitchInfo->nWrapX)
                bx1 -= pStitchInfo->nWidth;
            if (by0 >= pStitchInfo->nWrapY)
                by0 -= pStitchInfo->nHeight;
            if (by1 >= pStitchInfo->nWrapY)
                by1 -= pStitchInfo->nHeight;
        }
        bx0 &= kBM;
        bx1 &= kBM;
        by0 &= kBM;
        by1 &= kBM;
        // The column picks a selector entry, and that entry plus the row picks the gradient index,
        // one for each corner of the cell.
        i = uLatticeSelector[bx0];
        j = uLatticeSelector[bx1];
        b00 = uLatticeSelector[i + by0];
        b10 = uLatticeSelector[j + by0];
        b01 = uLatticeSelector[i + by1];
        b11 = uLatticeSelector[j + by1];
        sx = sCurve(rx0);
        sy = sCurve(ry0);
        // Each corner contributes the dot product of its gradient with the vector from that corner
        // to the point. The results are blended along x for the two rows, then along y between
        // them.
        q = fGradient[nColorChannel][b00];
        u = rx0 * q[0] + ry0 * q[1];
        q = fGradient[nColorChannel][b10];
        v = rx1 * q[0] + ry0 * q[1];
        a = lerp(sx, u, v);
        q = fGradient[nColorChannel][b01];
        u = rx0 * q[0] + ry1 * q[1];
        q = fGradient[nColorChannel][b11];
        v = rx1 * q[0] + ry1 * q[1];
        b = lerp(sx, u, v);
        return lerp(sy, a, b);
    }
    // Changed: per-octave offsets, sums scaled by 255, the stitch size
    // rounded to even and the tile at (0, 0).
    double turbulence(int nColorChannel, const double* point, double fBaseFreqX, double fBaseFreqY,
        int nNumOctaves, bool bFractalSum, bool bDoStitching, double fTileWidth, double fTileHeight,
        const double* offX, const double* offY) const
    {
        // The pointer stays null without stitching, which is how noise2 knows to leave the
        // coordinates unwrapped.
        StitchInfo stitch {};
        StitchInfo* pStitchInfo = nullptr;
        if (bDoStitching) {
            // A zero frequency would divide by zero below, and it needs no adjusting, since the
            // pattern does not vary along that axis.
            if (fBaseFreqX != 0.0) {
                double fLoFreq = std::floor(fTileWidth * fBaseFreqX) / fTileWidth;
                double fHiFreq = std::ceil(fTileWidth * fBaseFreqX) / fTileWidth;
                // Takes whichever neighbour is nearer by ratio, so a whole number of cells fits
                // the tile. A width of 24 at 1 / 7.3 holds about 3.29 cells and goes to 3. Under
                // one cell the lower frequency is 0, its quotient is infinite, and the higher one
                // is taken.
                fBaseFreqX = fBaseFreqX / fLoFreq < fHiFreq / fBaseFreqX ? fLoFreq : fHiFreq;
            }
            if (fBaseFreqY != 0.0) {
                double fLoFreq = std::floor(fTileHeight * fBaseFreqY) / fTileHeight;
                double fHiFreq = std::ceil(fTileHeight * fBaseFreqY) / fTileHeight;
                fBaseFreqY = fBaseFreqY / fLoFreq < fHiFreq / fBaseFreqY ? fLoFreq : fHiFreq;
            }
            pStitchInfo = &stitch;
            // The product is already whole apart from floating-point error. Rounding keeps a value
            // just under 3 from being cut to 2.
            stitch.nWidth = long(std::nearbyint(fTileWidth * fBaseFreqX));
            stitch.nWrapX = kPerlinN + stitch.nWidth;
            stitch.nHeight = long(std::nearbyint(fTileHeight * fBaseFreqY));
            stitch.nWrapY = kPerlinN + stitch.nHeight;
        }
        double fSum = 0.0;
        double ratio = 1;
        for (int nOctave = 0; nOctave < nNumOctaves; nOctave++) {
            // The offset is added in pixels before the frequency is applied, so an offset of 2
            // moves any octave by two pixels.
            const double vec[2] = { (point[0] + offX[nOctave]) * fBaseFreqX * ratio,
                (point[1] + offY[nOctave]) * fBaseFreqY * ratio };
            const double n = noise2(nColorChannel, vec, pStitchInfo);
            // Each octave has twice the frequency and half the weight of the one before. The
            // fractal sum keeps the sign, while turbulence adds magnitudes and can't go below
            // zero.
            fSum += 255 * (bFractalSum ? n : std::fabs(n)) / ratio;
            ratio *= 2;
            if (pStitchInfo != nullptr) {
                stitch.nWidth *= 2;
                // Doubles the size but not the bias: 2 * 4099 - 4096 is 4102, that is 4096 plus 6
                // cells.
                stitch.nWrapX = 2 * stitch.nWrapX - kPerlinN;
                stitch.nHeight *= 2;
                stitch.nWrapY = 2 * stitch.nWrapY - kPerlinN;
            }
        }
        return fSum;
    }
};

} // namespace reference

class NoiseTest : public BitmapDataFixture {
protected:
    // Builds a script Array of Points, one for each octave in order, as perlinNoise takes them.
    ArrayObject* offsets(std::initializer_list<std::pair<double, double>> points)
    {
        ClassClosure* type = toplevel->getBuiltinClass(builtinlib::classes::Array);
        // Slot 0 is the receiver and is not counted, so the argument count passed to construct is
        // 0.
        Atom argv[1] = { type->toAtom() };
        auto* made = hold(static_cast<ArrayObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
        uint32_t i = 0;
        for (auto [x, y] : points)
            made->setUintProperty(i++, point(x, y)->toAtom());
        return made;
    }
};

TEST_F(NoiseTest, SeedsFoldIntoTheGeneratorsRange)
{
    struct Case {
        int32_t a, b;
    };
    // noise does not fold seeds the way setupSeed above does: -5 has to match 2147483646 here,
    // where setupSeed makes it 6.
    for (const Case& c : { Case { 0, 1 }, Case { -5, 2147483646 }, Case { -1, 2147483647 } }) {
        BitmapDataObject* first = bitmap(8, 4, true);
        BitmapDataObject* second = bitmap(8, 4, true);
        first->noise(c.a, 0, 255, 15, false);
        second->noise(c.b, 0, 255, 15, false);
        EXPECT_TRUE(sameStoredPixels(first, second)) << c.a << " and " << c.b;
    }
    // Guards the loop above, which would also pass if noise ignored its seed.
    BitmapDataObject* first = bitmap(8, 4, true);
    BitmapDataObject* second = bitmap(8, 4, true);
    first->noise(7, 0, 255, 7, false);
    second->noise(8, 0, 255, 7, false);
    EXPECT_FALSE(sameStoredPixels(first, second));
}

TEST_F(NoiseTest, ChannelsAndRange)
{
    // high below low is raised to it.
    BitmapDataObject* b = bitmap(4, 4, false);
    // With both ends at 200 each draw can give just one value, 0xC8, so the result doesn't depend
    // on the generator.
    b->noise(42, 200, 100, 7, false);
    EXPECT_EQ(b->getPixel32(3, 2), 0xFFC8C8C8u);
    // Alpha alone on an opaque bitmap selects nothing.
    b->noise(42, 0, 255, 8, false);
    // The earlier grey is gone, so the call still writes: unselected colours become 0 and the
    // alpha stays 0xFF.
    EXPECT_EQ(b->getPixel32(1, 1), 0xFF000000u);
    // Green alone; grayscale one value for all three.
    b->noise(42, 10, 10, 2, false);
    EXPECT_EQ(b->getPixel32(0, 0), 0xFF000A00u);
    b->noise(42, 0, 255, 0, true);
    const uint32_t grey = b->getPixel32(2, 3);
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
    EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);
    // The first draws of seed 1: 16807, 282475249 (mod 256).
    b->noise(1, 0, 255, 3, false);
    // Red takes the first draw and green the second, 167 and 241, while blue is not selected and
    // stays 0. The pixel is 0xFFA7F100.
    EXPECT_EQ(b->getPixel32(0, 0), 0xFF000000u | (16807u % 256) << 16 | (282475249u % 256) << 8);
}

TEST_F(NoiseTest, PerlinWithoutOctavesIsMidGreyOrBlack)
{
    BitmapDataObject* b = bitmap(3, 3, true, 0);
    b->perlinNoise(10, 10, 0, 5, false, true, 7, false, nullptr);
    // With no octaves the sum is 0. Fractal noise maps it to (0 + 255) >> 1, or 127, and
    // turbulence leaves it at 0.
    EXPECT_EQ(stored(b, 1, 1), 0xFF7F7F7Fu);
    b->perlinNoise(10, 10, 0, 5, false, false, 7, false, nullptr);
    EXPECT_EQ(stored(b, 2, 0), 0xFF000000u);
}

TEST_F(NoiseTest, PerlinProperties)
{
    // baseX 0: every row one colour.
    BitmapDataObject* b = bitmap(16, 16, false);
    b->perlinNoise(0, 8, 3, 9, false, true, 7, false, nullptr);
    std::set<uint32_t> rowColours;
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 1; x < 16; ++x)
            ASSERT_EQ(stored(b, x, y), stored(b, 0, y)) << x << "," << y;
        rowColours.insert(stored(b, 0, y));
    }
    // Without this an image of one flat colour would pass the row check.
    EXPECT_GT(rowColours.size(), 1u);
    // Channels 7 on a transparent bitmap: opaque everywhere.
    BitmapDataObject* t = bitmap(8, 8, true, 0);
    t->perlinNoise(5, 5, 2, 3, false, false, 7, false, nullptr);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(stored(t, x, y) >> 24, 0xFFu);
    // The same arguments give the same pixels; an offset of one octave
    // moves that octave's pattern.
    BitmapDataObject* again = bitmap(8, 8, true, 0);
    again->perlinNoise(5, 5, 2, 3, false, false, 7, false, nullptr);
    EXPECT_TRUE(sameStoredPixels(t, again));
    BitmapDataObject* shifted = bitmap(8, 8, true, 0);
    shifted->perlinNoise(5, 5, 1, 3, false, false, 7, false, offsets({ { 2, 1 } }));
    // Two columns wider and one row taller than the shifted bitmap, so that (x + 2, y + 1) exists
    // for every pixel compared. Stitching is off, so the different size does not change the
    // pattern.
    BitmapDataObject* plain = bitmap(10, 9, true, 0);
    plain->perlinNoise(5, 5, 1, 3, false, false, 7, false, nullptr);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(stored(shifted, x, y), stored(plain, x + 2, y + 1)) << x << "," << y;
}

TEST_F(NoiseTest, StitchedFractalMatchesTheReferenceCode)
{
    struct Case {
        int32_t w, h;
        double baseX, baseY;
        uint32_t octaves;
        int32_t seed;
        bool stitch, fractal;
        uint32_t channels;
        bool transparent;
    };
    // Between them the cases cover stitching on and off, both kinds of sum, a negative seed, and
    // channel sets with gaps. In the second, 17 pixels at base 20 hold less than one cell, which
    // exercises the choice of the higher frequency.
    const Case cases[] = {
        { 24, 16, 7.3, 5.1, 4, 11, true, true, 7, false },
        { 17, 13, 20, 3, 3, -8, true, true, 15, true },
        { 16, 16, 4, 4, 5, 2, true, false, 5, false },
        { 12, 10, 3.7, 9.2, 2, 1234, false, true, 9, true },
    };
    for (const Case& c : cases) {
        BitmapDataObject* b = bitmap(c.w, c.h, c.transparent, 0);
        b->perlinNoise(c.baseX, c.baseY, c.octaves, c.seed, c.stitch, c.fractal, c.channels, false, nullptr);
        reference::Turbulence generator;
        generator.init(c.seed);
        std::vector<double> zeros(c.octaves, 0.0);
        // The base values are cell sizes in pixels, while the reference code takes frequencies.
        const double fx = 1 / c.baseX, fy = 1 / c.baseY;
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) {
                // Unselected channels keep these values: no colour and full alpha.
                int32_t value[4] = { 0, 0, 0, 255 };
                // Counts the selected channels, so gradient tables go out without gaps. With
                // channels 9, red uses table 0 and alpha table 1, not 3.
                int table = 0;
                const double at[2] = { double(x), double(y) };
                for (int32_t channel = 0; channel < 4; ++channel) {
                    if (!(c.channels & (1u << channel)) || (channel == 3 && !c.transparent))
                        continue;
                    const double sum = generator.turbulence(table++, at, fx, fy, int(c.octaves), c.fractal,
                        c.stitch, c.w, c.h, zeros.data(), zeros.data());
                    // A fractal sum runs both sides of zero, so it is moved up by 255 and halved.
                    // A turbulence sum is used as it is, and the clamps below take care of what
                    // falls outside.
                    value[channel]
                        = c.fractal ? int32_t(std::nearbyint(sum + 255)) >> 1 : int32_t(std::nearbyint(sum));
                }
                // Alpha is clamped first because it is the upper limit for the colours: stored
                // pixels are premultiplied, and a colour above its alpha would not be valid.
                const int32_t alpha = std::clamp(value[3], 0, 255);
                const uint32_t expected = uint32_t(alpha) << 24
                    | uint32_t(std::clamp(value[0], 0, alpha)) << 16
                    | uint32_t(std::clamp(value[1], 0, alpha)) << 8
                    | uint32_t(std::clamp(value[2], 0, alpha));
                ASSERT_EQ(stored(b, x, y), expected) << c.w << "x" << c.h << " at " << x << "," << y;
            }
    }
}

} // namespace
} // namespace tvmplus::player_vm_test
