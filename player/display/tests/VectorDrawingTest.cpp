// player/display/tests/VectorDrawingTest.cpp: the drawing command buffer:
// its growth and encoding, the style rules, the running bounds by content
// version, paths and triangles in the path store, clearing and cloning.
#include "player/display/VectorDrawing.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/PathData.h"
#include "player/display/SObject.h"
#include "player/display/TriangleTexture.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/GC.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Takes both x limits before both y limits, the order SRECT itself uses, so rect(-40, 140, -40,
// 40) is 180 wide and 80 high.
SRECT rect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax)
{
    return SRECT { xmin, xmax, ymin, ymax };
}

// Reduces a buffer to the kinds of its commands in order, so a test can check at once what was
// appended, in what order, and which extra commands the drawing put in by itself.
std::vector<uint8_t> kinds(const VectorDrawing& drawing)
{
    std::vector<uint8_t> out;
    for (const DrawingCommand& c : drawing.commands())
        out.push_back(c.kind());
    return out;
}

// Supplies the player, movie and nodes for the tests that depend on a content version, a collector
// or a node's own drawing. The plain buffer tests need none of these and pass a null node to each
// append.
class VectorDrawingTest : public LegacyPlayerFixture {
protected:
    // A node on the root movie's timeline, content of version.
    SObject* timelineNode(int version)
    {
        // The version belongs to the root movie, so it is set before the clip is added;
        // LineBoundsByContentVersion asserts that the node then reports it.
        player()->rootMovie()->setVersion(version);
        SObject* node = addClip(level0(), "drawn");
        return node;
    }
};

TEST(VectorDrawingBuffer, GrowsByHalfFromTwoHundredEightyWords)
{
    // A new drawing holds no memory until its first append, which takes 280 words at once. When
    // those run out, the capacity grows by half: 280 + 140 = 420.
    VectorDrawing drawing;
    EXPECT_EQ(drawing.wordCapacity(), 0u);
    drawing.moveTo(nullptr, 0, 0);
    EXPECT_EQ(drawing.wordCapacity(), 280u);
    // 93 three-word commands fill 279 words; the 94th needs room for 282.
    for (int i = 1; i < 93; ++i)
        drawing.moveTo(nullptr, i, i);
    EXPECT_EQ(drawing.wordCapacity(), 280u);
    drawing.moveTo(nullptr, 93, 93);
    EXPECT_EQ(drawing.wordCapacity(), 420u);
    EXPECT_EQ(drawing.commandCount(), 94u);
    // Nothing was lost in the move.
    const std::vector<DrawingCommand> commands = drawing.commands();
    // A move is a header word, then x at byte 4 and y at byte 8. Command 50 was written before the
    // growth and command 93 caused it, so the two checks cover both the copied part and the new
    // one.
    EXPECT_EQ(commands[50].i32(4), 50);
    EXPECT_EQ(commands[93].i32(8), 93);
}

TEST(VectorDrawingBuffer, EveryKindHasItsLength)
{
    // Lengths are in 32-bit words and include the header word: a cubic is 1 + 6 coordinates = 7,
    // and an end of fill is the header alone.
    const uint8_t expected[] = { 3, 8, 3, 3, 5, 7, 4, 1, 6, 8, 7, 8, 1 };
    for (int kind = 0; kind < kDrawKindCount; ++kind)
        EXPECT_EQ(kDrawingCommandWords[kind], expected[kind]) << kind;
    // And the appends use them: each command starts where the last ended.
    VectorDrawing drawing;
    const uint32_t colors[2] = { 0xFF0000, 0x0000FF };
    const float alphas[2] = { 100, 50 };
    const int32_t ratios[2] = { 0, 255 };
    drawing.beginFill(nullptr, 0x123456, false, 100);
    drawing.beginGradientFill(nullptr, true, 2, colors, alphas, ratios, MATRIX::identity(), 0, false);
    drawing.moveTo(nullptr, 1, 2);
    drawing.lineTo(nullptr, 3, 4);
    drawing.curveTo(nullptr, 5, 6, 7, 8);
    drawing.cubicCurveTo(nullptr, 1, 2, 3, 4, 5, 6);
    drawing.lineStyle(nullptr, 2, 0xABCDEF, false, 0, 0, 100);
    drawing.endFill(nullptr);
    drawing.beginBitmapFill(
        nullptr, std::make_unique<BitmapReference>(), MATRIX::identity(), true, false, false);
    const int32_t commands[2] = { kPathMoveTo, kPathLineTo };
    const double data[4] = { 0, 0, 1, 1 };
    drawing.drawPath(nullptr, commands, 2, data, 4, kWindingEvenOdd);
    const double vertices[6] = { 0, 0, 1, 0, 0, 1 };
    drawing.drawTriangles(nullptr, vertices, 6, nullptr, 0, nullptr, 0, 0);
    // The second and third 2 do not come from moveTo: drawPath and drawTriangles each put a marker
    // move in front of their own command here. Kinds 9 and 12 are not produced by these calls, so
    // only the length table above covers them.
    const std::vector<uint8_t> expectedKinds = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 2, 10, 2, 11 };
    EXPECT_EQ(kinds(drawing), expectedKinds);
    for (const DrawingCommand& c : drawing.commands())
        EXPECT_EQ(c.words(), kDrawingCommandWords[c.kind()]);
    const std::vector<DrawingCommand> all = drawing.commands();
    EXPECT_EQ(all[0].u32(8), 0x123456u);
    // Alpha is stored as the percentage times 255, so 100 becomes 25500.
    EXPECT_EQ(all[0].u16(6), 25500);
    // Byte 16 is the fifth and last word of a curve, the anchor's y; byte 24 below is likewise the
    // last of a cubic's seven words. Reading the last argument back shows that the whole list was
    // stored in order.
    EXPECT_EQ(all[4].i32(16), 8);
    EXPECT_EQ(all[5].i32(24), 6);
    EXPECT_EQ(all[6].u32(12), 0xABCDEFu);
    EXPECT_EQ(all[8].byte(6), 1); // clip
}

TEST(VectorDrawingBuffer, LineStyleWidthAlphaAndMiter)
{
    // Width is held to 0..255 pixels and then stored in twips: 300 becomes 255 * 20 = 5100, and -4
    // becomes 0. The miter limit is stored only with kMiter, raised to at least 256 (128 gives
    // 256) and capped at 0xFFFF. Alpha is held to 0..100 before it is multiplied by 255, so 200
    // gives 25500, -1 gives 0 and 50 gives 12750; NaN also ends as 0.
    const struct {
        int32_t pixels;
        uint16_t flags;
        int32_t miter;
        float alpha;
        uint16_t width, storedMiter, storedAlpha;
    } cases[] = {
        { 300, 0, 768, 100, 5100, 0, 25500 },
        { 0, 0, 0, 50, 0, 0, 12750 },
        { -4, 0, 0, 200, 0, 0, 25500 },
        { 2, LineFlags::kMiter, 128, -1, 40, 256, 0 },
        { 2, LineFlags::kMiter, 768, 100, 40, 768, 25500 },
        { 2, LineFlags::kMiter, 100000, 100, 40, 0xFFFF, 25500 },
        { 2, LineFlags::kBevel, 768, NAN, 40, 0, 0 },
    };
    for (const auto& c : cases) {
        VectorDrawing drawing;
        drawing.lineStyle(nullptr, c.pixels, 0, false, c.flags, c.miter, c.alpha);
        const DrawingCommand command = drawing.commands()[0];
        EXPECT_EQ(command.u16(8), c.width) << c.pixels;
        EXPECT_EQ(command.u16(4), c.storedMiter) << c.miter;
        EXPECT_EQ(command.u16(10), c.storedAlpha) << c.alpha;
        EXPECT_EQ(drawing.lineWidth(), c.width);
    }
}

TEST(VectorDrawingBuffer, StrokeScaleFlagsFollowTheScaleMode)
{
    // No scale flag gives 1 and kScaleNone gives 2. Both one-axis modes give 3, so these bits
    // cannot tell a vertical mode from a horizontal one.
    const struct {
        uint16_t mode;
        uint8_t bits;
    } cases[] = { { 0, 1 }, { LineFlags::kScaleVertical, 3 }, { LineFlags::kScaleHorizontal, 3 },
        { LineFlags::kScaleNone, 2 } };
    for (const auto& c : cases) {
        VectorDrawing drawing;
        drawing.lineStyle(nullptr, 1, 0, false, c.mode, 0, 100);
        EXPECT_EQ(drawing.strokeScaleBits(), c.bits) << c.mode;
        drawing.clear(nullptr);
        EXPECT_EQ(drawing.strokeScaleBits(), 0);
    }
}

TEST(VectorDrawingBuffer, GradientsOverSixteenStopsOrRatio255AppendNothing)
{
    // Seventeen stops, one more than a ramp takes, with colours, alphas and ratios that are
    // otherwise valid, so the count alone causes the first refusal.
    std::vector<uint32_t> colors(17, 0xFF);
    std::vector<float> alphas(17, 100);
    std::vector<int32_t> ratios(17, 10);
    VectorDrawing drawing;
    EXPECT_FALSE(drawing.beginGradientFill(
        nullptr, true, 17, colors.data(), alphas.data(), ratios.data(), {}, 0, false));
    // Index 1 lies within the two stops passed below, so the bad ratio is really read. 256 and -1
    // are the nearest values outside the accepted 0..255.
    ratios[1] = 256;
    EXPECT_FALSE(drawing.beginGradientFill(
        nullptr, true, 2, colors.data(), alphas.data(), ratios.data(), {}, 0, false));
    ratios[1] = -1;
    EXPECT_FALSE(drawing.beginGradientFill(
        nullptr, true, 2, colors.data(), alphas.data(), ratios.data(), {}, 0, false));
    EXPECT_EQ(drawing.commandCount(), 0u);
    // The call that succeeds sits on both limits: sixteen stops and a ratio of 255. The ratios run
    // 10, 255, 10 and so on, so they need not ascend to be accepted.
    ratios[1] = 255;
    alphas[0] = 150;
    alphas[1] = 50;
    EXPECT_TRUE(drawing.beginGradientFill(
        nullptr, false, 16, colors.data(), alphas.data(), ratios.data(), {}, GradientFlags::kReflect, true));
    const DrawingCommand c = drawing.commands()[0];
    // The stops live in a separate ramp that the command points to, which lets a gradient keep its
    // fixed eight words for any number of stops.
    const GradientRamp* ramp = c.pointer<GradientRamp>(16);
    EXPECT_EQ(ramp->count, 16);
    EXPECT_EQ(ramp->colors[0], 0xFF0000FFu); // alpha clamped to 100 percent
    EXPECT_EQ(ramp->colors[1], 0x7F0000FFu); // 50 / 100 * 255 truncated
    EXPECT_EQ(c.byte(5), 1);
    EXPECT_EQ(c.u16(6), 0);
    EXPECT_EQ(c.u32(24), GradientFlags::kReflect);
}

// What the path store holds counts in the collector's external memory,
// growth by growth, until the store goes.
TEST_F(VectorDrawingTest, ThePathStoreCountsInTheCollectorsExternalMemory)
{
    VHgc::GC* gc = VHgc::GC::getGC(timelineNode(10));
    const uint64_t before = gc->externalBytes(1);
    {
        PathData store(gc);
        // The three arrays start with 160 entries each, one of int32_t and two of float: 160 * 12
        // = 1920 bytes, counted before anything is stored.
        EXPECT_EQ(gc->externalBytes(1) - before, 160 * (sizeof(int32_t) + 2 * sizeof(float)));
        // A request for 1000 entries reserves a quarter more, 1250. The larger block replaces the
        // first 160 floats in the count instead of adding to them: 160 * 8 + 1250 * 4 = 6280
        // bytes.
        store.coordinates.append(nullptr, 1000);
        EXPECT_EQ(
            gc->externalBytes(1) - before, 160 * (sizeof(int32_t) + sizeof(float)) + 1250 * sizeof(float));
        // A clone takes over the capacity of 1250, not just the 1000 entries in use, and reports
        // to the same collector, so the total is exactly double.
        const std::unique_ptr<PathData> copy = store.clone();
        EXPECT_EQ(gc->externalBytes(1) - before,
            2 * (160 * (sizeof(int32_t) + sizeof(float)) + 1250 * sizeof(float)));
    }
    // The end of the block destroyed both the copy and the store. Each must give back exactly what
    // it had added, or the count would not return to its first value.
    EXPECT_EQ(gc->externalBytes(1), before);
}

TEST_F(VectorDrawingTest, LineBoundsByContentVersion)
{
    // The line is 2 pixels wide, 40 twips. In version 7 both rectangles grow by the full width, 40
    // on each side. From version 8 on, the stroke bounds grow by half of it, 20, and the edge
    // bounds not at all, so a flat line has edge bounds without height.
    const struct {
        int version;
        SRECT bounds, edgeBounds;
    } cases[] = {
        { 7, rect(-40, 140, -40, 40), rect(-40, 140, -40, 40) },
        { 8, rect(-20, 120, -20, 20), rect(0, 100, 0, 0) },
        { 43, rect(-20, 120, -20, 20), rect(0, 100, 0, 0) },
    };
    for (const auto& c : cases) {
        SObject* node = timelineNode(c.version);
        ASSERT_EQ(node->getContentVersion(), c.version);
        VectorDrawing* drawing = node->ensureVectorDrawing();
        drawing->lineStyle(node, 2, 0, false, 0, 0, 100);
        drawing->moveTo(node, 0, 0);
        drawing->lineTo(node, 100, 0);
        EXPECT_EQ(drawing->bounds(), c.bounds) << c.version;
        EXPECT_EQ(drawing->edgeBounds(), c.edgeBounds) << c.version;
        // Every append marks the node changed.
        EXPECT_TRUE(node->hasFlag(SObject::kContentChanged));
    }
}

TEST(VectorDrawingBuffer, MiterGrowsTheBoundsUntilTheExactMeasure)
{
    VectorDrawing drawing;
    // With a miter the bounds are first a generous estimate taken from the limit alone. The edge
    // bounds never include it, which is why they are already final here.
    drawing.lineStyle(nullptr, 2, 0, false, LineFlags::kMiter, 768, 100);
    drawing.moveTo(nullptr, 0, 0);
    drawing.lineTo(nullptr, 100, 0);
    // ((768 + 256) * 40) / 512 = 80 on every side.
    EXPECT_EQ(drawing.bounds(), rect(-80, 180, -80, 80));
    EXPECT_EQ(drawing.edgeBounds(), rect(0, 100, 0, 0));
    ASSERT_TRUE(drawing.exactBoundsPending());
    // The refresh replaces the estimate and clears the pending state, so the bounds may shrink
    // here: 80 on each side becomes 20.
    drawing.refreshExactBounds(nullptr);
    EXPECT_FALSE(drawing.exactBoundsPending());
    // The measured stroke: half the width around the segment.
    EXPECT_EQ(drawing.bounds(), rect(-20, 120, -20, 20));
    // Round joints keep the estimate exact: nothing is pending.
    VectorDrawing round;
    // The limit of 768 is passed again, but without kMiter it has no effect on the bounds, so
    // there is no estimate to measure later.
    round.lineStyle(nullptr, 2, 0, false, 0, 768, 100);
    round.lineTo(nullptr, 10, 0);
    EXPECT_FALSE(round.exactBoundsPending());
}

TEST_F(VectorDrawingTest, ANodeReportsItsDrawingsBounds)
{
    SObject* node = timelineNode(10);
    VectorDrawing* drawing = node->ensureVectorDrawing();
    drawing->lineStyle(node, 2, 0, false, LineFlags::kMiter, 768, 100);
    drawing->moveTo(node, 0, 0);
    drawing->lineTo(node, 100, 0);
    // Argument 0 asks for the edges alone and argument 1 includes the stroke. Callers that go
    // through the node need not call refreshExactBounds themselves.
    EXPECT_EQ(node->getLocalBounds(0), rect(0, 100, 0, 0));
    // The query measures the miter estimate away.
    EXPECT_EQ(node->getLocalBounds(1), rect(-20, 120, -20, 20));
    EXPECT_FALSE(drawing->exactBoundsPending());
}

TEST(VectorDrawingBuffer, CurveAndCubicBoundsAreExact)
{
    VectorDrawing drawing;
    drawing.moveTo(nullptr, 0, 0);
    drawing.curveTo(nullptr, 50, 100, 100, 0);
    // The control point at y = 100 is not on the curve. The curve peaks at t = 0.5, where y = 2 *
    // 0.25 * 100 = 50.
    EXPECT_EQ(drawing.edgeBounds(), rect(0, 100, 0, 50));
    drawing.moveTo(nullptr, 0, 200);
    drawing.cubicCurveTo(nullptr, 0, 300, 100, 300, 100, 200);
    // The cubic also peaks at t = 0.5: (200 + 3 * 300 + 3 * 300 + 200) / 8 = 275, short of its
    // control points at 300. The rectangle is the union with the curve before it.
    EXPECT_EQ(drawing.edgeBounds(), rect(0, 100, 0, 275));
    EXPECT_EQ(drawing.pen().x, 100);
}

TEST(VectorDrawingBuffer, PathsOfAnotherWindingStartWithAMarkerMove)
{
    VectorDrawing drawing;
    const int32_t commands[3] = { kPathMoveTo, kPathLineTo, kPathLineTo };
    const double data[6] = { 0, 0, 10, 0, 10, 10 };
    // The first path counts as a change of winding and gets a marker, the second continues the
    // same group without one, and the non-zero path starts a new group behind its own marker.
    drawing.drawPath(nullptr, commands, 3, data, 6, kWindingEvenOdd);
    drawing.drawPath(nullptr, commands, 3, data, 6, kWindingEvenOdd);
    drawing.drawPath(nullptr, commands, 3, data, 6, kWindingNonZero);
    const std::vector<uint8_t> expected = { kDrawMove, kDrawPath, kDrawPath, kDrawMove, kDrawPath };
    EXPECT_EQ(kinds(drawing), expected);
    const std::vector<DrawingCommand> all = drawing.commands();
    EXPECT_EQ(all[0].byte(2), 1); // a marker: the pen stays
    // This word is 0 for a path that directly follows a marker and 1 for the second path of the
    // same group; after the next marker it is 0 again.
    EXPECT_EQ(all[1].u32(24), 0u);
    EXPECT_EQ(all[2].u32(24), 1u);
    EXPECT_EQ(all[4].u32(24), 0u);
    EXPECT_EQ(all[4].u32(20), kWindingNonZero);
    // Commands with the closing move, coordinates in twips with its point.
    const PathData& store = *drawing.pathData();
    // The command keeps first and end positions in the store, with the end not included: three
    // commands and the added closing move make 4, and their four points make 8 coordinates.
    EXPECT_EQ(all[1].u32(8) - all[1].u32(4), 4u);
    EXPECT_EQ(store.commands[all[1].u32(8) - 1], kPathMoveTo);
    // The sixth value given, 10 pixels, is stored as 10 * 20 = 200 twips.
    EXPECT_EQ(store.coordinates[all[1].u32(12) + 5], 200.0f);
    EXPECT_EQ(all[1].u32(16) - all[1].u32(12), 8u);
    EXPECT_EQ(drawing.edgeBounds(), rect(0, 200, 0, 200));
    // Too little to draw: nothing.
    drawing.drawPath(nullptr, commands, 0, data, 6, kWindingEvenOdd);
    drawing.drawPath(nullptr, commands, 3, data, 1, kWindingEvenOdd);
    EXPECT_EQ(drawing.commandCount(), 5u);
}

TEST(VectorDrawingBuffer, ClearFreesAndResetsButKeepsTheArray)
{
    VectorDrawing drawing;
    // This line leaves a width, a miter limit and a pending exact measure behind, and the moves
    // below shift the pen, so every reset checked after the clear has something to undo.
    drawing.lineStyle(nullptr, 3, 0, false, LineFlags::kMiter, 768, 100);
    drawing.moveTo(nullptr, 5, 5);
    drawing.lineTo(nullptr, 50, 50);
    const uint32_t capacity = drawing.wordCapacity();
    drawing.clear(nullptr);
    EXPECT_EQ(drawing.commandCount(), 0u);
    // The array stays allocated, so a drawing that is cleared and redrawn over and over does not
    // have to grow again each time.
    EXPECT_EQ(drawing.wordCapacity(), capacity);
    EXPECT_TRUE(drawing.bounds().isEmpty());
    EXPECT_TRUE(drawing.edgeBounds().isEmpty());
    EXPECT_FALSE(drawing.exactBoundsPending());
    EXPECT_EQ(drawing.pen().x, 0);
    EXPECT_EQ(drawing.largestMiterLimit(), 0);
    EXPECT_EQ(drawing.lineWidth(), 0);
}

TEST_F(VectorDrawingTest, CloneGivesTheTargetItsOwnRecords)
{
    SObject* source = timelineNode(10);
    SObject* target = addClip(level0(), "copy");
    VectorDrawing* drawing = source->ensureVectorDrawing();
    auto reference = std::make_unique<BitmapReference>();
    reference->node = source;
    // The bitmap reference is moved into the drawing, which owns it from here on; the local
    // pointer is empty after this call.
    drawing->beginBitmapFill(source, std::move(reference), MATRIX::identity(), false, true, false);
    const uint32_t colors[2] = { 0xFF0000, 0x0000FF };
    const float alphas[2] = { 100, 100 };
    const int32_t ratios[2] = { 0, 255 };
    drawing->beginGradientFill(source, true, 2, colors, alphas, ratios, MATRIX::identity(), 0, false);
    const int32_t commands[2] = { kPathMoveTo, kPathLineTo };
    const double data[4] = { 1, 1, 5, 5 };
    drawing->drawPath(source, commands, 2, data, 4, kWindingEvenOdd);
    // The clone is made for a given node: that node is written into the copied bitmap reference,
    // while the source's reference keeps its own.
    target->installVectorDrawing(drawing->clone(target));
    VectorDrawing* copy = target->vectorDrawing();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(kinds(*copy), kinds(*drawing));
    const DrawingCommand original = drawing->commands()[0];
    const DrawingCommand cloned = copy->commands()[0];
    // The commands hold pointers to their reference, matrix and ramp. Each must be a separate
    // object in the copy, because clearing one drawing frees its records and would leave the other
    // pointing at freed memory.
    EXPECT_NE(cloned.pointer<BitmapReference>(16), original.pointer<BitmapReference>(16));
    EXPECT_EQ(cloned.pointer<BitmapReference>(16)->node, target);
    EXPECT_EQ(original.pointer<BitmapReference>(16)->node, source);
    EXPECT_NE(cloned.pointer<MATRIX>(8), original.pointer<MATRIX>(8));
    EXPECT_NE(
        copy->commands()[1].pointer<GradientRamp>(16), drawing->commands()[1].pointer<GradientRamp>(16));
    EXPECT_EQ(copy->bounds(), drawing->bounds());
    EXPECT_EQ(copy->pathData()->coordinates.length(), drawing->pathData()->coordinates.length());
    // Clearing the source leaves the copy whole.
    drawing->clear(source);
    // Two fills, the marker move and the path: four commands, still readable with their reference
    // intact after the source has freed its own.
    EXPECT_EQ(copy->commandCount(), 4u);
    EXPECT_EQ(copy->commands()[0].pointer<BitmapReference>(16)->node, target);
    // Removing a drawing leaves the node without one.
    target->installVectorDrawing(nullptr);
    EXPECT_EQ(target->vectorDrawing(), nullptr);
}

TEST(PathStore, StartsWithRoomForOneHundredSixtyAndGrowsByAQuarter)
{
    PathData store;
    EXPECT_EQ(store.commands.capacity(), 160u);
    EXPECT_EQ(store.coordinates.capacity(), 160u);
    EXPECT_EQ(store.textures.capacity(), 160u);
    // Growth is measured from the size asked for, not from the old capacity: 200 * 5 / 4 = 250. A
    // request that already fits, such as the 100 below, changes nothing.
    store.coordinates.grow(200);
    EXPECT_EQ(store.coordinates.capacity(), 250u);
    store.coordinates.grow(100);
    EXPECT_EQ(store.coordinates.capacity(), 250u);
    const int32_t values[3] = { 7, 8, 9 };
    // An append returns the range it filled, with the end not included, so the next range starts
    // where this one ended: 0..3, then 3..5. Positions stay valid when the array moves to a larger
    // block, which pointers would not.
    const PathRange first = store.commands.append(values, 3);
    const PathRange second = store.commands.append(values, 2);
    EXPECT_EQ(first.first, 0u);
    EXPECT_EQ(first.end, 3u);
    EXPECT_EQ(second.first, 3u);
    EXPECT_EQ(second.end, 5u);
    std::unique_ptr<PathData> copy = store.clone();
    EXPECT_EQ(copy->commands.length(), 5u);
    EXPECT_EQ(copy->commands[4], 8);
    store.clear();
    EXPECT_EQ(store.commands.length(), 0u);
    EXPECT_EQ(store.commands.capacity(), 160u);
}

TEST(PathStore, StrokeBoundsGrowByTheMarginOfWidthAndMiter)
{
    // The margin is (miter + 256) * width / 512, rounded up: width 20 with limit 768 gives 1024 *
    // 20 / 512 = 40, and width 21 without a miter gives 10.5, taken as 11. With limit 0 this is
    // half the width.
    const struct {
        int32_t width, miter, margin;
    } cases[] = { { 20, 768, 40 }, { 20, 0, 10 }, { 21, 0, 11 }, { 40, 256, 40 }, { 40, 768, 80 } };
    for (const auto& c : cases) {
        EXPECT_EQ(PathData::strokeMargin(c.width, c.miter), c.margin) << c.width << " " << c.miter;
        PathData store;
        const int32_t commands[3] = { kPathMoveTo, kPathLineTo, kPathMoveTo };
        // Appended straight to the store, these values are already twips, unlike the pixels that
        // drawPath takes. The closing move and its pair are written out by hand for the same
        // reason.
        const float data[6] = { 0, 0, 100, 0, 0, 0 };
        const PathCommandRef path { store.commands.append(commands, 3), store.coordinates.append(data, 6),
            1 };
        SPOINT pen;
        SRECT fill;
        SRECT stroke;
        store.pathBounds(path, c.width, c.miter, 43, &pen, &fill, &stroke);
        // The fill rectangle covers the points alone; width and miter widen only the stroke
        // rectangle.
        EXPECT_EQ(fill, rect(0, 100, 0, 0));
        EXPECT_EQ(stroke, rect(-c.margin, 100 + c.margin, -c.margin, c.margin));
    }
}

// A sink that writes what the walk did as text.
class TracePath final : public PathSink {
public:
    // Capitals open a fill or stroke and small letters close it, so the text shows how the two
    // nest as well as the order of the pieces.
    void beginFill(SPOINTF) override { trace += "F"; }
    void beginStroke() override { trace += "S"; }
    void line(SPOINTF, SPOINTF to, bool fill, bool) override { piece("L", to, fill); }
    void curve(SPOINTF, SPOINTF, SPOINTF to, bool fill, bool) override { piece("Q", to, fill); }
    void cubic(SPOINTF, SPOINTF, SPOINTF, SPOINTF to, bool fill, bool) override { piece("C", to, fill); }
    void closeFill(SPOINTF, SPOINTF start) override { piece("z", start, true); }
    void endFill() override { trace += "f"; }
    void endStroke() override { trace += "s"; }
    std::string trace;

private:
    // Writes the kind, + when the piece also belongs to a fill or - when it is stroke only, and
    // the end point cut to whole numbers, as in "L+10,0 ".
    void piece(const char* kind, SPOINTF to, bool fill)
    {
        trace += kind;
        trace += fill ? "+" : "-";
        trace += std::to_string(int(to.x)) + "," + std::to_string(int(to.y)) + " ";
    }
};

TEST(PathStore, WalkOpensFillsOnlyForTwoDrawingCommandsAndReadsByVersion)
{
    // A fill opens only if the path has at least two drawing commands, decided before the first
    // piece is reported. The code above 6 also ends that count: 1, 2, 7, 2 holds two lines but is
    // drawn as a stroke only. A cubic that the version skips does not count either. The last case
    // has no closing move, and its fill is still closed back to 1,1, the second pair of the wide
    // move.
    const struct {
        std::vector<int32_t> commands;
        std::vector<float> data;
        int32_t version;
        const char* trace;
    } cases[] = {
        // move, line, line: a filled triangle closed back to its start.
        { { 1, 2, 2, 1 }, { 0, 0, 10, 0, 10, 10, 0, 0 }, 43, "FSL+10,0 L+10,10 z+0,0 fs" },
        // move, line: a stroke only.
        { { 1, 2, 1 }, { 0, 0, 10, 0, 0, 0 }, 43, "SL-10,0 s" },
        // Version 12 skips the cubic and reads its pairs for the next line.
        { { 1, 6, 2, 1 }, { 0, 0, 5, 5, 0, 0 }, 12, "SL-5,5 s" },
        { { 1, 6, 2, 1 }, { 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 0, 0 }, 13, "FSC+3,3 L+4,4 z+0,0 fs" },
        // A wide line without its second pair draws up to the line before
        // (whose fill, opened for the wide line, closes at once).
        { { 1, 2, 5 }, { 0, 0, 10, 0, 99, 99 }, 43, "FSL+10,0 z+0,0 fs" },
        // A code above 6 ends the walk.
        { { 1, 2, 7, 2 }, { 0, 0, 10, 0, 20, 0 }, 43, "SL-10,0 s" },
        // Wide moves and lines skip their first pair.
        { { 4, 5, 5 }, { 9, 9, 1, 1, 9, 9, 2, 2, 9, 9, 3, 1 }, 43, "FSL+2,2 L+3,1 z+1,1 fs" },
    };
    for (const auto& c : cases) {
        PathData store;
        const PathCommandRef path { store.commands.append(c.commands.data(), uint32_t(c.commands.size())),
            store.coordinates.append(c.data.data(), uint32_t(c.data.size())), 1 };
        TracePath sink;
        SPOINT pen;
        store.walkPath(path, c.version, true, &pen, sink);
        EXPECT_EQ(sink.trace, c.trace);
    }
}

TEST(PathStore, TrianglesCheckIndicesAndCull)
{
    PathData store;
    // Two triangles, the first of positive area, the second negative, then
    // a degenerate one.
    const float vertices[8] = { 0, 0, 10, 0, 10, 10, 0, 10 };
    // With these vertices, (0, 1, 2) has a cross product of 100, (0, 3, 2) has -100, and (0, 0, 1)
    // repeats a corner and has 0.
    const int32_t indices[9] = { 0, 1, 2, 0, 3, 2, 0, 0, 1 };
    const TriangleCommandRef t { store.coordinates.append(vertices, 8), store.commands.append(indices, 9), {},
        1 };
    EXPECT_EQ(PathData::vertexCount(t), 4u);
    EXPECT_EQ(PathData::triangleCount(t), 3u);
    std::vector<bool> kept;
    for (uint32_t i = 0; i < 3; ++i) {
        uint32_t index[3];
        ASSERT_TRUE(store.triangleIndices(t, i, index));
        kept.push_back(!PathData::culled(
            t.culling, store.vertex(t, index[0]), store.vertex(t, index[1]), store.vertex(t, index[2])));
    }
    // Culling 1 drops the positive triangle and the one without area and keeps the negative one.
    // Culling 0, below, drops nothing, not even three equal points.
    EXPECT_EQ(kept, (std::vector<bool> { false, true, false }));
    EXPECT_FALSE(PathData::culled(0, SPOINTF {}, SPOINTF {}, SPOINTF {}));
    // An index past the vertices ends the command.
    const int32_t bad[3] = { 0, 1, 4 };
    // Reuses the four vertices with other indices. Valid indices are 0 to 3, so 4 is the first one
    // out of range.
    const TriangleCommandRef u { t.vertices, store.commands.append(bad, 3), {}, 0 };
    uint32_t index[3];
    EXPECT_FALSE(store.triangleIndices(u, 0, index));
    // Texture values count only as two or three per vertex.
    const float uvt[12] = {};
    // The stride is the number of values per vertex: 8 / 4 = 2 and 12 / 4 = 3. Five values fit
    // neither, so the stride is 0.
    EXPECT_EQ(
        PathData::textureStride(TriangleCommandRef { t.vertices, {}, store.textures.append(uvt, 8), 0 }), 2u);
    EXPECT_EQ(
        PathData::textureStride(TriangleCommandRef { t.vertices, {}, store.textures.append(uvt, 12), 0 }),
        3u);
    EXPECT_EQ(
        PathData::textureStride(TriangleCommandRef { t.vertices, {}, store.textures.append(uvt, 5), 0 }), 0u);
}

// A textured triangle's map, read back at pixel centres: the texel is the
// quotient of the rows, half a texel back so texel centres lie on whole
// source pixels; t gives the perspective. A triangle without area, or
// texture coordinates without area, make no map.
TEST(TriangleTextureMap, RowsGiveTexelsAtPixelCentres)
{
    // Corners at (0, 0), (16, 0) and (0, 16) pixels, in device units of a
    // raster scale of 4.
    TriangleTexture triangle;
    // 16 pixels times the raster scale of 4 gives 64.
    triangle.corners[0] = SPOINTF { 0, 0 };
    triangle.corners[1] = SPOINTF { 64, 0 };
    triangle.corners[2] = SPOINTF { 0, 64 };
    const float plain[3][3] = { { 0, 0, 1 }, { 1, 0, 1 }, { 0, 1, 1 } };
    // The far side at t = 0.5: perspective.
    const float deep[3][3] = { { 0, 0, 1 }, { 1, 0, 0.5f }, { 0, 1, 1 } };
    // Evaluates the mapping as a rasteriser would: the offsets are added to the pixel position,
    // then row 0 for u or row 1 for v is divided by row 2. The last division takes the result out
    // of 16.16 fixed point.
    auto texel = [](const PerspectiveMapping& m, float x, float y, int axis) {
        const float px = x + m.xOffset, py = y + m.yOffset;
        auto row = [&](int r) { return m.rows[r][0] * px + m.rows[r][1] * py + m.rows[r][2]; };
        return row(axis) / row(2) / 65536.0f;
    };
    struct Case {
        const char* name;
        const float (*uvt)[3];
        bool repeat;
        float x, y;
        float u, v; // expected: repeating in texture units, clamped in source pixels
        int32_t sizeU, sizeV;
    };
    // The bitmap is 4 by 8. Clamped maps give source pixels, and their sizes are the last texel in
    // 16.16, 3 << 16 and 7 << 16. Repeating maps give fractions of the texture and plain sizes,
    // and half a texel is then 0.5 / 4 = 0.125 across and 0.5 / 8 = 0.0625 down. Halfway along the
    // perspective edge, u * t is 0.25 and t is 0.75, so u is a third, where a map without
    // perspective would give a half.
    const Case kCases[] = {
        // Pixel 4's centre is 4.5 / 16 of the way: texel 1.125 of 4, less
        // half a texel.
        { "clamped", plain, false, 4, 0, 4.5f / 16 * 4 - 0.5f, 0.5f / 16 * 8 - 0.5f, 3 << 16, 7 << 16 },
        { "repeated", plain, true, 4, 0, 4.5f / 16 - 0.125f, 0.5f / 16 - 0.0625f, 4, 8 },
        // Halfway across the top at t = 0.5 on the right: u = 0.25 t / t.
        { "in perspective", deep, false, 7.5f, -0.5f, 0.5f / 1.5f * 4 - 0.5f, -0.5f, 3 << 16, 7 << 16 },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < 3; ++k)
            std::copy(c.uvt[k], c.uvt[k] + 3, triangle.uvt[k]);
        PerspectiveMapping m;
        ASSERT_TRUE(perspectiveMapping(triangle, 4, 4, 8, c.repeat, &m));
        EXPECT_NEAR(texel(m, c.x, c.y, 0), c.u, 1e-4);
        EXPECT_NEAR(texel(m, c.x, c.y, 1), c.v, 1e-4);
        EXPECT_EQ(m.sizeU, c.sizeU);
        EXPECT_EQ(m.sizeV, c.sizeV);
    }

    // On the GPU: bitmap pixels to the corners' own space, t left out.
    std::copy(&plain[0][0], &plain[0][0] + 9, &triangle.uvt[0][0]);
    MATRIX toCorners;
    ASSERT_TRUE(bitmapToCorners(triangle, 4, 8, &toCorners));
    // 64 corner units over 4 bitmap pixels give 16 across, and over 8 pixels give 8 down.
    EXPECT_FLOAT_EQ(float(toCorners.getA()), 16);
    EXPECT_FLOAT_EQ(float(toCorners.getD()), 8);
    EXPECT_EQ(toCorners.tx, 0);

    TriangleTexture flat = triangle;
    // All three corners now lie on y = 0, so the triangle has no area.
    flat.corners[2] = SPOINTF { 128, 0 };
    PerspectiveMapping unused;
    EXPECT_FALSE(perspectiveMapping(flat, 4, 4, 8, false, &unused));
    // A bitmap of zero width is refused as well, even with a sound triangle.
    EXPECT_FALSE(perspectiveMapping(triangle, 4, 0, 8, false, &unused));
    TriangleTexture sameTexel = triangle;
    // One texture point for all three corners leaves no area to map from, although the corners
    // themselves are fine.
    for (auto& uvt : sameTexel.uvt)
        uvt[0] = uvt[1] = 0.5f;
    EXPECT_FALSE(bitmapToCorners(sameTexel, 4, 8, &toCorners));
}

TEST(VectorDrawingBuffer, CubicsBecomeEqualParameterQuadratics)
{
    std::vector<SPOINTF> flat;
    approximateCubic(
        SPOINTF { 0, 0 }, SPOINTF { 1, 0 }, SPOINTF { 2, 0 }, SPOINTF { 3, 0 }, 1, MATRIX::identity(), &flat);
    // Each quadratic adds its control point and its end anchor, and the start point is not written
    // out. A straight cubic needs only one, hence two points.
    EXPECT_EQ(flat.size(), 2u);
    std::vector<SPOINTF> bent;
    approximateCubic(SPOINTF { 0, 0 }, SPOINTF { 0, 400000 }, SPOINTF { 400000, 400000 },
        SPOINTF { 400000, 0 }, 1, MATRIX::identity(), &bent);
    EXPECT_EQ(bent.size(), 64u); // the depth limit: 32 quadratics
    EXPECT_EQ(bent.back().x, 400000.0f);
    // The middle anchor is the curve's own midpoint.
    EXPECT_FLOAT_EQ(bent[31].x, 200000.0f);
    // Index 31 is the anchor of the sixteenth of 32 pieces, which is t = 0.5: x = (3 * 400000 +
    // 400000) / 8 = 200000 and y = (3 * 400000 + 3 * 400000) / 8 = 300000.
    EXPECT_FLOAT_EQ(bent[31].y, 300000.0f);
    // Smaller, fewer pieces, always a power of two.
    std::vector<SPOINTF> small;
    approximateCubic(SPOINTF { 0, 0 }, SPOINTF { 0, 400 }, SPOINTF { 400, 400 }, SPOINTF { 400, 0 }, 1,
        MATRIX::identity(), &small);
    const size_t pieces = small.size() / 2;
    EXPECT_GT(pieces, 1u);
    EXPECT_LT(pieces, 32u);
    // A power of two shares no bits with the number below it, so the result is 0 only for 2, 4, 8
    // or 16 within the limits above.
    EXPECT_EQ(pieces & (pieces - 1), 0u);
}

TEST(VectorDrawingBuffer, FloatInverse)
{
    MATRIX m;
    m.setScaleFloat(2, 4);
    m.tx = 10;
    m.ty = 20;
    MATRIX inverse;
    invertFloatMatrix(m, &inverse);
    EXPECT_FLOAT_EQ(inverse.fa(), 0.5f);
    EXPECT_FLOAT_EQ(inverse.fd(), 0.25f);
    // The translation is inverted along with the scale: -10 * 0.5 = -5 and -20 * 0.25 = -5.
    EXPECT_EQ(inverse.tx, -5);
    EXPECT_EQ(inverse.ty, -5);
    MATRIX singular;
    singular.form = MATRIX::kFloat;
    // All four terms equal give a determinant of 1 * 1 - 1 * 1 = 0. The result is then the
    // identity, which also overwrites the 0.5 left in inverse by the first call.
    singular.a = singular.b = singular.c = singular.d = MATRIX::floatWord(1);
    invertFloatMatrix(singular, &inverse);
    EXPECT_FLOAT_EQ(inverse.fa(), 1.0f);
    EXPECT_FLOAT_EQ(inverse.fb(), 0.0f);
}

} // namespace
