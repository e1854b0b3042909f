// Filled rectangles, rounded rectangles, circles and ellipses drawn through
// the drawing commands, walked into edges and painted by the raster at
// scale 4, against cairo filling the same recorded path, within the
// raster's own tolerances against that reference: interior pixels equal,
// edge pixels within 255 / 4 + 1, and nearly all of them within 2. The edge
// builder steps curve pieces within 2 raster units of straight as lines,
// up to one unit off the curve, so rounded figures may be two samples (32)
// off at their curves' pixels, interior ones included; for them the
// painted areas agree within a quarter of a percent instead. The recorded
// paths themselves stay close to the exact figures.
#include "player/display/SObject.h"
#include "player/display/VectorDrawing.h"
#include "player/display/tests/records/RecordsFixture.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/drawing/GraphicsNatives.h"
#include "render/software/raster/RasterEntry.h"

#include <cairo.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

class GraphicsFillCairoTest : public RecordsFixture {
protected:
    // Coverage 0..255 of the drawing of node, black on white.
    std::vector<int32_t> paint(SObject* node)
    {
        MemoryPixelSurface surface(nullptr, nullptr, kWidth, kHeight, kSurface32Premultiplied);
        surface.lock(nullptr);
        const RasterEntry& entry = softwareRasterEntry();
        ScanlineRasterizer* raster = entry.create(nullptr, nullptr);
        entry.attach(raster, &surface, nullptr, 4);
        VectorDrawing::SoftwareWalk walk;
        walk.matrix.setScaleFixed(MATRIX::kOne / 5, MATRIX::kOne / 5); // twips to raster units
        walk.version = 43;
        walk.rasterScale = 4;
        node->freeEdges();
        node->vectorDrawing()->buildSoftwareEdges(node, walk);
        entry.reset(raster);
        entry.setBackground(raster, 0xFFFFFF, false, nullptr, 0);
        entry.addShape(raster, node->edges, node->colors, 0, nullptr);
        entry.paint(raster);
        entry.releaseBackground(raster);
        std::vector<int32_t> out;
        for (int32_t y = 0; y < kHeight; ++y) {
            const auto* row
                = reinterpret_cast<const uint32_t*>(surface.getPixels() + size_t(y) * surface.getRowBytes());
            for (int32_t x = 0; x < kWidth; ++x)
                out.push_back(255 - int32_t((row[x] >> 8) & 0xFF));
        }
        node->freeEdges();
        entry.destroy(raster);
        surface.unlock();
        return out;
    }
    // The reference as the raster work measures itself: drawn without
    // anti-aliasing at 4 times the size, shifted half a sub-row so that its
    // pixel-centre samples fall on the raster's sample positions, and
    // averaged over 4 x 4 blocks with truncation.
    static std::vector<int32_t> reference(const std::function<void(cairo_t*)>& figure)
    {
        constexpr int32_t s = 4;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth * s, kHeight * s);
        cairo_t* cr = cairo_create(surface);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_translate(cr, 0, 0.5);
        cairo_scale(cr, s, s);
        figure(cr);
        cairo_fill(cr);
        cairo_surface_flush(surface);
        const uint8_t* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        std::vector<int32_t> out;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                int32_t sum = 0;
                for (int32_t dy = 0; dy < s; ++dy)
                    for (int32_t dx = 0; dx < s; ++dx)
                        sum += data[size_t(y * s + dy) * size_t(stride) + size_t(x * s + dx)];
                out.push_back(sum / (s * s));
            }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return out;
    }
    static void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry)
    {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
    }
};

// The recorded moves, lines and quadratics as a cairo path in pixels, each
// point taken to the raster unit the walk maps its twips to (a fifth,
// rounded), each quadratic as its exact cubic.
double unit(int32_t twips)
{
    return std::floor(twips / 5.0 + 0.5) / 4;
}

void recordedPath(cairo_t* cr, SObject* node)
{
    double px = 0, py = 0;
    for (const DrawingCommand& c : node->vectorDrawing()->commands()) {
        if (c.kind() == 2) {
            px = unit(c.i32(4));
            py = unit(c.i32(8));
            cairo_move_to(cr, px, py);
        } else if (c.kind() == 3) {
            px = unit(c.i32(4));
            py = unit(c.i32(8));
            cairo_line_to(cr, px, py);
        } else if (c.kind() == 4) {
            const double cx = unit(c.i32(4)), cy = unit(c.i32(8));
            const double ax = unit(c.i32(12)), ay = unit(c.i32(16));
            cairo_curve_to(cr, px + 2.0 / 3 * (cx - px), py + 2.0 / 3 * (cy - py), ax + 2.0 / 3 * (cx - ax),
                ay + 2.0 / 3 * (cy - ay), ax, ay);
            px = ax;
            py = ay;
        }
    }
    cairo_close_path(cr);
}

TEST_F(GraphicsFillCairoTest, ShapeFillsAgreeWithTheReference)
{
    struct Case {
        const char* name;
        std::function<void(SObject*)> draw;
        // The exact figure: centre and radii of the ellipse every anchor of
        // the path lies on (none for the rectangle).
        double cx, cy, rx, ry;
        int32_t slack; // extra difference allowed where curves are stepped
    };
    const Case cases[] = {
        { "rect", [](SObject* n) { graphics::drawRect(n, 10.3, 12.6, 120.25, 80.5); }, 0, 0, 0, 0, 0 },
        { "roundRect", [](SObject* n) { graphics::drawRoundRect(n, 10, 10, 130, 90, 40, 30); }, 0, 0, 0, 0,
            32 },
        { "circle", [](SObject* n) { graphics::drawCircle(n, 80.5, 60.25, 45); }, 80.5, 60.25, 45, 45, 32 },
        { "ellipse", [](SObject* n) { graphics::drawEllipse(n, 12, 20, 136, 70); }, 80, 55, 68, 35, 32 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SObject* node = shapeNode(CharacterDefinition::kSprite);
        node->setFlag(SObject::kVisible, true);
        graphics::beginFill(node, 0x000000, 1);
        c.draw(node);
        graphics::endFill(node);
        if (c.rx > 0) {
            for (const DrawingCommand& command : node->vectorDrawing()->commands()) {
                const uint32_t at = command.kind() == 4 ? 12 : 4;
                if (command.kind() < 2 || command.kind() > 4)
                    continue;
                const double dx = (command.i32(at) / 20.0 - c.cx) / c.rx;
                const double dy = (command.i32(at + 4) / 20.0 - c.cy) / c.ry;
                EXPECT_NEAR(std::hypot(dx, dy), 1, 0.002);
            }
        }
        const std::vector<int32_t> ours = paint(node);
        const std::vector<int32_t> ref = reference([&](cairo_t* cr) { recordedPath(cr, node); });
        int32_t edgePixels = 0, closePixels = 0, covered = 0;
        int64_t ourArea = 0, refArea = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            const int32_t d = std::abs(ours[i] - ref[i]);
            ourArea += ours[i];
            refArea += ref[i];
            covered += ref[i] == 255 ? 1 : 0;
            if (ref[i] == 0 || ref[i] == 255) {
                EXPECT_LE(d, c.slack) << "interior pixel " << i % kWidth << "," << i / kWidth;
                continue;
            }
            ++edgePixels;
            closePixels += d <= 2 ? 1 : 0;
            EXPECT_LE(d, 255 / 4 + 1 + c.slack) << "edge pixel " << i % kWidth << "," << i / kWidth;
        }
        EXPECT_GT(covered, 1000);
        if (c.slack == 0)
            EXPECT_GE(closePixels * 100, edgePixels * 95);
        else
            EXPECT_NEAR(double(ourArea), double(refArea), double(refArea) * 0.0025);
    }
}

} // namespace
