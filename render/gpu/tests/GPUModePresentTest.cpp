// GPU mode on the system's driver, headless: the renderer composites
// rectangles under nested and rotated masks into the GPU context's window
// surface (the display framebuffer), the context presents, and the stage
// layer shows the software picture of the same fills in the same regions.
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/input/View.h"
#include "render/gpu/EAGLDisplayPlatform.h"
#include "render/gpu/device/display/GLWindowSurface.h"
#include "render/gpu/device/display/GPUDisplayContext.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/shapes/GPUFillStyles.h"
#include "render/software/surfaces/DisplayGPULock.h"

#include <cmath>

namespace {

// Draws one frame through the GPU renderer and checks the presented picture pixel by pixel against
// one worked out from the same rectangles. The frame follows a strict order: begin, masks and
// fills, end, then a present under the GPU lock, after which the layer has an image to read. The
// expected colours come from plain geometry and no renderer call, so a mistake in the masks cannot
// cancel itself out.
constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 64;
constexpr uint32_t kBackdrop = 0xFF000000u;

class GPUModePresentTest : public LegacyPlayerFixture { };

TEST_F(GPUModePresentTest, MaskedRectanglesCompositedIntoTheWindowSurfaceArePresented)
{
    std::shared_ptr<EAGLContext> eagl = EAGLContext::create(EAGLContext::kAPI2);
    ASSERT_NE(eagl, nullptr) << "no headless GL ES 2 context on this host";
    EAGLLayer layer(kWidth, kHeight);
    GPUDisplayContext context(&player()->mainDisplayList()->view(), kWidth, kHeight,
        std::make_unique<EAGLDisplayPlatform>(player(), eagl, &layer));
    ASSERT_TRUE(context.initialize());
    GPURenderer2D* renderer = context.getGPURenderer();
    ASSERT_NE(renderer, nullptr);
    PixelSurface* root = context.getRootSurface();
    ASSERT_TRUE(root->hasPixels());

    const SRECT all { 0, kWidth, 0, kHeight };
    const SRECT outer { 10, 70, 8, 56 };
    const SRECT inner { 30, 90, 0, 40 };
    MATRIX turn;
    // A turn by 45 degrees in fixed point: sine and cosine are both sqrt(0.5), so three of the
    // terms are equal and c is their negative.
    turn.a = turn.d = turn.b = int32_t(std::lround(std::sqrt(0.5) * MATRIX::kOne));
    turn.c = -turn.b;
    turn.tx = 24;
    turn.ty = 32;
    // The mask square's corner (12, 12) lies 12 * sqrt(2), about 16.97, from its centre. Turned by
    // 45 degrees the square is therefore the diamond |dx| + |dy| < 16.97 around (24, 32).
    const double half = 12 * std::sqrt(2.0);
    auto fill = [&](const SRECT& r, uint32_t argb) {
        GPUSolidFill solid;
        solid.setColour(argb);
        const TransformState state;
        // In a lambda this assertion returns from the lambda alone: a failed setup skips its
        // rectangle and the test goes on to the pixel checks.
        ASSERT_TRUE(renderer->setupFill(state, nullptr, nullptr, 0, &solid, nullptr, kBlendNormal, nullptr));
        renderer->fillRect(float(r.xmin), float(r.ymin), float(r.xmax), float(r.ymax));
    };
    constexpr uint32_t kNested = 0xFF2080F0u;
    constexpr uint32_t kTurned = 0xFFF08020u;
    ASSERT_TRUE(renderer->beginFrame(root, &all, 1, kBackdrop));
    // Fills up to endMaskContent shape the mask and do not show. The second mask is built while
    // the first is in force, so the nested fill shows where both overlap: x from 30 to 70, y from
    // 8 to 40.
    renderer->beginMask(all);
    fill(outer, 0xFFFFFFFFu);
    renderer->endMaskContent();
    renderer->beginMask(all);
    fill(inner, 0xFFFFFFFFu);
    renderer->endMaskContent();
    fill(all, kNested);
    renderer->popMask();
    renderer->popMask();
    // Both nested masks must be popped by now, or the turned fill would be cut to their overlap as
    // well.
    renderer->pushRectMask(SRECT { -12, 12, -12, 12 }, &turn);
    fill(all, kTurned);
    renderer->popMask();
    renderer->endFrame(root);
    {
        // The present runs while the GPU lock is held; the block releases it before the image is
        // read.
        DisplayGPULock::Holder held(context.gpuLock(), DisplayGPULock::kPresent, nullptr);
        context.present(0);
    }

    const std::vector<uint32_t>& shown = layer.presentedImage();
    ASSERT_EQ(shown.size(), size_t(kWidth * kHeight));
    auto inRect = [](const SRECT& r, int32_t x, int32_t y) {
        return x >= r.xmin && x < r.xmax && y >= r.ymin && y < r.ymax;
    };
    int32_t compared = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            // Measured from the pixel's centre, hence the 0.5. Pixel (40, 32) gives 16.5 + 0.5 =
            // 17, which is within 1.5 of the edge and is skipped.
            const double d = std::abs(x + 0.5 - 24) + std::abs(y + 0.5 - 32);
            // Pixels next to the diamond's slanted edges may fall either way.
            if (std::abs(d - half) <= 1.5)
                continue;
            uint32_t expected = kBackdrop;
            if (inRect(outer, x, y) && inRect(inner, x, y))
                expected = kNested;
            // Tested last because the diamond is drawn last and covers the nested fill where they
            // meet.
            if (d < half)
                expected = kTurned;
            ASSERT_EQ(shown[size_t(y) * kWidth + x], expected) << x << ", " << y;
            ++compared;
        }
    // Keeps the test from passing on skipped pixels: more than 3072 of the 6144 must have been
    // compared.
    EXPECT_GT(compared, kWidth * kHeight / 2);
}

} // namespace
