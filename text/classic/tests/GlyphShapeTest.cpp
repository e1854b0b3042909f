// text/classic/tests/GlyphShapeTest.cpp: glyph shapes from embedded shape
// records and from the font engine, and the fonts' identities.
#include <gtest/gtest.h>

#include "text/classic/GlyphCache.h"
#include "text/classic/Saffron.h"
#include "text/classic/tests/GlyphTestSupport.h"
#include "text/fonts/FontInstance.h"

namespace {

using namespace glyphtest;

// 'A', a triangle, and 'B', a square, in twips of the 20,480-unit em.
qmvwriter::FontDefinition twoGlyphFont(uint16_t id, const char* name)
{
    // Records are steps from the current point with y pointing down; a curve gives its control
    // point first and then its end relative to that control. The curve of 'B' starts at (10000,
    // 0), so its control is (12000, -5000) and its end (10000, -10000). Both outlines return to
    // their start.
    qmvwriter::FontDefinition def;
    def.id = id;
    def.name = name;
    def.glyphs = {
        glyphOf('A',
            { startAt(2000, 0), ShapeRecord::lineBy(8000, -16000), ShapeRecord::lineBy(8000, 16000),
                ShapeRecord::lineBy(-16000, 0) }),
        glyphOf('B',
            { startAt(0, 0), ShapeRecord::lineBy(10000, 0), ShapeRecord::curveBy(2000, -5000, -2000, -5000),
                ShapeRecord::lineBy(-10000, 0), ShapeRecord::lineBy(0, 10000) }),
    };
    return def;
}

TEST(GlyphShapeTest, ShapeRecordsBecomeSegmentsInA1024UnitEm)
{
    PlayerHost host;
    // Kind 75 has 20 units to each unit of the 1024 em, so the start at 2000 becomes 100 and the
    // apex at (10000, -16000) becomes (500, 800). The four segments are one move and three lines.
    WrittenFont font3(twoGlyphFont(1, "Three"), 75);
    GlyphShapeBuilder a(&font3.font, 'A');
    ASSERT_TRUE(a.fromShapeRecords(host.player.get()));
    const GlyphShape* shape = a.shape();
    ASSERT_EQ(shape->segmentCount, 4) << "the return to the start adds no move";
    EXPECT_EQ(shape->contourCount, 1);
    EXPECT_EQ(shape->segments[0].type, ShapeSegment::kMove);
    EXPECT_FLOAT_EQ(shape->segments[0].x, 100);
    EXPECT_FLOAT_EQ(shape->segments[1].x, 500);
    EXPECT_FLOAT_EQ(shape->segments[1].y, 800) << "y turned upwards";
    EXPECT_FLOAT_EQ(shape->bounds[0], 100);
    EXPECT_FLOAT_EQ(shape->bounds[3], 800);
    EXPECT_FLOAT_EQ(shape->unitsPerEm, 1024);

    // Kind 48 skips the division by 20, but y is still turned: the control at -5000 comes out as
    // 5000.
    WrittenFont font2(twoGlyphFont(1, "Two"), 48);
    GlyphShapeBuilder b(&font2.font, 'B');
    ASSERT_TRUE(b.fromShapeRecords(host.player.get()));
    ASSERT_EQ(b.shape()->segmentCount, 5);
    EXPECT_EQ(b.shape()->segments[2].type, ShapeSegment::kQuadratic);
    EXPECT_FLOAT_EQ(b.shape()->segments[2].cx, 12000) << "tag 48 keeps its units";
    EXPECT_FLOAT_EQ(b.shape()->segments[2].cy, 5000);
    EXPECT_FLOAT_EQ(b.shape()->segments[2].y, 10000);
    EXPECT_FALSE(host.player->abortFlag());
}

TEST(GlyphShapeTest, MissingGlyphsDrawNothingAndBrokenDataAborts)
{
    PlayerHost host;
    WrittenFont font(twoGlyphFont(1, "F"), 75);
    // The return value alone does not tell an absent glyph from damaged data, as both give false;
    // only the player's abort flag separates them.
    GlyphShapeBuilder missing(&font.font, 'Z');
    EXPECT_FALSE(missing.fromShapeRecords(host.player.get()));
    EXPECT_FALSE(host.player->abortFlag()) << "an absent code is no fault of the data";

    qmvwriter::FontDefinition dot;
    dot.glyphs = { glyphOf('.', { startAt(0, 0) }) };
    WrittenFont oneSegment(dot, 75);
    GlyphShapeBuilder single(&oneSegment.font, '.');
    EXPECT_FALSE(single.fromShapeRecords(host.player.get())) << "one segment draws nothing";
    EXPECT_FALSE(host.player->abortFlag());

    // Glyph offset 5, code table at 4 holding 'A', then a shape that ends
    // after its style widths.
    const uint8_t truncated[] = { 5, 0, 4, 0, 'A', 0x10 };
    // This font is set up by hand and points into the local array, which must outlive each use of
    // it.
    GlyphFont cut;
    cut.kind = 75;
    cut.glyphCount = 1;
    cut.data = truncated;
    cut.length = sizeof truncated;
    GlyphShapeBuilder broken(&cut, 'A');
    EXPECT_FALSE(broken.fromShapeRecords(host.player.get()));
    EXPECT_TRUE(host.player->abortFlag());

    // The flag stays set until it is cleared, so without this the next check would pass on the
    // earlier abort.
    host.player->setAbortFlag(false);
    const uint8_t outside[] = { 5, 0, 40, 0, 'A', 0x10 }; // code table past the data
    // The length is left alone because both arrays are six bytes long; offset 40 therefore lies
    // well outside.
    cut.data = outside;
    EXPECT_FALSE(GlyphShapeBuilder(&cut, 'A').fromShapeRecords(host.player.get()));
    EXPECT_TRUE(host.player->abortFlag());
    host.player->setAbortFlag(false);
    // Zero stands for no identity: damaged data gives it together with an abort, while the fonts
    // of the next test must give something else.
    EXPECT_EQ(fontDefinitionHash(&cut, host.player.get()), 0u);
    EXPECT_TRUE(host.player->abortFlag());
}

TEST(FontIdentityTest, TheSameShapesShareOneIdentityAndItsCacheEntries)
{
    PlayerHost host;
    WrittenFont first(twoGlyphFont(1, "First"), 75);
    // Only the id and the name differ from the first font, so an equal hash shows that neither is
    // part of the identity.
    WrittenFont second(twoGlyphFont(9, "Second movie's"), 75);
    qmvwriter::FontDefinition other = twoGlyphFont(1, "First");
    // One edge of 'B' is changed and 'A' is left as it was, yet the identity must change, because
    // it covers the whole font and not single glyphs.
    other.glyphs[1].outline.back() = ShapeRecord::lineBy(0, 9000);
    WrittenFont third(other, 75);
    const uint32_t identity = fontDefinitionHash(&first.font, host.player.get());
    EXPECT_NE(identity, 0u);
    EXPECT_EQ(first.font.identity, identity) << "kept with the definition";
    EXPECT_EQ(fontDefinitionHash(&second.font, host.player.get()), identity);
    EXPECT_NE(fontDefinitionHash(&third.font, host.player.get()), identity);

    // The second movie finds the first one's outline.
    Saffron saffron;
    GlyphShapeBuilder builder(&first.font, 'A');
    ASSERT_TRUE(builder.fromShapeRecords(host.player.get()));
    // An outline is keyed by font identity, character code and size in 16.16 fixed point, here the
    // design size of 1024.
    const uint32_t key[3] = { identity, 'A', uint32_t(1024 * 65536) };
    bool found = false;
    GlyphCache::Position position = nullptr;
    // The lookup misses but yields the position that the insertion needs, so the two calls belong
    // together with no other change to the cache between them.
    GlyphCache::lookup(saffron.outlineCache(), key, true, &found, 0, &position);
    ASSERT_EQ(GlyphCache::insert(
                  saffron.outlineCache(), position, key, DistanceOutline::fromShape(builder.shape()), 0),
        0);
    // The identity is read straight from the second font, which works because the hash call above
    // stored it there.
    const uint32_t again[3] = { second.font.identity, 'A', uint32_t(1024 * 65536) };
    GlyphCache::lookup(saffron.outlineCache(), again, true, &found, 0);
    EXPECT_TRUE(found);
    // One entry is held: its own size, 80 bytes for the outline and 20 for each of the four
    // segments of 'A'.
    EXPECT_EQ(saffron.outlineCache()->usedBytes(), saffron.outlineCache()->entrySize() + 80 + 20 * 4);
}

TEST(FontIdentityTest, HashTailsAndLengthsDiffer)
{
    const uint8_t bytes[] = { 1, 2, 3, 4, 5, 6, 7 };
    std::vector<uint32_t> seen;
    // Lengths 0 to 7 cover tails of 0 to 3 bytes, both without and with a whole group of four
    // before them.
    for (uint32_t n = 0; n <= 7; ++n)
        seen.push_back(superFastHash(bytes, n));
    // std::unique drops only neighbouring duplicates, so the hashes must be sorted for it to find
    // them all.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "each tail length hashes apart";
    // These bytes are negative when read as signed char, and a length of 3 sends them through the
    // tail.
    const uint8_t high[] = { 0xFF, 0x80, 0x90 };
    EXPECT_NE(superFastHash(high, 3), superFastHash(bytes, 3));
}

TEST(GlyphShapeTest, KindNinetyOneShapesComeFromTheFontEngine)
{
    std::vector<uint8_t> file = readFile(kDejaVuSans);
    ASSERT_FALSE(file.empty()) << kDejaVuSans;
    WrittenFont font(file);
    ASSERT_EQ(font.font.kind, 91);
    ASSERT_TRUE(font.font.openFontEngine());
    fontengine::FontStatus status = 0;
    const auto glyph = uint16_t(fontengine::fontGlyphForChar(&status, font.font.fontInstance, 'H'));
    ASSERT_NE(glyph, 0);

    // Unfitted text takes its outline at 1024 whatever its size, so one
    // outline (one cache key) serves every size.
    for (int32_t quarterPixels : { 40, 64, 400 })
        EXPECT_EQ(glyphHintSize(0, quarterPixels, 0, 1, 1), 1024.0);
    // 64 quarter pixels are 16 pixels, and an upright glyph takes the y scale: 16 x 1.5 = 24. A
    // quarter turn gives 16 x 2 = 32, and at 0.3 radians, neither upright nor a quarter turn,
    // fitting is given up for the design size.
    EXPECT_EQ(glyphHintSize(1, 64, 0, 1, 1.5f), 24.0) << "fitted: the pixel size";
    EXPECT_EQ(glyphHintSize(2, 64, 1.5708f, 2, 1), 32.0) << "a quarter turn takes the x scale";
    EXPECT_EQ(glyphHintSize(1, 64, 0.3f, 1, 1), 1024.0);

    GlyphShapeBuilder first(&font.font, glyph);
    GlyphShapeBuilder second(&font.font, glyph);
    ASSERT_TRUE(first.fromFontEngine(1024));
    ASSERT_TRUE(second.fromFontEngine(1024));
    const GlyphShape* a = first.shape();
    ASSERT_EQ(a->segmentCount, second.shape()->segmentCount);
    // The coordinates are compared exactly: a cached outline stands in for any later build of the
    // same glyph, so two builds may not differ at all.
    for (int32_t i = 0; i < a->segmentCount; ++i) {
        EXPECT_EQ(a->segments[i].x, second.shape()->segments[i].x);
        EXPECT_EQ(a->segments[i].y, second.shape()->segments[i].y);
    }
    EXPECT_EQ(a->contourCount, 1);
    EXPECT_EQ(a->segments[0].type, ShapeSegment::kMove);
    // 'H' stands on the baseline, y up, about three quarters of the em tall.
    EXPECT_NEAR(a->bounds[1], 0, 1);
    EXPECT_NEAR(a->bounds[3], 746, 10);
    // A hinted outline at 16 pixels per em is another shape.
    GlyphShapeBuilder hinted(&font.font, glyph);
    // The size passed to the engine changes the shape itself, so outlines built at different sizes
    // may not share a cache entry.
    ASSERT_TRUE(hinted.fromFontEngine(16));
    EXPECT_NE(hinted.shape()->bounds[3], a->bounds[3]);
    // For kind 91 the identity is the hash of the whole font file, and it is taken here without a
    // player.
    const uint32_t identity = fontDefinitionHash(&font.font, nullptr);
    EXPECT_EQ(identity, superFastHash(file.data(), uint32_t(file.size())));
}

} // namespace
