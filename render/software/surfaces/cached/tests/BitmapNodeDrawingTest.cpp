// render/software/surfaces/cached/tests/BitmapNodeDrawingTest.cpp: a Bitmap
// node's translation snapped by its pixelSnapping setting, and the raster
// brought up to date before pixels are copied over it.
#include "render/software/surfaces/cached/BitmapNodeDrawing.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/surfaces/cached/SurfacePainting.h"
#include "render/software/surfaces/cached/tests/CachedFixture.h"

#include <gtest/gtest.h>

namespace {

class BitmapNodeDrawingTest : public CachedFixture { };

TEST_F(BitmapNodeDrawingTest, TheTranslationSnapsToWholePixelsBySetting)
{
    struct Case {
        const char* name;
        int32_t snapping;
        int32_t rasterScale;
        double scale;
        int32_t tx;
        int32_t snapped;
    };
    const Case cases[] = {
        { "auto at exactly one pixel per pixel", kSnapAuto, 4, 0.2, 7, 8 },
        { "auto, slightly scaled", kSnapAuto, 4, 0.2002, 7, 7 },
        { "always, at any scale", kSnapAlways, 4, 0.2002, 5, 4 },
        { "never", kSnapNever, 4, 0.2, 7, 7 },
        { "whole-pixel rasters have nothing to snap", kSnapAlways, 1, 0.05, 7, 7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MATRIX m;
        m.set(c.tx, c.tx, c.scale, 0, 0, c.scale);
        snapBitmapTranslation(&m, c.rasterScale, c.snapping);
        EXPECT_EQ(m.tx, c.snapped);
        EXPECT_EQ(m.ty, c.snapped);
    }
}

TEST_F(BitmapNodeDrawingTest, AnOpaqueBitmapCoveringTheClipDiscardsWhatLiesBelow)
{
    struct Case {
        const char* name;
        SRECT dest;
        bool opaque;
        uint32_t below; // pixel (2, 2) after the call
    };
    const Case cases[] = {
        { "covering and opaque: reset", { 0, 8, 0, 8 }, true, 0 },
        { "covering but transparent: painted first", { 0, 8, 0, 8 }, false, 0xFFFF0000 },
        { "opaque, covering part: painted first", { 0, 4, 0, 8 }, true, 0xFFFF0000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPixelSurface target(nullptr, nullptr, 8, 8, kSurface32Premultiplied);
        ASSERT_TRUE(target.lock(nullptr));
        target.fillRect(SurfaceRect { 0, 8, 0, 8 }, 0);
        ScanlineRasterizer raster(player()->globals(), player());
        raster.attach(&target, nullptr, 1);
        raster.reset();
        RColor red;
        red.setSolid(nullptr, 255, 0, 0, 255);
        red.buildCache(&raster);
        REdge edges[4];
        const SPOINT square[4] = { { 0, 0 }, { 8, 0 }, { 8, 8 }, { 0, 8 } };
        buildQuadEdges(square, &red, edges);
        raster.addShape(edges, &red, 0, nullptr);
        prepareRasterForBitmapCopy(&raster, c.dest, c.opaque);
        EXPECT_FALSE(raster.hasEdges());
        EXPECT_EQ(
            reinterpret_cast<const uint32_t*>(target.getPixels() + 2 * target.getRowBytes())[2], c.below);
        raster.attach(nullptr, nullptr, 0);
        red.freeCache();
        target.unlock();
    }
}

} // namespace
