// The camera's Sorenson encoder front-end: key pictures, dropped frames,
// the output buffer, the byte budget, and 24- and 32-bit captures.
#include "media/video/frames/SorensonVideoEncoder.h"
#include "platform/ios/ElapsedMillis.h"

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

// The payload of a message as a vector.
std::vector<uint8_t> payloadOf(const MediaMessageBuffer& message)
{
    return std::vector<uint8_t>(message.payload(), message.payload() + message.dataSize());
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
        EXPECT_EQ(message->type(), 9);
        ASSERT_GE(message->dataSize(), 2u);
        EXPECT_EQ(message->payload()[0] & 0x0F, 2);
        if ((message->payload()[0] >> 4) == 1)
            keys.push_back(i);
    }
    EXPECT_EQ(keys, (std::vector<int> { 0, 15, 30 }));

    // A bandwidth of 1 byte a second: the data produced runs over it at
    // once, the frame is dropped and the next one is a key picture. The
    // rate is measured on the wall clock over the frames' gaps, which a
    // camera's frames always have: a fast machine encodes these within one
    // millisecond, a span of no time that measures no rate.
    settings.bandwidth = 1;
    settings.quality = 100;
    bool dropped = false;
    for (int i = 0; i < 6 && !dropped; ++i) {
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
        EXPECT_EQ(after->payload()[0], 0x12);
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
        EXPECT_GT(a->dataSize(), 1u);
        EXPECT_EQ(payloadOf(*a), payloadOf(*b)) << "picture " << i;
    }
}

// The bytes of a run of pictures (key, predicted and a size change) stay
// those the encoder has always given: the message's header says the video
// type, the elapsed milliseconds and the payload's size, and the payload (video byte, then the
// codec's bytes) hashes to the run's known value.
TEST(SorensonVideoEncoder, MessagesCarryTheKnownBytes)
{
    EncoderHolder holder;
    VideoEncoderSettings settings;
    settings.keyFrameInterval = 4;
    settings.bandwidth = 0;
    settings.quality = 70;
    uint64_t hash = 0xcbf29ce484222325ull;
    size_t total = 0;
    for (int i = 0; i < 10; ++i) {
        const int w = i < 6 ? 64 : 80, h = i < 6 ? 48 : 64;
        const auto pixels = picture(w, h, 4, i * 3);
        const uint32_t before = uint32_t(getElapsedMillis());
        auto message = holder.encoder->encodeFrame(record(settings, w, h, pixels, 4), nullptr);
        const uint32_t after = uint32_t(getElapsedMillis());
        ASSERT_TRUE(message) << "picture " << i;
        EXPECT_EQ(message->type(), 9);
        EXPECT_GE(message->timestamp(), before);
        EXPECT_LE(message->timestamp(), after);
        const std::vector<uint8_t> bytes = payloadOf(*message);
        ASSERT_GE(bytes.size(), 2u);
        for (uint8_t byte : bytes)
            hash = (hash ^ byte) * 0x100000001b3ull;
        total += bytes.size();
    }
    EXPECT_EQ(total, 1554u);
    EXPECT_EQ(hash, 0x56865a71c46c3884ull);
}
