// The drawing natives: what each records from script values, the errors
// raised before anything is recorded, copying, and reading graphics back.
#include "render/software/drawing/GraphicsNatives.h"
#include "player/display/VectorDrawing.h"
#include "player/display/tests/records/RecordsFixture.h"

#include <cmath>

namespace {

using graphics::GraphicsError;

// The tests record through the natives and then look at the raw records. The numbers given to i32,
// u16, byte and pointer are positions inside a record, so a change to the record layout has to be
// followed here.
class GraphicsNativesTest : public RecordsFixture {
protected:
    SObject* sprite()
    {
        SObject* node = shapeNode(CharacterDefinition::kSprite);
        node->setFlag(SObject::kVisible, true);
        return node;
    }
    // Needs a drawing with at least one command: the pointer is followed unchecked and back() of
    // an empty vector is undefined. Use count for the cases that record nothing.
    static DrawingCommand last(SObject* node) { return node->vectorDrawing()->commands().back(); }
    static uint32_t count(SObject* node)
    {
        // A node that never got a drawing and one whose drawing is empty both count as 0, so a
        // refused call can be checked without knowing whether it made the drawing.
        return node->vectorDrawing() ? node->vectorDrawing()->commandCount() : 0;
    }
};

TEST_F(GraphicsNativesTest, CoordinatesRoundToEvenTwipsAndNaNIsZero)
{
    // Twenty twips make a pixel and ties go to the even twip: 1.025 is 20.5 and gives 20, 0.075 is
    // 1.5 and gives 2, -0.025 is -0.5 and gives 0. Values beyond the 32-bit range stop at its ends
    // instead of wrapping.
    const struct {
        double pixels;
        int32_t twips;
    } cases[] = { { 1.025, 20 }, { 0.075, 2 }, { -0.025, 0 }, { 3.5, 70 }, { NAN, 0 }, { 1e300, 2147483647 },
        { -1e300, -2147483647 - 1 } };
    for (const auto& c : cases)
        EXPECT_EQ(graphics::toTwips(c.pixels), c.twips) << c.pixels;
    SObject* node = sprite();
    graphics::moveTo(node, 1.5, NAN);
    EXPECT_EQ(last(node).i32(4), 30);
    EXPECT_EQ(last(node).i32(8), 0);
}

TEST_F(GraphicsNativesTest, LineStyleThicknessJointsAndMiter)
{
    // Widths are whole pixels held in twips: 1.5 becomes 2 pixels, 40 twips, and 300 stops at 255
    // pixels, 5100. A thickness of 0.5 and one of NaN both store width 0; the noStroke byte is
    // what tells the thin line from no line. The miter limit is stored times 256 and is at least
    // 1, so 3 gives 768 while 0.5 and NaN give 256. It stays 0 when the joints are not "miter".
    const struct {
        double thickness;
        const char* joints;
        double miter;
        uint16_t width, storedMiter;
        uint8_t noStroke;
    } cases[] = {
        { 0.5, nullptr, 3, 0, 0, 0 },
        { 1.5, nullptr, 3, 40, 0, 0 },
        { 300, nullptr, 3, 5100, 0, 0 },
        { NAN, nullptr, 3, 0, 0, 1 },
        { 2, "miter", 0.5, 40, 256, 0 },
        { 2, "miter", 3, 40, 768, 0 },
        { 2, "round", 5, 40, 0, 0 },
        { 2, "miter", NAN, 40, 256, 0 },
    };
    for (const auto& c : cases) {
        SObject* node = sprite();
        graphics::lineStyle(node, c.thickness, 0x123456, 1, false, "normal", nullptr, c.joints, c.miter);
        const DrawingCommand command = last(node);
        EXPECT_EQ(command.u16(8), c.width) << c.thickness;
        EXPECT_EQ(command.u16(4), c.storedMiter) << c.miter;
        EXPECT_EQ(command.byte(2), c.noStroke) << c.thickness;
    }
    SObject* node = sprite();
    graphics::lineStyle(node, 1, 0, 1, true, "horizontal", "square", "bevel", 3);
    // The whole flag word is compared, so a stray flag fails as surely as a missing one.
    EXPECT_EQ(last(node).u16(6),
        LineFlags::kPixelHinting | LineFlags::kScaleHorizontal | LineFlags::kCapsSquare | LineFlags::kBevel);
}

TEST_F(GraphicsNativesTest, SolidFillsMarkTheNoColourValue)
{
    SObject* node = sprite();
    // The colour is cut to 24 bits, which alone would read as white; the byte at 4 keeps the
    // difference.
    graphics::beginFill(node, 0xFFFFFFFF, 1);
    EXPECT_EQ(last(node).u32(8), 0xFFFFFFu);
    EXPECT_EQ(last(node).byte(4), 1);
    graphics::beginFill(node, 0xFF0000, NAN);
    EXPECT_EQ(last(node).u16(6), 0);
    EXPECT_EQ(last(node).byte(4), 0);
    graphics::beginFill(node, 0xFF0000, 0.5);
    // Alpha is scaled by 25500, which is 255 * 100, so the half step of 127.5 survives as 12750.
    EXPECT_EQ(last(node).u16(6), 12750);
}

TEST_F(GraphicsNativesTest, GradientChecksComeBeforeTheArrays)
{
    SObject* node = sprite();
    const std::vector<double> three = { 0xFF0000, 0x00FF00, 0x0000FF };
    const std::vector<double> twoAlphas = { 1, 1 };
    const std::vector<double> ratios = { 0, 255, 255 };
    // Three colours with two alphas are a mismatch of lengths, which is not an error: the call
    // succeeds and records nothing.
    GraphicsError e = graphics::gradientStyle(
        node, player(), false, "linear", &three, &twoAlphas, &ratios, nullptr, "pad", "rgb", 0);
    EXPECT_FALSE(e.failed());
    EXPECT_EQ(count(node), 0u);
    // The same mismatched arrays with an unknown type do give an error, so the type is checked
    // before the lengths are compared.
    e = graphics::gradientStyle(
        node, player(), false, "conic", &three, &twoAlphas, &ratios, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(e.id, 2008);
    EXPECT_STREQ(e.parameter, "type");
    e = graphics::gradientStyle(
        node, player(), false, nullptr, &three, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(e.id, 2007);
    EXPECT_STREQ(e.parameter, "type");
    // With a valid type the next argument looked at is the colours; the missing alphas and ratios
    // are no fault, as the later calls without them show.
    e = graphics::gradientStyle(
        node, player(), false, "linear", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(e.id, 2007);
    EXPECT_STREQ(e.parameter, "colors");
    EXPECT_EQ(count(node), 0u);
    // Default ratios spread evenly; twenty colours use the first sixteen.
    EXPECT_FALSE(graphics::gradientStyle(
        node, player(), true, "radial", &three, nullptr, nullptr, nullptr, "repeat", "linearRGB", -0.5)
                     .failed());
    const GradientRamp* ramp = last(node).pointer<GradientRamp>(16);
    EXPECT_EQ(ramp->count, 3);
    // The middle of three default ratios is 255 * 1 / 2 = 127.5, cut down to 127 and not rounded
    // up.
    EXPECT_EQ(ramp->ratios[1], 127);
    EXPECT_EQ(ramp->ratios[2], 255);
    EXPECT_EQ(last(node).byte(5), 1);
    // The focal point shares the word with the flags as a signed 9-bit number in 256ths: -0.5 is
    // -128, which masked with 0x1FF is 0x180. Without the mask its sign bits would run over the
    // flags above.
    EXPECT_EQ(
        last(node).u32(24), GradientFlags::kRepeat | GradientFlags::kLinearRGB | (uint32_t(-128) & 0x1FF));
    const std::vector<double> twenty(20, 0xFF);
    graphics::gradientStyle(
        node, player(), false, "linear", &twenty, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(last(node).pointer<GradientRamp>(16)->count, 16);
    // A ratio out of range records nothing.
    const std::vector<double> badRatios = { 0, 300, 255 };
    graphics::gradientStyle(
        node, player(), false, "linear", &three, nullptr, &badRatios, nullptr, nullptr, nullptr, 0);
    // The two records are the radial gradient and the one with twenty colours.
    EXPECT_EQ(count(node), 2u);
}

TEST_F(GraphicsNativesTest, BitmapFillsNeedPixels)
{
    SObject* node = sprite();
    GraphicsError e = graphics::bitmapStyle(node, false, nullptr, nullptr, true, false);
    EXPECT_EQ(e.id, 2007);
    EXPECT_STREQ(e.parameter, "bitmap");
    // A core that was never given pixels stands for a disposed bitmap. It has an error of its own,
    // 2015, apart from the 2007 of a null argument.
    SBitmapCore disposed;
    EXPECT_EQ(graphics::bitmapStyle(node, false, &disposed, nullptr, true, false).id, 2015);
    EXPECT_EQ(count(node), 0u);
    // The matrix comes in pixels and is recorded in twips, so the offset of 1.5 is read back as
    // 30.
    const graphics::ScriptMatrix m { 2, 0, 0, 2, 1.5, 0 };
    EXPECT_FALSE(graphics::bitmapStyle(node, false, bitmapCore.get(), &m, false, true).failed());
    const DrawingCommand c = last(node);
    EXPECT_EQ(c.byte(6), 1); // no repeat: clipped
    EXPECT_EQ(c.byte(7), 1);
    EXPECT_EQ(c.pointer<BitmapReference>(16)->core, bitmapCore.get());
    EXPECT_EQ(c.pointer<MATRIX>(8)->tx, 30);
}

TEST_F(GraphicsNativesTest, PathAndTriangleArgumentChecks)
{
    SObject* node = sprite();
    // A move and a line take one point each, so these two commands use four numbers; three numbers
    // leave half a point.
    const std::vector<int32_t> commands = { 1, 2 };
    const std::vector<double> odd = { 0, 0, 10 };
    const std::vector<double> even = { 0, 0, 10, 10 };
    EXPECT_EQ(graphics::drawPath(node, &commands, &odd, nullptr).id, 2004);
    // The drawing is made before the check, even when it fails.
    ASSERT_NE(node->vectorDrawing(), nullptr);
    EXPECT_EQ(count(node), 0u);
    const std::vector<int32_t> none;
    // An empty command list is accepted and leaves no record, even though there is data.
    EXPECT_FALSE(graphics::drawPath(node, &none, &even, nullptr).failed());
    EXPECT_EQ(graphics::drawPath(node, &commands, &even, "inside").id, 2008);
    EXPECT_EQ(count(node), 0u);
    EXPECT_FALSE(graphics::drawPath(node, &commands, &even, "nonZero").failed());
    EXPECT_EQ(last(node).u32(20), kWindingNonZero);
    // Ten numbers are five points. Without indices each three points make a triangle, and five do
    // not divide by three; with indices 0, 1, 2 the same points are fine.
    const std::vector<double> ten(10, 1.0);
    EXPECT_EQ(graphics::drawTriangles(node, &ten, nullptr, nullptr, nullptr).id, 2004);
    const std::vector<int32_t> indices = { 0, 1, 2 };
    // The length of uvt must be two or three numbers for each of the five points, so 10 and 15
    // pass while 12 and 5 do not.
    const struct {
        size_t uvt;
        int32_t error;
    } uvts[] = { { 10, 0 }, { 15, 0 }, { 12, 2004 }, { 5, 2004 } };
    for (const auto& c : uvts) {
        const std::vector<double> uvt(c.uvt, 0.5);
        EXPECT_EQ(graphics::drawTriangles(node, &ten, &indices, &uvt, "none").id, c.error) << c.uvt;
    }
    EXPECT_EQ(graphics::drawTriangles(node, &ten, &indices, nullptr, "sideways").id, 2008);
    EXPECT_FALSE(graphics::drawTriangles(node, &ten, &indices, nullptr, "negative").failed());
    EXPECT_EQ(last(node).i32(28), -1);
}

TEST_F(GraphicsNativesTest, CopyFromReplacesOrRemovesTheDrawing)
{
    SObject* source = sprite();
    SObject* target = sprite();
    graphics::beginFill(source, 0xFF0000, 1);
    graphics::lineTo(source, 10, 10);
    graphics::lineTo(target, 5, 5);
    graphics::copyFrom(target, source);
    // The target must have a drawing of its own; sharing the source's would let later commands on
    // one node show up in the other.
    ASSERT_NE(target->vectorDrawing(), source->vectorDrawing());
    // The fill and the line of the source. Had the target's earlier line been kept, there would be
    // three.
    EXPECT_EQ(count(target), 2u);
    EXPECT_EQ(target->vectorDrawing()->bounds(), source->vectorDrawing()->bounds());
    graphics::copyFrom(target, nullptr);
    EXPECT_EQ(target->vectorDrawing(), nullptr);
    // A source without a drawing acts like a null source, and the copy must not make an empty
    // drawing on the target.
    graphics::copyFrom(target, sprite());
    EXPECT_EQ(target->vectorDrawing(), nullptr);
}

TEST_F(GraphicsNativesTest, ReadGraphicsDataGivesEachFillItsPath)
{
    SObject* node = sprite();
    EXPECT_TRUE(graphics::readGraphicsData(node, player(), true).empty());
    graphics::beginFill(node, 0x336699, 0.5);
    graphics::moveTo(node, 0, 0);
    graphics::lineTo(node, 10, 5);
    graphics::lineTo(node, 5, 10);
    graphics::endFill(node);
    const std::vector<graphics::GraphicsDataItem> items = graphics::readGraphicsData(node, player(), true);
    // Asserted, not expected, because the lines below index the three items.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, graphics::GraphicsDataItem::kFill);
    // Colour and alpha come back only roughly equal, so the checks allow 0.01 on alpha and 2 steps
    // on a channel.
    EXPECT_NEAR(items[0].fill.alpha, 0.5, 0.01);
    EXPECT_NEAR(double((items[0].fill.color >> 16) & 0xFF), 0x33, 2);
    EXPECT_NEAR(double(items[0].fill.color & 0xFF), 0x99, 2);
    EXPECT_EQ(items[1].kind, graphics::GraphicsDataItem::kPath);
    EXPECT_EQ(items[1].winding, "evenOdd");
    // Three points were recorded but four commands come back: the fill closes the open triangle
    // with a third line to its start, which makes four points and eight numbers.
    EXPECT_EQ(items[1].commands, (std::vector<int32_t> { 1, 2, 2, 2 }));
    EXPECT_EQ(items[1].data.size(), 8u);
    EXPECT_EQ(items[2].kind, graphics::GraphicsDataItem::kEndFill);
    // The capture leaves no render data behind.
    EXPECT_EQ(node->edges, nullptr);
}

} // namespace
