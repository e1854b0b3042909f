// player/display/tests/records/BitmapNodePaintTest.cpp: a Bitmap node
// (character kind 12) drawn through a frame at raster scale 4, its pixels
// read back from the surface.
#include "player/core/CorePlayer.h"
#include "player/display/BitmapNodeHooks.h"
#include "player/display/BitmapSampling.h"
#include "player/display/tests/records/FrameFixture.h"
#include "player/movie/ScriptPlayer.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The colour of bitmap pixel (u, v).
uint32_t shownPixel(int32_t u, int32_t v)
{
    return 0xFF000000u | uint32_t(40 + 60 * u) << 16 | uint32_t(30 + 90 * v) << 8
        | uint32_t(200 - 20 * (u + v));
}

class BitmapNodePaintTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        m_saved = BitmapNodeHooks::installed();
        BitmapNodeHooks::install(&kHooks);
        // 4 x 3 distinct opaque pixels.
        bitmapCore = std::make_unique<SBitmapCore>();
        ASSERT_TRUE(bitmapCore->setup(SBitmapCore::kFormat32, 4, 3));
        bitmapCore->lockBits(true);
        uint8_t* pixels = bitmapCore->getPixelBuffer();
        for (int32_t v = 0; v < 3; ++v)
            for (int32_t u = 0; u < 4; ++u)
                reinterpret_cast<uint32_t*>(pixels + v * bitmapCore->rowBytes())[u] = shownPixel(u, v);
        bitmapCore->unlockBits();
        s_core = bitmapCore.get();
    }
    void TearDown() override
    {
        BitmapNodeHooks::install(m_saved);
        s_core = nullptr;
        FrameFixture::TearDown();
    }

    // A Bitmap node under the top, scale pixels to a bitmap pixel, its
    // corner at (x, y) pixels.
    SObject* placeBitmap(int32_t scale, int32_t x, int32_t y)
    {
        SObject* node = shapeNode(CharacterDefinition::kBitmapShape);
        level0()->removeChild(node);
        node->depth = 1;
        node->bounds = SRECT { 0, 4 * 20, 0, 3 * 20 };
        node->setFlag(SObject::kVisible, true);
        node->matrix.a = node->matrix.d = scale * MATRIX::kOne;
        node->matrix.tx = x * 20;
        node->matrix.ty = y * 20;
        top->appendChild(node);
        node->invalidate();
        return node;
    }

private:
    static inline SBitmapCore* s_core = nullptr;
    static constexpr BitmapNodeHooks kHooks { [](SObject*, BitmapNodeSource* out) {
                                                 out->bitmap = s_core;
                                                 out->pixelSnapping = kSnapAuto;
                                                 return s_core != nullptr;
                                             },
        nullptr };
    const BitmapNodeHooks* m_saved = nullptr;
};

// Scaled 8 times, a Bitmap moved by 2, 4 or 6 pixels is moved by part of a
// bitmap pixel, and before float matrices (version 7) it lands there as it
// does with them (version 10). One moved more than 8191 pixels to the left
// cannot carry its move in 32 bits; it shows whole bitmap pixels, here its
// third column over the whole stage.
TEST_F(BitmapNodePaintTest, ABitmapMovedByPartOfABitmapPixelDrawsWhereThePartPutsIt)
{
    setRasterScale(4);
    struct Case {
        int32_t scale;
        int32_t x, y;
    };
    const Case kCases[] = { { 8, 18, 22 }, { 8, 20, 20 }, { 8, 22, 18 }, { 4096, -8200, 8 } };
    for (const Case& c : kCases) {
        for (int32_t version : { 7, 10 }) {
            SCOPED_TRACE(testing::Message() << "at " << c.x << ", " << c.y << " version " << version);
            SObject* node = placeBitmap(c.scale, c.x, c.y);
            {
                // Float matrices come with the running code's version and
                // the root movie's.
                player()->rootMovie()->setVersion(version);
                RunningCode code(player(), version);
                list->render();
                player()->rootMovie()->setVersion(10);
            }
            const int32_t x0 = std::max(c.x + 1, 0), x1 = std::min(c.x + 4 * c.scale - 1, kWidth);
            const int32_t y0 = std::max(c.y + 1, 0), y1 = std::min(c.y + 3 * c.scale - 1, kHeight);
            ASSERT_LT(x0, x1);
            ASSERT_LT(y0, y1);
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x)
                    ASSERT_EQ(pixel(x, y), shownPixel((x - c.x) / c.scale, (y - c.y) / c.scale))
                        << x << ", " << y;
            top->removeChild(node);
            node->freeEdges();
            list->render();
        }
    }
}

} // namespace
