// render/3d/core/tests/TextureFormatsTest.cpp: the format table's memory
// formula, the mip-level bookkeeping of 2D and cube textures, the upload
// ranges of buffers and the pixel conversions of uploads.
#include "render/3d/core/TextureFormats.h"
#include "render/3d/core/CubeTextureResource.h"
#include "render/3d/core/EmptyContext3D.h"
#include "render/3d/core/IndexBuffer3DResource.h"
#include "render/3d/core/Texture2DResource.h"
#include "render/3d/core/TexturePixelConversion.h"
#include "render/3d/core/UploadRangeTracker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Checks texture and buffer bookkeeping against values worked out by hand. The resource tests
// create objects through an EmptyContext3D, set uploadLevel or uploadFace before calling
// markLevelUploaded, and release the objects at the end so that the context's registry can empty.
// Formats are passed as bare numbers, so renumbering the format table shows up here as wrong sizes
// or conversions.
TEST(TextureFormatsTest, ByteSizesAndLevels)
{
    EXPECT_EQ(textureByteSize(5, 5, 6, false), 48u) << "2 x 2 blocks of 8, plus half";
    // The last argument drops the extra half: 256 x 256 x 4 bytes is 262144, and half as much
    // again gives 393216.
    EXPECT_EQ(textureByteSize(256, 256, 1, false), 393216u);
    EXPECT_EQ(textureByteSize(256, 256, 1, true), 262144u);
    EXPECT_EQ(textureByteSize(4, 4, 16, false), 0u) << "the empty row";
    // 2^28 pixels of 16 bytes make 2^32, which a 32-bit product would turn into 0; the reservation
    // below must refuse it.
    EXPECT_EQ(textureByteSize(16384, 16384, 4, true), uint64_t(1) << 32) << "no wrap to 0";
    EmptyContext3D core(false, 1);
    EXPECT_FALSE(core.reserveResource(kResourceRectangleTexture, textureByteSize(16384, 16384, 4, true)));
    EXPECT_EQ(mipLevelCount(256, 256, 0), 9u);
    EXPECT_EQ(mipLevelCount(0, 0, 0), 0u);
    // The larger side sets the count: 5, 2, 1 makes three levels.
    EXPECT_EQ(mipLevelCount(5, 3, 0), 3u);
    // Zero passes as a power of two, so code that must refuse empty sizes needs its own test.
    EXPECT_TRUE(isPowerOfTwo(0));
    EXPECT_TRUE(isPowerOfTwo(64));
    EXPECT_FALSE(isPowerOfTwo(96));
    EXPECT_EQ(textureFormatByName("compressedAlpha"), 8u);
    EXPECT_EQ(textureFormatInfo(99).bytesPerUnit, 0u);
}

TEST(TextureFormatsTest, KtfCompatibility)
{
    struct Case {
        uint32_t format, code;
        bool accepted;
    };
    // Acceptance is not equality of the two numbers: 11 takes 1, and 1 takes 0 but refuses 2.
    for (const Case& c : { Case { 12, 12, true }, Case { 14, 10, false }, Case { 1, 0, true },
             Case { 11, 1, true }, Case { 1, 2, false }, Case { 6, 3, true }, Case { 8, 13, true },
             Case { 13, 4, true }, Case { 8, 2, false }, Case { 15, 4, false } })
        EXPECT_EQ(isCompatibleKtfFormat(c.format, c.code), c.accepted) << c.format << " / " << c.code;
}

TEST(TextureFormatsTest, LevelsStreamingAndCompleteness)
{
    EmptyContext3D core(false, 1);
    Texture2DResource* t = core.createTexture(256, 256, 1, false, 0);
    // One bit per missing level: the nine levels fill the low nine bits.
    EXPECT_EQ(t->missingLevels, 0x1FFu);
    for (int32_t level = 1; level <= 8; ++level) {
        t->uploadLevel = level;
        t->markLevelUploaded();
    }
    EXPECT_FALSE(t->isComplete(false));
    EXPECT_FALSE(t->isComplete(true));
    t->release();

    // The last argument, 2, lets the two largest levels arrive later: levels 2 to 8 are enough,
    // and the resident base level goes from -1 to 2.
    Texture2DResource* s = core.createTexture(256, 256, 1, false, 2);
    EXPECT_EQ(s->residentBaseLevel, -1);
    for (int32_t level = 2; level <= 8; ++level) {
        s->uploadLevel = level;
        s->markLevelUploaded();
    }
    EXPECT_TRUE(s->isComplete(false));
    EXPECT_EQ(s->residentBaseLevel, 2);
    s->uploadLevel = 0;
    s->markLevelUploaded();
    EXPECT_EQ(s->residentBaseLevel, 2) << "level 1 still missing";
    s->release();

    // A cube: one mask per face, complete only when all six are.
    CubeTextureResource* cube = core.createCubeTexture(4, 1, false, 0);
    EXPECT_EQ(cube->missingAny, 0x7u);
    for (int32_t face = 0; face < 6; ++face)
        for (int32_t level = 0; level < 3; ++level) {
            // Checked before each of the 18 uploads, so the cube must not turn complete until the
            // last face has its last level.
            EXPECT_FALSE(cube->isComplete(false));
            cube->uploadFace = face;
            cube->uploadLevel = level;
            cube->markLevelUploaded();
        }
    EXPECT_TRUE(cube->isComplete(false));
    cube->release();
    EXPECT_TRUE(core.resources().empty()) << "released resources leave the registry";
}

TEST(TextureFormatsTest, UploadRanges)
{
    UploadRangeTracker tracker;
    tracker.reset(10);
    // Start and count: elements 2, 3 and 4 arrive and split the missing range. The ends of the
    // remaining ranges are exclusive.
    ASSERT_TRUE(tracker.markUploaded(2, 3));
    ASSERT_EQ(tracker.missing().size(), 2u);
    EXPECT_EQ(tracker.missing()[0].start, 0);
    EXPECT_EQ(tracker.missing()[0].end, 2);
    EXPECT_EQ(tracker.missing()[1].start, 5);
    EXPECT_EQ(tracker.missing()[1].end, 10);
    EXPECT_FALSE(tracker.markUploaded(8, 3)) << "past the end";
    // Even an empty upload needs a start within the range: 11 fails, while 10, the end itself,
    // passes below.
    EXPECT_FALSE(tracker.markUploaded(11, 0));
    EXPECT_FALSE(tracker.markUploaded(0x7FFFFFF0, 0x20)) << "no wrap";
    EXPECT_TRUE(tracker.markUploaded(10, 0));
    EXPECT_TRUE(tracker.markUploaded(0, 10));
    EXPECT_TRUE(tracker.complete());
}

TEST(TextureFormatsTest, IndexCopiesTrackTheLargestIndex)
{
    EmptyContext3D core(false, 1);
    IndexBuffer3DResource* buffer = core.createIndexBuffer(4, 0);
    const uint16_t first[4] = { 3, 9, 1, 4 };
    uint16_t stored[4] = {};
    ASSERT_TRUE(buffer->copyIndices(first, stored, 4));
    EXPECT_EQ(buffer->minIndex, 1);
    EXPECT_EQ(buffer->maxIndex, 9);
    EXPECT_EQ(stored[1], 9);
    const uint32_t wide[2] = { 0x10002, 12 };
    // Indices are cut to 16 bits before the range is updated, so 0x10002 counts as 2. A null
    // destination updates the range without storing anything.
    ASSERT_TRUE(buffer->copyIndicesFrom32(wide, nullptr, 2));
    EXPECT_EQ(buffer->maxIndex, 12) << "a part widens the range";
    EXPECT_EQ(buffer->minIndex, 1);
    EXPECT_FALSE(buffer->copyIndices(first, nullptr, 5));
    buffer->release();
}

TEST(TextureFormatsTest, PixelConversions)
{
    EmptyContext3D core(false, 3);
    Texture2DResource* t = core.createTexture(4, 4, 9, false, 0);
    const uint8_t pixel[4] = { 0, 128, 255, 255 }; // B, G, R, A
    auto one = [&](uint32_t format) {
        return convertPixelsForUpload(*t, pixel, kSourceBgra32, 4, 1, 1, format, nullptr);
    };
    ConvertedPixels packed = one(9);
    ASSERT_TRUE(packed);
    uint16_t v;
    std::memcpy(&v, packed.bytes.get(), 2);
    // Red 255 gives 31 in the top five bits (0xF800), green 128 gives 32 in the middle six
    // (0x0400), and blue adds 0.
    EXPECT_EQ(v, 0xFC00);
    EXPECT_EQ(packed.pitch, 2u);
    ConvertedPixels halves = one(2);
    ASSERT_TRUE(halves);
    uint16_t h[4];
    std::memcpy(h, halves.bytes.get(), 8);
    EXPECT_EQ(h[0], 0x3C00) << "red 255";
    EXPECT_EQ(h[2], 0) << "blue 0";
    ConvertedPixels floats = one(4);
    ASSERT_TRUE(floats);
    float f[4];
    std::memcpy(f, floats.bytes.get(), 16);
    EXPECT_FLOAT_EQ(f[0], 255 * 0.003921569f);
    // The temporary result lives until the end of this statement, long enough for the copy. From
    // the top nibble down the value holds alpha F, red F, green 8 and blue 0.
    std::memcpy(&v, one(10).bytes.get(), 2);
    EXPECT_EQ(v, 0xFF80) << "4-4-4-4";
    EXPECT_FALSE(one(1)) << "bgra is copied, not converted";
    EXPECT_FALSE(one(6)) << "no compression mode";
    t->setCompressionMode(1);
    ConvertedPixels blocks = one(6);
    ASSERT_TRUE(blocks);
    // One 4 x 4 block, although the source is a single pixel.
    EXPECT_EQ(blocks.length, 8u);
    EXPECT_FALSE(one(8)) << "DXT5 needs mode 16";

    // 5-6-5 and 4-4-4-4 widened to 32-bit pixels.
    const uint16_t sources[2] = { 0xF81F, 0x8F3C };
    ConvertedPixels wide = convertPixelsForUpload(
        *t, reinterpret_cast<const uint8_t*>(&sources[0]), kSource565, 3, 1, 1, 1, nullptr);
    ASSERT_TRUE(wide);
    EXPECT_EQ(std::vector<uint8_t>(wide.bytes.get(), wide.bytes.get() + 4),
        (std::vector<uint8_t> { 255, 0, 255, 255 }));
    ConvertedPixels nibbles = convertPixelsForUpload(
        *t, reinterpret_cast<const uint8_t*>(&sources[1]), kSource4444, 2, 1, 1, 1, nullptr);
    ASSERT_TRUE(nibbles);
    // 0x8F3C holds alpha 8, red F, green 3 and blue C. A nibble lands in the high half of its byte
    // with zeros below, so F becomes 0xF0 and not 0xFF.
    EXPECT_EQ(std::vector<uint8_t>(nibbles.bytes.get(), nibbles.bytes.get() + 4),
        (std::vector<uint8_t> { 0xC0, 0x30, 0xF0, 0x80 }));
    t->release();
}

TEST(TextureFormatsTest, CompressionModeZeroFallsBackToPixels)
{
    EmptyContext3D core(false, 3);
    Texture2DResource* plain = core.createTexture(4, 4, 6, false, 0);
    Texture2DResource* srgb = core.createTexture(4, 4, 13, false, 0);
    plain->setCompressionMode(0);
    srgb->setCompressionMode(0);
    // Mode 0 changes the format stored in the resource itself.
    EXPECT_EQ(plain->format, 1u);
    EXPECT_EQ(srgb->format, 11u);
    plain->release();
    srgb->release();
}

TEST(TextureFormatsTest, RowCopiesAndFlips)
{
    const uint8_t source[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    // The 0xEE fill proves that the zeros expected below were written by the copy.
    std::vector<uint8_t> out(3 * 12, 0xEE);
    copyRowsForUpload(source, 4, 4, 12, 1, 2, 2, 1, out.data(), true);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 12),
        (std::vector<uint8_t> { 3, 2, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(out[12], 7);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 24, out.end()), std::vector<uint8_t>(12, 0))
        << "the extra row";
    uint8_t rows[12] = { 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3 };
    // With three rows the outer two trade places and the middle one stays.
    flipRowsVertically(rows, 1, 3, 4);
    EXPECT_EQ(rows[0], 3);
    EXPECT_EQ(rows[4], 2);
    EXPECT_EQ(rows[8], 1);
}

} // namespace
