// text/classic/tests/CachedGlyphsTest.cpp: glyph runs of text-engine lines
// rasterised by the font engine once per position quantum, and the
// contrast tables of GPU-composited text.
#include <gtest/gtest.h>

#include <cstring>

#include "render/software/raster/GlyphRunFill.h"
#include "text/classic/CachedGlyphNode.h"
#include "text/classic/Saffron.h"
#include "text/classic/base/ContrastTables.h"
#include "text/classic/tests/GlyphTestSupport.h"
#include "text/fonts/FontInstance.h"

namespace {

using namespace glyphtest;

// Runs as the text engine hands them: x, y in 1/2048 pixel at an identity
// line matrix, the glyph index, two unread bytes.
std::vector<uint8_t> run(const std::vector<std::pair<int32_t, uint16_t>>& glyphs)
{
    // Each record takes 12 bytes: x at 0, y at 4, the glyph index at 8. Filling with 0xEE first
    // leaves bytes 10 and 11 non-zero, so a reader that took them for part of the glyph index
    // would miss the glyph instead of passing by luck.
    std::vector<uint8_t> bytes(glyphs.size() * 12, 0xEE);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const int32_t y = 0;
        std::memcpy(&bytes[i * 12], &glyphs[i].first, 4);
        std::memcpy(&bytes[i * 12 + 4], &y, 4);
        std::memcpy(&bytes[i * 12 + 8], &glyphs[i].second, 2);
    }
    // The result owns the bytes, and the drawing call takes only a pointer and a count, so the
    // vector has to outlive that call.
    return bytes;
}

// The fixture holds one font, one Saffron and so one bitmap cache per test. Hit, miss and
// reference counts therefore start afresh in each test but add up across the draws within it.
struct CachedGlyphs : ::testing::Test {
    PlayerHost host;
    WrittenFont font { readFile(kDejaVuSans) };
    Saffron saffron;
    uint16_t glyph = 0;
    // 16 in 16.16 fixed point (1048576) on both diagonals and zero elsewhere: a plain size without
    // shear, which the cache accepts.
    const fontengine::GlyphTransform sixteen { 16 << 16, 0, 0, 16 << 16, 0, 0 };

    void SetUp() override
    {
        // The engine is opened before the lookup, which goes through the font's fontInstance. A
        // fatal failure here makes gtest skip the test body, so no test draws with an unopened
        // font.
        ASSERT_TRUE(font.font.openFontEngine());
        fontengine::FontStatus status = 0;
        glyph = uint16_t(fontengine::fontGlyphForChar(&status, font.font.fontInstance, 'e'));
        // Index 0 is the missing-glyph shape by TrueType convention; drawing it would leave the
        // checks on the shape of an 'e' meaningless.
        ASSERT_NE(glyph, 0);
    }
    void draw(CachedGlyphNode& node, const std::vector<uint8_t>& glyphs, uint32_t colour = 0xFF000000)
    {
        // The node has to carry its player before the call: as the orphan node of
        // ShearedGlyphsAreNotCached shows, a node without one gets no items.
        node.saffron = &saffron;
        node.contentPlayer = host.player.get();
        node.contentVersion = 10;
        // The count is in glyphs, not bytes: four glyphs are 48 bytes, and 48 / 12 gives 4.
        Saffron::drawCachedGlyphs(&saffron, &node, &font.font, glyphs.data(), int32_t(glyphs.size() / 12),
            MATRIX::identity(), sixteen, colour, 0);
    }
};

TEST_F(CachedGlyphs, EachPositionQuantumIsRasterisedOnce)
{
    CachedGlyphNode node;
    // 0 and 100/2048 share a quarter pixel; 5 pixels on is the same phase;
    // half a pixel is another.
    draw(node, run({ { 0, glyph }, { 100, glyph }, { 5 * 2048, glyph }, { 1024, glyph } }));
    // Fatal, because the lines below index items up to 3.
    ASSERT_EQ(node.items.size(), 4u);
    GlyphCache* cache = saffron.bitmapCache();
    // A quarter pixel is 512 units. 0 and 100 fall in quantum 0, 10240 is 20 whole quanta and so
    // phase 0 again, and 1024 is phase 2. Four lookups over two phases make two misses and two
    // hits.
    EXPECT_EQ(cache->count(), 2u);
    EXPECT_EQ(cache->misses(), 2u);
    EXPECT_EQ(cache->hits(), 2u);
    EXPECT_EQ(node.items[0].bitmap, node.items[1].bitmap);
    EXPECT_EQ(node.items[0].bitmap, node.items[2].bitmap);
    EXPECT_NE(node.items[0].bitmap, node.items[3].bitmap);
    // The whole pixels of a position go into the item's left edge and not into the key, which is
    // how one bitmap can serve both places.
    EXPECT_EQ(node.items[2].left, node.items[0].left + 5);
    EXPECT_EQ(node.items[0].bitmap->refCount, 4) << "the cache and three queued glyphs";
    const CachedGlyphItem& e = node.items[0];
    EXPECT_EQ(e.right - e.left, e.bitmap->width);
    EXPECT_EQ(e.bottom - e.top, e.bitmap->height);
    EXPECT_LT(e.top, 0) << "an 'e' stands above the baseline, y growing downwards";
    EXPECT_GT(e.bitmap->width, 5);

    // Drawn again in a later frame: every glyph from the cache.
    CachedGlyphNode later;
    // A fresh node finds the bitmaps because the cache belongs to the Saffron and not to the node.
    // The counters run on: the two earlier hits and these two make 4, with no new miss.
    draw(later, run({ { 0, glyph }, { 1024, glyph } }));
    EXPECT_EQ(cache->misses(), 2u);
    EXPECT_EQ(cache->hits(), 4u);
    // Both nodes give their references back before the count is read; until then the queued items
    // would still be counted beside the cache's own reference.
    node.clear();
    later.clear();
    EXPECT_EQ(cache->leastRecent()->value == nullptr, false);
    EXPECT_EQ(static_cast<const CoverageBitmap*>(cache->leastRecent()->value)->refCount, 1);
}

TEST_F(CachedGlyphs, GpuCompositedTextGoesThroughItsColoursTable)
{
    // This node's bitmap holds the coverage before any table is applied, and serves as the input
    // for both colours below.
    CachedGlyphNode plain;
    draw(plain, run({ { 0, glyph } }));
    // Black and white lie at the two ends of the brightness scale, so the two passes go through
    // different tables.
    for (uint32_t colour : { 0xFF000000u, 0xFFFFFFFFu }) {
        CachedGlyphNode gpu;
        gpu.gpuComposited = true;
        draw(gpu, run({ { 0, glyph } }), colour);
        ASSERT_EQ(gpu.items.size(), 1u);
        const CoverageBitmap* a = plain.items[0].bitmap;
        const CoverageBitmap* b = gpu.items[0].bitmap;
        ASSERT_NE(a, b) << "the class is part of the key";
        ASSERT_EQ(a->width, b->width);
        // The table is indexed by the plain coverage, 0 to 255, and gives the coverage the GPU
        // path stores, so the whole mapping can be checked pixel by pixel.
        const uint8_t* table = contrastTable(brightnessClassOf(colour));
        // The tables leave 0 and 255 as they are, so a bitmap of those two values alone would
        // match through whichever table was used. At least one grey pixel is needed for the loop
        // to prove something.
        bool middle = false;
        for (int32_t i = 0; i < a->width * a->height; ++i) {
            EXPECT_EQ(b->pixels[i], table[a->pixels[i]]);
            middle |= a->pixels[i] > 0 && a->pixels[i] < 255;
        }
        EXPECT_TRUE(middle) << "the glyph has grey edges to map";
    }
}

TEST_F(CachedGlyphs, ShearedGlyphsAreNotCached)
{
    CachedGlyphNode node;
    // The two off-diagonal entries, 3 and 2 in 16.16, are what sets this transform apart from the
    // fixture's. The draw helper passes the fixture's, so the node is filled in by hand here.
    const fontengine::GlyphTransform sheared { 16 << 16, 3 << 16, 2 << 16, 16 << 16, 0, 0 };
    node.saffron = &saffron;
    node.contentPlayer = host.player.get();
    // The same glyph twice at the same position would be one miss and one hit if it were cached;
    // two different bitmaps show that each was rasterised for itself.
    const std::vector<uint8_t> glyphs = run({ { 0, glyph }, { 0, glyph } });
    Saffron::drawCachedGlyphs(
        &saffron, &node, &font.font, glyphs.data(), 2, MATRIX::identity(), sheared, 0, 0);
    ASSERT_EQ(node.items.size(), 2u);
    EXPECT_NE(node.items[0].bitmap, node.items[1].bitmap);
    EXPECT_EQ(node.items[0].bitmap->refCount, 1) << "only its glyph holds it";
    EXPECT_EQ(saffron.bitmapCache()->count(), 0u);

    CachedGlyphNode orphan; // no player: nothing is drawn
    Saffron::drawCachedGlyphs(
        &saffron, &orphan, &font.font, glyphs.data(), 2, MATRIX::identity(), sixteen, 0, 0);
    // This call uses the unsheared transform, so the empty list comes from the lack of a player
    // and not from the shear.
    EXPECT_TRUE(orphan.items.empty());
}

// Queued on a glyph run, the cached bitmaps are the run's: a raster that
// lets its bitmaps go (another raster takes the fill) keeps them, since
// nothing could draw them again; the glyphs' end gives them back.
TEST_F(CachedGlyphs, AGlyphRunKeepsQueuedBitmapsUntilItsGlyphsGo)
{
    CachedGlyphNode node;
    draw(node, run({ { 0, glyph }, { 1024, glyph } }), 0x80FF0000);
    ASSERT_EQ(node.items.size(), 2u);
    CoverageBitmap* first = node.items[0].bitmap;
    // A copy, because queueing empties the node's items and the placement is compared afterwards.
    const CachedGlyphItem placed = node.items[0];
    // Taken before the hand-over so that the later checks are relative to it: unchanged while the
    // run holds the glyph, one less when it lets go.
    const int32_t held = first->refCount;
    GlyphRunFill fill;
    fill.setRenderer(&saffron);
    Saffron::queueCachedGlyphs(&node, &fill, 0x80FF0000);
    EXPECT_TRUE(node.items.empty());
    ASSERT_EQ(fill.glyphCount(), 2);
    const GlyphDrawItem& item = fill.glyph(0);
    EXPECT_EQ(item.bitmap, first);
    EXPECT_EQ(item.left, placed.left);
    EXPECT_EQ(item.bitmapTop, placed.top);
    EXPECT_EQ(item.bitmapBottom - item.bitmapTop, first->height);
    // Red 0xFF at alpha 0x80 becomes 255 * 128 / 255 = 128, or 0x80; the alpha stays as it was.
    EXPECT_EQ(item.colour, 0x80800000u) << "premultiplied for the raster";
    EXPECT_EQ(first->refCount, held) << "the reference moved with the glyph";
    fill.releaseBitmaps();
    EXPECT_EQ(fill.glyph(0).bitmap, first);
    EXPECT_EQ(first->refCount, held);
    // Only this call drops the run's reference. The bitmap can still be read on the next line
    // because the cache keeps a reference of its own.
    fill.releaseGlyphs();
    EXPECT_EQ(first->refCount, held - 1);
}

TEST(ContrastTableTest, BrightnessPicksTheClass)
{
    struct Case {
        uint32_t colour;
        int32_t brightnessClass;
    } cases[] = {
        { 0xFF000000, 1 },
        { 0x00540000, 1 }, // S = 252
        { 0x00550000, 2 }, // S = 255
        { 0x00FFA905, 5 }, // S = 1784
        { 0x00FFA906, 6 }, // S = 1785
        { 0x00FFFFFF, 7 },
    };
    // S is 3 * red + 6 * green + blue: 0x54 is 84 and gives 252, while FF A9 05 gives 765 + 1014 +
    // 5 = 1784. The rows sit on both sides of two class limits, 255 and 1785, so a limit off by
    // one fails.
    for (const Case& c : cases)
        EXPECT_EQ(brightnessClassOf(c.colour), c.brightnessClass) << std::hex << c.colour;
}

TEST(ContrastTableTest, TablesRiseThroughTheirTellingValues)
{
    struct Telling {
        int32_t brightnessClass;
        uint8_t at64, at128, at192;
    } telling[] = {
        { 1, 38, 82, 138 },
        { 2, 42, 90, 149 },
        { 3, 59, 120, 183 },
        { 4, 73, 136, 197 },
        { 5, 82, 145, 202 },
        { 6, 92, 154, 207 },
        { 7, 103, 162, 212 },
    };
    // The quarter points pin the shape of each curve: coverage 128 becomes 82 in class 1 and 162
    // in class 7.
    for (const Telling& t : telling) {
        const uint8_t* table = contrastTable(t.brightnessClass);
        EXPECT_EQ(table[64], t.at64);
        EXPECT_EQ(table[128], t.at128);
        EXPECT_EQ(table[192], t.at192);
    }
    for (int32_t c = 1; c <= 7; ++c) {
        const uint8_t* table = contrastTable(c);
        // With both ends fixed, empty pixels stay empty and full ones stay full; only the edges of
        // a glyph change.
        EXPECT_EQ(table[0], 0);
        EXPECT_EQ(table[255], 255);
        for (int i = 1; i < 256; ++i)
            ASSERT_GE(table[i], table[i - 1]) << "class " << c << " at " << i;
        // Class 1 has none before it to compare with. The middle entries rise 82, 90, 120, 136,
        // 145, 154, 162.
        if (c > 1) {
            EXPECT_GT(table[128], contrastTable(c - 1)[128]) << "each class lighter than the one before";
        }
    }
}

} // namespace
