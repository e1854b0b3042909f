// media/video/vp6/tests/Vp6OracleTest.cpp: every frame of the encoder's
// fixtures decoded here and by libavcodec, compared plane by plane, plain
// and with alpha.
//
// Where the two readings of the format part, the fixtures stay on common
// ground, each for a stated cause:
// - filter mode 2's variance threshold and vector length code: 5 + 4 bits
//   here, 8 bits in libavcodec;
// - the version-8 filter set index: 5 bits here, 4 in libavcodec;
// - mode weight deltas past 0 or 255: clamped here, kept modulo 256 there;
// - an odd-probability bit right after an even-odds 0 at range 255: we
//   continue from range 256, libavcodec from 128 (the encoder's
//   oddAfterWideRange counts such bits, and every fixture has none).
#include "media/video/vp6/tests/Vp6Oracle.h"
#include "media/video/vp6/Vp6Decoder.h"
#include "media/video/vp6/tests/Vp6TestEncoder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The first differing sample of a plane, or -1.
long firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return long(i);
    return -1;
}

void expectSamePlanes(const Vp6OraclePicture& ours, const Vp6OraclePicture& theirs, int32_t width)
{
    const long y = firstDifference(ours.y, theirs.y);
    EXPECT_EQ(y, -1) << "first luma difference at " << (y % width) << ", " << (y / width);
    EXPECT_EQ(firstDifference(ours.u, theirs.u), -1);
    EXPECT_EQ(firstDifference(ours.v, theirs.v), -1);
}

struct StreamCase {
    const char* name;
    int32_t width, height, frames;
    uint32_t seed;
    bool advanced;
    bool huffman = false;
};

void compareStream(const StreamCase& c)
{
    SCOPED_TRACE(c.name);
    const auto stream = vp6TestStream(c.width, c.height, c.frames, c.seed, 0, c.advanced, c.huffman);
    Decoder handle(vp6CreateDecoder());
    Vp6Oracle oracle(false);
    for (size_t f = 0; f < stream.size(); ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        ASSERT_EQ(vp6Decode(handle.get(), stream[f].data(), int32_t(stream[f].size())), 0);
        ASSERT_EQ(vp6GetFrame(handle.get(), nullptr, c.width, c.height, nullptr, nullptr), 0);
        Vp6OraclePicture theirs;
        ASSERT_TRUE(oracle.decode(stream[f], nullptr, &theirs));
        ASSERT_EQ(theirs.width, c.width);
        ASSERT_EQ(theirs.height, c.height);
        expectSamePlanes(vp6Packed(handle.get(), c.width, c.height), theirs, c.width);
    }
}

TEST(Vp6Oracle, SimpleProfileStreamsEqualTheReference)
{
    compareStream({ "simple 320x240", 320, 240, 14, 1, false });
    compareStream({ "simple 640x480", 640, 480, 5, 5, false });
}

TEST(Vp6Oracle, AdvancedProfileStreamsEqualTheReference)
{
    compareStream({ "advanced 320x240", 320, 240, 14, 2, true });
    // 328 x 248 is coded as 336 x 256; the crop is the front-end's.
    compareStream({ "advanced 336x256", 336, 256, 8, 3, true });
    compareStream({ "advanced 640x480", 640, 480, 6, 4, true });
}

TEST(Vp6Oracle, HuffmanStreamsEqualTheReference)
{
    compareStream({ "simple Huffman 320x240", 320, 240, 14, 21, false, true });
    compareStream({ "advanced Huffman 336x256", 336, 256, 8, 22, true, true });
}

TEST(Vp6Oracle, AlphaStreamEqualsTheReference)
{
    constexpr int32_t w = 320, h = 240;
    const auto colour = vp6TestStream(w, h, 8, 11, 0, true, false);
    const auto alpha = vp6TestStream(w, h, 8, 12, 2, false, false);
    Decoder colourDecoder(vp6CreateDecoder());
    Decoder alphaDecoder(vp6CreateDecoder());
    Vp6Oracle oracle(true);
    for (size_t f = 0; f < colour.size(); ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        ASSERT_EQ(vp6Decode(colourDecoder.get(), colour[f].data(), int32_t(colour[f].size())), 0);
        ASSERT_EQ(vp6Decode(alphaDecoder.get(), alpha[f].data(), int32_t(alpha[f].size())), 0);
        ASSERT_EQ(vp6GetFrame(alphaDecoder.get(), nullptr, w, h, nullptr, nullptr), 0);
        ASSERT_EQ(vp6AttachAlpha(colourDecoder.get(), alphaDecoder.get()), 0);
        ASSERT_EQ(vp6GetFrame(colourDecoder.get(), nullptr, w, h, nullptr, nullptr), 0);
        Vp6OraclePicture theirs;
        ASSERT_TRUE(oracle.decode(colour[f], &alpha[f], &theirs));
        const Vp6OraclePicture ours = vp6Packed(colourDecoder.get(), w, h);
        expectSamePlanes(ours, theirs, w);
        ASSERT_FALSE(theirs.alpha.empty());
        EXPECT_EQ(firstDifference(ours.alpha, theirs.alpha), -1);
        // The alpha pattern has both opaque and see-through bands.
        bool opaque = false, clear = false;
        for (uint8_t a : ours.alpha) {
            opaque |= a == 255;
            clear |= a < 128;
        }
        EXPECT_TRUE(opaque && clear);
    }
}

} // namespace
