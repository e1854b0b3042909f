// media/stream/decode/tests/StreamSoundOutputTest.cpp: the play buffer's
// sound output on the process's mixer (a silent one the test pumps): the
// channel pulls the stream's PCM in the format given, takes the stream's
// sound transform and owner, gets its time scaling while catching up, and
// once stopped never reads the stream again.
#include "media/sound/CSoundChannel.h"
#include "media/sound/SilentSoundMix.h"
#include "media/stream/decode/NetStreamBuffer.h"
#include "media/stream/decode/StreamAudioDecoder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace streamsoundoutput {
namespace {

// Frames of one constant 16-bit sample; counts what it was asked.
class ConstantStream final : public StreamAudioSource {
public:
    int32_t readAudioForChannel(uint8_t* buffer, int32_t frames) override
    {
        ++reads;
        framesGiven += frames;
        for (int32_t i = 0; i < frames * channels; ++i)
            std::memcpy(buffer + 2 * i, &sample, 2);
        return frames;
    }
    int16_t sample = 1000;
    int32_t channels = 1;
    int reads = 0;
    int64_t framesGiven = 0;
};

SilentSoundMix& mix()
{
    return static_cast<SilentSoundMix&>(processSoundMix());
}

TEST(StreamSoundOutputTest, TheChannelPullsTheStreamUntilStopped)
{
    const struct {
        int32_t rate;
        uint8_t channels;
        uint8_t format;
    } cases[] = { { 44100, 2, 15 }, { 22050, 1, 10 }, { 11025, 1, 6 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        NetStreamBuffer buffer;
        ConstantStream stream;
        stream.channels = c.channels;
        AudioFormatRecord format;
        format.rate = c.rate;
        format.channels = c.channels;
        format.sampleBits = 16;
        ASSERT_TRUE(buffer.startAudioOutput(nullptr, nullptr, &stream, format, 16));
        CSoundChannel* channel = buffer.soundChannel();
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(buffer.audioFormat(), c.format);
        EXPECT_TRUE(channel->isStreamed());
        EXPECT_EQ(mix().streamChannelCount(), 1);
        mix().pump(4);
        EXPECT_GT(stream.reads, 0);
        EXPECT_GT(stream.framesGiven, 0);
        // A new output replaces the old one: still one channel.
        ASSERT_TRUE(buffer.startAudioOutput(nullptr, nullptr, &stream, format, 16));
        EXPECT_EQ(mix().streamChannelCount(), 1);
        buffer.stopAudioOutput();
        EXPECT_EQ(buffer.soundChannel(), nullptr);
        EXPECT_EQ(mix().streamChannelCount(), 0);
        const int reads = stream.reads;
        mix().pump(4);
        EXPECT_EQ(stream.reads, reads);
    }
}

TEST(StreamSoundOutputTest, CatchingUpGivesTheChannelItsTimeScaling)
{
    NetStreamBuffer buffer;
    ConstantStream stream;
    AudioFormatRecord format;
    format.rate = 44100;
    format.channels = 1;
    format.sampleBits = 16;
    // No channel: nothing to scale, and no format means no output.
    buffer.enableTimeScaling(16);
    EXPECT_FALSE(buffer.startAudioOutput(nullptr, nullptr, &stream, AudioFormatRecord {}, 16));
    ASSERT_TRUE(buffer.startAudioOutput(nullptr, nullptr, &stream, format, 16));
    CSoundChannel* channel = buffer.soundChannel();
    EXPECT_EQ(channel->timeScaler, nullptr);
    buffer.enableTimeScaling(32);
    EXPECT_NE(channel->timeScaler, nullptr);
    EXPECT_EQ(channel->catchUpDivisor, 32);
    mix().pump(4);
    EXPECT_GT(stream.framesGiven, 0);
    buffer.enableTimeScaling(0);
    EXPECT_EQ(channel->catchUpDivisor, 0);
    buffer.stopAudioOutput();
}

TEST(StreamSoundOutputTest, TheChannelTakesTheStreamsTransformOwnerAndReset)
{
    AudioFormatRecord format;
    format.rate = 44100;
    format.channels = 1;
    format.sampleBits = 16;
    for (int half = 0; half < 2; ++half) {
        NetStreamBuffer buffer;
        ConstantStream stream;
        const SoundXform xform { half ? 50 : 100, 100, 0, 0, 100 };
        const int movie = 0, clip = 0;
        StreamOutputSetup setup;
        setup.transform = &xform;
        setup.soundOwner = &movie;
        setup.scriptOwned = true;
        ASSERT_TRUE(buffer.startAudioOutput(nullptr, nullptr, &stream, format, 16, setup));
        CSoundChannel* channel = buffer.soundChannel();
        ASSERT_TRUE(channel && channel->transform);
        EXPECT_EQ(*channel->transform, xform);
        EXPECT_EQ(channel->sound->owner, &movie);
        EXPECT_TRUE(mix().streamedAudio());
        EXPECT_EQ(channel->client, &buffer);
        // An underrun counted before the mixer restarts the channel's
        // decoder is forgotten.
        ASSERT_EQ(channel->onReset, &NetStreamBuffer::onChannelReset);
        channel->starved = 2;
        channel->onReset(*channel);
        EXPECT_EQ(channel->starved, 0);
        buffer.setSoundOwner(&clip);
        EXPECT_EQ(channel->sound->owner, &clip);
        buffer.stopAudioOutput();
    }
}

} // namespace
} // namespace streamsoundoutput
