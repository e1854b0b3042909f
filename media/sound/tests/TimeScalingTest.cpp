// media/sound/tests/TimeScalingTest.cpp
#include "media/sound/PlayoutRateAdjuster.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/TimeScaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace soundformat;

// G.711 at 8 kHz, mono or stereo 16-bit.
uint32_t g711Format(bool stereo)
{
    // The rate bits, which the MP3 tests fill with a shift of 2, stay 0 here; only the codec, the
    // sample size and the channel flag are set.
    return (kCodecMuLaw << 4) | kSixteenBit | (stereo ? kStereo : 0);
}

// One index runs over all values, so a width of 2 would give neighbouring points of a single sine
// to left and right, not two equal channels.
std::vector<int16_t> wave(int samples, int width)
{
    std::vector<int16_t> out(static_cast<size_t>(samples) * width);
    for (int i = 0; i < samples * width; ++i)
        out[size_t(i)] = int16_t(5000 * std::sin(i / 7.0));
    return out;
}

TEST(TimeScalingTest, DivisorZeroWithoutAScalerLeavesTheFrameAlone)
{
    TimeScaleAdjuster adjuster;
    std::vector<int16_t> frame = wave(300, 1);
    const std::vector<int16_t> before = frame;
    EXPECT_EQ(adjuster.process(frame.data(), 300, 0, 8192, g711Format(false)), 300);
    EXPECT_EQ(frame, before);
    // With no destination, takeResidue only reports what is held; here nothing was kept back.
    EXPECT_EQ(adjuster.takeResidue(nullptr, 0), 0);
}

TEST(TimeScalingTest, FramesOfTheScalersLengthComeOutShortened)
{
    EXPECT_EQ(TimeScaler::frameLengthForRate(8000), 270);
    EXPECT_EQ(TimeScaler::frameLengthForRate(44100), 1480);
    EXPECT_EQ(TimeScaler::frameLengthForRate(48000), 1567);
    TimeScaleAdjuster adjuster;
    // 288 is one whole input frame at divisor 16: 270 * 16 / 15. It is used up entirely and comes
    // out as 270.
    std::vector<int16_t> frame = wave(288, 1);
    // The work is done in place. The 4,096 samples of 16 bits are the 8,192 bytes named as room in
    // the call.
    frame.resize(4096);
    EXPECT_EQ(adjuster.process(frame.data(), 288, 16, 8192, g711Format(false)), 270);
    // 100 samples at N = 32 (inFrame 278) wait whole, and come out with
    // the next frame's.
    TimeScaleAdjuster waiting;
    std::vector<int16_t> small = wave(100, 1);
    small.resize(4096);
    // 100 is short of the 278 that a frame needs at divisor 32 (270 * 32 / 31, rounded down), so
    // nothing can be played yet.
    EXPECT_EQ(waiting.process(small.data(), 100, 32, 8192, g711Format(false)), 0);
    // Asking for the count must not remove the samples: the next call still depends on these 100.
    EXPECT_EQ(waiting.takeResidue(nullptr, 0), 100);
    std::vector<int16_t> more = wave(200, 1);
    more.resize(4096);
    EXPECT_EQ(waiting.process(more.data(), 200, 32, 8192, g711Format(false)), 270);
    // 100 held and 200 new make 300; one frame takes 278 and 22 stay for a later call.
    EXPECT_EQ(waiting.takeResidue(nullptr, 0), 22);
    // Over 4,096 samples: dropped.
    std::vector<int16_t> big(4097 * 2);
    EXPECT_EQ(adjuster.process(big.data(), 4097, 16, 16384, g711Format(false)), 0);
}

TEST(TimeScalingTest, RatioOnePassesFramesThrough)
{
    TimeScaleAdjuster adjuster;
    std::vector<int16_t> frame = wave(270, 1);
    // Copied before the resize, so it holds just the 270 samples that are compared at the end.
    const std::vector<int16_t> before = frame;
    frame.resize(4096);
    // N / (N - 1) has no value at a divisor of 1, so this case stands for a ratio of one: 270 in,
    // the same 270 out.
    EXPECT_EQ(adjuster.process(frame.data(), 270, 1, 8192, g711Format(false)), 270);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), frame.begin()));
}

TEST(TimeScalingTest, TheDropperRemovesEveryNthStereoFrame)
{
    SampleDropper dropper;
    std::vector<int16_t> frames(64);
    for (int i = 0; i < 32; ++i) {
        // Left carries the frame's number and right its negative, so the output shows which frames
        // went and whether any pair was split.
        frames[size_t(2 * i)] = int16_t(i);
        frames[size_t(2 * i + 1)] = int16_t(-i);
    }
    // Two of the 32 frames go, one from each run of 16.
    ASSERT_EQ(dropper.process(frames.data(), 32, 16, 128, g711Format(true)), 30);
    std::vector<int> kept;
    for (int i = 0; i < 30; ++i) {
        kept.push_back(frames[size_t(2 * i)]);
        EXPECT_EQ(frames[size_t(2 * i + 1)], -frames[size_t(2 * i)]);
    }
    // The dropped frames are the first of each run, numbers 0 and 16. Each number occurs once on
    // the left, so a count of 0 proves the removal.
    EXPECT_EQ(std::count(kept.begin(), kept.end(), 0), 0);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), 16), 0);
    EXPECT_EQ(dropper.process(frames.data(), 30, 0, 128, g711Format(true)), 30);
}

TEST(TimeScalingTest, StereoRecombinationSaturatesAt32767)
{
    // Mid and side loud and of different periods, so the side scaler's
    // own splices fall elsewhere than mid's (from the frames where the
    // scalers start searching) and mid + side passes 32767 in places. It
    // must stop there, never wrap negative.
    TimeScaleAdjuster adjuster;
    // Kept below the 4,096 frames above which a block is dropped whole.
    constexpr int kFrames = 4000;
    int16_t lowestLeft = 32767;
    int atFullScale = 0;
    for (int call = 0; call < 6; ++call) {
        std::vector<int16_t> frame(4096 * 2);
        for (int i = 0; i < kFrames; ++i) {
            // Time runs on from call to call, so the tones have no jump where two blocks meet.
            const int t = call * kFrames + i;
            const double mid = 16383 + 16000 * std::sin(2 * 3.14159265358979 * t / 37);
            const double side = 16383 + 16000 * std::sin(2 * 3.14159265358979 * t / 53);
            // Mid and side each lie between 383 and 32,383. Their sum can reach 64,766 and must be
            // cut to fit 16 bits, while their difference stays within 32,000 either way.
            frame[size_t(2 * i)] = int16_t(std::min(mid + side, 32767.0));
            frame[size_t(2 * i + 1)] = int16_t(std::clamp(mid - side, -32767.0, 32767.0));
        }
        const int32_t produced = adjuster.process(frame.data(), kFrames, 16, 16384, g711Format(true));
        // A loose floor: 13 input frames of 288 fit in 4,000 and give 3,510, with the rest
        // pending.
        ASSERT_GT(produced, 3000);
        for (int i = 0; i < produced; ++i) {
            lowestLeft = std::min(lowestLeft, frame[size_t(2 * i)]);
            atFullScale += frame[size_t(2 * i)] == 32767;
            ASSERT_GE(frame[size_t(2 * i + 1)], -32767);
        }
    }
    // The input's left never falls below about 700.
    EXPECT_GT(lowestLeft, -2000) << "a sum past 32767 wrapped";
    // Without a sample at the limit the check above would prove nothing about saturation.
    EXPECT_GT(atFullScale, 0);
}

} // namespace

namespace {

// The catch-up ratio falls as a stream's queue shortens (16 to 128): the
// frame shrinks under input already pending for the longer one.
TEST(TimeScalingTest, ARatioChangeThatShrinksTheFrameUnderPendingInputRunsIt)
{
    TimeScaler scaler(8000, 16.0 / 15.0);
    const int longFrame = scaler.inFrame();
    // One sample short of a frame, so the first call can only store it: 287 pending where 288 are
    // needed.
    std::vector<int16_t> input = wave(longFrame - 1, 1);
    std::vector<int16_t> out(size_t(4 * longFrame));
    uint32_t room = uint32_t(out.size());
    int splice = -1;
    ASSERT_TRUE(scaler.process(input.data(), uint32_t(input.size()), out.data(), &room, false, &splice));
    ASSERT_EQ(scaler.pending(), uint32_t(longFrame - 1));

    scaler.setRatio(128.0 / 127.0);
    // At 128 / 127 a frame needs about 272 samples, so the 287 already pending are more than a
    // whole one. This is the state under test.
    ASSERT_LT(scaler.inFrame(), longFrame - 1);
    const std::vector<int16_t> more = wave(1500, 1);
    out.resize(8192);
    // The room goes in by pointer and may have been changed by the first call, so it is set afresh
    // for the larger buffer.
    room = uint32_t(out.size());
    ASSERT_TRUE(scaler.process(more.data(), uint32_t(more.size()), out.data(), &room, false, &splice));
    // Less than one frame may remain, which shows that the old surplus was run and did not stall
    // the scaler.
    EXPECT_LT(scaler.pending(), uint32_t(scaler.inFrame()));
}

} // namespace
