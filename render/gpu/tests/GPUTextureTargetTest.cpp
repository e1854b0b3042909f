// Drawing into a renderer texture in GPU mode on the system's driver: the
// GPU display context's offscreen target draws straight into the
// texture's own GL name, once filled and once copied into, and goes back to
// the pool of texture targets.
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/gl/GLEntryPoints.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "render/gpu/EAGLDisplayPlatform.h"
#include "render/gpu/device/display/GPUDisplayContext.h"
#include "render/gpu/renderer/BlendModes.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/renderer/GPUTexture.h"
#include "render/gpu/renderer/OffscreenTarget.h"

#include <memory>
#include <vector>

namespace {

class GPUTextureTargetTest : public LegacyPlayerFixture { };

// The texture's bytes (R, G, B, A words as read), first row first.
std::vector<uint32_t> readTexture(GPUTexture& texture)
{
    GLuint framebuffer = 0;
    gl().glGenFramebuffers(1, &framebuffer);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.getName(), 0);
    std::vector<uint32_t> out(size_t(texture.getWidth()) * size_t(texture.getHeight()));
    gl().glReadPixels(0, 0, texture.getWidth(), texture.getHeight(), GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl().glDeleteFramebuffers(1, &framebuffer);
    return out;
}

TEST_F(GPUTextureTargetTest, AFillAndACopyDrawIntoTheTexturesOwnStorage)
{
    std::shared_ptr<EAGLContext> eagl = EAGLContext::create(EAGLContext::kAPI2);
    ASSERT_NE(eagl, nullptr) << "no headless GL ES 2 context on this host";
    EAGLLayer layer(32, 32);
    GPUDisplayContext context(&player()->mainDisplayList()->view(), 32, 32,
        std::make_unique<EAGLDisplayPlatform>(player(), eagl, &layer));
    ASSERT_TRUE(context.initialize());
    GPURenderer2D* renderer = context.getGPURenderer();
    ASSERT_NE(renderer, nullptr);

    std::unique_ptr<GPUTexture> source(renderer->createTexture(nullptr));
    std::unique_ptr<GPUTexture> texture(renderer->createTexture(nullptr));
    ASSERT_TRUE(source->allocate(*renderer, 4, 4, kFormatRGBA));
    ASSERT_TRUE(texture->allocate(*renderer, 16, 8, kFormatRGBA));
    const std::vector<uint32_t> grey(16 * 8, 0xFF404040u);
    ASSERT_TRUE(texture->upload(*renderer, 0, 0, 16, 8, grey.data(), 64, kFormatRGBA));
    // The source's top two rows red, the others blue (bytes R, G, B, A).
    std::vector<uint32_t> halves(16, 0xFFFF0000u);
    std::fill(halves.begin(), halves.begin() + 8, 0xFF0000FFu);
    ASSERT_TRUE(source->upload(*renderer, 0, 0, 4, 4, halves.data(), 16, kFormatRGBA));

    ASSERT_TRUE(texture->fillRect(*renderer, SRECT { 0, 4, 0, 2 }, 0xFF00FF00u));
    ASSERT_TRUE(texture->copyFrom(
        *renderer, source.get(), SRECT { 0, 4, 0, 4 }, SRECT { 8, 12, 4, 8 }, kBlendNormal));
    const std::vector<uint32_t> got = readTexture(*texture);
    struct Probe {
        int32_t x, y;
        uint32_t word;
    };
    const Probe probes[] = {
        { 0, 0, 0xFF00FF00u }, // filled
        { 3, 1, 0xFF00FF00u },
        { 4, 0, 0xFF404040u }, // beside the fill
        { 0, 2, 0xFF404040u },
        { 8, 4, 0xFF0000FFu }, // the copy's top rows: the source's red
        { 11, 5, 0xFF0000FFu },
        { 8, 6, 0xFFFF0000u }, // its bottom rows: blue
        { 11, 7, 0xFFFF0000u },
        { 12, 4, 0xFF404040u }, // beside the copy
        { 7, 7, 0xFF404040u },
    };
    for (const Probe& p : probes)
        EXPECT_EQ(got[size_t(p.y) * 16 + size_t(p.x)], p.word) << p.x << ", " << p.y;
    EXPECT_EQ(renderer->targetPool(OffscreenTarget::kTextureTarget).size(), 1u);
    EXPECT_TRUE(renderer->targetPool(OffscreenTarget::kLayerTarget).empty());
    source->releaseTexture(*renderer, false);
    texture->releaseTexture(*renderer, false);
}

} // namespace
