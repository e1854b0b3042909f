// media/sound/tests/UnheardMp3Test.cpp: an MP3 sound passed over unheard
// (not decoded while its volume is 0) comes back the same bytes as one
// decoded all along, at every bitrate, rate and layout, across its loops,
// and keeps the same position throughout; a decoder started again decodes
// as a new one.
#include "media/sound/Mp3Decoder.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/tests/SoundMixTestDevice.h"

#include <gtest/gtest.h>
#include <lame/lame.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace soundformat;

struct Track {
    const char* name;
    int rate;
    int channels;
    int kbps; // 0: variable
    int rateIndex;
};

// A tone under bursts of noise, so that the encoder lends the quiet frames'
// bytes to the loud ones through the bit reservoir.
std::vector<uint8_t> encodeTrack(const Track& t, int frames, int* delay)
{
    std::mt19937 noise(7);
    std::vector<int16_t> pcm(size_t(frames) * t.channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < t.channels; ++c) {
            const double burst = (i / (t.rate / 7)) % 2 ? 0.6 : 0.05;
            const double tone = 8000 * std::sin(2 * M_PI * (440 + 100 * c) * i / t.rate);
            pcm[size_t(i) * t.channels + c] = int16_t(tone + burst * 12 * (int(noise() % 2001) - 1000));
        }
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, t.rate);
    lame_set_out_samplerate(lame, t.rate);
    lame_set_num_channels(lame, t.channels);
    lame_set_mode(lame, t.channels == 1 ? MONO : JOINT_STEREO);
    if (t.kbps)
        lame_set_brate(lame, t.kbps);
    else
        lame_set_VBR(lame, vbr_default);
    lame_set_bWriteVbrTag(lame, 0);
    lame_init_params(lame);
    std::vector<uint8_t> out(size_t(frames) * 2 + 16384);
    int n = t.channels == 2
        ? lame_encode_buffer_interleaved(lame, pcm.data(), frames, out.data(), int(out.size()))
        : lame_encode_buffer(lame, pcm.data(), pcm.data(), frames, out.data(), int(out.size()));
    n += lame_encode_flush(lame, out.data() + n, int(out.size()) - n);
    *delay = lame_get_encoder_delay(lame) + 529;
    lame_close(lame);
    out.resize(size_t(std::max(n, 0)));
    return out;
}

struct Mp3Sound {
    std::vector<uint8_t> bytes;
    SoundDefinition definition;

    Mp3Sound(const Track& t, double seconds, int32_t extraSamples = 0)
    {
        const int frames = int(t.rate * seconds);
        int delay = 0;
        bytes = encodeTrack(t, frames, &delay);
        definition.format
            = (kCodecMp3 << 4) | uint32_t(t.rateIndex << 2) | kSixteenBit | (t.channels == 2 ? kStereo : 0);
        definition.setData(bytes.data(), int32_t(bytes.size()));
        definition.seekSamples = delay;
        definition.sampleCount = frames + extraSamples;
    }
};

// The decoder a channel plays through, counting what it passed; with
// passing refused it is the decoder as it was, decoding every sample.
class WatchedDecoder final : public SoundDecoder {
public:
    explicit WatchedDecoder(bool passes)
        : m_passes(passes)
    {
    }
    void start(SoundDefinition* definition, bool restart, bool recount) override
    {
        m_inner.start(definition, restart, recount);
    }
    void shortDecodeNotice(SoundDefinition* definition) override { m_inner.shortDecodeNotice(definition); }
    int32_t decode(uint8_t* destination, int32_t count) override
    {
        return m_inner.decode(destination, count);
    }
    int state() const override { return m_inner.state(); }
    int32_t pass(int32_t count) override
    {
        const int32_t passed = m_passes ? m_inner.pass(count) : -1;
        m_passed += std::max(passed, 0);
        return passed;
    }
    int64_t passed() const { return m_passed; }

private:
    Mp3Decoder m_inner;
    bool m_passes;
    int64_t m_passed = 0;
};

const Track kTracks[] = {
    { "44k mono 128", 44100, 1, 128, 3 },
    { "44k stereo 128", 44100, 2, 128, 3 },
    { "44k mono 32, a deep reservoir", 44100, 1, 32, 3 },
    { "44k stereo variable", 44100, 2, 0, 3 },
    { "44k stereo 320", 44100, 2, 320, 3 },
    { "22k mono 24 (half rate)", 22050, 1, 24, 2 },
    { "11k stereo 16 (quarter rate)", 11025, 2, 16, 1 },
    { "48k declared 44k (converted)", 48000, 2, 128, 3 },
};

// Decoding and passing in turn against decoding only: every decoded stretch
// is the same bytes and every count the same, whether a pass is a sample, a
// frame, many frames, within the first frames or up to and past the end.
TEST(UnheardMp3, PassedSamplesLeaveTheDecodeWhereDecodingThemWould)
{
    for (const Track& t : kTracks) {
        SCOPED_TRACE(t.name);
        Mp3Sound sound(t, 1.0);
        const int width = t.channels;
        Mp3Decoder reference;
        Mp3Decoder decoder;
        reference.start(&sound.definition, true, false);
        decoder.start(&sound.definition, true, false);
        EXPECT_EQ(decoder.pass(1000), -1) << "nothing is known of the frames yet";
        // The first whole decode shows the frames clean.
        std::vector<int16_t> scratch(size_t(1) << 20);
        reference.decode(reinterpret_cast<uint8_t*>(scratch.data()), 1 << 18);
        decoder.decode(reinterpret_cast<uint8_t*>(scratch.data()), 1 << 18);
        reference.start(&sound.definition, true, false);
        decoder.start(&sound.definition, true, false);
        const bool converted = t.rate != rateHz(sound.definition.format);
        const std::array<int32_t, 2> steps[] = { { 1, 700 }, { 0, 300 }, { 1, 1 }, { 0, 1 }, { 1, 1152 },
            { 0, 2000 }, { 1, 5000 }, { 0, 1 }, { 1, 2 }, { 1, 3 }, { 1, 4096 }, { 0, 3000 }, { 1, 576 },
            { 0, 577 }, { 1, 1 << 18 }, { 0, 100 } };
        // Then, after the loop's restart, short decodes all along the track,
        // each re-priming at a new frame and a new place in it.
        std::vector<std::array<int32_t, 2>> schedule(std::begin(steps), std::end(steps));
        schedule.push_back({ 0, 0 });
        for (int i = 0; i < 60; ++i) {
            schedule.push_back({ 1, 449 + 31 * (i % 5) });
            schedule.push_back({ 0, 64 });
        }
        for (const auto& [passing, count] : schedule) {
            if (count == 0) {
                reference.start(&sound.definition, true, false);
                decoder.start(&sound.definition, true, false);
                continue;
            }
            std::vector<int16_t> want(size_t(count) * width);
            const int32_t wanted = reference.decode(reinterpret_cast<uint8_t*>(want.data()), count);
            if (passing) {
                const int32_t passed = decoder.pass(count);
                if (converted) {
                    ASSERT_EQ(passed, -1) << "a converted rate is decoded";
                    decoder.decode(reinterpret_cast<uint8_t*>(scratch.data()), count);
                } else {
                    ASSERT_EQ(passed, wanted) << "pass " << count;
                }
                continue;
            }
            std::vector<int16_t> got(size_t(count) * width);
            ASSERT_EQ(decoder.decode(reinterpret_cast<uint8_t*>(got.data()), count), wanted);
            ASSERT_EQ(got, want) << "after passing, decode " << count;
        }
    }
}

// The mixer with a music track whose volume goes from heard to 0 and back,
// the track's channel passing its silent buffers, against the same with
// passing refused: the same buffers byte for byte, the same position every
// buffer, stretches of 1, 3 and many buffers, across the loop's end, before
// and after the first loop shows the frames clean, through a timeline sound
// and a script sound, and with a damaged frame after which nothing passes.
TEST(UnheardMp3, AMutedTrackComesBackInStepWithOneDecodedThroughout)
{
    struct Case {
        Track track;
        bool script;
        int32_t extraSamples; // beyond the data's own: the loop starts when it runs out
        bool damaged;
    };
    const Case cases[] = {
        { kTracks[0], true, 0, false },
        { kTracks[1], false, 0, false },
        { kTracks[2], true, 4000, false },
        { kTracks[3], true, 0, false },
        { kTracks[1], true, 0, true },
        { kTracks[7], true, 0, false },
    };
    // Buffers at volume 0 (1) or heard (0), 1,024 frames each; the track
    // loops every 10-11 buffers.
    std::vector<int> silent;
    for (int run : { -2, 3, -1, 12, -2, 1, -1, 3, -3, 1, -2, 40, -4, 7, -1, 11, -2 })
        silent.insert(silent.end(), size_t(std::abs(run)), run > 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.track.name) + (c.script ? ", script" : ", timeline")
            + (c.damaged ? ", damaged" : ""));
        Mp3Sound sound(c.track, 0.25, c.extraSamples);
        if (c.damaged) {
            sound.bytes[sound.bytes.size() / 2] ^= 0x5A;
            sound.bytes[sound.bytes.size() / 2 + 40] ^= 0xA5;
        }
        struct Run {
            TestMix mix;
            CSoundChannel* channel = nullptr;
            WatchedDecoder* decoder = nullptr;
            int object = 0;
        };
        Run runs[2];
        for (int r = 0; r < 2; ++r) {
            Run& run = runs[r];
            run.channel = new CSoundChannel(reinterpret_cast<CorePlayer*>(1));
            run.channel->sound = &sound.definition;
            run.channel->loops = 1000;
            run.channel->transform = std::make_unique<SoundXform>();
            if (c.script)
                run.channel->channelObject = &run.object;
            auto watched = std::make_unique<WatchedDecoder>(r == 1);
            run.decoder = watched.get();
            run.channel->decoder = std::move(watched);
            ASSERT_TRUE(run.mix.addChannel(run.channel, 10));
            run.channel->release();
        }
        for (size_t b = 0; b < silent.size(); ++b) {
            for (Run& run : runs)
                run.channel->transform->volume = silent[b] ? 0 : 100;
            const std::vector<int16_t> decoded = runs[0].mix.mixNext();
            const std::vector<int16_t> passed = runs[1].mix.mixNext();
            ASSERT_EQ(passed, decoded) << "buffer " << b;
            ASSERT_EQ(runs[1].channel->position, runs[0].channel->position) << "buffer " << b;
            ASSERT_EQ(runs[1].channel->playedSamples, runs[0].channel->playedSamples) << "buffer " << b;
            if (!silent[b] && b > 0 && !silent[b - 1]) {
                ASSERT_NE(decoded, std::vector<int16_t>(decoded.size())) << "heard, buffer " << b;
            }
        }
        if (c.track.rate == 44100)
            EXPECT_GT(runs[1].decoder->passed(), c.damaged ? 0 : 40 * 1024) << "silent buffers were passed";
        else
            EXPECT_EQ(runs[1].decoder->passed(), 0) << "a converted rate is decoded";
    }
}

// A decoder started again (as a loop restarts it) decodes the same bytes as a
// new one, whatever it did before: decoded the whole track or a few samples,
// walked headers far ahead, passed over samples, or met a damaged frame; with
// the encoder's delay skipped, and played (whose first samples show what a
// fresh state holds).
TEST(UnheardMp3, ARestartedDecoderDecodesAsANewOne)
{
    enum Before { kWhole, kFew, kFarSkip, kPassed, kDamagedWhole };
    const Before befores[] = { kWhole, kFew, kFarSkip, kPassed, kDamagedWhole };
    std::vector<int16_t> scratch(size_t(1) << 20);
    auto* into = reinterpret_cast<uint8_t*>(scratch.data());
    for (const Track& t : kTracks)
        for (bool delayPlayed : { false, true }) {
            Mp3Sound sound(t, 0.5);
            Mp3Sound damaged(t, 0.5);
            damaged.bytes[damaged.bytes.size() / 2] ^= 0x5A;
            damaged.bytes[damaged.bytes.size() / 2 + 40] ^= 0xA5;
            if (delayPlayed)
                sound.definition.seekSamples = damaged.definition.seekSamples = 0;
            for (Before before : befores) {
                SCOPED_TRACE(std::string(t.name) + (delayPlayed ? ", the delay played" : "")
                    + ", before the restart " + std::to_string(int(before)));
                SoundDefinition* definition
                    = before == kDamagedWhole ? &damaged.definition : &sound.definition;
                Mp3Decoder decoder;
                decoder.start(definition, true, false);
                switch (before) {
                case kWhole:
                case kDamagedWhole:
                    decoder.decode(into, 1 << 18);
                    break;
                case kFew:
                    decoder.decode(into, 700);
                    break;
                case kFarSkip:
                    decoder.decode(nullptr, 15000);
                    decoder.decode(into, 300);
                    break;
                case kPassed:
                    decoder.decode(into, 1 << 18);
                    decoder.start(definition, true, false);
                    decoder.decode(into, 500);
                    decoder.pass(3000);
                    break;
                }
                decoder.start(definition, true, false);
                Mp3Decoder fresh;
                fresh.start(definition, true, false);
                for (int32_t step = 0;; ++step) {
                    const int32_t count = 400 + 97 * (step % 7);
                    std::vector<int16_t> want(size_t(count) * t.channels);
                    std::vector<int16_t> got(size_t(count) * t.channels);
                    const int32_t wanted = fresh.decode(reinterpret_cast<uint8_t*>(want.data()), count);
                    ASSERT_EQ(decoder.decode(reinterpret_cast<uint8_t*>(got.data()), count), wanted)
                        << "step " << step;
                    ASSERT_EQ(got, want) << "step " << step;
                    if (wanted < count)
                        break;
                    ASSERT_LT(step, 1000) << "the track never ends";
                }
            }
        }
}

} // namespace
