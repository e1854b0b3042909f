// Morph shapes at a ratio: edges, widths, the end shape's own moves and the
// bitmap matrix of old content.
#include "player/display/tests/records/RecordsFixture.h"

#include <cstdlib>

namespace {

using namespace qmvwriter;

// The replaced hook is a lambda without captures, so the fills it records and the table it
// forwards to have to live in statics. They outlast a single test, which is why SetUp clears the
// list and sets real again.
struct BitmapSpy {
    static inline std::vector<BitmapFill> bitmaps;
    static inline const RasterRecordHooks* real = nullptr;
};

// Shapes come from squares or are built by hand, defineMorph turns them into tag bytes, and
// drawMorph parses those bytes into a node. The tests then read the node's edges and colours, the
// recorded strokes, or the bitmap fills caught on their way to the raster.
class MorphShapeTest : public RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        BitmapSpy::real = hooks;
        BitmapSpy::bitmaps.clear();
        // The whole table is copied first, so the hooks that are not replaced below keep the
        // raster's own behaviour.
        spy = *hooks;
        spy.setBitmap = [](RColor* c, const BitmapFill& b, bool translucent) {
            BitmapSpy::bitmaps.push_back(b);
            // The fill is forwarded as well as recorded, so the node still gets its bitmap colour.
            BitmapSpy::real->setBitmap(c, b, translucent);
        };
        setRasterRecordHooks(&spy);
    }
    void TearDown() override
    {
        // The nodes are freed while the spy table is still installed. That works because spy is a
        // member and outlives this call. The real table has to go back before the fixture is
        // destroyed, or the installed pointer would dangle.
        RecordsFixture::TearDown();
        setRasterRecordHooks(BitmapSpy::real);
    }

    static MorphFillStyle solidFill()
    {
        // Start and end share no channel but alpha, so red shows the start colour and blue the end
        // colour.
        MorphFillStyle f;
        f.start.color = Rgba { 255, 0, 0, 255 };
        f.end.color = Rgba { 0, 0, 255, 255 };
        return f;
    }
    // A square of side startSide morphing into one of side endSide.
    // With stroked, line style 1 strokes the start outline.
    static MorphShape squares(int32_t startSide, int32_t endSide, bool stroked = false)
    {
        MorphShape morph;
        morph.fills = { solidFill() };
        // Both outlines have the same sequence of records, so the edges pair up one to one. Only
        // the start outline selects styles, and its indices count from 1.
        auto outline = [stroked](int32_t side, bool styled) {
            ShapeRecord start = ShapeRecord::moveTo(0, 0);
            if (styled) {
                start.fill0 = 1;
                if (stroked)
                    start.line = 1;
            }
            return std::vector<ShapeRecord> { start, ShapeRecord::lineBy(side, 0),
                ShapeRecord::lineBy(0, side), ShapeRecord::lineBy(-side, 0), ShapeRecord::lineBy(0, -side) };
        };
        morph.startRecords = outline(startSide, true);
        morph.endRecords = outline(endSide, false);
        return morph;
    }
    static std::vector<uint8_t> defineMorph(const MorphShape& morph, int version = 1)
    {
        MorphDefinition def;
        def.id = 3;
        def.version = version;
        // The bounds are wide enough for the largest outline used here, a side of 300 or a move to
        // 500, at either end of the morph.
        def.startBounds = Rect { 0, 6000, 0, 6000 };
        def.endBounds = def.startBounds;
        def.startEdgeBounds = def.startBounds;
        def.endEdgeBounds = def.startBounds;
        def.shape = morph;
        return morphTag(def);
    }
    // The body drawn at ratio with the parser's versions set.
    bool drawMorph(SObject* node, int32_t code, std::vector<uint8_t> body, uint16_t ratio,
        StrokeSink* strokes, int32_t runningVersion = 10)
    {
        SharedDataBuffer* data = block(std::move(body));
        ShapeTagLayout layout;
        // A body whose header cannot be located ends here, before any parser exists.
        if (!locateShapeBody(code, data, 0, -1, &layout))
            return false;
        // The parser is driven directly, not through the fixture's draw, so that a test can choose
        // the ratio and the running version. What the request would carry is therefore set field
        // by field.
        ShapeParser parser(player(), nullptr, data, layout.bodyStart, -1, MATRIX::identity());
        parser.rgba = true;
        parser.lineStyle2 = layout.lineStyle2;
        parser.ratio = ratio;
        parser.strokes = strokes;
        parser.lookup = lookup;
        parser.runningVersion = runningVersion;
        parser.movieVersion = runningVersion;
        parser.floatMatrices = false;
        return node->buildMorphEdges(parser);
    }
    static MorphLineStyle widths(uint32_t from, uint32_t to)
    {
        MorphLineStyle line;
        line.start.width = from;
        line.end.width = to;
        return line;
    }
    // The x of every vertical edge.
    std::vector<int32_t> verticalXs(const SObject* node) const
    {
        std::vector<int32_t> xs;
        // One end is enough, since a vertical edge has the same x at both. A filled square gives
        // two values, one for each upright side.
        for (const EdgeFields& e : edgesOf(node->edges))
            xs.push_back(e.x1);
        return xs;
    }

    RasterRecordHooks spy {};
};

TEST_F(MorphShapeTest, RatioZeroIsTheStartAndTheLastRatioTheEnd)
{
    const std::vector<uint8_t> body = defineMorph(squares(100, 300));
    SObject* start = shapeNode(CharacterDefinition::kMorphShape);
    ASSERT_TRUE(drawMorph(start, 46, body, 0, nullptr));
    std::vector<int32_t> xs = verticalXs(start);
    // Of the four sides only the two upright ones are in the edge list; the horizontal ones leave
    // no edge.
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_EQ(std::min(xs[0], xs[1]), 0);
    EXPECT_EQ(std::max(xs[0], xs[1]), 100);
    // The larger y is compared because a side may run up or down.
    for (const EdgeFields& e : edgesOf(start->edges))
        EXPECT_EQ(std::max(e.y1, e.y2), 100);
    // Its colour is the start colour.
    EXPECT_EQ(colorOf(start->colors).channels.red, 255);

    SObject* end = shapeNode(CharacterDefinition::kMorphShape);
    ASSERT_TRUE(drawMorph(end, 46, body, 65535, nullptr));
    xs = verticalXs(end);
    ASSERT_EQ(xs.size(), 2u);
    // The last ratio, 65535, is one short of 65536. Weighted by 65535 / 65536, a side going from
    // 100 to 300 is 299.997, which truncates to 299, so one unit of difference is allowed. The
    // start above is compared exactly.
    EXPECT_LE(std::abs(std::max(xs[0], xs[1]) - 300), 1);
    for (const EdgeFields& e : edgesOf(end->edges))
        EXPECT_LE(std::abs(std::max(e.y1, e.y2) - 300), 1);
    EXPECT_LE(colorOf(end->colors).channels.blue, 255);
    EXPECT_GE(colorOf(end->colors).channels.blue, 254);
}

TEST_F(MorphShapeTest, WidthsMeetHalfWay)
{
    // Both directions are tried, as a fraction rounded the wrong way would show in only one of
    // them. 32768 is half of 65536, so 100 to 0 and 0 to 100 both have to give 50.
    for (const MorphLineStyle& line : { widths(100, 0), widths(0, 100) }) {
        MorphShape morph = squares(100, 100, true);
        morph.lines = { line };
        RecordingStrokes strokes;
        ASSERT_TRUE(
            drawMorph(shapeNode(CharacterDefinition::kMorphShape), 46, defineMorph(morph), 32768, &strokes));
        ASSERT_EQ(strokes.strokes.size(), 1u);
        // 50 before the shape matrix scales it.
        EXPECT_EQ(strokes.strokes[0].width, MATRIX::identity().transformThickness(50));
    }
}

TEST_F(MorphShapeTest, UnscaledLineStyle2DividesBySixteen)
{
    MorphShape morph = squares(100, 100, true);
    MorphLineStyle line = widths(40, 40);
    // Start and end both carry the two flags and the same width, so the result does not depend on
    // which end the parser consults.
    line.start.noHorizontalScale = line.start.noVerticalScale = true;
    line.end.noHorizontalScale = line.end.noVerticalScale = true;
    morph.lines = { line };
    RecordingStrokes strokes;
    // Tag 84 goes with version 2 of the definition, the form that has the extended line styles;
    // the other tests pair tag 46 with version 1.
    ASSERT_TRUE(
        drawMorph(shapeNode(CharacterDefinition::kMorphShape), 84, defineMorph(morph, 2), 0, &strokes));
    ASSERT_EQ(strokes.strokes.size(), 1u);
    EXPECT_EQ(strokes.strokes[0].width, 10) << "40 twips x 4 / 16";
}

TEST_F(MorphShapeTest, Version7ContentIgnoresTheBitmapEndMatrix)
{
    MorphShape morph = squares(100, 100);
    MorphFillStyle bitmap;
    bitmap.start.kind = bitmap.end.kind = qmvwriter::FillKind::Bitmap;
    // Id 1 is the one id for which the fixture's lookup has a bitmap, so the fill reaches the hook
    // and is recorded.
    bitmap.start.bitmapId = bitmap.end.bitmapId = 1;
    // Matrix scales are 16.16 fixed point: the start scale is 1.0 and the end scale 3.0, with a
    // move of 2000 in x.
    bitmap.start.matrix = Matrix { 0x10000, 0, 0, 0x10000, 0, 0 };
    bitmap.end.matrix = Matrix { 0x30000, 0, 0, 0x30000, 2000, 0 };
    morph.fills = { bitmap };
    const std::vector<uint8_t> body = defineMorph(morph);
    // The same bytes are drawn twice, and only the running version differs. The recorded fills are
    // in call order, so entry 0 belongs to version 7 and entry 1 to version 8.
    ASSERT_TRUE(drawMorph(shapeNode(CharacterDefinition::kMorphShape), 46, body, 32768, nullptr, 7));
    ASSERT_TRUE(drawMorph(shapeNode(CharacterDefinition::kMorphShape), 46, body, 32768, nullptr, 8));
    ASSERT_EQ(BitmapSpy::bitmaps.size(), 2u);
    EXPECT_EQ(BitmapSpy::bitmaps[0].matrix.a, 0x10000);
    EXPECT_EQ(BitmapSpy::bitmaps[0].matrix.tx, 0);
    // Half way between scales 1.0 and 3.0 is 2.0, or 0x20000, and half of the move of 2000 is
    // 1000. Version 7 above keeps the start's 1.0 and 0 at the same ratio.
    EXPECT_EQ(BitmapSpy::bitmaps[1].matrix.a, 0x20000);
    EXPECT_EQ(BitmapSpy::bitmaps[1].matrix.tx, 1000);
}

TEST_F(MorphShapeTest, AnEndMoveBeforeAnEdgeIsFollowed)
{
    // The start has one move and one edge at x 0. If the end's move were skipped, the end edge
    // would also begin at x 0 and the result would stay there instead of reaching 500.
    MorphShape morph;
    morph.fills = { solidFill() };
    ShapeRecord start = ShapeRecord::moveTo(0, 0);
    start.fill0 = 1;
    morph.startRecords = { start, ShapeRecord::lineBy(0, 100) };
    // The end shape moves to (500, 0) before its edge.
    morph.endRecords = { ShapeRecord::moveTo(500, 0), ShapeRecord::lineBy(0, 100) };
    SObject* node = shapeNode(CharacterDefinition::kMorphShape);
    ASSERT_TRUE(drawMorph(node, 46, defineMorph(morph), 65535, nullptr));
    const std::vector<EdgeFields> edges = edgesOf(node->edges);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_LE(std::abs(edges[0].x1 - 500), 1);
    EXPECT_LE(std::abs(edges[0].y2 - 100), 1);
}

TEST_F(MorphShapeTest, AnOffsetPastTheDataAbortsThePlayer)
{
    std::vector<uint8_t> body = defineMorph(squares(100, 100));
    ShapeTagLayout layout;
    // This call only finds where the body starts. The block takes its own copy of the bytes, so
    // the change below does not touch it.
    ASSERT_TRUE(locateShapeBody(46, block(body), 0, -1, &layout));
    // The body opens with the end shape's offset, four bytes with the lowest first. A top byte of
    // 0x7F makes it at least 0x7F000000, far past the data yet still positive as a signed value.
    body[size_t(layout.bodyStart) + 3] = 0x7F;
    EXPECT_FALSE(drawMorph(shapeNode(CharacterDefinition::kMorphShape), 46, body, 0, nullptr));
    EXPECT_TRUE(player()->abortFlag());
}

} // namespace
