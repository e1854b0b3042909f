// render/gpu/shapes/tests/FillMaking.h: filled outlines for the sweep and
// triangulation tests, and an independent look at what trapezoids cover.
#pragma once

#include "render/gpu/shapes/GPUShapeBuilder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace fillmaking {

// One closed outline: points joined by lines, or by curves when a point is
// marked as a control point.
struct OutlinePoint {
    int32_t x, y;
    bool control = false;
};
using Outline = std::vector<OutlinePoint>;

// Every outline closed back to its first point, filled with fill 1 on the
// left side.
inline std::unique_ptr<GPUShape> fillShape(const std::vector<Outline>& outlines, bool evenOdd)
{
    GPUShapeBuilder builder;
    builder.begin(1, 0);
    builder.setFill0(1, evenOdd);
    for (const Outline& outline : outlines) {
        builder.moveTo(outline[0].x, outline[0].y);
        const size_t n = outline.size();
        for (size_t i = 1; i <= n; ++i) {
            const OutlinePoint& p = outline[i % n];
            if (p.control) {
                const OutlinePoint& anchor = outline[(i + 1) % n];
                builder.curveTo(p.x, p.y, anchor.x, anchor.y);
                ++i;
            } else {
                builder.lineTo(p.x, p.y);
            }
        }
    }
    return builder.end();
}

inline Outline rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool clockwise)
{
    if (clockwise)
        return { { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } };
    return { { x0, y0 }, { x0, y1 }, { x1, y1 }, { x1, y0 } };
}

// The trapezoid's y range at x (straight sides between its corners).
inline bool trapezoidCovers(const FillTrapezoid& t, double x, double y)
{
    if (x <= t.xLeftA || x >= t.xRightA)
        return false;
    const double f = (x - t.xLeftA) / double(t.xRightA - t.xLeftA);
    const double top = t.yLeftA + f * (t.yRightA - t.yLeftA);
    const double bottom = t.yLeftB + f * (t.yRightB - t.yLeftB);
    return y > top && y < bottom;
}

inline int coverCount(const GeometryArray<FillTrapezoid>& trapezoids, double x, double y)
{
    int n = 0;
    for (const FillTrapezoid& t : trapezoids)
        n += trapezoidCovers(t, x, y);
    return n;
}

} // namespace fillmaking
