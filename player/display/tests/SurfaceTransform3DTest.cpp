// player/display/tests/SurfaceTransform3DTest.cpp: the projection record's
// defaults and recomputation, the 3D node properties over the cached
// decomposition, and the projection of a node's surface: near-plane and
// raster-range clipping, edge-on surfaces, the perspective mapping and the
// inverse projection.
#include "player/display/SurfaceTransform3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr float kFactor = 4;

// The placement into a raster of factor 4 under an identity stage: twips
// times 4 / 20.
MATRIX rasterPlacement()
{
    MATRIX m;
    m.form = MATRIX::kFloat;
    m.a = m.d = MATRIX::floatWord(kFactor / 20);
    m.b = m.c = MATRIX::floatWord(0);
    return m;
}

// A node surface of 100 x 50 pixels placed at (tx, ty) twips, its local
// matrix built from the 2D placement as a node that turns 3D does.
struct Card {
    PerspectiveProjection projection = PerspectiveProjection::unboundDefault();
    SurfaceTransform3D record { nullptr };
    SRECT surface { 0, 2000, 0, 1000 };

    Card(int32_t tx, int32_t ty) { record.local = Matrix3D::translation(float(tx), float(ty), 0); }
    void layout()
    {
        record.layoutBelow(SurfaceTransform3D::chainBase(rasterPlacement(), kFactor, projection));
    }
};

TEST(PerspectiveProjectionTest, UnboundDefaults)
{
    const PerspectiveProjection p = PerspectiveProjection::unboundDefault();
    EXPECT_NEAR(p.fieldOfView * 180 / M_PI, 55, 1e-9);
    EXPECT_EQ(p.centreX, 250);
    EXPECT_EQ(p.centreY, 250);
    EXPECT_EQ(p.halfWidth, 1000);
    EXPECT_EQ(p.halfHeight, 1000);
    // 250 / tan(27.5 degrees), in pixels.
    EXPECT_NEAR(p.focalLength / p.rasterFactor, 250 / std::tan(27.5 * M_PI / 180), 1e-3);
    EXPECT_NEAR(p.focalLength / p.rasterFactor, 480.25, 0.01);

    // Scaled back to pixels, the scale-only matrix is the script's
    // toMatrix3D: [F, 0, 0, 0, 0, F, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0].
    Matrix3D pixels = p.scaleOnly;
    pixels.scaleRows(1 / p.rasterFactor, 1 / p.rasterFactor, 1);
    EXPECT_NEAR(pixels.m[0], 480.25, 0.01);
    EXPECT_NEAR(pixels.m[5], 480.25, 0.01);
    EXPECT_EQ(pixels.m[10], 1);
    EXPECT_EQ(pixels.m[11], 1);
    EXPECT_EQ(pixels.m[15], 0);
}

TEST(PerspectiveProjectionTest, RecomputeRunsOncePerViewport)
{
    PerspectiveProjection p = PerspectiveProjection::unboundDefault();
    const float focal = p.focalLength;
    p.fieldOfView = M_PI / 2;
    p.recompute(10000, 10000, 4, MATRIX::identity()); // still computed: no change
    EXPECT_EQ(p.focalLength, focal);
    p.computed = false;
    p.recompute(10000, 10000, 4, MATRIX::identity());
    EXPECT_NEAR(p.focalLength, 1000, 1e-3); // cot(45 degrees) x half width

    // A copy for another node starts uncomputed, keeping the source's values.
    const PerspectiveProjection copy = PerspectiveProjection::copyOf(&p, MATRIX::identity());
    EXPECT_FALSE(copy.computed);
    EXPECT_EQ(copy.halfWidth, 1000);
    EXPECT_NEAR(copy.focalLength, 1000, 1e-3);

    // A movie root's default centres on its stage.
    const SRECT stage { 0, 11000, 0, 8000 };
    const PerspectiveProjection root = PerspectiveProjection::forMovieRoot(55, 2, stage, MATRIX::identity());
    EXPECT_EQ(root.centreX, 275);
    EXPECT_EQ(root.centreY, 200);
    EXPECT_EQ(root.centreRasterX, 550);
    EXPECT_EQ(root.halfWidth, 550);
    EXPECT_EQ(root.halfHeight, 400);
    // Normalised (0, 0) lands on the centre.
    const Vector4 centre = root.projection.transform(0, 0, 1, 1);
    EXPECT_NEAR(centre.x / centre.w, 550, 1e-3);
    EXPECT_NEAR(centre.y / centre.w, 400, 1e-3);
}

TEST(SurfaceTransform3DTest, PropertiesRebuildOverTheCachedDecomposition)
{
    SurfaceTransform3D record { nullptr };
    // scaleZ = 0 keeps the matrix invertible.
    record.setComponent(SurfaceTransform3D::kScaleZ, 0);
    EXPECT_EQ(record.component(SurfaceTransform3D::kScaleZ), 1.175494351e-36);
    EXPECT_NE(record.local.m[10], 0);
    Matrix3D inverse = record.local;
    EXPECT_TRUE(inverse.invert());

    // NaN becomes 0 for translations and rotations, and the smallest scale
    // for scales.
    record.setTranslation(2, NAN);
    EXPECT_EQ(record.translation(2), 0);
    record.setComponent(SurfaceTransform3D::kRotationY, NAN);
    EXPECT_EQ(record.component(SurfaceTransform3D::kRotationY), 0);
    record.setComponent(SurfaceTransform3D::kScaleX, NAN);
    EXPECT_EQ(record.component(SurfaceTransform3D::kScaleX), 1.175494351e-36);

    // An assigned matrix reads its Euler angle; writing the angle keeps the
    // translation and the scale.
    Matrix3D assigned = Matrix3D::translation(100, 200, 300);
    assigned.prepend(Matrix3D::rotationX(float(30 * M_PI / 180)));
    assigned.prepend(Matrix3D::scaling(2, 2, 2));
    record.setLocal(assigned);
    EXPECT_NEAR(record.component(SurfaceTransform3D::kRotationX), 30, 1e-4);
    record.setComponent(SurfaceTransform3D::kRotationX, 45);
    Matrix3D::Decomposition d;
    ASSERT_TRUE(record.local.decompose(d));
    EXPECT_EQ(d.translation.x, 100);
    EXPECT_EQ(d.translation.y, 200);
    EXPECT_EQ(d.translation.z, 300);
    EXPECT_NEAR(d.scale[0], 2, 1e-5);
    EXPECT_NEAR(d.scale[2], 2, 1e-5);
    EXPECT_NEAR(Matrix3D::eulerAngles(d).x * 180 / M_PI, 45, 1e-4);

    // A singular matrix reads 0 angles and unit scales.
    SurfaceTransform3D flat { nullptr };
    flat.setLocal(Matrix3D::scaling(1, 0, 1));
    EXPECT_EQ(flat.component(SurfaceTransform3D::kRotationZ), 0);
    EXPECT_EQ(flat.component(SurfaceTransform3D::kScaleY), 1);
}

TEST(SurfaceTransform3DTest, DepthZeroKeepsTheOnScreenPosition)
{
    Card card(2000, 1000); // (100, 50) pixels: (400, 200) raster units
    card.layout();
    const RasterPoint p = projectPointToRaster(card.record.world, 0, 0, 0, &card.projection);
    EXPECT_EQ(p.x, 400);
    EXPECT_EQ(p.y, 200);
    const RasterPoint q = projectPointToRaster(card.record.world, 2000, 1000, 0, &card.projection);
    EXPECT_EQ(q.x, 800);
    EXPECT_EQ(q.y, 400);
    SRECT bounds;
    ASSERT_TRUE(card.record.projectBounds(&card.projection, card.surface, bounds, false));
    EXPECT_EQ(bounds, (SRECT { 400, 800, 200, 400 }));
}

TEST(SurfaceTransform3DTest, TurnedCardCornersLandWhereTheyProject)
{
    Card card(4000, 4000);
    card.record.setComponent(SurfaceTransform3D::kRotationY, 60);
    card.layout();
    SRECT bounds;
    ASSERT_TRUE(card.record.projectBounds(&card.projection, card.surface, bounds, true));
    ASSERT_EQ(card.record.vertexCount, 4);
    const SRECT& s = card.surface;
    const float corners[4][2] = { { float(s.xmin), float(s.ymax) }, { float(s.xmax), float(s.ymax) },
        { float(s.xmax), float(s.ymin) }, { float(s.xmin), float(s.ymin) } };
    for (int32_t i = 0; i < 4; ++i) {
        const RasterPoint p
            = projectPointToRaster(card.record.world, corners[i][0], corners[i][1], 0, &card.projection);
        EXPECT_NEAR(card.record.vertices[i].x, p.x, 0.5) << "corner " << i;
        EXPECT_NEAR(card.record.vertices[i].y, p.y, 0.5) << "corner " << i;
        EXPECT_GE(p.x, bounds.xmin);
        EXPECT_LE(p.x, bounds.xmax);
    }
    // Turned about y, the xmax edge comes toward the eye and looks longer.
    const float originEdge = card.record.vertices[0].y - card.record.vertices[3].y;
    const float turnedEdge = card.record.vertices[1].y - card.record.vertices[2].y;
    EXPECT_NEAR(originEdge, 200, 0.5);
    EXPECT_GT(turnedEdge, originEdge);
    // Bounds lie on the factor grid.
    EXPECT_EQ(bounds.xmin % 4, 0);
    EXPECT_EQ(bounds.xmax % 4, 0);

    // The mapping sends the projected (xmin, ymin) corner to texel (0, 0)
    // and the (xmax, ymin) corner past the last texel column, to where a
    // 101st would start: texel for pixel at depth 0.
    const float* r = card.record.mapping;
    const auto texel = [r](const SurfaceTransform3D::ProjectedVertex& v, int32_t row) {
        const float X = v.x / kFactor, Y = v.y / kFactor;
        return (r[3 * row] * X + r[3 * row + 1] * Y + r[3 * row + 2]) / (r[6] * X + r[7] * Y + r[8]);
    };
    EXPECT_NEAR(texel(card.record.vertices[3], 0) / 65536, 0, 0.01);
    EXPECT_NEAR(texel(card.record.vertices[3], 1) / 65536, 0, 0.01);
    EXPECT_NEAR(texel(card.record.vertices[2], 0) / 65536, 100, 0.01);
    EXPECT_NEAR(texel(card.record.vertices[0], 1) / 65536, 50, 0.01);
    EXPECT_EQ(card.record.texelMax[0], 99);
    EXPECT_EQ(card.record.texelMax[1], 49);

    // The inverse projection finds the local point behind a raster point.
    const RasterPoint p = projectPointToRaster(card.record.world, 600, 400, 0, &card.projection);
    double local[3];
    ASSERT_TRUE(
        unprojectGlobalPoint(card.record.world, card.projection, p.x / kFactor, p.y / kFactor, local));
    EXPECT_NEAR(local[0], 30, 0.5);
    EXPECT_NEAR(local[1], 20, 0.5);
    EXPECT_NEAR(local[2], 0, 0.01);
}

TEST(SurfaceTransform3DTest, ClippingAndDegenerateSurfaces)
{
    // Exactly edge-on: the plane x = 0 of eye space holds the eye.
    {
        Card card(5000, 0); // the node's origin on the projection centre
        Matrix3D edgeOn;
        edgeOn.m = { 0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 5000, 0, 0, 1 };
        card.record.setLocal(edgeOn);
        card.layout();
        SRECT bounds;
        EXPECT_FALSE(card.record.projectBounds(&card.projection, card.surface, bounds, true));
        EXPECT_TRUE(bounds.isEmpty());
    }
    // Passing behind the eye: what remains is cut at focal length / 20.
    {
        Card card(5000, 4000);
        card.surface = { -100000, 100000, 0, 1000 };
        card.record.setComponent(SurfaceTransform3D::kRotationY, 80);
        card.layout();
        SRECT bounds;
        ASSERT_TRUE(card.record.projectBounds(&card.projection, card.surface, bounds, true));
        ASSERT_GE(card.record.vertexCount, 3);
        for (int32_t i = 0; i < card.record.vertexCount; ++i)
            EXPECT_GE(card.record.vertices[i].depth, card.projection.focalLength / 20 - 1e-3);
        EXPECT_FALSE(bounds.isEmpty());
    }
    // Wholly behind the eye: zero bounds, nothing to draw, still true.
    {
        Card card(5000, 4000);
        card.record.setTranslation(2, -1000);
        card.layout();
        SRECT bounds;
        EXPECT_TRUE(card.record.projectBounds(&card.projection, card.surface, bounds, true));
        EXPECT_EQ(bounds, (SRECT { 0, 0, 0, 0 }));
        EXPECT_EQ(card.record.vertexCount, 0);
    }
    // Huge: clipped to the rasteriser's range.
    {
        Card card(0, 0);
        card.record.setComponent(SurfaceTransform3D::kScaleX, 1000);
        card.record.setComponent(SurfaceTransform3D::kScaleY, 1000);
        card.layout();
        SRECT bounds;
        ASSERT_TRUE(card.record.projectBounds(&card.projection, card.surface, bounds, true));
        ASSERT_GE(card.record.vertexCount, 3);
        ASSERT_LE(card.record.vertexCount, 9);
        for (int32_t i = 0; i < card.record.vertexCount; ++i) {
            EXPECT_LE(std::fabs(card.record.vertices[i].x), SurfaceTransform3D::kRasterLimit);
            EXPECT_LE(std::fabs(card.record.vertices[i].y), SurfaceTransform3D::kRasterLimit);
        }
        EXPECT_LE(bounds.xmax, 16384);
        EXPECT_LE(bounds.ymax, 16384);
    }
    // No projection, or a surface without area.
    {
        Card card(0, 0);
        card.layout();
        SRECT bounds;
        EXPECT_FALSE(card.record.projectBounds(nullptr, card.surface, bounds, false));
        EXPECT_FALSE(card.record.projectBounds(&card.projection, SRECT { 0, 0, 0, 100 }, bounds, false));
        EXPECT_TRUE(bounds.isEmpty());
    }
}

TEST(SurfaceTransform3DTest, OffsetVerticesMovesThePolygon)
{
    Card card(2000, 1000);
    card.layout();
    SRECT bounds;
    ASSERT_TRUE(card.record.projectBounds(&card.projection, card.surface, bounds, true));
    const float x0 = card.record.vertices[0].x;
    card.record.offsetVertices(8, -4);
    EXPECT_EQ(card.record.vertices[0].x, x0 + 8);
    EXPECT_NEAR(card.record.vertices[3].y, 200 - 4, 1e-3);
}

// Placed in a target by a shift or an affine map, the polygon moves with
// the map and both mappings still find, at each moved point, the texel the
// layout found at the point it came from; placing is always from the
// layout, so going back to the root gives its polygon exactly.
TEST(SurfaceTransform3DTest, PlacingInATargetKeepsEachPointsTexel)
{
    Card card(2000, 1000);
    card.record.setComponent(SurfaceTransform3D::kRotationY, 40);
    card.layout();
    SRECT bounds;
    ASSERT_TRUE(card.record.projectBounds(&card.projection, card.surface, bounds, true));
    card.record.bounds = bounds;
    card.record.settleLayout();
    // What the layout left.
    struct {
        std::array<SurfaceTransform3D::ProjectedVertex, SurfaceTransform3D::kMaxVertices> vertices;
        float mapping[9], gpuMapping[9];
        SRECT bounds;
    } root { card.record.vertices, {}, {}, card.record.bounds };
    std::copy(card.record.mapping, card.record.mapping + 9, root.mapping);
    std::copy(card.record.gpuMapping, card.record.gpuMapping + 9, root.gpuMapping);
    ASSERT_EQ(card.record.vertexCount, 4);
    const double r = 30 * M_PI / 180;
    using Map = SurfaceTransform3D::TargetMap;
    const struct {
        const char* name;
        Map map;
    } cases[] = {
        { "shifted", Map { 1, 0, 0, 1, 12, -8 } },
        { "twice the size", Map { 2, 0, 0, 2, -30, 6 } },
        { "turned and squeezed",
            Map { std::cos(r), std::sin(r), -0.5 * std::sin(r), 0.5 * std::cos(r), 40, -20 } },
    };
    // s and t of rows at (x, y), moved by offset (pixels for the software
    // rows, raster units for the GPU's).
    const auto texel = [](const float* m, double x, double y) {
        const double w = m[6] * x + m[7] * y + m[8];
        return std::pair { (m[0] * x + m[1] * y + m[2]) / w, (m[3] * x + m[4] * y + m[5]) / w };
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        card.record.placeInTarget(c.map);
        const SurfaceTransform3D& placed = card.record;
        EXPECT_EQ(placed.inTarget, c.map);
        // The corners and a point inside, between two of them.
        for (int32_t i = 0; i < 5; ++i) {
            const auto& a = root.vertices[i % 4];
            const auto& b = root.vertices[(i + 1) % 4];
            const double x = i < 4 ? a.x : (a.x + root.vertices[2].x) / 2;
            const double y = i < 4 ? a.y : (b.y + root.vertices[3].y) / 2;
            const double tx = c.map.a * x + c.map.c * y + c.map.tx;
            const double ty = c.map.b * x + c.map.d * y + c.map.ty;
            if (i < 4) {
                EXPECT_NEAR(placed.vertices[i].x, tx, 1e-3);
                EXPECT_NEAR(placed.vertices[i].y, ty, 1e-3);
                // Bounds take whole raster units first, as the layout's do.
                EXPECT_LE(placed.bounds.xmin, tx + 0.5);
                EXPECT_GE(placed.bounds.xmax, tx - 0.5);
                EXPECT_LE(placed.bounds.ymin, ty + 0.5);
                EXPECT_GE(placed.bounds.ymax, ty - 0.5);
            }
            const auto [s0, t0] = texel(root.mapping, x / kFactor, y / kFactor);
            const auto [s1, t1] = texel(
                placed.mapping, tx / kFactor + placed.texelOffset[0], ty / kFactor + placed.texelOffset[1]);
            // Within a hundredth of a texel (16.16).
            EXPECT_NEAR(s1, s0, 655) << "point " << i;
            EXPECT_NEAR(t1, t0, 655) << "point " << i;
            const auto [g0, h0] = texel(root.gpuMapping, x, y);
            const auto [g1, h1] = texel(placed.gpuMapping, tx + placed.texelOffset[0] * kFactor,
                ty + placed.texelOffset[1] * kFactor);
            EXPECT_NEAR(g1, g0, 1e-4) << "point " << i;
            EXPECT_NEAR(h1, h0, 1e-4) << "point " << i;
        }
    }
    card.record.placeInTarget(Map {});
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(card.record.vertices[i].x, root.vertices[i].x);
        EXPECT_EQ(card.record.vertices[i].y, root.vertices[i].y);
    }
    EXPECT_EQ(card.record.bounds, root.bounds);
}

} // namespace
