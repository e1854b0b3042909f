// media/stream/decode/tests/StreamAudioDecoderTest.cpp: the PCM format
// byte, the stream audio decoder's sample counts and speech stretch, and
// what it gives out around a seek.
#include "media/stream/decode/AudioFormatFlags.h"
#include "media/stream/decode/SoundCodecDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(AudioFormatFlagsTest, FlagsAndFormatsOfTheByte)
{
    struct Case {
        int32_t rate, bytes, channels;
        uint8_t flags;
    } cases[] = {
        { 44100, 2, 2, 15 },
        { 5513, 1, 1, 0 },
        { 5512, 2, 1, 2 },
        { 48000, 2, 1, 14 },
        { 11025, 1, 2, 5 },
        { 22050, 2, 2, 11 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(audioFlagsFor(c.rate, c.bytes, c.channels), c.flags) << c.rate;
    const AudioFormatRecord format = audioFormatOf(11);
    EXPECT_EQ(format.rate, 22050);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(bytesPerSampleOf(format), 2u);
    EXPECT_EQ(byteRateOf(format), 88200u);
}

TEST(SoundCodecDecoderTest, SamplesPerMessageAndTheSpeechStretch)
{
    AudioFormatRecord stereo16 = audioFormatOf(0x0F);
    struct Case {
        int32_t format, payload, samples;
    } cases[] = {
        { 6, 64, 256 },
        { 5, 64, 256 },
        { 7, 160, 640 },
        { 8, 80, 640 },
        { 11, 42, 2560 },
        { 0, 400, 100 },
        { 1, 500, 2048 },
        { 2, 417, -1 },
        { 10, 300, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundCodecDecoder::samplesPerMessage(c.format, c.payload, stereo16), c.samples) << c.format;

    // 160 samples at 8 kHz become 220 at 11025 Hz; the ends stay put.
    std::vector<int16_t> samples(400, 0);
    for (int i = 0; i < 160; ++i)
        samples[size_t(i)] = int16_t(i * 100);
    EXPECT_EQ(SoundCodecDecoder::stretchSpeech(samples.data(), 160), 220);
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[219], 15900);
    for (int i = 1; i < 220; ++i)
        EXPECT_GE(samples[size_t(i)], samples[size_t(i - 1)]);
}

MediaSample* audioSample(uint8_t formatByte, size_t payload, int32_t time, uint8_t fill = 0)
{
    auto bytes = std::make_unique<uint8_t[]>(payload + 1);
    bytes[0] = formatByte;
    std::memset(bytes.get() + 1, fill, payload);
    MediaSample* sample = MediaSample::make(kSampleAudio, time, std::move(bytes), int32_t(payload + 1));
    sample->headerLength = 1;
    return sample;
}

int32_t readAll(MediaDecoder* decoder, int32_t& firstTime)
{
    uint8_t out[1024];
    int32_t total = 0;
    firstTime = -1;
    for (int turn = 0; turn < 100; ++turn) {
        AudioReadRequest request { out, sizeof out, 0, 0 };
        bool got = decoder->readAudio(request);
        if (request.bytesDelivered > 0 && firstTime < 0)
            firstTime = request.mediaTime;
        total += request.bytesDelivered;
        if (!got || request.bytesDelivered == 0)
            break;
    }
    return total;
}

TEST(SoundCodecDecoderTest, SpeechMessagesComeOutStretchedAtTheirOutputRate)
{
    struct Case {
        uint8_t formatByte;
        size_t payload;
        int32_t rate;
        int32_t frames;
    } cases[] = {
        // Nellymoser 8 kHz: 64 bytes, 256 samples, stretched to 352.
        { 0x52, 64, 11025, 352 },
        // Nellymoser at the header's rate: not stretched.
        { 0x66, 64, 11025, 256 },
    };
    for (const Case& c : cases) {
        MediaDecoder* decoder = SoundCodecDecoder::create(nullptr);
        CodecRecord record;
        record.audioCodec = c.formatByte & 0xF0;
        AudioFormatRecord format = audioFormatOf(c.formatByte);
        ASSERT_TRUE(decoder->configure(record, format)) << int(c.formatByte);
        EXPECT_EQ(format.rate, c.rate);
        EXPECT_EQ(format.channels, 1);
        EXPECT_EQ(format.sampleBits, 16);
        ASSERT_TRUE(decoder->push(audioSample(c.formatByte, c.payload, 300), false));
        MediaSample* next = audioSample(c.formatByte, c.payload, 340);
        EXPECT_FALSE(decoder->push(next, false));
        int32_t time = 0;
        EXPECT_EQ(readAll(decoder, time), c.frames * 2) << int(c.formatByte);
        EXPECT_EQ(time, 300);
        // After a seek nothing comes until the next push.
        decoder->seek(0);
        AudioReadRequest request { nullptr, 0, 0, 0 };
        uint8_t out[64];
        request.destination = out;
        request.bytesWanted = sizeof out;
        EXPECT_FALSE(decoder->readAudio(request));
        ASSERT_TRUE(decoder->push(next, false));
        EXPECT_EQ(readAll(decoder, time), c.frames * 2);
        decoder->release();
    }
}

TEST(SoundCodecDecoderTest, PcmStraightThroughAndFormatsWithoutDecoder)
{
    MediaDecoder* decoder = SoundCodecDecoder::create(nullptr);
    CodecRecord record;
    record.audioCodec = 0x30;
    AudioFormatRecord format = audioFormatOf(0x3F);
    ASSERT_TRUE(decoder->configure(record, format));
    // 8 stereo frames, then the time of the fifth at 44.1 kHz.
    ASSERT_TRUE(decoder->push(audioSample(0x3F, 32, 1000, 0x11), false));
    uint8_t out[16];
    AudioReadRequest request { out, sizeof out, 0, 0 };
    ASSERT_TRUE(decoder->readAudio(request));
    EXPECT_EQ(request.bytesDelivered, 16);
    EXPECT_EQ(request.mediaTime, 1000);
    EXPECT_EQ(out[0], 0x11);
    ASSERT_TRUE(decoder->readAudio(request));
    EXPECT_EQ(request.bytesDelivered, 16);
    EXPECT_FALSE(decoder->readAudio(request));
    decoder->release();

    // No sound decoder for AAC here, nor in a hardware mode.
    for (auto [codec, mode] : { std::pair { kFormatAac, int32_t(kModeSoftware) }, { 0x30, kModeHardware } }) {
        MediaDecoder* none = SoundCodecDecoder::create(nullptr);
        record.audioCodec = codec;
        record.decodingMode = mode;
        EXPECT_FALSE(none->configure(record, format)) << codec;
        none->release();
    }
}

// The platform's AAC decoder: counts what reaches it.
class FakeAacDecoder final : public MediaDecoder {
public:
    static inline int pushed = 0;
    bool configure(CodecRecord& codecs, AudioFormatRecord&) override
    {
        return codecs.audioCodec == kFormatAac;
    }
    bool push(MediaSample* sample, bool) override
    {
        ++pushed;
        sample->release();
        return true;
    }
    bool readAudio(AudioReadRequest& request) override
    {
        request.bytesDelivered = 4;
        return true;
    }
};

TEST(SoundCodecDecoderTest, AacRawFramesBeforeTheSequenceHeaderAreDropped)
{
    SoundCodecDecoder::setAacDecoderFactory([]() -> MediaDecoder* { return new FakeAacDecoder; });
    FakeAacDecoder::pushed = 0;
    MediaDecoder* decoder = SoundCodecDecoder::create(nullptr);
    CodecRecord record;
    record.audioCodec = kFormatAac;
    AudioFormatRecord format = audioFormatOf(0xAF);
    ASSERT_TRUE(decoder->configure(record, format));
    EXPECT_EQ(format.rate, 44100);
    EXPECT_EQ(format.channels, 2);
    auto aac = [](uint8_t packetType, int32_t time) {
        auto bytes = std::make_unique<uint8_t[]>(6);
        bytes[0] = 0xAF;
        bytes[1] = packetType;
        MediaSample* sample = MediaSample::make(kSampleAudio, time, std::move(bytes), 6);
        sample->headerLength = 2;
        return sample;
    };
    uint8_t out[64];
    AudioReadRequest request { out, sizeof out, 0, 0 };
    MediaSample* early = aac(1, 0);
    early->addRef();
    EXPECT_TRUE(decoder->push(early, false));
    EXPECT_EQ(early->refCount(), 1);
    early->release();
    EXPECT_EQ(FakeAacDecoder::pushed, 0);
    EXPECT_FALSE(decoder->readAudio(request));
    EXPECT_TRUE(decoder->push(aac(0, 20), false));
    EXPECT_TRUE(decoder->push(aac(1, 40), false));
    EXPECT_EQ(FakeAacDecoder::pushed, 2);
    EXPECT_TRUE(decoder->readAudio(request));
    decoder->release();
    SoundCodecDecoder::setAacDecoderFactory(nullptr);
}

} // namespace
