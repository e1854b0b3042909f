// Shape characters (DefineShape 1 to 4 from the movie writer, and bodies
// written by hand where the writer would not write them) into fills, edges
// and the strokes the stroker receives.
#include "player/display/tests/records/RecordsFixture.h"
#include "tools/movie/BitWriter.h"
#include "tools/movie/Records.h"

#include <functional>

namespace {

using namespace qmvwriter;

// What the parser hands the raster for gradient and bitmap fills.
struct PatternSpy {
    static inline std::vector<GradientFill> gradients;
    static inline std::vector<BitmapFill> bitmaps;
    // The table in force before the spy. The lambdas pass each fill on to it, so colours read back
    // from a node are real ones.
    static inline const RasterRecordHooks* real = nullptr;
};

// Bodies come from the writer through defineShape, or bit by bit through handShape when they have
// to be malformed or unusual. The fixture's draw parses both, and the spies catch the gradient and
// bitmap fills on the way.
class ShapeParserTest : public RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        PatternSpy::real = hooks;
        PatternSpy::gradients.clear();
        PatternSpy::bitmaps.clear();
        // Only the two pattern hooks are replaced; solid colours, masks and edges go straight to
        // the raster's functions.
        spy = *hooks;
        spy.setGradient = [](RColor* c, const GradientFill& g, bool translucent) {
            PatternSpy::gradients.push_back(g);
            PatternSpy::real->setGradient(c, g, translucent);
        };
        spy.setBitmap = [](RColor* c, const BitmapFill& b, bool translucent) {
            PatternSpy::bitmaps.push_back(b);
            PatternSpy::real->setBitmap(c, b, translucent);
        };
        setRasterRecordHooks(&spy);
    }
    void TearDown() override
    {
        // The nodes are released under the spy table, which is a member and still alive. The real
        // table is put back afterwards so that nothing points into a destroyed fixture.
        RecordsFixture::TearDown();
        setRasterRecordHooks(PatternSpy::real);
    }

    static FillStyle solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
    {
        FillStyle f;
        f.color = Rgba { r, g, b, a };
        return f;
    }
    // A square outline of side 100 from the origin, filled with fill 0 or
    // fill 1 and stroked with line when given.
    static Shape square(const StyleArrays& styles, bool fill1 = false, uint32_t lineIndex = 0)
    {
        Shape shape;
        shape.styles = styles;
        ShapeRecord start = ShapeRecord::moveTo(0, 0);
        if (fill1)
            start.fill1 = 1;
        else
            start.fill0 = 1;
        // Style indices count from 1 and 0 stands for none, so a zero leaves the record without a
        // line.
        if (lineIndex)
            start.line = lineIndex;
        shape.records = { start, ShapeRecord::lineBy(100, 0), ShapeRecord::lineBy(0, 100),
            ShapeRecord::lineBy(-100, 0), ShapeRecord::lineBy(0, -100) };
        return shape;
    }
    std::vector<uint8_t> defineShape(int version, const Shape& shape, bool nonZero = false)
    {
        ShapeDefinition def;
        def.id = 9;
        def.version = version;
        def.bounds = Rect { 0, 2000, 0, 2000 };
        def.edgeBounds = def.bounds;
        // The winding flag belongs to DefineShape4; the test that sets it does so with version 4
        // only.
        def.nonZeroWinding = nonZero;
        def.shape = shape;
        return shapeTag(def);
    }
    // A DefineShape3 body written by hand: id, bounds, then body.
    static std::vector<uint8_t> handShape(const std::function<void(BitWriter&)>& body)
    {
        BitWriter out;
        // The id is written first, without a tag header, because draw expects a body that has
        // already been stripped.
        out.u16(9);
        writeRect(out, Rect { 0, 100, 0, 100 });
        body(out);
        return out.take();
    }

    RasterRecordHooks spy {};
};

TEST_F(ShapeParserTest, EveryShapeTagDecodesTheSameOutline)
{
    // Fill 0 and fill 1 with one line: two-sided edges and one stroke, in
    // every variant's colour and line style form.
    LineStyle line;
    line.width = 40;
    // Alpha stays at 255 here and in the fills, because the first two tag versions store colours
    // without alpha and could not repeat another value.
    line.color = Rgba { 7, 8, 9, 255 };
    for (int version = 1; version <= 4; ++version) {
        Shape shape = square(StyleArrays { { solid(200, 100, 50), solid(1, 2, 3) }, { line } }, false, 1);
        // With a fill on both sides the edges should carry both pointers, unlike the outlines in
        // the other tests.
        shape.records[0].fill1 = 2;
        RecordingStrokes strokes;
        SObject* node = shapeNode();
        ASSERT_TRUE(draw(node, shapeCode(version), defineShape(version, shape), MATRIX::identity(), &strokes))
            << "version " << version;
        const std::vector<ColorFields> colors = colorsOf(node->colors);
        // Two fills and one line each get a colour record. The list is newest first, so entry 0 is
        // the line with order 3, and entry 2 is fill 1 with order 1 and red 200.
        ASSERT_EQ(colors.size(), 3u);
        // Layer orders follow the styles: fills 1 and 2, then line 1.
        EXPECT_EQ(colors[0].layerOrder, 3u);
        EXPECT_EQ(colors[2].layerOrder, 1u);
        EXPECT_EQ(colors[2].channels.red, 200);
        const std::vector<EdgeFields> edges = edgesOf(node->edges);
        // The level sides of the square have no edge in the list.
        ASSERT_EQ(edges.size(), 2u);
        for (const EdgeFields& e : edges) {
            // Mode 0 marks an edge with two fills. A single fill carries a winding rule here
            // instead.
            EXPECT_EQ(e.fillMode, 0);
            EXPECT_NE(e.fill0, nullptr);
            EXPECT_NE(e.fill1, nullptr);
        }
        ASSERT_EQ(strokes.strokes.size(), 1u);
        EXPECT_EQ(strokes.strokes[0].width, MATRIX::identity().transformThickness(40));
        // The stroker gets all four sides, including the two level ones that the edge list omits.
        EXPECT_EQ(strokes.strokes[0].curves, 4);
    }
}

TEST_F(ShapeParserTest, EscapedCountsAreNeverBelowTheirFloors)
{
    // Fill count 0xFF 10 reads 255 fills; line count 0xFF 5 reads 128 lines.
    auto body = [](int fills, int lines) {
        // The counts written are fixed at 10 and 5, while the entries that follow are as many as
        // the caller asks for. This lets the test supply what the parser really reads.
        return handShape([=](BitWriter& out) {
            out.u8(0xFF);
            out.u16(10);
            for (int i = 0; i < fills; ++i) {
                out.u8(0);
                writeRgba(out, Rgba { 1, 2, 3, 255 });
            }
            out.u8(0xFF);
            out.u16(5);
            for (int i = 0; i < lines; ++i) {
                out.u16(20);
                writeRgba(out, Rgba { 4, 5, 6, 255 });
            }
            // Four bits for the fill index width and four for the line index width, all zero. The
            // six zero bits after them are the end record, so the shape has styles but no edges.
            out.bits(0, 8);
            out.bits(0, 6);
            out.flush();
        });
    };
    SObject* node = shapeNode();
    ASSERT_TRUE(draw(node, 32, body(255, 128)));
    EXPECT_EQ(colorsOf(node->colors).size(), 255u + 128u);

    // Only the ten the count names are not enough.
    SObject* shortNode = shapeNode();
    // The parser goes on for 255 fills, but only ten of five bytes each are there, so it runs out
    // of data and fails.
    EXPECT_FALSE(draw(shortNode, 32, body(10, 0)));
}

TEST_F(ShapeParserTest, FillTypesBitsDecideTheKind)
{
    // 0x11 has the gradient bit: a gradient; 0x20 is no kind at all.
    auto body = [](uint8_t type) {
        return handShape([=](BitWriter& out) {
            out.u8(1);
            out.u8(type);
            writeMatrix(out, Matrix {});
            // The low four bits are the number of stops, here 2, and the spread bits above them
            // are zero. Two stops follow, each a position and a colour, then a line count of 0.
            out.u8(0x02);
            out.u8(0);
            writeRgba(out, Rgba { 255, 0, 0, 255 });
            out.u8(255);
            writeRgba(out, Rgba { 0, 0, 255, 255 });
            out.u8(0);
            out.bits(0, 8);
            out.bits(0, 6);
            out.flush();
        });
    };
    SObject* gradient = shapeNode();
    ASSERT_TRUE(draw(gradient, 32, body(0x11)));
    ASSERT_EQ(PatternSpy::gradients.size(), 1u);
    // The type byte reaches the raster as it was read, without being reduced to the plain linear
    // type.
    EXPECT_EQ(PatternSpy::gradients[0].type, 0x11);
    EXPECT_EQ(PatternSpy::gradients[0].count, 2);
    EXPECT_EQ(colorOf(gradient->colors).kind, kFillGradient);

    SObject* invalid = shapeNode();
    // The bytes after the type are the same as in the gradient that passed, so the type alone
    // causes the failure.
    EXPECT_FALSE(draw(invalid, 32, body(0x20)));
}

TEST_F(ShapeParserTest, ARadialGradientThatReflectsIsFocalAtTheCentre)
{
    FillStyle radial;
    radial.kind = qmvwriter::FillKind::Radial;
    radial.spread = 1;
    radial.stops = { { 0, Rgba { 255, 0, 0, 255 } }, { 255, Rgba { 0, 255, 0, 128 } } };
    // The copy differs in its spread only, so any difference between the two recorded fills comes
    // from the spread.
    FillStyle padded = radial;
    padded.spread = 0;
    SObject* node = shapeNode();
    ASSERT_TRUE(draw(node, 32, defineShape(3, square(StyleArrays { { radial, padded }, {} }))));
    // The outline uses fill 1 alone, yet both are recorded: fills are handed over as the style
    // array is read, in file order.
    ASSERT_EQ(PatternSpy::gradients.size(), 2u);
    // A radial fill is 0x12. The reflecting one comes out as the focal type 0x13 with its focal
    // point at 0, the centre, while the padded one keeps 0x12.
    EXPECT_EQ(PatternSpy::gradients[0].type, 0x13);
    EXPECT_EQ(PatternSpy::gradients[0].focalPoint, 0);
    EXPECT_EQ(PatternSpy::gradients[0].spread, 1);
    EXPECT_EQ(PatternSpy::gradients[1].type, 0x12);
    // Colours are packed as alpha, red, green, blue: alpha 128 is 0x80, red 0, green 255 is 0xFF
    // and blue 0.
    EXPECT_EQ(PatternSpy::gradients[0].colors[1], 0x8000FF00u);
}

TEST_F(ShapeParserTest, ABitmapFillNamingNoBitmapDrawsOpaqueRed)
{
    auto bitmapFill = [](uint16_t id) {
        FillStyle f;
        f.kind = qmvwriter::FillKind::Bitmap;
        f.bitmapId = id;
        f.smoothed = false;
        return f;
    };
    SObject* node = shapeNode();
    // The three ids cover a character that is a sound (2), an id with no character (77) and the
    // real bitmap (1).
    ASSERT_TRUE(draw(node, 32,
        defineShape(3, square(StyleArrays { { bitmapFill(2), bitmapFill(77), bitmapFill(1) }, {} }))));
    const std::vector<ColorFields> fills = colorsOf(node->colors);
    ASSERT_EQ(fills.size(), 3u);
    // Newest first: the real bitmap, then the unknown id and the sound.
    EXPECT_EQ(fills[0].kind, kFillBitmap);
    // A fill that cannot be resolved does not fail the shape; it becomes a solid colour and keeps
    // its place, so the indices of the later fills stay right.
    for (const ColorFields& red : { fills[1], fills[2] }) {
        EXPECT_EQ(red.kind, kFillSolid);
        EXPECT_EQ(red.channels.red, 255);
        EXPECT_EQ(red.channels.green, 0);
        EXPECT_EQ(red.channels.alpha, 255);
        EXPECT_FALSE(red.translucent);
    }
    // Only id 1 gets as far as the bitmap hook. Its type is 0x42, the repeating bitmap without
    // smoothing, because smoothed is off.
    ASSERT_EQ(PatternSpy::bitmaps.size(), 1u);
    EXPECT_EQ(PatternSpy::bitmaps[0].type, 0x42);
}

TEST_F(ShapeParserTest, ALoneFill1IsTheSingleFillWithTheWindingRule)
{
    struct Case {
        int version;
        bool nonZero;
        uint8_t rule;
    };
    // Rule 1 is even-odd and rule 2 is non-zero winding. Version 4 is tried with and without the
    // flag, to show that the flag decides and not the version.
    for (const Case& c : { Case { 3, false, 1 }, Case { 4, true, 2 }, Case { 4, false, 1 } }) {
        SObject* node = shapeNode();
        ASSERT_TRUE(draw(node, shapeCode(c.version),
            defineShape(c.version, square(StyleArrays { { solid(10, 20, 30) }, {} }, true), c.nonZero)));
        const std::vector<EdgeFields> edges = edgesOf(node->edges);
        ASSERT_EQ(edges.size(), 2u) << "the two vertical sides";
        for (const EdgeFields& e : edges) {
            // The fill was given as fill 1 but is found in the fill0 slot, with fill1 null. It is
            // the only colour in the node, so the list head can be compared directly.
            EXPECT_EQ(e.fill0, node->colors);
            EXPECT_EQ(e.fill1, nullptr);
            EXPECT_EQ(e.fillMode, c.rule) << "version " << c.version;
        }
    }
}

TEST_F(ShapeParserTest, StraightEdgesTakeTheMidpointAsControl)
{
    Shape shape;
    shape.styles.fills = { solid(1, 2, 3) };
    ShapeRecord start = ShapeRecord::moveTo(0, 0);
    start.fill0 = 1;
    // The outline goes out and back along one slanted line, so both edges have the same end points
    // in opposite directions.
    shape.records = { start, ShapeRecord::lineBy(3, 1), ShapeRecord::lineBy(-3, -1) };
    SObject* node = shapeNode();
    ASSERT_TRUE(draw(node, 22, defineShape(2, shape)));
    const std::vector<EdgeFields> edges = edgesOf(node->edges);
    ASSERT_EQ(edges.size(), 2u);
    for (const EdgeFields& e : edges) {
        // The midpoint of (0, 0) and (3, 1) is (1.5, 0.5). Halves are dropped, which gives (1, 0)
        // in both directions.
        EXPECT_EQ(e.cx, 1);
        EXPECT_EQ(e.cy, 0);
        EXPECT_EQ(e.isLine, 1);
    }
}

TEST_F(ShapeParserTest, LineStyle2WidthsAndMiterLimits)
{
    auto unscaled = [](uint32_t width) {
        LineStyle line;
        line.width = width;
        line.color = Rgba { 0, 0, 0, 255 };
        line.noHorizontalScale = line.noVerticalScale = true;
        return line;
    };
    LineStyle miter = unscaled(40);
    // The miter line is scaled like ordinary lines, so its width takes the other path through the
    // parser.
    miter.noHorizontalScale = miter.noVerticalScale = false;
    miter.join = JoinStyle::Miter;
    // The limit is 8.8 fixed point, so 128 is 0.5, which is below the floor of 1.0 (256).
    miter.miterLimit = 128;
    const StyleArrays styles { { solid(9, 9, 9) }, { unscaled(40), unscaled(5), miter } };
    Shape shape = square(styles, false, 1);
    // Each extra record moves back to the origin and selects another line, so the three lines give
    // three separate strokes.
    ShapeRecord second = ShapeRecord::moveTo(0, 0);
    second.line = 2;
    ShapeRecord third = ShapeRecord::moveTo(0, 0);
    third.line = 3;
    shape.records.push_back(second);
    shape.records.push_back(ShapeRecord::lineBy(10, 10));
    shape.records.push_back(third);
    shape.records.push_back(ShapeRecord::lineBy(10, 10));

    // Twips to sub-pixels at raster scale 4: x 4 / 20.
    MATRIX device;
    // An unscaled line takes its width from the device: 40 x 4 / 20 = 8 and 5 x 4 / 20 = 1. Under
    // an identity matrix the divisor is 16 instead, as the morph tests show.
    device.setScaleFixed(MATRIX::kOne / 5, MATRIX::kOne / 5);
    RecordingStrokes strokes;
    SObject* node = shapeNode();
    ASSERT_TRUE(draw(node, 83, defineShape(4, shape), device, &strokes));
    ASSERT_EQ(strokes.strokes.size(), 3u);
    EXPECT_EQ(strokes.strokes[0].width, 8);
    EXPECT_EQ(strokes.strokes[0].curves, 4);
    EXPECT_EQ(strokes.strokes[1].width, 1);
    EXPECT_EQ(strokes.strokes[2].miterLimit, 256) << "0.5 is raised to 1.0";
    // The scaled line reaches the same number by another way, as 40 x 1/5 is also 8.
    EXPECT_EQ(strokes.strokes[2].width, 8) << "40 twips scaled by the matrix";
    EXPECT_EQ(strokes.strokes[0].miterLimit, 768);
    for (const RecordingStrokes::Stroke& s : strokes.strokes)
        EXPECT_TRUE(s.ended);
}

TEST_F(ShapeParserTest, ClipModeAndClippingLayersStrokeNothing)
{
    LineStyle line;
    line.width = 100;
    line.color = Rgba { 255, 255, 255, 255 };
    const std::vector<uint8_t> body
        = defineShape(3, square(StyleArrays { { solid(1, 1, 1) }, { line } }, false, 1));

    // The same body is drawn with strokes first, which proves that the empty lists below come from
    // the mode and not from the shape.
    RecordingStrokes drawn;
    ASSERT_TRUE(draw(shapeNode(), 32, body, MATRIX::identity(), &drawn));
    EXPECT_EQ(drawn.strokes.size(), 1u);

    RecordingStrokes clipped;
    SObject* clip = shapeNode();
    ASSERT_TRUE(draw(clip, 32, body, MATRIX::identity(), &clipped, true));
    EXPECT_TRUE(clipped.strokes.empty());
    // Only the strokes are dropped; the fill's edges are still built, as the clip needs them.
    EXPECT_FALSE(edgesOf(clip->edges).empty());

    // A clipping layer: one mask fill for every fill, no strokes.
    RecordingStrokes layer;
    SObject* mask = shapeNode();
    // The clip depth has to be set before the draw, because it decides how the fills are built.
    mask->setClipDepth(4);
    ASSERT_TRUE(draw(mask, 32, body, MATRIX::identity(), &layer));
    EXPECT_TRUE(layer.strokes.empty());
    ASSERT_EQ(colorOf(mask->colors).kind, kFillMask);
    for (const EdgeFields& e : edgesOf(mask->edges))
        EXPECT_EQ(e.fill0, mask->colors);
}

TEST_F(ShapeParserTest, CorruptBodiesFailWithoutReadingOutside)
{
    const std::vector<uint8_t> whole = defineShape(3, square(StyleArrays { { solid(1, 1, 1) }, {} }));
    // The cuts run from an empty body up to one byte short of the whole.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SObject* node = shapeNode();
        std::vector<uint8_t> part(whole.begin(), whole.begin() + long(cut));
        // Every prefix either fails or ends at an end record read as zeros.
        draw(node, 32, part);
        // Each node is emptied at once, so partial results do not pile up over the loop. The
        // fixture frees it again at teardown.
        node->freeEdges();
    }
    // Fill index 3 of one fill fails; the end shape of a morph would let it
    // pass as 0.
    SObject* node = shapeNode();
    EXPECT_FALSE(draw(node, 32, handShape([](BitWriter& out) {
        out.u8(1);
        out.u8(0);
        writeRgba(out, Rgba { 1, 2, 3, 255 });
        out.u8(0);
        // Fill indices get two bits, so 3 can be written, and line indices get none. The zero bit
        // then marks a style change, whose flags 0x02 say that only fill 0 follows.
        out.bits(2, 4);
        out.bits(0, 4);
        out.bit(false);
        out.bits(0x02, 5);
        out.bits(3, 2);
        out.bits(0, 6);
        out.flush();
    })));
}

TEST_F(ShapeParserTest, NewStylesLeaveNoIndexPastTheirArrays)
{
    // Fill 300 of a large first set stays selected across new styles of
    // one fill: it names nothing there, so the next edge has no fill.
    Shape shape;
    // 300 fills do not fit a one-byte count, so the writer has to use the escaped form, well above
    // its floor of 255.
    shape.styles.fills.assign(300, solid(5, 5, 5));
    ShapeRecord start = ShapeRecord::moveTo(0, 0);
    start.fill0 = 300;
    ShapeRecord renew;
    // This record brings new styles but neither moves nor selects a fill, so the old selection of
    // 300 meets an array of one.
    renew.newStyles = std::make_shared<StyleArrays>(StyleArrays { { solid(6, 6, 6) }, {} });
    shape.records = { start, ShapeRecord::lineBy(0, 100), renew, ShapeRecord::lineBy(0, 100) };
    SObject* node = shapeNode();
    ASSERT_TRUE(draw(node, 32, defineShape(3, shape)));
    const std::vector<EdgeFields> edges = edgesOf(node->edges);
    // Both lines are upright, so a filled second line would have been listed too. It is missing
    // because it has no fill, and the edge that remains still points to fill 300 of the first set.
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(colorOf(edges[0].fill0).layerOrder, 300u);
    // The second set's layer orders follow the first's.
    EXPECT_EQ(colorOf(node->colors).layerOrder, 301u);
}

TEST_F(ShapeParserTest, GlyphOffsetTablesStayInsideTheData)
{
    struct Case {
        std::vector<uint8_t> table;
        int32_t count;
        uint8_t flags;
        bool ok;
    };
    // Offsets are two bytes, or four when flag 0x08 is set. In the first case 4 and 5 fall inside
    // the six bytes, while 60 in the second does not. The wide failure has 0x80 in its top byte
    // and is negative when signed. { 4, 0 } holds one offset where two are asked for, and a count
    // of 0 has nothing to check.
    const Case cases[] = {
        { { 4, 0, 5, 0, 0xAA, 0xBB }, 2, 0, true },
        { { 4, 0, 60, 0, 0xAA, 0xBB }, 2, 0, false },
        { { 4, 0, 0xFF, 0xFF, 0xAA }, 2, 0, false }, // -1: before the data
        { { 8, 0, 0, 0, 9, 0, 0, 0, 1, 2 }, 2, 0x08, true },
        { { 8, 0, 0, 0, 9, 0, 0, 0x80, 1, 2 }, 2, 0x08, false },
        { { 4, 0 }, 2, 0, false },
        { { 1 }, 0, 0, true },
    };
    for (const Case& c : cases) {
        // A new reader for each case, since an error stays recorded on the reader.
        BitReader reader;
        reader.attach(block(c.table), 0, -1);
        EXPECT_EQ(validateGlyphOffsets(reader, c.count, c.flags), c.ok);
        // A refusal is reported twice, as the return value and as the reader's error state, and
        // the two have to agree.
        EXPECT_EQ(reader.error(), !c.ok);
    }
}

} // namespace
