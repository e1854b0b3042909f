// render/3d/ktf/tests/TextureBlockDecodersTest.cpp: the block decoders'
// settled edge cases, and DXT levels of random blocks beside libsquish.
#include "render/3d/ktf/TextureBlockDecoders.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <array>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Pixel = std::array<int, 4>; // blue, green, red, alpha

Pixel at(const std::vector<uint8_t>& out, uint32_t width, uint32_t x, uint32_t y)
{
    const uint8_t* p = out.data() + (size_t(y) * width + x) * 4;
    return { p[0], p[1], p[2], p[3] };
}

TEST(TextureBlockDecoders, DxtPalettes)
{
    // Equal endpoints (pure red): index 2 that colour, index 3 opaque black.
    const uint8_t dxt1[8] = { 0x00, 0xF8, 0x00, 0xF8, 0x0E, 0, 0, 0 }; // pixels 0..1: 2, 3
    std::vector<uint8_t> out(4 * 4 * 4);
    decodeDxt1(dxt1, out.data(), 4, 4);
    EXPECT_EQ(at(out, 4, 0, 0), (Pixel { 0, 0, 255, 255 }));
    EXPECT_EQ(at(out, 4, 1, 0), (Pixel { 0, 0, 0, 255 }));
    // DXT5 colour with endpoint 0 (blue) below endpoint 1 (red) still
    // interpolates four colours; indices 2 and 3 on pixels 0 and 1.
    const uint8_t dxt5[16] = { 200, 100, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0x0E, 0, 0, 0 };
    decodeDxt5(dxt5, out.data(), 4, 4);
    EXPECT_EQ(at(out, 4, 0, 0), (Pixel { 170, 0, 85, 200 }));
    EXPECT_EQ(at(out, 4, 1, 0), (Pixel { 85, 0, 170, 200 }));
}

TEST(TextureBlockDecoders, EtcEdgesAndAlpha)
{
    // A 1 x 1 ETC1 level writes pixel (0, 0) and nothing after it.
    const uint8_t etc1[8] = { 0x80, 0x40, 0x20, 0x00, 0, 0, 0, 0 };
    std::vector<uint8_t> one(4 + 60, 0xAA);
    decodeEtc1(etc1, one.data(), 1, 1, false);
    EXPECT_EQ(at(one, 1, 0, 0), (Pixel { 0x22 + 2, 0x44 + 2, 0x88 + 2, 255 }));
    for (size_t i = 4; i < one.size(); ++i)
        ASSERT_EQ(one[i], 0xAA) << i;
    // The alpha image writes only byte 3, with the green value.
    std::vector<uint8_t> image(4, 7);
    decodeEtc1(etc1, image.data(), 1, 1, true);
    EXPECT_EQ(at(image, 1, 0, 0), (Pixel { 7, 7, 7, 0x44 + 2 }));

    // ETC2 RGBA 2 x 2: the EAC indices of fields 0, 1, 4 and 5 (column-major).
    uint8_t rgba[16] = { 100, 0x10 };
    uint64_t fields = 0;
    for (int k = 0; k < 16; ++k)
        fields = fields << 3 | uint64_t(k == 0 || k == 1 || k == 4 || k == 5 ? k : 7);
    for (int i = 0; i < 6; ++i)
        rgba[2 + i] = uint8_t(fields >> (40 - 8 * i));
    std::vector<uint8_t> small(2 * 2 * 4);
    decodeEtc2(rgba, small.data(), 2, 2, true);
    EXPECT_EQ(small[3], 97); // field 0: -3
    EXPECT_EQ(small[2 * 4 + 3], 94); // (0, 1), field 1: -6
    EXPECT_EQ(small[1 * 4 + 3], 102); // (1, 0), field 4: +2
    EXPECT_EQ(small[3 * 4 + 3], 105); // (1, 1), field 5: +5

    // ETC2 RGB blocks of every mode are opaque.
    std::mt19937 random(7);
    std::vector<uint8_t> blocks(4 * 4 * 8);
    for (auto& b : blocks)
        b = uint8_t(random());
    std::vector<uint8_t> level(16 * 16 * 4);
    decodeEtc2(blocks.data(), level.data(), 16, 16, false);
    for (size_t i = 3; i < level.size(); i += 4)
        ASSERT_EQ(level[i], 255) << i;
}

TEST(TextureBlockDecoders, PvrtcPunchThroughAndTwiddling)
{
    // Four equal blocks in mode 1, every pixel modulation value 2: colour
    // A opaque white, B opaque black; the pixel is their average, alpha 0.
    uint8_t block[8] = { 0xAA, 0xAA, 0xAA, 0xAA };
    const uint32_t colour = 1u | 0xFFFEu | 0x80000000u; // mode 1, A white, B black
    for (int i = 0; i < 4; ++i)
        block[4 + i] = uint8_t(colour >> (8 * i));
    std::vector<uint8_t> blocks;
    for (int i = 0; i < 4; ++i)
        blocks.insert(blocks.end(), block, block + 8);
    std::vector<uint8_t> out(8 * 8 * 4);
    decodePvrtc(blocks.data(), blocks.size(), out.data(), 8, 8, false);
    EXPECT_EQ(at(out, 8, 0, 0), (Pixel { 127, 127, 127, 0 }));
    EXPECT_EQ(at(out, 8, 5, 6), (Pixel { 127, 127, 127, 0 }));
    // Too few bytes: decoding stops without writing.
    std::vector<uint8_t> none(8 * 8 * 4, 9);
    decodePvrtc(blocks.data(), 24, none.data(), 8, 8, false);
    EXPECT_EQ(none[0], 9);

    struct Case {
        uint32_t x, y, w, h, index;
    };
    for (const Case& c : { Case { 1, 0, 4, 4, 2 }, Case { 0, 1, 4, 4, 1 }, Case { 1, 1, 4, 4, 3 },
             Case { 2, 0, 4, 4, 8 }, Case { 2, 1, 4, 2, 5 }, Case { 0, 3, 2, 4, 5 } })
        EXPECT_EQ(pvrtcTwiddleIndex(c.x, c.y, c.w, c.h), c.index) << c.x << "," << c.y;
}

// libsquish rounds its interpolated colours its own way and gives DXT1's
// black index alpha 0; colours may differ by one, the alpha of DXT1 never
// from 255.
TEST(TextureBlockDecoders, DxtLevelsOfRandomBlocksMatchLibsquish)
{
    std::mt19937 random(11);
    for (const bool five : { false, true }) {
        const size_t blockBytes = five ? 16 : 8;
        std::vector<uint8_t> blocks(8 * 8 * blockBytes);
        for (auto& b : blocks)
            b = uint8_t(random());
        std::vector<uint8_t> out(32 * 32 * 4);
        if (five)
            decodeDxt5(blocks.data(), out.data(), 32, 32);
        else
            decodeDxt1(blocks.data(), out.data(), 32, 32);
        int worst = 0;
        for (uint32_t b = 0; b < 64; ++b) {
            const uint8_t* block = blocks.data() + b * blockBytes;
            uint8_t rgba[64];
            squish::Decompress(rgba, block, five ? squish::kDxt5 : squish::kDxt1);
            for (uint32_t i = 0; i < 16; ++i) {
                const Pixel ours = at(out, 32, (b % 8) * 4 + i % 4, (b / 8) * 4 + i / 4);
                worst = std::max({ worst, std::abs(ours[2] - rgba[i * 4]),
                    std::abs(ours[1] - rgba[i * 4 + 1]), std::abs(ours[0] - rgba[i * 4 + 2]) });
                if (five)
                    worst = std::max(worst, std::abs(ours[3] - rgba[i * 4 + 3]));
                else
                    ASSERT_EQ(ours[3], 255);
            }
        }
        EXPECT_LE(worst, 1) << (five ? "DXT5" : "DXT1");
    }
}

} // namespace
