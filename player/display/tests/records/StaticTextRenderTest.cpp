// player/display/tests/records/StaticTextRenderTest.cpp: static text of a
// writer movie drawn as glyph outlines into a surface: the glyph beside
// cairo filling the same outline, selection highlights under their glyph,
// glyphs the font lacks, corrupt bit counts, the choice of outlines inside
// masks, and glyph edges kept between draws.
#include "player/display/GlyphEdgeCache.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/tests/records/CairoReference.h"
#include "player/display/tests/records/FrameFixture.h"
#include "player/movie/tests/TimelineSupport.h"
#include "tools/movie/MediaTags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace {

using cairoreference::QuadOutline;
using qmvwriter::ShapeRecord;
using qmvwriter::TagStream;

constexpr uint32_t kBackground = 0x336699;
constexpr uint32_t kPurple = 0xFF8822CC;
constexpr uint32_t kYellow = 0xFFFFEE00;
constexpr uint16_t kFontId = 1;
constexpr uint16_t kTextId = 2;
// DefineFont3 units at text height 2048 twips: a tenth of a twip each.
constexpr int32_t kTextHeight = 2048;
constexpr int32_t kPenX = 200;
constexpr int32_t kPenY = 1000;

// The glyph in twips once placed at the pen: a straight bottom and side,
// and a curve over the top.
const QuadOutline kGlyph { kPenX, kPenY,
    { { kPenX + 300, kPenY, kPenX + 600, kPenY }, { kPenX + 600, kPenY - 600, kPenX, kPenY - 600 },
        { kPenX, kPenY - 300, kPenX, kPenY } } };

qmvwriter::FontDefinition blobFont()
{
    qmvwriter::Glyph g;
    g.code = 'A';
    g.advance = 8000;
    g.bounds = { 0, 6000, -6000, 0 };
    ShapeRecord start = ShapeRecord::moveTo(0, 0);
    start.fill1 = 1;
    g.outline = { start, ShapeRecord::lineBy(6000, 0), ShapeRecord::curveBy(0, -6000, -6000, 0),
        ShapeRecord::lineBy(0, 6000) };
    qmvwriter::FontDefinition font;
    font.id = kFontId;
    font.name = "Blob";
    font.glyphs = { g };
    font.ascent = 8000;
    font.descent = 1000;
    return font;
}

qmvwriter::TextDefinition textOf(std::vector<uint32_t> glyphs)
{
    qmvwriter::TextRun run;
    run.fontId = kFontId;
    run.height = kTextHeight;
    run.color = qmvwriter::Rgba { 0x88, 0x22, 0xCC, 0xFF };
    run.x = kPenX;
    run.y = kPenY;
    for (uint32_t g : glyphs)
        run.glyphs.push_back({ g, 800 });
    qmvwriter::TextDefinition text;
    text.id = kTextId;
    text.bounds = { 0, 1900, 0, 1280 };
    text.runs = { run };
    return text;
}

class StaticTextRenderTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        setRasterScale(4);
        list->setBackgroundColor(kBackground, -1);
    }
    void TearDown() override
    {
        if (m_node)
            m_node->freeEdges();
        m_movie.reset();
        FrameFixture::TearDown();
    }
    // The movie's text placed straight under the stage's top.
    SObject* showText(const TagStream& definitions)
    {
        m_node = showMovieCharacter(m_movie, definitions, kTextId);
        return m_node;
    }
    SObject* showGlyphs(std::vector<uint32_t> glyphs)
    {
        TagStream tags;
        qmvwriter::appendDefineFont3(tags, blobFont());
        qmvwriter::appendDefineText(tags, textOf(std::move(glyphs)));
        return showText(tags);
    }
    // The glyph as cairo fills it over the background.
    static std::vector<uint32_t> cairoGlyph()
    {
        return cairoreference::filledOutline(kGlyph, kWidth, kHeight, 0x336699, 0x8822CC);
    }
    void expectGlyphLikeCairo()
    {
        const std::vector<uint32_t> reference = cairoGlyph();
        const cairoreference::ChannelDistance distance = cairoreference::channelDistance(
            kPenX / 20 - 1, (kPenX + 600) / 20 + 1, (kPenY - 600) / 20 - 1, kPenY / 20 + 1,
            [this](int32_t x, int32_t y) { return pixel(x, y); },
            [&](int32_t x, int32_t y) { return reference[size_t(y * kWidth + x)]; });
        EXPECT_LE(distance.worst, 40);
        EXPECT_LT(distance.mean, 1.0);
    }

    std::unique_ptr<ScriptPlayer> m_movie;
    SObject* m_node = nullptr;
};

TEST_F(StaticTextRenderTest, AGlyphAgreesWithCairoFillingItsOutline)
{
    showGlyphs({ 0 });
    list->render();
    EXPECT_FALSE(player()->abortFlag());
    EXPECT_EQ(pixel(20, 45), kPurple);
    EXPECT_EQ(pixel(45, 45), 0xFF000000 | kBackground);
    expectGlyphLikeCairo();
}

// Glyph 1 of a one-glyph font is skipped without moving the pen: glyph 0
// after it lands where it would alone.
TEST_F(StaticTextRenderTest, AGlyphTheFontLacksTakesNoRoom)
{
    showGlyphs({ 1, 0 });
    list->render();
    EXPECT_FALSE(player()->abortFlag());
    expectGlyphLikeCairo();
    EXPECT_EQ(pixel(60, 45), 0xFF000000 | kBackground);
}

// The highlight is the glyph's box (advance by ascent and descent) grown
// by 32 twips, drawn under the glyph.
TEST_F(StaticTextRenderTest, ASelectedGlyphHasAHighlightUnderIt)
{
    SObject* text = showGlyphs({ 0 });
    SObject::setTextSelectColor(text, 1, kYellow);
    SObject::setTextSelected(text, 1, 0, 0, 1);
    list->render();
    // The box spans x 200..1000 and y 200..1100 twips.
    EXPECT_EQ(pixel(20, 45), kPurple);
    EXPECT_EQ(pixel(45, 15), kYellow);
    // Inside the 32-twip margin right of the box, and past it.
    EXPECT_EQ(pixel(50, 30), kYellow);
    EXPECT_EQ(pixel(52, 30), 0xFF000000 | kBackground);
    // Above: the box's top at 200 twips less 32 (row 8 is 160..180).
    EXPECT_EQ(pixel(30, 9), kYellow);
    EXPECT_EQ(pixel(30, 7), 0xFF000000 | kBackground);
    // Left: the margin from 168 twips, the glyph from 200.
    EXPECT_EQ(pixel(9, 30), kYellow);
    EXPECT_EQ(pixel(7, 30), 0xFF000000 | kBackground);
}

TEST_F(StaticTextRenderTest, GlyphBitsAbove32AbortThePlayer)
{
    TagStream tags;
    qmvwriter::appendDefineFont3(tags, blobFont());
    // Id, an empty rectangle, an identity matrix, 33 glyph bits, 8 advance
    // bits, no records.
    const uint8_t body[] = { uint8_t(kTextId), 0, 0, 0, 33, 8, 0 };
    tags.appendRaw(11, body);
    showText(tags);
    EXPECT_FALSE(player()->abortFlag());
    list->render();
    EXPECT_TRUE(player()->abortFlag());
}

TEST_F(StaticTextRenderTest, TextInsideAMaskIsDrawnAsOutlines)
{
    TagStream tags;
    qmvwriter::appendDefineFont3(tags, blobFont());
    qmvwriter::appendDefineText(tags, textOf({ 0 }));
    // Advanced anti-aliasing asked for.
    const uint8_t settings[] = { 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    qmvwriter::appendCSMTextSettings(tags, kTextId, settings);
    SObject* text = showText(tags);
    const MATRIX identity;
    EXPECT_TRUE(text->staticTextUsesGlyphRenderer(identity, 4));
    EXPECT_FALSE(text->staticTextUsesGlyphRenderer(identity, 8));
    text->setFlag(SObject::kMask, true);
    EXPECT_FALSE(text->staticTextUsesGlyphRenderer(identity, 4));
    text->setFlag(SObject::kMask, false);
    top->setFlag(SObject::kMask, true);
    EXPECT_FALSE(text->staticTextUsesGlyphRenderer(identity, 4));
    top->setFlag(SObject::kMask, false);
}

// A static text placed as a clipping layer shows the siblings it clips
// only inside its glyphs, and is not drawn itself.
TEST_F(StaticTextRenderTest, AClippingLayerOfTextClipsItsSiblingsToTheGlyphs)
{
    SObject* text = showGlyphs({ 0 });
    text->setClipDepth(3);
    place(rectangle(0, kWidth * 20, 0, kHeight * 20, kYellow), 2, SRECT { 0, kWidth * 20, 0, kHeight * 20 });
    list->render();
    EXPECT_FALSE(player()->abortFlag());
    EXPECT_EQ(pixel(20, 45), kYellow) << "inside the glyph";
    EXPECT_EQ(pixel(45, 45), 0xFF000000 | kBackground) << "beside it";
    EXPECT_EQ(pixel(5, 5), 0xFF000000 | kBackground);
}

// A node's edges in chain order, each fill told by its place in the node's
// colour list (fills are made afresh with every build).
std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int, int, int, int, int, int>>
edgeRows(const SObject* node)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    const auto colourIndex = [&](const RColor* fill) {
        int index = 0;
        for (RColor* c = node->colors; c; ++index) {
            if (c == fill)
                return index;
            ColorFields fields;
            hooks->readColor(c, &fields);
            c = fields.next;
        }
        return fill ? -2 : -1;
    };
    std::vector<
        std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int, int, int, int, int, int>>
        rows;
    for (REdge* edge = node->edges; edge;) {
        EdgeFields f;
        REdge* next = nullptr;
        hooks->readEdge(edge, &f, &next);
        rows.emplace_back(f.x1, f.y1, f.cx, f.cy, f.x2, f.y2, f.isLine, f.fillMode, f.direction, f.layer,
            colourIndex(f.fill0), colourIndex(f.fill1));
        edge = next;
    }
    return rows;
}

// Glyphs drawn again from their kept edges give the very edges and pixels
// that decoding their outlines gives; a move reuses them, a new size or
// turn decodes again, and unloading the font's movie lets them go.
TEST_F(StaticTextRenderTest, KeptGlyphEdgesAreTheDecodedOnes)
{
    const int64_t entriesBefore = glyphEdgeCacheStats().entries;
    // The same glyph three times: one decoding serves all three.
    SObject* text = showGlyphs({ 0, 0, 0 });
    const double turn = std::acos(-1.0) / 7;
    struct Placement {
        const char* what;
        double a, b, c, d;
        int32_t tx, ty;
        bool reused;
    } const placements[] = {
        { "as placed", 1, 0, 0, 1, 0, 0, false },
        { "moved by odd twips", 1, 0, 0, 1, 7, -13, true },
        { "moved back by a pixel and a twip", 1, 0, 0, 1, -21, 21, true },
        // Three times as tall: the curve is split to the raster's spans.
        { "scaled", 3, 0, 0, 3, -900, -2000, false },
        { "scaled and moved", 3, 0, 0, 3, -611, -1777, true },
        // Turned, the curve's top is no longer monotonic.
        { "turned", std::cos(turn), std::sin(turn), -std::sin(turn), std::cos(turn), 300, -200, false },
        { "turned and moved", std::cos(turn), std::sin(turn), -std::sin(turn), std::cos(turn), 251, -149,
            true },
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.what);
        text->matrix.set(p.tx, p.ty, p.a, p.b, p.c, p.d);
        const auto draw = [&](bool kept) {
            setGlyphEdgeCacheEnabled(kept);
            text->freeEdges();
            text->invalidate();
            list->invalidateAll();
            list->render();
            return std::make_pair(edgeRows(text), bytes());
        };
        const auto decoded = draw(false);
        const GlyphEdgeCacheStats before = glyphEdgeCacheStats();
        const auto kept = draw(true);
        const GlyphEdgeCacheStats after = glyphEdgeCacheStats();
        EXPECT_FALSE(decoded.first.empty());
        EXPECT_EQ(kept.first, decoded.first);
        EXPECT_TRUE(kept.second == decoded.second);
        EXPECT_EQ(after.misses - before.misses, p.reused ? 0 : 1);
        EXPECT_EQ(after.hits - before.hits, p.reused ? 3 : 2);
    }
    EXPECT_EQ(glyphEdgeCacheStats().entries, entriesBefore + 3);
    text->freeEdges();
    m_node = nullptr;
    m_movie.reset();
    EXPECT_EQ(glyphEdgeCacheStats().entries, entriesBefore);
}

} // namespace
