// text/classic/tests/GlyphCoverageTest.cpp: distance-field coverage and the
// placement of glyph bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "text/classic/GlyphCoverage.h"
#include "text/classic/GlyphPlacement.h"
#include "text/classic/base/CoverageBitmap.h"
#include "text/classic/tests/GlyphTestSupport.h"
#include "text/fonts/FontInstance.h"

namespace {

using namespace glyphtest;

// The em's square with a square hole over its middle half (drawn the other
// way round, so the hole is outside).
std::vector<ShapeSegment> emRing()
{
    // Both contours go into one segment list, so the ring is a single glyph of two contours. The
    // hole runs from 256 to 768, a quarter of the em in from each side.
    auto outer = rectangle(0, 0, 1024, 1024);
    const auto hole = rectangle(256, 256, 768, 768, true);
    outer.insert(outer.end(), hole.begin(), hole.end());
    return outer;
}

// A square filling the em (1024 units): normalised, it spans 10 pixels at
// size 10, from the origin to origin + 10 in both axes (corner sampling).
struct SquareGlyph : ::testing::Test {
    OutlineHolder square { rectangle(0, 0, 1024, 1024), 0, 0, 1024, 1024 };

    // At resolution 72 a size of 10 means 10 pixels to the em, so 1024 units become 10 pixels. The
    // cutoffs are signed distances in pixels, negative outside the outline, and the ramp between
    // them is 1.06 pixels wide.
    static GlyphRenderParams params(float originX, float originY)
    {
        GlyphRenderParams p {};
        p.originX = p.originX2 = originX;
        p.originY = p.originY2 = originY;
        p.size = 10;
        p.resolution = 72;
        p.scaleX = p.scaleY = 1;
        p.outsideCutoff = -0.56f;
        p.insideCutoff = 0.5f;
        return p;
    }

    // The rendered bitmap (caller releases) and its placement.
    CoverageBitmap* render(const GlyphRenderParams& p, bool versionAfter8, GlyphPlacement* placement)
    {
        // Placement has to run first: it fills both the transform that the renderer reads and the
        // width and height that size the bitmap.
        CoverageTransform t {};
        placeGlyph(square.outline, p, &t, placement, nullptr, nullptr, versionAfter8);
        CoverageBitmap* bitmap = CoverageBitmap::create(0, placement->width, placement->height, 12);
        renderGlyphCoverage(square.outline, t, bitmap);
        return bitmap;
    }
};

TEST(CoverageRampTest, DistancesMapAlongTheRamp)
{
    // Coverage is (distance - outside) / (inside - outside) x 255, cut to a whole number and held
    // within 0 to 255. On the outline itself that is 0.56 / 1.06 x 255 = 134.7, so 134 rather than
    // 127, because the band reaches further outside than inside.
    struct Case {
        float distance;
        uint8_t coverage;
    } cases[] = {
        { 0.25f, 194 }, // trunc(0.81 / 1.06 x 255)
        { 0.0f, 134 },
        { -0.0f, 134 },
        { -0.56f, 0 }, // at the outside cutoff: the ramp's foot
        { -0.57f, 0 },
        { 0.5f, 255 },
        { 1000.0f, 255 },
        { -1000.0f, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(coverageFromDistance(c.distance, -0.56f, 0.5f), c.coverage) << c.distance;
    // Equal cutoffs leave a ramp of zero width, which must not end in a division by zero. The
    // cutoff itself counts as inside: 0.1 gives 0, but 0.2 already gives 255.
    EXPECT_EQ(coverageFromDistance(0.1f, 0.2f, 0.2f), 0) << "equal cutoffs: a step";
    EXPECT_EQ(coverageFromDistance(0.2f, 0.2f, 0.2f), 255);
}

TEST_F(SquareGlyph, SamplesNearTheEdgeFollowTheirDistance)
{
    GlyphPlacement placement {};
    // Origin 0: the left edge lies exactly on sample column 2.
    CoverageBitmap* onEdge = render(params(0, 0), false, &placement);
    // The box has a fifth of the em as room on each side, 2 pixels at size 10, so it starts at -2
    // and is 14 pixels long; 15 samples cover both ends. Column i therefore samples x = i - 2. The
    // column numbers below hold only while these two values do.
    ASSERT_EQ(placement.left, -2);
    ASSERT_EQ(placement.width, 15);
    // Row 7 is the middle of 15, 5 pixels from the top and bottom edges, so near the left side
    // only the left edge decides the distance.
    const int row = 7;
    EXPECT_EQ(onEdge->pixels[row * onEdge->width + 2], 134) << "on the outline";
    EXPECT_EQ(onEdge->pixels[row * onEdge->width + 7], 255) << "far inside";
    EXPECT_EQ(onEdge->pixels[row * onEdge->width + 0], 0) << "beyond the band outside";
    // Origin -0.25: column 2 lies 0.25 pixels inside.
    CoverageBitmap* inside = render(params(-0.25f, 0), false, &placement);
    // The quarter pixel must go into the transform and not into the whole-pixel left, or column 2
    // would no longer sample x = 0. With the edge at -0.25 that sample is 0.25 inside, while
    // column 1 at x = -1 is 0.75 outside and so beyond the cutoff of 0.56.
    ASSERT_EQ(placement.left, -2);
    EXPECT_EQ(inside->pixels[row * inside->width + 2], 194);
    EXPECT_EQ(inside->pixels[row * inside->width + 1], 0) << "0.75 outside";
    // Both bitmaps live until here, and each was indexed by its own width because the second
    // render overwrote the shared placement.
    CoverageBitmap::release(onEdge);
    CoverageBitmap::release(inside);
}

TEST_F(SquareGlyph, NewerContentSamplesHalfAPixelLater)
{
    CoverageTransform corners {}, centres {};
    GlyphPlacement a {}, b {};
    placeGlyph(square.outline, params(3.25f, 1.75f), &corners, &a, nullptr, nullptr, false);
    placeGlyph(square.outline, params(3.25f, 1.75f), &centres, &b, nullptr, nullptr, true);
    // An origin is split into whole pixels (left, top) and a remainder (tx, ty), and the two
    // sampling modes may split it differently. Only the sums can be compared; they differ by the
    // half pixel between a pixel's corner and its centre.
    EXPECT_FLOAT_EQ(float(a.left) + corners.tx - (float(b.left) + centres.tx), 0.5f);
    EXPECT_FLOAT_EQ(float(a.top) + corners.ty - (float(b.top) + centres.ty), 0.5f);
}

TEST_F(SquareGlyph, OnlyAZeroRotationTakesTheUnrotatedPath)
{
    // Grid fitting is switched on so that the test can see it being dropped once the glyph is
    // rotated.
    GlyphRenderParams p = params(0, 0);
    p.gridFit = 1;
    CoverageTransform t {};
    CachedPlacement cached {};
    placeGlyph(square.outline, p, &t, nullptr, nullptr, &cached, true);
    EXPECT_EQ(t.b, 0.0f);
    EXPECT_EQ(t.c, 0.0f);
    EXPECT_EQ(t.gridFit, 1);
    EXPECT_EQ(cached.flags(), CachedPlacement::kUnrotatedFitted);
    // The test for no rotation is an exact comparison with zero, without a tolerance. The cosine
    // of 1e-6 rounds to 1 as a float but the sine does not round to 0, so b and c show which path
    // ran. The same transform and cached record are passed again, so their fit and flags must be
    // overwritten and not just left as they were.
    p.rotation = 1e-6f;
    placeGlyph(square.outline, p, &t, nullptr, nullptr, &cached, true);
    EXPECT_NE(t.b, 0.0f) << "a tiny rotation still goes through sine and cosine";
    EXPECT_NE(t.c, 0.0f);
    EXPECT_EQ(t.gridFit, 0);
    EXPECT_EQ(cached.flags(), 0u);
}

TEST_F(SquareGlyph, CachedPlacementFindsTheSameOrigin)
{
    for (int gridFit : { 0, 2 }) {
        // A whole, a fractional and a negative origin: below zero, rounding down and cutting off
        // the fraction give different pixels, so -7.8 would show up two paths that round
        // differently.
        for (float x : { 0.0f, 3.3f, -7.8f }) {
            GlyphRenderParams p = params(x, 2.6f);
            p.gridFit = gridFit;
            GlyphPlacement fresh {}, again {};
            CachedPlacement cached {};
            RendererScales scales {}, cachedScales {};
            placeGlyph(square.outline, p, nullptr, &fresh, &scales, &cached, true);
            // The cached path gets no outline; it must rebuild the placement from the parameters
            // and the cached record alone. The results are compared exactly, since a glyph drawn
            // from the cache may not move by even one pixel.
            placeCachedGlyph(p, cached, &again, &cachedScales, true);
            EXPECT_EQ(again.left, fresh.left) << gridFit << " " << x;
            EXPECT_EQ(again.top, fresh.top);
            EXPECT_EQ(cachedScales.values[0], scales.values[0]);
        }
    }
}

TEST(NormalizationTest, APointGlyphTakesAUnitOfRoom)
{
    // A box without extent has a longer side of 0, which is taken as 1 to avoid dividing by zero.
    // With a fifth of room on each side the divisor is 1.4, and the point lands in the middle: (5
    // + 0.7 - 5) / 1.4 = 0.5.
    const ShapeNormalization point = normalizeShapeBox(5, 5, 5, 5);
    EXPECT_FLOAT_EQ(point.k, 1 / 1.4f);
    EXPECT_FLOAT_EQ(point.offsetX, (0.7f - 5) / 1.4f);
    // The longer side is 100, so the square box is 100 + 2 x 20 = 140 units. The height of 50
    // leaves 90 units to share, 45 below and 45 above.
    const ShapeNormalization wide = normalizeShapeBox(0, 0, 100, 50);
    EXPECT_FLOAT_EQ(wide.k, 1 / 140.0f);
    EXPECT_FLOAT_EQ(wide.offsetX, 20 / 140.0f) << "a fifth of the longer side each side";
    EXPECT_FLOAT_EQ(wide.offsetY, 45 / 140.0f) << "the shorter side centred";
}

TEST(FlatteningTest, PiecesGrowWithTheSquareRootOfTheDeviation)
{
    // The values follow 1 + floor(sqrt(5 x deviation)): 0.2 gives 1 + 1 = 2, 1.8 gives 1 + 3 = 4
    // and 20 gives 1 + 10 = 11. Huge and NaN deviations end at the ceiling of 1024; they have to
    // be caught before the conversion to an integer, which is undefined for values out of range.
    struct Case {
        double deviation;
        uint32_t pieces;
    } cases[] = { { 0, 1 }, { 0.19, 1 }, { 0.2, 2 }, { 1.8, 4 }, { 20, 11 }, { 1e30, 1024 }, { NAN, 1024 } };
    for (const Case& c : cases)
        EXPECT_EQ(flattenPieceCount(c.deviation), c.pieces) << c.deviation;
}

TEST(FlatteningTest, ACurveWithItsControlOnTheChordIsOneLine)
{
    OutlineHolder curves { { moveTo(0, 0), quadTo(50, 0, 100, 0), quadTo(100, 50, 100, 100),
                               quadTo(50, 100, 0, 0) },
        0, 0, 100, 100 };
    // A pure scale by 100 with no offset, so each expected coordinate is the outline's own stored
    // one times 100, however the outline was normalised.
    CoverageTransform t {};
    t.a = 100;
    t.d = 100;
    std::vector<ShapeSegment> lines;
    ASSERT_TRUE(transformAndFlatten(*curves.outline, t, &lines));
    // Move, the two straight curves as one line each, the bowed one in pieces.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0].type, ShapeSegment::kMove);
    EXPECT_EQ(lines[1].type, ShapeSegment::kLine);
    // Entry 1 already holds the end of the first curve and entry 2 the end of the second. Had the
    // first been split, entry 2 would still lie on the bottom side and its y would not match.
    EXPECT_FLOAT_EQ(lines[1].x, curves.outline->segments()[1].x * 100);
    EXPECT_FLOAT_EQ(lines[2].y, curves.outline->segments()[2].y * 100);
    EXPECT_GT(lines.size(), 4u) << "the bowed curve takes more than one piece";
}

TEST_F(SquareGlyph, AForeignOutlineLeavesAZeroBitmap)
{
    CoverageTransform t {};
    GlyphPlacement placement {};
    placeGlyph(square.outline, params(0, 0), &t, &placement, nullptr, nullptr, false);
    CoverageBitmap* bitmap = CoverageBitmap::create(0, placement.width, placement.height, 12);
    // Filling with a value that is not zero proves that the renderer clears the bitmap itself,
    // instead of returning early and leaving old bytes behind.
    std::fill(bitmap->pixels, bitmap->pixels + bitmap->width * bitmap->height, uint8_t(0xAA));
    square.outline->magic = 0x31504D49;
    renderGlyphCoverage(square.outline, t, bitmap);
    // The magic is put back at once, so that only the one render call sees the outline as foreign.
    square.outline->magic = DistanceOutline::kMagic;
    EXPECT_TRUE(std::all_of(
        bitmap->pixels, bitmap->pixels + bitmap->width * bitmap->height, [](uint8_t v) { return v == 0; }));
    // The call before left zeros, so the bitmap is filled again to make the null outline's
    // clearing visible.
    std::fill(bitmap->pixels, bitmap->pixels + bitmap->width * bitmap->height, uint8_t(0xAA));
    renderGlyphCoverage(nullptr, t, bitmap);
    EXPECT_EQ(bitmap->pixels[0], 0);
    CoverageBitmap::release(bitmap);

    // Stem alignment refusing an outline that starts with a line: no ink.
    OutlineHolder lineFirst {
        { lineTo(0, 0), moveTo(0, 0), lineTo(1024, 0), lineTo(1024, 1024), lineTo(0, 0) }, 0, 0, 1024, 1024
    };
    GlyphRenderParams fitted = params(0, 0);
    fitted.gridFit = 3;
    placeGlyph(lineFirst.outline, fitted, &t, &placement, nullptr, nullptr, true);
    // Placement accepts the outline and keeps the fit; the refusal comes later, in the renderer.
    ASSERT_EQ(t.gridFit, 3);
    bitmap = CoverageBitmap::create(0, placement.width, placement.height, 12);
    renderGlyphCoverage(lineFirst.outline, t, bitmap);
    EXPECT_TRUE(std::all_of(
        bitmap->pixels, bitmap->pixels + bitmap->width * bitmap->height, [](uint8_t v) { return v == 0; }));
    // The same outline, transform and bitmap now give ink, so the empty result above came from the
    // alignment and not from an outline that cannot be drawn.
    t.gridFit = 0;
    renderGlyphCoverage(lineFirst.outline, t, bitmap);
    EXPECT_FALSE(std::all_of(bitmap->pixels, bitmap->pixels + bitmap->width * bitmap->height, [](uint8_t v) {
        return v == 0;
    })) << "drawn without alignment";
    CoverageBitmap::release(bitmap);

    // The sizes start at 5 so that the zeros below must have been written by the call.
    GlyphPlacement none { 1, 1, 5, 5 };
    placeGlyph(
        static_cast<const DistanceOutline*>(nullptr), params(0, 0), nullptr, &none, nullptr, nullptr, false);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
}

TEST_F(SquareGlyph, AHoleIsOutside)
{
    OutlineHolder ring { emRing(), 0, 0, 1024, 1024 };
    GlyphRenderParams p = params(0, 0);
    // At size 40 the room is 8 pixels, and the hole's 256 to 768 units become 10 to 30 pixels,
    // hence columns and rows 18 to 38. The points sampled below lie 4 pixels or more from any
    // edge, far past both cutoffs.
    p.size = 40;
    CoverageTransform t {};
    GlyphPlacement placement {};
    placeGlyph(ring.outline, p, &t, &placement, nullptr, nullptr, false);
    CoverageBitmap* bitmap = CoverageBitmap::create(0, placement.width, placement.height, 0);
    renderGlyphCoverage(ring.outline, t, bitmap);
    // The ring spans columns 8..48 of the bitmap; its hole 18..38.
    const int row = 13;
    EXPECT_EQ(bitmap->pixels[row * bitmap->width + 12], 255);
    EXPECT_EQ(bitmap->pixels[row * bitmap->width + 28], 255) << "row 13 is above the hole";
    EXPECT_EQ(bitmap->pixels[28 * bitmap->width + 28], 0) << "the hole's centre";
    CoverageBitmap::release(bitmap);
}

TEST_F(SquareGlyph, EachPixelOfAOneByteBitmapIsTheValueAFourByteOneRepeats)
{
    // A ring wide enough for whole steps of sixteen samples and a rest,
    // over cutoffs of every kind: the usual, a wide band, a ramp reversed,
    // and one reaching past the far value.
    OutlineHolder ring { emRing(), 0, 0, 1024, 1024 };
    const float cutoffs[][2] = { { -0.56f, 0.5f }, { -3.0f, 2.5f }, { 0.3f, -0.3f }, { -1500.0f, 1500.0f } };
    for (const auto& cut : cutoffs) {
        // The fractional origin puts the edges between samples, so that values inside the ramp
        // occur.
        GlyphRenderParams p = params(0.3f, -0.2f);
        p.size = 40;
        p.outsideCutoff = cut[0];
        p.insideCutoff = cut[1];
        CoverageTransform t {};
        GlyphPlacement placement {};
        placeGlyph(ring.outline, p, &t, &placement, nullptr, nullptr, true);
        // More than 40 columns give at least two whole steps of sixteen in each row.
        ASSERT_GT(placement.width, 40);
        CoverageBitmap* one = CoverageBitmap::create(0, placement.width, placement.height, 0);
        CoverageBitmap* four = CoverageBitmap::create(1, placement.width, placement.height, 0);
        renderGlyphCoverage(ring.outline, t, one);
        renderGlyphCoverage(ring.outline, t, four);
        int32_t differing = 0;
        bool ramped = false;
        for (int32_t i = 0; i < placement.width * placement.height; ++i) {
            // Rows follow each other without padding in both bitmaps, so one index serves both,
            // times 4 in the wider one. The first and last byte of each group of four are
            // compared, and a pixel counts once even if both differ.
            differing += one->pixels[i] != four->pixels[i * 4] || one->pixels[i] != four->pixels[i * 4 + 3];
            ramped |= one->pixels[i] != 0 && one->pixels[i] != 255;
        }
        EXPECT_EQ(differing, 0) << cut[0] << " " << cut[1];
        // Without values between 0 and 255 the comparison would say little about the ramp. The
        // widest band gives 127 even on the outline (1500 / 3000 x 255); the reversed cutoffs are
        // exempt.
        EXPECT_TRUE(ramped || cut[0] > cut[1]) << cut[0] << " " << cut[1];
        CoverageBitmap::release(one);
        CoverageBitmap::release(four);
    }
}

} // namespace

namespace {

using namespace glyphtest;

// The distance renderer inks a glyph about as much as the font engine's
// area rasteriser does at the same size: a check of the inside test and of
// the whole chain from the engine's outline to the bitmap.
TEST(GlyphCoverageInkTest, InkMatchesTheAreaRasteriser)
{
    WrittenFont font(readFile(kDejaVuSans));
    ASSERT_TRUE(font.font.openFontEngine());
    // The letters 'o', 'g' and '@' enclose counters, which would fill with ink if the inside test
    // took a hole for inside.
    for (uint32_t character : { 'H', 'o', 'g', '@' }) {
        fontengine::FontStatus status = 0;
        const auto glyph = uint16_t(fontengine::fontGlyphForChar(&status, font.font.fontInstance, character));
        GlyphShapeBuilder builder(&font.font, glyph);
        ASSERT_TRUE(builder.fromFontEngine(1024));
        OutlineHolder holder { {}, 0, 0, 0, 0 };
        // The holder starts with an empty outline, which is freed before its pointer is replaced;
        // otherwise it would leak.
        VHgc::systemFree(holder.outline);
        holder.outline = DistanceOutline::fromShape(builder.shape());

        GlyphRenderParams p {};
        p.size = 48;
        p.resolution = 72;
        p.scaleX = p.scaleY = 1;
        p.outsideCutoff = -0.5f;
        p.insideCutoff = 0.5f; // a symmetric ramp: coverage near the area
        CoverageTransform t {};
        GlyphPlacement placement {};
        placeGlyph(holder.outline, p, &t, &placement, nullptr, nullptr, true);
        CoverageBitmap* bitmap = CoverageBitmap::create(0, placement.width, placement.height, 0);
        renderGlyphCoverage(holder.outline, t, bitmap);
        double ours = 0;
        for (int32_t i = 0; i < bitmap->width * bitmap->height; ++i)
            ours += bitmap->pixels[i];
        CoverageBitmap::release(bitmap);

        // The scale is in 16.16 fixed point, 48 pixels to the em, the same as size 48 at
        // resolution 72 above.
        const fontengine::GlyphTransform scale { 48 << 16, 0, 0, 48 << 16, 0, 0 };
        fontengine::glyphScalerSetFlags(font.font.scaler, &status, 0);
        fontengine::glyphScalerGetBitmap(font.font.scaler, &status, glyph, &scale, &font.font.bitmap);
        ASSERT_EQ(status, 0u);
        double theirs = 0;
        for (int32_t row = 0; row < font.font.bitmap.height; ++row)
            for (int32_t i = 0; i < font.font.bitmap.width; ++i)
                theirs += font.font.bitmap.pixels[row * font.font.bitmap.pitch + i];
        // Only the sums of ink are compared, so the two bitmaps may differ in size and position.
        // An empty bitmap from the engine makes the quotient infinite or NaN, and either fails the
        // check.
        EXPECT_NEAR(ours / theirs, 1.0, 0.08) << char(character);
    }
}

} // namespace
