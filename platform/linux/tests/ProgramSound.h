// platform/linux/tests/ProgramSound.h: what the main program's end-to-end
// tests hear in the file `--wav` writes (44.1 kHz, 16-bit stereo after a
// 44-byte header): its left channel, the strength of a tone over a span and
// the loudness of a span, and how closely a span matches a decode.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

constexpr int kWavRate = 44100;

// Writes samples as a mono 16-bit WAV file at rate, the form the stand-in
// microphone reads its input in.
inline void writeMonoWav(const std::string& path, const std::vector<int16_t>& samples, int rate)
{
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::ofstream wav(path, std::ios::binary);
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.put(char(value >> (8 * i)));
    };
    wav << "RIFF";
    put(36 + dataBytes, 4);
    wav << "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(uint32_t(rate), 4), put(uint32_t(rate) * 2, 4), put(2, 2),
        put(16, 2);
    wav << "data";
    put(dataBytes, 4);
    for (int16_t sample : samples)
        put(uint16_t(sample), 2);
}

// The left channel of a `--wav` file; empty when there is none.
inline std::vector<int16_t> wavLeftChannel(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> left;
    for (size_t at = 44; at + 4 <= bytes.size(); at += 4)
        left.push_back(int16_t(uint16_t(uint8_t(bytes[at])) | uint16_t(uint8_t(bytes[at + 1])) << 8));
    return left;
}

// The amplitude of the tone of hz in the samples from fromMs to toMs,
// relative to full scale: a sine at full scale reads 1, other tones little
// once the span holds some tens of their periods.
inline double toneLevel(const std::vector<int16_t>& left, double hz, double fromMs, double toMs)
{
    if (fromMs < 0)
        fromMs = 0;
    const size_t from = size_t(fromMs * kWavRate / 1000);
    const size_t to = std::min(left.size(), size_t(toMs * kWavRate / 1000));
    double re = 0, im = 0;
    size_t n = 0;
    for (size_t i = from; i < to; ++i, ++n) {
        const double phase = 2 * std::numbers::pi * hz * double(n) / kWavRate;
        re += left[i] / 32768.0 * std::cos(phase);
        im += left[i] / 32768.0 * std::sin(phase);
    }
    return n ? 2 * std::hypot(re, im) / double(n) : 0;
}

// The root mean square of the samples from fromMs to toMs, relative to
// full scale (a sine at full scale reads 0.707); 0 for an empty span.
inline double rmsLevel(const std::vector<int16_t>& left, double fromMs, double toMs)
{
    const size_t from = size_t(std::max(0.0, fromMs) * kWavRate / 1000);
    const size_t to = std::min(left.size(), size_t(toMs * kWavRate / 1000));
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(left[i]) * left[i] / (32768.0 * 32768.0);
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// Where the first burst of the tone of hz (a button's click) starts, in
// 5 ms steps over the first ten seconds; -1 when there is none. Runs that
// tap a button at a known frame place every other frame by it.
inline double firstToneMs(const std::vector<int16_t>& left, double hz)
{
    for (double ms = 0; ms < 10000; ms += 5)
        if (toneLevel(left, hz, ms, ms + 5) >= 0.25)
            return ms;
    return -1;
}

// The signal-to-noise ratio in dB of the mix's samples from `at` on
// against the reference from `from` on, over count samples; the
// reference is the decode at 22.05 kHz, read at the mix's rate by linear
// steps and scaled by volume.
inline double matchDb(const std::vector<int16_t>& mix, size_t at, const std::vector<int16_t>& decode,
    size_t from, size_t count, double volume)
{
    double signal = 0, noise = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t r = from + i;
        const size_t half = r / 2;
        if (at + i >= mix.size() || half + 1 >= decode.size())
            return 0;
        const double reference
            = volume * (r % 2 ? (double(decode[half]) + decode[half + 1]) / 2 : double(decode[half]));
        signal += reference * reference;
        noise += (mix[at + i] - reference) * (mix[at + i] - reference);
    }
    return noise > 0 ? 10 * std::log10(signal / noise) : 200;
}
