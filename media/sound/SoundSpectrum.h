// media/sound/SoundSpectrum.h
//
// What SoundMixer.computeSpectrum reports of the captured frames: 256
// values per channel, either the samples themselves (sample / 32768) or
// the FFT magnitudes ln(|re|) / 4 (0 where that is not positive) of a
// 2,048-point transform of the 512 frames padded with zeros. The stretch
// factor picks which points: 0 or 1 take k x (2 - stretch), 2 or more
// k / (stretch - 1), so 0 covers every other point of 512.
#pragma once

#include <cstdint>

namespace soundspectrum {

constexpr int kCapturedFrames = 512;
constexpr int kValuesPerChannel = 256;
constexpr int kFftPoints = 2048;

// captured: 512 left frames, then 512 right; out: 256 left values, then
// 256 right. stretch is at least 0.
void compute(const int16_t* captured, bool fftMode, int32_t stretch, float* out);

// The real parts of the 2,048-point transform of count samples padded
// with zeros (radix 2: bit-reversed order, then butterflies whose twiddle
// factors advance by the trigonometric recurrence).
void realSpectrum(const float* samples, int count, double* real);

} // namespace soundspectrum
