// render/3d/core/tests/S3tcCompressorTest.cpp: the compressor's blocks as
// the layout fixes them, the padding of odd sizes, the refusals, the bands
// on the job threads (the same bytes as one thread), and the decoded
// images within the error libsquish's own encoder makes on them, decoded
// by libsquish and by the system's GL driver (Mesa) as a device would.
#include "render/3d/core/S3tcCompressor.h"
#include "platform/ios/gl/EAGLContext.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/platform/CTGlobals.h"
#include "render/3d/core/tests/DriverBlockDecode.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Blue is the lowest byte, so on a little-endian machine the bytes lie in memory as B, G, R, A,
// the order run hands to the compressor. bgra(1, 2, 3) is 0xFF030201.
uint32_t bgra(uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255)
{
    return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}

// Block fields are little-endian; putting them together byte by byte needs no alignment and does
// not depend on the host's byte order.
uint16_t u16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// Each byte is widened before the shift, as p[3] << 24 in int could run into the sign bit.
uint32_t u32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// bytes stays empty when ok is false, so a test checks ok before it indexes into them.
struct Compressed {
    bool ok = false;
    std::vector<uint8_t> bytes;
};

// A stride of 0 means tightly packed rows of w * 4 bytes. With jobs left null the compressor gets
// no job threads to share the work with.
Compressed run(const std::vector<uint32_t>& pixels, int32_t w, int32_t h, int32_t kind,
    BackgroundThreadManager* jobs = nullptr, int32_t stride = 0)
{
    std::unique_ptr<uint8_t[]> out;
    size_t length = 0;
    Compressed c;
    c.ok = S3tcCompressor::compress(reinterpret_cast<const uint8_t*>(pixels.data()), w, h,
        stride ? stride : w * 4, kind, 0, &out, &length, jobs);
    // The output is copied only on success, because a refusal may leave out null.
    if (c.ok)
        c.bytes.assign(out.get(), out.get() + length);
    return c;
}

// A smooth image with hard edges and a varying alpha, as textures are.
std::vector<uint32_t> scene(int32_t w, int32_t h)
{
    std::vector<uint32_t> p(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Cells of 7 by 5 pixels, every third one along a row or column an edge cell: x 0 to 6
            // in the first row has green 220, x 7 to 20 the vertical ramp.
            const bool edge = ((x / 7) + (y / 5)) % 3 == 0;
            // Red wraps at 256, which adds another hard step: x + y = 85 gives 255 and 86 gives 2.
            // Alpha is the low byte of x * y, so it covers both transparent and opaque values.
            p[size_t(y) * size_t(w) + size_t(x)] = bgra(uint8_t(x * 255 / w),
                uint8_t(edge ? 220 : y * 200 / h), uint8_t((x + y) * 3), uint8_t((x * y) & 0xFF));
        }
    return p;
}

TEST(S3tcCompressorTest, BlocksOfTheLayout)
{
    // One pixel: a flat block of its 5:6:5 value.
    const Compressed one = run({ bgra(0x40, 0x80, 0xC0) }, 1, 1, 1);
    ASSERT_TRUE(one.ok);
    ASSERT_EQ(one.bytes.size(), 8u);
    // With these values: 24 << 11 | 32 << 5 | 8 is 0xC408. Indices of 0 then make every texel take
    // colour0, and colour1 goes unused.
    EXPECT_EQ(u16(&one.bytes[0]), uint16_t((0xC0 >> 3) << 11 | (0x80 >> 2) << 5 | 0x40 >> 3));
    EXPECT_EQ(u16(&one.bytes[2]), 0);
    EXPECT_EQ(u32(&one.bytes[4]), 0u);

    // Black and white: colour0 white, black pixels index 1, white 0.
    std::vector<uint32_t> bw(16);
    // Pixels 0, 3, 6, 9, 12 and 15 are black, the other ten white.
    for (size_t i = 0; i < 16; ++i)
        bw[i] = i % 3 ? bgra(255, 255, 255) : bgra(0, 0, 0);
    const Compressed block = run(bw, 4, 4, 1);
    ASSERT_TRUE(block.ok);
    // colour0 above colour1 selects the four-colour mode, in which no index means transparent
    // black.
    EXPECT_EQ(u16(&block.bytes[0]), 0xFFFF);
    EXPECT_EQ(u16(&block.bytes[2]), 0x0000);
    // Two bits per pixel, pixel 0 lowest. Index 1 for the six black pixels makes the word
    // 0x41041041.
    const uint32_t indices = u32(&block.bytes[4]);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ((indices >> (2 * i)) & 3, i % 3 ? 0u : 1u) << "pixel " << i;

    // DXT5 alphas 0 and 255: alpha0 255, alpha1 0, index 1 for 0, 0 for 255.
    std::vector<uint32_t> alphas(16);
    for (size_t i = 0; i < 16; ++i)
        alphas[i] = bgra(10, 20, 30, i & 1 ? 255 : 0);
    const Compressed five = run(alphas, 4, 4, 5);
    ASSERT_TRUE(five.ok);
    ASSERT_EQ(five.bytes.size(), 16u);
    EXPECT_EQ(five.bytes[0], 255);
    EXPECT_EQ(five.bytes[1], 0);
    // The sixteen 3-bit indices fill bytes 2 to 7 and cross byte borders (pixel 5 has bits 15 to
    // 17), so the six bytes are joined into one number first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(five.bytes[size_t(2 + i)]) << (8 * i);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ((bits >> (3 * i)) & 7, i & 1 ? 0u : 1u) << "pixel " << i;
}

TEST(S3tcCompressorTest, OddSizesRepeatTheLastColumnAndRow)
{
    const std::vector<uint32_t> image = scene(6, 5);
    const Compressed one = run(image, 6, 5, 1), five = run(image, 6, 5, 5);
    ASSERT_TRUE(one.ok && five.ok);
    // 6 x 5 rounds up to 2 x 2 blocks: four blocks of 8 bytes for DXT1 and of 16 for DXT5.
    EXPECT_EQ(one.bytes.size(), 32u);
    EXPECT_EQ(five.bytes.size(), 64u);
    // The padded image made by hand gives the same blocks.
    std::vector<uint32_t> padded(8 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            padded[size_t(y * 8 + x)] = image[size_t(std::min(y, 4) * 6 + std::min(x, 5))];
    EXPECT_EQ(run(padded, 8, 8, 1).bytes, one.bytes);
    EXPECT_EQ(run(padded, 8, 8, 5).bytes, five.bytes);
}

TEST(S3tcCompressorTest, RefusesBadImagesAndKinds)
{
    const std::vector<uint32_t> image(16, bgra(1, 2, 3));
    std::unique_ptr<uint8_t[]> out;
    size_t length = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
    // Kind 3 with an otherwise good image, so only the kind can cause the refusal. The outputs
    // must keep their starting values.
    EXPECT_FALSE(S3tcCompressor::compress(bytes, 4, 4, 16, 3, 0, &out, &length, nullptr));
    EXPECT_FALSE(out) << "nothing allocated";
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(S3tcCompressor::compress(nullptr, 4, 4, 16, 1, 0, &out, &length, nullptr));
    EXPECT_FALSE(S3tcCompressor::compress(bytes, 0, 4, 16, 1, 0, &out, &length, nullptr));
    EXPECT_FALSE(S3tcCompressor::compress(bytes, 4, -1, 16, 1, 0, &out, &length, nullptr));
    // Four pixels need 16 bytes a row, and 12 would make the rows overlap.
    EXPECT_FALSE(S3tcCompressor::compress(bytes, 4, 4, 12, 1, 0, &out, &length, nullptr))
        << "stride too short";
    EXPECT_FALSE(S3tcCompressor::compress(bytes, 4, 4, 16, 1, 0, nullptr, &length, nullptr));
    // The same image and stride pass here, which shows that the refusals above came from the one
    // argument each call changed.
    EXPECT_TRUE(S3tcCompressor::compress(bytes, 4, 4, 16, 2, 0, &out, &length, nullptr)) << "kind 2 is DXT1";
    EXPECT_EQ(length, 8u);
}

TEST(S3tcCompressorTest, BandsOnJobThreadsGiveTheSameBlocks)
{
    // The manager is given a pointer to globals, so globals is declared first and destroyed last.
    CTGlobals globals;
    BackgroundThreadManager jobs(&globals);
    // 64 block rows; then 33 x 16 blocks with both the last column and the last row padded; then a
    // single block row, which leaves nothing to divide by rows.
    for (const auto& [w, h] : { std::pair { 256, 256 }, std::pair { 130, 61 }, std::pair { 64, 4 } }) {
        const std::vector<uint32_t> image = scene(w, h);
        for (int32_t kind : { 1, 5 }) {
            const Compressed alone = run(image, w, h, kind);
            const Compressed banded = run(image, w, h, kind, &jobs);
            ASSERT_TRUE(alone.ok && banded.ok);
            EXPECT_EQ(alone.bytes, banded.bytes) << w << " x " << h << " kind " << kind;
        }
    }
}

// Blocks decoded to RGBA rows.
using Decoder = std::function<std::vector<uint8_t>(const std::vector<uint8_t>&, int32_t, int32_t, int)>;

std::vector<uint8_t> decodeWithLibsquish(const std::vector<uint8_t>& blocks, int32_t w, int32_t h, int flags)
{
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    squish::DecompressImage(rgba.data(), w, h, blocks.data(), flags);
    return rgba;
}

// The driver's decode of the same blocks; empty when it cannot.
std::vector<uint8_t> decodeWithDriver(const std::vector<uint8_t>& blocks, int32_t w, int32_t h, int flags)
{
    // The RGB form of DXT1 is asked for, so the driver returns alpha 255 throughout, whatever the
    // block's mode.
    const GLenum format
        = (flags & squish::kDxt5) ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
    return driverdecode::decodeBlocks(format, blocks, w, h);
}

// The mean squared error per channel of decoded rows against the source.
double decodedError(const std::vector<uint8_t>& rgba, const std::vector<uint32_t>& image, bool withAlpha)
{
    double sum = 0;
    for (size_t i = 0; i < image.size(); ++i) {
        const uint32_t p = image[i];
        // Taken from the packed pixel in R, G, B, A order to line up with the decoded rows.
        const int src[4] = { int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF), int(p >> 24) };
        for (int c = 0; c < (withAlpha ? 4 : 3); ++c) {
            const double d = src[c] - rgba[i * 4 + size_t(c)];
            sum += d * d;
        }
    }
    // Averaged over the channels compared, so the divisor for 64 x 64 is 12288 without alpha and
    // 16384 with it. The image must not be empty.
    return sum / double(image.size() * (withAlpha ? 4 : 3));
}

TEST(S3tcCompressorTest, DecodesWithinTheErrorOfLibsquish)
{
    const int32_t w = 64, h = 64;
    const std::vector<uint32_t> image = scene(w, h);
    // libsquish takes its source as R, G, B, A bytes, so the packed pixels are reordered for it;
    // the compressor under test gets image itself.
    std::vector<uint8_t> rgba(image.size() * 4);
    for (size_t i = 0; i < image.size(); ++i) {
        const uint32_t p = image[i];
        rgba[i * 4] = uint8_t(p >> 16);
        rgba[i * 4 + 1] = uint8_t(p >> 8);
        rgba[i * 4 + 2] = uint8_t(p);
        rgba[i * 4 + 3] = uint8_t(p >> 24);
    }

    std::unique_ptr<EAGLContext> context = EAGLContext::create(EAGLContext::kAPI2);
    ASSERT_NE(context, nullptr);
    // Must come before the first gl() query and the driver decoder, both of which work on the
    // current context.
    ASSERT_TRUE(EAGLContext::setCurrentContext(context.get()));
    const char* extensions = reinterpret_cast<const char*>(gl().glGetString(GL_EXTENSIONS));
    ASSERT_NE(extensions, nullptr);
    ASSERT_NE(std::string(extensions).find("GL_EXT_texture_compression_s3tc"), std::string::npos)
        << "the driver decodes no S3TC blocks";

    const std::pair<const char*, Decoder> decoders[]
        = { { "libsquish", decodeWithLibsquish }, { "driver", decodeWithDriver } };
    for (const auto& [kind, flags] : { std::pair { 1, squish::kDxt1 }, std::pair { 5, squish::kDxt5 } }) {
        const Compressed ours = run(image, w, h, kind);
        ASSERT_TRUE(ours.ok);
        std::vector<uint8_t> theirs(size_t(squish::GetStorageRequirements(w, h, flags)));
        // DXT1 carries no alpha here: libsquish is given opaque pixels, or
        // it would punch its own transparent texels into the reference.
        std::vector<uint8_t> source = rgba;
        if (kind == 1)
            for (size_t i = 3; i < source.size(); i += 4)
                source[i] = 255;
        // The reference is libsquish's range fit, its quick method, not its slower cluster fit. A
        // change of this flag moves the bound the compressor is held to.
        squish::CompressImage(source.data(), w, h, theirs.data(), flags | squish::kColourRangeFit);
        ASSERT_EQ(theirs.size(), ours.bytes.size());
        // Alpha is left out for DXT1, where the source's varying alpha would otherwise count as
        // error in both results.
        const bool alpha = kind == 5;
        std::vector<uint8_t> firstDecoded;
        for (const auto& [name, decode] : decoders) {
            // Both sets of blocks pass through the same decoder, so its rounding bears on both
            // errors alike.
            const std::vector<uint8_t> ourPixels = decode(ours.bytes, w, h, flags);
            const std::vector<uint8_t> theirPixels = decode(theirs, w, h, flags);
            // The driver decoder returns an empty vector on failure; stopping here keeps
            // decodedError from reading past its end.
            ASSERT_EQ(ourPixels.size(), rgba.size()) << name;
            ASSERT_EQ(theirPixels.size(), rgba.size()) << name;
            const double ourError = decodedError(ourPixels, image, alpha);
            const double reference = decodedError(theirPixels, image, alpha);
            EXPECT_LE(ourError, reference)
                << name << ", kind " << kind << ": " << ourError << " vs " << reference;
            // The decoders read the blocks alike (up to the rounding of
            // the interpolated colours), so each really decoded them.
            if (firstDecoded.empty())
                firstDecoded = ourPixels;
            // In the first round libsquish is compared with itself and worst is 0. The real check
            // is the driver's round, where no channel may differ by more than 4 from libsquish's
            // pixels for the same kind.
            int32_t worst = 0;
            for (size_t i = 0; i < ourPixels.size(); ++i)
                worst = std::max(worst, std::abs(int32_t(ourPixels[i]) - int32_t(firstDecoded[i])));
            EXPECT_LE(worst, 4) << name << ", kind " << kind;
        }
    }
    // Unset while the context still exists, as the unique_ptr destroys it on leaving the test.
    EAGLContext::setCurrentContext(nullptr);
}

} // namespace
