// player/display/tests/records/FrameEndToEndTest.cpp: two drawn frames of a
// stage built directly (a background colour, solid rectangles, a curved
// shape, a sprite that moves): rectangles exact, the curve beside cairo
// filling the same path, and the second frame, repainted from its dirty
// rectangles only, equal to a full redraw byte for byte.
#include "player/display/tests/records/CairoReference.h"
#include "player/display/tests/records/FrameFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Draws a small stage and checks its pixels, first after a whole paint and then after one sprite
// has moved. SetUp builds the same stage for both tests without rendering it, so each test begins
// with its own first render. One outline, kBlob, feeds both the shape record and the cairo
// reference, so both renderers fill the same path. Shapes are placed in twips, 20 to a pixel,
// while the probes read whole pixels.
constexpr uint32_t kBackground = 0x336699;
constexpr uint32_t kOrange = 0xFFFF8800;
constexpr uint32_t kGreen = 0xFF00AA00;
constexpr uint32_t kPurple = 0xFF8822CC;

using cairoreference::QuadOutline;

const QuadOutline kBlob { 1200, 300,
    { { 1700, 300, 1700, 800 }, { 1700, 1150, 1200, 1150 }, { 700, 1150, 800, 800 },
        { 700, 300, 1200, 300 } } };

std::vector<uint8_t> curvedShape(const QuadOutline& outline, uint32_t argb)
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
    for (const QuadOutline::Piece& p : outline.pieces) {
        // The control point is relative to the pen and the end point to the control point: the
        // first piece, from 1200,300, becomes curveBy(500, 0, 0, 500).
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
        // The list draws what is under top, so the sprite has to leave level0 before it is
        // appended there.
        level0()->removeChild(sprite);
        sprite->depth = 4;
        sprite->setFlag(SObject::kVisible, true);
        top->appendChild(sprite);
        place(rectangle(0, 200, 0, 200, kGreen), 1, SRECT { 0, 200, 0, 200 }, sprite);
        // Moves the child's 0..200 square to 100..300 by 900..1100 twips, which is pixels 5..14 by
        // 45..54.
        sprite->matrix.tx = 100;
        sprite->matrix.ty = 900;
    }

    // The curve as cairo fills it, anti-aliased, over the background.
    std::vector<uint32_t> cairoBlob()
    {
        // The literals repeat kBackground and kPurple without its alpha byte, and must change with
        // them.
        return cairoreference::filledOutline(kBlob, kWidth, kHeight, 0x336699, 0x8822CC);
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
    // Probes sit on either side of an edge: the orange rectangle's 100..500 twips cover columns
    // 5..24, so 4 and 25 must show background.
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
    // The window, 34 to 86 across and 14 to 58 down, leaves out the rectangles and the sprite,
    // which the reference does not contain.
    const cairoreference::ChannelDistance distance = cairoreference::channelDistance(
        700 / 20 - 1, 1700 / 20 + 1, 300 / 20 - 1, 1150 / 20 + 1,
        [this](int32_t x, int32_t y) { return pixel(x, y); },
        [&](int32_t x, int32_t y) { return reference[size_t(y * kWidth + x)]; });
    EXPECT_LE(distance.worst, 40);
    EXPECT_LT(distance.mean, 1.0);
    EXPECT_EQ(pixel(60, 30), kPurple);
}

TEST_F(FrameEndToEndTest, RepaintFromDirtyRectanglesEqualsAFullRedraw)
{
    list->render();
    // Forgets the first frame's rectangles, so that the area summed below is the second frame's
    // alone.
    list->resetPresentRects();
    // Frame 2: the sprite moves over the curve.
    sprite->matrix.tx = 1000;
    sprite->matrix.ty = 500;
    // The matrix was written directly; this call reports the move, so that the old and the new
    // place are repainted.
    sprite->invalidate();
    list->render();
    ASSERT_GT(list->presentCount(), 0);
    int64_t painted = 0;
    for (int32_t i = 0; i < list->presentCount(); ++i)
        painted += rectArea(list->presentRect(i));
    EXPECT_LT(painted, int64_t(kWidth) * kHeight / 2); // only what changed
    EXPECT_EQ(pixel(52, 27), kGreen);
    const std::vector<uint8_t> repaint = bytes();
    // Black over the whole surface keeps old pixels from hiding a gap in the full redraw. The
    // repaint's bytes must be copied before this.
    fillSurface(0xFF000000);
    list->invalidateAll();
    list->render();
    EXPECT_EQ(bytes(), repaint);
}

} // namespace
