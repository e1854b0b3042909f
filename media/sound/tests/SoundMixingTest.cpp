// media/sound/tests/SoundMixingTest.cpp: what buffer mixing makes of
// channels: conversion to 44.1 kHz 16-bit stereo, clipping, the stream
// ramp, loops, and envelopes that saturate instead of wrapping.
#include "media/sound/G711.h"
#include "media/sound/SoundBlockOps.h"
#include "media/sound/tests/SoundMixTestDevice.h"

#include <gtest/gtest.h>

namespace {

// Hands the channel to mix and gives up the caller's own reference, so the returned pointer is
// borrowed and the mixer's reference keeps it alive. The channel points at sound.definition, so
// sound must stay where it is while the channel plays. The player is the bare value 1, an address
// that must not be read through.
CSoundChannel* addSound(TestMix& mix, TestSound& sound, int loops = 0)
{
    auto* channel = new CSoundChannel(reinterpret_cast<CorePlayer*>(1));
    channel->sound = &sound.definition;
    channel->loops = loops;
    EXPECT_TRUE(mix.addChannel(channel, 10));
    channel->release();
    return channel;
}

// Steps by 7 through 40 to 219 and repeats after 180 samples, so neighbours differ and a slip of
// one sample shows: index 25 gives 215, index 26 gives 42.
std::vector<uint8_t> ramp8(int count)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        bytes[size_t(i)] = uint8_t(40 + (i * 7) % 180);
    return bytes;
}

TEST(SoundMixing, A22kMono8BitSoundIsDoubledAveragedAndWidened)
{
    TestMix mix;
    TestSound sound(rawFormat(2, false, false), ramp8(2048));
    addSound(mix, sound);
    // 8-bit PCM is unsigned around 128: 40 becomes -88 * 256 = -22528.
    const auto wide = [](int u) { return int16_t((u - 128) * 256); };
    const std::vector<uint8_t>& u = sound.bytes;
    for (int buffer = 0; buffer < 2; ++buffer) {
        const std::vector<int16_t> out = mix.mixNext();
        ASSERT_EQ(out.size(), 2048u);
        // One source sample makes two stereo frames, four 16-bit values, so a 2,048-value buffer
        // uses up 512 of them. The averaged frame comes first, then the sample's own.
        for (int i = 0; i < 512; ++i) {
            // k runs on across buffers. At k = 512 the mean needs u[511], which was read for the
            // previous buffer, so the mixer has to keep the last frame between fills.
            const int k = buffer * 512 + i;
            // The first sample of all has no predecessor: it is its own.
            const int before = k > 0 ? u[size_t(k - 1)] : u[0];
            // The mean is taken on the unsigned bytes, rounded down, and only then widened: 40 and
            // 47 give 43, so -21760. Averaging the widened values would give -21632.
            const int16_t mean = wide((before + u[size_t(k)]) >> 1);
            const int16_t own = wide(u[size_t(k)]);
            ASSERT_EQ(out[size_t(4 * i)], mean) << "buffer " << buffer << " sample " << i;
            ASSERT_EQ(out[size_t(4 * i + 1)], mean);
            ASSERT_EQ(out[size_t(4 * i + 2)], own);
            ASSERT_EQ(out[size_t(4 * i + 3)], own);
        }
    }
}

// A 44.1 kHz block is longer than G.711 decodes in one call: it comes in
// calls within the limit, every sample heard on both sides, the thirty
// samples late that the loss concealment holds them.
TEST(SoundMixing, A44kGSevenElevenSoundIsHeardWhole)
{
    TestMix mix;
    std::vector<uint8_t> codes(3000);
    for (size_t i = 0; i < codes.size(); ++i)
        codes[i] = uint8_t(i * 37 + 5);
    TestSound sound(uint32_t(soundformat::kCodecMuLaw << 4) | rawFormat(3, true, false), codes);
    // G.711 carries one sample per byte, so the count is the number of codes; the constructor
    // derived its own from bytesPerFrame.
    sound.definition.sampleCount = int32_t(codes.size());
    addSound(mix, sound);
    for (int buffer = 0; buffer < 2; ++buffer) {
        const std::vector<int16_t> out = mix.mixNext();
        ASSERT_EQ(out.size(), 2048u);
        for (size_t i = 0; i < 1024; ++i) {
            const size_t k = size_t(buffer) * 1024 + i;
            // The delay is taken once, not per buffer: the second buffer opens at k = 1024 with
            // codes[994].
            const int16_t expected = k < 30 ? 0 : G711::muLawToLinear(codes[k - 30]);
            ASSERT_EQ(out[2 * i], expected) << "buffer " << buffer << " sample " << i;
            ASSERT_EQ(out[2 * i + 1], expected);
        }
    }
}

TEST(SoundMixing, ChannelsSumWithSaturation)
{
    for (int channels : { 2, 3 }) {
        TestMix mix;
        std::vector<uint8_t> loud(4096 * 4);
        // Low byte first: the left samples are 0x7FFF and the right 0x8000, so each side is
        // already at its limit and a second channel must clip it, 65,534 to 32,767 and -65,536 to
        // -32,768.
        for (size_t i = 0; i < loud.size(); i += 2) {
            loud[i] = (i / 2) % 2 ? 0x00 : 0xFF;
            loud[i + 1] = (i / 2) % 2 ? 0x80 : 0x7F;
        }
        std::vector<TestSound> sounds;
        // Channels keep pointers to the definitions inside these elements; without the reserve,
        // growth would move the elements and leave those pointers dangling.
        sounds.reserve(3);
        for (int c = 0; c < channels; ++c)
            addSound(mix, sounds.emplace_back(rawFormat(3, true, true), loud));
        const std::vector<int16_t> out = mix.mixNext();
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], i % 2 ? -32768 : 32767) << channels << " channels, sample " << i;
    }
}

// Offers the whole block again and restarts the decoder on it at each call, so the stream doesn't
// run dry between buffers.
bool feedTone(CSoundChannel* channel)
{
    channel->available = channel->sound->sampleCount;
    channel->decoder->start(channel->sound, true, false);
    return true;
}

TEST(SoundMixing, AStreamRampsInOverItsFirstBufferAndEventSoundsDoNot)
{
    TestMix mix;
    TestSound block(rawFormat(3, true, true), std::vector<uint8_t>(4096 * 4));
    for (size_t i = 0; i < block.bytes.size(); i += 2)
        block.bytes[i + 1] = 0x40; // 16,384 on both sides
    block.definition.samplesPerFrame = 4096;
    auto* stream = new CSoundChannel(reinterpret_cast<CorePlayer*>(1));
    stream->sound = &block.definition;
    stream->feed = &feedTone;
    ASSERT_TRUE(mix.addChannel(stream, 10));
    std::vector<int16_t> first = mix.mixNext();
    // The gain climbs by 1/1024 a frame from zero: frame 512 has half of 16,384, and frame 1023
    // reaches 16,368, one step short of full level.
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[2 * 512], 8192);
    EXPECT_EQ(first[2 * 1023], 16384 * 1023 / 1024);
    std::vector<int16_t> second = mix.mixNext();
    EXPECT_EQ(second[0], 16384) << "the ramp covers one buffer only";
    // Unlike addSound, this test has kept its reference to the stream, and gives it up only after
    // the mixer has stopped.
    mix.stopAll();
    stream->release();

    // The same samples without a feed hook start at full level from frame 0.
    TestMix events;
    TestSound sound(rawFormat(3, true, true), block.bytes);
    addSound(events, sound);
    EXPECT_EQ(events.mixNext()[0], 16384);
}

TEST(SoundMixing, LoopsPlayTheInToOutStretchEachTime)
{
    TestMix mix;
    std::vector<uint8_t> bytes(1000 * 4);
    for (size_t f = 0; f < 1000; ++f)
        bytes[4 * f + 1] = bytes[4 * f + 3] = uint8_t(f / 4);
    TestSound sound(rawFormat(3, true, true), bytes);
    auto* channel = new CSoundChannel(reinterpret_cast<CorePlayer*>(1));
    channel->sound = &sound.definition;
    // loops counts passes in total, and outPoint is exclusive: three passes over frames 100 to 399
    // make 900 frames, and the buffer's last 124 are silent. Frame 299 holds source frame 399 (99
    // * 256 = 25344), and frame 300 is back at source frame 100 (6400).
    channel->loops = 3;
    channel->inPoint = 100;
    channel->outPoint = 400;
    ASSERT_TRUE(mix.addChannel(channel, 10));
    channel->release();
    const std::vector<int16_t> out = mix.mixNext();
    for (int i = 0; i < 1024; ++i) {
        const int16_t expected = i < 900 ? int16_t((100 + i % 300) / 4 * 256) : 0;
        ASSERT_EQ(out[size_t(2 * i)], expected) << "frame " << i;
    }
    EXPECT_EQ(mix.channelCount(), 1) << "ended, listed until the purge";
    mix.purge();
    EXPECT_EQ(mix.channelCount(), 0);
}

// A channel at volume 0 is left out of the sum, but it must come back in
// step: the same decoder position, the kept frame the next block's rate
// doubling starts from, and the envelope's position. Its twin, heard all
// along, gives what the second buffer must be.
TEST(SoundMixing, AChannelAtVolumeZeroAddsNothingAndComesBackInStep)
{
    // 4,096 bytes are 1,024 stereo frames, exactly one buffer. The loud sound is over when the
    // second buffer starts, so that buffer holds the quiet channel alone.
    std::vector<uint8_t> loudBytes(1024 * 4);
    for (size_t i = 0; i < loudBytes.size(); i += 2)
        loudBytes[i + 1] = uint8_t(0x10 + i % 7);
    SoundEnvelope fade;
    fade.pointCount = 2;
    fade.points[0] = { 0, 32768, 32768 };
    // The fade is still under way in the second buffer, so an envelope that stood still during the
    // silence would come back too loud.
    fade.points[1] = { 4096, 0, 0 };
    // Each run owns its mixer and sounds, so no decoder or envelope position is shared between the
    // runs being compared. Without a fade the quiet sound is never added.
    struct Run {
        TestMix mix;
        TestSound loud;
        TestSound quiet { rawFormat(2, false, false), ramp8(2048) };
        CSoundChannel* quietChannel = nullptr;

        Run(const std::vector<uint8_t>& loudBytes, const SoundEnvelope* fade)
            : loud(rawFormat(3, true, true), loudBytes)
        {
            addSound(mix, loud);
            if (!fade)
                return;
            quietChannel = addSound(mix, quiet);
            quietChannel->envelope = *fade;
            quietChannel->transform = std::make_unique<SoundXform>();
        }
    };
    Run heard(loudBytes, &fade);
    Run silenced(loudBytes, &fade);
    Run alone(loudBytes, nullptr);
    silenced.quietChannel->transform->volume = 0;
    const std::vector<int16_t> first = silenced.mix.mixNext();
    EXPECT_EQ(first, alone.mix.mixNext()) << "a channel at volume 0 adds nothing";
    // The result is thrown away, but the twin must be moved on by one buffer too, or the second
    // buffers would not cover the same stretch.
    heard.mix.mixNext();
    silenced.quietChannel->transform->volume = 100;
    const std::vector<int16_t> second = silenced.mix.mixNext();
    EXPECT_EQ(second, heard.mix.mixNext()) << "back at full volume, in step with its twin";
    EXPECT_NE(second, alone.mix.mixNext());
}

TEST(SoundBlockOps, EnvelopeLevelsAboveUnitySaturateInsteadOfWrapping)
{
    SoundEnvelope loud;
    loud.pointCount = 1;
    // A level of 32,768 is unity, so 65,535 is just under double: 20,000 would become 39,999 and
    // is clipped. Results round down, not toward zero, which is why 100 gives 199 but -100 gives
    // -200.
    loud.points[0] = { 0, 65535, 65535 };
    int16_t samples[] = { 20000, -20000, 100, -100 };
    soundblock::applyEnvelope(soundformat::kOutputLayout, reinterpret_cast<uint8_t*>(samples), 2, 0, loud);
    EXPECT_EQ(samples[0], 32767);
    EXPECT_EQ(samples[1], -32768);
    EXPECT_EQ(samples[2], 199);
    EXPECT_EQ(samples[3], -200);

    // Between two points the gain moves linearly; past the last it is the
    // last's.
    SoundEnvelope fade;
    fade.pointCount = 3;
    fade.points[0] = { 0, 32768, 32768 };
    // Two equal points hold the level up to frame 2. From there to frame 6 each frame loses a
    // quarter: frame 3 has 24,576 / 32,768 of 1000, which is 750.
    fade.points[1] = { 2, 32768, 32768 };
    fade.points[2] = { 6, 0, 0 };
    int16_t block[16];
    std::fill(std::begin(block), std::end(block), int16_t(1000));
    soundblock::applyEnvelope(soundformat::kOutputLayout, reinterpret_cast<uint8_t*>(block), 8, 0, fade);
    const int16_t expected[] = { 1000, 1000, 1000, 750, 500, 250, 0, 0 };
    for (int f = 0; f < 8; ++f)
        EXPECT_EQ(block[2 * f], expected[f]) << "frame " << f;
}

TEST(SoundBlockOps, TransformsComposeAndSaturate)
{
    const SoundXform half { 50, 100, 0, 0, 100 };
    const SoundXform swap { 100, 0, 100, 100, 0 };
    // The fields run volume, leftToLeft, rightToLeft, leftToRight, rightToRight. Volumes multiply
    // as hundredths, 50 * 100 / 100 = 50, and the crossed sides come from swap. Applied to 1000
    // and -3000, left takes half of the old right, -1500, and right half of the old left, 500.
    const SoundXform both = soundblock::composeSoundXform(half, swap);
    EXPECT_EQ(both, (SoundXform { 50, 0, 100, 100, 0 }));
    int16_t samples[] = { 1000, -3000, 30000, 30000 };
    soundblock::applySoundXform(samples, 2, soundformat::kOutputLayout, both);
    EXPECT_EQ(samples[0], -1500);
    EXPECT_EQ(samples[1], 500);
    const SoundXform boost { 200, 100, 100, 100, 100 };
    // The second frame was already halved to 15,000 a side by the call above. Each side now sums
    // both at double volume, 60,000, and clips.
    soundblock::applySoundXform(samples + 2, 1, soundformat::kOutputLayout, boost);
    EXPECT_EQ(samples[2], 32767);
}

} // namespace
