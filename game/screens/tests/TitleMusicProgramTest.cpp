// game/screens/tests/TitleMusicProgramTest.cpp: the game's music as the main
// program plays it: `parlour --game-log --wav` from start-up to the title
// screen, whose switch to the title track comes before the sound manager's
// set-up, so the track fades in from silence once the eight tracks start:
// ten steps of a tenth of full volume, one every 100 ms.
#include "platform/linux/tests/ProgramRun.h"
#include "platform/linux/tests/ProgramSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The title track's tone (content/symbols.tsv).
constexpr double kTitleHz = 262;

double peak(const std::vector<int16_t>& samples, double fromMs, double toMs)
{
    const size_t from = size_t(fromMs * kWavRate / 1000);
    const size_t to = std::min(samples.size(), size_t(toMs * kWavRate / 1000));
    int peakValue = 0;
    for (size_t i = from; i < to; ++i)
        peakValue = std::max(peakValue, std::abs(int(samples[i])));
    return peakValue;
}

TEST(TitleMusicProgramTest, TheTitleTrackFadesInInTenStepsOf100Ms)
{
    const std::string dir
        = std::filesystem::temp_directory_path() / ("vh-title-music-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames 75 --png-every 0 --out " + dir + " --game-log --wav " + dir + "/out.wav --data " + dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Init Extensions: "), std::string::npos) << run.output;
    const std::vector<int16_t> left = wavLeftChannel(dir + "/out.wav");
    std::filesystem::remove_all(dir);
    ASSERT_GT(left.size(), size_t(2 * kWavRate));
    // The file starts as the mixer first opens: the set-up, 250 ms after the
    // sound manager was made, starting the eight tracks silent. The first
    // fade step sounds 100 ms later.
    size_t first = 0;
    while (first < left.size() && std::abs(int(left[first])) < 200)
        ++first;
    ASSERT_LT(first, left.size());
    const double start = double(first) * 1000 / kWavRate;
    EXPECT_GE(start, 90);
    EXPECT_LT(start, 200);
    const double full = peak(left, start + 1100, start + 1500);
    EXPECT_GT(full, 0.4 * 32767);
    // Each step's level, away from the edges where one buffer may hold two.
    for (int step = 1; step <= 10; ++step) {
        const double level = peak(left, start + (step - 1) * 100 + 40, start + step * 100 - 40) / full;
        EXPECT_NEAR(level, 0.1 * step, 0.03) << "step " << step;
    }
    // The title's own pitch: its zero crossings over the last 400 ms.
    int crossings = 0;
    const size_t from = first + size_t(1.1 * kWavRate);
    const size_t to = std::min(left.size(), from + size_t(0.4 * kWavRate));
    for (size_t i = from + 1; i < to; ++i)
        crossings += (left[i - 1] < 0) != (left[i] < 0);
    EXPECT_NEAR(crossings / 2.0 / 0.4, kTitleHz, 5);
}

} // namespace
