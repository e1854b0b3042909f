// render/software/raster/tests/GlyphRunFillTest.cpp: glyph-run fills:
// grey and LCD blending with and without gamma, the row list and its
// cursor, settings sharing, and banded painting rendering each glyph once.
#include "render/software/raster/GlyphRunFill.h"
#include "platform/ios/ProcessorCount.h"
#include "player/core/BackgroundJobs.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/tests/TemporaryHostRoot.h"
#include "render/software/raster/Compositing.h"
#include "render/software/raster/RasterTables.h"
#include "render/software/raster/tests/RasterScene.h"
#include "text/classic/base/ContrastTables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <random>

namespace {

using rastertest::Canvas;
using rastertest::EdgeBuilder;
using rastertest::solidFill;

// A glyph renderer of the tests: a glyph's bitmap is the coverage its
// code names in a table (or a pattern made from the code), placed at the
// glyph's origin with its top at the glyph's top row.
class TestGlyphRenderer : public GlyphRenderer {
public:
    std::recursive_mutex& bitmapLock() override { return m_lock; }
    void renderGlyph(const GlyphRunFill&, GlyphDrawItem& item) override
    {
        ++renders;
        const auto found = shapes.find(item.glyphCode);
        CoverageBitmap* bitmap = nullptr;
        int32_t pixelWidth = 0;
        if (found != shapes.end()) {
            const Shape& s = found->second;
            bitmap = CoverageBitmap::create(s.lcd ? 1 : 0, uint32_t(s.width), uint32_t(s.height), 0);
            std::memcpy(bitmap->pixels, s.bytes.data(), s.bytes.size());
            pixelWidth = s.pixelWidth ? s.pixelWidth : s.width;
        } else {
            const int32_t w = 5 + item.glyphCode % 7, h = 6 + item.glyphCode % 5;
            bitmap = CoverageBitmap::create(0, uint32_t(w), uint32_t(h), 0);
            for (int32_t i = 0; i < w * h; ++i)
                bitmap->pixels[i] = uint8_t((i * 37 + item.glyphCode * 11) & 0xFF);
            pixelWidth = w;
        }
        item.bitmap = bitmap;
        item.left = int32_t(item.originX);
        item.right = item.left + pixelWidth;
        item.bitmapTop = item.top;
        item.bitmapBottom = item.top + bitmap->height;
    }

    struct Shape {
        bool lcd = false;
        int32_t width = 0, height = 1, pixelWidth = 0;
        std::vector<uint8_t> bytes;
    };
    static Shape grey(std::vector<uint8_t> row)
    {
        Shape s;
        s.width = int32_t(row.size());
        s.bytes = std::move(row);
        return s;
    }
    static Shape lcd(const std::vector<uint32_t>& values, int32_t pixelWidth)
    {
        Shape s;
        s.lcd = true;
        s.width = int32_t(values.size());
        s.pixelWidth = pixelWidth;
        s.bytes.resize(values.size() * 4);
        std::memcpy(s.bytes.data(), values.data(), s.bytes.size());
        return s;
    }

    std::map<uint16_t, Shape> shapes;
    std::atomic<int32_t> renders { 0 };

private:
    std::recursive_mutex m_lock;
};

GlyphDrawItem glyphAt(uint16_t code, int32_t x, int32_t top, int32_t height, uint32_t colour)
{
    GlyphDrawItem item;
    item.glyphCode = code;
    item.originX = float(x);
    item.top = top;
    item.bottom = top + height;
    item.colour = colour;
    return item;
}

// One row of a fill composited over the given destination pixels, as the
// raster does for a span starting at x0.
std::vector<IPixel> compositeRow(
    Canvas& canvas, RColor& fill, int32_t row, int32_t x0, std::vector<IPixel> dst)
{
    canvas.raster.setRow(row);
    fill.compositeSpan(&fill, x0, x0 + int32_t(dst.size()), dst.data());
    return dst;
}

class GlyphRuns : public ::testing::Test {
protected:
    GlyphRuns()
        : canvas(64, 16, 1)
    {
        fill.setType(RColor::kGlyphGrey);
        fill.glyphRun()->setRenderer(&renderer);
    }
    void useLcd()
    {
        fill.setType(RColor::kGlyphLcd);
        fill.glyphRun()->setRenderer(&renderer);
    }
    void take()
    {
        fill.buildCache(&canvas.raster);
        fill.glyphRun()->prepare();
    }

    Canvas canvas;
    TestGlyphRenderer renderer;
    RColor fill;
};

TEST_F(GlyphRuns, GammaTablesAndLuminanceClasses)
{
    EXPECT_EQ(glyphGammaDecode()[128], 74);
    EXPECT_EQ(glyphGammaEncode()[128], 174);
    EXPECT_EQ(glyphGammaDecode()[0], 0);
    EXPECT_EQ(glyphGammaEncode()[255], 255);
    // s = 3 r + 6 g + b: 1784 is class 5, 1785 class 6.
    EXPECT_EQ(brightnessClassOf(0x00FFA905), 5);
    EXPECT_EQ(brightnessClassOf(0x00FFA906), 6);
}

TEST_F(GlyphRuns, GreyBlendsEachLaneByCoverage)
{
    struct Case {
        const char* name;
        uint32_t colour; // premultiplied 0xAARRGGBB
        uint8_t coverage;
        IPixel dst, expected;
    } cases[] = {
        // r: 100 + (128 (64 - 50)) >> 8 = 107; g: 50 + (128 (0 - 25)) >> 8
        // = 37 (the negative difference floors); b: 200 + 14; a: 255 + 0.
        { "half colour, half coverage", 0x80400080, 128, makePixel(100, 50, 200, 255),
            makePixel(107, 37, 214, 255) },
        // Full coverage of an opaque colour lands one step off the colour:
        // r = 200 + (255 (16 - 199)) >> 8 = 17.
        { "full coverage of opaque", 0xFF102030, 255, makePixel(200, 200, 200, 255),
            makePixel(17, 33, 49, 255) },
        { "no coverage leaves the pixel", 0xFF102030, 0, makePixel(1, 2, 3, 4), makePixel(1, 2, 3, 4) },
        // Over transparent black: a = (64 * 255) >> 8 = 63, r = (64 * 255) >> 8.
        { "over transparent", 0xFFFF0000, 64, 0, makePixel(63, 0, 0, 63) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestGlyphRenderer r; // outlives the fill, which gives its bitmaps back
        RColor grey;
        grey.setType(RColor::kGlyphGrey);
        r.shapes[1] = TestGlyphRenderer::grey({ c.coverage });
        grey.glyphRun()->setRenderer(&r);
        grey.glyphRun()->addGlyph(glyphAt(1, 5, 2, 1, c.colour), 0);
        grey.buildCache(&canvas.raster);
        grey.glyphRun()->prepare();
        const std::vector<IPixel> out = compositeRow(canvas, grey, 2, 4, { 7, c.dst, 9 });
        EXPECT_EQ(out[1], c.expected);
        EXPECT_EQ(out[0], IPixel(7));
        EXPECT_EQ(out[2], IPixel(9));
        EXPECT_EQ(compositeRow(canvas, grey, 3, 4, { 7, c.dst })[1], c.dst) << "below the glyph";
    }
}

// A grey glyph's row is blended pixels at a time; one-pixel glyphs side by
// side take the pixel-by-pixel path. Both must give the same bytes for every
// coverage, over opaque, translucent and empty pixels, from a span starting
// on any pixel of the glyph, also beside a lane above 255.
TEST_F(GlyphRuns, AGreyRowBlendsAsItsPixelsOneByOneDo)
{
    struct Case {
        const char* name;
        uint32_t colour; // premultiplied 0xAARRGGBB
        int32_t width; // of the glyph, x0 the span's first pixel
        int32_t x0;
        bool wideLane;
    } cases[] = {
        { "opaque colour", 0xFF10E040, 257, 3, false },
        { "translucent colour", 0x80403010, 256, 3, false },
        { "white", 0xFFFFFFFF, 255, 3, false },
        { "transparent black", 0x00000000, 64, 3, false },
        { "span from the glyph's second pixel", 0xC0A08060, 31, 4, false },
        { "span from its third", 0xC0A08060, 30, 5, false },
        { "a lane above 255", 0xFF2050F0, 40, 3, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(uint32_t(c.width * 7 + c.x0));
        std::vector<uint8_t> coverage(size_t(c.width));
        for (size_t i = 0; i < coverage.size(); ++i)
            coverage[i] = i % 5 == 1 ? 0 : i % 5 == 2 ? 255 : uint8_t(i * 97 + random() % 3);
        std::vector<IPixel> dst(size_t(c.width + 4));
        for (size_t i = 0; i < dst.size(); ++i) {
            const uint32_t a = i % 4 == 0 ? 255 : i % 4 == 1 ? 0 : random() % 256;
            dst[i] = makePixel(random() % (a + 1), random() % (a + 1), random() % (a + 1), a);
        }
        if (c.wideLane)
            dst[9] = makePixel(300, 20, 10, 255);
        TestGlyphRenderer r; // outlives the fills, which give their bitmaps back
        RColor row, pixels;
        for (RColor* f : { &row, &pixels }) {
            f->setType(RColor::kGlyphGrey);
            f->glyphRun()->setRenderer(&r);
        }
        r.shapes[1] = TestGlyphRenderer::grey(coverage);
        row.glyphRun()->addGlyph(glyphAt(1, 3, 2, 1, c.colour), 0);
        for (int32_t i = 0; i < c.width; ++i) {
            r.shapes[uint16_t(100 + i)] = TestGlyphRenderer::grey({ coverage[size_t(i)] });
            pixels.glyphRun()->addGlyph(glyphAt(uint16_t(100 + i), 3 + i, 2, 1, c.colour), 0);
        }
        for (RColor* f : { &row, &pixels }) {
            f->buildCache(&canvas.raster);
            f->glyphRun()->prepare();
        }
        const std::vector<IPixel> span(dst.begin() + (c.x0 - 3), dst.end());
        EXPECT_EQ(compositeRow(canvas, row, 2, c.x0, span), compositeRow(canvas, pixels, 2, c.x0, span));
    }
}

// A lone grey run painted over a 32-bit row blends in the row's words: the
// bytes its span composite gives over the row read back (with alpha set
// where the run reads a row back as opaque), for overlapping glyphs, runs
// past a chunk and tails of one to three pixels, translucent and opaque
// colours.
TEST(GlyphRunWords, ALoneGreyRunPaintsTheRowsWordsAsItsSpanWould)
{
    initRasterTables();
    const int32_t w = 300, h = 4;
    struct Placed {
        uint16_t code;
        int32_t x, width;
        uint32_t colour;
    };
    const Placed kGlyphs[] = { { 1, 10, 37, 0xC0806040 }, { 2, 20, 3, 0xFF10E040 },
        { 3, 30, 262, 0x80403010 }, { 4, 295, 5, 0xFFFFFFFF } };
    for (const bool opaqueReadBack : { false, true }) {
        SCOPED_TRACE(opaqueReadBack ? "read back as opaque" : "premultiplied");
        const uint32_t format = opaqueReadBack ? kSurface32Opaque : kSurface32Premultiplied;
        Canvas canvas(w, h, 1, format), reference(w, h, 1, format);
        for (Canvas* target : { &canvas, &reference })
            rastertest::fillWithRandomWords(*target, 12);
        TestGlyphRenderer renderer;
        std::mt19937 random(3);
        for (const Placed& g : kGlyphs) {
            std::vector<uint8_t> coverage(size_t(g.width));
            for (size_t i = 0; i < coverage.size(); ++i)
                coverage[i] = i % 6 == 1 ? 0 : i % 6 == 2 ? 255 : uint8_t(random());
            renderer.shapes[g.code] = TestGlyphRenderer::grey(coverage);
        }
        RColor run, alone;
        for (RColor* f : { &run, &alone }) {
            f->setType(RColor::kGlyphGrey);
            f->glyphRun()->setRenderer(&renderer);
            for (const Placed& g : kGlyphs)
                f->glyphRun()->addGlyph(glyphAt(g.code, g.x, 1, 1, g.colour), 0);
        }
        canvas.raster.setKeepDestination(true);
        run.buildCache(&canvas.raster);
        EdgeBuilder shape;
        shape.polygon({ { 0, 0 }, { w, 0 }, { w, 3 }, { 0, 3 } }, &run, 2);
        canvas.raster.addShape(shape.list(), &run, 0, nullptr);
        // A shape of a blend group on the last row sets the raster to read
        // its rows back as opaque.
        RColor grouped;
        BlendStack group;
        EdgeBuilder below;
        if (opaqueReadBack) {
            grouped.setSolid(nullptr, 10, 20, 30, 255);
            grouped.buildCache(&canvas.raster);
            below.polygon({ { 0, 3 }, { w, 3 }, { w, h }, { 0, h } }, &grouped, 2);
            canvas.raster.addShape(below.list(), &grouped, 0, &group);
        }
        canvas.raster.paint();

        alone.buildCache(&reference.raster);
        alone.glyphRun()->prepare();
        std::vector<IPixel> span(static_cast<size_t>(w));
        for (int32_t x = 0; x < w; ++x) {
            bool covered = false;
            for (const Placed& g : kGlyphs)
                covered = covered || (x >= g.x && x < g.x + g.width);
            span[size_t(x)]
                = unpackPixel(reference.pixel(x, 1) | (covered && opaqueReadBack ? 0xFF000000u : 0));
        }
        reference.raster.setRow(1);
        for (int32_t x = 0; x < w; x += kSpanChunk)
            alone.compositeSpan(&alone, x, std::min(x + kSpanChunk, w), span.data() + x);
        int differing = 0;
        for (int32_t x = 0; x < w; ++x)
            differing += canvas.pixel(x, 1) != packPixel(span[size_t(x)]);
        EXPECT_EQ(differing, 0);
        for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(canvas.pixel(x, 0), reference.pixel(x, 0)) << "a row without glyphs, at " << x;
    }
}

TEST_F(GlyphRuns, GreyWithGammaBlendsInGammaSpaceOrThroughTheContrastTable)
{
    const uint8_t* L = glyphGammaDecode();
    const uint8_t* E = glyphGammaEncode();
    renderer.shapes[1] = TestGlyphRenderer::grey({ 128 });
    GlyphDrawItem white = glyphAt(1, 0, 0, 1, 0xFFFFFFFF);
    white.gamma = 1;
    white.luminanceClass = 7;
    fill.glyphRun()->addGlyph(white, 0);
    take();
    // Opaque black: every channel E[L[0] + (128 (L[255] - L[0])) >> 8].
    const IPixel opaque = compositeRow(canvas, fill, 0, 0, { makePixel(0, 0, 0, 255) })[0];
    const uint32_t g = E[L[0] + ((128 * (L[255] - L[0])) >> 8)];
    EXPECT_EQ(opaque, makePixel(g, g, g, 255));
    EXPECT_EQ(g, 173u);
    // Transparent: F = C7[128] = 162; alpha = (255 F) >> 8, each channel too.
    const IPixel clear = compositeRow(canvas, fill, 0, 0, { 0 })[0];
    EXPECT_EQ(contrastTable(7)[128], 162);
    EXPECT_EQ(clear, makePixel(161, 161, 161, 161));
}

TEST_F(GlyphRuns, SpansMovingRightContinueAndSpansMovingLeftRestart)
{
    renderer.shapes[1] = TestGlyphRenderer::grey({ 255, 255, 255, 255 });
    for (int32_t x : { 2, 10, 20, 40 })
        fill.glyphRun()->addGlyph(glyphAt(1, x, 0, 1, 0xFF808080), 0);
    take();
    const IPixel bg = makePixel(0, 0, 0, 255);
    const std::vector<IPixel> whole = compositeRow(canvas, fill, 0, 0, std::vector<IPixel>(64, bg));
    // The same row in pieces, in an order that moves right then jumps back.
    std::vector<IPixel> pieces(64, bg);
    for (auto [a, b] : { std::pair { 12, 30 }, std::pair { 30, 64 }, std::pair { 0, 12 } }) {
        canvas.raster.setRow(0);
        fill.compositeSpan(&fill, a, b, pieces.data() + a);
    }
    EXPECT_EQ(pieces, whole);
    for (int32_t x : { 2, 13, 20, 43 })
        EXPECT_EQ(whole[size_t(x)], makePixel(127, 127, 127, 255)) << x; // (255 128) >> 8
    EXPECT_EQ(whole[6], bg);
    // A span starting beyond 32766 is ignored.
    std::vector<IPixel> far(2, bg);
    fill.compositeSpan(&fill, 32767, 32769, far.data());
    EXPECT_EQ(far[0], bg);
}

TEST_F(GlyphRuns, RowsAboveTheLastRebuildFromTheFirstGlyph)
{
    renderer.shapes[1] = TestGlyphRenderer::grey({ 255 });
    fill.glyphRun()->addGlyph(glyphAt(1, 1, 1, 1, 0xFFFFFFFF), 0);
    fill.glyphRun()->addGlyph(glyphAt(1, 3, 5, 1, 0xFFFFFFFF), 0);
    take();
    GlyphRunFill* run = fill.glyphRun();
    run->setRow(5);
    EXPECT_EQ(run->rowLength(), 1);
    EXPECT_EQ(run->windowEnd(), GlyphRunFill::kNoRow) << "every glyph taken";
    run->setRow(1);
    EXPECT_EQ(run->rowLength(), 1);
    EXPECT_EQ(run->windowEnd(), 5) << "the next glyph's top ends the window";
    EXPECT_EQ(compositeRow(canvas, fill, 1, 1, { 0 })[0], makePixel(254, 254, 254, 254));
    EXPECT_EQ(renderer.renders.load(), 2) << "each glyph rendered once";
}

TEST_F(GlyphRuns, RowListsCarriedDownRowByRowAreTheListsSortedAfresh)
{
    // Glyphs strewn over 80 rows, every third on the left edge of an
    // earlier one (equal edges: their order is the sort's). Going up, every
    // row's list is built anew; going down, each list grows from the last.
    GlyphRunFill* run = fill.glyphRun();
    std::mt19937 random(11);
    std::vector<int32_t> lefts;
    for (int32_t i = 0; i < 400; ++i) {
        const int32_t x = i % 3 == 2 ? lefts[random() % lefts.size()] : int32_t(random() % 300);
        lefts.push_back(x);
        run->addGlyph(glyphAt(uint16_t(random() % 40), x, int32_t(random() % 80), 1 + int32_t(random() % 12),
                          0xFF808080),
            0);
    }
    take();
    auto list = [&](int32_t row) {
        std::vector<const GlyphDrawItem*> items;
        for (const GlyphRunFill::RowEntry* e = run->rowFrom(row, -1000); e && e->item; ++e)
            items.push_back(e->item);
        return items;
    };
    std::vector<std::vector<const GlyphDrawItem*>> fresh(95);
    for (int32_t row = 94; row >= 0; --row)
        fresh[size_t(row)] = list(row);
    int32_t rebuilt = 0;
    for (int32_t row = 0; row < 95; ++row) {
        const std::vector<const GlyphDrawItem*> carried = list(row);
        if (run->windowStart() != row)
            continue;
        ++rebuilt;
        EXPECT_EQ(carried, fresh[size_t(row)]) << "row " << row;
    }
    EXPECT_GT(rebuilt, 60);
    EXPECT_EQ(renderer.renders.load(), 400) << "each glyph rendered once";
}

TEST_F(GlyphRuns, CarriedListsOrderGlyphsSharingBothEdgesAsTheSortDoes)
{
    // Glyphs placed on a few columns with one bitmap width, so that many
    // share both edges: short and long lists, pairs and long runs of equal
    // edges, runs whose glyphs end on different rows. Every list carried
    // down from the row above is the list sorted afresh for that row.
    struct Case {
        const char* name;
        int32_t glyphs, rows, columns, tallest;
        bool beyondSixteen; // some list longer than 16 (the sort splits it)
    };
    const Case cases[] = {
        { "short lists, many pairs", 120, 60, 12, 4, false },
        { "about forty a row, some pairs", 600, 120, 300, 12, true },
        { "long lists, long runs", 900, 40, 20, 16, true },
        { "runs ending row by row", 500, 50, 8, 30, true },
    };
    renderer.shapes[1] = TestGlyphRenderer::grey({ 9, 9, 9 });
    for (const Case& c : cases) {
        RColor fillOf;
        fillOf.setType(RColor::kGlyphGrey);
        GlyphRunFill* run = fillOf.glyphRun();
        run->setRenderer(&renderer);
        std::mt19937 random(uint32_t(c.glyphs));
        for (int32_t i = 0; i < c.glyphs; ++i)
            run->addGlyph(
                glyphAt(1, 4 * int32_t(random() % uint32_t(c.columns)), int32_t(random() % uint32_t(c.rows)),
                    1 + int32_t(random() % uint32_t(c.tallest)), 0xFF808080),
                0);
        fillOf.buildCache(&canvas.raster);
        run->prepare();
        auto list = [&](int32_t row) {
            std::vector<const GlyphDrawItem*> items;
            for (const GlyphRunFill::RowEntry* e = run->rowFrom(row, -1000); e && e->item; ++e)
                items.push_back(e->item);
            return items;
        };
        const int32_t rows = c.rows + c.tallest;
        std::vector<std::vector<const GlyphDrawItem*>> fresh(static_cast<size_t>(rows));
        for (int32_t row = rows - 1; row >= 0; --row)
            fresh[size_t(row)] = list(row);
        int32_t rebuilt = 0;
        size_t longest = 0;
        for (int32_t row = 0; row < rows; ++row) {
            const std::vector<const GlyphDrawItem*> carried = list(row);
            if (run->windowStart() != row)
                continue;
            ++rebuilt;
            longest = std::max(longest, carried.size());
            EXPECT_EQ(carried, fresh[size_t(row)]) << c.name << ", row " << row;
        }
        EXPECT_GT(rebuilt, c.rows / 2) << c.name;
        EXPECT_EQ(longest > 16, c.beyondSixteen) << c.name << ": " << longest;
    }
}

TEST_F(GlyphRuns, GlyphsOnOneRowKeepTheOrderTheyWereAddedIn)
{
    // Few glyphs sort by comparison, many by counting their tops; both keep
    // a row's glyphs with equal edges in the order they came.
    for (int32_t fillers : { 0, 100 }) {
        RColor run;
        run.setType(RColor::kGlyphGrey);
        run.glyphRun()->setRenderer(&renderer);
        for (int32_t i = 0; i < fillers; ++i)
            run.glyphRun()->addGlyph(glyphAt(1, 3 * i, 10 + i % 50, 2, 0xFF808080), 0);
        for (uint16_t code : { 21, 7, 14 }) // bitmaps of one width
            run.glyphRun()->addGlyph(glyphAt(code, 5, 2, 3, 0xFF808080), 0);
        run.buildCache(&canvas.raster);
        run.glyphRun()->prepare();
        std::vector<uint16_t> codes;
        for (const GlyphRunFill::RowEntry* e = run.glyphRun()->rowFrom(3, 0); e && e->item; ++e)
            codes.push_back(e->item->glyphCode);
        EXPECT_EQ(codes, (std::vector<uint16_t> { 21, 7, 14 })) << fillers;
    }
}

TEST_F(GlyphRuns, EqualSettingsShareASlotAndAnAddAfterTakingStartsANewList)
{
    GlyphRunFill* run = fill.glyphRun();
    ASSERT_EQ(run->settingsCount(), 2) << "two default records";
    CSMRecord thin;
    thin.insideCutoff = 0.25f;
    EXPECT_TRUE(run->addSettings(glyphAt(1, 0, 0, 1, 0), thin));
    CSMRecord same = thin;
    EXPECT_TRUE(run->addSettings(glyphAt(2, 0, 0, 1, 0), same));
    same.adjustedOutside = 0.125f; // one field apart
    EXPECT_TRUE(run->addSettings(glyphAt(3, 0, 0, 1, 0), same));
    EXPECT_TRUE(run->addSettings(glyphAt(4, 0, 0, 1, 0), CSMRecord::defaultRecord()));
    EXPECT_EQ(run->settingsCount(), 4);
    EXPECT_EQ(run->glyph(0).settingsIndex, 2);
    EXPECT_EQ(run->glyph(1).settingsIndex, 2);
    EXPECT_EQ(run->glyph(2).settingsIndex, 3);
    EXPECT_EQ(run->glyph(3).settingsIndex, 0);
    EXPECT_FALSE(run->reserve(-1));
    EXPECT_FALSE(run->reserve(53687092));
    EXPECT_TRUE(run->reserve(100));
    take();
    run->addGlyph(glyphAt(5, 0, 0, 1, 0), 0);
    EXPECT_EQ(run->glyphCount(), 1);
    EXPECT_FALSE(run->prepared());
}

// Coverage rows are stored bottom row first: a glyph two rows high whose
// stored first row is full and second empty covers its lower row only.
TEST_F(GlyphRuns, TheFirstStoredRowIsTheGlyphsBottomRow)
{
    const IPixel black = makePixel(0, 0, 0, 255);
    const struct {
        const char* name;
        bool lcd;
    } cases[] = { { "grey", false }, { "lcd", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestGlyphRenderer r; // outlives the fill, which gives its bitmaps back
        TestGlyphRenderer::Shape s
            = c.lcd ? TestGlyphRenderer::lcd({ 0x00FFFFFF, 0 }, 1) : TestGlyphRenderer::grey({ 255, 0 });
        s.width = 1;
        s.height = 2;
        r.shapes[1] = s;
        RColor glyphs;
        glyphs.setType(c.lcd ? RColor::kGlyphLcd : RColor::kGlyphGrey);
        glyphs.glyphRun()->setRenderer(&r);
        glyphs.glyphRun()->addGlyph(glyphAt(1, 1, 2, 2, 0xFFFFFFFF), 0);
        glyphs.buildCache(&canvas.raster);
        glyphs.glyphRun()->prepare();
        EXPECT_EQ(compositeRow(canvas, glyphs, 2, 1, { black })[0], black) << "the top row";
        EXPECT_NE(compositeRow(canvas, glyphs, 3, 1, { black })[0], black) << "the bottom row";
    }
}

TEST_F(GlyphRuns, LcdSkipsRunsAndUsesEachChannelsCoverage)
{
    useLcd();
    // One full pixel, then a value with top byte 3 (4 empty pixels), then a
    // red-only pixel.
    renderer.shapes[1] = TestGlyphRenderer::lcd({ 0x00FFFFFF, 0x03000000, 0x00FF0000 }, 6);
    fill.glyphRun()->addGlyph(glyphAt(1, 2, 0, 1, 0xFFFFFFFF), 0);
    take();
    const IPixel black = makePixel(0, 0, 0, 255);
    const std::vector<IPixel> out = compositeRow(canvas, fill, 0, 0, std::vector<IPixel>(10, black));
    // (255 255) >> 8 = 254 per covered channel.
    EXPECT_EQ(out[2], makePixel(254, 254, 254, 255));
    for (int x : { 3, 4, 5, 6 })
        EXPECT_EQ(out[size_t(x)], black) << x;
    EXPECT_EQ(out[7], makePixel(254, 0, 0, 255));
    EXPECT_EQ(out[8], black);
    // Without gamma: d + ((s - (ca d >> 8)) cov) >> 8 per colour lane; the
    // alpha lane is left alone.
    fill.freeCache();
    renderer.shapes[2] = TestGlyphRenderer::lcd({ 0x00804020 }, 1);
    fill.glyphRun()->addGlyph(glyphAt(2, 0, 0, 1, 0x80404040), 0);
    take();
    const IPixel blended = compositeRow(canvas, fill, 0, 0, { makePixel(100, 100, 100, 200) })[0];
    EXPECT_EQ(blended,
        makePixel(
            100 + ((64 - 50) * 128 >> 8), 100 + ((64 - 50) * 64 >> 8), 100 + ((64 - 50) * 32 >> 8), 200));
}

TEST_F(GlyphRuns, LcdModesWithGammaTakeThePreviousPixelAndCarryIntoTheNext)
{
    useLcd();
    const uint8_t* E = glyphGammaEncode();
    // White over opaque black: a channel of coverage c becomes E[(c 255) >> 8].
    auto shade = [&](uint32_t c) { return uint32_t(E[(c * 255) >> 8]); };
    renderer.shapes[1] = TestGlyphRenderer::lcd({ 0x00C86432, 0x0014283C }, 2); // (200,100,50), (20,40,60)
    struct Case {
        uint8_t mode;
        uint32_t cov[3][3]; // pixels 0, 1 and the carried pixel 2: red, green, blue coverage
    } cases[] = {
        { 0, { { 200, 100, 50 }, { 20, 40, 60 }, { 0, 0, 0 } } },
        { 1, { { 0, 200, 100 }, { 50, 20, 40 }, { 60, 0, 0 } } },
        { 2, { { 0, 0, 200 }, { 100, 50, 20 }, { 40, 60, 0 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        fill.freeCache();
        GlyphDrawItem item = glyphAt(1, 3, 0, 1, 0xFFFFFFFF);
        item.gamma = 1;
        item.lcdMode = c.mode;
        fill.glyphRun()->releaseGlyphs();
        fill.glyphRun()->addGlyph(item, 0);
        take();
        const IPixel black = makePixel(0, 0, 0, 255);
        const std::vector<IPixel> out = compositeRow(canvas, fill, 0, 0, std::vector<IPixel>(8, black));
        EXPECT_EQ(out[2], black) << "left of the glyph";
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(out[size_t(3 + p)],
                makePixel(shade(c.cov[p][0]), shade(c.cov[p][1]), shade(c.cov[p][2]), 255))
                << "pixel " << p;
        EXPECT_EQ(out[6], black);
        // The carried pixel alone, in a span of its own.
        if (c.mode != 0) {
            std::vector<IPixel> tail(1, black);
            canvas.raster.setRow(0);
            fill.compositeSpan(&fill, 5, 6, tail.data());
            EXPECT_EQ(tail[0], out[5]);
        }
    }
}

class GlyphBands : public ::testing::Test {
protected:
    void TearDown() override
    {
        setProcessorCountForTesting(0);
        registerBackgroundJob(1, nullptr);
    }

    // Rows of small glyphs over shapes, a grey and an LCD run, painted with
    // the given job threads; every glyph crosses some band boundary.
    std::vector<uint8_t> paintScene(BackgroundThreadManager* threads, int32_t scale, TestGlyphRenderer& r)
    {
        Canvas canvas(200, 160, scale, kSurface32Premultiplied, threads);
        canvas.raster.setBackground(0x203040, false, nullptr, 0);
        std::mt19937 random(5);
        std::vector<std::unique_ptr<RColor>> solids;
        std::vector<EdgeBuilder> builders(12);
        for (size_t i = 0; i < 8; ++i) {
            solids.push_back(solidFill((i % 2 ? 0x80u : 0xFFu) << 24 | (random() & 0xFFFFFF)));
            solids.back()->buildCache(&canvas.raster);
            auto point = [&] {
                return SPOINT { int32_t(random() % (200 * scale)), int32_t(random() % (160 * scale)) };
            };
            builders[i].polygon({ point(), point(), point() }, solids.back().get(), 2);
            canvas.raster.addShape(builders[i].list(), solids.back().get(), 0, nullptr);
        }
        RColor grey, lcd;
        grey.setType(RColor::kGlyphGrey);
        lcd.setType(RColor::kGlyphLcd);
        grey.glyphRun()->setRenderer(&r);
        lcd.glyphRun()->setRenderer(&r);
        r.shapes[900] = TestGlyphRenderer::lcd({ 0x00FF8040, 0x01000000, 0x00204080, 0x0080FF10 }, 5);
        uint16_t code = 0;
        for (int32_t y = 2; y < 150; y += 9) {
            for (int32_t x = 3; x < 190; x += 11) {
                GlyphDrawItem item = glyphAt(code++ % 899, x, y, 12, 0xFF000000 | (random() & 0xFFFFFF));
                item.gamma = uint8_t(code % 2);
                item.luminanceClass = uint8_t(1 + code % 7);
                grey.glyphRun()->addGlyph(item, 0);
            }
            GlyphDrawItem wide = glyphAt(900, 2 + y % 7, y, 1, 0xC0806040);
            wide.gamma = 1;
            wide.lcdMode = uint8_t(y % 3);
            lcd.glyphRun()->addGlyph(wide, 0);
        }
        glyphs = grey.glyphRun()->glyphCount() + lcd.glyphRun()->glyphCount();
        for (RColor* f : { &grey, &lcd }) {
            f->buildCache(&canvas.raster);
            EdgeBuilder& b = builders[f == &grey ? 10 : 11];
            b.polygon(
                { { 0, 0 }, { 200 * scale, 0 }, { 200 * scale, 160 * scale }, { 0, 160 * scale } }, f, 2);
            canvas.raster.addShape(b.list(), f, 0, nullptr);
        }
        canvas.raster.paint();
        return canvas.bytes();
    }

    // 5000 grey glyphs over one stretch of rows: every band's row list
    // holds them all, more than one temporary block of the band's pool.
    std::vector<uint8_t> paintCrowdedRow(BackgroundThreadManager* threads, TestGlyphRenderer& r)
    {
        Canvas canvas(200, 160, 1, kSurface32Premultiplied, threads);
        canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
        RColor grey;
        grey.setType(RColor::kGlyphGrey);
        grey.glyphRun()->setRenderer(&r);
        for (int32_t i = 0; i < 5000; ++i)
            grey.glyphRun()->addGlyph(
                glyphAt(uint16_t(i % 899), i % 190, 70, 12, 0xFF000000u | uint32_t(i) * 2654435761u >> 8), 0);
        grey.buildCache(&canvas.raster);
        EdgeBuilder b;
        b.polygon({ { 0, 0 }, { 200, 0 }, { 200, 160 }, { 0, 160 } }, &grey, 2);
        canvas.raster.addShape(b.list(), &grey, 0, nullptr);
        canvas.raster.paint();
        return canvas.bytes();
    }

    TemporaryHostRoot root;
    CTGlobals globals;
    int32_t glyphs = 0;
};

TEST_F(GlyphBands, FiveThousandGlyphsOnOneRowPaintTheSameInEveryBand)
{
    setProcessorCountForTesting(1);
    TestGlyphRenderer alone;
    const std::vector<uint8_t> expected = paintCrowdedRow(nullptr, alone);
    for (int workers : { 1, 7 }) {
        SCOPED_TRACE(workers);
        setProcessorCountForTesting(workers);
        BackgroundThreadManager threads(&globals);
        TestGlyphRenderer banded;
        EXPECT_TRUE(paintCrowdedRow(&threads, banded) == expected);
    }
}

TEST_F(GlyphBands, TwoFourAndEightWorkersGiveOneThreadsBytesRenderingEachGlyphOnce)
{
    for (int32_t scale : { 1, 4 }) {
        setProcessorCountForTesting(1);
        TestGlyphRenderer alone;
        const std::vector<uint8_t> expected = paintScene(nullptr, scale, alone);
        EXPECT_EQ(alone.renders.load(), glyphs);
        for (int workers : { 2, 4, 8 }) {
            SCOPED_TRACE(testing::Message() << workers << " workers at scale " << scale);
            setProcessorCountForTesting(workers);
            BackgroundThreadManager threads(&globals);
            ASSERT_EQ(threads.threadCount(), workers);
            TestGlyphRenderer banded;
            const std::vector<uint8_t> bytes = paintScene(&threads, scale, banded);
            EXPECT_TRUE(bytes == expected);
            EXPECT_EQ(banded.renders.load(), glyphs) << "each glyph rendered once";
        }
    }
}

} // namespace
