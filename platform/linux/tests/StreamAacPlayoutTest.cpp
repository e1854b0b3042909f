// A stream's AAC through the stream audio player with the program's hooks:
// the platform's decoder comes from the player's decoder hook, is prepared
// with the sequence header the stream keeps (the stream is told), and
// what it queues is libavcodec's own decode of the same packets, at the
// format's rate. Without a header nothing sounds; a mixer channel of AAC
// has no decoder.
#include "media/sound/SoundFormat.h"
#include "media/sound/SoundMixHooks.h"
#include "media/sound/StreamAudioPlayer.h"
#include "platform/linux/HostHooks.h"
#include "platform/linux/decoder/AacSoundDecoder.h"
#include "platform/linux/tests/ProgramMedia.h"
#include "platform/linux/tests/ProgramSound.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using linuxhost::programmedia::Bytes;
using linuxhost::programmedia::Tag;
using linuxhost::programmedia::tagsOf;

constexpr double kToneHz = 1000;

// An output that takes each node's samples as they come and hands the
// node straight back as played.
class TakingOutput final : public StreamAudioOutput {
public:
    explicit TakingOutput(StreamAudioPlayer& player)
        : m_player(player)
    {
    }
    bool open() override { return true; }
    void stop() override { }
    void close() override { }
    void pause() override { }
    void resume() override { }
    bool isPaused() const override { return false; }
    void enqueue(AudioBufferNode* node) override
    {
        const auto* samples = reinterpret_cast<const int16_t*>(node->data.get());
        taken.insert(taken.end(), samples, samples + node->bytes / 2);
        m_player.bufferPlayed(node);
    }
    static inline std::vector<int16_t> taken;

private:
    StreamAudioPlayer& m_player;
};

// A stream that keeps its sequence header.
class KeptHeader final : public StreamAudioFeed {
public:
    const std::vector<uint8_t>* aacConfiguration() const override
    {
        return header.empty() ? nullptr : &header;
    }
    void aacConfigurationApplied() override { ++applied; }
    std::vector<uint8_t> header;
    int applied = 0;
};

// libavcodec's interleaved 16-bit decode of the raw frames.
std::vector<int16_t> referenceDecode(const Bytes& config, const std::vector<Bytes>& frames)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->extradata = static_cast<uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(context->extradata, config.data(), config.size());
    context->extradata_size = int(config.size());
    std::vector<int16_t> out;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (avcodec_open2(context, codec, nullptr) == 0)
        for (const Bytes& bytes : frames) {
            Bytes padded = bytes;
            padded.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            packet->data = padded.data();
            packet->size = int(bytes.size());
            if (avcodec_send_packet(context, packet) != 0)
                continue;
            while (avcodec_receive_frame(context, frame) == 0) {
                const int channels = frame->ch_layout.nb_channels;
                for (int i = 0; i < frame->nb_samples; ++i)
                    for (int c = 0; c < channels; ++c) {
                        const float v = reinterpret_cast<const float*>(frame->extended_data[c])[i];
                        out.push_back(int16_t(std::lrintf(std::clamp(v * 32768.0f, -32768.0f, 32767.0f))));
                    }
            }
        }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return out;
}

class StreamAacPlayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installHostHooks();
        setStreamOutputFactory([](StreamAudioPlayer& player) -> std::unique_ptr<StreamAudioOutput> {
            return std::make_unique<TakingOutput>(player);
        });
        TakingOutput::taken.clear();
        dir = std::filesystem::temp_directory_path() / ("vh-stream-aac-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        setStreamOutputFactory(nullptr);
        std::filesystem::remove_all(dir);
    }
    // The AAC tags of a second of stereo tone at rate.
    std::vector<Tag> aacTags(int rate)
    {
        const std::string path = (dir / ("tone-" + std::to_string(rate) + ".flv")).string();
        const std::string make = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=1000:sample_rate="
            + std::to_string(rate) + " -t 1 -ac 2 -c:a aac -b:a 128k " + path;
        if (std::system(make.c_str()) != 0)
            return {};
        return tagsOf(path);
    }

    std::filesystem::path dir;
};

StreamAudioMessage messageOf(const Tag& tag)
{
    StreamAudioMessage message;
    message.timestamp = int32_t(tag.time);
    message.payload = tag.body;
    return message;
}

TEST_F(StreamAacPlayoutTest, TheHooksDecoderTakesTheKeptHeaderAndQueuesLibavcodecsSound)
{
    const SoundMixHooks& hooks = soundMixHooks();
    ASSERT_NE(hooks.createDecoder, nullptr);
    EXPECT_NE(dynamic_cast<AacSoundDecoder*>(hooks.createDecoder(nullptr, soundformat::kCodecAac << 4).get()),
        nullptr);
    EXPECT_EQ(hooks.createDecoder(nullptr, soundformat::kCodecMp3 << 4), nullptr)
        << "MP3 is the player's own";

    for (int rate : { 44100, 48000 }) {
        SCOPED_TRACE(rate);
        TakingOutput::taken.clear();
        const std::vector<Tag> tags = aacTags(rate);
        ASSERT_GT(tags.size(), 20u);
        ASSERT_EQ(tags[0].body.size() > 2 && tags[0].body[1] == 0, true) << "a sequence header first";
        KeptHeader stream;
        stream.header = tags[0].body;
        std::vector<Bytes> frames;
        {
            // The header went by before this player was made: only the
            // stream still has it.
            StreamAudioPlayer player(nullptr, &stream);
            for (size_t i = 1; i < tags.size(); ++i) {
                frames.emplace_back(tags[i].body.begin() + 2, tags[i].body.end());
                player.playMessage(messageOf(tags[i]));
            }
        }
        EXPECT_EQ(stream.applied, 1);
        const Bytes config(tags[0].body.begin() + 2, tags[0].body.end());
        const std::vector<int16_t> reference = referenceDecode(config, frames);
        ASSERT_GT(reference.size(), size_t(rate));
        const std::vector<int16_t>& taken = TakingOutput::taken;
        if (rate == 44100) {
            // At the format's own rate: libavcodec's samples, one for one.
            ASSERT_EQ(taken.size(), reference.size());
            int most = 0;
            for (size_t i = 0; i < taken.size(); ++i)
                most = std::max(most, std::abs(taken[i] - reference[i]));
            EXPECT_LE(most, 1);
        } else {
            // Resampled to 44.1 kHz: as many samples as the second lasts,
            // the tone as strong.
            EXPECT_NEAR(double(taken.size()), double(reference.size()) * 44100 / 48000, 2 * 2048);
        }
        // The tone sounds in the left channel at the output's rate.
        std::vector<int16_t> left;
        for (size_t i = 0; i < taken.size(); i += 2)
            left.push_back(taken[i]);
        EXPECT_GT(toneLevel(left, kToneHz, 300, 600), 0.05);
    }
}

TEST_F(StreamAacPlayoutTest, FramesBeforeAnyHeaderStaySilentUntilOneArrives)
{
    const std::vector<Tag> tags = aacTags(44100);
    ASSERT_GT(tags.size(), 20u);
    KeptHeader none;
    StreamAudioPlayer player(nullptr, &none);
    for (size_t i = 1; i < 10; ++i)
        player.playMessage(messageOf(tags[i]));
    EXPECT_TRUE(TakingOutput::taken.empty()) << "no configuration, no sound";
    EXPECT_EQ(none.applied, 0);
    // A header in the stream itself configures the decoder it reaches.
    player.playMessage(messageOf(tags[0]));
    for (size_t i = 10; i < 20; ++i)
        player.playMessage(messageOf(tags[i]));
    EXPECT_GE(TakingOutput::taken.size(), size_t(9 * 1024 * 2));
}

} // namespace
