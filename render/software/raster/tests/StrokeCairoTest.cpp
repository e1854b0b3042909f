// Stroke outlines against an independent stroker: a path with a right
// angle, a 45-degree turn and a curve bending by 90 degrees, stroked with
// every join and cap at widths from 1 to 255 pixels, painted by the raster
// at scale 4, must cover the same pixels as the reference stroke within one
// pixel (every pixel one side covers has a covered pixel of the other side
// among its eight neighbours or itself). The wide strokes show that curves
// are halved until their offsets stay close to the exact ones.
#include "render/software/raster/tests/StrokeScene.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using rastertest::StrokeScene;

constexpr int32_t kScale = 4;

struct Path {
    int32_t width = 0;
    int32_t height = 0;
    // Pixels: four corners of lines, then a quadratic's control and end.
    double points[6][2];
};

Path pathFor(int32_t strokePixels)
{
    const double l = std::max(60, 2 * strokePixels);
    const double m = strokePixels / 2.0 + 6;
    Path p;
    const double pts[6][2] = { { m, m }, { m + l, m }, { m + l, m + l }, { m + 2 * l, m + 2 * l },
        { m + 2 * l, m + 3 * l }, { m + l, m + 3 * l } };
    std::copy(&pts[0][0], &pts[0][0] + 12, &p.points[0][0]);
    p.width = int32_t(2 * l + 2 * m) + 2;
    p.height = int32_t(3 * l + 2 * m) + 2;
    return p;
}

std::vector<uint8_t> ours(const Path& path, int32_t strokePixels, uint16_t flags)
{
    StrokeScene scene(kScale, flags, 3 * 256);
    auto at = [&](int i) {
        return SPOINT { int32_t(path.points[i][0] * kScale), int32_t(path.points[i][1] * kScale) };
    };
    scene.stroker.beginLine(strokePixels * kScale, scene.fill.get());
    for (int i = 0; i < 3; ++i) {
        SCURVE c;
        c.setLine(at(i), at(i + 1));
        scene.stroker.addSegment(c);
    }
    SCURVE curve;
    curve.set(at(3), at(4), at(5));
    scene.stroker.addSegment(curve);
    scene.stroker.endPath();
    return scene.paint(path.width, path.height);
}

std::vector<uint8_t> reference(
    const Path& path, int32_t strokePixels, cairo_line_join_t join, cairo_line_cap_t cap)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, path.width, path.height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, strokePixels);
    cairo_set_line_join(cr, join);
    cairo_set_line_cap(cr, cap);
    cairo_set_miter_limit(cr, 3);
    const auto& p = path.points;
    cairo_move_to(cr, p[0][0], p[0][1]);
    for (int i = 1; i < 4; ++i)
        cairo_line_to(cr, p[i][0], p[i][1]);
    // The quadratic as its exact cubic.
    cairo_curve_to(cr, p[3][0] + 2.0 / 3 * (p[4][0] - p[3][0]), p[3][1] + 2.0 / 3 * (p[4][1] - p[3][1]),
        p[5][0] + 2.0 / 3 * (p[4][0] - p[5][0]), p[5][1] + 2.0 / 3 * (p[4][1] - p[5][1]), p[5][0], p[5][1]);
    cairo_stroke(cr);
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < path.height; ++y)
        for (int32_t x = 0; x < path.width; ++x)
            out.push_back(data[size_t(y) * size_t(stride) + size_t(x)]);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

// Pixels of a that are covered with no covered pixel of b within one.
int32_t strayPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int32_t w, int32_t h)
{
    int32_t stray = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (a[size_t(y) * w + x] < 128)
                continue;
            bool near = false;
            for (int32_t dy = -1; dy <= 1 && !near; ++dy)
                for (int32_t dx = -1; dx <= 1 && !near; ++dx) {
                    const int32_t nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < w && ny < h && b[size_t(ny) * w + nx] >= 128;
                }
            stray += near ? 0 : 1;
        }
    return stray;
}

TEST(StrokeAgainstReference, OutlinesOfEveryJoinCapAndWidthAgreeWithinOnePixel)
{
    struct Join {
        uint16_t flags;
        cairo_line_join_t join;
    };
    struct Cap {
        uint16_t flags;
        cairo_line_cap_t cap;
    };
    const Join joins[] = { { 0, CAIRO_LINE_JOIN_ROUND }, { LineStroker::kJoinBevel, CAIRO_LINE_JOIN_BEVEL },
        { LineStroker::kJoinMiter, CAIRO_LINE_JOIN_MITER } };
    const Cap caps[] = { { 0, CAIRO_LINE_CAP_ROUND },
        { LineStroker::kStartCapNone | LineStroker::kEndCapNone, CAIRO_LINE_CAP_BUTT },
        { LineStroker::kStartCapSquare | LineStroker::kEndCapSquare, CAIRO_LINE_CAP_SQUARE } };
    for (int32_t width : { 1, 2, 3, 4, 7, 12, 20, 33, 64, 100, 180, 255 }) {
        const Path path = pathFor(width);
        for (const Join& j : joins)
            for (const Cap& c : caps) {
                SCOPED_TRACE(
                    testing::Message() << "width " << width << " join " << j.flags << " cap " << c.flags);
                const std::vector<uint8_t> a = ours(path, width, uint16_t(j.flags | c.flags));
                const std::vector<uint8_t> b = reference(path, width, j.join, c.cap);
                EXPECT_GT(std::count_if(a.begin(), a.end(), [](uint8_t v) { return v >= 128; }), 100);
                EXPECT_EQ(strayPixels(a, b, path.width, path.height), 0);
                EXPECT_EQ(strayPixels(b, a, path.width, path.height), 0);
            }
    }
}

} // namespace
