// media/stream/decode/tests/StreamAudioDecoderTest.cpp: the PCM format
// byte, the stream audio decoder's sample counts and speech stretch, and
// what it gives out around a seek; its MP3 messages against libavcodec's
// decode of the same frames.
#include "media/sound/Mp3FrameHeader.h"
#include "media/stream/decode/AudioFormatFlags.h"
#include "media/stream/decode/SoundCodecDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// Takes SoundCodecDecoder through the order a stream needs: configure with a codec record and a
// format, push a MediaSample, then read PCM until none is left. An accepted push takes the sample
// over, while a refused one leaves it with the caller. audioSample builds the messages, readAll
// drains a decoder, and the MP3 messages are cut from frames LAME has encoded. The AAC decoder
// factory is shared by the whole process, so the test that sets it also clears it.
TEST(AudioFormatFlagsTest, FlagsAndFormatsOfTheByte)
{
    // The flags hold the rate step in bits 2 and 3, 16-bit samples in bit 1 and stereo in bit 0.
    // 11025 Hz in 8-bit stereo is step 1, so 4 + 0 + 1 = 5. Rates need not match exactly: 48000
    // shares the top step with 44100.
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
    // Formats here run from 0 to 15, while CodecRecord::audioCodec keeps the same number in the
    // high four bits (0x30 for 3). Counts are per channel: 400 bytes of PCM at 4 bytes a stereo
    // frame give 100. MP3 (2) and AAC (10) give -1 instead of a count.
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
    // A rising ramp, so an output sample taken out of turn shows as a fall. The stretch works in
    // place and needs room to grow: 160 * 11025 / 8000 = 220.5, cut to 220.
    for (int i = 0; i < 160; ++i)
        samples[size_t(i)] = int16_t(i * 100);
    EXPECT_EQ(SoundCodecDecoder::stretchSpeech(samples.data(), 160), 220);
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[219], 15900);
    for (int i = 1; i < 220; ++i)
        EXPECT_GE(samples[size_t(i)], samples[size_t(i - 1)]);
}

// The format byte comes first, then the payload with every byte set to fill; headerLength tells
// the two apart.
MediaSample* audioSample(uint8_t formatByte, size_t payload, int32_t time, uint8_t fill = 0)
{
    auto bytes = std::make_unique<uint8_t[]>(payload + 1);
    bytes[0] = formatByte;
    std::memset(bytes.get() + 1, fill, payload);
    MediaSample* sample = MediaSample::make(kSampleAudio, time, std::move(bytes), int32_t(payload + 1));
    sample->headerLength = 1;
    return sample;
}

// Returns bytes, not samples. firstTime is the media time of the first read that delivered, or -1
// if none did. Bytes are added before the result is tested, so a last read that delivers and
// returns false still counts. The limit of 100 turns ends the loop even if the decoder keeps
// delivering.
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
        // configure rewrites format to what will come out. The low bits of 0x52 name rate step 0,
        // yet the rate reads 11025 afterwards, as the 8 kHz speech is stretched: 256 * 11025 /
        // 8000 = 352.8, cut to 352.
        AudioFormatRecord format = audioFormatOf(c.formatByte);
        ASSERT_TRUE(decoder->configure(record, format)) << int(c.formatByte);
        EXPECT_EQ(format.rate, c.rate);
        EXPECT_EQ(format.channels, 1);
        EXPECT_EQ(format.sampleBits, 16);
        ASSERT_TRUE(decoder->push(audioSample(c.formatByte, c.payload, 300), false));
        // With the first message still unread this push is refused, so the sample stays with the
        // test, which pushes it again after the seek.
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
    // Room for half the message, 4 frames of 4 bytes. The second read takes the rest and the third
    // finds nothing.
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
        // Codec 0x30 was accepted above in the record's default mode, so in the second round the
        // refusal comes from the hardware mode. The AAC round relies on no factory being set.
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
    // Static because the factory makes the instance and the test keeps no pointer to it; the count
    // has to be zeroed before use.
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
    // Two header bytes, the format and the packet type: 0 is the sequence header, 1 a raw frame.
    // The other four stay zero, since make_unique clears the array.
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
    // The extra reference keeps the sample alive past the push, so refCount can show that the
    // decoder let go of its own. The push still returns true: a dropped frame counts as taken.
    early->addRef();
    EXPECT_TRUE(decoder->push(early, false));
    EXPECT_EQ(early->refCount(), 1);
    early->release();
    EXPECT_EQ(FakeAacDecoder::pushed, 0);
    // The fake would answer true, so this false comes from SoundCodecDecoder itself.
    EXPECT_FALSE(decoder->readAudio(request));
    EXPECT_TRUE(decoder->push(aac(0, 20), false));
    EXPECT_TRUE(decoder->push(aac(1, 40), false));
    EXPECT_EQ(FakeAacDecoder::pushed, 2);
    EXPECT_TRUE(decoder->readAudio(request));
    decoder->release();
    SoundCodecDecoder::setAacDecoderFactory(nullptr);
}

// A tone of hz as MP3 frames (no tag frame), one vector a frame.
std::vector<std::vector<uint8_t>> mp3Frames(int rate, int channels, int bitrate, double hz, int samples)
{
    std::vector<int16_t> pcm(size_t(samples) * size_t(channels));
    for (int i = 0; i < samples; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[size_t(i * channels + c)] = int16_t(12000 * std::sin(2 * std::numbers::pi * hz * i / rate));
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, bitrate);
    // Otherwise LAME puts an information frame first, which would count as a frame but carry none
    // of the tone.
    lame_set_bWriteVbrTag(lame, 0);
    lame_init_params(lame);
    std::vector<uint8_t> bytes(size_t(samples) * 2 + 16384);
    int n = channels == 2
        ? lame_encode_buffer_interleaved(lame, pcm.data(), samples, bytes.data(), int(bytes.size()))
        : lame_encode_buffer(lame, pcm.data(), pcm.data(), samples, bytes.data(), int(bytes.size()));
    n += lame_encode_flush(lame, bytes.data() + n, int(bytes.size()) - n);
    lame_close(lame);
    std::vector<std::vector<uint8_t>> frames;
    Mp3FrameHeader header;
    // Each header's length leads to the next frame. The walk ends where fewer than 4 bytes are
    // left or no valid header is found, and a last frame claiming more than remains is cut short.
    for (int at = 0; at + 4 <= n && parseMp3FrameHeader(bytes.data() + at, &header);) {
        const int length = std::min(header.lengthBytes(), n - at);
        frames.emplace_back(bytes.begin() + at, bytes.begin() + at + length);
        at += length;
    }
    return frames;
}

// libavcodec's MP3 decode of the frames, one packet each, as 16-bit
// interleaved samples.
std::vector<int16_t> libavcodecMp3(const std::vector<std::vector<uint8_t>>& frames)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MP3);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<int16_t> out;
    if (codec && context && avcodec_open2(context, codec, nullptr) == 0)
        for (const auto& bytes : frames) {
            // libavcodec may read past a packet's end, so zeroed padding follows the bytes while
            // packet->size keeps the real length. The packet does not own this memory, which has
            // to last only through the send.
            std::vector<uint8_t> padded(bytes);
            padded.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            packet->data = padded.data();
            packet->size = int(bytes.size());
            if (avcodec_send_packet(context, packet) != 0)
                continue;
            while (avcodec_receive_frame(context, frame) == 0) {
                const int channels = frame->ch_layout.nb_channels;
                const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame->format));
                for (int i = 0; i < frame->nb_samples; ++i)
                    for (int c = 0; c < channels; ++c) {
                        // Samples are taken as floats, so the decoder must give a float format.
                        // Planar data has one array per channel; packed data interleaves them in
                        // the first.
                        const auto* plane = reinterpret_cast<const float*>(frame->data[planar ? c : 0]);
                        const float v = planar ? plane[i] : plane[i * channels + c];
                        // The upper bound turns 1.0 into 32767; unclamped it would become 32768,
                        // one more than int16_t holds.
                        out.push_back(int16_t(std::lround(std::clamp(v, -1.0f, 32767.0f / 32768) * 32768)));
                    }
            }
        }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return out;
}

// A stream's MP3 comes a few frames a message, and its frames borrow bits
// from the frames before (the reservoir): each message's sound is the same
// as libavcodec's decode of the whole run, and each piece read carries the
// time of the frame it begins in.
TEST(SoundCodecDecoderTest, Mp3MessagesSoundAsTheWholeRunDecodedAndKeepTheirTimes)
{
    struct Case {
        uint8_t formatByte;
        int rate, channels, bitrate, framesPerMessage;
    } cases[] = {
        { 0x2A, 22050, 1, 32, 1 },
        { 0x2E, 44100, 1, 64, 1 },
        { 0x2F, 44100, 2, 128, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.formatByte));
        const auto frames = mp3Frames(c.rate, c.channels, c.bitrate, 440, c.rate * 2);
        ASSERT_GT(frames.size(), 20u);
        Mp3FrameHeader header;
        ASSERT_TRUE(parseMp3FrameHeader(frames[0].data(), &header));
        const int frameSamples = header.samplesPerFrame;
        const std::vector<int16_t> reference = libavcodecMp3(frames);
        // Both runs are compared by sample index, so each frame has to yield its full count here.
        ASSERT_EQ(reference.size(), frames.size() * size_t(frameSamples * c.channels));

        MediaDecoder* decoder = SoundCodecDecoder::create(nullptr);
        CodecRecord record;
        record.audioCodec = c.formatByte & 0xF0;
        AudioFormatRecord format = audioFormatOf(c.formatByte);
        ASSERT_TRUE(decoder->configure(record, format));
        EXPECT_EQ(format.rate, c.rate);
        EXPECT_EQ(format.channels, c.channels);
        std::vector<int16_t> heard;
        int32_t wrongTimes = 0;
        for (size_t first = 0; first < frames.size(); first += size_t(c.framesPerMessage)) {
            std::vector<uint8_t> payload;
            for (size_t f = first; f < std::min(frames.size(), first + size_t(c.framesPerMessage)); ++f)
                payload.insert(payload.end(), frames[f].begin(), frames[f].end());
            auto bytes = std::make_unique<uint8_t[]>(payload.size() + 1);
            bytes[0] = c.formatByte;
            std::memcpy(bytes.get() + 1, payload.data(), payload.size());
            // The start of the message's first frame: with three frames a message at 44100 Hz, the
            // second message gets 3 * 1152 * 1000 / 44100 = 78 ms.
            const auto time = int32_t(int64_t(first) * frameSamples * 1000 / c.rate);
            MediaSample* sample
                = MediaSample::make(kSampleAudio, time, std::move(bytes), int32_t(payload.size() + 1));
            sample->headerLength = 1;
            ASSERT_TRUE(decoder->push(sample, false));
            // Smaller than one decoded frame (1152 bytes even at 22050 Hz mono), so pieces also
            // begin inside frames. The loop drains the message because the next push would be
            // refused while sound is unread.
            uint8_t out[1000];
            for (int turn = 0; turn < 1000; ++turn) {
                AudioReadRequest request { out, sizeof out, 0, 0 };
                const bool more = decoder->readAudio(request);
                if (request.bytesDelivered > 0) {
                    // The piece's first sample, counted per channel. Its time must follow the
                    // position even within a frame: a piece starting at sample 500 at 44100 Hz
                    // belongs at 11 ms. The 2 ms of slack cover times cut to whole milliseconds.
                    const int64_t at = int64_t(heard.size()) / c.channels;
                    if (std::abs(request.mediaTime - at * 1000 / c.rate) > 2)
                        ++wrongTimes;
                    const auto* samples = reinterpret_cast<const int16_t*>(out);
                    heard.insert(heard.end(), samples, samples + request.bytesDelivered / 2);
                }
                if (!more || request.bytesDelivered == 0)
                    break;
            }
        }
        decoder->release();
        EXPECT_EQ(wrongTimes, 0);
        // All but the last frame, which waits for a next message.
        ASSERT_GE(heard.size(), reference.size() - size_t(frameSamples * c.channels));
        // The loop below indexes reference by heard's length, so heard must not be longer.
        ASSERT_LE(heard.size(), reference.size());
        // Over 40 dB means the error energy is below a ten-thousandth of the tone's. Nothing
        // aligns the two runs, so sound one sample late at 44100 Hz would reach only about 24 dB
        // and fail. The floor of 1.0 avoids dividing by zero on an exact match.
        double signal = 0, noise = 0;
        for (size_t i = 0; i < heard.size(); ++i) {
            signal += double(reference[i]) * reference[i];
            noise += (double(heard[i]) - reference[i]) * (double(heard[i]) - reference[i]);
        }
        EXPECT_GT(10 * std::log10(signal / std::max(noise, 1.0)), 40.0);
    }
}

} // namespace
