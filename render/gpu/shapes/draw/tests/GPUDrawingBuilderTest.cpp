// A drawing's GPU walk into GPU shapes: batches kept or dropped, figures in
// whole twips, the batch's style tables as style objects, and bitmap
// triangle lists as meshes.
#include "render/gpu/shapes/draw/GPUDrawingBuilder.h"
#include "player/display/VectorDrawing.h"
#include "render/gpu/shapes/GPUFillStyles.h"
#include "render/gpu/shapes/draw/GPUTriangleMesh.h"

#include "render/gpu/shapes/tests/EdgeMaking.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace {

TEST(GPUDrawingBuilderTest, BatchesBecomeShapesAndBitmapTrianglesMeshes)
{
    GPUShapeBuilder shapes;
    GPUDrawingBuilder builder(shapes);
    std::vector<GpuPathBatch> styles;

    // A filled and stroked square, in fractional twips.
    builder.beginBatch();
    // Style numbers count from 1 in this test: the batch's single fills entry comes back below as
    // fillObjects().at(1), and the single line as lineObjects().at(1).
    builder.setFillStyle(1);
    builder.setStrokeStyle(1);
    // The fractions tell rounding from truncation: (10.4, 10.6) must land on (10, 11), where
    // dropping the fraction would give (10, 10).
    builder.moveTo(10.4f, 10.6f);
    builder.lineTo(400, 10.6f);
    builder.quadTo(600, 200, 400, 400);
    builder.lineTo(10.4f, 400);
    builder.lineTo(10.4f, 10.6f);
    // A true result means the batch was kept, so its styles must be appended to the list in the
    // same order; build() is handed one GpuPathBatch per kept batch.
    ASSERT_TRUE(builder.finishBatch());
    GpuPathBatch square;
    GpuFillStyle solid;
    solid.argb = 0xFF102030;
    square.fills.push_back(solid);
    GpuLineStyle line;
    line.width = 40;
    line.joint = 2;
    line.startCap = 1;
    line.endCap = 2;
    line.scaleMode = 4;
    // 8.8 fixed point: 0x0200 is 512, and 512 / 256 gives the limit of 2.0 expected below.
    line.miterLimit = 0x0200;
    // The alpha of 0x80 is what makes the stroke's fill report itself transparent, unlike the
    // opaque 0xFF of the solid fill.
    line.paint.argb = 0x80FFFFFF;
    square.lines.push_back(line);
    styles.push_back(square);

    // Nothing drawn: the batch is dropped, and the walk drops its styles.
    builder.beginBatch();
    builder.setFillStyle(1);
    builder.moveTo(5, 5);
    // A lone moveTo makes no edge. Nothing is pushed to styles for this batch, so the bitmap
    // styles stay second, next to the second kept batch.
    EXPECT_FALSE(builder.finishBatch());

    // Bitmap triangles.
    builder.beginBatch();
    builder.setFillStyle(1);
    const float vertices[8] = { 0, 0, 100, 0, 100, 100, 0, 100 };
    const int32_t indices[6] = { 0, 1, 2, 0, 2, 3 };
    const float uv[8] = { 0, 0, 1, 0, 1, 1, 0, 1 };
    // The 8 counts floats, not points: four x, y pairs, hence the four mesh vertices checked
    // below. The two triangles share the diagonal from vertex 0 to vertex 2.
    builder.triangles(vertices, 8, indices, 6, uv, 2, 1);
    ASSERT_TRUE(builder.finishBatch());
    GpuPathBatch bitmap;
    GpuFillStyle bitmapFill;
    bitmapFill.kind = GpuFillStyle::kBitmap;
    bitmapFill.repeat = false;
    bitmapFill.smooth = true;
    bitmap.fills.push_back(bitmapFill);
    styles.push_back(bitmap);

    std::vector<std::unique_ptr<GPUShape>> drawables = builder.build(styles);
    // Three batches were begun but only two kept, and the results follow batch order: the square,
    // then the mesh.
    ASSERT_EQ(drawables.size(), 2u);

    GPUShape& shape = *drawables[0];
    const auto ends = edgemaking::edgeEnds(shape);
    EXPECT_TRUE(ends.count({ 10, 11 }));
    EXPECT_TRUE(ends.count({ 400, 400 }));
    ASSERT_EQ(shape.fillTessellators().count(), 1u);
    EXPECT_TRUE(shape.fillTessellators()[0]->evenOdd());
    // The static_cast checks nothing at run time; it relies on this batch's fill having been given
    // only a colour.
    const auto* fill = static_cast<const GPUSolidFill*>(shape.fillObjects().at(1));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->colour(), 0xFF102030u);
    const GPULineStyle* stroke = shape.lineObjects().at(1);
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(stroke->width(), 40.0f);
    EXPECT_EQ(stroke->join(), GPULineStyle::kMiterJoin);
    EXPECT_EQ(stroke->startCap(), GPULineStyle::kNoCap);
    EXPECT_EQ(stroke->endCap(), GPULineStyle::kSquareCap);
    EXPECT_EQ(stroke->scaleFlags(), 4);
    EXPECT_EQ(stroke->miterLimit(), 2.0f);
    EXPECT_TRUE(stroke->fill()->transparent());

    auto* mesh = dynamic_cast<GPUTriangleMesh*>(drawables[1].get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertices().count(), 4u);
    EXPECT_EQ(mesh->indices().count(), 6u);
    // Vertex 2 takes the third pair of uv, (1, 1).
    EXPECT_EQ(mesh->vertices()[2].u, 1.0f);
    EXPECT_EQ(mesh->culling(), 1);
    EXPECT_EQ(mesh->fill()->repeat(), 0);
    EXPECT_TRUE(mesh->fill()->smoothing());
    EXPECT_TRUE(mesh->fill()->uvt());

    // The figures are spent.
    EXPECT_TRUE(builder.build(styles).empty());
}

TEST(GPUDrawingBuilderTest, CoordinatesBeyondThirtyTwoBitsSaturate)
{
    GPUShapeBuilder shapes;
    GPUDrawingBuilder builder(shapes);
    builder.beginBatch();
    builder.setFillStyle(1);
    builder.moveTo(0, 0);
    // NaN has no integer value and becomes 0, while 1e20 is far past the 32-bit range and stops at
    // INT32_MAX, so this point is (0, INT32_MAX).
    builder.lineTo(std::numeric_limits<float>::quiet_NaN(), 1e20f);
    builder.lineTo(-1e20f, 100);
    builder.lineTo(0, 0);
    ASSERT_TRUE(builder.finishBatch());
    GpuPathBatch batch;
    batch.fills.push_back(GpuFillStyle {});
    auto drawables = builder.build({ batch });
    ASSERT_EQ(drawables.size(), 1u);
    const auto ends = edgemaking::edgeEnds(*drawables[0]);
    EXPECT_TRUE(ends.count({ 0, INT32_MAX }));
    EXPECT_TRUE(ends.count({ INT32_MIN, 100 }));
}

} // namespace
