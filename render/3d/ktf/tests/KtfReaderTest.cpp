// render/3d/ktf/tests/KtfReaderTest.cpp: the container's header rules, the
// sections' sizes, the memory image's levels for each target, and the
// lossy planes.
#include "render/3d/ktf/KtfReader.h"

#include "media/jpegxr/tests/JxrHeapFixture.h"
#include "media/jpegxr/tests/oracle/JxrOracle.h"
#include "render/3d/ktf/TextureBlockDecoders.h"
#include "render/3d/ktf/tests/KtfWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

using ktftest::KtfWriter;
using ktftest::lzmaPlane;

namespace {

std::vector<uint8_t> bytes(size_t count, uint8_t value)
{
    return std::vector<uint8_t>(count, value);
}

// A code-3 texture (raw blocks) of one 4 x 4 level with only a DXT part.
std::vector<uint8_t> rawDxt(bool longForm, uint8_t version, size_t dxtBytes)
{
    KtfWriter w(longForm, version, 3, 2, 2, 1);
    w.section(bytes(dxtBytes, 0x11)).empty(version >= 3 ? 3 : 2);
    return w.finish();
}

TEST(KtfReader, HeaderAndSectionRules)
{
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> file;
        int32_t api;
        int32_t target;
        uint32_t defaultVersion;
        bool allowAlpha;
        bool ok;
    };
    auto sized = [](uint8_t code, uint8_t lw, uint8_t lh, uint8_t mips) {
        return [=] { return KtfWriter(true, 1, code, lw, lh, mips).finish(); };
    };
    const Case cases[] = {
        // Byte 6 of 0xFF is the long form whatever bytes 3 to 5 hold.
        { "long form", [] { return rawDxt(true, 1, 8); }, 50, 0, 0, false, true },
        // A version above 3 reads as 3: 32-bit lengths and an ETC2 part.
        { "version 9 as 3", [] { return rawDxt(true, 9, 8); }, 50, 3, 0, false, true },
        { "ETC2 before version 3", [] { return rawDxt(true, 2, 8); }, 50, 3, 0, false, false },
        { "version 3 at API 45", [] { return rawDxt(true, 3, 8); }, 45, 0, 0, false, false },
        { "version 3 at API 46", [] { return rawDxt(true, 3, 8); }, 46, 0, 0, false, true },
        { "version 2 at API 45", [] { return rawDxt(true, 2, 8); }, 45, 0, 0, false, true },
        { "long form at API 29", [] { return rawDxt(true, 1, 8); }, 29, 0, 0, false, false },
        { "long form at API 30", [] { return rawDxt(true, 1, 8); }, 30, 0, 0, false, true },
        // Version 0 takes 24-bit lengths: the same bytes fail as version 1.
        { "short form, version 0", [] { return rawDxt(false, 0, 8); }, 50, 0, 0, false, true },
        { "short form read as version 1", [] { return rawDxt(false, 0, 8); }, 50, 0, 1, false, false },
        { "bad signature",
            [] {
                auto f = rawDxt(false, 0, 8);
                f[0] = 'X';
                return f;
            },
            50, 0, 0, false, false },
        { "data length past the end",
            [] {
                auto f = rawDxt(false, 0, 8);
                f.pop_back();
                return f;
            },
            50, 0, 0, false, false },
        { "4096 x 4096 single level", sized(3, 12, 12, 1), 50, 0, 0, false, false },
        { "4096 x 4096 two levels", sized(3, 12, 12, 2), 50, 0, 0, false, true },
        { "13 levels of 4096 x 1", sized(9, 12, 0, 13), 50, 0, 0, false, true },
        { "13 levels of 1024 x 1024", sized(9, 10, 10, 13), 50, 0, 0, false, false },
        { "log2 width 13", sized(9, 13, 0, 1), 50, 0, 0, false, false },
        { "code 12 before version 3", sized(12, 2, 2, 1), 50, 0, 0, false, false },
        { "code 4 not admitted", sized(4, 2, 2, 1), 50, 0, 0, false, false },
        { "code 4 admitted", sized(4, 2, 2, 1), 50, 0, 0, true, true },
        // A raw DXT section one byte too long fails, unless it is skipped.
        { "DXT section + 1", [] { return rawDxt(true, 1, 9); }, 50, 0, 0, false, false },
        { "DXT section + 1 skipped", [] { return rawDxt(true, 1, 9); }, 50, 2, 0, false, true },
        // Code 5's ETC1 section holds colour and alpha blocks.
        { "code 5 ETC1 twice the blocks",
            [] { return KtfWriter(true, 1, 5, 2, 2, 1).empty(2).section(bytes(16, 0)).finish(); }, 50, 2, 0,
            true, true },
        { "code 5 ETC1 colour blocks only",
            [] { return KtfWriter(true, 1, 5, 2, 2, 1).empty(2).section(bytes(8, 0)).finish(); }, 50, 2, 0,
            true, false },
        { "raw 16-bit of the wrong size",
            [] { return KtfWriter(true, 1, 9, 1, 1, 1).section(bytes(7, 0)).finish(); }, 50, 4, 0, false,
            false },
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = c.file();
        KtfReader reader(c.api, file.data(), uint32_t(file.size()), c.allowAlpha, c.defaultVersion);
        EXPECT_EQ(reader.read(c.target), c.ok) << c.what;
    }
}

uint32_t word(const uint8_t* image, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, image + offset, 4);
    return v;
}

TEST(KtfReader, MemoryImageLevels)
{
    // 8 x 8 DXT1, 4 levels: 32, 8, 8, 8 bytes after the 52-byte header.
    const auto dxt = KtfWriter(true, 1, 3, 3, 3, 4).finish();
    KtfReader reader(50, dxt.data(), uint32_t(dxt.size()), false, 0);
    ASSERT_TRUE(reader.read(KtfReader::kTargetDxt));
    EXPECT_EQ(reader.imageSize(), 52u + 32 + 8 + 8 + 8);
    EXPECT_EQ(reader.levelData(1, 0) - reader.levelData(0, 0), 32);
    EXPECT_EQ(reader.levelData(3, 0) - reader.levelData(2, 0), 8);
    EXPECT_EQ(reader.levelData(4, 0), nullptr);
    const uint8_t* header = reader.image();
    EXPECT_EQ(word(header, 0), 52u);
    EXPECT_EQ(word(header, 4), 8u);
    EXPECT_EQ(word(header, 12), 3u);
    EXPECT_EQ(word(header, 16), 0x20u | 0x100u);
    EXPECT_EQ(word(header, 20), 56u);
    EXPECT_EQ(std::memcmp(header + 44, "PVR!", 4), 0);
    EXPECT_TRUE(reader.levelEmpty(0));

    // A 4 x 4 PVRTC level has 2 x 2 blocks.
    EXPECT_EQ(KtfReader::levelOutputSize(3, KtfReader::kTargetPvrtc, 4, 4), 32u);
    const auto pvrtc = KtfWriter(true, 1, 3, 2, 2, 1).empty().section(bytes(32, 5)).empty().finish();
    KtfReader pvrtcReader(50, pvrtc.data(), uint32_t(pvrtc.size()), false, 0);
    ASSERT_TRUE(pvrtcReader.read(KtfReader::kTargetPvrtc));
    EXPECT_FALSE(pvrtcReader.levelEmpty(0));
    EXPECT_EQ(pvrtcReader.levelData(0, 0)[31], 5);
    EXPECT_EQ(word(pvrtcReader.image(), 16), 0x19u | 0x200u | 0x10000u);

    // Code 13 on target 3: floor(n / 4) zero bytes after each level's
    // blocks, counted by levelData.
    const auto code13 = KtfWriter(true, 3, 13, 4, 4, 2).finish();
    KtfReader etc2(50, code13.data(), uint32_t(code13.size()), false, 0);
    ASSERT_TRUE(etc2.read(KtfReader::kTargetEtc2));
    EXPECT_EQ(etc2.levelData(1, 0) - etc2.levelData(0, 0), 16 * 16 + 4);
    EXPECT_EQ(etc2.imageSize(), 52u + 260 + 4 * 16 + 1);
}

TEST(KtfReader, PixelTargetsDecodeTheFirstPresentFamily)
{
    // Only the ETC1 part is present: target 4 decodes it.
    const std::vector<uint8_t> block = { 0x80, 0x40, 0x20, 0x00, 0x00, 0x00, 0xFF, 0xFF };
    const auto file = KtfWriter(true, 1, 3, 2, 2, 1).empty(2).section(block).finish();
    KtfReader reader(50, file.data(), uint32_t(file.size()), false, 0);
    ASSERT_TRUE(reader.read(KtfReader::kTargetPixels));
    std::vector<uint8_t> expected(4 * 4 * 4);
    decodeEtc1(block.data(), expected.data(), 4, 4, false);
    EXPECT_EQ(std::vector<uint8_t>(reader.levelData(0, 0), reader.levelData(0, 0) + 64), expected);
    EXPECT_FALSE(reader.levelEmpty(0));
    EXPECT_EQ(word(reader.image(), 16), 0x15u);
    // Target 7 decodes the same; target 5 (the empty DXT part) leaves zero.
    ASSERT_TRUE(reader.read(KtfReader::kTargetEtc1Pixels));
    EXPECT_EQ(std::vector<uint8_t>(reader.levelData(0, 0), reader.levelData(0, 0) + 64), expected);
    ASSERT_TRUE(reader.read(KtfReader::kTargetDxtPixels));
    EXPECT_TRUE(reader.levelEmpty(0));
    EXPECT_EQ(
        std::vector<uint8_t>(reader.levelData(0, 0), reader.levelData(0, 0) + 64), std::vector<uint8_t>(64));

    // Every part empty: zero, but YCoCg codes convert zero to 255, 0, 0, 0.
    for (const uint8_t code : { 3, 11 }) {
        const auto empty = KtfWriter(true, 1, code, 2, 2, 1).finish();
        KtfReader r(50, empty.data(), uint32_t(empty.size()), false, 0);
        ASSERT_TRUE(r.read(KtfReader::kTargetPixels));
        EXPECT_TRUE(r.levelEmpty(0));
        const uint8_t* p = r.levelData(0, 0);
        const std::vector<uint8_t> first(p, p + 4);
        EXPECT_EQ(
            first, code == 3 ? std::vector<uint8_t>({ 0, 0, 0, 0 }) : std::vector<uint8_t>({ 255, 0, 0, 0 }));
    }
}

TEST(KtfReader, LossyPlanes)
{
    // Code 2, 8 x 8 DXT part: the LZMA index plane sets bytes 4-7 of each
    // block; the endpoint plane is empty.
    std::vector<uint8_t> indices;
    for (uint8_t i = 0; i < 16; ++i)
        indices.push_back(uint8_t(i * 7));
    auto file = KtfWriter(true, 1, 2, 3, 3, 1).section(lzmaPlane(indices)).empty().empty(3).empty(3).finish();
    KtfReader reader(50, file.data(), uint32_t(file.size()), false, 0);
    ASSERT_TRUE(reader.read(KtfReader::kTargetDxt));
    const uint8_t* level = reader.levelData(0, 0);
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(std::vector<uint8_t>(level + b * 8 + 4, level + b * 8 + 8),
            std::vector<uint8_t>(indices.begin() + b * 4, indices.begin() + b * 4 + 4));

    // A stream that ends early, a stream shorter than its properties and a
    // JPEG XR plane that is no container fail the read.
    const std::vector<uint8_t> shortStream
        = lzmaPlane(std::vector<uint8_t>(indices.begin(), indices.begin() + 8));
    for (const auto& bad : { KtfWriter(true, 1, 2, 3, 3, 1).section(shortStream).empty(7).finish(),
             KtfWriter(true, 1, 2, 3, 3, 1).section(bytes(4, 0x5D)).empty(7).finish(),
             KtfWriter(true, 1, 2, 3, 3, 1).empty().section(bytes(40, 0x49)).empty(6).finish(),
             KtfWriter(true, 1, 0, 2, 2, 1).section(bytes(40, 0x49)).finish() }) {
        KtfReader r(50, bad.data(), uint32_t(bad.size()), false, 0);
        EXPECT_FALSE(r.read(KtfReader::kTargetPixels));
    }
    // The skipped parts of another target are not looked into.
    KtfReader skip(50, file.data(), uint32_t(file.size()), false, 0);
    EXPECT_TRUE(skip.read(KtfReader::kTargetEtc1));
    EXPECT_TRUE(skip.levelEmpty(0));
}

} // namespace

namespace {

// The codec allocates from the process heap, as in the player.
class KtfJpegXrPlanes : public JxrHeapFixture { };

// A code-0 level whose plane is a JPEG XR file made by the Debian encoder's
// tool: the level holds the reference decoder tool's pixels, and a plane
// of another pixel format is refused.
TEST_F(KtfJpegXrPlanes, PixelPlaneMatchesTheReferenceTool)
{
    const jxrtest::Raster image = jxrtest::pattern(16, 16, 3, 5);
    const std::vector<uint8_t> plane = jxrtest::encodeWithTool(image, "-q 1 -s 3 -l 1 -f -c 0");
    if (plane.empty())
        GTEST_SKIP() << "no encoder tool";
    const jxrtest::Raster expected = jxrtest::decodeWithTool(plane, 3);
    const auto file = KtfWriter(true, 1, 0, 4, 4, 1).section(plane).finish();
    KtfReader reader(50, file.data(), uint32_t(file.size()), false, 0);
    ASSERT_TRUE(reader.read(KtfReader::kTargetPixels));
    const uint8_t* level = reader.levelData(0, 0);
    int differing = 0;
    for (uint32_t i = 0; i < 16 * 16; ++i) {
        const int32_t* rgb = expected.samples.data() + i * 3;
        const uint8_t* p = level + i * 4;
        differing += p[2] != rgb[0] || p[1] != rgb[1] || p[0] != rgb[2] || p[3] != 255;
    }
    EXPECT_EQ(differing, 0);
    // The same plane where an RGBA one belongs.
    const auto wrong = KtfWriter(true, 1, 1, 4, 4, 1).section(plane).finish();
    KtfReader refused(50, wrong.data(), uint32_t(wrong.size()), false, 0);
    EXPECT_FALSE(refused.read(KtfReader::kTargetPixels));
}

} // namespace

namespace {

// ETC1 base colours from a 16bppBGR555 plane made by the Debian encoder's
// tool over differential blocks: the first value is the base, the second
// is stored as its clamped difference from it (6 above stores +3).
TEST_F(KtfJpegXrPlanes, DifferentialEtc1SecondColourIsClampedAgainstTheBase)
{
    jxrtest::Raster image { 16, 32, 3, {} };
    for (uint32_t i = 0; i < 16 * 32; ++i)
        image.samples.insert(image.samples.end(), 3, i < 16 * 16 ? 80 : 128);
    const std::vector<uint8_t> plane = jxrtest::encodeWithTool(image, "-q 1 -c 29");
    if (plane.empty())
        GTEST_SKIP() << "no encoder tool";
    const jxrtest::Raster own = jxrtest::decodeWithToolInOwnForm(plane, false);
    ASSERT_EQ(own.samples.size(), 16u * 32 * 3);
    const bool codecDecodes = jxrtest::decodeWithCodec(plane).result == 0;
    const auto file = KtfWriter(true, 1, 2, 4, 4, 1)
                          .empty(2)
                          .empty(3)
                          .section(lzmaPlane(std::vector<uint8_t>(16, 0x02)))
                          .section(lzmaPlane(std::vector<uint8_t>(64, 0)))
                          .section(plane)
                          .finish();
    KtfReader reader(50, file.data(), uint32_t(file.size()), false, 0);
    const bool read = reader.read(KtfReader::kTargetEtc1);
    if (!codecDecodes) {
        // Planes the codec cannot decode yet fail the read cleanly.
        EXPECT_FALSE(read);
        GTEST_SKIP() << "the JPEG XR codec does not decode this 16bppBGR555 plane yet";
    }
    ASSERT_TRUE(read);
    const uint8_t* block = reader.levelData(0, 0);
    const size_t below = 16 * 16 * 3; // block 0's second value
    for (int channel = 0; channel < 3; ++channel) {
        // Byte 0 holds c2, byte 2 c0.
        const int base = own.samples[2 - channel], second = own.samples[below + 2 - channel];
        const int d = std::clamp(second - base, -4, 3);
        EXPECT_EQ(block[channel], uint8_t(base << 3 | (d & 7))) << channel;
    }
    EXPECT_EQ(block[3], 0x02);
    if (own.samples[below] - own.samples[0] == 6) {
        EXPECT_EQ(block[0] & 7, 3);
    }
}

} // namespace
