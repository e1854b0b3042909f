// GPU textures on the system's driver: allocation under a lowered size
// limit and the scaled uploads, unpack alignment, the device's format
// adjustments, conversion on upload, and what leaves GL alone.
#include "render/gpu/renderer/GPUTexture.h"
#include "render/gpu/renderer/PixelRowConverter.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"

#include <GLES2/gl2ext.h>

#include <memory>
#include <vector>

namespace rendertest {
namespace {

// Checks what a GPUTexture sends to GL when it is allocated, filled and bound, by reading the
// calls a GLCallLog recorded together with the texture's own state. A test that needs other device
// caps writes them into context.caps and then calls remake(), which builds a new renderer. A log
// is opened after the setup calls, or cleared between steps, so that its counts cover just the
// step under test. Textures passed to keep() are released in TearDown, while a test that holds on
// to the result of make() releases it itself before its renderer goes.
class GPUTextureTest : public RendererFixture {
protected:
    std::unique_ptr<GPUTexture> make() { return std::unique_ptr<GPUTexture>(renderer->createTexture(this)); }
    void TearDown() override
    {
        // Textures go before their renderer, releasing their GL names.
        for (auto& texture : textures)
            texture->releaseTexture(*renderer, false);
        textures.clear();
        // The base TearDown destroys the renderer and drops the current GL context, so it runs
        // last: the releases above need both.
        RendererFixture::TearDown();
    }
    // Takes ownership and hands back a plain pointer. The pointer stays good when the vector
    // grows, since growth moves the unique_ptr and not the texture.
    GPUTexture* keep(std::unique_ptr<GPUTexture> texture)
    {
        textures.push_back(std::move(texture));
        return textures.back().get();
    }
    std::vector<std::unique_ptr<GPUTexture>> textures;
};

// Width and height are limited separately: 4096 is over 2048 and is halved, 16 is not and stays.
// Callers keep using the size they asked for, and upload() maps their coordinates onto the smaller
// level.
TEST_F(GPUTextureTest, ALoweredLimitAllocatesLessAndScalesUploads)
{
    context.caps.textureSizeLimit = 2048;
    remake();
    GPUTexture* texture = keep(make());
    GLCallLog log;
    ASSERT_TRUE(texture->allocate(*renderer, 4096, 16, kFormatRGBA));
    EXPECT_EQ(texture->allocatedWidth(), 2048);
    EXPECT_EQ(texture->allocatedHeight(), 16);
    EXPECT_EQ(texture->getWidth(), 4096);
    const std::vector<GLEvent> images = log.of(GLCall::glTexImage2D);
    ASSERT_EQ(images.size(), 1u);
    // The logged arguments keep GL's order, so for glTexImage2D index 3 is the width, 4 the height
    // and 7 the pixel type.
    EXPECT_EQ(images[0].args[3], 2048);
    EXPECT_EQ(images[0].args[4], 16);

    // A whole upload is resampled to half width and respecifies the level.
    std::vector<uint32_t> pixels(4096 * 16, 0xFF00FF00);
    log.clear();
    ASSERT_TRUE(texture->upload(*renderer, 0, 0, 4096, 16, pixels.data(), 4096 * 4, kFormatRGBA));
    ASSERT_EQ(log.count(GLCall::glTexImage2D), 1);
    EXPECT_EQ(log.of(GLCall::glTexImage2D)[0].args[3], 2048);
    EXPECT_EQ(log.count(GLCall::glTexSubImage2D), 0);

    // x 100, width 50 lands at x 50, width 25.
    log.clear();
    ASSERT_TRUE(texture->upload(*renderer, 100, 0, 50, 16, pixels.data(), 50 * 4, kFormatRGBA));
    const std::vector<GLEvent> subs = log.of(GLCall::glTexSubImage2D);
    ASSERT_EQ(subs.size(), 1u);
    // For glTexSubImage2D indices 2 to 5 are x, y, width and height. Both x values are halved; y
    // and height keep their values because the height was not reduced.
    EXPECT_EQ(subs[0].args[2], 50);
    EXPECT_EQ(subs[0].args[3], 0);
    EXPECT_EQ(subs[0].args[4], 25);
    EXPECT_EQ(subs[0].args[5], 16);
}

// The alignment given to GL has to divide both the address and the row bytes. With an address
// divisible by 4 but not by 8, rows of 404 bytes give 4, 402 bytes give 2 and 101 bytes give 1.
TEST_F(GPUTextureTest, UnpackAlignmentFollowsAddressAndRowBytes)
{
    struct Case {
        int32_t format;
        int32_t width;
        uint32_t rowBytes;
        double alignment;
    };
    // Rows that match the texture's need no conversion: the caller's
    // pointer (aligned to 4) goes to GL.
    const Case cases[] = {
        { kFormatRGBA, 101, 404, 4 },
        { kFormatRGB565, 201, 402, 2 },
        { kFormatAlpha8, 101, 101, 1 },
    };
    // Starting 4 bytes into a 16-aligned block fixes the address alignment at exactly 4. The size
    // holds two rows of the widest case plus room for that offset.
    alignas(16) static uint8_t memory[404 * 2 + 16];
    for (const Case& c : cases) {
        GPUTexture* texture = keep(make());
        ASSERT_TRUE(texture->allocate(*renderer, c.width, 2, c.format));
        GLCallLog log;
        ASSERT_TRUE(texture->upload(*renderer, 0, 0, c.width, 2, memory + 4, c.rowBytes, c.format));
        const std::vector<GLEvent> stores = log.of(GLCall::glPixelStorei);
        // A single glPixelStorei means the alignment alone was set: no row length was needed for
        // rows without extra bytes.
        ASSERT_EQ(stores.size(), 1u) << c.rowBytes;
        EXPECT_EQ(stores[0].args[0], double(GL_UNPACK_ALIGNMENT));
        EXPECT_EQ(stores[0].args[1], c.alignment) << c.rowBytes;
    }
    EXPECT_EQ(unpackAlignmentFor(8), 8);
    EXPECT_EQ(unpackAlignmentFor(3), 1);
}

TEST_F(GPUTextureTest, RowsWithExtraBytesUseTheRowLengthWhereTheDeviceHasIt)
{
    std::vector<uint32_t> pixels(16 * 4, 0xFFFFFFFF);
    for (bool rowLength : { false, true }) {
        context.caps.unpackRowLength = rowLength;
        remake();
        {
            auto texture = make();
            ASSERT_TRUE(texture->allocate(*renderer, 10, 4, kFormatRGBA));
            GLCallLog log;
            ASSERT_TRUE(texture->upload(*renderer, 0, 0, 10, 4, pixels.data(), 16 * 4, kFormatRGBA));
            const std::vector<GLEvent> stores = log.of(GLCall::glPixelStorei);
            if (rowLength) {
                // Set to 16 pixels, then back to 0.
                ASSERT_EQ(stores.size(), 3u);
                EXPECT_EQ(stores[0].args[0], double(GL_UNPACK_ROW_LENGTH_EXT));
                // The row length counts pixels, not bytes: 64 bytes a row at 4 bytes each is 16.
                EXPECT_EQ(stores[0].args[1], 16);
                // Pixel store settings belong to the context, so a row length left at 16 would
                // skew later uploads of tightly packed rows.
                EXPECT_EQ(stores[2].args[1], 0);
            } else {
                // Converted into a buffer of 40-byte rows.
                ASSERT_EQ(stores.size(), 1u);
                // 40 is a multiple of 8, the largest alignment GL accepts.
                EXPECT_EQ(stores[0].args[1], 8);
            }
            // Released inside the pass, because remake() on the next pass destroys the renderer
            // this texture was made by.
            texture->releaseTexture(*renderer, false);
        }
    }
}

// Without BGRA support the texture holds the bytes unswapped and reports kSwapRedBlue, so whoever
// samples it can exchange the channels. With support GL gets the BGRA format itself and the flag
// must be clear, or the colours would be swapped twice.
TEST_F(GPUTextureTest, FormatSwizzleFollowsTheDevice)
{
    EXPECT_TRUE(renderer->formatNeedsSwizzle(kFormatBGRA));
    auto plain = make();
    ASSERT_TRUE(plain->allocate(*renderer, 4, 4, kFormatBGRA));
    EXPECT_EQ(plain->flags(*renderer) & GPUTextureSource::kSwapRedBlue, GPUTextureSource::kSwapRedBlue);
    plain->releaseTexture(*renderer, false);

    context.caps.bgraTextures = true;
    remake();
    EXPECT_FALSE(renderer->formatNeedsSwizzle(kFormatBGRA));
    EXPECT_EQ(renderer->textureFormat(kFormatBGRA).format, GLenum(GL_BGRA_EXT));
    auto bgra = make();
    ASSERT_TRUE(bgra->allocate(*renderer, 4, 4, kFormatBGRA));
    EXPECT_EQ(bgra->flags(*renderer) & GPUTextureSource::kSwapRedBlue, 0u);
    bgra->releaseTexture(*renderer, false);
}

TEST_F(GPUTextureTest, SixteenBitTexturesTakePalettesAsDithered4444)
{
    context.caps.sixteenBitTextures = true;
    remake();
    GPUTexture* texture = keep(make());
    GLCallLog log;
    ASSERT_TRUE(texture->allocate(*renderer, 4, 4, kFormatPalette8));
    EXPECT_EQ(texture->uploadFormat(), kFormatRGBA4444);
    ASSERT_EQ(log.count(GLCall::glTexImage2D), 1);
    EXPECT_EQ(log.of(GLCall::glTexImage2D)[0].args[7], double(GL_UNSIGNED_SHORT_4_4_4_4));

    const uint32_t palette[2] = { 0xFF888888, 0xFF8F8F8F };
    // Entry 13 is x 1, y 3 in rows of four, the one pixel that uses the second palette colour.
    const uint8_t indices[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0 };
    log.clear();
    ASSERT_TRUE(texture->upload(*renderer, 0, 0, 4, 4, indices, 4, kFormatPalette8, palette, 2));
    ASSERT_EQ(log.count(GLCall::glTexImage2D), 1);
    EXPECT_EQ(log.of(GLCall::glTexImage2D)[0].args[7], double(GL_UNSIGNED_SHORT_4_4_4_4));
    // The values themselves: the converter the upload uses, row by row.
    std::vector<uint8_t> converted(4 * 4 * 2);
    // The log stores pointers as 0, so it can't show the uploaded pixels. The same conversion is
    // therefore run here into a buffer that can be read.
    auto source = makePixelRowConverter(kFormatPalette8, const_cast<uint8_t*>(indices), 4, 4, 4, palette, 2);
    auto destination = makePixelRowConverter(kFormatRGBA4444, converted.data(), 8, 4, 4);
    resampleRows(*source, *destination);
    // Puts together the 16-bit pixel at x, y, low byte first, from rows of 8 bytes. Red, green and
    // blue are the upper three hex digits and alpha the lowest.
    auto at = [&](int x, int y) {
        return converted[size_t(y * 8 + x * 2)] | (converted[size_t(y * 8 + x * 2 + 1)] << 8);
    };
    // Alpha 0xFF saturates and stays 0xF.
    EXPECT_EQ(at(0, 0), 0x888F); // + 0
    // The offset for the pixel's position is added first and the top four bits are kept: 0x88 + 8
    // is 0x90, which gives 9, as do 0x96 and 0x97 below.
    EXPECT_EQ(at(1, 0), 0x999F); // 0x88 + 8
    EXPECT_EQ(at(1, 3), 0x999F); // 0x8F + 7
    EXPECT_EQ(at(0, 3), 0x999F); // 0x88 + 15
}

TEST_F(GPUTextureTest, ASecondIdenticalAllocateLeavesGLAlone)
{
    GPUTexture* texture = keep(make());
    ASSERT_TRUE(texture->allocate(*renderer, 64, 32, kFormatBGRA));
    const GLuint name = texture->getName();
    // Marked dirty first so that the repeated allocate can be seen to clear the mark, although it
    // makes no GL call.
    texture->markDirty();
    GLCallLog log;
    ASSERT_TRUE(texture->allocate(*renderer, 64, 32, kFormatBGRA));
    // Format 12 uploads as 12, not 11: a new level.
    EXPECT_TRUE(log.events().empty());
    EXPECT_FALSE(texture->isDirty());
    EXPECT_EQ(texture->getName(), name);
    ASSERT_TRUE(texture->allocate(*renderer, 64, 32, kFormatBGRAb));
    // The log was still empty after the identical allocate, so this one call belongs to the change
    // of format.
    EXPECT_EQ(log.count(GLCall::glTexImage2D), 1);
    EXPECT_EQ(log.count(GLCall::glGenTextures), 0) << "the name is kept";
}

// The steps build on each other: the refused allocate leaves the texture without a name, which the
// later upload relies on, and a new allocate brings the same object back into use.
TEST_F(GPUTextureTest, BadSizesFormatsAndDataFail)
{
    GPUTexture* texture = keep(make());
    ASSERT_TRUE(texture->allocate(*renderer, 8, 8, kFormatRGBA));
    EXPECT_FALSE(texture->allocate(*renderer, 0, 8, kFormatRGBA));
    EXPECT_EQ(texture->getName(), 0u) << "a refused allocation releases";
    EXPECT_FALSE(texture->allocate(*renderer, 8, 8, 16));
    EXPECT_FALSE(texture->upload(*renderer, 0, 0, 8, 8, nullptr, 32, kFormatRGBA));
    uint32_t pixels[64] = {};
    EXPECT_FALSE(texture->upload(*renderer, 0, 0, 8, 8, pixels, 32, kFormatRGBA)) << "no name";
    ASSERT_TRUE(texture->allocate(*renderer, 8, 8, kFormatRGBA));
    EXPECT_TRUE(texture->upload(*renderer, 0, 0, 8, 8, pixels, 32, kFormatRGBA));
    // 4 + 8 is 12, beyond the 8 pixels of either side.
    EXPECT_FALSE(texture->upload(*renderer, 4, 4, 8, 8, pixels, 32, kFormatRGBA)) << "past the texture";
    EXPECT_FALSE(texture->upload(*renderer, 0, 0, 8, 8, pixels, 32, 17));
}

TEST_F(GPUTextureTest, BindingSetsFiltersOnlyWhenTheyChange)
{
    GPUTexture* texture = keep(make());
    EXPECT_FALSE(texture->bindTexture(*renderer, 0, GPUTextureSource::kFilterSmooth)) << "no name yet";
    ASSERT_TRUE(texture->allocate(*renderer, 8, 8, kFormatRGBA));
    GLCallLog log;
    ASSERT_TRUE(texture->bindTexture(*renderer, 1, GPUTextureSource::kFilterSmooth));
    ASSERT_TRUE(texture->bindTexture(*renderer, 1, GPUTextureSource::kFilterSmooth));
    // Two equal binds would make four calls if the filters were sent each time.
    EXPECT_EQ(log.count(GLCall::glTexParameteri), 2) << "min and mag, once";
    EXPECT_EQ(log.of(GLCall::glActiveTexture)[0].args[0], double(GL_TEXTURE1));
    EXPECT_EQ(texture->currentFilter(), GLenum(GL_LINEAR));
    // The filter is kept with the texture and not with the unit, so binding to another unit with a
    // different filter changes it.
    ASSERT_TRUE(texture->bindTexture(*renderer, 0, GPUTextureSource::kFilterNearestScaled));
    EXPECT_EQ(texture->currentFilter(), GLenum(GL_NEAREST));
    EXPECT_TRUE(texture->isBound());
}

// A texture is in the renderer's list from its creation, before it has storage. Releasing through
// the list deletes the GL name but not the object, which the test still owns and can allocate
// again.
TEST_F(GPUTextureTest, TheTextureListReleasesWithTheRenderer)
{
    auto texture = make();
    EXPECT_TRUE(renderer->isTextureRegistered(texture.get()));
    ASSERT_TRUE(texture->allocate(*renderer, 8, 8, kFormatRGBA));
    GLCallLog log;
    renderer->releaseAllResources();
    EXPECT_EQ(log.count(GLCall::glDeleteTextures), 1);
    EXPECT_EQ(texture->getName(), 0u);
    // Without a player that keeps textures, a context event releases.
    ASSERT_TRUE(texture->allocate(*renderer, 8, 8, kFormatRGBA));
    texture->onContextEvent(*renderer);
    EXPECT_EQ(texture->getName(), 0u);
    texture.reset();
    EXPECT_EQ(renderer->isTextureRegistered(nullptr), false);
}

} // namespace
} // namespace rendertest
