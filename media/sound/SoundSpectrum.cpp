// media/sound/SoundSpectrum.cpp
#include "media/sound/SoundSpectrum.h"

#include <cmath>
#include <utility>
#include <vector>

namespace soundspectrum {

namespace {

// Turns each channel's 512 captured samples into 256 reported values, picked either from the
// waveform or from its transform. compute scales the samples first and then, in FFT mode only,
// passes them to realSpectrum, which works in its own buffers and keeps no state between calls.
// Both modes choose their points here: k = 255 gives 510 at stretch 0, 255 at stretch 2 and 127 at
// stretch 3, so an index stays within the samples.
int32_t pointOf(int32_t k, int32_t stretch)
{
    return stretch <= 1 ? k * (2 - stretch) : k / (stretch - 1);
}

} // namespace

void realSpectrum(const float* samples, int count, double* real)
{
    std::vector<double> re(kFftPoints, 0.0);
    std::vector<double> im(kFftPoints, 0.0);
    for (int i = 0; i < count && i < kFftPoints; ++i)
        re[size_t(i)] = samples[i];
    for (int i = 1, j = 0; i < kFftPoints; ++i) {
        int bit = kFftPoints >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j |= bit;
        // Swapping only when i is below j exchanges each pair once; a second swap would undo the
        // first.
        if (i < j) {
            std::swap(re[size_t(i)], re[size_t(j)]);
            std::swap(im[size_t(i)], im[size_t(j)]);
        }
    }
    for (int span = 1; span < kFftPoints; span <<= 1) {
        const double theta = -M_PI / span;
        const double halfSine = std::sin(0.5 * theta);
        // This is cos(theta) - 1 in a form that keeps its precision when theta is small.
        const double stepReal = -2.0 * halfSine * halfSine;
        const double stepImag = std::sin(theta);
        double wr = 1.0;
        double wi = 0.0;
        for (int m = 0; m < span; ++m) {
            for (int i = m; i < kFftPoints; i += 2 * span) {
                const size_t a = size_t(i);
                const size_t b = size_t(i + span);
                const double tr = wr * re[b] - wi * im[b];
                const double ti = wr * im[b] + wi * re[b];
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
            // The old wr is kept because the update of wi still needs it.
            const double next = wr;
            wr += wr * stepReal - wi * stepImag;
            wi += wi * stepReal + next * stepImag;
        }
    }
    for (int i = 0; i < kFftPoints; ++i)
        real[i] = re[size_t(i)];
}

void compute(const int16_t* captured, bool fftMode, int32_t stretch, float* out)
{
    for (int side = 0; side < 2; ++side) {
        float samples[kCapturedFrames];
        for (int f = 0; f < kCapturedFrames; ++f)
            samples[f] = float(captured[side * kCapturedFrames + f]) / 32768.0f;
        float* values = out + side * kValuesPerChannel;
        if (!fftMode) {
            for (int32_t k = 0; k < kValuesPerChannel; ++k)
                values[k] = samples[pointOf(k, stretch)];
            continue;
        }
        std::vector<double> real(kFftPoints);
        realSpectrum(samples, kCapturedFrames, real.data());
        for (int32_t k = 0; k < kValuesPerChannel; ++k) {
            const double v = std::fabs(real[size_t(pointOf(k, stretch))]);
            // The logarithm is taken only above zero, and magnitudes up to 1 report 0. A magnitude
            // of 54.6 gives about 4 / 4 = 1.
            const double level = v > 0 ? std::log(v) : 0;
            values[k] = level > 0 ? float(level / 4) : 0.0f;
        }
    }
}

} // namespace soundspectrum
