// render/software/raster/tests/RasterCairoTest.cpp: the raster against an
// independent rasteriser. At scale N the raster must equal the reference
// drawn without anti-aliasing at N times the size and averaged over N x N
// blocks with truncation. Above scale 1 the reference is shifted half a
// sub-row so that its pixel-centre samples fall on the raster's sample
// positions (a sub-row is sampled at its top, a sub-column at its centre);
// at scale 1 a row is sampled at its centre, as the reference samples.
#include "render/software/raster/Curve.h"
#include "render/software/raster/tests/RasterScene.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using rastertest::Canvas;
using rastertest::EdgeBuilder;
using rastertest::Segment;

constexpr int32_t kWidth = 40;
constexpr int32_t kHeight = 28;

// An outline in 1/16 pixel; converted to each scale's sub-pixels.
struct Outline {
    std::vector<Segment> segments;
};

struct Shape {
    std::vector<Outline> outlines;
    uint32_t argb;
    uint8_t rule; // 1 even-odd, 2 non-zero
};

SPOINT at(int32_t x, int32_t y)
{
    return SPOINT { x, y };
}

Outline polygon(std::initializer_list<SPOINT> points)
{
    Outline o;
    std::vector<SPOINT> p(points);
    for (size_t i = 0; i < p.size(); ++i)
        o.segments.push_back(Segment { p[i], {}, p[(i + 1) % p.size()], true });
    return o;
}

// A closed outline of y-monotone quadratics around (cx, cy).
Outline blob(int32_t cx, int32_t cy, int32_t rx, int32_t ry)
{
    Outline o;
    const SPOINT left = at(cx - rx, cy), top = at(cx, cy - ry), right = at(cx + rx, cy),
                 bottom = at(cx, cy + ry);
    o.segments.push_back(Segment { left, at(cx - rx, cy - ry), top, false });
    o.segments.push_back(Segment { top, at(cx + rx, cy - ry), right, false });
    o.segments.push_back(Segment { right, at(cx + rx, cy + ry), bottom, false });
    o.segments.push_back(Segment { bottom, at(cx - rx, cy + ry), left, false });
    return o;
}

SPOINT toScale(SPOINT p, int32_t scale)
{
    return SPOINT { p.x * scale / 16, p.y * scale / 16 };
}

std::vector<Shape> opaqueScene()
{
    const int32_t u = 16;
    return {
        // A five-pointed star: its centre winds twice.
        { { polygon({ at(20 * u, 1 * u), at(28 * u + 5, 25 * u), at(7 * u + 3, 10 * u + 9),
              at(33 * u, 10 * u + 9), at(12 * u + 7, 25 * u) }) },
            0xFFCC2211u, 2 },
        // A square with a square hole, nested outlines.
        { { polygon({ at(2 * u, 14 * u), at(17 * u + 3, 14 * u), at(17 * u + 3, 27 * u), at(2 * u, 27 * u) }),
              polygon({ at(6 * u + 8, 18 * u), at(12 * u, 18 * u), at(12 * u, 23 * u + 11),
                  at(6 * u + 8, 23 * u + 11) }) },
            0xFF1144EEu, 1 },
        // Curves.
        { { blob(30 * u, 20 * u + 5, 8 * u + 3, 6 * u + 9) }, 0xFF22AA33u, 2 },
    };
}

std::vector<Shape> translucentScene()
{
    std::vector<Shape> scene = opaqueScene();
    scene[0].argb = 0x80CC2211u;
    scene[0].rule = 1; // even-odd: the star's centre is a hole
    scene[2].argb = 0xC022AA33u;
    scene.push_back({ { blob(14 * 16, 9 * 16, 9 * 16 + 7, 7 * 16) }, 0x662266FFu, 2 });
    return scene;
}

// A line of text as the raster meets it: many small outlines whose edges
// all start on one row (more than a row's sort takes one by one), slanted
// so that neighbours nearly touch, over a star whose edges cross theirs and
// each other on many sub-rows.
std::vector<Shape> lineOfGlyphsScene()
{
    const int32_t u = 16;
    std::vector<Shape> scene = { opaqueScene()[0] };
    Shape glyphs { {}, 0xFF202020u, 1 };
    for (int32_t i = 0; i < 11; ++i) {
        const int32_t x = 2 * u + i * (3 * u + 5);
        glyphs.outlines.push_back(polygon(
            { at(x, 8 * u), at(x + 2 * u, 8 * u), at(x + 3 * u + 1, 19 * u), at(x + u - 5, 19 * u) }));
    }
    scene.push_back(glyphs);
    return scene;
}

// Paints the scene with the raster into a 32-bit premultiplied surface.
std::vector<uint32_t> paintRaster(
    const std::vector<Shape>& scene, int32_t scale, const SRECT& clip, int32_t contentVersion = 40)
{
    Canvas canvas(kWidth, kHeight, scale);
    // Content after version 12 steps edges in float, older in 16.16.
    canvas.raster.setContentVersionWithoutPlayer(contentVersion);
    canvas.raster.attach(&canvas.surface, &clip, scale);
    canvas.raster.reset();
    canvas.raster.setBackground(0xF0E8D0, false, nullptr, 0);
    std::vector<std::unique_ptr<RColor>> fills;
    std::vector<EdgeBuilder> builders(scene.size());
    for (size_t i = 0; i < scene.size(); ++i) {
        fills.push_back(rastertest::solidFill(scene[i].argb));
        fills.back()->buildCache(&canvas.raster);
        for (const Outline& o : scene[i].outlines) {
            for (Segment s : o.segments) {
                s.a = toScale(s.a, scale);
                s.b = toScale(s.b, scale);
                s.c = toScale(s.c, scale);
                builders[i].add(s, fills.back().get(), scene[i].rule);
            }
        }
        EXPECT_TRUE(canvas.raster.addShape(builders[i].list(), fills.back().get(), 0, nullptr));
    }
    canvas.raster.paint();
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x)
            out.push_back(canvas.pixel(x, y));
    }
    return out;
}

void setColour(cairo_t* cr, uint32_t argb)
{
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0,
        (argb & 0xff) / 255.0, (argb >> 24) / 255.0);
}

// The reference: drawn aliased at scale times the size, then averaged.
struct Reference {
    std::vector<uint32_t> pixels;
    // Whether every sample of the pixel and its neighbours agrees.
    std::vector<bool> interior;
};

Reference paintReference(const std::vector<Shape>& scene, int32_t scale, const SRECT& clip)
{
    const int32_t w = kWidth * scale, h = kHeight * scale;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, clip.xmin * scale, clip.ymin * scale, (clip.xmax - clip.xmin) * scale,
        (clip.ymax - clip.ymin) * scale);
    cairo_clip(cr);
    setColour(cr, 0xFFF0E8D0u);
    cairo_paint(cr);
    cairo_translate(cr, 0, scale == 1 ? 0 : 0.5);
    for (const Shape& shape : scene) {
        cairo_new_path(cr);
        for (const Outline& o : shape.outlines) {
            const SPOINT start = toScale(o.segments.front().a, scale);
            cairo_move_to(cr, start.x, start.y);
            for (const Segment& s : o.segments) {
                const SPOINT a = toScale(s.a, scale), b = toScale(s.b, scale), c = toScale(s.c, scale);
                if (s.line) {
                    cairo_line_to(cr, b.x, b.y);
                } else {
                    // The quadratic as its exact cubic.
                    cairo_curve_to(cr, a.x + 2.0 / 3 * (c.x - a.x), a.y + 2.0 / 3 * (c.y - a.y),
                        b.x + 2.0 / 3 * (c.x - b.x), b.y + 2.0 / 3 * (c.y - b.y), b.x, b.y);
                }
            }
            cairo_close_path(cr);
        }
        cairo_set_fill_rule(cr, shape.rule == 1 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        setColour(cr, shape.argb);
        cairo_fill(cr);
    }
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    auto sample = [&](int32_t x, int32_t y) {
        return reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride))[x];
    };
    Reference ref;
    const uint32_t area = uint32_t(scale * scale);
    for (int32_t py = 0; py < kHeight; ++py) {
        for (int32_t px = 0; px < kWidth; ++px) {
            uint32_t sums[4] = {};
            for (int32_t y = py * scale; y < (py + 1) * scale; ++y) {
                for (int32_t x = px * scale; x < (px + 1) * scale; ++x) {
                    const uint32_t v = sample(x, y);
                    for (int k = 0; k < 4; ++k)
                        sums[k] += (v >> (8 * k)) & 0xff;
                }
            }
            uint32_t value = 0;
            for (int k = 0; k < 4; ++k)
                value |= (sums[k] / area) << (8 * k);
            ref.pixels.push_back(value);
            const uint32_t first = sample(px * scale, py * scale);
            bool same = true;
            for (int32_t y = std::max(0, (py - 1) * scale); same && y < std::min(h, (py + 2) * scale); ++y) {
                for (int32_t x = std::max(0, (px - 1) * scale); same && x < std::min(w, (px + 2) * scale);
                     ++x)
                    same = sample(x, y) == first;
            }
            ref.interior.push_back(same);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ref;
}

int32_t channelDifference(uint32_t a, uint32_t b)
{
    int32_t worst = 0;
    for (int k = 0; k < 4; ++k)
        worst = std::max(worst, std::abs(int32_t((a >> (8 * k)) & 0xff) - int32_t((b >> (8 * k)) & 0xff)));
    return worst;
}

void compareScene(const std::vector<Shape>& scene, int32_t translucentLayers,
    std::initializer_list<int32_t> scales = { 1, 2, 4, 8, 16 })
{
    const SRECT clip { 1, 38, 2, 27 };
    for (int32_t version : { 12, 40 })
        for (int32_t scale : scales) {
            SCOPED_TRACE(version);
            const std::vector<uint32_t> ours = paintRaster(scene, scale, clip, version);
            const Reference ref = paintReference(scene, scale, clip);
            int32_t interiorPixels = 0;
            int32_t edgePixels = 0;
            int32_t closeEdgePixels = 0;
            for (size_t i = 0; i < ours.size(); ++i) {
                const int32_t x = int32_t(i) % kWidth, y = int32_t(i) / kWidth;
                const int32_t d = channelDifference(ours[i], ref.pixels[i]);
                if (ref.interior[i]) {
                    ++interiorPixels;
                    EXPECT_LE(d, translucentLayers)
                        << "interior pixel " << x << "," << y << " at scale " << scale << std::hex << " ours "
                        << ours[i] << " reference " << ref.pixels[i];
                } else {
                    ++edgePixels;
                    closeEdgePixels += d <= 2 + translucentLayers ? 1 : 0;
                    EXPECT_LE(d, 255 / scale + 1 + translucentLayers)
                        << "edge pixel " << x << "," << y << " at scale " << scale << std::hex << " ours "
                        << ours[i] << " reference " << ref.pixels[i];
                }
            }
            EXPECT_GT(interiorPixels, 300) << scale;
            // Samples on the same positions: nearly every edge pixel matches
            // closely (a half-sample shift leaves a tenth of them apart).
            EXPECT_GE(closeEdgePixels * 100, edgePixels * 95) << scale;
        }
}

TEST(RasterAgainstReference, OpaquePolygonsCurvesAndHolesMatchAtEveryScale)
{
    compareScene(opaqueScene(), 0);
}

TEST(RasterAgainstReference, TranslucentLayersMatchWithinOnePerLayer)
{
    compareScene(translucentScene(), 3);
}

TEST(RasterAgainstReference, ALineOfGlyphOutlinesOverCrossingEdgesMatchesAtEveryScale)
{
    // The anti-aliased scales, where text is drawn; aliased, these slanted
    // stems round a column apart from the reference on the row below their
    // tops, in the raster before these edges were merged in its scan too.
    compareScene(lineOfGlyphsScene(), 0, { 2, 4, 8, 16 });
}

TEST(RasterAgainstReference, AOnePixelSquareCoversExactlyItsPixel)
{
    for (int32_t scale : { 1, 2, 4, 8, 16 }) {
        const std::vector<Shape> scene {
            { { polygon({ at(5 * 16, 7 * 16), at(6 * 16, 7 * 16), at(6 * 16, 8 * 16), at(5 * 16, 8 * 16) }) },
                0xFF000000u, 1 }
        };
        const SRECT clip { 0, kWidth, 0, kHeight };
        const std::vector<uint32_t> ours = paintRaster(scene, scale, clip);
        const Reference ref = paintReference(scene, scale, clip);
        for (size_t i = 0; i < ours.size(); ++i) {
            const bool inside = i == size_t(7 * kWidth + 5);
            EXPECT_EQ(ours[i], inside ? 0xFF000000u : 0xFFF0E8D0u) << i << " at scale " << scale;
            EXPECT_EQ(ref.pixels[i], ours[i]) << i << " at scale " << scale;
        }
    }
}

} // namespace
