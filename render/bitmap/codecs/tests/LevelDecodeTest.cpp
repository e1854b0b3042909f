// render/bitmap/codecs/tests/LevelDecodeTest.cpp: half-size levels of
// movie bitmaps never decoded, built straight from their records at a
// reduced scale, beside the same levels halved from the full decode.
#include "render/bitmap/codecs/BitmapDecode.h"

#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/codecs/tests/RecordFixture.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace recordtest;

// Makes each level through the bitmap cache of the fixture's player, so a test can compare a chain
// started from a root without bits with one started from a decoded root.
class LevelDecode : public Records {
protected:
    // The level depth levels below core, made down the chain.
    SBitmapCore* levelOf(SBitmapCore* core, int depth)
    {
        // Depth 0 gives core itself. A null level stops the loop and is returned, so a caller sees
        // a failure at whichever step it happened. For a 32 x 16 core, depth 3 gives 4 x 2.
        SBitmapCore* level = core;
        for (int i = 0; i < depth && level; ++i)
            level = level->makeHalfLevel(&player()->bitmapCache());
        return level;
    }
};

// An 8-bit paletted record with 256 table entries, of four bytes for code 36 and three otherwise.
// The fixed seed makes equal arguments give equal bytes.
std::vector<uint8_t> palettedTag(uint16_t code, int32_t width, int32_t height)
{
    std::mt19937 random(5);
    std::vector<uint8_t> table, rows;
    const int entries = code == 36 ? 4 : 3;
    for (int i = 0; i < 256 * entries; ++i)
        table.push_back(uint8_t(random()));
    if (code == 36)
        for (int i = 0; i < 256; ++i) {
            // Premultiplied entries: colours at most their alpha.
            uint8_t* e = &table[size_t(i) * 4];
            // Entry bytes 200, 50, 90 with alpha 100 become 100, 50, 90.
            for (int k = 0; k < 3; ++k)
                e[k] = std::min(e[k], e[3]);
        }
    for (int32_t i = 0; i < width * height; ++i)
        rows.push_back(uint8_t(random()));
    return losslessTag(code, 3, uint32_t(width), uint32_t(height), table, 255, rows);
}

TEST_F(LevelDecode, AQuarterLevelOfAnUndecodedLosslessBitmapComesFromTheRecord)
{
    for (uint16_t code : { uint16_t(20), uint16_t(36) }) {
        for (int depth : { 1, 2, 3 }) {
            SCOPED_TRACE(std::to_string(code) + " depth " + std::to_string(depth));
            const std::vector<uint8_t> tag = palettedTag(code, 32, 16);
            SBitmapCore* reduced = coreOver(tag);
            // Only the levels of this core are read, not its own words, so the hasBits check below
            // can show that no full-size pixels were left behind.
            buildBits(reduced, player(), true);
            SBitmapCore* level = levelOf(reduced, depth);
            ASSERT_NE(level, nullptr);
            const std::vector<uint32_t> fromRecord = wordsOf(*level);
            EXPECT_FALSE(reduced->hasBits()) << "the full-size bits were never made";
            EXPECT_TRUE(level->cacheItem()->isListed());

            // A second core over the same bytes takes the other route: its words are read first,
            // so its levels are halved from real pixels. Equal words mean that both routes round
            // alike.
            SBitmapCore* full = coreOver(tag);
            ASSERT_FALSE(wordsOf(*full).empty());
            SBitmapCore* halved = levelOf(full, depth);
            EXPECT_EQ(wordsOf(*halved), fromRecord);
            ASSERT_EQ(fromRecord.size(), size_t(32 >> depth) * size_t(16 >> depth));
        }
    }
}

TEST_F(LevelDecode, AJpegLevelWithAlphaHasNoColourAboveItsAlpha)
{
    const std::vector<uint8_t> jpeg = jpegFile(32, 32, 7);
    std::vector<uint8_t> alpha(32 * 32);
    // 37 is odd, so the pattern runs through all 256 alpha values before repeating, four times
    // over the 1024 pixels.
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = uint8_t((i * 37) % 256);
    for (const auto& tag : { jpeg3Tag(jpeg, alpha), jpeg4Tag(jpeg, alpha, 0) }) {
        for (int depth : { 1, 2, 3 }) {
            SCOPED_TRACE(depth);
            SBitmapCore* core = coreOver(tag);
            buildBits(core, player(), true);
            SBitmapCore* level = levelOf(core, depth);
            const std::vector<uint32_t> words = wordsOf(*level);
            ASSERT_EQ(words.size(), size_t(32 >> depth) * size_t(32 >> depth));
            EXPECT_FALSE(core->hasBits());
            EXPECT_TRUE(level->isTransparent());
            uint32_t opaqueCount = 0;
            for (uint32_t word : words) {
                const uint32_t a = word >> 24;
                opaqueCount += a == 255;
                // In premultiplied form no colour byte exceeds the alpha: 0x80402010 passes,
                // 0x80904010 does not.
                for (int shift = 0; shift < 24; shift += 8)
                    ASSERT_LE((word >> shift) & 0xFF, a);
            }
            // If the alpha were ignored, each pixel would be opaque and the colour check above
            // would still pass, so this count has to catch it.
            EXPECT_LT(opaqueCount, words.size()) << "the alpha applied";
        }
    }
}

TEST_F(LevelDecode, RecordsThatCannotBeReducedFallBackToTheFullDecode)
{
    // PNG and GIF records: the level comes from the decoded root.
    for (const auto& tag : { jpeg2Tag(pngFile(8, 8, false)), jpeg2Tag(gifFile(8, 8, 1)) }) {
        SBitmapCore* core = coreOver(tag);
        buildBits(core, player(), true);
        // One step down from 8 x 8 gives 4 x 4, hence the 16 words; here the root is expected to
        // hold bits afterwards, unlike in the tests above.
        SBitmapCore* level = levelOf(core, 1);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(wordsOf(*level).size(), 16u);
        EXPECT_TRUE(core->hasBits()) << "decoded in full";
    }
}

TEST_F(LevelDecode, LevelsSixteenTimesSmallerComeFromTheEighthLevel)
{
    const std::vector<uint8_t> tag = palettedTag(20, 64, 32);
    SBitmapCore* core = coreOver(tag);
    buildBits(core, player(), true);
    SBitmapCore* level = levelOf(core, 4);
    ASSERT_NE(level, nullptr);
    const std::vector<uint32_t> words = wordsOf(*level);
    // This comes before anything else touches the chain, so it speaks only of the depth 4 level, 4
    // x 2 pixels from 64 x 32.
    EXPECT_FALSE(core->hasBits());
    // The words of this level are not read before the check, so the bits found in it were made on
    // the way to the smaller level.
    SBitmapCore* eighth = levelOf(core, 3);
    EXPECT_TRUE(eighth->hasBits()) << "built first, as the source";
    SBitmapCore* full = coreOver(tag);
    wordsOf(*full);
    EXPECT_EQ(wordsOf(*levelOf(full, 4)), words);
}

} // namespace
