// The shape commands' records (rectangles, rounded rectangles, circles),
// path continuation, bitmap fills from script values through the
// registered resolver, and a Graphics without owner.
#include "player/display/VectorDrawing.h"
#include "player/display/tests/records/RecordsFixture.h"
#include "render/software/drawing/BitmapSource.h"
#include "render/software/drawing/GraphicsNatives.h"

#include <cmath>

namespace {

using graphics::GraphicsError;

// Values of DrawingCommand::kind(), as they are stored in the records. Moves and lines keep their
// point at 4 and 8.
constexpr uint8_t kMoveTo = 2;
constexpr uint8_t kLineTo = 3;
// A curve keeps its control point at 4 and 8 and its end at 12 and 16, so its end must not be read
// where a line's is.
constexpr uint8_t kCurveTo = 4;
// One record for a whole drawPath call. Its points are not in the record's own fields that anchors
// reads, so anchors passes over it.
constexpr uint8_t kPath = 10;

class GraphicsShapesTest : public RecordsFixture {
protected:
    SObject* sprite()
    {
        SObject* node = shapeNode(CharacterDefinition::kSprite);
        node->setFlag(SObject::kVisible, true);
        return node;
    }
    static std::vector<DrawingCommand> commands(SObject* node)
    {
        // Returns a copy, and an empty list for a node without a drawing, so the helpers below
        // work on a node where nothing was recorded.
        return node->vectorDrawing() ? node->vectorDrawing()->commands() : std::vector<DrawingCommand> {};
    }
    static std::vector<uint8_t> kinds(SObject* node)
    {
        std::vector<uint8_t> out;
        for (const DrawingCommand& c : commands(node))
            out.push_back(c.kind());
        return out;
    }
    // Every point a move, line or curve ends at, in twips.
    static std::vector<SPOINT> anchors(SObject* node)
    {
        std::vector<SPOINT> out;
        for (const DrawingCommand& c : commands(node)) {
            if (c.kind() == kMoveTo || c.kind() == kLineTo)
                out.push_back(SPOINT { c.i32(4), c.i32(8) });
            else if (c.kind() == kCurveTo)
                out.push_back(SPOINT { c.i32(12), c.i32(16) });
        }
        return out;
    }
};

TEST_F(GraphicsShapesTest, RectanglesAreAMoveAndFourLinesInRoundedTwips)
{
    SObject* node = sprite();
    // A NaN position counts as 0, while a NaN size is refused, as a later test checks. The top of
    // 1.025 pixels is 20.5 twips and goes to the even 20.
    ASSERT_FALSE(graphics::drawRect(node, NAN, 1.025, 10, 5).failed());
    EXPECT_EQ(kinds(node), (std::vector<uint8_t> { kMoveTo, kLineTo, kLineTo, kLineTo, kLineTo }));
    const std::vector<SPOINT> p = anchors(node);
    EXPECT_EQ(p[0].x, 0);
    EXPECT_EQ(p[0].y, 20);
    // The third point is the corner opposite the start: 10 pixels across is 200, and 5 pixels
    // below the top of 20 is 120.
    EXPECT_EQ(p[2].x, 200);
    EXPECT_EQ(p[2].y, 120);
}

TEST_F(GraphicsShapesTest, RoundRectanglesWithoutEllipseAreSquareAndLargeEllipsesAreClamped)
{
    {
        SObject* node = sprite();
        // A NaN ellipse height means the same as the width, here 0, so the corners are square.
        // Unlike drawRect, the path starts at the lower right corner, 2000 by 1000 twips.
        ASSERT_FALSE(graphics::drawRoundRect(node, 0, 0, 100, 50, 0, NAN).failed());
        EXPECT_EQ(kinds(node), (std::vector<uint8_t> { kMoveTo, kLineTo, kLineTo, kLineTo, kLineTo }));
        EXPECT_EQ(anchors(node)[0].x, 2000);
        EXPECT_EQ(anchors(node)[0].y, 1000);
    }
    SObject* node = sprite();
    // The height again follows the width, so the ellipse is 400 by 400 before it is cut to the
    // rectangle's 100 by 50.
    ASSERT_FALSE(graphics::drawRoundRect(node, 0, 0, 100, 50, 400, NAN).failed());
    // Radii 50 by 25 pixels: the corners meet, so the ellipse is the whole
    // rectangle; every point stays inside it and the extremes touch it.
    int32_t xmin = INT32_MAX, xmax = INT32_MIN, ymin = INT32_MAX, ymax = INT32_MIN;
    // Looks at end points and not at control points; that is enough because the middles of the
    // four sides are end points.
    for (const SPOINT& p : anchors(node)) {
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    EXPECT_EQ(xmin, 0);
    EXPECT_EQ(xmax, 2000);
    EXPECT_EQ(ymin, 0);
    EXPECT_EQ(ymax, 1000);
    // The right side's lower end sits at the ellipse's middle height.
    EXPECT_EQ(anchors(node)[0].y, 500);
}

TEST_F(GraphicsShapesTest, ComplexRoundRectanglesShareOversizedRadiiAndSkipEmptySides)
{
    {
        SObject* node = sprite();
        ASSERT_FALSE(graphics::drawRoundRectComplex(node, 0, 0, 100, 100, 0, 0, 0, 0).failed());
        EXPECT_EQ(kinds(node), (std::vector<uint8_t> { kMoveTo, kLineTo, kLineTo, kLineTo, kLineTo }));
    }
    SObject* node = sprite();
    // Two radii of 80 do not fit on a side of 100, so they share it and become 50 each.
    ASSERT_FALSE(graphics::drawRoundRectComplex(node, 0, 0, 100, 100, 80, 80, 80, 80).failed());
    // Radii of 50: a circle of four corners and no straight side between.
    EXPECT_EQ(kinds(node),
        (std::vector<uint8_t> {
            kMoveTo, kCurveTo, kCurveTo, kCurveTo, kCurveTo, kCurveTo, kCurveTo, kCurveTo, kCurveTo }));
    const std::vector<SPOINT> p = anchors(node);
    // The path starts on the right side where the lower right corner begins, at 100, 50 pixels.
    // After that corner's two curves it is at the middle of the bottom, 50, 100.
    EXPECT_EQ(p[0].x, 2000);
    EXPECT_EQ(p[0].y, 1000);
    EXPECT_EQ(p[2].x, 1000);
    EXPECT_EQ(p[2].y, 2000);
    // The 45-degree anchor: 50 pixels inset by 1 - sqrt 2 / 2.
    EXPECT_EQ(p[1].x, 2000 - int32_t(std::nearbyint(1000 * 0.292893218813453)));
}

TEST_F(GraphicsShapesTest, CirclesAndEllipsesAreRoundRectangles)
{
    SObject* circle = sprite();
    SObject* rounded = sprite();
    graphics::drawCircle(circle, 30, 40, 10);
    // The circle's bounding box: centre 30, 40 less the radius of 10 gives the corner 20, 30, and
    // the ellipse is as large as the box. Both must give the same points in the same order.
    graphics::drawRoundRect(rounded, 20, 30, 20, 20, 20, 20);
    EXPECT_EQ(anchors(circle).size(), anchors(rounded).size());
    for (size_t i = 0; i < anchors(circle).size(); ++i) {
        EXPECT_EQ(anchors(circle)[i].x, anchors(rounded)[i].x);
        EXPECT_EQ(anchors(circle)[i].y, anchors(rounded)[i].y);
    }
    SObject* ellipse = sprite();
    // An ellipse is given by the corner and size of its box, not by its centre. The start is the
    // middle of the right side: 40 pixels is 800 and half of 20 is 200.
    graphics::drawEllipse(ellipse, 0, 0, 40, 20);
    EXPECT_EQ(anchors(ellipse)[0].x, 800);
    EXPECT_EQ(anchors(ellipse)[0].y, 200);
}

TEST_F(GraphicsShapesTest, NaNSizesAreRefusedBeforeAnythingIsRecorded)
{
    const double n = NAN;
    SObject* node = sprite();
    // All calls share one node, so a single record left by any of them fails the check at the end.
    // The ellipse width of drawRoundRect is refused when NaN; its ellipse height is not in the
    // list because NaN is allowed there.
    const GraphicsError errors[] = {
        graphics::drawRect(node, 0, 0, n, 5),
        graphics::drawRect(node, 0, 0, 5, n),
        graphics::drawRoundRect(node, 0, 0, 5, 5, n, 2),
        graphics::drawRoundRect(node, 0, 0, n, 5, 2, 2),
        graphics::drawRoundRectComplex(node, 0, 0, 5, 5, 1, 1, n, 1),
        graphics::drawRoundRectComplex(node, 0, 0, 5, n, 1, 1, 1, 1),
        graphics::drawCircle(node, 0, 0, n),
        graphics::drawEllipse(node, 0, 0, 5, n),
    };
    for (const GraphicsError& e : errors)
        EXPECT_EQ(e.id, graphics::kInvalidParameter);
    EXPECT_TRUE(commands(node).empty());
}

TEST_F(GraphicsShapesTest, PathsOfOneWindingContinueTheRecordBefore)
{
    SObject* node = sprite();
    const std::vector<int32_t> cmds = { 1, 2 };
    const std::vector<double> data = { 0, 0, 10, 10 };
    // The first two calls have the same winding and so form one run: one move in front, and the
    // second record marked at 24 as going on from the first. The change to evenOdd starts a new
    // run with its own move and the mark back at 0.
    graphics::drawPath(node, &cmds, &data, "nonZero");
    graphics::drawPath(node, &cmds, &data, "nonZero");
    graphics::drawPath(node, &cmds, &data, "evenOdd");
    const std::vector<DrawingCommand> c = commands(node);
    EXPECT_EQ(kinds(node), (std::vector<uint8_t> { kMoveTo, kPath, kPath, kMoveTo, kPath }));
    EXPECT_EQ(c[0].byte(2), 1); // the pen stays
    EXPECT_EQ(c[1].u32(24), 0u);
    EXPECT_EQ(c[2].u32(24), 1u);
    EXPECT_EQ(c[4].u32(24), 0u);
}

// A stand-in for the BitmapData class: the script objects it knows by
// address.
struct FakeBitmaps {
    // Static because the resolver is a plain function and can carry no state. The test must set
    // this before a lookup of liveObject; the pointer does not own the core.
    static inline SBitmapCore* live = nullptr;
    // The made-up addresses are compared and never followed, so they need only differ from each
    // other and from null.
    static inline tvmplus::BitmapDataObject* liveObject
        = reinterpret_cast<tvmplus::BitmapDataObject*>(uintptr_t(0x1000));
    static inline tvmplus::BitmapDataObject* disposedObject
        = reinterpret_cast<tvmplus::BitmapDataObject*>(uintptr_t(0x2000));
    static graphics::BitmapLookup resolve(tvmplus::BitmapDataObject* object)
    {
        if (object == liveObject)
            return { graphics::BitmapLookup::kFound, live };
        if (object == disposedObject)
            return { graphics::BitmapLookup::kDisposed, nullptr };
        return { graphics::BitmapLookup::kNotBitmapData, nullptr };
    }
};

TEST_F(GraphicsShapesTest, BitmapFillsFindTheirBitmapThroughTheRegisteredResolver)
{
    SObject* node = sprite();
    tvmplus::BitmapDataObject* other = reinterpret_cast<tvmplus::BitmapDataObject*>(uintptr_t(0x3000));
    // Without a resolver no object is a BitmapData.
    graphics::setBitmapResolver(nullptr);
    // This object is known to the fake, but the fake is not registered yet, so the lookup fails
    // with the same error as a disposed bitmap.
    EXPECT_EQ(graphics::bitmapStyleOf(node, false, FakeBitmaps::liveObject, nullptr, true, false).id, 2015);
    FakeBitmaps::live = bitmapCore.get();
    graphics::setBitmapResolver(FakeBitmaps::resolve);
    // The fake would call null not a BitmapData, which gives 2015, so an id of 2007 shows that
    // null is dealt with apart from the resolver's answer.
    const GraphicsError none = graphics::bitmapStyleOf(node, false, nullptr, nullptr, true, false);
    EXPECT_EQ(none.id, 2007);
    EXPECT_STREQ(none.parameter, "bitmap");
    EXPECT_EQ(
        graphics::bitmapStyleOf(node, false, FakeBitmaps::disposedObject, nullptr, true, false).id, 2015);
    EXPECT_EQ(graphics::bitmapStyleOf(node, true, other, nullptr, true, false).id, 2015);
    EXPECT_TRUE(commands(node).empty());
    EXPECT_FALSE(graphics::bitmapStyleOf(node, true, FakeBitmaps::liveObject, nullptr, true, false).failed());
    // Stops the test before the index below if nothing was recorded, which also shows that the
    // refused calls left no record behind.
    ASSERT_EQ(commands(node).size(), 1u);
    EXPECT_EQ(commands(node)[0].pointer<BitmapReference>(16)->core, bitmapCore.get());
    // The registration outlives this test, so it is taken back for the tests that run after it.
    graphics::setBitmapResolver(nullptr);
}

TEST_F(GraphicsShapesTest, AGraphicsWithoutOwnerIgnoresEveryCommand)
{
    const std::vector<int32_t> cmds = { 1, 2 };
    // An odd number of coordinates, which is an error on a real node. The calls below pass this,
    // NaN sizes and null arguments on purpose: without an owner they must succeed, so the owner
    // has to be checked before the arguments.
    const std::vector<double> odd = { 0, 0, 10 };
    // The calls without a result have nothing to compare; they pass by returning without touching
    // the null node.
    graphics::clear(nullptr);
    graphics::beginFill(nullptr, 0xFF, 1);
    graphics::lineStyle(nullptr, 2, 0, 1, false, "normal", nullptr, nullptr, 3);
    graphics::moveTo(nullptr, 1, 2);
    graphics::lineTo(nullptr, 1, 2);
    graphics::curveTo(nullptr, 1, 2, 3, 4);
    graphics::cubicCurveTo(nullptr, 1, 2, 3, 4, 5, 6);
    graphics::endFill(nullptr);
    graphics::copyFrom(nullptr, sprite());
    EXPECT_FALSE(graphics::drawRect(nullptr, 0, 0, NAN, 1).failed());
    EXPECT_FALSE(graphics::drawRoundRect(nullptr, 0, 0, 1, 1, NAN, NAN).failed());
    EXPECT_FALSE(graphics::drawRoundRectComplex(nullptr, 0, 0, 1, 1, NAN, 0, 0, 0).failed());
    EXPECT_FALSE(graphics::drawPath(nullptr, &cmds, &odd, nullptr).failed());
    EXPECT_FALSE(graphics::drawTriangles(nullptr, &odd, nullptr, nullptr, nullptr).failed());
    EXPECT_FALSE(graphics::gradientStyle(
        nullptr, player(), false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0)
                     .failed());
    EXPECT_FALSE(graphics::bitmapStyle(nullptr, false, nullptr, nullptr, true, false).failed());
    EXPECT_FALSE(graphics::bitmapStyleOf(nullptr, false, nullptr, nullptr, true, false).failed());
    EXPECT_TRUE(graphics::readGraphicsData(nullptr, player(), true).empty());
}

TEST_F(GraphicsShapesTest, AStrokedRunReadsBackAsAStrokeBeforeItsPathAndEndsWithADefaultStroke)
{
    using Item = graphics::GraphicsDataItem;
    SObject* node = sprite();
    EXPECT_TRUE(graphics::readGraphicsData(node, player(), true).empty());
    graphics::lineStyle(node, 2, 0x00FF00, 1, false, "normal", nullptr, nullptr, 3);
    graphics::moveTo(node, 0, 0);
    graphics::lineTo(node, 10, 0);
    graphics::lineTo(node, 10, 10);
    const std::vector<Item> items = graphics::readGraphicsData(node, player(), true);
    // Also guards the indexes below: size() is unsigned, so size() - 2 would wrap to a huge number
    // on a shorter list.
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0].kind, Item::kStroke);
    // Thickness is read back in pixels, not in the twips of the record.
    EXPECT_EQ(items[0].thickness, 2);
    // The stroke's paint comes with the stroke itself, so no separate fill item stands before the
    // path. This also tells it from the closing stroke, which has none.
    EXPECT_TRUE(items[0].hasFill);
    EXPECT_EQ(items[1].kind, Item::kPath);
    EXPECT_FALSE(items[1].commands.empty());
    // After the last run: a default stroke that ends the line style, then
    // the end of its fill.
    EXPECT_EQ(items[items.size() - 2].kind, Item::kStroke);
    EXPECT_EQ(items[items.size() - 2].thickness, 0);
    EXPECT_FALSE(items[items.size() - 2].hasFill);
    EXPECT_EQ(items.back().kind, Item::kEndFill);
}

} // namespace
