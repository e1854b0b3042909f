// GL texture surfaces on a faked device: the texture size they allocate,
// their texture-source flags, what a lock maps and an unlock uploads, and
// what a release leaves.
#include "render/gpu/device/display/GLTextureSurface.h"
#include "platform/ios/gl/GLTestTables.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "render/gpu/device/display/tests/GLDisplayTestSupport.h"

#include <GLES2/gl2ext.h>

namespace {

using gldisplaytest::TestContext;
using gldisplaytest::TestPlatform;

// Creates surfaces on a context over the player's view while a GLFakeDevice records the texture
// images and uploads they cause, so each test compares what a surface reports with what GL was
// asked to do. SetUp starts the player before building the context, because the context takes the
// player's view, and TearDown undoes this in reverse. The tests share one order of calls: build a
// surface, createTexture, then lock, write and unlock, or release. The fake's limits and the
// platform's caps are changed just before the surface they should affect is built.
class GLTextureSurfaceTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        fake.integers[GL_MAX_TEXTURE_SIZE] = 4096;
        platform = new TestPlatform;
        context = std::make_unique<TestContext>(&player()->mainDisplayList()->view(), platform);
    }
    void TearDown() override
    {
        context.reset();
        LegacyPlayerFixture::TearDown();
    }

    GLFakeDevice fake;
    // The fixture hands this to the context and never deletes it. It is kept so that a test can
    // change the caps after the context exists.
    TestPlatform* platform = nullptr;
    std::unique_ptr<TestContext> context;
};

TEST_F(GLTextureSurfaceTest, TexturesArePaddedToMultiplesOf32AndToPowersOfTwoOnLimitedDevices)
{
    // 130 rounds up to 160, which is 5 times 32, and 50 to 64. With limited set, 160 is not a
    // power of two, so the width goes on to 256. 33 gives 64 either way, and 64 x 32 needs no
    // padding.
    const struct {
        int32_t width, height;
        bool limited;
        int32_t allocatedWidth, allocatedHeight;
    } cases[] = {
        { 130, 50, false, 160, 64 },
        { 130, 50, true, 256, 64 },
        { 33, 33, false, 64, 64 },
        { 33, 33, true, 64, 64 },
        { 64, 32, false, 64, 32 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.limited ? " limited" : ""));
        // One context serves every case, so the flag has to take effect on the next surface and
        // not only when the context is made.
        platform->caps.limitedNPOT = c.limited;
        GLTextureSurface surface(context.get(), c.width, c.height, 0);
        EXPECT_FALSE(surface.hasPixels());
        ASSERT_TRUE(surface.createTexture());
        EXPECT_TRUE(surface.hasPixels());
        EXPECT_EQ(surface.allocatedWidth(), c.allocatedWidth);
        EXPECT_EQ(surface.allocatedHeight(), c.allocatedHeight);
        ASSERT_FALSE(fake.textureImages().empty());
        EXPECT_EQ(fake.textureImages().back().width, c.allocatedWidth);
        EXPECT_EQ(fake.textureImages().back().height, c.allocatedHeight);
        // The renderer normalises texture coordinates by the allocated size.
        EXPECT_EQ(surface.textureSource()->width(), c.allocatedWidth);
        // The requested size survives next to the padded one: for 130 x 50 the source is 160 wide
        // with 130 of content.
        EXPECT_EQ(surface.textureSource()->contentWidth(), c.width);
    }
}

TEST_F(GLTextureSurfaceTest, FlagsSayWhetherTheTextureIsPadded)
{
    // Padding in either direction adds 0x40 to the 0x4 that every case has: 65 pads to 96 and 33
    // pads to 64, while 64 x 32 already fits.
    const struct {
        int32_t width, height;
        uint32_t flags;
    } cases[] = { { 64, 32, 0x4 }, { 65, 32, 0x44 }, { 64, 33, 0x44 } };
    for (const auto& c : cases) {
        GLTextureSurface surface(context.get(), c.width, c.height, 0);
        ASSERT_TRUE(surface.createTexture());
        EXPECT_EQ(surface.textureSourceFlags(), c.flags) << c.width << " x " << c.height;
    }
}

TEST_F(GLTextureSurfaceTest, TexturesThatCannotBeMadeFailCreation)
{
    // 129 is one texel over this limit, so creation must fail and leave the surface without
    // pixels.
    fake.integers[GL_MAX_TEXTURE_SIZE] = 128;
    GLTextureSurface tooWide(context.get(), 129, 10, 0);
    EXPECT_FALSE(tooWide.createTexture());
    EXPECT_FALSE(tooWide.hasPixels());
    fake.integers[GL_MAX_TEXTURE_SIZE] = 4096;
    {
        // The refusal lasts as long as this object, so the enclosing block ends it before the next
        // surface is made.
        gldisplaytest::RefusedTextureImages outOfMemory;
        GLTextureSurface refused(context.get(), 20, 10, 0);
        EXPECT_FALSE(refused.createTexture());
    }
    // An error some earlier call left is not the allocation's.
    fake.errors.push_back(GL_INVALID_FRAMEBUFFER_OPERATION);
    GLTextureSurface made(context.get(), 20, 10, 0);
    EXPECT_TRUE(made.createTexture());
    // An empty surface has nothing to make.
    GLTextureSurface empty(context.get(), 0, 10, 0);
    // Success does not promise a texture name: with a zero dimension createTexture returns true
    // and texture() stays 0.
    EXPECT_TRUE(empty.createTexture());
    EXPECT_EQ(empty.texture(), 0u);
}

TEST_F(GLTextureSurfaceTest, ALockMapsAStagingBufferOfTheRectangleAndTheUnlockUploadsIt)
{
    GLTextureSurface surface(context.get(), 64, 32, 0);
    ASSERT_TRUE(surface.createTexture());
    // The order is left, right, top, bottom, so this is 20 pixels wide (10 to 30) and 5 high (20
    // to 25).
    const SurfaceRect rect { 10, 30, 20, 25 };
    ASSERT_TRUE(surface.lock(&rect));
    // Rows are packed to the rectangle: 20 pixels of 4 bytes are 80, not the 256 of a full 64
    // pixel row.
    EXPECT_EQ(surface.getRowBytes(), 80);
    EXPECT_TRUE(surface.hasStagingBuffer());
    int32_t stride = 0;
    uint8_t* first = surface.pixelAddress(rect, &stride);
    ASSERT_NE(first, nullptr);
    // 5 rows of 80 bytes end at 400, which makes index 399 the last writable byte.
    EXPECT_EQ(surface.getPixelLimit() - first, 400);
    // The whole rectangle is writable: the sanitiser checks the last byte.
    first[399] = 0xAB;
    // Counted after creation and lock, so the difference below belongs to the unlock alone.
    const size_t uploads = fake.textureUploads().size();
    surface.unlock();
    ASSERT_EQ(fake.textureUploads().size(), uploads + 1);
    const GLFakeDevice::TextureImage& upload = fake.textureUploads().back();
    EXPECT_EQ(upload.texture, surface.texture());
    EXPECT_EQ(upload.x, 10);
    EXPECT_EQ(upload.y, 20);
    EXPECT_EQ(upload.width, 20);
    EXPECT_EQ(upload.height, 5);
    EXPECT_FALSE(surface.hasStagingBuffer());
    EXPECT_EQ(surface.getRowBytes(), 0);

    // A discarding unlock uploads nothing and still frees the buffer.
    ASSERT_TRUE(surface.lock(&rect));
    surface.unlock(GLTextureSurface::kDiscard);
    EXPECT_EQ(fake.textureUploads().size(), uploads + 1);
    EXPECT_FALSE(surface.hasStagingBuffer());
}

TEST_F(GLTextureSurfaceTest, AReleasedSurfaceIsEmptyAndRestoresNothing)
{
    GLTextureSurface surface(context.get(), 40, 30, 0);
    ASSERT_TRUE(surface.createTexture());
    // Taken while the texture exists, so that the lower count after the release shows its name was
    // deleted.
    const size_t live = fake.liveNames();
    // The context's release reaches the surface through its resource node.
    context->releaseAll();
    EXPECT_FALSE(surface.hasPixels());
    EXPECT_EQ(surface.width(), 0);
    EXPECT_EQ(surface.height(), 0);
    EXPECT_EQ(surface.texture(), 0u);
    EXPECT_EQ(surface.allocatedWidth(), 0);
    EXPECT_LT(fake.liveNames(), live);
    // The release set the size to zero, so this succeeds as for an empty surface and must not
    // bring the texture back.
    EXPECT_TRUE(surface.createTexture());
    EXPECT_EQ(surface.texture(), 0u);
}

TEST_F(GLTextureSurfaceTest, TheBackBufferPacksEachLockAndUploadsOnlyThatRectangle)
{
    // Set before the back buffer is built, so that it meets a direct-mode context from its
    // constructor on.
    context->kind = DisplayContext::kDirect;
    DirectBackBufferSurface back(context.get(), 64, 32, 0x4840);
    ASSERT_TRUE(back.createTexture());
    EXPECT_TRUE(back.hasCpuBuffer());
    EXPECT_EQ(back.byteSize(), size_t(64 * 4 * 32));
    const SurfaceRect rect { 8, 24, 4, 6 };
    ASSERT_TRUE(back.lock(&rect));
    int32_t stride = 0;
    uint8_t* first = back.pixelAddress(rect, &stride);
    // The rectangle is 16 by 2 pixels, so its stride is 64 bytes although a full row of the buffer
    // takes 256. Code that writes through the pointer must step by this stride, not by the
    // surface's width.
    EXPECT_EQ(stride, 64);
    // The rectangle starts the buffer and stays inside it.
    first[stride * 2 - 1] = 1;
    const size_t uploads = fake.textureUploads().size();
    back.unlock();
    ASSERT_EQ(fake.textureUploads().size(), uploads + 1);
    EXPECT_EQ(fake.textureUploads().back().x, 8);
    EXPECT_EQ(fake.textureUploads().back().y, 4);
    EXPECT_EQ(fake.textureUploads().back().width, 16);
    EXPECT_EQ(fake.textureUploads().back().height, 2);
    EXPECT_EQ(back.uploadedRows(), 2);
    // Only the APPLE form of the BGRA extension selects BGRA uploads; the
    // fake offers the EXT form.
    EXPECT_EQ(back.textureFormat(), GLenum(GL_RGBA));
    // Releasing the texture drops the CPU buffer with it, so pixel pointers from earlier locks are
    // dead after this.
    back.releaseTexture();
    EXPECT_FALSE(back.hasCpuBuffer());
    EXPECT_EQ(back.byteSize(), 0u);
}

} // namespace
