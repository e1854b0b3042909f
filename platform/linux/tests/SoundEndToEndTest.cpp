// The main program's sound end to end: a headless run with --wav writes,
// from the mixer's first open, its silent first round, the frame-1 tone
// converted to 44.1 kHz 16-bit stereo, the frame-20 pair clipped at full
// scale, and the tone stream.
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "tools/movie/Tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A sample panned all the way left: the left gain is the root of two, in
// the mixer's hundredths (1.41), truncated toward zero.
int32_t panLeft(int32_t sample)
{
    return sample * 141 / 100;
}

std::vector<int16_t> readWav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    if (bytes.size() < 44 || std::string(bytes.data(), 4) != "RIFF"
        || std::string(bytes.data() + 36, 4) != "data")
        return samples;
    samples.resize((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

TEST(SoundEndToEnd, AHeadlessRunWritesWhatTheMixerPlayed)
{
    const std::string dir = "/tmp/vh-sound-test-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string wav = dir + "/out.wav";
    const std::string command = std::string(VH_PARLOUR) + " --frames 60 --out " + dir + " --wav " + wav + " "
        + VH_SOUND_MOVIE + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<int16_t> out = readWav(wav);
    std::filesystem::remove_all(dir);
    ASSERT_GT(out.size(), 2u * 44100u * 4u) << "about five seconds of sound";

    // The first open queues a full buffer of silence and a 32-frame one.
    constexpr size_t kSilentFrames = 1056;
    for (size_t i = 0; i < 2 * kSilentFrames; ++i)
        ASSERT_EQ(out[i], 0) << "sample " << i;

    // Each 22,050 Hz sample twice, the first averaged with its predecessor,
    // (u - 128) x 256, on both sides.
    const std::vector<uint8_t> tone = qmvwriter::toneSamples({ 22050, false, false }, 441, 400, 0.5);
    const auto wide = [](int u) { return int16_t((u - 128) * 256); };
    for (size_t k = 0; k < tone.size(); ++k) {
        const int before = k ? tone[k - 1] : tone[0];
        const size_t at = 2 * (kSilentFrames + 2 * k);
        ASSERT_EQ(out[at], wide((before + tone[k]) >> 1)) << "tone sample " << k;
        ASSERT_EQ(out[at + 1], out[at]);
        ASSERT_EQ(out[at + 2], wide(tone[k]));
        ASSERT_EQ(out[at + 3], out[at + 2]);
    }

    // The pair clips at full scale and never wraps to the other sign.
    size_t clipped = 0;
    for (size_t i = 2; i < out.size(); ++i) {
        clipped += out[i] == 32767 || out[i] == -32768;
        ASSERT_LT(std::abs(int(out[i]) - int(out[i - 2])), 40000) << "a jump at sample " << i;
    }
    EXPECT_GT(clipped, 2000u);

    // The stream plays at a quarter of full scale after the pair.
    const size_t pairEnd = 2 * (44100 * 25 / 12);
    int16_t loudest = 0;
    for (size_t i = pairEnd; i < out.size(); ++i)
        loudest = std::max<int16_t>(loudest, int16_t(std::abs(out[i])));
    EXPECT_GT(loudest, 6000);
    EXPECT_LT(loudest, 8500);
}

// The player's sound-mute flag reaches the mixer: the same run of the
// tone movie is heard, then, muted, written as silence of the same length.
TEST(SoundEndToEnd, AMutedPlayerIsSilentInTheWav)
{
    const std::string dir = "/tmp/vh-muted-sound-test-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::vector<int16_t> runs[2];
    for (bool muted : { false, true }) {
        const std::string wav = dir + (muted ? "/muted.wav" : "/heard.wav");
        {
            HostSession session;
            ASSERT_TRUE(session.open(VH_SOUND_MOVIE, nullptr)) << session.error();
            session.player()->setSoundMuted(muted);
            ASSERT_TRUE(session.writeWav(wav)) << session.error();
            for (int frame = 0; frame < 40; ++frame)
                session.runFrame();
        }
        runs[muted] = readWav(wav);
    }
    std::filesystem::remove_all(dir);
    ASSERT_GT(runs[0].size(), 2u * 44100u);
    EXPECT_TRUE(std::any_of(runs[0].begin(), runs[0].end(), [](int16_t s) { return s != 0; }));
    EXPECT_EQ(runs[1].size(), runs[0].size()) << "a muted player's sounds still advance";
    EXPECT_TRUE(std::all_of(runs[1].begin(), runs[1].end(), [](int16_t s) { return s == 0; }));
}

// The script sound movie: a linked library sound (200 ms of a 1 kHz tone,
// 44.1 kHz 16-bit mono) played panned left with 2 loops; then a sound
// whose "sampleData" listener writes a 441 Hz sine at a quarter of full
// scale in deliveries of 2,048, 2,048 and 2,047 frames, the last ending
// it; then 4,410 frames of 0.5 on both sides loaded with
// loadPCMFromByteArray; all panned left. One "soundComplete" for each of
// the four channels, and nothing heard of the last, played under a
// SoundMixer volume of 0.
TEST(SoundEndToEnd, AScriptSoundPlaysItsLoopsPannedAndReportsItsEnd)
{
    const std::string dir = "/tmp/vh-script-sound-test-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string wav = dir + "/out.wav";
    const std::string log = dir + "/trace.txt";
    const std::string command = std::string(VH_PARLOUR) + " --frames 40 --png-every 0 --out " + dir
        + " --wav " + wav + " " + VH_SOUND_SCRIPT_MOVIE + " > " + log + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<int16_t> out = readWav(wav);
    std::ifstream traceFile(log);
    const std::string traced((std::istreambuf_iterator<char>(traceFile)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);

    size_t completions = 0;
    for (size_t at = traced.find("soundComplete"); at != std::string::npos;
         at = traced.find("soundComplete", at + 1))
        ++completions;
    EXPECT_EQ(completions, 4u) << traced;

    ASSERT_GT(out.size(), 2u * 44100u);
    const size_t frames = out.size() / 2;
    constexpr size_t kToneFrames = 44100 / 5;
    size_t first = 0;
    while (first < frames && out[2 * first] == 0)
        ++first;
    ASSERT_LT(first + 2 * kToneFrames, frames) << "the tone plays";
    // Panned left: the right side never sounds.
    for (size_t frame = 0; frame < frames; ++frame)
        ASSERT_EQ(out[2 * frame + 1], 0) << "frame " << frame;
    // The second loop repeats the first.
    int16_t loudest = 0;
    for (size_t k = 0; k < kToneFrames; ++k) {
        ASSERT_EQ(out[2 * (first + kToneFrames + k)], out[2 * (first + k)]) << "loop frame " << k;
        loudest = std::max<int16_t>(loudest, out[2 * (first + k)]);
    }
    EXPECT_GT(loudest, 16000);

    // The sine: every frame delivered, in order, up to the short last
    // delivery's end (silences where the ring ran dry between them, and
    // its own zero crossings, are passed over).
    std::vector<int16_t> sine;
    for (int i = 0; i < 2048 + 2048 + 2047; ++i) {
        const float value = float(0.25 * std::sin(3.14159265358979 * (i + 25) / 50.0));
        if (const auto sample = int16_t(std::lround(double(value) * 32768.0)))
            sine.push_back(int16_t(panLeft(sample)));
    }
    size_t at = first + 2 * kToneFrames;
    size_t matched = 0;
    for (; at < frames && matched < sine.size(); ++at)
        if (out[2 * at] != 0) {
            ASSERT_NEAR(out[2 * at], sine[matched], 2) << "sine frame " << matched << " at " << at;
            ++matched;
        }
    ASSERT_EQ(matched, sine.size()) << "the sine plays to its end";

    // The PCM data after a silence: 31 frames of the resampler's history,
    // then 0.5 x 32,767 rounded and panned left, to the end of the input.
    while (at < frames && out[2 * at] == 0)
        ++at;
    constexpr size_t kPcmFrames = 4410 - 31;
    ASSERT_LE(at + kPcmFrames, frames) << "the PCM data plays";
    for (size_t k = 0; k < kPcmFrames; ++k)
        ASSERT_EQ(out[2 * (at + k)], panLeft(16384)) << "PCM frame " << k;
    for (size_t frame = at + kPcmFrames; frame < frames; ++frame)
        ASSERT_EQ(out[2 * frame], 0) << "frame " << frame << " after the PCM data";
}

} // namespace
