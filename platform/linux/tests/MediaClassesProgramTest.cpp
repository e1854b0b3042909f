// The media package's classes end to end: the main program plays the
// media-classes movie (HostMedia, tests/mediascript/HostMedia.decl), which
// traces the package's options, its render-state and audio-route events,
// its settings records with the errors of bad profiles and levels, the
// sound transform's pan, the device manager, NetMonitor's list of the
// movie's two streams, and then plays its tone panned all the way left.
// The trace matches the kept copy; the sound written holds the tone on the
// left at the root of two of its level at the centre, nothing on the right.
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace linuxhost::mediaclassesprogram {
namespace {

std::string traceLines(const std::string& output)
{
    std::istringstream in(output);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("HostMedia", 0) == 0)
            out += line + "\n";
    return out;
}

std::vector<int16_t> wavSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    if (bytes.size() < 44)
        return samples;
    samples.resize((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

TEST(MediaClassesProgramTest, OptionsSettingsStreamsAndATonePannedLeft)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-media-classes-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string wav = dir + "/out.wav";
    const ProgramRun run = runProgramAt(
        VH_PARLOUR, "--frames 12 --png-every 0 --wav " + wav + " " + std::string(VH_MEDIA_CLASSES_MOVIE));
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream kept(VH_MEDIA_CLASSES_TRACE);
    std::stringstream expected;
    expected << kept.rdbuf();
    EXPECT_EQ(traceLines(run.output), expected.str()) << run.output;

    const std::vector<int16_t> out = wavSamples(wav);
    std::filesystem::remove_all(dir);
    ASSERT_GT(out.size(), 2u * 44100u / 2u);
    int32_t loudest = 0;
    for (size_t frame = 0; frame < out.size() / 2; ++frame) {
        ASSERT_EQ(out[2 * frame + 1], 0) << "frame " << frame << " on the right";
        loudest = std::max<int32_t>(loudest, out[2 * frame]);
    }
    // The tone's peak is half of full scale; the left gain is 1.41 (the
    // mixer's hundredths of the root of two).
    const int32_t centre = int32_t(std::lround(0.5 * 32767));
    EXPECT_NEAR(loudest, centre * 141 / 100, 2);
}

} // namespace
} // namespace linuxhost::mediaclassesprogram
