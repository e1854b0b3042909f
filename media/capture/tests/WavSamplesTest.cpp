// media/capture/tests/WavSamplesTest.cpp: the stand-in microphone's WAV
// files: 16-bit PCM read (the first channel of each frame), anything else
// and broken chunks refused; a file heard at the rate a device records at.
#include "media/capture/WavSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Builds small WAV files in memory, hands them to readWavSamples and checks what comes back, then
// checks convertWavSamples on a generated tone. The two put helpers append the low byte first, as
// WAV needs, and wav uses them to lay a 44-byte header in front of the samples. The first test
// reuses one result object and one error string throughout, so it also covers calls that follow
// earlier ones.
void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, uint16_t(v));
    put16(out, uint16_t(v >> 16));
}

// The RIFF size stays 0, so the accepted cases pass only with a reader that does not hold it
// against the real length. Frame size and byte rate assume two bytes a sample whatever bits says.
std::vector<uint8_t> wav(uint16_t format, uint16_t channels, uint16_t bits, std::vector<int16_t> samples)
{
    std::vector<uint8_t> out;
    out.insert(out.end(), { 'R', 'I', 'F', 'F' });
    put32(out, 0);
    out.insert(out.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    put32(out, 16);
    put16(out, format);
    put16(out, channels);
    put32(out, 8000);
    put32(out, 8000u * channels * 2);
    put16(out, uint16_t(channels * 2));
    put16(out, bits);
    out.insert(out.end(), { 'd', 'a', 't', 'a' });
    put32(out, uint32_t(samples.size() * 2));
    for (int16_t s : samples)
        put16(out, uint16_t(s));
    return out;
}

TEST(WavSamplesTest, SixteenBitPcmIsReadAndTheRestRefused)
{
    WavSamples read;
    std::string error;
    const std::vector<uint8_t> mono = wav(1, 1, 16, { 1, -2, 300 });
    ASSERT_TRUE(readWavSamples(mono.data(), mono.size(), &read, &error)) << error;
    EXPECT_EQ(read.sampleRate, 8000);
    EXPECT_EQ(read.samples, (std::vector<int16_t> { 1, -2, 300 }));
    const std::vector<uint8_t> stereo = wav(1, 2, 16, { 5, 6, 7, 8 });
    // The result still holds the three mono samples here, so the read has to replace them and not
    // append.
    ASSERT_TRUE(readWavSamples(stereo.data(), stereo.size(), &read, &error));
    EXPECT_EQ(read.samples, (std::vector<int16_t> { 5, 7 })) << "the first channel";

    // Cuts 50 bytes to 47: the data chunk still declares 6 bytes but only 3 follow its header.
    std::vector<uint8_t> truncated = mono;
    truncated.resize(truncated.size() - 3);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } refused[] = {
        { "floating point", wav(3, 1, 32, { 1, 2 }) },
        { "8-bit", wav(1, 1, 8, { 1 }) },
        { "data past the end", truncated },
        { "not RIFF", { 'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E' } },
        { "empty", {} },
    };
    for (const auto& r : refused) {
        // Cleared on each pass, so a message left by the previous case cannot satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(readWavSamples(r.bytes.data(), r.bytes.size(), &read, &error)) << r.what;
        EXPECT_FALSE(error.empty()) << r.what;
    }
}

TEST(WavSamplesTest, AFileIsHeardAtTheRateTheDeviceRecordsAt)
{
    // One second of 440 Hz at 8 kHz, recorded at 44.1 kHz: as long, as high.
    WavSamples file;
    file.sampleRate = 8000;
    for (int i = 0; i < 8000; ++i)
        file.samples.push_back(int16_t(8000 * std::sin(2 * M_PI * 440 * i / 8000.0)));
    WavSamples same = file;
    convertWavSamples(&same, 8000);
    EXPECT_EQ(same.samples, file.samples);
    convertWavSamples(&file, 44100);
    EXPECT_EQ(file.sampleRate, 44100);
    EXPECT_NEAR(double(file.samples.size()), 44100, 100);
    int crossings = 0;
    // The first 1000 samples are left out of both the count and the divisor. A sine changes sign
    // twice a cycle, so about 860 crossings in 43100 samples give 430 cycles, or 440 Hz.
    for (size_t i = 1000; i < file.samples.size(); ++i)
        crossings += (file.samples[i] < 0) != (file.samples[i - 1] < 0);
    EXPECT_NEAR(crossings / 2.0 * 44100 / double(file.samples.size() - 1000), 440, 5);
}

} // namespace
