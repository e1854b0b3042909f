// media/capture/tests/WavSamplesTest.cpp: the stand-in microphone's WAV
// files: 16-bit PCM read (the first channel of each frame), anything else
// and broken chunks refused.
#include "media/capture/WavSamples.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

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
    ASSERT_TRUE(readWavSamples(stereo.data(), stereo.size(), &read, &error));
    EXPECT_EQ(read.samples, (std::vector<int16_t> { 5, 7 })) << "the first channel";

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
        error.clear();
        EXPECT_FALSE(readWavSamples(r.bytes.data(), r.bytes.size(), &read, &error)) << r.what;
        EXPECT_FALSE(error.empty()) << r.what;
    }
}

} // namespace
