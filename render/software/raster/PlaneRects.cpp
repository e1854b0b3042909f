// render/software/raster/PlaneRects.cpp: the rectangles of stage-video
// planes, filled with their frames' bitmaps below every shape.
#include "render/software/raster/ScanlineRasterizer.h"

#include "render/bitmap/core/SBitmapCore.h"

#include <algorithm>

namespace {

int32_t clampTo32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The matrix from the plane's rectangle to its source rectangle, 16.16.
MATRIX planeMatrix(const SRECT& r, const int32_t source[4])
{
    MATRIX m;
    // The differences are taken in 64 bits so that far-apart edges cannot overflow. Both divisions
    // below need a rectangle of positive size, which addPlaneRects checks before calling.
    const int64_t width = int64_t(r.xmax) - r.xmin;
    const int64_t height = int64_t(r.ymax) - r.ymin;
    const int64_t sx = ((int64_t(source[1]) - source[0]) << 16) / width;
    const int64_t sy = ((int64_t(source[3]) - source[2]) << 16) / height;
    m.a = clampTo32(sx);
    m.b = 0;
    m.c = 0;
    m.d = clampTo32(sy);
    // The offset makes the rectangle's left edge land on the source's left edge. With xmin 100,
    // xmax 200 and source 0 to 200, sx is 2.0 and tx is -200.0, so x = 100 maps to 0.
    m.tx = clampTo32((int64_t(source[0]) << 16) - sx * r.xmin);
    m.ty = clampTo32((int64_t(source[2]) << 16) - sy * r.ymin);
    return m;
}

} // namespace

void ScanlineRasterizer::addPlaneRects(
    const PlaneRect* planes, SBitmapCore* const* bitmaps, int32_t count, bool smoothing)
{
    if (!planes || count <= 0)
        return;
    count = std::min(count, kMaxPlanes);
    if (!m_planeFills) {
        m_planeFills = std::make_unique<std::array<std::unique_ptr<RColor>, kMaxPlanes + 1>>();
        // Both arrays get their full size once, because shapes and edges hold raw pointers into
        // them; growing them later would move the edges.
        m_planeEdges.reset(new REdge[2 * kMaxPlanes + 1]);
    }
    for (int32_t i = 0; i < count; ++i) {
        const SRECT& r = planes[i].rect;
        // The fill count runs on across calls, so the limit holds for the total until
        // releasePlaneFills. A skipped plane uses up no slot.
        if (r.isEmpty() || r.xmin >= r.xmax || r.ymin >= r.ymax || m_planeFillCount >= kMaxPlanes)
            continue;
        auto& fill = (*m_planeFills)[size_t(m_planeFillCount++)];
        fill = std::make_unique<RColor>();
        SBitmapCore* bitmap = bitmaps ? bitmaps[i] : nullptr;
        if (bitmap)
            fill->setBitmap(nullptr, bitmap, planeMatrix(r, planes[i].source), 0, smoothing);
        else
            fill->setSolid(nullptr, 0, 0, 0, 255);
        fill->layerOrder = 0;
        fill->buildCache(this);
        SRECT scaled = r;
        // The bitmap matrix was made from the unscaled rectangle; only the edges take the scaled
        // copy.
        scaleRect(&scaled);
        REdge* pair = &m_planeEdges[size_t(m_planeEdgeCount)];
        for (int side = 0; side < 2; ++side) {
            REdge& e = pair[side];
            e = REdge {};
            e.fill1 = fill.get();
            e.isLine = 1;
            e.x0 = e.x1 = e.cx = side == 0 ? scaled.xmin : scaled.xmax;
            e.y0 = e.cy = scaled.ymin;
            e.y1 = scaled.ymax;
            e.setRuleAndDirection(side == 0 ? 0x0102 : 0xFF02);
        }
        // Linked after the loop, since the loop resets each edge and would wipe a link set
        // earlier.
        pair[0].next = &pair[1];
        m_planeEdgeCount += 2;
        addShape(pair, fill.get(), 0, nullptr);
    }
}

void ScanlineRasterizer::releasePlaneFills()
{
    // The edges point at these fills without owning them, so neither may be used by a scan after
    // this. Resetting the counts lets the next addPlaneRects allocate afresh.
    if (m_planeFills)
        for (auto& fill : *m_planeFills)
            fill.reset();
    m_planeFills.reset();
    m_planeEdges.reset();
    m_planeFillCount = 0;
    m_planeEdgeCount = 0;
}
