// bench/software/TextOutlineBench.cpp
//
// Static text as the stand-in art draws it: 400 labels of 10 glyph
// outlines each, 7 to 10 pixels high at quarter-pixel positions, over 60
// panels of a 1024 x 768 frame, painted by the software raster at scale 4
// on one thread, 4 x 4 samples a pixel, beside cairo filling the same
// outlines (non-zero winding) onto an image surface with its fast
// anti-aliasing, also 4 x 4 (its default takes 15 sample rows with exact
// cover across, more work than ours). A label is one shape with one opaque
// fill, as a static-text node's glyphs are; the glyphs are rings (an outer
// and an inner contour of quadratics), slanted bars and wedges. Ours, timed
// as the loop, takes turns with cairo; "ratio" is our time / cairo's,
// "offShare" and "meanDiff" how far the two frames differ.
#include <benchmark/benchmark.h>

#include "bench/BenchSmoke.h"
#include "bench/RasterFrameScene.h"

#include <random>
#include <vector>

namespace textoutlinebench {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int32_t kScale = 4;
// Outline coordinates are in sixteenths of a pixel.
constexpr int32_t kUnit = 16;

using vhbench::Point;
using vhbench::Segment;
using vhbench::Shape;
using Contour = std::vector<Segment>;

// An ellipse of four quadratics, clockwise or not, centre and radii in units.
Contour ellipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, bool clockwise)
{
    const Point l { cx - rx, cy }, t { cx, cy - ry }, r { cx + rx, cy }, b { cx, cy + ry };
    const Point lt { cx - rx, cy - ry }, rt { cx + rx, cy - ry }, rb { cx + rx, cy + ry },
        lb { cx - rx, cy + ry };
    if (clockwise)
        return { { l, lt, t, false }, { t, rt, r, false }, { r, rb, b, false }, { b, lb, l, false } };
    return { { l, lb, b, false }, { b, rb, r, false }, { r, rt, t, false }, { t, lt, l, false } };
}

Contour polygon(const std::vector<Point>& p)
{
    Contour c;
    for (size_t k = 0; k < p.size(); ++k)
        c.push_back({ p[k], {}, p[(k + 1) % p.size()], true });
    return c;
}

// A glyph of kind k at (x, baseline) with height h, all in units; appends
// its contours and returns its advance.
int32_t addGlyph(int k, int32_t x, int32_t baseline, int32_t h, std::vector<Contour>* out)
{
    const int32_t w = h * 5 / 8;
    const int32_t stem = std::max(h / 7, 12);
    switch (k % 3) {
    case 0: {
        const int32_t cx = x + w / 2, cy = baseline - h / 2;
        out->push_back(ellipse(cx, cy, w / 2, h / 2, true));
        out->push_back(ellipse(cx, cy, w / 2 - stem, h / 2 - stem, false));
        return w + stem;
    }
    case 1:
        out->push_back(polygon({ { x + stem / 2, baseline - h }, { x + stem + stem / 2, baseline - h },
            { x + stem, baseline }, { x, baseline } }));
        return 2 * stem + stem / 2;
    default:
        out->push_back(polygon(
            { { x, baseline - h * 3 / 4 }, { x + stem, baseline - h * 3 / 4 }, { x + w / 2, baseline - stem },
                { x + w - stem, baseline - h * 3 / 4 }, { x + w, baseline - h * 3 / 4 },
                { x + w / 2 + stem / 2, baseline }, { x + w / 2 - stem / 2, baseline } }));
        return w + stem / 2;
    }
}

std::vector<Shape> scene(size_t labels)
{
    std::vector<Shape> shapes;
    std::mt19937 random(11);
    for (int i = 0; i < 60; ++i) {
        const int32_t x = int32_t(random() % (kWidth - 160)) * kUnit,
                      y = int32_t(random() % (kHeight - 80)) * kUnit;
        const int32_t w = (60 + int32_t(random() % 100)) * kUnit, h = (30 + int32_t(random() % 50)) * kUnit;
        shapes.push_back({ polygon({ { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h } }),
            0xFF000000u | uint32_t(random() & 0xFFFFFF) });
    }
    for (size_t i = 0; i < labels; ++i) {
        const int32_t h = (7 + int32_t(random() % 4)) * kUnit;
        int32_t x = int32_t(random() % (kWidth - 100)) * kUnit + int32_t(random() % 4) * (kUnit / 4);
        const int32_t baseline
            = (12 + int32_t(random() % (kHeight - 24))) * kUnit + int32_t(random() % 4) * (kUnit / 4);
        Shape label;
        label.argb = 0xFF000000u | uint32_t(random() & 0x3F3F3F);
        std::vector<Contour> contours;
        for (int g = 0; g < 10; ++g)
            x += addGlyph(int(random() % 3), x, baseline, h, &contours) + kUnit / 2;
        for (Contour& contour : contours) {
            contour.front().startsContour = !label.segments.empty();
            label.segments.insert(label.segments.end(), contour.begin(), contour.end());
        }
        shapes.push_back(std::move(label));
    }
    return shapes;
}

void BM_TextOutlines(benchmark::State& state)
{
    const std::vector<Shape> shapes = scene(size_t(vhbench::smokeOr(400, 20)));
    ScanlineRasterizer raster(nullptr, nullptr, nullptr);
    vhbench::paintBesideCairo(state, raster, shapes, kWidth, kHeight, kScale, kUnit);
}
BENCHMARK(BM_TextOutlines)->Unit(benchmark::kMillisecond);

} // namespace textoutlinebench
