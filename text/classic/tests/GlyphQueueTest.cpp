// text/classic/tests/GlyphQueueTest.cpp: glyphs queued at display-list
// build time (settings, snapping, outlines) and given their bitmaps at
// paint time, once per phase, size, scale, rotation and cutoffs, also
// while several bands paint at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "player/movie/ScriptPlayer.h"
#include "text/classic/GlyphOutlines.h"
#include "text/classic/SSaffronRenderer.h"
#include "text/classic/Saffron.h"
#include "text/classic/tests/GlyphTestSupport.h"

namespace {

using namespace glyphtest;

qmvwriter::FontDefinition squareGlyphFont()
{
    qmvwriter::FontDefinition def;
    def.id = 1;
    def.name = "Square";
    def.glyphs = {
        glyphOf('A',
            { startAt(0, 0), ShapeRecord::lineBy(16000, 0), ShapeRecord::lineBy(0, -16000),
                ShapeRecord::lineBy(-16000, 0), ShapeRecord::lineBy(0, 16000) }),
    };
    return def;
}

// A renderer at one raster pixel per 20 twips, over a version-10 movie.
struct GlyphQueue : ::testing::Test {
    PlayerHost host;
    ScriptPlayer movie { nullptr };
    WrittenFont square { squareGlyphFont(), 75 };
    Saffron saffron;
    MATRIX pixels {};

    void SetUp() override
    {
        movie.setVersion(10);
        // The definition's name sits after its 16-bit id.
        square.font.header = square.body.data() + 2;
        square.font.headerLength = int64_t(square.body.size()) - 2;
        pixels.toFloat();
        pixels.setA(0.05);
        pixels.setD(0.05);
    }
    std::unique_ptr<SSaffronRenderer> renderer(int32_t gridFit, const MATRIX& matrix, int version = 10)
    {
        auto r = std::make_unique<SSaffronRenderer>(&saffron, nullptr, nullptr, matrix);
        r->nodeInfo().player = host.player.get();
        r->nodeInfo().contentMovie = &movie;
        r->nodeInfo().contentVersion = version;
        r->setup(&saffron, nullptr, nullptr, matrix);
        r->settings.gridFitType = gridFit;
        r->beginNode(false, false);
        return r;
    }
};

TEST_F(GlyphQueue, PositionsSnapByGridFit)
{
    struct Case {
        const char* what;
        int32_t gridFit;
        float x, y; // expected origin, y negated
    } cases[] = {
        // 206 twips is 10.30 pixels: lrintf(8 x 10.30 + 4) / 8 = 10.75.
        { "pixel fitting", 1, 10.75f, -6.0f },
        { "subpixel fitting", 2, 10.5f, -6.0f },
        { "none: half pixels", 0, 10.5f, -5.5f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = renderer(c.gridFit, pixels);
        ASSERT_TRUE(r->addGlyph(&square.font, 'A', 0xFF000000, 240, SPOINT { 206, 113 }));
        const GlyphDrawItem& item = r->renderNode()->items.at(0);
        EXPECT_FLOAT_EQ(item.originX, c.x);
        EXPECT_FLOAT_EQ(item.originY, c.y);
        EXPECT_EQ(item.quarterPixels, 48) << "240 twips are 12 pixels";
        EXPECT_EQ(item.gridFit, c.gridFit);
        EXPECT_LT(item.top, item.bottom);
    }
}

TEST_F(GlyphQueue, NearlyUnrotatedIsUnrotatedOnlyWhenFitting)
{
    MATRIX tilted {};
    tilted.toFloat();
    tilted.setA(0.05 * std::cos(0.0005));
    tilted.setB(-0.05 * std::sin(0.0005));
    tilted.setC(0.05 * std::sin(0.0005));
    tilted.setD(0.05 * std::cos(0.0005));
    auto fitted = renderer(1, tilted);
    ASSERT_TRUE(fitted->addGlyph(&square.font, 'A', 0xFF000000, 240, SPOINT { 206, 113 }));
    EXPECT_EQ(fitted->renderNode()->items[0].rotation, 0.0f);
    auto free = renderer(0, tilted);
    ASSERT_TRUE(free->addGlyph(&square.font, 'A', 0xFF000000, 240, SPOINT { 206, 113 }));
    EXPECT_NE(free->renderNode()->items[0].rotation, 0.0f);
}

TEST_F(GlyphQueue, GridFitOfPaintTime)
{
    struct Case {
        int32_t gridFit;
        float rotation;
        int version;
        uint16_t code;
        int32_t expected;
    } cases[] = {
        { 1, 0, 9, 0x65E5, 1 }, // Han, version 9
        { 1, 0, 10, 0x65E5, 3 }, // Han, version 10: stems aligned
        { 1, 0, 10, 0x3042, 3 }, // Hiragana
        { 1, 0, 10, 'A', 1 }, { 2, 0, 10, 0x65E5, 2 }, // subpixel never aligns stems
        { 1, 0.5f, 10, 0x65E5, 0 }, // rotated: no fitting
    };
    for (const Case& c : cases)
        EXPECT_EQ(paintGridFit(c.gridFit, c.rotation, c.version, c.code), c.expected)
            << c.gridFit << " " << c.version << " " << c.code;
    // Kind-91 outlines: a quarter turn at pixel fitting is fetched at the
    // rendered size along x, 45 degrees at the design size.
    EXPECT_EQ(glyphHintSize(1, 48, 1.5708f, 2.0f, 1.0f), 24.0);
    EXPECT_EQ(glyphHintSize(1, 48, 0.7854f, 2.0f, 1.0f), 1024.0);
}

TEST_F(GlyphQueue, SameGlyphRendersOncePerPhase)
{
    auto r = renderer(0, pixels);
    // Two glyphs 10 pixels apart share a phase; 0.5 pixel on is another.
    for (int32_t x : { 200, 400, 210 })
        ASSERT_TRUE(r->addGlyph(&square.font, 'A', 0xFF000000, 240, SPOINT { x, 100 }));
    GlyphRenderNode* node = r->renderNode();
    ASSERT_EQ(node->items.size(), 3u);
    ASSERT_EQ(node->settings.size(), 1u) << "one record shared by all";
    for (GlyphDrawItem& item : node->items)
        Saffron::addQueuedGlyphBitmap(&saffron, node, &item);
    GlyphCache* cache = saffron.bitmapCache();
    EXPECT_EQ(cache->count(), 2u);
    EXPECT_EQ(node->items[0].bitmap, node->items[1].bitmap);
    EXPECT_NE(node->items[0].bitmap, node->items[2].bitmap);
    ASSERT_TRUE(node->items[0].bitmap);
    EXPECT_EQ(node->items[0].bitmap->refCount, 3) << "the cache and two items";
    EXPECT_EQ(node->items[1].left - node->items[0].left, 10);
    // Rendered coverage: the square is inked.
    const CoverageBitmap* b = node->items[0].bitmap;
    int inked = 0;
    for (int i = 0; i < b->width * b->height; ++i)
        inked += b->pixels[i] == 255;
    EXPECT_GT(inked, 50);
    // A new frame within 30 seconds finds the same bitmap.
    saffron.now = 29000;
    GlyphDrawItem again = node->items[0];
    again.bitmap = nullptr;
    Saffron::addQueuedGlyphBitmap(&saffron, node, &again);
    EXPECT_EQ(again.bitmap, node->items[0].bitmap);
    CoverageBitmap::release(again.bitmap);
    EXPECT_EQ(cache->count(), 2u);
}

// Bands painting on several threads while the frame step purges: every
// lookup, reference and insertion is under the glyph lock, so a bitmap
// being taken is never freed under a painter (the sanitizer watches).
TEST_F(GlyphQueue, ConcurrentBandsAndPurges)
{
    auto r = renderer(0, pixels);
    for (int32_t i = 0; i < 40; ++i)
        ASSERT_TRUE(r->addGlyph(&square.font, 'A', 0xFF000000, 240, SPOINT { 200 + i, 100 }));
    GlyphRenderNode* node = r->renderNode();
    std::atomic<bool> painting { true };
    std::thread purger([&] {
        while (painting.load())
            Saffron::purgeCaches(&saffron, UINT32_MAX);
    });
    std::vector<std::thread> bands;
    for (int t = 0; t < 3; ++t) {
        bands.emplace_back([&, t] {
            for (int round = 0; round < 60; ++round) {
                std::vector<GlyphDrawItem> mine(
                    node->items.begin() + t * 10, node->items.begin() + t * 10 + 10);
                for (GlyphDrawItem& item : mine)
                    Saffron::addQueuedGlyphBitmap(&saffron, node, &item);
                for (GlyphDrawItem& item : mine) {
                    EXPECT_TRUE(item.bitmap && item.bitmap->refCount >= 1);
                    std::lock_guard<std::recursive_mutex> hold(saffron.glyphLock());
                    CoverageBitmap::release(item.bitmap);
                }
            }
        });
    }
    for (std::thread& band : bands)
        band.join();
    painting = false;
    purger.join();
}

// Bands of one frame painted on 1, 2 and 4 threads give every glyph the
// same bytes wherever it lands.
TEST_F(GlyphQueue, SameBytesOnAnyNumberOfThreads)
{
    auto r = renderer(0, pixels);
    for (int32_t i = 0; i < 32; ++i)
        ASSERT_TRUE(r->addGlyph(
            &square.font, 'A', 0xFF000000, 200 + 10 * (i % 4), SPOINT { 200 + 7 * i, 100 + 3 * i }));
    GlyphRenderNode* node = r->renderNode();
    auto paint = [&](int threads) {
        Saffron fresh;
        std::vector<GlyphDrawItem> items = node->items;
        std::vector<std::thread> bands;
        for (int t = 0; t < threads; ++t)
            bands.emplace_back([&, t] {
                for (size_t i = size_t(t); i < items.size(); i += size_t(threads))
                    Saffron::addQueuedGlyphBitmap(&fresh, node, &items[i]);
            });
        for (std::thread& band : bands)
            band.join();
        std::vector<uint8_t> bytes;
        for (GlyphDrawItem& item : items) {
            EXPECT_TRUE(item.bitmap);
            if (!item.bitmap)
                continue;
            for (int32_t v : { item.left, item.right, item.bitmapTop, item.bitmapBottom })
                bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
            bytes.insert(bytes.end(), item.bitmap->pixels,
                item.bitmap->pixels + size_t(item.bitmap->width) * item.bitmap->height);
            CoverageBitmap::release(item.bitmap);
        }
        return bytes;
    };
    const std::vector<uint8_t> one = paint(1);
    EXPECT_FALSE(one.empty());
    EXPECT_EQ(paint(2), one);
    EXPECT_EQ(paint(4), one);
}

TEST_F(GlyphQueue, LeftOutGlyphs)
{
    auto r = renderer(1, pixels);
    EXPECT_FALSE(r->addGlyph(&square.font, 'Z', 0xFF000000, 240, SPOINT { 0, 0 })) << "no such code";
    EXPECT_TRUE(r->renderNode()->items.empty());
    // Placement only: the outline is cached, nothing is queued.
    EXPECT_TRUE(
        r->addGlyph(&square.font, 'A', 0xFF000000, 240, SPOINT { 0, 0 }, SSaffronRenderer::kPlaceOnly));
    EXPECT_TRUE(r->renderNode()->items.empty());
    EXPECT_EQ(saffron.outlineCache()->count(), 1u);
    // No movie: nothing drawn.
    auto orphan = renderer(1, pixels);
    orphan->nodeInfo().contentMovie = nullptr;
    EXPECT_FALSE(orphan->addGlyph(&square.font, 'A', 0xFF000000, 240, SPOINT { 0, 0 }));
    // A glyph beyond 1023 pixels gets no bitmap.
    MATRIX huge {};
    huge.toFloat();
    huge.setA(5);
    huge.setD(5);
    auto big = renderer(0, huge);
    ASSERT_TRUE(big->addGlyph(&square.font, 'A', 0xFF000000, 240, SPOINT { 0, 0 }));
    Saffron::addQueuedGlyphBitmap(&saffron, big->renderNode(), &big->renderNode()->items[0]);
    EXPECT_EQ(big->renderNode()->items[0].bitmap, nullptr);
}

} // namespace
