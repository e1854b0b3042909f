// The stand-in microphone, end to end: the microphone movie
// (HostMicrophone, tests/capturescript/HostCapture.decl) played by the main
// program records a WAV file (--microphone), asks for the microphone
// permission and, allowed, traces the device's name, its activity with the
// level and plays it back: the sound written (--wav) holds the voice.
// Refused, the loop-back throws the permission error.
#include "platform/linux/tests/ProgramRun.h"
#include "platform/linux/tests/ProgramSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::microphoneprogram {
namespace {

// One second of a 440 Hz voice at 8 kHz, as a 16-bit mono WAV file.
void writeVoice(const std::string& path)
{
    std::vector<int16_t> voice(8000);
    for (size_t i = 0; i < voice.size(); ++i)
        voice[i] = int16_t(8000 * std::sin(2 * M_PI * 440 * double(i) / 8000));
    writeMonoWav(path, voice, 8000);
}

class MicrophoneProgramTest : public ::testing::Test {
protected:
    MicrophoneProgramTest()
        : m_dir(
            std::filesystem::temp_directory_path().string() + "/vh-microphone-" + std::to_string(getpid()))
    {
        std::filesystem::create_directories(m_dir);
        writeVoice(m_dir + "/voice.wav");
        unsetenv("VH_MICROPHONE_WAV");
    }
    ~MicrophoneProgramTest() override { std::filesystem::remove_all(m_dir); }

    ProgramRun play(const std::string& answer, const std::string& movie = VH_MICROPHONE_MOVIE)
    {
        std::ofstream(m_dir + "/input.txt") << "3 permission microphone " << answer << "\n";
        return runProgramAt(VH_PARLOUR,
            "--frames 240 --png-every 0 --out " + m_dir + "/frames --wav " + m_dir + "/out.wav --microphone "
                + m_dir + "/voice.wav --input " + m_dir + "/input.txt " + movie);
    }

    std::string m_dir;
};

TEST_F(MicrophoneProgramTest, TheVoiceIsTracedAndHeardBack)
{
    const ProgramRun run = play("granted");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("microphone iOSMicrophone\npermission granted\nlooped back, level -1\n"),
        std::string::npos)
        << "no level before the first block\n"
        << run.output;
    // The voice's mean level against the input's full scale (16384):
    // 8000 x 2 / pi / 16384, about 31.
    const size_t active = run.output.find("activity true level ");
    ASSERT_NE(active, std::string::npos) << run.output;
    const long level = std::strtol(run.output.c_str() + active + 20, nullptr, 10);
    EXPECT_GE(level, 28) << run.output;
    EXPECT_LE(level, 33) << run.output;
    // The loop-back played the voice through the stream audio player:
    // the second before the last of the written sound (44.1 kHz stereo)
    // is the 440 Hz voice at its level.
    std::ifstream wav(m_dir + "/out.wav", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(wav)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 44u + 3 * 44100 * 4) << "three seconds written";
    const size_t first = 44 + (bytes.size() - 44) / 4 * 4 - 2 * 44100 * 4;
    double square = 0;
    int crossings = 0;
    int16_t previous = 0;
    for (size_t frame = 0; frame < 44100; ++frame) {
        const size_t at = first + frame * 4;
        const auto left = int16_t(uint16_t(uint8_t(bytes[at])) | uint16_t(uint8_t(bytes[at + 1])) << 8);
        square += double(left) * left;
        crossings += frame > 0 && (left < 0) != (previous < 0);
        previous = left;
    }
    const double rms = std::sqrt(square / 44100);
    EXPECT_GT(rms, 8000 / std::sqrt(2.0) * 0.7) << "the voice is heard";
    EXPECT_LT(rms, 8000 / std::sqrt(2.0) * 1.3);
    EXPECT_NEAR(crossings / 2, 440, 15) << "at its pitch";
}

// The first second of the written sound's left side from where it is
// first heard: its level and its zero crossings.
struct Heard {
    double rms = 0;
    int crossings = 0;
};
Heard firstHeardSecond(const std::string& path)
{
    std::ifstream wav(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(wav)), std::istreambuf_iterator<char>());
    Heard heard;
    const auto sampleAt = [&](size_t at) {
        return int16_t(uint16_t(uint8_t(bytes[at])) | uint16_t(uint8_t(bytes[at + 1])) << 8);
    };
    size_t first = 44;
    while (first + 4 <= bytes.size() && std::abs(sampleAt(first)) < 500)
        first += 4;
    if (first + 44100 * 4 > bytes.size())
        return heard;
    double square = 0;
    int16_t previous = 0;
    for (size_t frame = 0; frame < 44100; ++frame) {
        const int16_t left = sampleAt(first + frame * 4);
        square += double(left) * left;
        heard.crossings += frame > 0 && (left < 0) != (previous < 0);
        previous = left;
    }
    heard.rms = std::sqrt(square / 44100);
    return heard;
}

// The echo-cancelling microphone's loop-back plays through the
// voice-processing output's unit, which the sink mixes like any stream.
TEST_F(MicrophoneProgramTest, TheEnhancedVoiceIsHeardBackThroughTheVoiceProcessingOutput)
{
    const ProgramRun run = play("granted", VH_ENHANCED_MICROPHONE_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("microphone iOSMicrophone\npermission granted\nlooped back"), std::string::npos)
        << run.output;
    const Heard heard = firstHeardSecond(m_dir + "/out.wav");
    // Gain control and the echo canceller (which hears the loop-back it
    // plays) keep it below the plain loop-back's level.
    EXPECT_GT(heard.rms, 500) << "the voice is heard";
    EXPECT_NEAR(heard.crossings / 2, 440, 15) << "at its pitch";
}

TEST_F(MicrophoneProgramTest, RefusedTheLoopBackThrowsThePermissionError)
{
    const ProgramRun run = play("denied");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(
        run.output.find("microphone iOSMicrophone\npermission denied\nrefused #3800\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("activity "), std::string::npos) << run.output;
}

} // namespace
} // namespace linuxhost::microphoneprogram
