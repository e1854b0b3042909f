// player/display/tests/records/BitmapQuadTest.cpp: the quad a bitmap is
// drawn on. At raster scale 4 a quad whose bitmap has a clear border grows
// outwards to whole pixels, one without such a border keeps its sub-pixel
// sides, and the vertical pair of a quad snaps inwards to whole pixels.
#include "player/display/BitmapQuad.h"
#include "player/display/tests/records/RecordsFixture.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <gtest/gtest.h>

namespace {

class BitmapQuadTest : public RecordsFixture {
protected:
    // A 4 x 4 bitmap, opaque inside; with clearBorder its outer ring is
    // transparent.
    void paintBitmap(bool clearBorder)
    {
        bitmapCore = std::make_unique<SBitmapCore>();
        ASSERT_TRUE(bitmapCore->setup(SBitmapCore::kFormat32, 4, 4));
        bitmapCore->lockBits(true);
        uint8_t* pixels = bitmapCore->getPixelBuffer();
        ASSERT_NE(pixels, nullptr);
        const uint64_t rowBytes = rowBytesFor(SBitmapCore::kFormat32, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                const bool ring = x == 0 || y == 0 || x == 3 || y == 3;
                reinterpret_cast<uint32_t*>(pixels + y * rowBytes)[x] = ring && clearBorder ? 0 : 0xFF336699u;
            }
        bitmapCore->unlockBits();
        bitmapCore->setTransparent(clearBorder);
    }

    // The sides of a quad over rect (in device units at scale 4) under a
    // translation, as the raster gets them: x and the vertical span of
    // each vertical side.
    std::vector<EdgeFields> quad(const SRECT& rect, int32_t tx, int32_t ty, bool withBitmap)
    {
        MATRIX m;
        m.tx = tx;
        m.ty = ty;
        RColor* color = hooks->newColor(nullptr, nullptr);
        BitmapQuadSource source;
        source.core = bitmapCore.get();
        REdge* chain = nullptr;
        addTransformedRectEdges(
            rect, m, 4, color, withBitmap ? &source : nullptr, 10, nullptr, player(), &chain);
        std::vector<EdgeFields> out = edgesOf(chain);
        hooks->freeEdges(chain);
        hooks->freeColors(color);
        return out;
    }
};

TEST_F(BitmapQuadTest, AClearBorderedBitmapsQuadGrowsToWholePixelsAtScaleFour)
{
    struct Case {
        const char* name;
        bool clearBorder;
        bool withBitmap;
        int32_t left, right, top, bottom;
    };
    // A quad 0..14 x 0..14 moved by (1, 2) device units: at the stage's
    // top-left corner, a quarter pixel off the grid.
    const Case cases[] = {
        { "clear border: out to whole pixels", true, true, 0, 16, 0, 16 },
        { "opaque border: as placed", false, true, 1, 15, 2, 16 },
        { "no bitmap fill: as placed", true, false, 1, 15, 2, 16 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paintBitmap(c.clearBorder);
        const std::vector<EdgeFields> edges = quad(SRECT { 0, 14, 0, 14 }, 1, 2, c.withBitmap);
        // Horizontal sides are not drawn: two vertical edges remain.
        ASSERT_EQ(edges.size(), 2u);
        const int32_t xs[2] = { edges[0].x1, edges[1].x1 };
        EXPECT_EQ(std::min(xs[0], xs[1]), c.left);
        EXPECT_EQ(std::max(xs[0], xs[1]), c.right);
        for (const EdgeFields& e : edges) {
            EXPECT_EQ(e.x1, e.x2);
            EXPECT_EQ(e.y1, c.top);
            EXPECT_EQ(e.y2, c.bottom);
            EXPECT_EQ(e.fillMode, 2);
        }
        // The sides wind opposite ways, so the quad fills.
        EXPECT_NE(edges[0].direction, edges[1].direction);
    }
}

TEST_F(BitmapQuadTest, SnappingPullsTheVerticalPairInwardsOnlyWhenLargerThanFourPixels)
{
    struct Case {
        const char* name;
        SRECT rect;
        int32_t left, right, top, bottom;
    };
    const Case cases[] = {
        { "wide and tall: inwards", { 3, 61, 5, 47 }, 4, 60, 8, 44 },
        { "narrow: x kept", { 3, 17, 5, 47 }, 3, 17, 8, 44 },
        { "short: y kept", { 3, 61, 5, 19 }, 4, 60, 5, 19 },
    };
    paintBitmap(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RColor* color = hooks->newColor(nullptr, nullptr);
        REdge* chain = nullptr;
        addTransformedRectEdges(c.rect, MATRIX::identity(), 4, color, nullptr, 10, nullptr, player(), &chain);
        snapBitmapQuadEdges(&chain, 4);
        const std::vector<EdgeFields> edges = edgesOf(chain);
        ASSERT_EQ(edges.size(), 2u);
        EXPECT_EQ(std::min(edges[0].x1, edges[1].x1), c.left);
        EXPECT_EQ(std::max(edges[0].x1, edges[1].x1), c.right);
        for (const EdgeFields& e : edges) {
            EXPECT_EQ(e.y1, c.top);
            EXPECT_EQ(e.y2, c.bottom);
            EXPECT_EQ(e.fill0, color);
        }
        hooks->freeEdges(chain);
        hooks->freeColors(color);
    }
}

} // namespace
