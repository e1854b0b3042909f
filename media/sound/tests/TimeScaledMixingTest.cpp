// media/sound/tests/TimeScaledMixingTest.cpp: a stream channel with a
// playout time scaler (NetStream audio): at divisor 0 it plays as a plain
// stream; at 16 it takes about 16 input frames for every 15 it plays,
// carrying what a block cannot hold into the next.
#include "media/sound/PlayoutRateAdjuster.h"
#include "media/sound/tests/SoundMixTestDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

int g_blocksFed = 0;

bool feedBlock(CSoundChannel* channel)
{
    ++g_blocksFed;
    channel->available = channel->sound->sampleCount;
    channel->decoder->start(channel->sound, true, false);
    return true;
}

// 4,096 frames of a 441 Hz tone, 44.1 kHz 16-bit stereo: whole periods,
// so blocks join without a step.
std::vector<uint8_t> toneBlock()
{
    std::vector<uint8_t> bytes(4000 * 4);
    for (int i = 0; i < 4000; ++i) {
        const auto v = int16_t(12000 * std::sin(2 * 3.14159265358979 * i / 100));
        for (int c = 0; c < 2; ++c) {
            bytes[size_t(4 * i + 2 * c)] = uint8_t(v);
            bytes[size_t(4 * i + 2 * c + 1)] = uint8_t(uint16_t(v) >> 8);
        }
    }
    return bytes;
}

std::vector<int16_t> play(TestSound& block, bool scaled, int divisor, int buffers)
{
    TestMix mix;
    auto* stream = new CSoundChannel(reinterpret_cast<CorePlayer*>(1));
    stream->sound = &block.definition;
    stream->feed = &feedBlock;
    if (scaled)
        stream->timeScaler = std::make_unique<TimeScaleAdjuster>();
    stream->catchUpDivisor = divisor;
    EXPECT_TRUE(mix.addChannel(stream, 10));
    g_blocksFed = 0;
    std::vector<int16_t> all;
    for (int b = 0; b < buffers; ++b) {
        const std::vector<int16_t> out = mix.mixNext();
        all.insert(all.end(), out.begin(), out.end());
    }
    mix.stopAll();
    stream->release();
    return all;
}

TEST(TimeScaledMixing, DivisorZeroPlaysAsAPlainStream)
{
    TestSound block(rawFormat(3, true, true), toneBlock());
    block.definition.samplesPerFrame = 4000;
    const std::vector<int16_t> plain = play(block, false, 0, 12);
    const int plainBlocks = g_blocksFed;
    const std::vector<int16_t> scaled = play(block, true, 0, 12);
    EXPECT_EQ(scaled, plain);
    EXPECT_EQ(g_blocksFed, plainBlocks);
}

TEST(TimeScaledMixing, DivisorSixteenTakesSixteenFramesForFifteen)
{
    TestSound block(rawFormat(3, true, true), toneBlock());
    block.definition.samplesPerFrame = 4000;
    constexpr int kBuffers = 120;
    const std::vector<int16_t> out = play(block, true, 16, kBuffers);
    const double played = kBuffers * 1024.0;
    // Input taken: whole blocks fed, within one block and one scaler frame.
    const double taken = g_blocksFed * 4000.0;
    EXPECT_NEAR(taken / played, 16.0 / 15.0, (4000.0 + 1578) / played);
    EXPECT_GT(taken, played * 1.04);
    // After the scaler's first frame is due the output never falls silent
    // for a buffer: leftovers are carried, not lost.
    for (int b = 2; b < kBuffers; ++b) {
        int16_t loudest = 0;
        for (int i = 0; i < 2048; ++i)
            loudest = std::max<int16_t>(loudest, int16_t(std::abs(out[size_t(b * 2048 + i)])));
        EXPECT_GT(loudest, 9000) << "buffer " << b;
    }
}

} // namespace
