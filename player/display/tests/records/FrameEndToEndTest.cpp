// player/display/tests/records/FrameEndToEndTest.cpp: two drawn frames of a
// stage built directly (a background colour, solid rectangles, a curved
// shape, a sprite that moves): rectangles exact, the curve beside cairo
// filling the same path, and the second frame, repainted from its dirty
// rectangles only, equal to a full redraw byte for byte.
#include "player/display/tests/records/FrameFixture.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr uint32_t kBackground = 0x336699;
constexpr uint32_t kOrange = 0xFFFF8800;
constexpr uint32_t kGreen = 0xFF00AA00;
constexpr uint32_t kPurple = 0xFF8822CC;

// A closed outline of quadratic curves: the anchors and controls in twips.
struct CurveOutline {
    int32_t startX, startY;
    struct Piece {
        int32_t cx, cy, x, y;
    };
    std::vector<Piece> pieces;
};

const CurveOutline kBlob { 1200, 300,
    { { 1700, 300, 1700, 800 }, { 1700, 1150, 1200, 1150 }, { 700, 1150, 800, 800 },
        { 700, 300, 1200, 300 } } };

std::vector<uint8_t> curvedShape(const CurveOutline& outline, uint32_t argb)
{
    using namespace qmvwriter;
    ShapeDefinition def;
    def.id = 2;
    def.bounds = Rect { 700, 1700, 300, 1150 };
    FillStyle fill;
    fill.color = Rgba { uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24) };
    def.shape.styles.fills = { fill };
    ShapeRecord start = ShapeRecord::moveTo(outline.startX, outline.startY);
    start.fill1 = 1;
    def.shape.records = { start };
    int32_t x = outline.startX, y = outline.startY;
    for (const CurveOutline::Piece& p : outline.pieces) {
        def.shape.records.push_back(ShapeRecord::curveBy(p.cx - x, p.cy - y, p.x - p.cx, p.y - p.cy));
        x = p.x;
        y = p.y;
    }
    return FrameFixture::shapeTagOf(def);
}

class FrameEndToEndTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        setRasterScale(4);
        list->setBackgroundColor(kBackground, -1);
        place(rectangle(100, 500, 100, 700, kOrange), 1, SRECT { 100, 500, 100, 700 });
        place(rectangle(1800, 1900, 0, 1280, kGreen), 2, SRECT { 1800, 1900, 0, 1280 });
        place(curvedShape(kBlob, kPurple), 3, SRECT { 700, 1700, 300, 1150 });
        sprite = shapeNode(CharacterDefinition::kSprite);
        level0()->removeChild(sprite);
        sprite->depth = 4;
        sprite->setFlag(SObject::kVisible, true);
        top->appendChild(sprite);
        place(rectangle(0, 200, 0, 200, kGreen), 1, SRECT { 0, 200, 0, 200 }, sprite);
        sprite->matrix.tx = 100;
        sprite->matrix.ty = 900;
    }

    // The curve as cairo fills it, anti-aliased, over the background.
    std::vector<uint32_t> cairoBlob()
    {
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        cairo_t* cr = cairo_create(image);
        cairo_set_source_rgb(cr, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0);
        cairo_paint(cr);
        const double s = 1.0 / 20;
        double x = kBlob.startX * s, y = kBlob.startY * s;
        cairo_move_to(cr, x, y);
        for (const CurveOutline::Piece& p : kBlob.pieces) {
            const double cx = p.cx * s, cy = p.cy * s, ex = p.x * s, ey = p.y * s;
            cairo_curve_to(cr, x + 2.0 / 3 * (cx - x), y + 2.0 / 3 * (cy - y), ex + 2.0 / 3 * (cx - ex),
                ey + 2.0 / 3 * (cy - ey), ex, ey);
            x = ex;
            y = ey;
        }
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0x88 / 255.0, 0x22 / 255.0, 0xCC / 255.0);
        cairo_fill(cr);
        cairo_surface_flush(image);
        std::vector<uint32_t> out;
        const uint8_t* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int32_t py = 0; py < kHeight; ++py)
            for (int32_t px = 0; px < kWidth; ++px)
                out.push_back(reinterpret_cast<const uint32_t*>(data + size_t(py) * size_t(stride))[px]);
        cairo_destroy(cr);
        cairo_surface_destroy(image);
        return out;
    }

    SObject* sprite = nullptr;
};

TEST_F(FrameEndToEndTest, RectanglesAreExactAndTheCurveAgreesWithCairo)
{
    list->render();
    struct Probe {
        int32_t x, y;
        uint32_t argb;
    };
    const Probe probes[] = {
        { 5, 5, kOrange },
        { 24, 34, kOrange },
        { 4, 4, 0xFF000000 | kBackground },
        { 25, 5, 0xFF000000 | kBackground },
        { 90, 0, kGreen },
        { 94, 63, kGreen },
        { 89, 30, 0xFF000000 | kBackground },
        { 95, 30, 0xFF000000 | kBackground },
        { 5, 45, kGreen },
        { 14, 54, kGreen },
        { 15, 55, 0xFF000000 | kBackground },
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(pixel(p.x, p.y), p.argb);
    }
    // The curve's area beside cairo's: every channel close, on average closer.
    const std::vector<uint32_t> reference = cairoBlob();
    int32_t worst = 0;
    int64_t total = 0;
    int32_t count = 0;
    for (int32_t y = 300 / 20 - 1; y <= 1150 / 20 + 1; ++y) {
        for (int32_t x = 700 / 20 - 1; x <= 1700 / 20 + 1; ++x) {
            const uint32_t ours = pixel(x, y);
            const uint32_t theirs = reference[size_t(y * kWidth + x)] | 0xFF000000u;
            for (int shift : { 0, 8, 16 }) {
                const int32_t d
                    = std::abs(int32_t((ours >> shift) & 0xFF) - int32_t((theirs >> shift) & 0xFF));
                worst = std::max(worst, d);
                total += d;
                ++count;
            }
        }
    }
    EXPECT_LE(worst, 40);
    EXPECT_LT(double(total) / count, 1.0);
    EXPECT_EQ(pixel(60, 30), kPurple);
}

TEST_F(FrameEndToEndTest, RepaintFromDirtyRectanglesEqualsAFullRedraw)
{
    list->render();
    list->resetPresentRects();
    // Frame 2: the sprite moves over the curve.
    sprite->matrix.tx = 1000;
    sprite->matrix.ty = 500;
    sprite->invalidate();
    list->render();
    ASSERT_GT(list->presentCount(), 0);
    int64_t painted = 0;
    for (int32_t i = 0; i < list->presentCount(); ++i)
        painted += rectArea(list->presentRect(i));
    EXPECT_LT(painted, int64_t(kWidth) * kHeight / 2); // only what changed
    EXPECT_EQ(pixel(52, 27), kGreen);
    const std::vector<uint8_t> repaint = bytes();
    fillSurface(0xFF000000);
    list->invalidateAll();
    list->render();
    EXPECT_EQ(bytes(), repaint);
}

} // namespace
