// text/fonts/tests/ScalerTest.cpp
//
// The glyph scaler: transforms and outline forms, the coverage rasteriser,
// CFF data, blue zones and hint maps, and the charstring interpreter, on
// small assembled fonts.
#include "text/fonts/tests/ScalerTestSupport.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace fontengine::test {
namespace {

// A square of side 400 at (100, 100), drawn counter-clockwise.
Bytes squareGlyph()
{
    return Cs().n(100).n(100).op(21).n(400).op(6).n(400).op(7).n(-400).op(6).op(14).bytes;
}

Bytes oneGlyphFont(const Bytes& glyph, CffSpec spec = {})
{
    spec.charstrings = { squareGlyph(), glyph };
    return cffFont(cffTable(spec));
}

// ---- the scaler ----

TEST(GlyphScaler, TransformBoundsAreInclusive)
{
    Scaled s(oneGlyphFont(squareGlyph()));
    ASSERT_TRUE(s.scaler) << s.status;
    const int32_t limit = 2000 << 16;
    for (const auto& [t, kind] : std::vector<std::pair<GlyphTransform, uint32_t>> {
             { { limit, 0, 0, limit, 0, 0 }, 0 }, { { limit + 1, 0, 0, limit, 0, 0 }, FontErrorOutOfRange },
             { { 12 << 16, 0, -(limit + 1), 12 << 16, 0, 0 }, FontErrorOutOfRange },
             { { 12 << 16, 0, 0, 12 << 16, 24000 << 16, -(24000 << 16) }, 0 },
             { { 12 << 16, 0, 0, 12 << 16, 0, (24000 << 16) + 1 }, FontErrorOutOfRange } }) {
        EXPECT_EQ(fontErrorKind(s.outlineOf(1, t)), kind);
        if (kind) {
            EXPECT_EQ(s.outline.wordCount, 0u);
            EXPECT_EQ(s.outline.advanceX, t.tx);
        }
    }
}

TEST(GlyphScaler, ZeroCapacityBufferGetsTheWholeOutlineExactly)
{
    CountingAllocator output;
    Scaled s(oneGlyphFont(squareGlyph()));
    glyphScalerDestroy(s.scaler);
    s.scaler = glyphScalerCreate(fontHeapAllocator(), &s.status, s.open.font, output.get(), 1, 0);
    ASSERT_TRUE(s.scaler);
    EXPECT_EQ(s.outlineOf(1, scale(10)), 0u);
    // A move and four lines: 3 + 4 * 3 words.
    EXPECT_EQ(s.outline.wordCount, 15u);
    EXPECT_EQ(s.outline.capacity, 15u * 4);
    EXPECT_EQ(s.outline.moveCount, 1u);
    EXPECT_EQ(s.outline.lineCount, 4u);
    // The FontMatrix 0.001 in a Fract, times 10 pixels, is 655/65536 pixel
    // per unit: within 1/64 pixel of the exact scale.
    EXPECT_NEAR(s.outline.xMin, 1 << 16, 1024);
    EXPECT_NEAR(s.outline.yMax, 5 << 16, 1024);
    // A buffer that fills part way keeps its words in order.
    output.base.free(output.get(), s.outline.words);
    s.outline.words = static_cast<uint32_t*>(output.base.alloc(output.get(), 40));
    s.outline.capacity = 40;
    EXPECT_EQ(s.outlineOf(1, scale(10)), 0u);
    const std::vector<Segment> segments = segmentsOf(s.outline);
    ASSERT_EQ(segments.size(), 5u);
    EXPECT_NEAR(segments[4].points[0].x, 1.0, 1 / 64.0);
    EXPECT_NEAR(segments[4].points[0].y, 1.0, 1 / 64.0);
    output.base.free(output.get(), s.outline.words);
    s.outline.words = nullptr;
    EXPECT_EQ(output.live, 0);
}

TEST(GlyphScaler, GlyphBeyondTheCountDrawsGlyphZero)
{
    Scaled s(oneGlyphFont(Cs().op(14).bytes));
    ASSERT_TRUE(s.scaler);
    EXPECT_EQ(glyphScalerGlyphCount(s.scaler), 2u);
    EXPECT_EQ(s.outlineOf(7, scale(10)), 0u);
    EXPECT_EQ(s.outline.lineCount, 4u);
    // An empty glyph: no segments, a zero box, the advance.
    EXPECT_EQ(s.outlineOf(1, { 10 << 16, 0, 0, 10 << 16, 3 << 16, 0 }), 0u);
    EXPECT_EQ(s.outline.wordCount, 0u);
    EXPECT_EQ(s.outline.xMax, 0);
    EXPECT_EQ(s.outline.advanceX, 3 << 16);
}

TEST(GlyphScaler, HalfTurnEqualsTheDirectTransform)
{
    Scaled s(oneGlyphFont(squareGlyph()));
    ASSERT_EQ(s.outlineOf(1, { -(10 << 16), 0, 0, -(10 << 16), 0, 0 }), 0u);
    EXPECT_GT(s.scaler->cff.sx, 0);
    EXPECT_GT(s.scaler->cff.sy, 0);
    const std::vector<Segment> segments = segmentsOf(s.outline);
    EXPECT_NEAR(segments[0].points[0].x, -1.0, 1 / 64.0);
    EXPECT_NEAR(segments[0].points[0].y, -1.0, 1 / 64.0);
    EXPECT_NEAR(segments[2].points[0].x, -5.0, 1 / 64.0);
    EXPECT_NEAR(segments[2].points[0].y, -5.0, 1 / 64.0);
}

TEST(GlyphScaler, SettingsOutsideTheirRangeAreRefused)
{
    Scaled s(oneGlyphFont(squareGlyph()));
    for (auto set : { glyphScalerSetRenderMode, glyphScalerSetFlags, glyphScalerSetOutlineForm }) {
        FontStatus status = 0;
        set(s.scaler, &status, 16);
        EXPECT_EQ(fontErrorKind(status), FontErrorBadArgument);
    }
    EXPECT_EQ(s.scaler->renderMode, 1);
    EXPECT_EQ(s.scaler->flags, 0);
}

struct Collect {
    OutlineSink sink = {};
    std::vector<OutlineSegment> segments;
    static void add(OutlineSink* sink, const OutlineSegment* s)
    {
        reinterpret_cast<Collect*>(sink)->segments.push_back(*s);
    }
    Collect() { sink.moveTo = sink.lineTo = sink.quadTo = sink.cubicTo = add; }
};

TEST(Outline, CubicsBecomeAsManyQuadraticsAsTheirThirdDifferenceNeeds)
{
    const int32_t px = 65536;
    // e = |3 p1 - 3 p2 + p3 - p0| in whole pixels.
    for (const auto& [p1x, count] :
        std::vector<std::pair<int32_t, int32_t>> { { 0, 1 }, { 27, 3 }, { 26, 2 } }) {
        Collect collect;
        const OutlineSegment cubic = { 0, 0, p1x * px, 10 * px, 0, 10 * px, 0, 0, OutlineCubic };
        outlineCubicAsQuads(&collect.sink, &cubic);
        // 27 gives e = 81: three pieces; 26 gives 78: two.
        ASSERT_EQ(int32_t(collect.segments.size()), count) << p1x;
        EXPECT_EQ(collect.segments.back().x2, 0);
        EXPECT_EQ(collect.segments.back().y2, 0);
        EXPECT_EQ(cubicQuadCount(cubic), count);
    }
}

TEST(Outline, FlatteningGivesUpAfterTenSplitsInFixed)
{
    Collect collect;
    // Within the 16-bit range: lines ending exactly on the end point.
    const OutlineSegment small
        = { 0, 0, 50 << 16, 100 << 16, 100 << 16, 100 << 16, 120 << 16, 0, OutlineCubic };
    EXPECT_TRUE(flattenCubic(&collect.sink, small, 0));
    ASSERT_FALSE(collect.segments.empty());
    EXPECT_EQ(collect.segments.back().x1, 120 << 16);
    // Control points at opposite corners of a 65534-pixel square: halves
    // of its control polygon shrink too slowly to fit 127 pixels within ten
    // splits.
    const int32_t big = 32767 << 16;
    const OutlineSegment huge = { -big, -big, big, -big, -big, big, big, big, OutlineCubic };
    EXPECT_FALSE(flattenCubic(&collect.sink, huge, 0));
}

TEST(Outline, FormThreeReportsAFlatteningFailure)
{
    OutlineBuilder builder;
    FontStatus status = 0;
    outlineBuilderInit(&builder, fontHeapAllocator(), &status);
    GlyphOutline outline = {};
    outlineBuilderBegin(&builder, &outline, OutlineFormLines);
    const int32_t big = 32767 << 16;
    const OutlineSegment curve = { -big, -big, big, -big, -big, big, big, big, OutlineCubic };
    builder.sink.cubicTo(&builder.sink, &curve);
    EXPECT_EQ(fontErrorKind(status), FontErrorOutline);
    outlineBuilderFinish(&builder, fontHeapAllocator(), &outline);
    std::free(outline.words);
    outlineBuilderFree(&builder);
}

// ---- the rasteriser ----

struct Raster {
    FontStatus status = 0;
    CoverageRasterizer r;
    GlyphBitmap bitmap = {};
    Bytes pixels;
    Raster() { rasterizerInit(&r, fontHeapAllocator(), &status); }
    ~Raster() { rasterizerFree(&r); }
    void contour(std::vector<std::pair<double, double>> points)
    {
        OutlineSegment s = {};
        for (size_t i = 0; i <= points.size(); ++i) {
            const auto& p = points[i % points.size()];
            s.kind = i == 0 ? OutlineMove : OutlineLine;
            s.x1 = int32_t(std::lround(p.first * 65536));
            s.y1 = int32_t(std::lround(p.second * 65536));
            (i == 0 ? r.sink.moveTo : r.sink.lineTo)(&r.sink, &s);
        }
    }
    void render(int32_t mode = 1, int32_t flags = 0)
    {
        rasterizerFinish(&r);
        int32_t x0, y0, x1, y1;
        rasterizerAdjustForLcd(&r, mode, flags, &x0, &y0, &x1, &y1);
        pixels.assign(rasterizerBufferSize(&r), 0xEE);
        bitmap.pixels = pixels.data();
        bitmap.capacity = pixels.size();
        bitmap.width = bitmap.pitch = x1 - x0;
        bitmap.height = y1 - y0;
        bitmap.left = x0;
        rasterizerRender(&r, &bitmap);
    }
};

using Square = std::vector<std::pair<double, double>>;
const Square kSquare = { { 0.25, 0.25 }, { 1.75, 0.25 }, { 1.75, 1.75 }, { 0.25, 1.75 } };

TEST(CoverageRasterizer, ExactAreaUnderTheNonzeroRule)
{
    {
        Raster one;
        rasterizerReset(&one.r);
        one.contour(kSquare);
        one.render();
        EXPECT_EQ(one.pixels, Bytes(4, 143));
    }
    {
        // Winding 2 gives what winding 1 does.
        Raster two;
        rasterizerReset(&two.r);
        two.contour(kSquare);
        two.contour(kSquare);
        two.render();
        EXPECT_EQ(two.pixels, Bytes(4, 143));
    }
    {
        // A reversed inner contour leaves its hole empty; the square crosses
        // itself nowhere, a triangle crosses the outer edges below.
        Raster hole;
        rasterizerReset(&hole.r);
        hole.contour({ { 0, 0 }, { 3, 0 }, { 3, 3 }, { 0, 3 } });
        hole.contour({ { 1, 1 }, { 1, 2 }, { 2, 2 }, { 2, 1 } });
        hole.render();
        ASSERT_EQ(hole.pixels.size(), 9u);
        EXPECT_EQ(hole.pixels[4], 0);
        EXPECT_EQ(hole.pixels[0], 255);
        EXPECT_EQ(hole.pixels[8], 255);
    }
    {
        // Two crossing edges inside one pixel: a bow tie covers half.
        Raster bow;
        rasterizerReset(&bow.r);
        bow.contour({ { 0, 0 }, { 1, 1 }, { 1, 0 }, { 0, 1 } });
        bow.render();
        ASSERT_EQ(bow.pixels.size(), 1u);
        EXPECT_NEAR(bow.pixels[0], 128, 1);
    }
    {
        Raster empty;
        rasterizerReset(&empty.r);
        empty.render();
        EXPECT_EQ(empty.bitmap.width, 0);
        EXPECT_EQ(empty.bitmap.height, 0);
    }
}

// A circle of four cubics around (cx, cy), anticlockwise for direction 1.
void circle(Raster& raster, double cx, double cy, double radius, double direction)
{
    auto fixed = [](double v) { return int32_t(std::lround(v * 65536)); };
    const double k = 0.5523 * radius, quarter = std::acos(-1.0) / 2;
    OutlineSegment s = {};
    s.kind = OutlineMove;
    s.x1 = fixed(cx + radius);
    s.y1 = fixed(cy);
    raster.r.sink.moveTo(&raster.r.sink, &s);
    for (int q = 0; q < 4; ++q) {
        const double a0 = direction * q * quarter, a1 = direction * (q + 1) * quarter;
        const double x3 = cx + radius * std::cos(a1), y3 = cy + radius * std::sin(a1);
        s.kind = OutlineCubic;
        s.x1 = fixed(cx + radius * std::cos(a0) - direction * k * std::sin(a0));
        s.y1 = fixed(cy + radius * std::sin(a0) + direction * k * std::cos(a0));
        s.x2 = fixed(x3 + direction * k * std::sin(a1));
        s.y2 = fixed(y3 - direction * k * std::cos(a1));
        s.x3 = fixed(x3);
        s.y3 = fixed(y3);
        raster.r.sink.cubicTo(&raster.r.sink, &s);
    }
}

// The bytes are those of the rasteriser before rows carried each edge's x
// upwards and slabs were walked as their x were found: outlines that cross
// rows and columns, cross themselves inside a row, turn inside rows, cancel
// or go below zero. One rasteriser draws them all, each twice.
TEST(CoverageRasterizer, OutlinesKeepTheirBytes)
{
    using Contour = std::vector<std::pair<double, double>>;
    struct Case {
        const char* name;
        std::vector<Contour> contours;
        std::vector<double> circles; // centre x, y, radius, direction
        int32_t width, height;
        const char* bytes;
    };
    const Case cases[] = {
        { "slanted sliver", { { { 0.1, 0.2 }, { 5.3, 6.9 }, { 5.6, 6.9 }, { 0.4, 0.2 } } }, {}, 6, 7,
            "3d00000000000d400000000000232a0000000000391400000000004a030000000005470000000000192c" },
        { "self-crossing star",
            { { { 3.2, 6.1 }, { 4.96, 0.67 }, { 0.35, 4.03 }, { 6.05, 4.03 }, { 1.44, 0.67 } } }, {}, 7, 7,
            "000f00000f000000498e4b980000000cf9ff6c000022c9fffff35f00050855b808080000000a5a000000000000010000"
            "00" },
        { "vertices inside rows",
            { { { 0.3, 0.1 }, { 2.7, 0.45 }, { 4.9, 0.2 }, { 4.6, 1.8 }, { 5.1, 3.3 }, { 2.2, 2.9 },
                { 0.2, 3.6 }, { 0.9, 1.7 } } },
            {}, 6, 4, "71b997a39d0035ffffffaa0065fff2ffd5004d2500143704" },
        { "near-horizontal wedge", { { { 0.05, 0.5 }, { 7.9, 0.9 }, { 7.9, 1.2 }, { 0.05, 0.55 } } }, {}, 8,
            2, "1019212931362c1c0000000000031525" },
        { "opposite windings overlapping",
            { { { 0, 0 }, { 3, 0 }, { 3, 3 }, { 0, 3 } },
                { { 1.5, 1.5 }, { 1.5, 4.2 }, { 4.3, 4.2 }, { 4.3, 1.5 } } },
            {}, 5, 5, "ffffff0000ffbf808026ff8000ff4d0080ffff4d001a33330f" },
        { "negative coordinates with a hole",
            { { { -2.3, -1.7 }, { 1.4, -1.7 }, { 1.4, 2.2 }, { -2.3, 2.2 } },
                { { -1.1, -0.6 }, { -0.2, 1.3 }, { 0.7, -0.9 } } },
            {}, 5, 5, "36b3b3b3474dfc5693664dff6ddd664dfff5ff660f33333314" },
        { "thin needles crossing in one row",
            { { { 0.1, 0.1 }, { 3.9, 0.8 }, { 3.9, 0.85 }, { 0.1, 0.15 } },
                { { 0.1, 0.8 }, { 3.9, 0.1 }, { 3.9, 0.17 }, { 0.1, 0.87 } } },
            {}, 4, 1, "1c1e1d1c" },
        { "cubic ring", {}, { 2.6, 2.4, 2.3, -1, 2.7, 2.2, 1.1, 1 }, 5, 5,
            "0791d9a81677e1389ba7a5bd0058d85dffd2f68d005ca57305" },
    };
    Raster raster;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rasterizerReset(&raster.r);
        for (const Contour& contour : c.contours)
            raster.contour(contour);
        for (size_t i = 0; i + 3 < c.circles.size(); i += 4)
            circle(raster, c.circles[i], c.circles[i + 1], c.circles[i + 2], c.circles[i + 3]);
        raster.render();
        EXPECT_EQ(raster.status, 0u);
        EXPECT_EQ(raster.bitmap.width, c.width);
        EXPECT_EQ(raster.bitmap.height, c.height);
        std::string hex;
        for (uint8_t b : raster.pixels) {
            char two[3];
            std::snprintf(two, sizeof(two), "%02x", b);
            hex += two;
        }
        EXPECT_EQ(hex, c.bytes);
        const Bytes first = raster.pixels;
        rasterizerRender(&raster.r, &raster.bitmap);
        EXPECT_EQ(raster.pixels, first);
    }
}

// A row's pieces are put in order three ways by their number (a count of
// keys below each, a sort of the keys, a sort of the pieces past 65,535).
// Copies of one shape whole pixels apart, each its own contour, draw in
// every copy the bytes the shape draws alone: the rows' heights, and so
// their slabs, are the same for every copy.
TEST(CoverageRasterizer, ManyShapesInOneRowDrawAsOneAlone)
{
    using Contour = std::vector<std::pair<double, double>>;
    struct Case {
        const char* name;
        Contour shape; // inside [0, pitch) across
        int32_t copies, pitch, origin; // whole pixels
        bool rightToLeft; // the contours given from the right, so the pieces come out of order
    };
    // A vertex inside a row and sides starting inside rows; then a bar
    // whose pieces all start on row boundaries, so that many copies in
    // order are sorted in one pass, a pixel apart across the whole range.
    const Contour kite = { { 0.2, 0.3 }, { 1.7, 0.1 }, { 2.1, 2.6 }, { 0.9, 3.4 }, { 0.4, 1.9 } };
    const Contour leaning = { { 0.1, 0 }, { 0.4, 0 }, { 0.9, 2 }, { 0.5, 2 } };
    const Case cases[] = {
        { "ten kites, twenty-odd pieces a row", kite, 10, 3, 0, true },
        { "fifteen kites, more than 24", kite, 15, 3, 0, true },
        { "sixty thousand leaning bars, more than 65,535", leaning, 60000, 1, -32000, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Raster alone;
        rasterizerReset(&alone.r);
        alone.contour(c.shape);
        alone.render();
        ASSERT_EQ(alone.status, 0u);
        Raster many;
        rasterizerReset(&many.r);
        for (int32_t k = 0; k < c.copies; ++k) {
            const int32_t copy = c.rightToLeft ? c.copies - 1 - k : k;
            Contour moved = c.shape;
            for (auto& point : moved)
                point.first += double(c.origin) + double(c.pitch) * copy;
            many.contour(moved);
        }
        many.render();
        ASSERT_EQ(many.status, 0u);
        ASSERT_EQ(many.bitmap.height, alone.bitmap.height);
        const int32_t width = alone.bitmap.width, left = alone.r.xMin - many.r.xMin;
        int32_t differing = 0;
        for (int32_t copy = 0; copy < c.copies; ++copy)
            for (int32_t y = 0; y < alone.bitmap.height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    differing += alone.pixels[size_t(y) * width + x]
                        != many.pixels[size_t(y) * many.bitmap.width + left + c.origin + c.pitch * copy + x];
        EXPECT_EQ(differing, 0);
    }
}

TEST(CoverageRasterizer, LcdBoxesWidenByTheFilterAndAlignToWholePixels)
{
    for (const auto& [column, left, right] :
        std::vector<std::tuple<int32_t, int32_t, int32_t>> { { 3, 0, 6 }, { 1, -3, 6 } }) {
        Raster lcd;
        rasterizerReset(&lcd.r);
        lcd.contour({ { column + 0.0, 0 }, { column + 1.0, 0 }, { column + 1.0, 1 }, { column + 0.0, 1 } });
        lcd.render(2, 0);
        EXPECT_EQ(lcd.bitmap.left, left) << column;
        EXPECT_EQ(lcd.bitmap.left + lcd.bitmap.width, right) << column;
        lcdFilterNormal(&lcd.r, &lcd.bitmap);
        // The filter spreads the one full subpixel over five: 12/36 in the
        // middle, 11/36 beside it, 1/36 at the ends.
        const int32_t at = column - left;
        EXPECT_EQ(lcd.pixels[at], (12 * 255 + 18) / 36);
        EXPECT_EQ(lcd.pixels[at - 1], (11 * 255 + 18) / 36);
        EXPECT_EQ(lcd.pixels[at + 2], (255 + 18) / 36);
    }
}

TEST(CoverageRasterizer, MonoPackingSetsCoverageAtTheThreshold)
{
    uint8_t pixels[10] = { 128, 127, 255, 0, 128, 0, 0, 0, 200, 1 };
    GlyphBitmap bitmap = {};
    bitmap.width = bitmap.pitch = 10;
    bitmap.height = 1;
    bitmap.pixels = pixels;
    monoPack(128, &bitmap);
    EXPECT_EQ(bitmap.pitch, 2);
    EXPECT_EQ(pixels[0], 0xA8);
    EXPECT_EQ(pixels[1], 0x80);
}

// Packing runs eight pixels at a time over whole bytes and one by one over
// the rest; rows are packed in place, each after the one before it.
TEST(CoverageRasterizer, MonoPackingKeepsEveryPixelAtEveryThreshold)
{
    const int32_t width = 21, height = 3;
    Bytes source(size_t(width) * height);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 37 % 256 == 0 ? 128 : i * 37 % 256);
    source[5] = 127;
    source[6] = 255;
    for (int32_t threshold : { 0, 1, 127, 128, 200 }) {
        SCOPED_TRACE(threshold);
        Bytes pixels = source;
        GlyphBitmap bitmap = {};
        bitmap.width = bitmap.pitch = width;
        bitmap.height = height;
        bitmap.pixels = pixels.data();
        monoPack(threshold, &bitmap);
        ASSERT_EQ(bitmap.pitch, 3);
        int32_t wrong = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                wrong += bool(pixels[size_t(y) * 3 + size_t(x / 8)] & (0x80 >> (x % 8)))
                    != (source[size_t(y) * width + x] >= threshold);
        EXPECT_EQ(wrong, 0);
        for (int32_t y = 0; y < height; ++y)
            EXPECT_EQ(pixels[size_t(y) * 3 + 2] & 0x07, 0) << "the last byte's unused bits, row " << y;
    }
}

// Boxes wider than a few hundred columns sum only the blocks of columns
// their lines touch and give the rest the cover as it stands. A shape
// drawn beside a far speck, across block boundaries or near either end of
// the box, keeps the bytes it has alone, and the columns between stay
// empty or, inside a long bar, full.
TEST(CoverageRasterizer, WideBoxesDrawWhatNarrowOnesDo)
{
    using Contour = std::vector<std::pair<double, double>>;
    const Contour kite = { { 0.2, 0.3 }, { 1.7, 0.1 }, { 2.1, 2.6 }, { 0.9, 3.4 }, { 0.4, 1.9 } };
    const Contour wedge = { { 0.05, 0.5 }, { 7.9, 0.9 }, { 7.9, 1.2 }, { 0.05, 0.55 } };
    const Contour star = { { 3.2, 6.1 }, { 4.96, 0.67 }, { 0.35, 4.03 }, { 6.05, 4.03 }, { 1.44, 0.67 } };
    const Contour shortBar = { { 0.5, 0 }, { 3.5, 0 }, { 3.5, 1.5 }, { 0.5, 1.5 } };
    struct Case {
        const char* name;
        const Contour* shape;
        double at; // whole pixels
        std::vector<double> specks; // x of tiny squares far away; the blocks start at the box's left
    };
    const Case cases[] = {
        { "kite across a block boundary", &kite, 63, { 0.5, 2000.5 } },
        { "kite across a word of blocks", &kite, 4095, { 0.5 } },
        { "kite at the right end, speck left", &kite, 4990, { -20.5 } },
        { "wedge at the left end, speck right", &wedge, 0, { 700.5 } },
        { "star crossing itself, speck left", &star, 6000, { 10.5 } },
        { "bar ending in a block's last column", &shortBar, 60, { 0.5, 1000.5 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Raster alone;
        rasterizerReset(&alone.r);
        alone.contour(*c.shape);
        alone.render();
        ASSERT_EQ(alone.status, 0u);
        Raster wide;
        rasterizerReset(&wide.r);
        Contour moved = *c.shape;
        for (auto& point : moved)
            point.first += c.at;
        wide.contour(moved);
        for (double x : c.specks)
            wide.contour({ { x, 0.5 }, { x + 0.25, 0.5 }, { x + 0.25, 0.75 }, { x, 0.75 } });
        wide.render();
        ASSERT_EQ(wide.status, 0u);
        ASSERT_GT(wide.bitmap.width, 512);
        const int32_t left = alone.r.xMin + int32_t(c.at) - wide.r.xMin;
        auto speck = [&](int32_t x) {
            for (double at : c.specks)
                if (x == int32_t(std::floor(at)) - wide.r.xMin)
                    return true;
            return false;
        };
        int32_t differing = 0, stray = 0;
        for (int32_t y = 0; y < wide.bitmap.height; ++y) {
            for (int32_t x = 0; x < wide.bitmap.width; ++x) {
                const uint8_t got = wide.pixels[size_t(y) * wide.bitmap.width + x];
                const int32_t ax = x - left, ay = y + wide.r.yMin - alone.r.yMin;
                if (ax >= 0 && ax < alone.bitmap.width && ay >= 0 && ay < alone.bitmap.height)
                    differing += got != alone.pixels[size_t(ay) * alone.bitmap.width + ax];
                else if (!speck(x))
                    stray += got != 0;
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(stray, 0);
    }
    // A bar of 3000 pixels: 9/16 at its ends, 3/4 all along between, over
    // blocks no line touches.
    Raster bar;
    rasterizerReset(&bar.r);
    bar.contour({ { 0.25, 0.25 }, { 3000.75, 0.25 }, { 3000.75, 1.75 }, { 0.25, 1.75 } });
    bar.render();
    ASSERT_EQ(bar.bitmap.width, 3001);
    ASSERT_EQ(bar.bitmap.height, 2);
    Bytes row(3001, 191);
    row.front() = row.back() = 143;
    EXPECT_EQ(Bytes(bar.pixels.begin(), bar.pixels.begin() + 3001), row);
    EXPECT_EQ(Bytes(bar.pixels.begin() + 3001, bar.pixels.end()), row);
}

TEST(CoverageRasterizer, CoordinatesNearTheLimitAreRefused)
{
    Raster far;
    rasterizerReset(&far.r);
    far.contour({ { 0, 0 }, { 32767, 0 }, { 32767, 1 } });
    EXPECT_EQ(fontErrorKind(far.status), FontErrorOutOfRange);
    EXPECT_EQ(rasterizerBufferSize(&far.r), 0u);
    Raster near;
    rasterizerReset(&near.r);
    near.contour({ { 32765, 0 }, { 32766.5, 0 }, { 32766.5, 1 } });
    near.render();
    EXPECT_EQ(near.status, 0u);
    EXPECT_EQ(near.bitmap.width, 2);
}

// ---- CFF data ----

FontStatus openStatus(const Bytes& cff)
{
    FontStatus status = 0;
    FontTable* table = fontTableFromMemory(fontHeapAllocator(), &status, cff.data(), int64_t(cff.size()));
    CffFont* font = cffFontOpen(fontHeapAllocator(), &status, table);
    cffFontClose(font);
    fontTableRelease(table);
    return status;
}

struct OpenCff {
    Bytes bytes;
    FontStatus status = 0;
    FontTable* table = nullptr;
    CffFont* font = nullptr;
    explicit OpenCff(Bytes b)
        : bytes(std::move(b))
    {
        table = fontTableFromMemory(fontHeapAllocator(), &status, bytes.data(), int64_t(bytes.size()));
        font = cffFontOpen(fontHeapAllocator(), &status, table);
    }
    ~OpenCff()
    {
        cffFontClose(font);
        fontTableRelease(table);
    }
};

TEST(CffFont, HeaderAndIndexesAreChecked)
{
    CffSpec spec;
    spec.charstrings = { squareGlyph() };
    EXPECT_EQ(openStatus(cffTable(spec)), 0u);
    spec.names = 2;
    EXPECT_EQ(fontErrorKind(openStatus(cffTable(spec))), FontErrorBadData);
    spec.names = 1;
    Bytes badVersion = cffTable(spec);
    badVersion[0] = 2;
    EXPECT_EQ(fontErrorKind(openStatus(badVersion)), FontErrorBadData);
    for (const Bytes& top : { Bytes { 139 + 1, 12, 6 } /* CharstringType 1 */,
             Bytes { 139, 12, 16 } /* lenIV 0 */, Bytes { 12, 20 } /* SyntheticBase */, Bytes { 12, 42 },
             Bytes { 22 }, Bytes { 30, 0xD0 } /* bad nibble */ }) {
        spec.topExtra = top;
        EXPECT_EQ(fontErrorKind(openStatus(cffTable(spec))), FontErrorBadData);
    }
    spec.topExtra = { 139 + 3, 12, 6 }; // CharstringType 3 is taken as 2
    EXPECT_EQ(openStatus(cffTable(spec)), 0u);
    spec.topExtra = { 28, 0xFC, 0x18, 12, 34 }; // CIDCount -1000, kept
    EXPECT_EQ(openStatus(cffTable(spec)), 0u);
}

// The em is read once, from head, and must lie in 16..16384 for every
// outline format: a CFF font declaring 64,536 once overflowed the
// synthetic bold's pixel (the em in 16.16). Fonts within the limits draw
// emboldened at their extremes.
TEST(CffFont, UnitsPerEmOutsideTheLimitsAreRefused)
{
    CffSpec spec;
    const Bytes box = Cs().n(10).n(20).op(21).n(100).op(6).n(100).op(7).op(14).bytes;
    spec.charstrings = { box, box };
    const Bytes cff = cffTable(spec);
    const FontOpenOptions bold = { 1, 0 };
    const struct {
        uint32_t unitsPerEm;
        bool opens;
    } cases[] = { { 0, false }, { 15, false }, { 16, true }, { 1000, true }, { 16384, true },
        { 16385, false }, { 64536, false }, { 65535, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unitsPerEm);
        OpenFont open(cffFont(cff, c.unitsPerEm), fontHeapAllocator(), 0, &bold);
        EXPECT_EQ(open.font != nullptr, c.opens);
        if (!open.font) {
            EXPECT_EQ(fontErrorKind(open.status), FontErrorBadData);
            continue;
        }
        EXPECT_EQ(fontGetUnitsPerEm(&open.status, open.font), int32_t(c.unitsPerEm));
        FontStatus status = 0;
        GlyphScaler* scaler
            = glyphScalerCreate(fontHeapAllocator(), &status, open.font, fontHeapAllocator(), 1, 3);
        ASSERT_NE(scaler, nullptr);
        GlyphOutline outline = {};
        const GlyphTransform t = scale(12);
        glyphScalerGetOutline(scaler, &status, 1, &t, &outline);
        EXPECT_EQ(status, 0u);
        EXPECT_GT(outline.wordCount, 0u);
        std::free(outline.words);
        glyphScalerDestroy(scaler);
    }
    // The fuzzer's font, opened bold as the fuzz target opens it.
    OpenFont found(readFile(fixturePath("cff-units-per-em.otf")), fontHeapAllocator(), 0, &bold);
    EXPECT_EQ(found.font, nullptr);
    EXPECT_EQ(fontErrorKind(found.status), FontErrorBadData);
}

TEST(CffFont, RealsBecomeTheNarrowestExactOperand)
{
    // FontMatrix 0.001 0 0 0.001 0 0: nibbles 0A 00 1F.
    CffSpec spec;
    spec.charstrings = { squareGlyph() };
    spec.topExtra = { 30, 0x0A, 0x00, 0x1F, 139, 139, 30, 0x0A, 0x00, 0x1F, 139, 139, 12, 7 };
    OpenCff cff(cffTable(spec));
    ASSERT_TRUE(cff.font) << cff.status;
    EXPECT_EQ(cff.font->fontMatrix.a, 1073742);
    EXPECT_EQ(cff.font->fontMatrix.d, 1073742);
    EXPECT_EQ(cff.font->fontMatrix.b, 0);

    // The operand's type shows in what an operator accepts and how a Fract
    // reads it: UniqueID takes only an integer, FontMatrix reads a Fixed
    // 1.5 as 1.5 and keeps a Fract exactly.
    auto withTop = [&](Bytes top) {
        CffSpec s = spec;
        s.topExtra = std::move(top);
        return cffTable(s);
    };
    EXPECT_EQ(openStatus(withTop({ 30, 0x10, 0x00, 0x00, 0xFF, 13 })), 0u); // 100000.0
    // Zero under the largest exponent the reader takes is zero; one under it
    // is out of range.
    EXPECT_EQ(openStatus(withTop({ 30, 0x0B, 0x99, 0x99, 0x99, 0x99, 0x9F, 12, 2 })), 0u);
    EXPECT_EQ(fontErrorKind(openStatus(withTop({ 30, 0x1B, 0x99, 0x99, 0x99, 0x99, 0x9F, 12, 2 }))),
        FontErrorBadData);
    EXPECT_EQ(fontErrorKind(openStatus(withTop({ 30, 0x1A, 0x5F, 13 }))), FontErrorRange); // 1.5
    for (const auto& [real, fract] :
        std::vector<std::pair<Bytes, int32_t>> { { { 30, 0x1A, 0x5F }, 0x60000000 }, // 1.5, a Fixed
            { { 30, 0x0A, 0x3F }, 322122547 }, // 0.3, a Fract
            { { 30, 0xE0, 0xA5, 0xFF }, -536870912 } }) { // -0.5, a Fixed
        Bytes top = real;
        top.insert(top.end(), { 139, 139, 139, 139, 139, 12, 7 });
        OpenCff matrix(withTop(top));
        ASSERT_TRUE(matrix.font) << matrix.status;
        EXPECT_EQ(matrix.font->fontMatrix.a, fract);
    }
    EXPECT_EQ(cffRealToNumber(100000, 0, false).type, CffNumberInteger);
    EXPECT_EQ(cffRealToNumber(15, -1, false).type, CffNumberFixed);
    EXPECT_EQ(cffRealToNumber(3, -1, false).type, CffNumberFract);
}

TEST(CffFont, BlueArraysAreCappedAndKeptEven)
{
    CffSpec spec;
    spec.charstrings = { squareGlyph() };
    for (int32_t i = 0; i < 15; ++i)
        spec.privateExtra.push_back(139 + 10);
    spec.privateExtra.push_back(6);
    for (int32_t i = 0; i < 7; ++i)
        spec.privateExtra.push_back(139 + 1);
    spec.privateExtra.push_back(7);
    OpenCff cff(cffTable(spec));
    ASSERT_TRUE(cff.font) << cff.status;
    EXPECT_EQ(cff.font->blueValues.count, 14u);
    EXPECT_EQ(cff.font->blueValues.values[13], 140 << 16); // a running sum of the first 14
    EXPECT_EQ(cff.font->otherBlues.count, 6u);
    EXPECT_EQ(cff.font->blueScale, 2597);
    EXPECT_EQ(cff.font->stdVW, -1);
}

TEST(CffFont, LocalSubroutinesSitAfterTheirPrivateDict)
{
    CffSpec spec;
    spec.charstrings = { Cs().n(-107).op(10).op(14).bytes };
    spec.localSubrs = { squareGlyph() };
    OpenCff cff(cffTable(spec));
    ASSERT_TRUE(cff.font) << cff.status;
    EXPECT_EQ(cff.font->subrsOffset, cff.font->privateOffset + cff.font->privateSize);
    EXPECT_EQ(cff.font->localSubrs.count, 1u);
    EXPECT_EQ(cff.font->localBias, 107);
    CffBuffer buffer;
    EXPECT_EQ(cffOpenLocalSubr(cff.font, -107, &buffer), 0);
    cffBufferClose(&buffer);
    EXPECT_NE(cffOpenLocalSubr(cff.font, -106, &buffer), 0);
    EXPECT_EQ(fontErrorKind(cff.status), FontErrorBadData);
}

TEST(CffFont, CidGlyphsLoadTheirFontDictOnlyOnChange)
{
    OpenFont open(readFile(fixturePath("cid-fdselect.otf")));
    ASSERT_TRUE(open.font) << open.status;
    FontStatus status = 0;
    CffFont* cff = cffFontOpen(fontHeapAllocator(), &status, fontGetCFFTable(open.font));
    ASSERT_TRUE(cff) << status;
    EXPECT_TRUE(cff->cid);
    EXPECT_EQ(cff->fdArray.count, 3u);
    EXPECT_EQ(cffSelectFd(cff, 1), 1); // FD 0
    EXPECT_EQ(cff->blueValues.count, 6u);
    EXPECT_EQ(cffSelectFd(cff, 3), 1); // FD 2
    EXPECT_EQ(cff->currentFd, 2);
    EXPECT_EQ(cff->nominalWidthX, -20 << 16);
    EXPECT_EQ(cff->localSubrs.count, 2u);
    EXPECT_EQ(cffSelectFd(cff, 4), 0); // FD 2 again
    EXPECT_EQ(cffSelectFd(cff, 2), 1); // FD 1 has no local subroutines
    EXPECT_EQ(cff->localSubrs.count, 0u);
    EXPECT_EQ(status, 0u);
    cffFontClose(cff);
}

// ---- blue zones and hint maps ----

struct Hinting {
    CffSpec spec;
    Bytes bytes;
    std::unique_ptr<Scaled> s;
    explicit Hinting(std::vector<int32_t> blues)
    {
        for (size_t i = 0; i < blues.size(); ++i) {
            const Bytes operand = Cs().n(blues[i] - (i ? blues[i - 1] : 0)).bytes;
            spec.privateExtra.insert(spec.privateExtra.end(), operand.begin(), operand.end());
        }
        spec.privateExtra.push_back(6);
    }
    CffSizeState& setup(double ppem, int32_t flags = ScalerHinting)
    {
        spec.charstrings = { squareGlyph() };
        s = std::make_unique<Scaled>(cffFont(cffTable(spec)), 1, flags);
        EXPECT_EQ(s->outlineOf(0, scale(ppem)), 0u);
        return s->scaler->cff;
    }
};

TEST(CffHints, BlueZonesFromBlueValues)
{
    Hinting h({ -15, 0, 500, 510, 700, 712 });
    const CffBluesRecord& blues = h.setup(50).blues;
    ASSERT_EQ(blues.count, 3u);
    EXPECT_TRUE(blues.zones[0].bottomZone);
    EXPECT_EQ(blues.zones[0].csFlatEdge, 0);
    EXPECT_FALSE(blues.zones[1].bottomZone);
    EXPECT_EQ(blues.zones[1].csFlatEdge, 500 << 16);
    EXPECT_EQ(blues.zones[2].csFlatEdge, 700 << 16);
    // With darkening on, top zones move up by twice the y darkening.
    Hinting dark({ -15, 0, 500, 510, 700, 712 });
    const CffSizeState& state = dark.setup(12, ScalerHinting | ScalerDarkening);
    EXPECT_GT(state.darkenY, 0);
    EXPECT_EQ(state.blues.zones[1].csFlatEdge, (500 << 16) + 2 * state.darkenY);
    EXPECT_EQ(state.blues.boost, 0);
}

TEST(CffHints, OvershootIsSuppressedBelowTheBlueScale)
{
    Hinting small({ -15, 0, 500, 510 });
    EXPECT_TRUE(small.setup(12).blues.suppressOvershoot);
    Hinting large({ -15, 0, 500, 510 });
    EXPECT_FALSE(large.setup(50).blues.suppressOvershoot);
    // Suppressed: a top edge 10 units above the flat edge lands on the
    // flat edge's pixel.
    CffBluesRecord& blues = small.s->scaler->cff.blues;
    HintEdge bottom = {}, top = {};
    top.flags = HintPairTop;
    top.csCoord = 510 << 16;
    top.dsCoord = fixMul(top.csCoord, blues.scale);
    EXPECT_TRUE(cffBluesCapture(&blues, &bottom, &top));
    EXPECT_EQ(top.dsCoord, blues.zones[1].dsFlatEdge);
    EXPECT_TRUE(top.flags & HintLocked);
}

TEST(CffHints, StemEdgesAndTheirInsertion)
{
    Hinting h({});
    CffSizeState& state = h.setup(20);
    const StemHint stems[4] = { { 0, 520 << 16, 500 << 16, 0, 0 }, { 0, 100 << 16, 79 << 16, 0, 0 },
        { 0, 200 << 16, 250 << 16, 0, 0 }, { 0, 250 << 16, 300 << 16, 0, 0 } };
    HintEdge bottom, top;
    hintEdgeFromStem(stems, 0, &state, 0, state.blues.scale, &bottom, &top);
    EXPECT_EQ(bottom.flags, 0u);
    EXPECT_EQ(top.flags, uint32_t(HintGhostTop));
    EXPECT_EQ(top.csCoord, 520 << 16);
    hintEdgeFromStem(stems, 1, &state, 0, state.blues.scale, &bottom, &top);
    EXPECT_EQ(bottom.flags, uint32_t(HintGhostBottom));
    EXPECT_EQ(top.flags, 0u);

    FontStatus status = 0;
    FontArray moves;
    fontArrayInit(&moves, fontHeapAllocator(), &status, sizeof(HintMove));
    HintMap map;
    hintMapInit(&map, &state, nullptr, &moves, state.blues.scale);
    hintEdgeFromStem(stems, 2, &state, 0, state.blues.scale, &bottom, &top);
    hintMapInsert(&map, &bottom, &top);
    EXPECT_EQ(map.count, 2u);
    // The second stem starts where the first ends: dropped.
    hintEdgeFromStem(stems, 3, &state, 0, state.blues.scale, &bottom, &top);
    hintMapInsert(&map, &bottom, &top);
    EXPECT_EQ(map.count, 2u);
    fontArrayFree(&moves);
}

TEST(CffHints, MapsAreAlignedAndLockedAtTheBaseline)
{
    Hinting h({});
    CffSizeState& state = h.setup(20);
    FontStatus status = 0;
    FontArray h1, v1, moves;
    fontArrayInit(&h1, fontHeapAllocator(), &status, sizeof(StemHint));
    fontArrayInit(&v1, fontHeapAllocator(), &status, sizeof(StemHint));
    fontArrayInit(&moves, fontHeapAllocator(), &status, sizeof(HintMove));
    const StemHint stem = { 0, 310 << 16, 345 << 16, 0, 0 };
    fontArrayAppend(&h1, &stem);
    HintMask mask;
    hintMaskInit(&mask, &status);
    HintMap initial, map;
    hintMapInit(&initial, &state, nullptr, &moves, state.blues.scale);
    hintMapInit(&map, &state, &initial, &moves, state.blues.scale);
    hintMapBuild(&map, &h1, &v1, &mask, 0, false);
    // The initial map, all above the baseline, has the synthetic edge at 0.
    ASSERT_EQ(initial.count, 1u);
    EXPECT_TRUE(initial.edges[0].flags & HintSynthetic);
    ASSERT_EQ(map.count, 2u);
    // 6.2 and 6.9 pixels: the shorter move, up by 0.1, aligns the top.
    EXPECT_EQ(map.edges[1].dsCoord, 7 << 16);
    EXPECT_NEAR(map.edges[0].dsCoord, 6.3 * 65536, 16);
    EXPECT_TRUE(fontArrayItems<StemHint>(&h1)[0].used);
    // Below the lowest edge the nominal scale, between edges the local one.
    EXPECT_EQ(hintMapMap(&map, -(100 << 16)), map.edges[0].dsCoord + fixMul(-(410 << 16), state.blues.scale));
    EXPECT_EQ(hintMapMap(&map, 345 << 16), map.edges[1].dsCoord);
    // 97 hints need a full mask, which cannot exist.
    for (int32_t i = 0; i < 96; ++i)
        fontArrayAppend(&v1, &stem);
    HintMask fresh;
    hintMaskInit(&fresh, &status);
    map.isValid = 0;
    initial.isValid = 0;
    hintMapBuild(&map, &h1, &v1, &fresh, 0, false);
    EXPECT_EQ(fontErrorKind(status), FontErrorOutline);
    fontArrayFree(&h1);
    fontArrayFree(&v1);
    fontArrayFree(&moves);
}

TEST(CffHints, IdeographicFontsWithoutBluesGetEmBoxEdges)
{
    Hinting h({});
    h.spec.privateExtra = { 139 + 1, 12, 17 }; // LanguageGroup 1
    const CffBluesRecord& blues = h.setup(20).blues;
    EXPECT_TRUE(blues.doEmBoxHints);
    // hhea's 800 and -200 span the em: the edges sit just outside them.
    EXPECT_EQ(blues.emBoxBottomEdge.csCoord, -(200 << 16) - 1);
    EXPECT_EQ(blues.emBoxBottomEdge.dsCoord, -(4 << 16) - 0x8000);
    EXPECT_EQ(blues.emBoxTopEdge.dsCoord, (16 << 16) + 0x8000);
}

// ---- the interpreter ----

struct GlyphRun {
    std::unique_ptr<Scaled> s;
    FontStatus status = 0;
    std::vector<Segment> segments;
    GlyphRun(const Bytes& glyph, CffSpec spec = {}, double ppem = 1000)
    {
        s = std::make_unique<Scaled>(oneGlyphFont(glyph, spec));
        EXPECT_TRUE(s->scaler);
        status = s->outlineOf(1, scale(ppem));
        segments = segmentsOf(s->outline);
    }
    double width() const { return s->outline.advanceX / 65536.0; }
};

TEST(Charstring, WidthsAndImplicitEnds)
{
    CffSpec spec;
    spec.privateExtra = { 139 + 50, 21, 28, 0x01, 0xF4, 20 }; // nominal 50, default 500
    // No endchar: ends at the last byte, the contour closed.
    GlyphRun open(Cs().n(10).n(20).op(21).n(100).op(6).n(100).op(7).bytes, spec);
    EXPECT_EQ(open.status, 0u);
    ASSERT_EQ(open.segments.size(), 4u);
    EXPECT_EQ(open.segments[3].points[0].x, 10.0);
    EXPECT_EQ(open.segments[3].points[0].y, 20.0);
    EXPECT_EQ(open.width(), 500.0);
    // hmoveto with two operands: the first is the width; a later odd hstem
    // does not change it.
    GlyphRun moved(Cs().n(30).n(5).op(22).n(1).n(2).n(3).op(1).n(10).op(6).op(14).bytes, spec);
    EXPECT_EQ(moved.width(), 80.0);
    GlyphRun stems(Cs().n(40).n(0).n(10).op(1).n(5).op(22).n(10).op(6).op(14).bytes, spec);
    EXPECT_EQ(stems.width(), 90.0);
    GlyphRun ending(Cs().n(7).op(14).bytes, spec);
    EXPECT_EQ(ending.width(), 57.0);
    GlyphRun accented(Cs().n(0).n(0).n(65).n(66).op(14).bytes, spec);
    EXPECT_EQ(fontErrorKind(accented.status), FontErrorOutline);
}

TEST(Charstring, SubroutinesNestTenDeep)
{
    for (const auto& [levels, kind] :
        std::vector<std::pair<int32_t, uint32_t>> { { 10, 0 }, { 11, FontErrorOutline } }) {
        CffSpec spec;
        // Subroutine i calls i + 1; the last draws.
        for (int32_t i = 0; i < levels; ++i)
            spec.localSubrs.push_back(
                i + 1 < levels ? Cs().n(i + 1 - 107).op(10).op(11).bytes : Cs().n(10).op(6).op(11).bytes);
        GlyphRun run(Cs().n(0).n(0).op(21).n(-107).op(10).n(10).op(7).op(14).bytes, spec);
        EXPECT_EQ(fontErrorKind(run.status), kind) << levels;
        if (!kind) {
            EXPECT_EQ(run.segments.size(), 4u);
        }
    }
    // Return at depth 0 and a subroutine out of range.
    EXPECT_EQ(fontErrorKind(GlyphRun(Cs().op(11).bytes).status), FontErrorOutline);
    EXPECT_EQ(fontErrorKind(GlyphRun(Cs().n(5).op(29).bytes).status), FontErrorOutline);
}

TEST(Charstring, OperandStackHoldsFortyEight)
{
    Cs full;
    for (int32_t i = 0; i < 48; ++i)
        full.n(1);
    EXPECT_EQ(GlyphRun(Cs(full).op(5).op(14).bytes).status, 0u);
    EXPECT_EQ(fontErrorKind(GlyphRun(Cs(full).n(1).op(5).op(14).bytes).status), FontErrorRange);
    // A subroutine number that is not an integer.
    EXPECT_EQ(fontErrorKind(GlyphRun(Cs().raw({ 255, 0, 1, 0x80, 0 }).op(10).bytes).status), FontErrorRange);
}

TEST(Charstring, FlexOperatorsAndFixedOperands)
{
    // flex1 with |dx| = |dy| at the fifth point ends vertically: x = x0.
    GlyphRun flex(Cs().n(0)
                      .n(0)
                      .op(21)
                      .n(10)
                      .n(10)
                      .n(10)
                      .n(10)
                      .n(10)
                      .n(10)
                      .n(10)
                      .n(10)
                      .n(10)
                      .n(10)
                      .n(5)
                      .op(12)
                      .op(37)
                      .op(14)
                      .bytes);
    ASSERT_EQ(flex.status, 0u);
    ASSERT_GE(flex.segments.size(), 3u);
    EXPECT_EQ(flex.segments[2].kind, 4);
    EXPECT_EQ(flex.segments[2].points[2].x, 0.0);
    EXPECT_EQ(flex.segments[2].points[2].y, 55.0);
    // 255 00 01 80 00 is 1.5: rmoveto by (1.5, 1.5).
    GlyphRun fixed(
        Cs().raw({ 255, 0, 1, 0x80, 0, 255, 0, 1, 0x80, 0 }).op(21).n(10).op(6).n(10).op(7).op(14).bytes);
    EXPECT_EQ(fixed.segments[0].points[0].x, 1.5);
    EXPECT_EQ(fixed.segments[0].points[0].y, 1.5);
    // An escape such as add clears the stack and draws nothing.
    GlyphRun add(Cs().n(1).n(2).op(12).op(10).op(14).bytes);
    EXPECT_EQ(add.status, 0u);
    EXPECT_TRUE(add.segments.empty());
}

TEST(Charstring, HintMasks)
{
    const Cs stems = Cs().n(0).n(50).n(100).n(50).op(18);
    // Operands before the first hintmask are vstems: three hints, one byte.
    GlyphRun implicit(Cs(stems).n(10).n(20).op(19).raw({ 0xE0 }).n(0).n(0).op(21).n(10).op(6).op(14).bytes);
    EXPECT_EQ(implicit.status, 0u);
    EXPECT_EQ(fontArrayCount(&implicit.s->scaler->arrays.vStems), 1u);
    // A second hintmask with operands after a mask was read: malformed.
    GlyphRun twice(Cs(stems).op(19).raw({ 0xC0 }).n(1).n(2).op(19).raw({ 0xC0 }).op(14).bytes);
    EXPECT_EQ(fontErrorKind(twice.status), FontErrorOutline);
    // An hstem after the first mask is ignored.
    GlyphRun late(Cs(stems).op(19).raw({ 0xC0 }).n(0).n(5).op(1).op(14).bytes);
    EXPECT_EQ(fontArrayCount(&late.s->scaler->arrays.hStems), 2u);
    // 97 hints cannot be masked.
    Cs many;
    for (int32_t i = 0; i < 24; ++i)
        many.n(1).n(1);
    many.op(1);
    for (int32_t i = 0; i < 24; ++i)
        many.n(1).n(1);
    many.op(1);
    for (int32_t i = 0; i < 24; ++i)
        many.n(1).n(1);
    many.op(3);
    for (int32_t i = 0; i < 24; ++i)
        many.n(1).n(1);
    many.op(3).n(1).n(1).op(3).op(19);
    EXPECT_EQ(
        fontErrorKind(GlyphRun(Cs(many).raw({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }).op(14).bytes).status),
        FontErrorOutline);
}

} // namespace
} // namespace fontengine::test
