// The two walks of a drawing buffer, over the raster's own records and a
// recording GPU path builder: no-stroke styles, open fills, clipping layers,
// paths, triangles, and reading the drawn graphics back.
#include "player/display/DisplayList.h"
#include "player/display/GraphicsReadBack.h"
#include "player/display/VectorDrawing.h"
#include "player/display/tests/records/RecordsFixture.h"

#include <algorithm>
#include <string>

namespace {

// Every builder call as text.
class RecordingPathBuilder final : public GpuPathBuilder {
public:
    void beginBatch() override { calls += "B "; }
    void setFillStyle(int32_t index) override { calls += "F" + std::to_string(index) + " "; }
    // Index 0 means that no line style is active. It is still written to calls, so a test can see
    // where stroking stops inside a batch.
    void setStrokeStyle(int32_t index) override
    {
        calls += "S" + std::to_string(index) + " ";
        if (index)
            ++strokesSelected;
    }
    void moveTo(float x, float y) override { calls += "M" + point(x, y); }
    void lineTo(float x, float y) override
    {
        calls += "L" + point(x, y);
        ++drawn;
    }
    // Only the end point is recorded and the control point is dropped, so the text shows that a
    // curve was drawn and where it ended, not its shape.
    void quadTo(float, float, float x, float y) override
    {
        calls += "Q" + point(x, y);
        ++drawn;
    }
    // The record holds the number of vertex floats and the stride, not the values: three plain
    // vertices give T6 and then the stride.
    void triangles(const float*, uint32_t vertexFloats, const int32_t*, uint32_t, const float*,
        uint32_t stride, int32_t) override
    {
        calls += "T" + std::to_string(vertexFloats) + "/" + std::to_string(stride) + " ";
        ++drawn;
    }
    // Says whether the batch drew something. Lines, curves and triangles count; moves and style
    // selections do not. The count goes back to zero so that a batch cannot pass for drawn because
    // of the one before it.
    bool finishBatch() override
    {
        calls += "E ";
        const bool any = drawn > 0;
        drawn = 0;
        return any;
    }
    std::string calls;
    int32_t strokesSelected = 0;

private:
    // Coordinates are cut to whole numbers, so an expected string can only tell apart points that
    // differ by a whole unit.
    static std::string point(float x, float y)
    {
        return std::to_string(int(x)) + "," + std::to_string(int(y)) + " ";
    }
    // Lines, curves and triangle calls since the last finishBatch.
    int32_t drawn = 0;
};

// Draws by the script-level calls on a node, then runs the software walk, the GPU path build or
// both over the same command buffer. Neither uses the buffer up, so a test may walk, draw more and
// walk again.
class DrawingWalkTest : public RecordsFixture {
protected:
    VectorDrawing* drawingOf(SObject* node) { return node->ensureVectorDrawing(); }
    // Replaces the node's edges with those of a new walk. The old ones are freed first because
    // several tests walk one node twice and count edges. The sink is not emptied, so each walk
    // whose strokes are counted needs a fresh one. A null sink gives the fills alone.
    void walk(SObject* node, RecordingStrokes* strokes, bool clip = false)
    {
        node->freeEdges();
        VectorDrawing::SoftwareWalk w;
        w.player = player();
        w.strokes = strokes;
        w.clip = clip;
        node->vectorDrawing()->buildSoftwareEdges(node, w);
    }
    // Sums the curves over all strokes, for tests where it does not matter how the walk split them
    // into strokes.
    static int32_t strokeCurves(const RecordingStrokes& strokes)
    {
        int32_t n = 0;
        for (const auto& s : strokes.strokes)
            n += s.curves;
        return n;
    }
    // A triangle that has no horizontal side, so each side is one edge.
    void triangle(SObject* node)
    {
        // Draws two sides and leaves the third, from (500,1000) back to (0,0), undrawn. A fill
        // therefore gives three edges where a line style gives two stroked curves.
        VectorDrawing* d = drawingOf(node);
        d->moveTo(node, 0, 0);
        d->lineTo(node, 1000, 500);
        d->lineTo(node, 500, 1000);
    }
};

TEST_F(DrawingWalkTest, NoStrokeStylesStrokeNothingInEitherWalk)
{
    SObject* node = shapeNode(CharacterDefinition::kSprite);
    VectorDrawing* d = drawingOf(node);
    d->lineStyle(node, 2, 0xFF0000, false, 0, 0, 100);
    d->moveTo(node, 0, 0);
    d->lineTo(node, 100, 100);
    // The true argument makes this a style without a stroke. It has to end the red stroke, or the
    // next two lines would be added to it.
    d->lineStyle(node, 0, 0, true, 0, 0, 100);
    d->lineTo(node, 200, 0);
    d->lineTo(node, 300, 100);
    RecordingStrokes strokes;
    walk(node, &strokes);
    ASSERT_EQ(strokes.strokes.size(), 1u);
    EXPECT_EQ(strokes.strokes[0].curves, 1);
    EXPECT_TRUE(strokes.strokes[0].ended);
    RecordingPathBuilder builder;
    const std::vector<GpuPathBatch> batches = d->buildGpuPaths(builder);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].lines.size(), 1u);
    // S0 comes without a new move: the path goes on from 100,100 and only the stroking stops. The
    // style without a stroke takes no entry in lines, which is why one entry is expected.
    EXPECT_EQ(builder.calls, "B S1 M0,0 L100,100 S0 L200,0 L300,100 E ");
}

TEST_F(DrawingWalkTest, ALineFillPaintsTheStrokes)
{
    SObject* node = shapeNode(CharacterDefinition::kSprite);
    VectorDrawing* d = drawingOf(node);
    const uint32_t colors[2] = { 0xFF0000, 0x0000FF };
    const float alphas[2] = { 100, 100 };
    const int32_t ratios[2] = { 0, 255 };
    d->lineStyle(node, 2, 0x00FF00, false, 0, 0, 100);
    // The last argument, true here and false for ordinary fills, makes the gradient the paint of
    // the current line style instead of opening a fill.
    d->beginGradientFill(node, true, 2, colors, alphas, ratios, MATRIX::identity(), 0, true);
    d->moveTo(node, 0, 0);
    d->lineTo(node, 100, 100);
    RecordingStrokes strokes;
    walk(node, &strokes);
    ASSERT_EQ(strokes.strokes.size(), 1u);
    EXPECT_EQ(colorOf(strokes.strokes[0].color).kind, kFillGradient);
    // A new line style goes back to its own colour.
    d->lineStyle(node, 2, 0x00FF00, false, 0, 0, 100);
    d->lineTo(node, 200, 0);
    RecordingStrokes again;
    // The walk replays the whole buffer, so the first line comes again as strokes[0] and the new
    // line is strokes[1].
    walk(node, &again);
    ASSERT_EQ(again.strokes.size(), 2u);
    EXPECT_EQ(colorOf(again.strokes[1].color).kind, kFillSolid);
    EXPECT_EQ(colorOf(again.strokes[1].color).channels.green, 255);
}

TEST_F(DrawingWalkTest, AFillLeftOpenIsClosedByBothWalks)
{
    SObject* node = shapeNode(CharacterDefinition::kSprite);
    VectorDrawing* d = drawingOf(node);
    d->beginFill(node, 0x00FF00, false, 100);
    triangle(node);
    walk(node, nullptr);
    // Two sides were drawn and no endFill was called; the third edge is the closing one that the
    // walk adds.
    EXPECT_EQ(edgesOf(node->edges).size(), 3u);
    EXPECT_EQ(colorsOf(node->colors).size(), 1u);
    RecordingPathBuilder builder;
    const std::vector<GpuPathBatch> batches = d->buildGpuPaths(builder);
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].fills.size(), 1u);
    EXPECT_EQ(batches[0].fills[0].argb, 0xFF00FF00u);
    // The final L0,0 was never drawn by the test: it is the closing side, added before the batch
    // is finished.
    EXPECT_EQ(builder.calls, "B F1 M0,0 L1000,500 L500,1000 L0,0 E ");
    // Without a fill nothing is filled and nothing closed.
    SObject* bare = shapeNode(CharacterDefinition::kSprite);
    triangle(bare);
    walk(bare, nullptr);
    EXPECT_EQ(edgesOf(bare->edges).size(), 0u);
}

TEST_F(DrawingWalkTest, AClippingLayerGetsFillsButNoStrokes)
{
    SObject* node = shapeNode(CharacterDefinition::kSprite);
    VectorDrawing* d = drawingOf(node);
    d->lineStyle(node, 1, 0, false, 0, 0, 100);
    d->beginFill(node, 0x0000FF, false, 50);
    triangle(node);
    d->endFill(node);
    RecordingStrokes drawn;
    walk(node, &drawn);
    // The two drawn sides are stroked. The side that closes the fill adds an edge but no stroke.
    EXPECT_EQ(strokeCurves(drawn), 2);
    EXPECT_EQ(edgesOf(node->edges).size(), 3u);
    RecordingStrokes clipped;
    // A sink is passed here as well, so the zero count below comes from the clip flag and not from
    // having nowhere to send strokes.
    walk(node, &clipped, true);
    EXPECT_EQ(strokeCurves(clipped), 0);
    EXPECT_EQ(edgesOf(node->edges).size(), 3u);
}

TEST_F(DrawingWalkTest, PathsFillOnlyWithTwoSegmentsAndTexturedTrianglesNeedABitmap)
{
    SObject* node = shapeNode(CharacterDefinition::kSprite);
    VectorDrawing* d = drawingOf(node);
    d->lineStyle(node, 1, 0, false, 0, 0, 100);
    d->beginFill(node, 0xFF0000, false, 100);
    const int32_t triangleCommands[3] = { kPathMoveTo, kPathLineTo, kPathLineTo };
    const double triangleData[6] = { 0, 0, 50, 25, 25, 50 };
    // Three commands take six values, an x and a y each: one move and two segments, the fewest
    // that are filled.
    d->drawPath(node, triangleCommands, 3, triangleData, 6, kWindingNonZero);
    RecordingStrokes strokes;
    walk(node, &strokes);
    const std::vector<EdgeFields> filled = edgesOf(node->edges);
    ASSERT_EQ(filled.size(), 3u);
    // The winding rule given to drawPath has to reach the edges, since they carry the fill rule to
    // the raster.
    EXPECT_EQ(filled[0].fillMode, kWindingNonZero);
    EXPECT_EQ(strokeCurves(strokes), 2); // the closing side is not stroked
    SObject* line = shapeNode(CharacterDefinition::kSprite);
    VectorDrawing* l = drawingOf(line);
    l->lineStyle(line, 1, 0, false, 0, 0, 100);
    l->beginFill(line, 0xFF0000, false, 100);
    // The same arrays cut to two commands and four values: one segment, which is stroked but
    // encloses nothing and so gives no edges.
    l->drawPath(line, triangleCommands, 2, triangleData, 4, kWindingEvenOdd);
    RecordingStrokes lineStrokes;
    walk(line, &lineStrokes);
    EXPECT_EQ(edgesOf(line->edges).size(), 0u);
    EXPECT_EQ(strokeCurves(lineStrokes), 1);
    // Texture values under a solid fill: no triangle, not even its lines.
    SObject* mesh = shapeNode(CharacterDefinition::kSprite);
    VectorDrawing* m = drawingOf(mesh);
    m->lineStyle(mesh, 1, 0, false, 0, 0, 100);
    m->beginFill(mesh, 0xFF0000, false, 100);
    const double vertices[6] = { 0, 0, 50, 25, 25, 50 };
    const double uvt[6] = { 0, 0, 1, 0, 0, 1 };
    // Without indices the vertices are taken in order, three to a triangle. The six texture values
    // are one pair for each vertex.
    m->drawTriangles(mesh, vertices, 6, nullptr, 0, uvt, 6, 0);
    RecordingStrokes meshStrokes;
    walk(mesh, &meshStrokes);
    EXPECT_EQ(edgesOf(mesh->edges).size(), 0u);
    EXPECT_EQ(strokeCurves(meshStrokes), 0);
    RecordingPathBuilder builder;
    m->buildGpuPaths(builder);
    EXPECT_EQ(builder.calls.find('T'), std::string::npos);
    // Without texture values the same mesh is drawn: three sides stroked,
    // three filled.
    m->clear(mesh);
    // Both styles are set again after the clear, so this mesh differs from the one before only in
    // having no texture values.
    m->lineStyle(mesh, 1, 0, false, 0, 0, 100);
    m->beginFill(mesh, 0xFF0000, false, 100);
    m->drawTriangles(mesh, vertices, 6, nullptr, 0, nullptr, 0, 0);
    RecordingStrokes plain;
    walk(mesh, &plain);
    EXPECT_EQ(edgesOf(mesh->edges).size(), 3u);
    // Unlike the closing side of a path, the third side of a triangle is stroked too.
    EXPECT_EQ(strokeCurves(plain), 3);
}

TEST_F(DrawingWalkTest, CullingDropsTrianglesOfTheCulledSign)
{
    // The first triangle turns one way, the second the other, the third
    // is degenerate.
    const double vertices[18] = { 0, 0, 50, 0, 50, 50, 0, 0, 0, 50, 50, 50, 0, 0, 10, 10, 20, 20 };
    const struct {
        int32_t culling;
        size_t triangles;
    } cases[] = { { 0, 3 }, { 1, 1 }, { -1, 1 } };
    // By the cross product of their sides the triangles measure 2500, -2500 and 0. Culling by
    // either sign leaves one of three, so the flat triangle goes whichever sign is culled. The
    // counts do not show which of the other two stayed.
    for (const auto& c : cases) {
        SObject* node = shapeNode(CharacterDefinition::kSprite);
        VectorDrawing* d = drawingOf(node);
        d->lineStyle(node, 1, 0, false, 0, 0, 100);
        d->drawTriangles(node, vertices, 18, nullptr, 0, nullptr, 0, c.culling);
        RecordingStrokes strokes;
        walk(node, &strokes);
        // Each triangle that is kept begins a stroke of its own, so the number of strokes is the
        // number of triangles.
        EXPECT_EQ(strokes.strokes.size(), c.triangles) << c.culling;
    }
}

TEST_F(DrawingWalkTest, GpuBatchesCarryTheirStylesAndDropEmptyOnes)
{
    SObject* node = shapeNode(CharacterDefinition::kSprite);
    VectorDrawing* d = drawingOf(node);
    const uint32_t colors[2] = { 0xFF0000, 0x0000FF };
    const float alphas[2] = { 100, 100 };
    const int32_t ratios[2] = { 0, 255 };
    d->beginGradientFill(
        node, false, 2, colors, alphas, ratios, MATRIX::identity(), GradientFlags::kRepeat | 0x80, false);
    triangle(node);
    d->endFill(node);
    // A stroke makes the next fill start a new batch.
    d->lineStyle(node, 3, 0x112233, false, LineFlags::kMiter | LineFlags::kCapsSquare, 768, 100);
    d->beginFill(node, 0x445566, false, 100);
    d->moveTo(node, 0, 0);
    d->lineTo(node, 10, 10);
    RecordingPathBuilder builder;
    const std::vector<GpuPathBatch> batches = d->buildGpuPaths(builder);
    // The gradient triangle is the first batch. The line style and the fill after it share the
    // second.
    ASSERT_EQ(batches.size(), 2u);
    ASSERT_EQ(batches[0].fills.size(), 1u);
    const GpuFillStyle& gradient = batches[0].fills[0];
    EXPECT_EQ(gradient.kind, GpuFillStyle::kGradient);
    EXPECT_EQ(gradient.gradientType, 2); // focal: a radial gradient with a spread or a focus
    EXPECT_EQ(gradient.spread, 1);
    // The 0x80 passed along with the spread flag comes back as the focal ratio: 128 / 256 = 0.5.
    EXPECT_FLOAT_EQ(gradient.focalRatio, 0.5f);
    ASSERT_EQ(batches[1].lines.size(), 1u);
    const GpuLineStyle& line = batches[1].lines[0];
    // Line widths are given in pixels and stored in twips, 20 to a pixel: 3 * 20 = 60.
    EXPECT_EQ(line.width, 60);
    EXPECT_EQ(line.joint, 2);
    // The one square-cap flag sets both ends of the line.
    EXPECT_EQ(line.startCap, 2);
    EXPECT_EQ(line.endCap, 2);
    EXPECT_EQ(line.miterLimit, 768);
    EXPECT_EQ(line.paint.argb, 0xFF112233u);
    EXPECT_EQ(batches[1].fills[0].argb, 0xFF445566u);
    // A drawing with nothing in it gives no batch.
    SObject* empty = shapeNode(CharacterDefinition::kSprite);
    // A style with no geometry after it draws nothing, so its batch must be left out of the
    // result.
    drawingOf(empty)->beginFill(empty, 0, false, 100);
    RecordingPathBuilder none;
    EXPECT_TRUE(empty->vectorDrawing()->buildGpuPaths(none).empty());
}

// A solid fill is three words, shorter than a line style: its colour must
// be read from its own fields even when it ends the buffer exactly.
TEST_F(DrawingWalkTest, ASolidFillEndingTheBufferGivesItsOwnColour)
{
    SObject* node = shapeNode(CharacterDefinition::kSprite);
    VectorDrawing* d = drawingOf(node);
    d->lineStyle(node, 1, 0x123456, false, 0, 0, 100);
    // Four words, then 92 fills of three: the 280 words of the first array.
    for (int i = 0; i < 91; ++i)
        d->beginFill(node, 0xFF0000, false, 100);
    d->beginFill(node, 0x00FF80, false, 50);
    // The capacity must still be that of the first array. Had the buffer grown, there would be
    // room behind the last fill and reading past its three words would go unnoticed.
    ASSERT_EQ(d->wordCapacity(), 280u);
    const std::vector<DrawingCommand> commands = d->commands();
    // Checks that the last command ends on the last word: 4 + 92 * 3 = 280.
    ASSERT_EQ(commands.back().raw() + commands.back().words(), commands.front().raw() + 280);
    walk(node, nullptr);
    ASSERT_NE(node->colors, nullptr);
    // Alpha 50 % is stored as 12750 and read as 127, then premultiplied.
    const ColorChannels last = colorOf(node->colors).channels;
    EXPECT_EQ(last.red, 0);
    // Premultiplying scales by alpha + 1 and shifts 8 bits down: green 255 becomes 128 * 255 >> 8
    // = 127, and blue 128 becomes 64. Alpha itself stays 127.
    EXPECT_EQ(last.green, (128 * 255) >> 8);
    EXPECT_EQ(last.blue, (128 * 128) >> 8);
    EXPECT_EQ(last.alpha, 127);
}

TEST_F(DrawingWalkTest, ReadingBackGivesFillsInLayerOrderWithTheirChains)
{
    SObject* node = shapeNode(CharacterDefinition::kSprite);
    node->setFlag(SObject::kVisible, true);
    VectorDrawing* d = drawingOf(node);
    d->beginFill(node, 0xFF0000, false, 100);
    d->moveTo(node, 0, 0);
    d->lineTo(node, 100, 0);
    d->curveTo(node, 150, 50, 100, 100);
    d->lineTo(node, 0, 0);
    d->endFill(node);
    d->beginFill(node, 0x0000FF, false, 100);
    d->moveTo(node, 200, 200);
    d->lineTo(node, 300, 250);
    d->lineTo(node, 200, 300);
    d->endFill(node);
    GraphicsDataCapture capture;
    TransformState state;
    collectGraphicsData(node, player(), state, false, &capture);
    // Styles come in the order the fills were drawn, red before blue, although a node's colour
    // list has the newest first.
    ASSERT_EQ(capture.styles.size(), 2u);
    EXPECT_EQ(colorOf(capture.styles[0]).channels.red, 255);
    EXPECT_EQ(colorOf(capture.styles[1]).channels.blue, 255);
    // Each run: one move, then its segments chained end to start (any edge
    // may begin the chain); the red run closes on itself.
    ASSERT_EQ(capture.commands.size(), 8u);
    EXPECT_EQ(capture.commands[0], GraphicsDataCapture::kMoveTo);
    EXPECT_EQ(
        std::count(capture.commands.begin(), capture.commands.begin() + 4, GraphicsDataCapture::kCurveTo), 1);
    EXPECT_EQ(capture.commands[4], GraphicsDataCapture::kMoveTo);
    EXPECT_EQ(
        std::count(capture.commands.begin() + 4, capture.commands.end(), GraphicsDataCapture::kLineTo), 3);
    // Marker, rule and layer, then the red run's points: the move, two
    // lines and the curve's control and anchor.
    ASSERT_EQ(capture.points.size(), 2u + 5u + 2u + 4u);
    EXPECT_EQ(capture.points[0].x, GraphicsDataCapture::kRunMarker);
    EXPECT_EQ(capture.points[1].x, 1);
    const SPOINT start = capture.points[2];
    // Red fills indices 0 to 6, header included, so 6 is its last point and 7 begins the blue
    // header.
    const SPOINT end = capture.points[6];
    EXPECT_EQ(start.x, end.x);
    EXPECT_EQ(start.y, end.y);
    EXPECT_EQ(capture.points[7].x, GraphicsDataCapture::kRunMarker);
    // Ending the capture must release the edges it built on the node and clear the display list's
    // extraction flag, as the next two checks confirm.
    endGraphicsDataCapture(node, player(), false);
    EXPECT_EQ(node->edges, nullptr);
    EXPECT_FALSE(player()->mainDisplayList()->graphicsExtraction[2]);
}

TEST_F(DrawingWalkTest, ReadBackDropsEdgesWithoutAColour)
{
    RColor* fill = hooks->newColor(nullptr, nullptr);
    EdgeFields coloured;
    coloured.fill0 = fill;
    coloured.x1 = 0;
    coloured.y1 = 0;
    coloured.x2 = 10;
    coloured.y2 = 10;
    coloured.isLine = 1;
    // The copy starts where the coloured edge ends, at (10,10). If it were not dropped it would
    // chain on and show up as a second line command.
    EdgeFields bare = coloured;
    bare.fill0 = nullptr;
    bare.x1 = 10;
    bare.y1 = 10;
    bare.x2 = 20;
    bare.y2 = 30;
    REdge* edges = hooks->newEdge(coloured, hooks->newEdge(bare, nullptr));
    GraphicsDataCapture capture;
    readBackGraphics(edges, fill, MATRIX::identity(), &capture);
    EXPECT_EQ(capture.styles.size(), 1u);
    // One move and one line, for the coloured edge alone.
    EXPECT_EQ(capture.commands, (std::vector<uint8_t> { 1, 2 }));
    // These records were made directly through the hooks and belong to no node, so the test has to
    // free them itself.
    hooks->freeEdges(edges);
    hooks->freeColors(fill);
}

} // namespace
