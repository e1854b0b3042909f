// render/software/raster/tests/FillCompositingTest.cpp: solid fill records,
// the blend modes against an independent compositor, colour tables and
// blend groups.
#include "render/software/raster/Compositing.h"
#include "render/software/raster/tests/RasterScene.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using rastertest::Canvas;
using rastertest::EdgeBuilder;
using rastertest::solidFill;

TEST(SolidFills, Alpha255StaysUnpremultipliedAnd254IsPremultiplied)
{
    RColor fill;
    // An opaque fill keeps its channels exactly and has compositing 0, so it can replace what lies
    // under it without a blend.
    fill.setSolid(nullptr, 200, 100, 50, 255);
    EXPECT_EQ(fill.compositing, 0);
    EXPECT_EQ(fill.colour, makePixel(200, 100, 50, 255));
    fill.setSolid(nullptr, 200, 100, 50, 254);
    EXPECT_EQ(fill.compositing, 1);
    // Premultiplying scales by alpha + 1 over 256, in integers: 200 * 255 / 256 is 199, and the
    // others become 99 and 49. At alpha 0 the factor is 1/256, which takes every channel here down
    // to 0.
    EXPECT_EQ(fill.colour, makePixel(200 * 255 / 256, 100 * 255 / 256, 50 * 255 / 256, 254));
    fill.setSolid(nullptr, 200, 100, 50, 0);
    EXPECT_EQ(fill.colour, makePixel(0, 0, 0, 0));
}

TEST(SolidFills, WhiteSaturatesEveryDitherEntryAndBuildingTwiceKeepsTheCache)
{
    Canvas canvas(4, 4, 1, kSurface16Opaque);
    auto white = solidFill(0xFFFFFFFFu);
    white->buildCache(&canvas.raster);
    ASSERT_TRUE(white->isBuilt());
    // 0x7fff is a 15-bit pixel with all five bits of each channel set. The dither offsets must not
    // push white past that into a neighbouring channel, nor leave some entries darker than others.
    for (auto& row : white->solidData()->dither) {
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(row[j], 0x7fff);
    }
    // Built once: a changed colour is not seen until the cache is freed.
    white->setSolid(nullptr, 0, 0, 0, 255);
    white->buildCache(&canvas.raster);
    EXPECT_EQ(white->solidData()->dither[0][0], 0x7fff);
    // Freeing is what makes the next buildCache read the colour again; without it the entries for
    // white would stay in use.
    white->freeCache();
    white->buildCache(&canvas.raster);
    EXPECT_EQ(white->solidData()->dither[0][0], 0);
    // setType to the current kind keeps its data.
    RColor::SolidData* data = white->solidData();
    // The pointer is compared, not the contents, so a setType that freed and allocated the data
    // again would break callers still holding it.
    white->setType(RColor::kSolid);
    EXPECT_EQ(white->solidData(), data);
}

TEST(Compositing, SourceOverReplacesUnderOpaqueAndKeepsUnderClear)
{
    const IPixel dst = makePixel(10, 20, 30, 40);
    // The two ends of the alpha range must be exact: a remainder of the destination under an
    // opaque source, or a rounding loss under a clear one, would build up over repeated layers.
    EXPECT_EQ(sourceOver(makePixel(1, 2, 3, 255), dst), makePixel(1, 2, 3, 255));
    EXPECT_EQ(sourceOver(0, dst), dst);
}

// The premultiplied blend by an independent compositor, one pixel.
uint32_t referenceBlend(uint32_t src, uint32_t dst, pixman_op_t op)
{
    // Both images wrap the parameters in place, with a stride of 4 bytes for the single pixel.
    // Pixman therefore writes its result into this function's own copy of dst, which stays valid
    // after the images are released.
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, &src, 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, &dst, 4);
    pixman_image_composite32(op, s, nullptr, d, 0, 0, 0, 0, 0, 0, 1, 1);
    pixman_image_unref(s);
    pixman_image_unref(d);
    return dst;
}

uint32_t randomPremultiplied(std::mt19937& random)
{
    // Each channel is drawn from 0 to a, because a premultiplied channel can't exceed its alpha;
    // with alpha 100 the largest channel is 100. Other inputs would lie outside what the blend
    // formulas assume.
    const uint32_t a = random() % 256;
    auto c = [&] { return a == 0 ? 0 : uint32_t(random() % (a + 1)); };
    return a << 24 | c() << 16 | c() << 8 | c();
}

TEST(Compositing, SeparableBlendModesAgreeWithAnIndependentCompositorWithinTwo)
{
    const struct {
        uint8_t mode;
        pixman_op_t op;
    } modes[] = {
        { kBlendMultiply, PIXMAN_OP_MULTIPLY },
        { kBlendScreen, PIXMAN_OP_SCREEN },
        { kBlendLighten, PIXMAN_OP_LIGHTEN },
        { kBlendDarken, PIXMAN_OP_DARKEN },
        { kBlendDifference, PIXMAN_OP_DIFFERENCE },
        { kBlendAdd, PIXMAN_OP_ADD },
        { kBlendOverlay, PIXMAN_OP_OVERLAY },
        { kBlendHardlight, PIXMAN_OP_HARD_LIGHT },
    };
    // A fixed seed gives the same pixels on each run, so a failing pair can be reproduced.
    std::mt19937 random(70);
    for (const auto& m : modes) {
        int32_t worst = 0;
        for (int i = 0; i < 4000; ++i) {
            uint32_t src = randomPremultiplied(random);
            uint32_t dst = randomPremultiplied(random);
            // Raising only the alpha keeps the pixel premultiplied, since no channel can exceed
            // 255.
            if (i % 4 == 0)
                dst |= 0xff000000u; // an opaque destination keeps its alpha
            // blendPixel works on unpacked lanes while the reference takes packed 32-bit words, so
            // the inputs are unpacked and the result packed before the bytes are compared.
            const uint32_t ours = packPixel(blendPixel(unpackPixel(src), unpackPixel(dst), m.mode, nullptr));
            const uint32_t theirs = referenceBlend(src, dst, m.op);
            for (int k = 0; k < 4; ++k) {
                const int32_t d
                    = std::abs(int32_t((ours >> (8 * k)) & 0xff) - int32_t((theirs >> (8 * k)) & 0xff));
                worst = std::max(worst, d);
                // Two levels of slack allow for the two compositors rounding their intermediate
                // products differently; the message gives the whole pixels in hex so that one case
                // can be replayed.
                ASSERT_LE(d, 2) << "mode " << int(m.mode) << std::hex << " src " << src << " dst " << dst
                                << " ours " << ours << " reference " << theirs;
            }
        }
    }
}

// The span forms take two pixels a step with a single one at an odd end:
// every pixel equals the one-pixel source-over, for any bytes in the lanes
// (premultiplied or not, as a colour transform may leave them), and for
// lanes above a byte, which the pixel form lets carry into the next lane.
TEST(Compositing, SpanSourceOverEqualsThePixelFormAtEveryLength)
{
    std::mt19937 random(158);
    auto anyPixel = [&] { return unpackPixel(uint32_t(random())); };
    // 0 tests the empty span, 1 the single step alone, 3 and 7 pairs followed by a single, and 2
    // and 256 pairs alone.
    for (int32_t count : { 0, 1, 2, 3, 7, 256 }) {
        // One element more than the span keeps src[0] readable below when count is 0.
        std::vector<IPixel> src(size_t(count) + 1), dst(size_t(count) + 1);
        for (int32_t i = 0; i < count; ++i) {
            src[size_t(i)] = i % 3 == 0 ? unpackPixel(randomPremultiplied(random)) : anyPixel();
            dst[size_t(i)] = anyPixel();
            // These bits lift a lane above 255: 0x0100 in any of a destination's four lanes,
            // 0x0300 in one of a source's lower three. The first such indices are 4 and 6, so only
            // the counts 7 and 256 reach them.
            if (i % 5 == 4)
                dst[size_t(i)] |= IPixel(0x0100) << (16 * (random() % 4));
            if (i % 7 == 6)
                src[size_t(i)] |= IPixel(0x0300) << (16 * (random() % 3));
        }
        std::vector<IPixel> spanOver = dst, colourOver = dst;
        compositeOverSpan(src.data(), spanOver.data(), count);
        // One colour is laid over the whole span, so its results are checked against src[0] at
        // each position, not against src[k].
        const IPixel colour = src[0];
        compositeColourOverSpan(colour, colourOver.data(), count);
        for (int32_t i = 0; i < count; ++i) {
            const size_t k = size_t(i);
            ASSERT_EQ(spanOver[k], sourceOver(src[k], dst[k])) << "count " << count << " at " << i;
            ASSERT_EQ(colourOver[k], sourceOver(colour, dst[k])) << "count " << count << " at " << i;
        }
        EXPECT_EQ(spanOver[size_t(count)], dst[size_t(count)]) << "past the span";
    }
}

TEST(Compositing, SubtractStopsAtZeroAndAddsTheAlphas)
{
    // Channel by channel: 100 - 200 stops at 0, 80 - 50 leaves 30, 5 - 10 stops at 0, and the
    // alphas 200 + 100 stop at 255. Wrapping in any lane would spill into its neighbour.
    const IPixel result
        = blendPixel(makePixel(200, 50, 10, 200), makePixel(100, 80, 5, 100), kBlendSubtract, nullptr);
    EXPECT_EQ(result, makePixel(0, 30, 0, 255));
    EXPECT_EQ(blendPixel(makePixel(200, 200, 200, 200), makePixel(100, 100, 100, 100), kBlendAdd, nullptr),
        makePixel(255, 255, 255, 255));
    // Without a shader program the one-pixel shader blend is the marker.
    EXPECT_EQ(blendPixel(makePixel(1, 2, 3, 4), makePixel(5, 6, 7, 8), kBlendShader, nullptr),
        makePixel(0, 255, 255, 0));
}

TEST(Compositing, AnIdentityColourTableMapsEveryValueToItself)
{
    ColourTable table;
    // A multiplier of 256 stands for 1.0 and the offset is 0, so each map must be the identity,
    // with no value lost to rounding.
    for (auto& map : table.maps)
        makeChannelMap(256, 0, map);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(table.maps[0][i], i);
    for (uint8_t mode : { 0, 1 }) {
        table.mode = mode;
        // The span holds an opaque colour, opaque black and a fully clear pixel, so a mode that
        // divides by alpha or treats zero specially still has to return its input.
        IPixel span[3] = { makePixel(10, 20, 30, 255), makePixel(0, 0, 0, 255), 0 };
        const IPixel before[3] = { span[0], span[1], span[2] };
        applyColourTable(table, span, 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(span[i], before[i]) << int(mode) << " " << i;
    }
    ColorTransform half;
    // An alpha-only transform at 1.0 needs no table; at one half it scales.
    EXPECT_FALSE(buildColourTable(nullptr, half, &table, false));
    // 128 is one half on the scale where 256 is 1.0.
    half.alphaMultiplier = 128;
    ASSERT_TRUE(buildColourTable(nullptr, half, &table, false));
    EXPECT_EQ(table.mode, 3);
    // The pixel is premultiplied, so scaling only the alpha's meaning still halves all four lanes:
    // 254 becomes 127 and 200 becomes 100. Leaving the colours alone would put them above their
    // alpha.
    IPixel one = makePixel(200, 100, 50, 254);
    applyColourTable(table, &one, 1);
    EXPECT_EQ(one, makePixel(100, 50, 25, 127));
}

// A square over a white background, painted through a blend group.
uint32_t paintThroughGroup(uint8_t mode, int32_t scale)
{
    // Coordinates are in samples, so they are multiplied by the scale. The square covers pixels 1
    // and 2 both ways, which leaves the pixel read at the end wholly inside it, with no partly
    // covered edge to alter the colour at either scale.
    Canvas canvas(4, 4, scale);
    canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
    auto fill = solidFill(0xFF336699u);
    fill->buildCache(&canvas.raster);
    EdgeBuilder edges;
    const int32_t s = scale;
    edges.polygon({ { 1 * s, 1 * s }, { 3 * s, 1 * s }, { 3 * s, 3 * s }, { 1 * s, 3 * s } }, fill.get(), 1);
    BlendStack group;
    group.depth = 1;
    group.modes[0] = mode;
    // addShape may change the group passed to it, so the depth is checked after the call.
    EXPECT_TRUE(canvas.raster.addShape(edges.list(), fill.get(), 0, &group));
    // A group that is not normal gains a normal level for the node's own
    // shape.
    EXPECT_EQ(group.depth, mode == kBlendNormal ? 1 : 2);
    canvas.raster.paint();
    return canvas.pixel(2, 2);
}

TEST(BlendGroups, AlphaAndEraseOffALayerSurfacePaintNothing)
{
    // Scale 1 takes one sample a pixel and scale 4 averages several, and both must give the same
    // bytes.
    for (int32_t scale : { 1, 4 }) {
        EXPECT_EQ(paintThroughGroup(kBlendAlpha, scale), 0xFFFFFFFFu) << scale;
        EXPECT_EQ(paintThroughGroup(kBlendErase, scale), 0xFFFFFFFFu) << scale;
        EXPECT_EQ(paintThroughGroup(kBlendNormal, scale), 0xFF336699u) << scale;
        // Multiply over white is the colour itself.
        EXPECT_EQ(paintThroughGroup(kBlendMultiply, scale), 0xFF336699u) << scale;
        // White less each channel: FF - 33 is CC, FF - 66 is 99 and FF - 99 is 66.
        EXPECT_EQ(paintThroughGroup(kBlendDifference, scale), 0xFFCC9966u) << scale;
    }
}

TEST(BlendGroups, AStackEndingInANormalLevelIsNotExtended)
{
    Canvas canvas(4, 4, 1);
    auto fill = solidFill(0xFF000000u);
    fill->buildCache(&canvas.raster);
    EdgeBuilder edges;
    edges.polygon({ { 0, 0 }, { 2, 0 }, { 2, 2 } }, fill.get(), 1);
    BlendStack group;
    // The top level is already normal, so the shape can use it as it is; a single screen level
    // would have grown to two.
    group.depth = 2;
    group.modes[0] = kBlendScreen;
    group.modes[1] = kBlendNormal;
    canvas.raster.addShape(edges.list(), fill.get(), 0, &group);
    EXPECT_EQ(group.depth, 2);
    ASSERT_NE(fill->blendStack, nullptr);
    // An opaque solid starts with compositing 0. Joining a group must set it, because the shape
    // then has to be blended even though its own alpha is 255.
    EXPECT_EQ(fill->compositing, 1);
}

} // namespace
