// The Sorenson and VP6 front-ends: payload shapes, adjustments, the alpha
// layout, the definition's size, a size switch, and their descriptions.
#include "media/video/frames/VideoDecoders.h"
#include "media/video/tests/VideoTagFile.h"

#include "media/video/vp6/tests/Vp6TestEncoder.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A negative adjustment leaves its byte out, as the Sorenson messages here need, while 0 still
// writes one. So 0x14 with 0x2A starts the payload 14 2A, and 0x12 with no adjustment starts it
// 12.
VideoMessage message(uint8_t type, uint8_t videoByte, const Bytes& rest, int adjustment = -1)
{
    VideoMessage m;
    m.type = type;
    m.payload.push_back(videoByte);
    if (adjustment >= 0)
        m.payload.push_back(uint8_t(adjustment));
    m.payload.insert(m.payload.end(), rest.begin(), rest.end());
    return m;
}

// The colour stream's length goes first as three bytes, high byte first: 300 bytes of colour give
// 00 01 2C. The alpha stream has no length of its own and runs to the end of the data.
Bytes alphaLayout(const Bytes& colour, const Bytes& alpha)
{
    Bytes out = { uint8_t(colour.size() >> 16), uint8_t(colour.size() >> 8), uint8_t(colour.size()) };
    out.insert(out.end(), colour.begin(), colour.end());
    out.insert(out.end(), alpha.begin(), alpha.end());
    return out;
}

// The Sorenson pictures of a fixture (the FLV tags' codec data).
std::vector<Bytes> sorensonPictures(const std::string& name)
{
    // A tag must hold at least one byte: its first, the video byte, is cut off because decodeData
    // takes the codec's bytes alone and message() puts a chosen video byte in front.
    std::vector<Bytes> pictures;
    for (Bytes& tag : videotest::videoTagPayloads(std::string(VH_H263_FIXTURES) + "/" + name, 2))
        pictures.emplace_back(tag.begin() + 1, tag.end());
    return pictures;
}

} // namespace

TEST(VideoDecoders, Descriptions)
{
    EXPECT_STREQ(VP6VideoDecoder::describe(), "Software,VP6,On2,,");
    EXPECT_STREQ(SorensonVideoDecoder::describe(), "Software,Sorenson,Sorenson,,");
    EXPECT_EQ(SorensonVideoDecoder().codecId(0), 2);
    EXPECT_EQ(SorensonVideoDecoder().codecId(1), -1);
    EXPECT_EQ(VP6VideoDecoder().codecId(0), 4);
    EXPECT_EQ(VP6VideoDecoder().codecId(1), 5);
    EXPECT_EQ(VP6VideoDecoder().codecId(2), -1);
}

TEST(VideoDecoders, SorensonFrameTypeZeroAndASizeSwitch)
{
    const auto small = sorensonPictures("sor_176x144.flv");
    const auto large = sorensonPictures("sor_352x288.flv");
    ASSERT_FALSE(small.empty());
    ASSERT_FALSE(large.empty());
    SorensonVideoDecoder decoder;
    SBitmapCore core;
    // The high four bits of the video byte are the frame type and the low four the codec, so 0x02
    // is type 0 of codec 2. The same data decodes in the loop below, so only the type can cause
    // the refusal.
    EXPECT_FALSE(decoder.decodeMessage(&core, nullptr, message(9, 0x02, small[0]), false)) << "frame type 0";
    EXPECT_EQ(decoder.framesDecoded(), 0);

    VideoDefinition definition;
    definition.codecId = 2;
    definition.deblocking = 5;
    for (const Bytes& p : small)
        ASSERT_TRUE(decoder.decodeData(&core, &definition, p.data(), int32_t(p.size())));
    // Taken after the small pictures, so that the later checks measure the size switch alone: one
    // new handle for it and none for the remaining large pictures.
    const int32_t handles = decoder.handlesMade();
    EXPECT_EQ(core.getWidth(), 176);
    EXPECT_EQ(core.getHeight(), 144);
    // The first picture of the new size is shown by the same call.
    ASSERT_TRUE(decoder.decodeMessage(&core, &definition, message(9, 0x12, large[0]), false));
    EXPECT_EQ(decoder.handlesMade(), handles + 1);
    EXPECT_EQ(core.getWidth(), 352);
    EXPECT_EQ(core.getHeight(), 288);
    for (size_t i = 1; i < large.size(); ++i)
        ASSERT_TRUE(decoder.decodeData(&core, &definition, large[i].data(), int32_t(large[i].size())));
    EXPECT_EQ(decoder.handlesMade(), handles + 1);
    EXPECT_TRUE(decoder.isKeyFrame(large[0].data(), int32_t(large[0].size())));
}

TEST(VideoDecoders, Vp6MessageTypesAndTheAdjustmentByte)
{
    const auto stream = vp6TestStream(336, 256, 2, 7, 0, false, false);
    struct Case {
        uint8_t type;
        bool decodes;
    } cases[] = { { 9, true }, { 41, true }, { 8, false } };
    for (const Case& c : cases) {
        VP6VideoDecoder decoder;
        SBitmapCore core;
        // 0x14 is frame type 1 of codec 4. The adjustment 0x2A splits into 2 columns (high four
        // bits) and 10 rows (low four), which gives 336 - 2 = 334 and 256 - 10 = 246.
        EXPECT_EQ(
            decoder.decodeMessage(&core, nullptr, message(c.type, 0x14, stream[0], 0x2A), false), c.decodes)
            << int(c.type);
        if (!c.decodes)
            continue;
        // 336 x 256 coded, 2 columns and 10 rows cropped.
        EXPECT_EQ(core.getWidth(), 334);
        EXPECT_EQ(core.getHeight(), 246);
        // 0x24 is frame type 2, a picture predicted from the one before, so it has to go to the
        // decoder that took the key picture.
        EXPECT_TRUE(decoder.decodeMessage(&core, nullptr, message(c.type, 0x24, stream[1], 0x2A), false));
        EXPECT_EQ(decoder.framesDecoded(), 2);
    }
    VP6VideoDecoder decoder;
    EXPECT_FALSE(decoder.decodeMessage(nullptr, nullptr, message(9, 0x04, stream[0], 0), false)) << "type 0";
}

TEST(VideoDecoders, Vp6AlphaLayoutAndTheDefinitionsSize)
{
    const auto colour = vp6TestStream(320, 240, 2, 11, 0, true, false);
    const auto alpha = vp6TestStream(320, 240, 2, 12, 2, false, false);
    VideoDefinition definition;
    definition.codecId = 5;
    // Twips are twentieths of a pixel: 6400 / 20 = 320 and 4800 / 20 = 240.
    definition.widthTwips = 6400;
    definition.heightTwips = 4800;

    VP6VideoDecoder decoder;
    SBitmapCore core;
    Bytes past = alphaLayout(colour[0], alpha[0]);
    // The length now claims at least 0x7F0000 bytes of colour, far more than the buffer holds. The
    // loop below reuses the decoder, so a refusal must leave it able to decode.
    past[0] = 0x7F;
    EXPECT_FALSE(decoder.decodeData(&core, &definition, past.data(), int32_t(past.size())))
        << "offset past the end";
    for (int f = 0; f < 2; ++f) {
        const Bytes data = alphaLayout(colour[f], alpha[f]);
        ASSERT_TRUE(decoder.decodeData(&core, &definition, data.data(), int32_t(data.size()))) << f;
    }
    EXPECT_EQ(core.getWidth(), 320);
    EXPECT_EQ(core.getHeight(), 240);
    EXPECT_NE(decoder.alphaContext(), nullptr);

    // A plain stream declared 320 x 240 whose frames are smaller: refused
    // when the frame is fetched at the declared size.
    const auto smaller = vp6TestStream(160, 128, 1, 3, 0, false, false);
    VP6VideoDecoder plain;
    // The declared 320 x 240 stays in force; only the codec changes, so the data is now a bare
    // stream without the length in front.
    definition.codecId = 4;
    EXPECT_FALSE(plain.decodeData(&core, &definition, smaller[0].data(), int32_t(smaller[0].size())));
    const auto fitting = vp6TestStream(320, 240, 1, 3, 0, false, false);
    EXPECT_TRUE(plain.decodeData(&core, &definition, fitting[0].data(), int32_t(fitting[0].size())));
    EXPECT_EQ(plain.pictureWidth(), 320);
}
