// text/classic/tests/CoverageOracleTest.cpp: glyphs queued and painted with
// advanced anti-aliasing beside cairo filling the same design outlines at
// the same origins and size: the distance ramp is not an area integral, so
// the bitmaps agree within a tolerance, not exactly; a misplaced, flipped
// or mis-sized glyph fails by far.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "player/movie/ScriptPlayer.h"
#include "text/classic/GlyphShape.h"
#include "text/classic/SSaffronRenderer.h"
#include "text/classic/Saffron.h"
#include "text/classic/tests/GlyphTestSupport.h"
#include "text/fonts/FontInstance.h"

namespace {

using namespace glyphtest;

constexpr int kWidth = 160;
constexpr int kHeight = 48;
constexpr float kPixels = 24;

struct CoverageOracle : ::testing::Test {
    PlayerHost host;
    std::vector<uint8_t> file = readFile(kDejaVuSans);
    GlyphFont font;
    ScriptPlayer movie { nullptr };
    Saffron saffron;

    void SetUp() override
    {
        ASSERT_FALSE(file.empty());
        font.kind = GlyphFont::kKind91;
        font.data = file.data();
        font.length = int64_t(file.size());
        ASSERT_TRUE(font.openFontEngine());
        movie.setVersion(10);
    }
    uint16_t glyphFor(char c)
    {
        fontengine::FontStatus status = 0;
        return uint16_t(fontengine::fontGlyphForChar(&status, font.fontInstance, uint32_t(c)));
    }
};

TEST_F(CoverageOracle, PaintedGlyphsMatchCairoFillingTheirOutlines)
{
    MATRIX pixels {};
    pixels.toFloat();
    pixels.setA(0.05);
    pixels.setD(0.05);
    SSaffronRenderer renderer(&saffron, nullptr, nullptr, pixels);
    renderer.nodeInfo().player = host.player.get();
    renderer.nodeInfo().contentMovie = &movie;
    renderer.nodeInfo().contentVersion = 10;
    renderer.setup(&saffron, nullptr, nullptr, pixels);
    renderer.settings.gridFitType = TextRenderSettings::kGridNone; // design outlines, half-pixel origins
    GlyphRenderNode* node = renderer.beginNode(false, false);

    // Ours: the glyphs queued at half-pixel baselines, painted into an A8
    // frame by taking each bitmap's maximum.
    const struct {
        char c;
        int32_t x, y; // twips
    } text[] = { { 'R', 130, 700 }, { 'a', 1030, 700 }, { 'g', 1730, 700 }, { '@', 2430, 710 } };
    std::vector<uint8_t> ours(size_t(kWidth) * kHeight, 0);
    for (const auto& t : text)
        ASSERT_TRUE(
            renderer.addGlyph(&font, glyphFor(t.c), 0xFF000000, int32_t(kPixels * 20), SPOINT { t.x, t.y }));
    for (GlyphDrawItem& item : node->items) {
        Saffron::addQueuedGlyphBitmap(&saffron, node, &item);
        ASSERT_TRUE(item.bitmap);
        const CoverageBitmap* b = item.bitmap;
        for (int row = 0; row < b->height; ++row) {
            const int y = item.bitmapBottom - 1 - row; // rows run from the lowest y up
            for (int i = 0; i < b->width; ++i) {
                const int x = item.left + i;
                if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
                    ours[size_t(y) * kWidth + x]
                        = std::max(ours[size_t(y) * kWidth + x], b->pixels[row * b->width + i]);
            }
        }
    }

    // Cairo: the same design outlines (1024 units, y up) scaled to the size
    // and placed at each queued origin.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    const double s = kPixels / 1024.0;
    for (const GlyphDrawItem& item : node->items) {
        GlyphShapeBuilder builder(&font, item.glyphCode);
        ASSERT_TRUE(builder.fromFontEngine(1024));
        const GlyphShape* shape = builder.shape();
        const double ox = item.originX, oy = -item.originY;
        auto X = [&](float u) { return ox + u * s; };
        auto Y = [&](float v) { return oy - v * s; };
        double lastX = 0, lastY = 0;
        for (int32_t k = 0; k < shape->segmentCount; ++k) {
            const ShapeSegment& seg = shape->segments[k];
            if (seg.type == ShapeSegment::kMove) {
                cairo_move_to(cr, X(seg.x), Y(seg.y));
            } else if (seg.type == ShapeSegment::kLine) {
                cairo_line_to(cr, X(seg.x), Y(seg.y));
            } else {
                const double cx = X(seg.cx), cy = Y(seg.cy), ex = X(seg.x), ey = Y(seg.y);
                cairo_curve_to(cr, lastX + 2.0 / 3 * (cx - lastX), lastY + 2.0 / 3 * (cy - lastY),
                    ex + 2.0 / 3 * (cx - ex), ey + 2.0 / 3 * (cy - ey), ex, ey);
            }
            cairo_get_current_point(cr, &lastX, &lastY);
        }
    }
    cairo_fill(cr);
    cairo_surface_flush(surface);
    const uint8_t* theirs = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);

    int64_t inked = 0, difference = 0, far = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int a = ours[size_t(y) * kWidth + x];
            const int b = theirs[y * stride + x];
            if (a == 0 && b == 0)
                continue;
            ++inked;
            difference += std::abs(a - b);
            far += std::abs(a - b) > 96;
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    ASSERT_GT(inked, 300);
    // Measured: a mean of about 12 and no pixel off by 96; a glyph one pixel
    // off gives a mean above 80.
    EXPECT_LT(double(difference) / double(inked), 20.0) << "mean difference over inked pixels";
    EXPECT_LT(double(far) / double(inked), 0.01) << "pixels off by more than 96 of 255";
}

} // namespace
