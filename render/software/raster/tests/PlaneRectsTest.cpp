// Stage-video plane rectangles in the raster: black without a frame, the
// frame's source rectangle stretched over the plane, at most 16 planes,
// and nothing left after the frame's fills are released.
#include "render/bitmap/core/SBitmapCore.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/raster/tests/RasterScene.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using rastertest::Canvas;

// The background is passed to setBackground as 0xFFFFFF, without alpha, but the canvas reads back
// as opaque ARGB words, so the expected white carries 0xFF on top.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

TEST(PlaneRects, APlaneWithoutAFrameIsOpaqueBlackOverTheBackground)
{
    // Plane rectangles are in whole pixels at either scale, so the same probes hold with and
    // without anti-aliasing.
    for (int32_t scale : { 1, 4 }) {
        SCOPED_TRACE(scale);
        Canvas canvas(8, 8, scale);
        canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
        const ScanlineRasterizer::PlaneRect planes[]
            = { { { 2, 6, 2, 6 }, { 0, 1, 0, 1 } }, { { 7, 7, 0, 8 }, { 0, 1, 0, 1 } } };
        // A null bitmap array leaves both planes without a frame. Rectangles run xmin, xmax, ymin,
        // ymax with the maximum excluded: 2 to 6 blackens pixels 2 through 5, and 7 to 7 has no
        // width.
        canvas.raster.addPlaneRects(planes, nullptr, 2, false);
        canvas.raster.paint();
        EXPECT_EQ(canvas.pixel(1, 1), kWhite);
        EXPECT_EQ(canvas.pixel(2, 2), kBlack);
        EXPECT_EQ(canvas.pixel(5, 5), kBlack);
        EXPECT_EQ(canvas.pixel(6, 6), kWhite);
        EXPECT_EQ(canvas.pixel(7, 3), kWhite); // the empty plane drew nothing
        canvas.raster.releasePlaneFills();
    }
}

TEST(PlaneRects, TheSourceRectangleIsStretchedOverThePlane)
{
    SBitmapCore frame;
    ASSERT_TRUE(frame.setup(SBitmapCore::kFormat32, 4, 2));
    frame.lockBits(true);
    auto* row0 = reinterpret_cast<uint32_t*>(frame.getPixelBuffer());
    // rowBytes() counts bytes, so the step to the second row is taken on the byte pointer before
    // the cast.
    auto* row1 = reinterpret_cast<uint32_t*>(frame.getPixelBuffer() + frame.rowBytes());
    // All eight colours differ, so a wrong column or row cannot pass by chance.
    const uint32_t colours[2][4] = { { 0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF101010 },
        { 0xFF202020, 0xFF303030, 0xFF404040, 0xFF505050 } };
    for (int x = 0; x < 4; ++x) {
        row0[x] = colours[0][x];
        row1[x] = colours[1][x];
    }
    frame.unlockBits();
    Canvas canvas(8, 8, 1);
    canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
    // Columns 1 and 2 of the frame, both rows, over the whole canvas.
    const ScanlineRasterizer::PlaneRect plane { { 0, 8, 0, 8 }, { 1, 3, 0, 2 } };
    SBitmapCore* bitmaps[] = { &frame };
    canvas.raster.addPlaneRects(&plane, bitmaps, 1, false);
    canvas.raster.paint();
    // Two source columns over eight pixels give each four: x 0 to 3 shows column 1 and x 4 to 7
    // column 2, with rows split likewise at y 4. Exact equality at (3, 3), beside the split, also
    // rules out blending between neighbouring texels.
    EXPECT_EQ(canvas.pixel(0, 0), colours[0][1]);
    EXPECT_EQ(canvas.pixel(3, 3), colours[0][1]);
    EXPECT_EQ(canvas.pixel(4, 0), colours[0][2]);
    EXPECT_EQ(canvas.pixel(0, 4), colours[1][1]);
    EXPECT_EQ(canvas.pixel(7, 7), colours[1][2]);
    canvas.raster.releasePlaneFills();
}

TEST(PlaneRects, AtMostSixteenPlanesAFrameAndNoneAfterTheRelease)
{
    Canvas canvas(20, 2, 1);
    canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
    std::vector<ScanlineRasterizer::PlaneRect> planes;
    // Plane i covers only column i, so a pixel's x tells which plane painted it.
    for (int32_t i = 0; i < 20; ++i)
        planes.push_back({ { i, i + 1, 0, 2 }, { 0, 1, 0, 1 } });
    canvas.raster.addPlaneRects(planes.data(), nullptr, 20, false);
    canvas.raster.paint();
    // Index 15 is the sixteenth plane and the last one kept; column 16 lies inside the canvas, yet
    // its plane is dropped.
    EXPECT_EQ(canvas.pixel(15, 0), kBlack);
    EXPECT_EQ(canvas.pixel(16, 0), kWhite);
    canvas.raster.releasePlaneFills();
    canvas.raster.reset();
    canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
    canvas.raster.paint();
    // Column 3 was covered by a plane in the first paint, so white here shows that the repaint
    // kept neither the plane nor its old pixels.
    EXPECT_EQ(canvas.pixel(3, 0), kWhite);
    // A second release, and one with nothing made, are harmless.
    canvas.raster.releasePlaneFills();
    // The count is 3 but the plane array is null; no expectation follows, so the check is that the
    // call returns.
    canvas.raster.addPlaneRects(nullptr, nullptr, 3, false);
}

} // namespace
