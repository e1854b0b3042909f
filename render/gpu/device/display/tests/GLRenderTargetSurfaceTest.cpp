// Render-target and window surfaces and the renderer's offscreen targets:
// read-back on the system's driver, the scroll's clipping, what each
// target answers the renderer, and the sub-rectangle resolve of a
// multisampled offscreen target on the faked device.
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/GLTestTables.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/BlendMode.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/input/View.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/gpu/device/display/GLWindowSurface.h"
#include "render/gpu/device/display/GPUDisplayContext.h"
#include "render/gpu/device/display/GPUOffscreenTarget.h"
#include "render/gpu/device/display/tests/GLDisplayTestSupport.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/shapes/GPUFillStyles.h"
#include "render/software/raster/SurfacePixelOps.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

using gldisplaytest::DriverPlatform;

class GLRenderTargetSurfaceTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        platform = new DriverPlatform;
        ASSERT_TRUE(platform->driverPresent) << "no headless GL ES 2 context on this host";
        context = std::make_unique<GPUDisplayContext>(
            &player()->mainDisplayList()->view(), 64, 32, std::unique_ptr<GLPlatformContext>(platform));
        ASSERT_TRUE(platform->initialiseDevice());
    }
    void TearDown() override
    {
        context.reset();
        EAGLContext::setCurrentContext(nullptr);
        LegacyPlayerFixture::TearDown();
    }
    // A renderable surface whose texture holds rows (bytes R, G, B, A per
    // pixel, GL row 0 first).
    std::unique_ptr<GLWindowSurface> surfaceWith(
        int32_t width, int32_t height, const std::vector<uint8_t>& rows)
    {
        auto surface
            = std::make_unique<GLWindowSurface>(context.get(), width, height, GLTextureSurface::kRenderable);
        EXPECT_TRUE(surface->createTexture());
        gl().glBindTexture(GL_TEXTURE_2D, surface->texture());
        gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl().glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        return surface;
    }

    struct Pixel {
        int32_t x, y;
        uint32_t argb;
    };
    // Reads the 8 x 8 target back and checks each listed pixel (ARGB).
    void expectPixels8x8(IGPUCompositing* g, std::initializer_list<Pixel> expected)
    {
        std::vector<uint8_t> pixels(8 * 8 * 4, 0);
        ASSERT_TRUE(g->readPixels(pixels.data(), 8 * 4, 0, 0, 8, 8));
        for (const Pixel& e : expected) {
            const uint8_t* p = &pixels[size_t(e.y * 8 + e.x) * 4];
            const uint32_t argb = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            EXPECT_EQ(argb, e.argb) << e.x << "," << e.y;
        }
    }

    // The surface's image as ARGB words, its top row first.
    static std::vector<uint32_t> imageOf(GLRenderTargetSurface& surface)
    {
        const int32_t w = surface.width(), h = surface.height();
        std::vector<uint32_t> words(size_t(w * h), 0);
        EXPECT_TRUE(surface.readPixels(reinterpret_cast<uint8_t*>(words.data()), w * 4, 0, 0, w, h));
        return words;
    }

    DriverPlatform* platform = nullptr;
    std::unique_ptr<GPUDisplayContext> context;
};

// Every pixel of this opaque colour (GL bytes R, G, B, A).
constexpr uint32_t kOld = 0xFF102030u;
std::vector<uint8_t> oldRows(int32_t width, int32_t height)
{
    std::vector<uint8_t> rows;
    for (int32_t i = 0; i < width * height; ++i)
        rows.insert(rows.end(), { 0x10, 0x20, 0x30, 0xFF });
    return rows;
}

TEST_F(GLRenderTargetSurfaceTest, ReadPixelsSwapsRedAndBlueAndTurnsTheRowsOver)
{
    // GL row 0 is (1, 2, 3, 4) in both pixels, GL row 1 (5, 6, 7, 8).
    auto surface = surfaceWith(2, 2, { 1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8 });
    uint8_t out[2 * 8];
    std::memset(out, 0xEE, sizeof out);
    ASSERT_TRUE(surface->readPixels(out, 8, 0, 0, 2, 2));
    const uint8_t expected[16] = { 7, 6, 5, 8, 7, 6, 5, 8, 3, 2, 1, 4, 3, 2, 1, 4 };
    EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);
}

TEST_F(GLRenderTargetSurfaceTest, ReadPixelsOfASurfaceThatCannotBeBoundWritesNothing)
{
    // Not renderable: there is no framebuffer of its own to read.
    GLWindowSurface surface(context.get(), 2, 2, 0);
    ASSERT_TRUE(surface.createTexture());
    uint8_t out[16];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_FALSE(surface.readPixels(out, 8, 0, 0, 2, 2));
    for (uint8_t b : out)
        ASSERT_EQ(b, 0xEE);
    // Nor is a refused rectangle read.
    auto renderable = surfaceWith(2, 2, std::vector<uint8_t>(16, 9));
    EXPECT_FALSE(renderable->readPixels(out, 8, 0, 0, 0, 2));
    EXPECT_FALSE(renderable->readPixels(out, 8, 0, 0, 70000, 70000));
    EXPECT_EQ(out[0], 0xEE);
}

TEST_F(GLRenderTargetSurfaceTest, AReadInsideAFrameLeavesTheFrameDrawingIntoItsOwnTarget)
{
    // Sizes apart, so a viewport left at the read surface's size would
    // show too.
    constexpr int32_t w = 16, h = 12;
    GLWindowSurface target(context.get(), w, h, GLTextureSurface::kRenderable);
    ASSERT_TRUE(target.createTexture());
    auto read = surfaceWith(4, 4, std::vector<uint8_t>(4 * 4 * 4, 0x33));
    GPURenderer2D* renderer = context->getGPURenderer();
    ASSERT_NE(renderer, nullptr);
    const SRECT all { 0, w, 0, h };
    ASSERT_TRUE(renderer->beginFrame(&target, &all, 1, 0xFF000000u));
    uint8_t small[4 * 4 * 4];
    ASSERT_TRUE(read->readPixels(small, 4 * 4, 0, 0, 4, 4));
    GPUSolidFill red;
    red.setColour(0xFFFF0000u);
    TransformState state;
    ASSERT_TRUE(renderer->setupFill(state, nullptr, nullptr, 0, &red, nullptr, kBlendNormal, nullptr));
    renderer->fillRect(0, 0, w, h);
    renderer->endFrame(&target);

    std::vector<uint8_t> out(size_t(w) * h * 4);
    ASSERT_TRUE(target.readPixels(out.data(), w * 4, 0, 0, w, h));
    for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { w - 1, h - 1 }, std::pair { 10, 3 } }) {
        const uint8_t* p = &out[(size_t(y) * w + x) * 4];
        EXPECT_EQ(uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0], 0xFFFF0000u)
            << x << "," << y;
    }
    ASSERT_TRUE(read->readPixels(small, 4 * 4, 0, 0, 4, 4));
    for (uint8_t b : small)
        ASSERT_EQ(b, 0x33) << "the read surface drawn into";
}

TEST_F(GLRenderTargetSurfaceTest, DescribingTwiceWithoutDrawingReadsBackOnce)
{
    auto surface = surfaceWith(4, 2, std::vector<uint8_t>(32, 0x80));
    SBitmapCore core;
    GLCallRecorder calls;
    ASSERT_TRUE(surface->describeInto(core));
    EXPECT_EQ(core.format(), 5u);
    EXPECT_EQ(core.getWidth(), 4);
    EXPECT_FALSE(surface->needsReadback());
    ASSERT_TRUE(surface->describeInto(core));
    EXPECT_EQ(calls.count(GLCall::glReadPixels), 1);
}

TEST_F(GLRenderTargetSurfaceTest, AShiftIsClippedToTheSurface)
{
    auto surface = surfaceWith(200, 100, std::vector<uint8_t>(200 * 100 * 4, 0x40));
    const struct {
        int32_t dx, dy, height, width;
        SRECT source, destination;
    } cases[] = {
        { 5, -3, 100, 200, { 0, 195, 3, 100 }, { 5, 200, 0, 97 } },
        { -10, 4, 100, 200, { 10, 200, 0, 96 }, { 0, 190, 4, 100 } },
        { 0, 0, 50, 20, { 0, 20, 0, 50 }, { 0, 20, 0, 50 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        EXPECT_TRUE(surface->copyShifted(c.dx, c.dy, c.height, c.width));
        EXPECT_EQ(surface->lastShift().source, c.source);
        EXPECT_EQ(surface->lastShift().destination, c.destination);
        EXPECT_TRUE(surface->needsReadback());
        surface->markCPUCopyCurrent();
    }
    // An empty area draws nothing and still answers true.
    GLCallRecorder calls;
    EXPECT_TRUE(surface->copyShifted(3, 3, 0, 0));
    EXPECT_EQ(calls.count(GLCall::glDrawArrays), 0);
    EXPECT_FALSE(surface->needsReadback());
}

TEST_F(GLRenderTargetSurfaceTest, AShiftMovesThePixels)
{
    // Column x of the surface has red x, in GL rows; after a shift right by
    // 3 column x shows what column x - 3 showed.
    constexpr int32_t w = 16, h = 8;
    std::vector<uint8_t> rows;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            rows.insert(rows.end(), { uint8_t(x * 10), uint8_t(y * 20), 0, 255 });
    auto surface = surfaceWith(w, h, rows);
    ASSERT_TRUE(surface->copyShifted(3, 0, h, w));
    std::vector<uint8_t> out(size_t(w) * h * 4);
    ASSERT_TRUE(surface->readPixels(out.data(), w * 4, 0, 0, w, h));
    // Destination bytes are B, G, R, A, top row first.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 3; x < w; ++x) {
            const uint8_t* p = &out[(size_t(y) * w + x) * 4];
            ASSERT_EQ(p[2], uint8_t((x - 3) * 10)) << x << ", " << y;
            ASSERT_EQ(p[1], uint8_t((h - 1 - y) * 20)) << x << ", " << y;
        }
}

TEST_F(GLRenderTargetSurfaceTest, AScrollOfTheSurfaceMovesItsPixelsOnTheGPU)
{
    // The surface's pixels are in its texture only: row moves on the CPU
    // would move a staging copy that never held them.
    constexpr int32_t w = 16, h = 8;
    std::vector<uint8_t> rows;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            rows.insert(rows.end(), { uint8_t(x * 10), uint8_t(y * 20), 0, 255 });
    auto surface = surfaceWith(w, h, rows);
    surface->markCPUCopyCurrent();
    scrollPixels(surface.get(), 3, 0, h, w);
    EXPECT_EQ(surface->lastShift().destination, (SRECT { 3, w, 0, h }));
    EXPECT_TRUE(surface->needsReadback());
    std::vector<uint8_t> out(size_t(w) * h * 4);
    ASSERT_TRUE(surface->readPixels(out.data(), w * 4, 0, 0, w, h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 3; x < w; ++x) {
            const uint8_t* p = &out[(size_t(y) * w + x) * 4];
            ASSERT_EQ(p[2], uint8_t((x - 3) * 10)) << x << ", " << y;
            ASSERT_EQ(p[1], uint8_t((h - 1 - y) * 20)) << x << ", " << y;
        }
}

TEST_F(GLRenderTargetSurfaceTest, WhatTheTargetsAnswerTheRenderer)
{
    auto* root = dynamic_cast<GLWindowSurface*>(context->getRootSurface());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->flags(), 0x4800u);
    // One full glClear may clear the window.
    EXPECT_TRUE(root->getTargetState()->coversWholeSurface());
    GLWindowSurface own(context.get(), 8, 8, GLTextureSurface::kRenderable);
    EXPECT_FALSE(own.getTargetState()->coversWholeSurface());
    GPUOffscreenTarget offscreen(context.get());
    GPURenderer2D* renderer = context->getGPURenderer();
    ASSERT_NE(renderer, nullptr);
    // Translucent: a quad drawn from it blends.
    EXPECT_EQ(offscreen.flags(*renderer), 0x4u);
    EXPECT_FALSE(offscreen.targetState()->coversWholeSurface());
}

TEST_F(GLRenderTargetSurfaceTest, TheRendererCompositesIntoAWindowSurfaceUnderAMask)
{
    constexpr int32_t w = 48, h = 32;
    GLWindowSurface surface(context.get(), w, h, GLTextureSurface::kRenderable);
    ASSERT_TRUE(surface.createTexture());
    GPURenderer2D* renderer = context->getGPURenderer();
    ASSERT_NE(renderer, nullptr);
    const SRECT all { 0, w, 0, h };
    ASSERT_TRUE(renderer->beginFrame(&surface, &all, 1, 0xFF000000u));
    EXPECT_TRUE(surface.holdsTarget());
    renderer->beginMask(all);
    GPUSolidFill white;
    white.setColour(0xFFFFFFFFu);
    TransformState state;
    ASSERT_TRUE(renderer->setupFill(state, nullptr, nullptr, 0, &white, nullptr, kBlendNormal, nullptr));
    renderer->fillRect(8, 4, 24, 20);
    renderer->endMaskContent();
    GPUSolidFill red;
    red.setColour(0xFFFF0000u);
    ASSERT_TRUE(renderer->setupFill(state, nullptr, nullptr, 0, &red, nullptr, kBlendNormal, nullptr));
    renderer->fillRect(0, 0, w, h);
    renderer->popMask();
    renderer->endFrame(&surface);
    // Ending the target handed its chain back.
    EXPECT_FALSE(surface.holdsTarget());
    std::vector<uint8_t> out(size_t(w) * h * 4);
    ASSERT_TRUE(surface.readPixels(out.data(), w * 4, 0, 0, w, h));
    auto pixel = [&](int32_t x, int32_t y) {
        const uint8_t* p = &out[(size_t(y) * w + x) * 4];
        return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    // Rows top-down: the mask content's rectangle, and outside it.
    EXPECT_EQ(pixel(10, 6), 0xFFFF0000u);
    EXPECT_EQ(pixel(23, 19), 0xFFFF0000u);
    EXPECT_EQ(pixel(24, 19), 0xFF000000u);
    EXPECT_EQ(pixel(2, 2), 0xFF000000u);
    EXPECT_EQ(pixel(10, 25), 0xFF000000u);
}

// --- The offscreen target's resolve, on the faked device -------------------------------------

struct Blit {
    GLint sx0, sy0, sx1, sy1;
};
std::vector<Blit> g_blits;
const GLEntryPoints* g_inner = nullptr;

TEST(GPUOffscreenTargetTest, EndingWithASubRectangleClipResolvesOnlyThatRectangle)
{
    GLFakeDevice fake;
    gldevicetest::makeES3Device(fake);
    fake.integers[GL_MAX_SAMPLES] = 4;
    gldevicetest::TestOwner owner;
    gldevicetest::TestDevice device(&owner);
    device.maxQualityAfterAdjust = 2;
    GLSurfaceDescription description;
    ASSERT_TRUE(device.initialise(description));
    gldevicetest::TestSurface surface(&device);

    GLEntryPoints recording = gl();
    g_inner = &gl();
    recording.glBlitFramebuffer = [](GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0,
                                      GLint dx1, GLint dy1, GLbitfield mask, GLenum filter) {
        g_blits.push_back({ sx0, sy0, sx1, sy1 });
        g_inner->glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter);
    };
    const GLEntryPoints* previous = setGLEntryPoints(&recording);

    gldisplaytest::StubRendererFace face;
    GPURenderer2D renderer(&face);
    GPUOffscreenTarget target(&surface);
    target.chain().setQuality(2);
    target.setSize(64, 32);
    ASSERT_TRUE(target.chain().bind(nullptr, true));
    ASSERT_GT(target.chain().renderbufferSize(GLFramebufferChain::kColour).colourSamples, 0);
    const struct {
        bool clipped;
        Blit expected;
    } cases[] = { { true, { 8, 4, 24, 20 } }, { false, { 0, 0, 64, 32 } } };
    for (const auto& c : cases) {
        g_blits.clear();
        ASSERT_TRUE(target.targetState()->begin(renderer, false));
        if (c.clipped)
            target.targetState()->clipRects.push_back(SRECT { 8, 24, 4, 20 });
        EXPECT_TRUE(target.targetState()->end(renderer));
        ASSERT_EQ(g_blits.size(), 1u) << c.clipped;
        EXPECT_EQ(g_blits[0].sx0, c.expected.sx0);
        EXPECT_EQ(g_blits[0].sy0, c.expected.sy0);
        EXPECT_EQ(g_blits[0].sx1, c.expected.sx1);
        EXPECT_EQ(g_blits[0].sy1, c.expected.sy1);
    }
    setGLEntryPoints(previous);
}

// The compositing face: the surface's own operations, and drawing into
// surfaces through the renderer inside a frame.
TEST_F(GLRenderTargetSurfaceTest, TheCompositingFaceDrawsIntoSurfacesInsideAFrame)
{
    auto small = surfaceWith(4, 4, std::vector<uint8_t>(4 * 4 * 4, 0));
    auto large = surfaceWith(8, 8, std::vector<uint8_t>(8 * 8 * 4, 0));
    IGPUCompositing* g = large->gpuCompositing();
    ASSERT_NE(g, nullptr);
    // Memory pixels have no face.
    MemoryPixelSurface memory(nullptr, nullptr, 4, 4, kSurface32Premultiplied);
    EXPECT_EQ(memory.gpuCompositing(), nullptr);
    // The face's readback flag is the surface's.
    EXPECT_TRUE(g->needsReadback());
    large->markCPUCopyCurrent();
    EXPECT_FALSE(g->needsReadback());
    // Outside a frame nothing is pushed: the surface refuses.
    EXPECT_FALSE(g->beginSurface(small.get(), SurfaceRect { 0, 4, 0, 4 }, true));
    EXPECT_FALSE(g->beginSurface(&memory, SurfaceRect { 0, 4, 0, 4 }, true));

    GPURenderer2D* renderer = g->getState();
    ASSERT_NE(renderer, nullptr);
    const SRECT frame { 0, 64, 0, 32 };
    ASSERT_TRUE(renderer->beginFrame(context->getRootSurface(), &frame, 1, 0xFF000000u));
    const GPUTargetState* window = renderer->currentTarget();
    ASSERT_TRUE(g->beginSurface(small.get(), SurfaceRect { 0, 4, 0, 4 }, true));
    g->clearRect(SurfaceRect { 0, 4, 0, 4 }, 0xFF00FF00u);
    g->endSurface(small.get());
    ASSERT_TRUE(g->beginSurface(large.get(), SurfaceRect { 0, 8, 0, 8 }, true));
    g->clearRect(SurfaceRect { 0, 8, 0, 8 }, 0xFF0000FFu);
    MATRIX at = MATRIX::identity();
    at.tx = 2;
    at.ty = 3;
    EXPECT_TRUE(g->drawSurface(small.get(), SurfaceRect { 0, 4, 0, 4 }, at, nullptr, 1, kBlendNormal));
    // Half of it again, multiplied by its alpha (opaque: nothing changes).
    at.tx = 0;
    at.ty = 0;
    EXPECT_TRUE(g->drawSurface(small.get(), SurfaceRect { 0, 2, 0, 2 }, at, nullptr, 1, kBlendAlpha));
    g->endSurface(large.get());
    // The frame's own target is back on top, and the surface is the GPU's.
    EXPECT_EQ(renderer->currentTarget(), window);
    EXPECT_TRUE(large->needsReadback());
    renderer->endFrame(context->getRootSurface());

    expectPixels8x8(g,
        {
            { 0, 0, 0xFF0000FFu },
            { 1, 2, 0xFF0000FFu },
            { 2, 3, 0xFF00FF00u },
            { 5, 6, 0xFF00FF00u },
            { 6, 3, 0xFF0000FFu },
            { 5, 7, 0xFF0000FFu },
        });
}

TEST_F(GLRenderTargetSurfaceTest, AProjectedSurfaceIsDrawnThroughItsMappingRows)
{
    // The image's top half red, its bottom half green: GL rows bottom-up.
    std::vector<uint8_t> rows(4 * 4 * 4, 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            uint8_t* p = &rows[size_t(y * 4 + x) * 4];
            p[y >= 2 ? 0 : 1] = 0xFF;
            p[3] = 0xFF;
        }
    auto small = surfaceWith(4, 4, rows);
    auto large = surfaceWith(8, 8, std::vector<uint8_t>(8 * 8 * 4, 0));
    IGPUCompositing* g = large->gpuCompositing();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->texturesUpsideDown());
    GPURenderer2D* renderer = g->getState();
    const SRECT frame { 0, 64, 0, 32 };
    ASSERT_TRUE(renderer->beginFrame(context->getRootSurface(), &frame, 1, 0xFF000000u));
    ASSERT_TRUE(g->beginSurface(large.get(), SurfaceRect { 0, 8, 0, 8 }, true));
    g->clearRect(SurfaceRect { 0, 8, 0, 8 }, 0xFF0000FFu);
    // The square 2..6 x 3..7: s = (X - 2) / 4 and t = (Y - 3) / 4, the t
    // row turned over for the upside-down texture (t' = 1 - t).
    const float mapping[9] = { 0.25f, 0, -0.5f, 0, 0.25f, -0.75f, 0, 0, 1 };
    float turned[9];
    std::copy(mapping, mapping + 9, turned);
    for (int32_t i = 0; i < 3; ++i)
        turned[3 + i] = mapping[6 + i] - mapping[3 + i];
    const float square[8] = { 2, 7, 6, 7, 6, 3, 2, 3 };
    const float offset[2] = { 0, 0 };
    const float tooFew[4] = { 0, 0, 1, 1 };
    EXPECT_FALSE(g->drawProjectedSurface(small.get(), turned, offset, ColorTransform {}, tooFew, 2));
    MemoryPixelSurface memory(nullptr, nullptr, 4, 4, kSurface32Premultiplied);
    EXPECT_FALSE(g->drawProjectedSurface(&memory, turned, offset, ColorTransform {}, square, 4));
    EXPECT_TRUE(g->drawProjectedSurface(small.get(), turned, offset, ColorTransform {}, square, 4));
    g->endSurface(large.get());
    renderer->endFrame(context->getRootSurface());

    expectPixels8x8(g,
        {
            { 1, 3, 0xFF0000FFu },
            { 2, 3, 0xFFFF0000u },
            { 5, 3, 0xFFFF0000u },
            { 2, 6, 0xFF00FF00u },
            { 5, 6, 0xFF00FF00u },
            { 6, 6, 0xFF0000FFu },
            { 3, 7, 0xFF0000FFu },
        });

    // In perspective: q runs from 0.5 to 1 across a strip 32 pixels wide,
    // s = X / (32 q), so s = 1/2 lies at X = 32/3, not half way. The
    // texture's left two columns are red, the right two green.
    std::vector<uint8_t> columns(4 * 4 * 4, 0);
    for (int32_t i = 0; i < 16; ++i) {
        columns[size_t(i) * 4 + ((i % 4) >= 2 ? 1 : 0)] = 0xFF;
        columns[size_t(i) * 4 + 3] = 0xFF;
    }
    auto striped = surfaceWith(4, 4, columns);
    auto strip = surfaceWith(32, 4, std::vector<uint8_t>(32 * 4 * 4, 0));
    IGPUCompositing* sg = strip->gpuCompositing();
    ASSERT_TRUE(renderer->beginFrame(context->getRootSurface(), &frame, 1, 0xFF000000u));
    ASSERT_TRUE(sg->beginSurface(strip.get(), SurfaceRect { 0, 32, 0, 4 }, true));
    const float perspective[9] = { 1.0f / 32, 0, 0, 0, 0, 0.125f, 1.0f / 64, 0, 0.5f };
    const float whole[8] = { 0, 4, 32, 4, 32, 0, 0, 0 };
    EXPECT_TRUE(sg->drawProjectedSurface(striped.get(), perspective, offset, ColorTransform {}, whole, 4));
    sg->endSurface(strip.get());
    renderer->endFrame(context->getRootSurface());
    std::vector<uint8_t> stripPixels(32 * 4 * 4, 0);
    ASSERT_TRUE(sg->readPixels(stripPixels.data(), 32 * 4, 0, 0, 32, 4));
    // Pixel 13: s = 13.5 / 22.75, past the middle of the texture: more
    // green than red. An affine mapping (s = 0.42) would sample the red
    // columns only.
    const uint8_t* p = &stripPixels[size_t(2 * 32 + 13) * 4];
    EXPECT_GT(p[1], 120) << "green";
    EXPECT_LT(p[2], 128) << "red";
    const uint8_t* left = &stripPixels[size_t(2 * 32 + 2) * 4];
    EXPECT_LT(left[1], 40);
}

// A surface drawn onto whole pixels at one texel a pixel: each pixel
// centre samples its own texel's centre, so every texel comes out as it
// is, though its texture is padded (allocated past the surface) and
// smoothed. A lookup scaled short of the content would blend each texel
// with its upper or left neighbour, more the farther it lies.
TEST_F(GLRenderTargetSurfaceTest, AProjectedSurfaceAtOneTexelAPixelKeepsEveryTexel)
{
    // Texel (x, y) of the image: red 30 + 50 x, green 30 + 50 y (GL rows
    // bottom-up: the image's row y is row 3 - y of the texture).
    std::vector<uint8_t> rows(4 * 4 * 4, 0);
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t x = 0; x < 4; ++x) {
            uint8_t* p = &rows[size_t(row * 4 + x) * 4];
            p[0] = uint8_t(30 + 50 * x);
            p[1] = uint8_t(30 + 50 * (3 - row));
            p[3] = 0xFF;
        }
    auto small = surfaceWith(4, 4, rows);
    auto large = surfaceWith(8, 8, std::vector<uint8_t>(8 * 8 * 4, 0));
    IGPUCompositing* g = large->gpuCompositing();
    ASSERT_NE(g, nullptr);
    GPURenderer2D* renderer = g->getState();
    const SRECT frame { 0, 64, 0, 32 };
    ASSERT_TRUE(renderer->beginFrame(context->getRootSurface(), &frame, 1, 0xFF000000u));
    ASSERT_TRUE(g->beginSurface(large.get(), SurfaceRect { 0, 8, 0, 8 }, true));
    g->clearRect(SurfaceRect { 0, 8, 0, 8 }, 0xFF0000FFu);
    // s = (X - 2) / 4 and t' = 1 - (Y - 3) / 4 over the square 2..6 x 3..7.
    const float turned[9] = { 0.25f, 0, -0.5f, 0, -0.25f, 1.75f, 0, 0, 1 };
    const float square[8] = { 2, 7, 6, 7, 6, 3, 2, 3 };
    const float offset[2] = { 0, 0 };
    ASSERT_TRUE(g->drawProjectedSurface(small.get(), turned, offset, ColorTransform {}, square, 4));
    g->endSurface(large.get());
    renderer->endFrame(context->getRootSurface());
    std::vector<uint8_t> pixels(8 * 8 * 4, 0);
    ASSERT_TRUE(g->readPixels(pixels.data(), 8 * 4, 0, 0, 8, 8));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const uint8_t* p = &pixels[size_t((3 + y) * 8 + 2 + x) * 4];
            EXPECT_LE(std::abs(int32_t(p[2]) - (30 + 50 * x)), 1) << "red of texel " << x << "," << y;
            EXPECT_LE(std::abs(int32_t(p[1]) - (30 + 50 * y)), 1) << "green of texel " << x << "," << y;
        }
}

} // namespace

namespace {

// A bitmap's CPU pixels go into the texture so that the renderer and the
// read-back see the image the CPU holds, upright and in its own colours;
// the opaque formats come in opaque, a 16-bit texture at 4 bits a channel.
TEST_F(GLRenderTargetSurfaceTest, TheFaceTakesCPUPixelsIntoTheTextureUpright)
{
    constexpr int32_t w = 4, h = 3;
    const struct {
        uint32_t format;
        bool sixteenBitTexture;
        SurfaceRect rect;
    } cases[] = {
        { kSurface32Premultiplied, false, { 0, w, 0, h } },
        { kSurface32Premultiplied, false, { 1, 3, 1, 3 } },
        { kSurface32Opaque, false, { 0, w, 0, 2 } },
        { kSurface16Opaque, false, { 2, 9, -5, 2 } },
        { kSurface32Premultiplied, true, { 0, w, 0, h } },
    };
    ASSERT_NE(context->getGPURenderer(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "format " << c.format << " 16-bit texture " << c.sixteenBitTexture << " rect " << c.rect.xmin
            << "," << c.rect.xmax << "," << c.rect.ymin << "," << c.rect.ymax);
        const uint32_t flags
            = GLTextureSurface::kRenderable | (c.sixteenBitTexture ? GLTextureSurface::k16BitTexture : 0);
        GLWindowSurface target(context.get(), w, h, flags);
        ASSERT_TRUE(target.createTexture());
        ASSERT_EQ(target.textureType() == GL_UNSIGNED_SHORT_4_4_4_4, c.sixteenBitTexture);
        gl().glBindTexture(GL_TEXTURE_2D, target.texture());
        if (c.sixteenBitTexture) {
            const std::vector<uint16_t> old(size_t(w * h), uint16_t(0x123F));
            gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
            gl().glTexSubImage2D(
                GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, old.data());
        } else {
            gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            gl().glTexSubImage2D(
                GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, oldRows(w, h).data());
        }
        const uint32_t old = c.sixteenBitTexture ? 0xFF112233u : kOld;
        // Each source pixel differs in every channel and from its
        // neighbours; its alpha byte is 0x80 where the format has one.
        MemoryPixelSurface source(nullptr, nullptr, w, h, c.format);
        std::vector<uint32_t> expected(size_t(w * h));
        ASSERT_TRUE(source.lock(nullptr));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t r = 0x10 * uint32_t(x + 1), g = 0x30 + 0x20 * uint32_t(y),
                               b = 0x80 - 0x10 * uint32_t(x);
                uint8_t* p = source.getPixels() + y * source.getRowBytes();
                uint32_t& e = expected[size_t(y * w + x)];
                if (c.format == kSurface16Opaque) {
                    const uint16_t word = uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
                    std::memcpy(p + x * 2, &word, 2);
                    const auto widen = [](uint32_t v) { return (v >> 3) << 3 | (v >> 3) >> 2; };
                    e = 0xFF000000u | widen(r) << 16 | widen(g) << 8 | widen(b);
                } else {
                    const uint32_t word = 0x80000000u | r << 16 | g << 8 | b;
                    std::memcpy(p + x * 4, &word, 4);
                    e = c.format == kSurface32Opaque ? word | 0xFF000000u : word;
                }
                if (c.sixteenBitTexture)
                    e = (e & 0xF0F0F0F0u) | (e & 0xF0F0F0F0u) >> 4;
            }
        source.unlock();
        target.markCPUCopyCurrent();
        ASSERT_TRUE(target.gpuCompositing()->takePixels(&source, c.rect));
        EXPECT_EQ(source.lockCount(), 0);
        const std::vector<uint32_t> image = imageOf(target);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const bool inside
                    = x >= c.rect.xmin && x < c.rect.xmax && y >= c.rect.ymin && y < c.rect.ymax;
                EXPECT_EQ(image[size_t(y * w + x)], inside ? expected[size_t(y * w + x)] : old)
                    << x << "," << y;
            }
    }

    // Nothing to take: the texture is left as it was.
    GLWindowSurface target(context.get(), w, h, GLTextureSurface::kRenderable);
    ASSERT_TRUE(target.createTexture());
    gl().glBindTexture(GL_TEXTURE_2D, target.texture());
    gl().glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, oldRows(w, h).data());
    MemoryPixelSurface source(nullptr, nullptr, w, h, kSurface32Premultiplied);
    MemoryPixelSurface none(nullptr, nullptr, -1, h, kSurface32Premultiplied);
    IGPUCompositing* face = target.gpuCompositing();
    EXPECT_FALSE(face->takePixels(nullptr, SurfaceRect { 0, w, 0, h }));
    EXPECT_FALSE(face->takePixels(&target, SurfaceRect { 0, w, 0, h }));
    EXPECT_FALSE(face->takePixels(&none, SurfaceRect { 0, w, 0, h }));
    EXPECT_FALSE(face->takePixels(&source, SurfaceRect { w, w + 2, 0, h }));
    EXPECT_FALSE(face->takePixels(&source, SurfaceRect { 2, 1, 0, h }));
    // A source locked for less than the rectangle does not map the rest.
    const SurfaceRect corner { 0, 1, 0, 1 };
    ASSERT_TRUE(source.lock(&corner));
    EXPECT_FALSE(face->takePixels(&source, SurfaceRect { 0, w, 0, h }));
    source.unlock();
    EXPECT_EQ(imageOf(target), std::vector<uint32_t>(size_t(w * h), kOld));
}

// Pixels the CPU paints into a locked rectangle lie over what the surface
// held, reach the texture upright when unlocked, and once presented
// through the face the CPU copy is known to be old. A surface that cannot
// be read maps transparent black.
TEST_F(GLRenderTargetSurfaceTest, CPUPaintingOfALockedRectangleReachesTheTextureAndIsPresented)
{
    constexpr int32_t w = 4, h = 3;
    auto surface = surfaceWith(w, h, oldRows(w, h));
    surface->markCPUCopyCurrent();
    const SurfaceRect rect { 1, 3, 0, 2 };
    ASSERT_TRUE(surface->lock(&rect));
    int32_t stride = 0;
    uint8_t* first = surface->pixelAddress(rect, &stride);
    ASSERT_NE(first, nullptr);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x) {
            uint32_t word = 0;
            std::memcpy(&word, first + y * stride + x * 4, 4);
            EXPECT_EQ(word, kOld) << "mapped " << x << "," << y;
        }
    // Row 0 painted; row 1 left as mapped.
    const uint32_t painted[2] = { 0xFF0000FFu, 0x80400000u };
    std::memcpy(first, painted, sizeof painted);
    surface->unlock();
    EXPECT_FALSE(surface->needsReadback()) << "an upload alone is not a present";
    surface->gpuCompositing()->presentRect(rect, 5);
    EXPECT_TRUE(surface->needsReadback());
    std::vector<uint32_t> expected(size_t(w * h), kOld);
    expected[1] = painted[0];
    expected[2] = painted[1];
    EXPECT_EQ(imageOf(*surface), expected);

    GLWindowSurface unreadable(context.get(), w, h, 0);
    ASSERT_TRUE(unreadable.createTexture());
    ASSERT_TRUE(unreadable.lock(&rect));
    first = unreadable.pixelAddress(rect, &stride);
    ASSERT_NE(first, nullptr);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(first[y * stride + x], 0) << x << "," << y;
    unreadable.unlock(GLTextureSurface::kDiscard);
}

} // namespace
