// GPU mode on the system's driver, headless, at each anti-alias level: the
// EAGL adapter describes every level as multisampled offscreen, the
// display context draws the window at the level of the raster's sub-pixel
// scale, and the frame is resolved into the layer's renderbuffer before it
// is presented or read: a slanted edge takes intermediate values only
// when the level multisamples, and a snapshot of the frame is the picture
// presented.
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/input/View.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/gpu/EAGLDisplayPlatform.h"
#include "render/gpu/device/display/GPUDisplayContext.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/shapes/GPUFillStyles.h"
#include "render/software/surfaces/DisplayGPULock.h"

#include <cmath>
#include <memory>

namespace gpumultisample {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 64;

class GPUModeMultisampleTest : public LegacyPlayerFixture {
protected:
    std::vector<uint32_t> drawTurnedSquare(int32_t factor, int32_t* appliedLevel);
};

TEST_F(GPUModeMultisampleTest, TheAdapterDescribesEveryLevelAsMultisampledOffscreen)
{
    EAGLLayer layer(kWidth, kHeight);
    EAGLDisplayPlatform platform(player(), nullptr, &layer);
    EXPECT_EQ(platform.capabilities().aaKindCount, 2);
    EXPECT_EQ(platform.capabilities().maxMultisampleLevel, 2);
    EXPECT_EQ(platform.defaultColour(), 0u) << "black";
    for (const auto& [asked, level] : { std::pair { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 2 }, { -1, 0 } }) {
        SCOPED_TRACE(asked);
        EXPECT_EQ(platform.multisampleDescription(asked).level, level);
        EXPECT_FALSE(platform.multisampleDescription(asked).coverage);
    }
}

// The pixels of a frame: a turned white square on black, drawn at the
// anti-alias factor.
std::vector<uint32_t> GPUModeMultisampleTest::drawTurnedSquare(int32_t factor, int32_t* appliedLevel)
{
    std::shared_ptr<EAGLContext> eagl = EAGLContext::create(EAGLContext::kAPI2);
    EXPECT_NE(eagl, nullptr);
    if (!eagl)
        return {};
    // The context takes its level from the raster's sub-pixel scale.
    player()->mainDisplayList()->rootTarget()->setRasterScale(factor);
    EAGLLayer layer(kWidth, kHeight);
    GPUDisplayContext context(&player()->mainDisplayList()->view(), kWidth, kHeight,
        std::make_unique<EAGLDisplayPlatform>(player(), eagl, &layer));
    EXPECT_TRUE(context.initialize());
    *appliedLevel = context.appliedLevel();
    GPURenderer2D* renderer = context.getGPURenderer();
    EXPECT_NE(renderer, nullptr);
    if (!renderer)
        return {};
    renderer->setAntialiasFactor(factor);
    PixelSurface* root = context.getRootSurface();
    const SRECT all { 0, kWidth * factor, 0, kHeight * factor };
    EXPECT_TRUE(renderer->beginFrame(root, &all, 1, 0xFF000000u));
    GPUSolidFill solid;
    solid.setColour(0xFFFFFFFFu);
    TransformState state;
    // 30 degrees about the centre, in anti-alias units.
    const double angle = 0.5235987755982988;
    state.matrix.a = state.matrix.d = int32_t(std::lround(std::cos(angle) * MATRIX::kOne));
    state.matrix.b = int32_t(std::lround(std::sin(angle) * MATRIX::kOne));
    state.matrix.c = -state.matrix.b;
    state.matrix.tx = 32 * factor;
    state.matrix.ty = 32 * factor;
    EXPECT_TRUE(renderer->setupFill(state, nullptr, nullptr, 0, &solid, nullptr, kBlendNormal, nullptr));
    const float half = float(18 * factor);
    renderer->fillRect(-half, -half, half, half);
    renderer->endFrame(root);
    // Read before it is presented, the frame is resolved first.
    std::unique_ptr<PixelSurface> snapshot(context.snapshotRootSurface(nullptr));
    {
        DisplayGPULock::Holder held(context.gpuLock(), DisplayGPULock::kPresent, nullptr);
        context.present(0);
    }
    const std::vector<uint32_t>& shown = layer.presentedImage();
    EXPECT_NE(snapshot, nullptr);
    if (snapshot && snapshot->lock(nullptr)) {
        int32_t unlike = 0;
        for (int32_t y = 0; y < kHeight && shown.size() == size_t(kWidth * kHeight); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                snapshot->getPixels() + ptrdiff_t(y) * snapshot->getRowBytes());
            for (int32_t x = 0; x < kWidth; ++x)
                unlike += (row[x] | 0xFF000000u) != shown[size_t(y * kWidth + x)] ? 1 : 0;
        }
        snapshot->unlock();
        EXPECT_EQ(unlike, 0) << "the snapshot is the presented picture";
    }
    return shown;
}

// Neither black nor white.
int32_t intermediatePixels(const std::vector<uint32_t>& image)
{
    int32_t count = 0;
    for (uint32_t pixel : image) {
        const uint32_t green = (pixel >> 8) & 0xff;
        count += green > 8 && green < 247 ? 1 : 0;
    }
    return count;
}

TEST_F(GPUModeMultisampleTest, AFrameIsDrawnAtTheLevelOfItsScaleAndResolvedBeforeItIsShown)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    for (const auto& [factor, level] : { std::pair { 1, 0 }, { 2, 1 }, { 4, 2 } }) {
        SCOPED_TRACE(factor);
        int32_t applied = -1;
        const std::vector<uint32_t> shown = drawTurnedSquare(factor, &applied);
        ASSERT_EQ(shown.size(), size_t(kWidth * kHeight));
        EXPECT_EQ(applied, level);
        EXPECT_EQ(shown[size_t(32 * kWidth + 32)], 0xFFFFFFFFu) << "the square's middle";
        EXPECT_EQ(shown[0], 0xFF000000u) << "the background";
        if (level == 0)
            EXPECT_EQ(intermediatePixels(shown), 0) << "single-sampled edges are hard";
        else
            EXPECT_GT(intermediatePixels(shown), 40) << "multisampled edges blend";
    }
}

} // namespace gpumultisample
