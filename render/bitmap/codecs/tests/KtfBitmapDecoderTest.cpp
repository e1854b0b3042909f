// render/bitmap/codecs/tests/KtfBitmapDecoderTest.cpp: texture container
// files as preview sheets: the sheet's size and transparency, where each
// family, level and face lands, and what stays undrawn.
#include "render/bitmap/codecs/KtfBitmapDecoder.h"

#include "render/3d/ktf/TextureBlockDecoders.h"
#include "render/3d/ktf/tests/KtfWriter.h"
#include "render/bitmap/codecs/BitmapDecode.h"
#include "render/bitmap/codecs/tests/RecordFixture.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <gtest/gtest.h>

#include <cstring>

using ktftest::KtfWriter;

namespace {

const std::vector<uint8_t> kDxtBlock = { 0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4 };

std::vector<uint8_t> dxtBlocks(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < std::max(1u, width / 4) * std::max(1u, height / 4); ++i)
        out.insert(out.end(), kDxtBlock.begin(), kDxtBlock.end());
    return out;
}

uint32_t decodedDxtPixel(uint32_t x, uint32_t y)
{
    std::vector<uint8_t> out(16 * 4);
    decodeDxt1(kDxtBlock.data(), out.data(), 4, 4);
    uint32_t v;
    std::memcpy(&v, out.data() + ((y % 4) * 4 + x % 4) * 4, 4);
    return v;
}

uint32_t pixel(SBitmapCore& core, uint32_t x, uint32_t y)
{
    return recordtest::wordsOf(core)[size_t(y) * size_t(core.getWidth()) + x];
}

TEST(KtfBitmapDecoder, BlockCodesShowThreeFamilyColumns)
{
    // 256 x 256, code 3, 9 levels, only the DXT parts present.
    KtfWriter w(true, 1, 3, 8, 8, 9);
    for (uint32_t l = 0; l < 9; ++l)
        w.section(dxtBlocks(std::max(1u, 256u >> l), std::max(1u, 256u >> l))).empty(2);
    const auto file = w.finish();
    SBitmapCore core;
    KtfBitmapDecoder decoder(file.data(), uint32_t(file.size()), &core, nullptr);
    ASSERT_TRUE(decoder.readHeader());
    EXPECT_EQ(decoder.width(), 768u);
    EXPECT_EQ(decoder.height(), 384u);
    EXPECT_FALSE(decoder.transparent());
    ASSERT_TRUE(decoder.decode());
    ASSERT_EQ(core.getWidth(), 768);
    ASSERT_EQ(core.getHeight(), 384);
    EXPECT_EQ(pixel(core, 5, 6), decodedDxtPixel(5, 6));
    EXPECT_EQ(pixel(core, 1, 256 + 3), decodedDxtPixel(1, 3)); // level 1 below
    EXPECT_EQ(pixel(core, 128 + 2, 256 + 1), decodedDxtPixel(2, 1)); // level 2 to its right
    EXPECT_EQ(pixel(core, 256 + 5, 6), 0xFFFFFFFFu); // the empty PVRTC column stays cleared
    EXPECT_EQ(pixel(core, 200, 300), 0xFFFFFFFFu);
}

TEST(KtfBitmapDecoder, CubeCrossesAndLevelsLeftOut)
{
    // A code 1 cube of 64: a transparent 256 x 288 sheet.
    const auto cube = KtfWriter(true, 1, 0x81, 6, 6, 3).finish();
    KtfBitmapDecoder sized(cube.data(), uint32_t(cube.size()), nullptr, nullptr);
    ASSERT_TRUE(sized.readHeader());
    EXPECT_EQ(sized.width(), 256u);
    EXPECT_EQ(sized.height(), 288u);
    EXPECT_TRUE(sized.transparent());
    struct Case {
        uint32_t level, face, x, y;
    };
    for (const Case& c : { Case { 0, 3, 64, 0 }, Case { 0, 2, 64, 128 }, Case { 1, 0, 0, 192 + 32 },
             Case { 1, 3, 32, 192 }, Case { 2, 0, 128, 192 + 16 }, Case { 2, 4, 128 + 48, 192 + 16 } }) {
        const auto at = KtfBitmapDecoder::levelOrigin(true, 64, 64, c.level, c.face);
        EXPECT_EQ(at.x, c.x) << c.level << "/" << c.face;
        EXPECT_EQ(at.y, c.y) << c.level << "/" << c.face;
    }

    // Levels 0 and 1 empty (streamed): only level 2 is drawn, at x = 8.
    const auto streamed = KtfWriter(true, 1, 3, 4, 4, 3).empty(6).section(dxtBlocks(4, 4)).empty(2).finish();
    SBitmapCore core;
    KtfBitmapDecoder decoder(streamed.data(), uint32_t(streamed.size()), &core, nullptr);
    ASSERT_TRUE(decoder.readHeader());
    ASSERT_TRUE(decoder.decode());
    EXPECT_EQ(pixel(core, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(core, 0, 16), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(core, 8 + 1, 16 + 2), decodedDxtPixel(1, 2));
}

TEST(KtfBitmapDecoder, UndrawnCodesAndRefusedFiles)
{
    // Code 7 is sized like code 0 and draws nothing.
    const auto raw = KtfWriter(true, 1, 7, 3, 3, 1).section(std::vector<uint8_t>(128, 0x33)).finish();
    SBitmapCore core;
    KtfBitmapDecoder decoder(raw.data(), uint32_t(raw.size()), &core, nullptr);
    ASSERT_TRUE(decoder.readHeader());
    EXPECT_EQ(decoder.width(), 8u);
    EXPECT_EQ(decoder.height(), 12u);
    EXPECT_TRUE(decoder.decode());
    for (const uint32_t word : recordtest::wordsOf(core))
        ASSERT_NE(word, 0x33333333u);

    // Through the image decoders' kind 5: a broken file is no image.
    installKtfBitmapDecoder();
    const ExternalImageDecoder* kind5 = registeredExternalImageDecoder(BitmapDecoderKind::TextureContainer);
    ASSERT_NE(kind5, nullptr);
    SBitmapCore sized;
    ASSERT_TRUE(kind5->readHeader(raw.data(), uint32_t(raw.size()), &sized));
    EXPECT_EQ(sized.getWidth(), 8);
    auto broken = raw;
    broken[9] = 0xFF; // data length past the end
    SBitmapCore none;
    EXPECT_FALSE(kind5->readHeader(broken.data(), uint32_t(broken.size()), &none));
    EXPECT_FALSE(kind5->decode(broken.data(), uint32_t(broken.size()), &none, nullptr));
}

} // namespace

namespace {

class KtfBitmapRecords : public recordtest::Records {
protected:
    void SetUp() override { installKtfBitmapDecoder(); }
};

// A movie bitmap of code 90 whose image data is a texture file decodes
// into its preview sheet through the image decoders' kind 5.
TEST_F(KtfBitmapRecords, AMovieBitmapOfCode90HoldingATextureFileShowsItsSheet)
{
    const auto file = KtfWriter(false, 0, 3, 3, 3, 1).section(dxtBlocks(8, 8)).empty(2).finish();
    SBitmapCore* core = coreOver(recordtest::jpeg4Tag(file, {}, 0));
    const std::vector<uint32_t> words = recordtest::wordsOf(*core);
    ASSERT_EQ(words.size(), 24u * 12u);
    EXPECT_EQ(words[size_t(2) * 24 + 3], decodedDxtPixel(3, 2));
    EXPECT_EQ(words[size_t(2) * 24 + 8 + 3], 0xFFFFFFFFu);
}

} // namespace
