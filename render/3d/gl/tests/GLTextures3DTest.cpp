// 2D, cube and rectangle textures: compressed level sizes and the block
// family chosen before data arrives, streaming levels and the texture
// sampled, the 4444 rotation, a cube larger than the device takes, and
// BGRA pixels (of each cube face too) read back from the system's driver.
#include "render/3d/gl/GLTextures3D.h"

#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/GLTestTables.h"
#include "render/3d/gl/GLContext3D.h"
#include "render/3d/gl/Stage3DGLDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The format numbers that createTexture and uploadPixels both take; the tests pass them as plain
// integers.
constexpr uint32_t kTextureBGRA = 1;
constexpr uint32_t kCompressed = 6;
constexpr uint32_t kCompressedAlpha = 8;

// Fills the fake's answers before init, so that the context is set up under the limits and
// extensions a test asks for. Each test declares the fake ahead of the context, which makes the
// context the first of the two to be destroyed; keep that order.
std::unique_ptr<GLContext3D> fakeContext(GLFakeDevice& fake, const char* extensions, GLint maxCube = 4096)
{
    fake.version = "OpenGL ES 2.0 fake";
    fake.extensions = extensions;
    fake.integers[GL_MAX_TEXTURE_SIZE] = 4096;
    fake.integers[GL_MAX_CUBE_MAP_TEXTURE_SIZE] = maxCube;
    fake.integers[GL_MAX_RENDERBUFFER_SIZE] = 4096;
    // This query yields two numbers, width and height, so it goes into the list table and not the
    // single-integer one.
    fake.integerLists[GL_MAX_VIEWPORT_DIMS] = { 4096, 4096 };
    auto context = std::make_unique<GLContext3D>(new Stage3DGLDevice(nullptr), -1);
    // A fatal ASSERT can't be used here: it returns without a value, and this function returns a
    // pointer.
    EXPECT_TRUE(context->init());
    return context;
}

} // namespace

TEST(GLTextures3DTest, CompressedLevelsAndTheirFamily)
{
    struct Size {
        GLenum internalFormat;
        uint32_t side;
        uint32_t bytes;
    };
    // PVRTC at 4 bits a pixel: 8 x 8 x 4 / 8 = 32 bytes. DXT1 stores a 4 x 4 block in 8 bytes. A
    // DXT5 level of side 2 still fills one whole 16-byte block. ETC2 with alpha at side 16 has 4 x
    // 4 blocks of 16 bytes, so 256.
    for (const Size& s : { Size { GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 8, 32 },
             Size { GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 4, 8 }, Size { GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 2, 16 },
             Size { GL_COMPRESSED_RGBA8_ETC2_EAC, 16, 256 } })
        EXPECT_EQ(gltexture::compressedLevelBytes(s.internalFormat, s.side, s.side), s.bytes) << s.side;

    // Before data arrives, a DXT5 device gives compressedAlpha its format; a
    // PVRTC-only one cannot allocate it until the data's family is known.
    struct Case {
        const char* extensions;
        uint32_t format;
        GLenum internalFormat; // 0: not allocated
    };
    const Case cases[] = {
        { "GL_EXT_texture_compression_dxt5", kCompressedAlpha, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT },
        { "GL_IMG_texture_compression_pvrtc", kCompressedAlpha, 0 },
        { "GL_EXT_texture_compression_s3tc", kCompressed, GL_COMPRESSED_RGB_S3TC_DXT1_EXT },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions);
        GLFakeDevice fake;
        auto context = fakeContext(fake, c.extensions);
        auto* texture = static_cast<GLTexture3D*>(context->createTexture(16, 16, c.format, false, 0));
        // Preparing the texture as a render target asks for storage without any upload, so the
        // internal format has to come from the device's extensions alone. The result is expected
        // to be false exactly where the table holds 0.
        EXPECT_EQ(texture->prepareRenderTarget(1, 0, 0, 0, 0), c.internalFormat != 0);
        EXPECT_EQ(texture->glObject.internalFormat, c.internalFormat);
        // Released inside the loop body, while the context that made it still exists.
        texture->release();
    }
    // Once the data's family is named, the same format number that the PVRTC-only device could not
    // allocate above resolves to a PVRTC format.
    EXPECT_EQ(gltexture::compressedInternalFormat(kCompressedAlpha, blockfamily::kPVRTCAlpha, 0),
        GLenum(GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG));
}

TEST(GLTextures3DTest, StreamingLevelsSampleTheFinestArrived)
{
    GLFakeDevice fake;
    auto context = fakeContext(fake, "");
    auto* texture = static_cast<GLTexture3D*>(context->createTexture(8, 8, kTextureBGRA, false, 3));
    // One buffer sized for level 0 (256 bytes) serves every step; smaller levels read only its
    // start.
    const std::vector<uint8_t> pixels(8 * 8 * 4, 0x80);
    struct Step {
        int32_t level;
        int32_t residentBase;
        int32_t sampledStream; // 0: the main texture
    };
    // Levels arrive from the coarsest to the finest, and each arrival must move both the resident
    // base and the sampled texture.
    for (const Step& s : { Step { 3, 3, 3 }, Step { 2, 2, 2 }, Step { 1, 1, 1 }, Step { 0, 0, 0 } }) {
        SCOPED_TRACE(s.level);
        texture->uploadLevel = s.level;
        // Levels 3, 2, 1 and 0 have sides 1, 2, 4 and 8; the row pitch below is side * 4, with no
        // padding.
        const int32_t side = 8 >> s.level;
        ASSERT_TRUE(texture->uploadPixels(pixels.data(), side * 4, kTextureBGRA, side, side, false, false));
        EXPECT_EQ(texture->residentBaseLevel, s.residentBase);
        const GLTextureObject& t = texture->glObject;
        EXPECT_EQ(t.currentName, s.sampledStream ? t.levelNames[size_t(s.sampledStream)] : t.mainName);
        // Without this check the comparison above would also pass if both names were 0.
        EXPECT_NE(t.currentName, 0u);
    }
    // The name for level 1 was not 0 at its own step, so this shows that it was given up by the
    // time level 0 had arrived in the main texture.
    EXPECT_EQ(texture->glObject.levelNames[1], 0u);
    EXPECT_TRUE(texture->isComplete(false));
    texture->release();
}

TEST(GLTextures3DTest, RectangleTexturesTakePlainPixelsOnly)
{
    // The rotation works in place on 16-bit pixels, hence the lambda with a local. Each pixel
    // moves left by 4 bits and its top nibble wraps round to the bottom: 0x1234 becomes 0x2341.
    EXPECT_EQ(
        [] {
            uint16_t pixel = 0x1234;
            gltexture::rotate4444(&pixel, 1);
            return pixel;
        }(),
        0x2341);
    GLFakeDevice fake;
    auto context = fakeContext(fake, "GL_EXT_texture_compression_s3tc");
    auto* rectangle
        = static_cast<GLRectangleTexture3D*>(context->createRectangleTexture(6, 3, kTextureBGRA, false));
    const std::vector<uint8_t> blocks(64, 0);
    // The refusal must come from the texture type, since the fake device does advertise S3TC.
    for (uint32_t compressed : { 6u, 8u, 12u, 13u })
        EXPECT_FALSE(rectangle->uploadPixels(blocks.data(), 16, compressed, 4, 4, false, false))
            << compressed;
    const std::vector<uint8_t> pixels(6 * 3 * 4, 0);
    // The rows are tight, 6 x 4 = 24 bytes. The refused uploads before must not keep this one from
    // filling the base level.
    ASSERT_TRUE(rectangle->uploadPixels(pixels.data(), 24, kTextureBGRA, 6, 3, false, false));
    EXPECT_TRUE(rectangle->hasBaseLevel());
    rectangle->release();
}

TEST(GLTextures3DTest, BGRAPixelsReachTheDriverInRGBAOrder)
{
    std::unique_ptr<EAGLContext> gles = EAGLContext::create(EAGLContext::kAPI2);
    if (!gles)
        GTEST_SKIP() << "no GL ES 2 driver";
    // The block below ends the 3D context's life while its GL context is still current; only
    // afterwards is the current context cleared.
    ASSERT_TRUE(EAGLContext::setCurrentContext(gles.get()));
    {
        GLContext3D context(new Stage3DGLDevice(nullptr), -1);
        ASSERT_TRUE(context.init());
        auto* texture = static_cast<GLTexture3D*>(context.createTexture(2, 2, kTextureBGRA, false, 0));
        // Rows of 12 bytes, three pixels wide: cropped to two. Flipped.
        const uint8_t bgra[2][12] = {
            { 0x10, 0x20, 0x30, 0x40, 0x11, 0x21, 0x31, 0x41, 0xEE, 0xEE, 0xEE, 0xEE },
            { 0x12, 0x22, 0x32, 0x42, 0x13, 0x23, 0x33, 0x43, 0xEE, 0xEE, 0xEE, 0xEE },
        };
        // Pitch 12 and width 3 describe the source, not the 2 x 2 texture. The 0xEE column occurs
        // in no expected value, so a wrong crop would show.
        ASSERT_TRUE(texture->uploadPixels(&bgra[0][0], 12, kTextureBGRA, 3, 2, true, false));
        GLuint framebuffer = 0;
        gl().glGenFramebuffers(1, &framebuffer);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // ES 2 has no call that reads a texture back, so the texture is attached to a framebuffer
        // and read through that.
        gl().glFramebufferTexture2D(
            GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->glObject.mainName, 0);
        ASSERT_EQ(gl().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        uint8_t rgba[2][8] = {};
        gl().glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // GL row 0 is the source's last row.
        const uint8_t expected[2][8] = {
            { 0x32, 0x22, 0x12, 0x42, 0x33, 0x23, 0x13, 0x43 },
            { 0x30, 0x20, 0x10, 0x40, 0x31, 0x21, 0x11, 0x41 },
        };
        // The source's first pixel 10 20 30 40 (BGRA) is expected as 30 20 10 40, at the start of
        // row 1 because of the flip. Comparing vectors makes a failure print the bytes.
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(std::vector<uint8_t>(rgba[row], rgba[row] + 8),
                std::vector<uint8_t>(expected[row], expected[row] + 8))
                << row;
        gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl().glDeleteFramebuffers(1, &framebuffer);
        texture->release();
    }
    EAGLContext::setCurrentContext(nullptr);
}

// An 8 cube on a device that takes 4: stored halved, its faces' levels
// 4, 2 and 1; an 8 x 8 face is averaged into 4 x 4, and level 3, which has
// no stored counterpart, is taken without GL work. The core keeps the full
// size and every level's mark.
TEST(GLTextures3DTest, ACubeLargerThanTheDeviceTakesIsStoredHalved)
{
    GLFakeDevice fake;
    // The last argument caps cube sides at 4, half of what the test asks for.
    auto context = fakeContext(fake, "", 4);
    auto* cube = static_cast<GLCubeTexture3D*>(context->createCubeTexture(8, kTextureBGRA, false, 0));
    ASSERT_TRUE(cube->prepareRenderTarget(1, 0, 0, 0, 0));
    EXPECT_EQ(cube->skippedLevels, 1);
    EXPECT_EQ(cube->size(), 8u);
    EXPECT_EQ(cube->glObject.target, GLenum(GL_TEXTURE_CUBE_MAP));
    std::vector<GLsizei> sides;
    for (const GLFakeDevice::TextureImage& image : fake.textureImages())
        sides.push_back(image.width);
    // Six faces of three levels each make 18 images, allocated face by face.
    EXPECT_EQ(sides, (std::vector<GLsizei> { 4, 2, 1, 4, 2, 1, 4, 2, 1, 4, 2, 1, 4, 2, 1, 4, 2, 1 }));

    const std::vector<uint8_t> pixels(8 * 8 * 4, 0x40);
    for (int32_t face = 0; face < 6; ++face) {
        cube->uploadFace = face;
        for (int32_t level = 0; level < 4; ++level) {
            cube->uploadLevel = level;
            // The image count before and after each upload tells whether GL was reached.
            const size_t before = fake.textureImages().size();
            const int32_t side = 8 >> level;
            // Sides run 8, 4, 2, 1. The first three are stored as 4, 2 and 1; side 1 has no half,
            // yet its upload must still report success.
            ASSERT_TRUE(cube->uploadPixels(pixels.data(), side * 4, kTextureBGRA, side, side, false, false));
            if (level == 3) {
                EXPECT_EQ(fake.textureImages().size(), before);
            } else {
                ASSERT_EQ(fake.textureImages().size(), before + 1);
                EXPECT_EQ(fake.textureImages().back().width, side / 2);
            }
        }
    }
    // Completeness here also depends on level 3 of each face counting as arrived, though nothing
    // was stored for it.
    EXPECT_TRUE(cube->isComplete(false));
    cube->release();
}

TEST(GLTextures3DTest, CubeFacesReachTheDriverOnTheirOwnSides)
{
    std::unique_ptr<EAGLContext> gles = EAGLContext::create(EAGLContext::kAPI2);
    if (!gles)
        GTEST_SKIP() << "no GL ES 2 driver";
    ASSERT_TRUE(EAGLContext::setCurrentContext(gles.get()));
    {
        GLContext3D context(new Stage3DGLDevice(nullptr), -1);
        ASSERT_TRUE(context.init());
        auto* cube = static_cast<GLCubeTexture3D*>(context.createCubeTexture(2, kTextureBGRA, false, 0));
        for (int32_t face = 0; face < 6; ++face) {
            // BGRA: blue is the face number times 40.
            const uint8_t bgra[4] = { uint8_t(face * 40), 0x20, 0x30, 0xFF };
            // All four texels of a face are equal, so the single pixel read later stands for the
            // whole face.
            const uint8_t quad[16] = { bgra[0], bgra[1], bgra[2], bgra[3], bgra[0], bgra[1], bgra[2], bgra[3],
                bgra[0], bgra[1], bgra[2], bgra[3], bgra[0], bgra[1], bgra[2], bgra[3] };
            cube->uploadFace = face;
            cube->uploadLevel = 0;
            ASSERT_TRUE(cube->uploadPixels(quad, 8, kTextureBGRA, 2, 2, false, false)) << face;
        }
        GLuint framebuffer = 0;
        gl().glGenFramebuffers(1, &framebuffer);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        for (GLenum face = 0; face < 6; ++face) {
            // GL numbers the six face targets consecutively from positive X, so adding the index
            // picks the face; one framebuffer is re-attached for each.
            gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, cube->glObject.mainName, 0);
            ASSERT_EQ(gl().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
            uint8_t rgba[4] = {};
            gl().glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
            // Red and blue trade places on the way: face 3 is uploaded as 120, 0x20, 0x30, 0xFF
            // and read back as 0x30, 0x20, 120, 0xFF. The largest blue, 5 x 40 = 200, still fits a
            // byte.
            EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4),
                (std::vector<uint8_t> { 0x30, 0x20, uint8_t(face * 40), 0xFF }))
                << face;
        }
        gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl().glDeleteFramebuffers(1, &framebuffer);
        EXPECT_TRUE(cube->hasBaseLevel());
        cube->release();
    }
    EAGLContext::setCurrentContext(nullptr);
}
