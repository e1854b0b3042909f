// media/video/vp6/tests/Vp6OracleTest.cpp: every frame of the encoder's
// fixtures decoded here and by libavcodec, compared plane by plane.
#include "media/video/vp6/Vp6Decoder.h"
#include "media/video/vp6/tests/Vp6Oracle.h"
#include "media/video/vp6/tests/Vp6TestEncoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

struct StreamCase {
    const char* name;
    int32_t width, height, frames;
    uint32_t seed;
    bool advanced, huffman;
};

void compareStream(const StreamCase& c)
{
    const auto stream = vp6TestStream(c.width, c.height, c.frames, c.seed, 0, c.advanced, c.huffman);
    VideoCodecContext* handle = vp6CreateDecoder();
    Vp6Oracle oracle(false);
    for (size_t f = 0; f < stream.size(); ++f) {
        SCOPED_TRACE(testing::Message() << c.name << " frame " << f << " (" << stream[f].size() << " bytes)");
        ASSERT_EQ(vp6Decode(handle, stream[f].data(), int32_t(stream[f].size())), 0);
        ASSERT_EQ(vp6GetFrame(handle, nullptr, c.width, c.height, nullptr, nullptr), 0);
        const Vp6OraclePicture ours = vp6Packed(handle, c.width, c.height);
        Vp6OraclePicture theirs;
        ASSERT_TRUE(oracle.decode(stream[f], nullptr, &theirs));
        ASSERT_EQ(theirs.width, c.width);
        ASSERT_EQ(theirs.height, c.height);
        const long y = firstDifference(ours.y, theirs.y);
        ASSERT_EQ(y, -1) << "luma at " << (y % c.width) << "," << (y / c.width) << ": " << int(ours.y[size_t(y)])
                         << " vs " << int(theirs.y[size_t(y)]);
        ASSERT_EQ(firstDifference(ours.u, theirs.u), -1);
        ASSERT_EQ(firstDifference(ours.v, theirs.v), -1);
    }
    vp6DestroyDecoder(handle);
}

TEST(Vp6Oracle, SimpleProfileStreamsEqualTheReference)
{
    compareStream({"simple 320x240", 320, 240, 6, 1, false, false});
}

} // namespace

namespace {

void compareFrames(const char* name, int32_t w, int32_t h, const std::vector<Vp6FrameOptions>& options, uint32_t seed)
{
    Vp6TestEncoder encoder(w, h, seed);
    VideoCodecContext* handle = vp6CreateDecoder();
    Vp6Oracle oracle(false);
    for (size_t f = 0; f < options.size(); ++f) {
        const std::vector<uint8_t> bytes = encoder.encode(options[f]);
        EXPECT_EQ(encoder.oddAfterWideRange(), 0);
        SCOPED_TRACE(testing::Message() << name << " frame " << f << " (" << bytes.size() << " bytes)");
        ASSERT_EQ(vp6Decode(handle, bytes.data(), int32_t(bytes.size())), 0);
        ASSERT_EQ(vp6GetFrame(handle, nullptr, w, h, nullptr, nullptr), 0);
        const Vp6OraclePicture ours = vp6Packed(handle, w, h);
        Vp6OraclePicture theirs;
        ASSERT_TRUE(oracle.decode(bytes, nullptr, &theirs));
        const long y = firstDifference(ours.y, theirs.y);
        if (y >= 0 && getenv("VP6_MAP")) {
            for (int by = 0; by < h / 8; ++by) {
                std::string line;
                for (int bx = 0; bx < w / 8; ++bx) {
                    int n = 0;
                    for (int r = 0; r < 8; ++r)
                        for (int c = 0; c < 8; ++c)
                            n += ours.y[size_t((by * 8 + r) * w + bx * 8 + c)] != theirs.y[size_t((by * 8 + r) * w + bx * 8 + c)];
                    line += n ? (n > 9 ? '#' : char('0' + n)) : '.';
                }
                printf("%s\n", line.c_str());
            }
        }
        if (y >= 0 && getenv("VP6_BLOCK")) {
            const int bx = int(y % w) / 8 * 8, by = int(y / w) / 8 * 8;
            for (int r = 0; r < 8; ++r) {
                for (int c = 0; c < 8; ++c)
                    printf("%4d", ours.y[size_t((by + r) * w + bx + c)]);
                printf("   |");
                for (int c = 0; c < 8; ++c)
                    printf("%4d", theirs.y[size_t((by + r) * w + bx + c)]);
                printf("\n");
            }
        }
        ASSERT_EQ(y, -1) << "luma at " << (y % w) << "," << (y / w) << ": " << int(ours.y[size_t(y)]) << " vs "
                         << int(theirs.y[size_t(y)]);
        ASSERT_EQ(firstDifference(ours.u, theirs.u), -1);
        ASSERT_EQ(firstDifference(ours.v, theirs.v), -1);
    }
    vp6DestroyDecoder(handle);
}

TEST(Vp6Oracle, DebugDcOnly)
{
    Vp6FrameOptions key;
    key.acDensity = 0;
    compareFrames("dc only", 64, 32, {key}, 3);
    key.acDensity = 30;
    compareFrames("ac", 64, 32, {key}, 3);
    key.acDensity = 60;
    compareFrames("ac60", 320, 240, {key}, 3);
    for (int q : {0, 10, 30, 50, 63}) {
        key.quantizer = q;
        compareFrames("q", 320, 240, {key}, 5);
    }
    {
        Vp6FrameOptions inter;
        inter.key = false;
        compareFrames("inter plain", 320, 240, {Vp6FrameOptions{}, inter, inter}, 7);
        Vp6FrameOptions g = inter;
        g.goldenRefresh = true;
        compareFrames("inter golden", 320, 240, {Vp6FrameOptions{}, g, inter, inter}, 7);
        Vp6FrameOptions u = inter;
        u.modelUpdates = true;
        for (std::vector<int32_t> modes : std::vector<std::vector<int32_t>>{{0}, {1}, {2}, {0, 2, 3, 4}, {5, 6, 8, 9}, {7}}) {
            u.modes = modes;
            compareFrames(("inter updates " + std::to_string(modes.back())).c_str(), 320, 240, {Vp6FrameOptions{}, u, u, u}, 7);
        }
    }
    key.quantizer = 30;
    key.modelUpdates = true;
    compareFrames("updates", 320, 240, {key}, 5);
}

} // namespace
