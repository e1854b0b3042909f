// Gradient and bitmap fills from shape characters to pixels: a DefineShape3
// from the movie writer decoded by buildCharacterEdges and painted by the
// raster, beside cairo filling the same path with the same gradient, and
// bitmap fills against the pixels of a core the test makes.
#include "player/display/tests/records/RecordsFixture.h"
#include "render/software/raster/GradientFill.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/tests/RasterScene.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using qmvwriter::FillKind;
using qmvwriter::FillStyle;
using qmvwriter::GradientStop;
using qmvwriter::Matrix;
using qmvwriter::Rect;
using qmvwriter::Rgba;
using qmvwriter::Shape;
using qmvwriter::ShapeDefinition;
using qmvwriter::ShapeRecord;
using rastertest::Canvas;
using rastertest::channel;

// Under every shape, in both images.
constexpr uint32_t kPaperColour = 0xF0E8D0;

// Device sub-pixels are a quarter twip and the raster's scale is 4, so a
// pixel is 16 twips and every position below is exact in 16.16.
constexpr int32_t kTwipsPerPixel = 16;
constexpr int32_t kScale = 4;
constexpr int32_t kWidth = 320, kHeight = 240;

MATRIX shapeMatrix()
{
    MATRIX m;
    m.a = m.d = MATRIX::kOne / kTwipsPerPixel * kScale;
    return m;
}

// A rectangle in pixels, filled with fill style 1.
Shape rectangle(const FillStyle& fill, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    Shape shape;
    shape.styles.fills = { fill };
    ShapeRecord start = ShapeRecord::moveTo(x0 * kTwipsPerPixel, y0 * kTwipsPerPixel);
    start.fill0 = 1;
    const int32_t w = (x1 - x0) * kTwipsPerPixel, h = (y1 - y0) * kTwipsPerPixel;
    shape.records = { start, ShapeRecord::lineBy(w, 0), ShapeRecord::lineBy(0, h), ShapeRecord::lineBy(-w, 0),
        ShapeRecord::lineBy(0, -h) };
    return shape;
}

class FillPaintTest : public RecordsFixture {
protected:
    // The shape decoded for a movie of version and painted at scale 4 over
    // the background into a 32-bit premultiplied surface.
    std::vector<uint32_t> paint(const Shape& shape, int32_t version)
    {
        ShapeDefinition def;
        def.id = 9;
        def.version = 3;
        def.bounds = Rect { 0, kWidth * kTwipsPerPixel, 0, kHeight * kTwipsPerPixel };
        def.shape = shape;
        ShapeDrawRequest request;
        request.tagCode = 32;
        request.data = block(shapeTag(def));
        request.movieVersion = version;
        request.matrix = shapeMatrix();
        request.lookup = lookup;
        SObject* node = shapeNode();
        EXPECT_TRUE(buildCharacterEdges(node, player(), request));
        Canvas canvas(kWidth, kHeight, kScale);
        canvas.raster.setBackground(kPaperColour, false, nullptr, 0);
        for (RColor* c = node->colors; c; c = colorOf(c).next)
            hooks->buildCache(c, &canvas.raster);
        EXPECT_TRUE(hooks->addShape(&canvas.raster, node->edges, node->colors));
        canvas.raster.paint();
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                out.push_back(canvas.pixel(x, y));
        // The fills are the node's: they go before the raster's pools do.
        node->freeEdges();
        return out;
    }
};

// Pixels to the gradient square: the inverse of the fill matrix (square to
// twips) then twips to pixels.
cairo_matrix_t pixelsToGradient(const FillStyle& fill)
{
    const Matrix& f = fill.matrix;
    cairo_matrix_t toTwips, toPixels, out;
    cairo_matrix_init(&toTwips, f.a / 65536.0, f.b / 65536.0, f.c / 65536.0, f.d / 65536.0, f.tx, f.ty);
    cairo_matrix_init_scale(&toPixels, 1.0 / kTwipsPerPixel, 1.0 / kTwipsPerPixel);
    cairo_matrix_multiply(&out, &toTwips, &toPixels);
    cairo_matrix_invert(&out);
    return out;
}

// cairo's image of the rectangle filled with the gradient: the pattern
// lives in the gradient square, mapped by the fill matrix into twips and by
// the shape matrix into pixels.
std::vector<uint32_t> cairoPaint(const FillStyle& fill, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, channel(kPaperColour, 16) / 255.0, channel(kPaperColour, 8) / 255.0,
        channel(kPaperColour, 0) / 255.0);
    cairo_paint(cr);
    const double kHalf = 16384;
    cairo_pattern_t* pattern = fill.kind == FillKind::Linear
        ? cairo_pattern_create_linear(-kHalf, 0, kHalf, 0)
        : cairo_pattern_create_radial(fill.focalPoint / 256.0 * kHalf, 0, 0, 0, 0, kHalf);
    for (const GradientStop& stop : fill.stops)
        cairo_pattern_add_color_stop_rgba(pattern, stop.ratio / 255.0, stop.color.r / 255.0,
            stop.color.g / 255.0, stop.color.b / 255.0, stop.color.a / 255.0);
    const cairo_extend_t extend[] = { CAIRO_EXTEND_PAD, CAIRO_EXTEND_REFLECT, CAIRO_EXTEND_REPEAT };
    cairo_pattern_set_extend(pattern, extend[fill.spread]);
    const cairo_matrix_t toGradient = pixelsToGradient(fill);
    cairo_pattern_set_matrix(pattern, &toGradient);
    cairo_set_source(cr, pattern);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_fill(cr);
    cairo_surface_flush(surface);
    std::vector<uint32_t> out;
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            out.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x]);
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

// A 16.16 matrix: the gradient square scaled by sx, sy, turned by degrees,
// centred on the pixel (cx, cy).
Matrix gradientMatrix(double sx, double sy, double degrees, double cx, double cy)
{
    const double r = degrees * M_PI / 180.0, cs = std::cos(r), sn = std::sin(r);
    Matrix m;
    m.a = int32_t(std::lround(sx * cs * 65536));
    m.b = int32_t(std::lround(sx * sn * 65536));
    m.c = int32_t(std::lround(-sy * sn * 65536));
    m.d = int32_t(std::lround(sy * cs * 65536));
    m.tx = int32_t(std::lround(cx * kTwipsPerPixel));
    m.ty = int32_t(std::lround(cy * kTwipsPerPixel));
    return m;
}

TEST_F(FillPaintTest, GradientFillsAgreeWithCairo)
{
    // Colour slopes of at most one level a ratio and gradients wider than
    // the ramp, so the 257 ramp entries stay within the tolerance.
    const std::vector<GradientStop> kStops = { { 0, Rgba { 200, 40, 10, 255 } },
        { 128, Rgba { 70, 160, 60, 255 } }, { 255, Rgba { 20, 60, 200, 255 } } };
    const std::vector<GradientStop> kTranslucent
        = { { 0, Rgba { 250, 200, 0, 255 } }, { 255, Rgba { 0, 80, 240, 96 } } };
    struct Case {
        const char* name;
        FillKind kind;
        uint8_t spread;
        int32_t focal;
        // Twips of the shape per gradient unit, turn, centre in pixels.
        double sx, sy, degrees, cx, cy;
        const std::vector<GradientStop>* stops;
        int tolerance;
    };
    // 32768 gradient units over 4800 twips are 300 pixels.
    const double k = 4800.0 / 32768;
    const Case kCases[] = {
        { "linear", FillKind::Linear, 0, 0, k, k, 0, 160, 120, &kStops, 2 },
        { "linear turned", FillKind::Linear, 0, 0, k, k * 0.5, 30, 150, 110, &kStops, 2 },
        // One more where translucent pixels are composited over the
        // background, which rounds once more.
        { "linear translucent", FillKind::Linear, 0, 0, k * 0.6, k, -20, 150, 110, &kTranslucent, 3 },
        { "linear reflected", FillKind::Linear, 1, 0, k * 0.6, k, -20, 150, 110, &kStops, 2 },
        { "linear repeated", FillKind::Linear, 2, 0, k * 0.6, k, -20, 150, 110, &kStops, 2 },
        { "radial", FillKind::Radial, 0, 0, k * 0.9, k * 0.9, 0, 170, 115, &kStops, 3 },
        { "radial stretched and turned", FillKind::Radial, 0, 0, k * 1.1, k * 0.7, 40, 150, 125, &kStops, 3 },
        { "focal", FillKind::Focal, 0, 96, k, k * 0.8, 15, 160, 120, &kTranslucent, 3 },
    };
    const int32_t x0 = 10, y0 = 12, x1 = 310, y1 = 228;
    for (const Case& c : kCases) {
        FillStyle fill;
        fill.kind = c.kind;
        fill.spread = c.spread;
        fill.focalPoint = c.focal;
        fill.stops = *c.stops;
        fill.matrix = gradientMatrix(c.sx, c.sy, c.degrees, c.cx, c.cy);
        const std::vector<uint32_t> theirs = cairoPaint(fill, x0, y0, x1, y1);
        const cairo_matrix_t toGradient = pixelsToGradient(fill);
        // Version 6 samples in pixels, version 10 in sub-pixels.
        for (int32_t version : { 6, 10 }) {
            SCOPED_TRACE(testing::Message() << c.name << ", version " << version);
            const std::vector<uint32_t> ours = paint(rectangle(fill, x0, y0, x1, y1), version);
            int worst = 0;
            size_t at = 0;
            for (int32_t y = 0; y < kHeight; ++y) {
                for (int32_t x = 0; x < kWidth; ++x) {
                    const size_t i = size_t(y) * kWidth + size_t(x);
                    const bool inside = x > x0 && x < x1 - 1 && y > y0 && y < y1 - 1;
                    const bool outside = x < x0 - 1 || x > x1 || y < y0 - 1 || y > y1;
                    if (outside) {
                        ASSERT_EQ(ours[i], 0xFF000000u | kPaperColour) << x << ", " << y;
                    }
                    if (!inside)
                        continue; // anti-aliased edge pixels
                    if (c.spread == 2) {
                        // A repeat jumps from the last colour to the first:
                        // a pixel within a 64th of the seam may fall on
                        // either side.
                        double gx = x + 0.5, gy = y + 0.5;
                        cairo_matrix_transform_point(&toGradient, &gx, &gy);
                        const double t = gx / 32768 + 0.5, fraction = t - std::floor(t);
                        if (fraction < 1.0 / 64 || fraction > 63.0 / 64)
                            continue;
                    }
                    for (int shift = 0; shift < 32; shift += 8) {
                        const int d = std::abs(int(channel(ours[i], shift)) - int(channel(theirs[i], shift)));
                        if (d > worst) {
                            worst = d;
                            at = i;
                        }
                    }
                }
            }
            EXPECT_LE(worst, c.tolerance) << "at (" << at % kWidth << ", " << at / kWidth << ") ours "
                                          << std::hex << ours[at] << " cairo " << theirs[at];
        }
    }
}

TEST_F(FillPaintTest, FocalPointsBeyondTheRadiusKeepTheirSide)
{
    // 8.8 focal points become the painter's nine signed bits: 1.0 and
    // beyond stay at the near edge instead of wrapping to the far one.
    struct Case {
        int16_t focalPoint;
        int16_t ratio;
    };
    const Case kCases[] = { { 128, 128 }, { 255, 255 }, { 256, 255 }, { 512, 255 }, { -256, -256 },
        { -300, -256 }, { 0x7FFF, 255 } };
    for (const Case& c : kCases) {
        GradientFill g;
        g.type = 0x13;
        g.count = 1;
        g.colors[0] = 0xFF102030;
        g.focalPoint = c.focalPoint;
        RColor* color = hooks->newColor(nullptr, nullptr);
        hooks->setGradient(color, g, false);
        EXPECT_EQ(color->gradientData()->focal, c.ratio) << c.focalPoint;
        EXPECT_EQ(color->gradientData()->code, GradientData::kFocal);
        hooks->freeColors(color);
    }
}

// A bitmap of 4 x 3 opaque pixels, each its own colour.
uint32_t bitmapPixel(int32_t u, int32_t v)
{
    return 0xFF000000u | uint32_t(40 + 60 * u) << 16 | uint32_t(30 + 90 * v) << 8
        | uint32_t(200 - 20 * (u + v));
}

std::unique_ptr<SBitmapCore> makeBitmap()
{
    auto core = std::make_unique<SBitmapCore>();
    EXPECT_TRUE(core->setup(SBitmapCore::kFormat32, 4, 3));
    core->lockBits(true);
    uint8_t* pixels = core->getPixelBuffer();
    for (int32_t v = 0; v < 3; ++v)
        for (int32_t u = 0; u < 4; ++u)
            reinterpret_cast<uint32_t*>(pixels + v * core->rowBytes())[u] = bitmapPixel(u, v);
    core->unlockBits();
    return core;
}

TEST_F(FillPaintTest, BitmapFillsDrawTheirCoreRepeatedOrClamped)
{
    bitmapCore = makeBitmap();
    // Each bitmap pixel covers 8 x 8 pixels from (16, 16); the rectangle
    // is larger than the bitmap, so it repeats or clamps.
    const int32_t x0 = 16, y0 = 16, x1 = 96, y1 = 72;
    struct Case {
        const char* name;
        bool clipped;
        bool smoothed;
    };
    const Case kCases[] = { { "repeating", false, false }, { "clipped", true, false } };
    for (const Case& c : kCases) {
        FillStyle fill;
        fill.kind = FillKind::Bitmap;
        fill.bitmapId = 1;
        fill.clipped = c.clipped;
        fill.smoothed = c.smoothed;
        fill.matrix = Matrix { 8 * kTwipsPerPixel << 16, 0, 0, 8 * kTwipsPerPixel << 16, x0 * kTwipsPerPixel,
            y0 * kTwipsPerPixel };
        // Version 6 samples in pixels, 7 in sub-pixels, 10 through the
        // double-precision inverse.
        for (int32_t version : { 6, 7, 10 }) {
            SCOPED_TRACE(testing::Message() << c.name << ", version " << version);
            const std::vector<uint32_t> ours = paint(rectangle(fill, x0, y0, x1, y1), version);
            for (int32_t y = y0 + 1; y < y1 - 1; ++y) {
                for (int32_t x = x0 + 1; x < x1 - 1; ++x) {
                    int32_t u = (x - x0) / 8, v = (y - y0) / 8;
                    u = c.clipped ? std::min(u, 3) : u % 4;
                    v = c.clipped ? std::min(v, 2) : v % 3;
                    ASSERT_EQ(ours[size_t(y) * kWidth + size_t(x)], bitmapPixel(u, v)) << x << ", " << y;
                }
            }
        }
    }
}

TEST_F(FillPaintTest, ABitmapFillMovedByPartOfABitmapPixelDrawsWhereThePartPutsIt)
{
    bitmapCore = makeBitmap();
    // Each bitmap pixel covers 8 x 8 pixels, so a move of 2, 4 or 6 pixels
    // is a quarter, half or three quarters of one. A clipped fill moved far
    // to the left cannot carry its move in 32 bits; it still lies wholly
    // left of the rectangle, so the rectangle shows its last column.
    const int32_t x0 = 16, y0 = 16, x1 = 96, y1 = 72;
    struct Case {
        int32_t twipsX, twipsY;
        int32_t pixelsX, pixelsY;
        bool clipped;
    };
    const Case kCases[] = { { 2 * kTwipsPerPixel, 6 * kTwipsPerPixel, 2, 6, false },
        { 4 * kTwipsPerPixel, 4 * kTwipsPerPixel, 4, 4, false },
        { 6 * kTwipsPerPixel, 2 * kTwipsPerPixel, 6, 2, true },
        { -(1 << 20) - 5 * kTwipsPerPixel, 0, -(1 << 16) - 5, 0, true } };
    auto cell = [](int32_t offset) { return offset >= 0 ? offset / 8 : -((7 - offset) / 8); };
    for (const Case& c : kCases) {
        FillStyle fill;
        fill.kind = FillKind::Bitmap;
        fill.bitmapId = 1;
        fill.clipped = c.clipped;
        fill.matrix = Matrix { 8 * kTwipsPerPixel << 16, 0, 0, 8 * kTwipsPerPixel << 16,
            x0 * kTwipsPerPixel + c.twipsX, y0 * kTwipsPerPixel + c.twipsY };
        for (int32_t version : { 6, 7, 10 }) {
            SCOPED_TRACE(testing::Message()
                << "moved " << c.twipsX << ", " << c.twipsY << " twips, version " << version);
            const std::vector<uint32_t> ours = paint(rectangle(fill, x0, y0, x1, y1), version);
            for (int32_t y = y0 + 1; y < y1 - 1; ++y) {
                for (int32_t x = x0 + 1; x < x1 - 1; ++x) {
                    int32_t u = cell(x - x0 - c.pixelsX), v = cell(y - y0 - c.pixelsY);
                    u = c.clipped ? std::clamp(u, 0, 3) : (u % 4 + 4) % 4;
                    v = c.clipped ? std::clamp(v, 0, 2) : (v % 3 + 3) % 3;
                    ASSERT_EQ(ours[size_t(y) * kWidth + size_t(x)], bitmapPixel(u, v)) << x << ", " << y;
                }
            }
        }
    }
}

TEST_F(FillPaintTest, BitmapFillsWithoutAnImageDrawOpaqueRed)
{
    // Character 2 is a sound; character 1 first with a core that has no
    // pixels, then with none at all.
    struct Case {
        const char* name;
        uint16_t id;
        bool emptyCore;
    };
    const Case kCases[] = { { "no bitmap character", 2, false }, { "a core without pixels", 1, true },
        { "no core", 1, false } };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        bitmapCore = c.emptyCore ? std::make_unique<SBitmapCore>() : nullptr;
        FillStyle fill;
        fill.kind = FillKind::Bitmap;
        fill.bitmapId = c.id;
        const std::vector<uint32_t> ours = paint(rectangle(fill, 10, 10, 50, 40), 10);
        for (int32_t y = 11; y < 39; ++y)
            for (int32_t x = 11; x < 49; ++x)
                ASSERT_EQ(ours[size_t(y) * kWidth + size_t(x)], 0xFFFF0000u) << x << ", " << y;
    }
}

} // namespace
