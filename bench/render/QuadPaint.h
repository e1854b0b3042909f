// bench/render/QuadPaint.h: a fill painted over a quadrilateral through the
// raster, the destination kept, as a frame paints one shape onto its
// target: setUp readies the fill once the raster is attached.
#pragma once

#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/surfaces/cached/SurfacePainting.h"

namespace vhbench {

template <class SetUp>
void paintOnQuad(ScanlineRasterizer& raster, PixelSurface* target, int32_t scale, RColor& fill,
    const SPOINT (&corners)[4], REdge (&edges)[4], SetUp&& setUp)
{
    raster.attach(target, nullptr, scale);
    raster.reset();
    raster.setKeepDestination(true);
    setUp();
    fill.buildCache(&raster);
    buildQuadEdges(corners, &fill, edges);
    raster.addShape(edges, &fill, 0, nullptr);
    raster.paint();
    fill.freeCache();
    raster.attach(nullptr, nullptr, 0);
}

} // namespace vhbench
