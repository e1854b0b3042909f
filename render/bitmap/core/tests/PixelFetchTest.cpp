// render/bitmap/core/tests/PixelFetchTest.cpp: the per-format fetchers,
// sampleBitmap against a plain reference of its formulas, and the sRGB
// conversions.
#include "render/bitmap/core/PixelFetch.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The four 16-bit lanes of one expanded pixel, widened to 32 bits so that a failed comparison
// prints plain numbers. The defaulted comparison covers all four lanes, so a test pins alpha along
// with the colours.
struct Lanes {
    uint32_t blue, green, red, alpha;
    bool operator==(const Lanes&) const = default;
};

// Blue sits in the lowest 16 bits, then green, red and alpha. Alpha needs no mask, because
// shifting a 64-bit value right by 48 leaves 16 bits. For example 0x00FF000000000004 gives blue 4
// and alpha 255.
Lanes lanes(ExpandedPixel p)
{
    return { uint32_t(p) & 0xFFFF, uint32_t(p >> 16) & 0xFFFF, uint32_t(p >> 32) & 0xFFFF,
        uint32_t(p >> 48) };
}

std::ostream& operator<<(std::ostream& out, const Lanes& l)
{
    return out << "(b " << l.blue << ", g " << l.green << ", r " << l.red << ", a " << l.alpha << ")";
}

// Calls through the function pointer that the core currently holds, so the result depends on the
// core's state (format, lock, border check) at the moment of the call.
Lanes fetch(SBitmapCore& core, int32_t x, int32_t y)
{
    // A start value that no expectation uses: a fetcher that returned without writing would show
    // up as blue 0x1234 instead of passing for black.
    ExpandedPixel out = 0x1234;
    core.fetchPixel()(&core, x, y, &out);
    return lanes(out);
}

// A locked 32-bit core whose pixel (x, y) is word(x, y).
template <typename Word> void fill32(SBitmapCore& core, Word word)
{
    uint8_t* pixels = core.getPixelBuffer();
    // Rows are reached through rowBytes rather than width x 4, because a row may be padded.
    for (int32_t y = 0; y < core.getHeight(); ++y)
        for (int32_t x = 0; x < core.getWidth(); ++x)
            reinterpret_cast<uint32_t*>(pixels + y * core.rowBytes())[x] = word(x, y);
}

// Ties a write lock to a scope: the constructor sets the core up and locks it, the destructor
// unlocks. A constructor cannot return the result of setup, so it is kept in ok, and each test
// asserts on it before touching pixels. A test that unlocks the core itself has to lock it again,
// so that the destructor's unlock has a partner.
class LockedCore {
public:
    LockedCore(uint32_t format, int32_t width, int32_t height, const uint32_t* palette = nullptr)
    {
        ok = core.setup(format, width, height, palette);
        core.lockBits(true);
    }
    ~LockedCore() { core.unlockBits(); }
    SBitmapCore core;
    bool ok = false;
};

TEST(PixelFetch, CoordinatesClampToTheBitmap)
{
    LockedCore locked(SBitmapCore::kFormat32, 5, 4);
    ASSERT_TRUE(locked.ok);
    // Each pixel names its own position, x in blue and y in green, so an expectation reads
    // directly as the pixel that the clamp chose. Column 15 of a 5-wide bitmap must give blue 4,
    // and row 100 of 4 rows must give green 3.
    fill32(locked.core, [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(y) << 8 | uint32_t(x); });
    EXPECT_EQ(fetch(locked.core, -5, -5), (Lanes { 0, 0, 0, 255 })) << "top-left";
    EXPECT_EQ(fetch(locked.core, 5 + 10, 0), (Lanes { 4, 0, 0, 255 })) << "top-right";
    EXPECT_EQ(fetch(locked.core, 2, 100), (Lanes { 2, 3, 0, 255 })) << "bottom row";
}

TEST(PixelFetch, SixteenBitPixelsExpandThroughTheTable)
{
    LockedCore locked(SBitmapCore::kFormat16, 2, 1);
    ASSERT_TRUE(locked.ok);
    auto* row = reinterpret_cast<uint16_t*>(locked.core.getPixelBuffer());
    row[0] = 0x7FFF;
    row[1] = 0x3180; // red 12, green 12, blue 0
    // All 15 colour bits are set and the top bit is clear, yet alpha is expected as 255: this
    // format's top bit does not act as alpha here.
    EXPECT_EQ(fetch(locked.core, 0, 0), (Lanes { 255, 255, 255, 255 }));
    EXPECT_EQ(fetch(locked.core, 1, 0), (Lanes { 0, 95, 95, 255 }));
    // The table: 8v + 7 from 1 on, except the two repeats.
    for (uint32_t v = 1; v < 32; ++v) {
        // The two exceptions repeat the value below them: 12 gives 8 x 12 - 1 = 95, which is also
        // 8 x 11 + 7, and 28 gives 223, the same as 27.
        const uint32_t expected = (v == 12 || v == 28) ? 8 * v - 1 : 8 * v + 7;
        EXPECT_EQ(kExpand5[v], expected) << v;
    }
    // Zero stands outside the formula, which would give 7 and turn black into dark grey.
    EXPECT_EQ(kExpand5[0], 0);
}

TEST(PixelFetch, PaletteFormatsReadTheirBitPositions)
{
    // Element 0 holds the number of entries and the colours follow, so index i is found at
    // palette[1 + i]. Entry i carries i in blue, which lets the fetched blue lane be read as the
    // index.
    uint32_t palette[1 + 16] = { 16 };
    for (uint32_t i = 0; i < 16; ++i)
        palette[1 + i] = 0xFF000000u | i;
    struct Case {
        uint32_t format;
        uint8_t firstByte;
        uint32_t indices[4]; // of pixels 0..3
    };
    // The leftmost pixel takes the highest bits of the byte: 0b11100100 splits into 3, 2, 1, 0,
    // and 0x5A into 5 and 10. In the 4-bit case pixels 2 and 3 lie in the second byte, which the
    // test does not write, so their 0 relies on setup handing out zeroed bits.
    const Case kCases[] = {
        { SBitmapCore::kFormat1, 0b10100000, { 1, 0, 1, 0 } },
        { SBitmapCore::kFormat2, 0b11100100, { 3, 2, 1, 0 } },
        { SBitmapCore::kFormat4, 0x5A, { 5, 10, 0, 0 } },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.format);
        LockedCore locked(c.format, 8, 1, palette);
        ASSERT_TRUE(locked.ok);
        locked.core.getPixelBuffer()[0] = c.firstByte;
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(fetch(locked.core, x, 0).blue, c.indices[x]) << "pixel " << x;
    }
    LockedCore bytes(SBitmapCore::kFormat8, 2, 1, palette);
    bytes.core.getPixelBuffer()[1] = 7;
    EXPECT_EQ(fetch(bytes.core, 1, 0), (Lanes { 7, 0, 0, 255 }));
}

TEST(PixelFetch, TransparentBorderAndEmptyFetchers)
{
    LockedCore locked(SBitmapCore::kFormat32, 4, 4);
    ASSERT_TRUE(locked.ok);
    // The order matters. The write lock from the constructor has to end first, since a write lock
    // forgets the border check. The check then sees the zeroed pixels, and the read lock taken
    // afterwards pairs with the unlock in the destructor.
    locked.core.unlockBits();
    locked.core.checkTransparentBorder();
    ASSERT_TRUE(locked.core.transparentBorder());
    locked.core.lockBits(false); // a read lock keeps the check
    // The memory says otherwise afterwards; the ring is known transparent.
    fill32(locked.core, [](int32_t, int32_t) { return 0xFF112233u; });
    // Runs from one step before the bitmap to one step past it, along the top row and down the
    // last column. Memory is opaque there by now, so zeros show that the fetcher answers from the
    // recorded check and does not read the ring.
    for (int32_t i = -1; i <= 4; ++i) {
        EXPECT_EQ(fetch(locked.core, i, 0), (Lanes { 0, 0, 0, 0 })) << i;
        EXPECT_EQ(fetch(locked.core, 3, i), (Lanes { 0, 0, 0, 0 })) << i;
    }
    // An inner pixel is still read from memory: 0x112233 arrives as red 0x11, green 0x22, blue
    // 0x33.
    EXPECT_EQ(fetch(locked.core, 1, 2), (Lanes { 0x33, 0x22, 0x11, 255 }));

    // Two kinds of missing pixels have different answers: a core that was never set up gives
    // opaque black, while one that was set up but is not locked gives transparent black.
    SBitmapCore empty;
    EXPECT_EQ(fetch(empty, 7, 7), (Lanes { 0, 0, 0, 255 })) << "opaque black";
    SBitmapCore unlocked;
    ASSERT_TRUE(unlocked.setup(SBitmapCore::kFormat32, 2, 2));
    EXPECT_EQ(fetch(unlocked, 0, 0), (Lanes { 0, 0, 0, 0 })) << "nothing published: transparent, no read";
}

// The sampler's formulas one channel at a time, in 64-bit arithmetic, from
// the pixels' words.
uint32_t wordAt(SBitmapCore& core, int32_t x, int32_t y)
{
    return reinterpret_cast<const uint32_t*>(core.publishedPixels() + y * core.rowBytes())[x];
}

// u and v are 16.16 fixed point: 0x18000 is one and a half pixels. Small steps blend four
// neighbouring pixels, larger ones average every pixel under the footprint.
Lanes referenceSample(SBitmapCore& core, int32_t u, int32_t v, const BitmapSamplerView& view)
{
    const int32_t w = core.getWidth(), h = core.getHeight();
    // The footprint along an axis is the larger of the two steps, with the sign dropped. Widening
    // before std::abs keeps the most negative 32-bit step from overflowing.
    const int64_t spanU = std::max(std::abs(int64_t(view.dxPerPixel)), std::abs(int64_t(view.dxPerRow)));
    const int64_t spanV = std::max(std::abs(int64_t(view.dyPerPixel)), std::abs(int64_t(view.dyPerRow)));
    auto channel = [](uint32_t word, int c) { return (word >> (8 * c)) & 0xFF; };
    Lanes result {};
    uint32_t* out[4] = { &result.blue, &result.green, &result.red, &result.alpha };
    // A step of exactly one pixel still blends. A known transparent border also selects blending
    // at any step, but only while transparent pixels count.
    if ((view.countTransparent && core.transparentBorder()) || (spanU <= 0x10000 && spanV <= 0x10000)) {
        const int32_t x = u >> 16, y = v >> 16;
        const int32_t fx = (u >> 8) & 255, fy = (v >> 8) & 255;
        const int32_t x0 = std::clamp(x, 0, w - 1), y0 = std::clamp(y, 0, h - 1);
        // The second neighbour moves on only when the unclamped position is inside and not in the
        // last column or row. At x = -1 both neighbours are pixel 0, so the edge colour extends
        // outwards unblended.
        const int32_t x1 = (x >= 0 && x < w - 1) ? x0 + 1 : x0, y1 = (y >= 0 && y < h - 1) ? y0 + 1 : y0;
        const int32_t w00 = (256 - fy) * (256 - fx) >> 8, w10 = (256 - fy) * fx >> 8,
                      w01 = (256 - fx) * fy >> 8;
        // The fourth weight takes what rounding removed from the other three, so the sum is
        // exactly 256. With both fractions 1 the weights are 254, 0, 0 and 2, and a full channel
        // still comes out 255.
        const int32_t w11 = 256 - w00 - w10 - w01;
        for (int c = 0; c < 4; ++c) {
            *out[c] = uint32_t(w00 * channel(wordAt(core, x0, y0), c) + w10 * channel(wordAt(core, x1, y0), c)
                          + w01 * channel(wordAt(core, x0, y1), c) + w11 * channel(wordAt(core, x1, y1), c))
                >> 8;
        }
        return result;
    }
    // The last column and row are inclusive. With u = 0 and a span of 0x20000 the columns are 0 to
    // 2, and column 2 gets weight 0 because its fraction is 0.
    const int64_t xFirst = u >> 16, xLast = (int64_t(u) + spanU) >> 16;
    const int64_t yFirst = v >> 16, yLast = (int64_t(v) + spanV) >> 16;
    const int64_t left = (u >> 8) & 255, right = ((int64_t(u) + spanU) >> 8) & 255;
    const int64_t top = (v >> 8) & 255, bottom = ((int64_t(v) + spanV) >> 8) & 255;
    uint64_t sumW = 0, sums[4] = {};
    for (int64_t y = yFirst; y <= yLast; ++y) {
        for (int64_t x = xFirst; x <= xLast; ++x) {
            // Pixels outside the bitmap add neither colour nor weight, so a footprint hanging over
            // an edge is averaged over its inner part and not darkened.
            if (x < 0 || y < 0 || x >= w || y >= h)
                continue;
            // The first column is tested first, so it wins when the footprint begins and ends in
            // the same column.
            int64_t weight = x == xFirst ? 255 - left : (x == xLast ? right : 256);
            if (y == yFirst)
                weight = (255 - top) * weight >> 8;
            else if (y == yLast)
                weight = bottom * weight >> 8;
            const uint32_t word = wordAt(core, int32_t(x), int32_t(y));
            // With the flag clear a fully transparent pixel is left out of the weight too, so it
            // cannot thin the average.
            if (!view.countTransparent && channel(word, 3) == 0)
                continue;
            sumW += weight;
            for (int c = 0; c < 4; ++c)
                sums[c] += weight * channel(word, c);
        }
    }
    if (sums[3] > 0) {
        // Below 65536 the division goes through a 2^24 reciprocal that rounds down, so a result
        // can be one lower than a true division would give. The tested sampler has to match that
        // exactly.
        for (int c = 0; c < 4; ++c)
            *out[c] = uint32_t(sumW >= 65536 ? sums[c] / sumW : ((0x1000000 / sumW) * sums[c]) >> 24);
        return result;
    }
    // Pixels were counted but all of them had zero alpha: the value-initialised result is the
    // answer, transparent black.
    if (sumW > 0 && view.countTransparent)
        return result;
    // Nothing carried weight, because the footprint missed the bitmap or its pixels were all left
    // out. The pixel nearest to the start is returned as stored, even when its alpha is 0.
    const int32_t nx = u < 0 ? 0 : int32_t(std::min<int64_t>(xFirst, w - 1));
    const int32_t ny = v < 0 ? 0 : int32_t(std::min<int64_t>(yFirst, h - 1));
    const uint32_t word = wordAt(core, nx, ny);
    for (int c = 0; c < 4; ++c)
        *out[c] = channel(word, c);
    return result;
}

Lanes sample(SBitmapCore& core, int32_t u, int32_t v, const BitmapSamplerView& view)
{
    ExpandedPixel out = 0;
    sampleBitmap(&core, u, v, &out, view);
    return lanes(out);
}

// Only the two straight steps are set; the cross steps dxPerRow and dyPerPixel keep the view's
// defaults until a test changes them.
BitmapSamplerView steps(SBitmapCore& core, int32_t step, bool countTransparent = true)
{
    BitmapSamplerView view;
    view.bitmap = &core;
    view.dxPerPixel = step;
    view.dyPerRow = step;
    view.countTransparent = countTransparent;
    return view;
}

TEST(SampleBitmap, UnitStepsAtHalfPixelsWeighFourPixelsEqually)
{
    LockedCore locked(SBitmapCore::kFormat32, 3, 3);
    ASSERT_TRUE(locked.ok);
    const uint32_t kBlue[3][3] = { { 0, 40, 200 }, { 80, 120, 200 }, { 200, 200, 200 } };
    fill32(locked.core, [&](int32_t x, int32_t y) { return 0xFF000000u | kBlue[y][x]; });
    // (0 + 40 + 80 + 120) x 64 >> 8 = 60.
    EXPECT_EQ(sample(locked.core, 0x8000, 0x8000, steps(locked.core, 0x10000)), (Lanes { 60, 0, 0, 255 }));
}

TEST(SampleBitmap, TwoToOneReductionWeights)
{
    // Only the top-left pixel is bright, so the average shows its weight
    // against the 2 x 2 block's sum; the third row and column are bright
    // as well and must weigh nothing.
    LockedCore locked(SBitmapCore::kFormat32, 4, 4);
    ASSERT_TRUE(locked.ok);
    fill32(locked.core, [](int32_t x, int32_t y) {
        return (x == 0 && y == 0) || x == 2 || y == 2 ? 0xFFFFFFFFu : 0xFF000000u;
    });
    // The weights of the 2 x 2 block: corner 255 x 255 >> 8 = 254, the two sides 255 each and the
    // inner pixel 256, together 1020. The reciprocal is 16448, so the bright corner comes out as
    // 16448 x 64770 >> 24 = 63.
    const uint32_t sumW = 254 + 255 + 255 + 256;
    const uint32_t expected = uint32_t(((0x1000000 / sumW) * uint64_t(254 * 255)) >> 24);
    // The reciprocal rounds down, so a full alpha comes out 254.
    const uint32_t alpha = uint32_t(((0x1000000 / sumW) * uint64_t(sumW * 255)) >> 24);
    const Lanes got = sample(locked.core, 0, 0, steps(locked.core, 0x20000));
    EXPECT_EQ(got, (Lanes { expected, expected, expected, alpha }));
    EXPECT_EQ(alpha, 254u);
    EXPECT_EQ(got, referenceSample(locked.core, 0, 0, steps(locked.core, 0x20000)));
}

TEST(SampleBitmap, TransparentFootprintGivesTheNearestPixel)
{
    // A transparent palette entry that still carries colour, so the
    // nearest pixel is told apart from transparent black.
    uint32_t palette[1 + 2] = { 2, 0x00AA0000, 0xFF0000FF };
    LockedCore locked(SBitmapCore::kFormat8, 4, 4, palette);
    ASSERT_TRUE(locked.ok);
    ExpandedPixel out = 7;
    // No pixel is written, so every index is 0 and selects the transparent red entry. A step of
    // two pixels takes the averaging path, where the flag decides between that entry and
    // transparent black.
    BitmapSamplerView view = steps(locked.core, 0x20000, false);
    sampleBitmap(&locked.core, 0x10000, 0x10000, &out, view);
    EXPECT_EQ(lanes(out), (Lanes { 0, 0, 0xAA, 0 })) << "countTransparent clear: nearest";
    view.countTransparent = true;
    sampleBitmap(&locked.core, 0x10000, 0x10000, &out, view);
    EXPECT_EQ(lanes(out), (Lanes { 0, 0, 0, 0 })) << "countTransparent set: transparent black";

    SBitmapCore empty;
    sampleBitmap(&empty, 0, 0, &out, steps(empty, 0x10000));
    EXPECT_EQ(lanes(out), (Lanes { 0, 0, 0, 255 }));
}

TEST(SampleBitmap, BothPathsAgreeWithTheReferenceOnRandomCores)
{
    // A fixed seed repeats the same cases on every run, so a reported mismatch can be reproduced.
    std::mt19937 random(78);
    for (int round = 0; round < 40; ++round) {
        const int32_t width = 1 + int32_t(random() % 9), height = 1 + int32_t(random() % 9);
        LockedCore locked(SBitmapCore::kFormat32, width, height);
        ASSERT_TRUE(locked.ok);
        fill32(locked.core, [&](int32_t, int32_t) {
            // Premultiplied: no channel above alpha; some fully transparent.
            const uint32_t alpha = random() % 4 == 0 ? 0 : random() % 256;
            auto c = [&] { return alpha ? uint32_t(random() % (alpha + 1)) : 0u; };
            return alpha << 24 | c() << 16 | c() << 8 | c();
        });
        for (int probe = 0; probe < 50; ++probe) {
            // Starting points reach from two pixels before the bitmap to just under two past it,
            // so clamping and footprints that miss the bitmap are met as well.
            const int32_t u = int32_t(random() % (uint32_t(width + 4) << 16)) - (2 << 16);
            const int32_t v = int32_t(random() % (uint32_t(height + 4) << 16)) - (2 << 16);
            // Steps stay below five pixels and take either sign. Steps up to 0x10000 can reach the
            // blending path, larger ones average. The cross step set below, under three pixels,
            // competes with dyPerRow for the vertical span.
            const int32_t step = int32_t(random() % 0x50000);
            BitmapSamplerView view = steps(locked.core, random() % 2 ? step : -step, random() % 2);
            view.dyPerPixel = int32_t(random() % 0x30000);
            SCOPED_TRACE(
                testing::Message() << width << "x" << height << " u " << u << " v " << v << " step " << step);
            ASSERT_EQ(sample(locked.core, u, v, view), referenceSample(locked.core, u, v, view));
        }
    }
}

TEST(SrgbConversion, ConvertsColourLanesAndKeepsAlpha)
{
    ExpandedPixel grey
        = ExpandedPixel(128) | ExpandedPixel(128) << 16 | ExpandedPixel(128) << 32 | ExpandedPixel(255) << 48;
    srgbToLinear(&grey);
    EXPECT_EQ(lanes(grey), (Lanes { 55, 55, 55, 255 }));

    // Blue 9 with alpha 0 is not a valid premultiplied colour, which makes it easy to see that the
    // whole word comes back untouched.
    ExpandedPixel clear = ExpandedPixel(9);
    srgbToLinear(&clear);
    EXPECT_EQ(clear, ExpandedPixel(9)) << "alpha 0 is left alone";

    // Back again with lanes carrying 2^4 times their value.
    ExpandedPixel scaled = ExpandedPixel(55 << 4) | ExpandedPixel(55 << 4) << 16
        | ExpandedPixel(55 << 4) << 32 | ExpandedPixel(255 << 4) << 48;
    // The second argument is the number of extra low bits in the lanes: 255 << 4 = 4080 must
    // return as alpha 255. Colour is allowed to be off by one, as 55 was already rounded on the
    // way to linear.
    linearToSrgb(&scaled, 4);
    const Lanes back = lanes(scaled);
    EXPECT_EQ(back.alpha, 255u);
    EXPECT_NEAR(double(back.red), 128.0, 1.0);
}

} // namespace
