// The camera's Sorenson encoder front-end: key pictures, dropped frames,
// the output buffer, the byte budget, and 24- and 32-bit captures.
#include "media/video/frames/SorensonVideoEncoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct EncoderHolder {
    SorensonVideoEncoder* encoder = new SorensonVideoEncoder;
    ~EncoderHolder() { encoder->release(); }
};

// A moving gradient of w x h with bytes per pixel.
std::vector<uint8_t> picture(int w, int h, int bytesPerPixel, int phase)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            out.push_back(uint8_t(x * 4 + phase));
            out.push_back(uint8_t(y * 3 + phase * 2));
            out.push_back(uint8_t((x ^ y) + phase));
            if (bytesPerPixel == 4)
                out.push_back(255);
        }
    return out;
}

VideoFrameRecord record(
    const VideoEncoderSettings& settings, int w, int h, const std::vector<uint8_t>& pixels, int bytesPerPixel)
{
    VideoFrameRecord frame;
    frame.settings = &settings;
    frame.width = w;
    frame.height = h;
    frame.frameRate = 15;
    frame.pixels = pixels.data();
    frame.bytesPerPixel = bytesPerPixel;
    return frame;
}

} // namespace

TEST(SorensonVideoEncoder, KeyPicturesAtTheIntervalAndAfterADrop)
{
    EncoderHolder holder;
    VideoEncoderSettings settings;
    settings.keyFrameInterval = 15;
    settings.bandwidth = 0;
    settings.quality = 50;
    std::vector<int> keys;
    for (int i = 0; i <= 31; ++i) {
        const auto pixels = picture(32, 32, 4, i);
        int32_t stillness = -1;
        auto message = holder.encoder->encodeFrame(record(settings, 32, 32, pixels, 4), &stillness);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->type, 9);
        ASSERT_GE(message->payload.size(), 2u);
        EXPECT_EQ(message->payload[0] & 0x0F, 2);
        if ((message->payload[0] >> 4) == 1)
            keys.push_back(i);
    }
    EXPECT_EQ(keys, (std::vector<int> { 0, 15, 30 }));

    // A bandwidth of 1 byte a second: the data produced runs over it at
    // once, the frame is dropped and the next one is a key picture.
    settings.bandwidth = 1;
    settings.quality = 100;
    bool dropped = false;
    for (int i = 0; i < 6 && !dropped; ++i) {
        // The data rate is measured over the frames' span on the elapsed
        // clock: frames encoded within one millisecond have none.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto pixels = picture(32, 32, 4, 40 + i);
        auto message = holder.encoder->encodeFrame(record(settings, 32, 32, pixels, 4), nullptr);
        if (message)
            continue;
        dropped = true;
        settings.bandwidth = 0;
        const auto next = picture(32, 32, 4, 50);
        auto after = holder.encoder->encodeFrame(record(settings, 32, 32, next, 4), nullptr);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->payload[0], 0x12);
    }
    EXPECT_TRUE(dropped);
}

TEST(SorensonVideoEncoder, BufferAndBudget)
{
    EncoderHolder holder;
    VideoEncoderSettings settings;
    settings.bandwidth = 16384;
    settings.quality = 0;
    for (auto [w, h] : { std::pair { 176, 144 }, std::pair { 170, 130 } }) {
        const auto pixels = picture(w, h, 4, 0);
        ASSERT_TRUE(holder.encoder->encodeFrame(record(settings, w, h, pixels, 4), nullptr));
        EXPECT_EQ(holder.encoder->outputBufferSize(), 102400u) << w << " x " << h;
    }
    EXPECT_EQ(holder.encoder->bytesPerPicture(), 1092);
    EXPECT_EQ(holder.encoder->qualityInForce(), 0);

    VideoFrameRecord none;
    none.settings = &settings;
    none.width = 16;
    none.height = 16;
    EXPECT_FALSE(holder.encoder->encodeFrame(none, nullptr)) << "no pixels";
    EXPECT_EQ(holder.encoder->codecId(), 2);
    EXPECT_EQ(holder.encoder->isAvailable(), 1);
    EXPECT_EQ(holder.encoder->hasPendingOutput(), 0);
    EXPECT_TRUE(holder.encoder->ready());
}

TEST(SorensonVideoEncoder, TwentyFourAndThirtyTwoBitCapturesEncodeAlike)
{
    VideoEncoderSettings settings;
    settings.bandwidth = 0;
    settings.quality = 60;
    EncoderHolder narrow, wide;
    for (int i = 0; i < 3; ++i) {
        const auto p3 = picture(48, 32, 3, i * 5);
        const auto p4 = picture(48, 32, 4, i * 5);
        auto a = narrow.encoder->encodeFrame(record(settings, 48, 32, p3, 3), nullptr);
        auto b = wide.encoder->encodeFrame(record(settings, 48, 32, p4, 4), nullptr);
        ASSERT_TRUE(a && b);
        EXPECT_GT(a->payload.size(), 1u);
        EXPECT_EQ(a->payload, b->payload) << "picture " << i;
    }
}
