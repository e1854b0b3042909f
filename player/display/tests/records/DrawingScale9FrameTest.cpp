// A drawn frame of a sprite whose content was drawn by script under a
// scale-9 grid, stretched four times across and twice down: its corners
// keep their size, its edges and centre stretch, read at named pixels.
#include "player/display/VectorDrawing.h"
#include "player/display/tests/records/FrameFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kStage = 0xFFFFFF;
constexpr uint32_t kBox = 0x3070C0;
constexpr uint32_t kCorner = 0xC03020;
constexpr uint32_t kEdge = 0x20A040;

class DrawingScale9FrameTest : public FrameFixture {
protected:
    // A box 20 by 20 pixels with a grid 5 pixels in from each side; squares
    // of 3 pixels in the top-left and bottom-right corners and one across
    // the top edge, 8..12 pixels along.
    SObject* gridSprite()
    {
        SObject* node = shapeNode(CharacterDefinition::kSprite);
        level0()->removeChild(node);
        node->depth = 1;
        node->setFlag(SObject::kVisible, true);
        top->appendChild(node);
        VectorDrawing* d = node->ensureVectorDrawing();
        const struct {
            uint32_t rgb;
            SRECT twips;
        } figures[] = {
            { kBox, { 0, 400, 0, 400 } },
            { kCorner, { 20, 80, 20, 80 } },
            { kCorner, { 320, 380, 320, 380 } },
            { kEdge, { 160, 240, 20, 80 } },
        };
        for (const auto& f : figures) {
            d->beginFill(node, f.rgb, false, 100);
            d->moveTo(node, f.twips.xmin, f.twips.ymin);
            d->lineTo(node, f.twips.xmax, f.twips.ymin);
            d->lineTo(node, f.twips.xmax, f.twips.ymax);
            d->lineTo(node, f.twips.xmin, f.twips.ymax);
            d->lineTo(node, f.twips.xmin, f.twips.ymin);
            d->endFill(node);
        }
        node->matrix.set(0, 0, 4.0, 0, 0, 2.0);
        node->setScale9Grid(SRECT { 100, 300, 100, 300 });
        node->invalidate();
        return node;
    }
};

TEST_F(DrawingScale9FrameTest, CornersKeepTheirSizeAndEdgesStretch)
{
    gridSprite();
    list->render();
    // Drawn 80 by 40 pixels: the corners' margins stay 5 pixels, the top
    // edge's square lands at 26..54 across.
    const struct {
        const char* what;
        int32_t x, y;
        uint32_t rgb;
    } probes[] = {
        { "the top-left corner's square", 2, 2, kCorner },
        { "just beside it, where a stretched square would reach", 5, 2, kBox },
        { "the bottom-right corner's square", 77, 37, kCorner },
        { "just above it", 77, 34, kBox },
        { "left of it, where the plainly scaled corner would be", 70, 37, kBox },
        { "the stretched top edge's square at its start", 27, 2, kEdge },
        { "the stretched top edge's square at its end", 53, 2, kEdge },
        { "before the edge's square", 25, 2, kBox },
        { "after it", 55, 2, kBox },
        { "the centre", 40, 20, kBox },
        { "beyond the sprite across", 82, 10, kStage },
        { "beyond the sprite down", 10, 42, kStage },
    };
    for (const auto& p : probes)
        EXPECT_EQ(pixel(p.x, p.y), 0xFF000000u | p.rgb) << p.what;
}

// A shape under a stretched grid reaches past its plainly scaled bounds; a
// repaint of a rectangle only the stretched shape meets draws it there.
TEST_F(DrawingScale9FrameTest, AShapeOutOfItsPlainBoundsIsDrawnWhereTheGridPutsIt)
{
    // A 20 by 20 pixel sprite, grid 5 pixels in, stretched four times
    // across; its shape fills 6..14 pixels of the centre cell, drawn at
    // 12..68 pixels (plainly scaled it would cover 24..56).
    SObject* sprite = shapeNode(CharacterDefinition::kSprite);
    level0()->removeChild(sprite);
    sprite->depth = 1;
    sprite->setFlag(SObject::kVisible, true);
    top->appendChild(sprite);
    sprite->matrix.set(0, 0, 4.0, 0, 0, 1.0);
    sprite->setScale9Grid(SRECT { 100, 300, 100, 300 });
    place(rectangle(0, 400, 0, 400, 0xFF000000u | kStage), 1, SRECT { 0, 400, 0, 400 }, sprite);
    place(rectangle(120, 280, 120, 280, 0xFF000000u | kBox), 2, SRECT { 120, 280, 120, 280 }, sprite);
    sprite->invalidate();
    list->render();
    ASSERT_EQ(pixel(64, 10), 0xFF000000u | kBox) << "drawn where the grid stretches it";
    ASSERT_EQ(pixel(70, 10), 0xFF000000u | kStage);
    fillSurface(0xFF000000);
    list->invalidateRect(SRECT { 60, 66, 8, 12 });
    list->render();
    EXPECT_EQ(pixel(63, 10), 0xFF000000u | kBox) << "the repainted rectangle shows the shape";
    EXPECT_EQ(pixel(20, 10), 0xFF000000u) << "outside the rectangle nothing was painted";
}

} // namespace
