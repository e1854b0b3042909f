// Direct mode on the system's driver: the software rasteriser paints two
// frames into the back buffer; the texture then holds exactly the
// software picture of each, and the second frame's lock uploads only the
// rows that changed.
#include "platform/ios/gl/EAGLContext.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "render/gpu/device/display/DirectDisplayContext.h"
#include "render/gpu/device/display/GLTextureSurface.h"
#include "render/gpu/device/display/tests/GLDisplayTestSupport.h"
#include "render/software/raster/RasterTables.h"
#include "render/software/raster/tests/RasterScene.h"

#include <GLES2/gl2ext.h>

namespace {

using gldisplaytest::DriverPlatform;

constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 64;

struct Box {
    int32_t x0, y0, x1, y1;
    uint32_t argb;
};

// The boxes over an opaque background, painted by the rasteriser into
// surface (locked by the caller) at 4 x 4 sub-pixels.
void paintBoxes(PixelSurface& surface, const std::vector<Box>& boxes, const SRECT* clip)
{
    ScanlineRasterizer raster(nullptr, nullptr, nullptr);
    raster.attach(&surface, clip, 4);
    raster.reset();
    raster.setBackground(0x204060, false, nullptr, 0);
    std::vector<std::unique_ptr<RColor>> fills;
    std::vector<rastertest::EdgeBuilder> edges(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        fills.push_back(rastertest::solidFill(b.argb, uint16_t(i + 1)));
        fills.back()->buildCache(&raster);
        // A slanted right side, so edges carry coverage.
        edges[i].polygon({ { b.x0 * 4, b.y0 * 4 }, { b.x1 * 4 + 3, b.y0 * 4 }, { b.x1 * 4, b.y1 * 4 },
                             { b.x0 * 4, b.y1 * 4 } },
            fills.back().get(), 2);
        raster.addShape(edges[i].list(), fills.back().get(), 0, nullptr);
    }
    raster.paint();
    raster.attach(nullptr, nullptr, 0);
    for (auto& fill : fills)
        fill->freeCache();
}

// The software mode's picture: the same boxes into a memory surface.
std::vector<uint8_t> softwareFrame(const std::vector<Box>& boxes)
{
    MemoryPixelSurface surface(nullptr, nullptr, kWidth, kHeight, kSurface32Premultiplied);
    surface.lock(nullptr);
    paintBoxes(surface, boxes, nullptr);
    const uint8_t* p = surface.getPixels();
    std::vector<uint8_t> out(p, p + size_t(kWidth) * kHeight * 4);
    surface.unlock();
    return out;
}

// The texture's texels as uploaded (bytes in memory order), rows top-down
// as the surface's.
std::vector<uint8_t> textureBytes(GLuint texture)
{
    GLuint framebuffer = 0;
    gl().glGenFramebuffers(1, &framebuffer);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
    gl().glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl().glDeleteFramebuffers(1, &framebuffer);
    return out;
}

class DirectModeFramesTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        initRasterTables();
        platform = new DriverPlatform;
        ASSERT_TRUE(platform->driverPresent) << "no headless GL ES 2 context on this host";
        context = std::make_unique<DirectDisplayContext>(&player()->mainDisplayList()->view(), kWidth,
            kHeight, std::unique_ptr<GLPlatformContext>(platform));
    }
    void TearDown() override
    {
        context.reset();
        EAGLContext::setCurrentContext(nullptr);
        LegacyPlayerFixture::TearDown();
    }

    DriverPlatform* platform = nullptr;
    std::unique_ptr<DirectDisplayContext> context;
};

TEST_F(DirectModeFramesTest, FramesEqualTheSoftwareModesAndOnlyChangedRowsAreUploaded)
{
    DirectBackBufferSurface* back = context->backBuffer();
    ASSERT_TRUE(back->createTexture());
    // The texture is exactly the surface's size here, so its texels line
    // up with the surface's rows.
    ASSERT_EQ(back->allocatedWidth(), kWidth);
    ASSERT_EQ(back->allocatedHeight(), kHeight);

    const std::vector<Box> first = { { 10, 8, 40, 30, 0xFFFF8800u }, { 30, 20, 80, 50, 0x8000AA00u } };
    ASSERT_TRUE(back->lock(nullptr));
    paintBoxes(*back, first, nullptr);
    back->unlock();
    EXPECT_EQ(back->uploadedRows(), kHeight);
    EXPECT_EQ(textureBytes(back->texture()), softwareFrame(first));

    // The second frame moves the first box down; only rows 8 to 40 change,
    // and only they are locked, painted and uploaded.
    const std::vector<Box> second = { { 10, 18, 40, 40, 0xFFFF8800u }, { 30, 20, 80, 50, 0x8000AA00u } };
    const SurfaceRect changed { 0, kWidth, 8, 40 };
    const SRECT clip { 0, kWidth, 8, 40 };
    ASSERT_TRUE(back->lock(&changed));
    paintBoxes(*back, second, &clip);
    back->unlock();
    EXPECT_EQ(back->uploadedRows(), kHeight + 32);
    EXPECT_EQ(textureBytes(back->texture()), softwareFrame(second));
}

} // namespace
