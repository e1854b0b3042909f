// media/sound/PcmResampler.cpp
#include "media/sound/PcmResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pcmresample {

namespace {

// Resamples by pushing input frames through a 32-slot ring per side and weighing the ring with one
// row of filter taps for each output frame. makeFilter() builds the rows from a sinc times
// window(), and convert() picks a row by how far the output instant lies between two input frames.
// Reader hides the sample format, so the ring holds floats on the 16-bit scale. The Filter handed
// to convert() must have been made for the same sampleRate.
constexpr int kTaps = 32;
constexpr double kPi = 3.14159265;

// The window: the series sum of ((8 sqrt(1 - (d/16)^2))^k / k!)^2 until a
// term adds no more than 1e-21 of the sum.
double window(double d)
{
    // y runs from 8 at the centre to 0 at d = 16, where the series stops at 1. The max keeps
    // rounding from giving sqrt a negative argument.
    const double y = 8.0 * std::sqrt(std::max(0.0, 1.0 - (d / 16.0) * (d / 16.0)));
    double sum = 1.0;
    double factor = 1.0; // y^k / k!
    for (int k = 1; k < 500; ++k) {
        factor *= y / k;
        const double term = factor * factor;
        sum += term;
        if (term <= 1e-21 * sum)
            break;
    }
    return sum;
}

// These rates are multiples of 11,025, so an output instant can fall only on a quarter of an input
// frame and four phases are exact.
bool isQuarterRate(double rate)
{
    return rate == 11025 || rate == 22050 || rate == 88200;
}

struct Reader {
    const Input& input;
    uint32_t next = 0;
    uint32_t bytesPerFrame() const { return (input.isFloat ? 4u : 2u) * (input.stereo ? 2u : 1u); }
    // A frame cut short by the end of the bytes isn't read: 20 bytes of stereo floats give two
    // frames. The product is 64-bit so that large frame counts can't wrap.
    bool more() const { return next < input.frames && uint64_t(next + 1) * bytesPerFrame() <= input.length; }
    float value(const uint8_t* at) const
    {
        if (input.isFloat) {
            uint32_t bits = input.littleEndian
                ? uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24
                : uint32_t(at[3]) | uint32_t(at[2]) << 8 | uint32_t(at[1]) << 16 | uint32_t(at[0]) << 24;
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f * 32767.0f;
        }
        const uint16_t bits
            = input.littleEndian ? uint16_t(at[0] | at[1] << 8) : uint16_t(at[1] | at[0] << 8);
        return float(int16_t(bits));
    }
    void read(float& left, float& right)
    {
        const uint8_t* at = input.bytes + size_t(next) * bytesPerFrame();
        left = value(at);
        right = input.stereo ? value(at + (input.isFloat ? 4 : 2)) : left;
        ++next;
    }
};

int16_t clampSample(double value)
{
    const double rounded = std::round(value);
    // Only NaN differs from itself. It has to go before the clamp, which would pass it on to an
    // undefined integer conversion.
    if (!(rounded == rounded))
        return 0;
    return int16_t(std::clamp(rounded, -32768.0, 32767.0));
}

} // namespace

Filter makeFilter(double sampleRate)
{
    Filter filter;
    if (sampleRate == 44100)
        return filter;
    const bool quarter = isQuarterRate(sampleRate);
    const int steps = quarter ? 4 : 64;
    filter.phases = steps + 1;
    filter.step = quarter ? 1.0 / 11025 : 64.0 / 44100;
    filter.taps.resize(size_t(filter.phases) * kTaps);
    // Above 44,100 Hz the sinc is widened to remove what the output rate can't carry; 88,200 Hz
    // gives a cutoff of 0.5.
    const double cutoff = std::min(1.0, 44100.0 / sampleRate);
    for (int phase = 0; phase < steps; ++phase) {
        const double p = double(phase) / steps;
        float* taps = filter.taps.data() + size_t(phase) * kTaps;
        double sum = 0;
        double values[kTaps];
        for (int i = 0; i < kTaps; ++i) {
            // Tap 15 is the centre at phase 0, and p moves the centre towards tap 16, a later
            // input frame.
            const double d = i - 15 - p;
            const double a = kPi * cutoff * d;
            // At phase 0 the centre tap has a = 0, and sin(a) / a would be 0 / 0.
            const double sinc = std::fabs(a) < 1.8e-8 ? 1.0 : std::sin(a) / a;
            values[i] = sinc * window(d);
            sum += values[i];
        }
        for (int i = 0; i < kTaps; ++i)
            taps[i] = float(sum != 0 ? values[i] / sum : 0);
    }
    // The extra row exists because the index is rounded: at 48,000 Hz position 43,800 gives 63.56,
    // which becomes 64.
    std::copy_n(filter.taps.data(), kTaps, filter.taps.data() + size_t(steps) * kTaps);
    return filter;
}

uint64_t outputFrames(uint32_t samples, double sampleRate)
{
    return uint64_t(std::floor(double(samples) * 44100.0 / sampleRate));
}

void convert(const Input& input, double sampleRate, const Filter& filter, int16_t* out, uint32_t outFrames)
{
    Reader reader { input };
    float history[2][kTaps] = {};
    int newest = kTaps - 1; // the ring slot written last
    double accumulator = 0;
    for (uint32_t frame = 0; frame < outFrames; ++frame) {
        // The accumulator counts in 1/44,100 of an input frame and ends this loop in -44,100 up to
        // but not including 0. At 22,050 Hz it goes 0, read, -44,100, -22,050, 0, read: one input
        // frame for two outputs, at phases 0 and 2.
        while (accumulator >= 0 && reader.more()) {
            newest = (newest + 1) % kTaps;
            reader.read(history[0][newest], history[1][newest]);
            accumulator -= 44100;
        }
        // Still owed input that is not there: the input has run out.
        if (accumulator >= 0) {
            std::fill(out + 2 * size_t(frame), out + 2 * size_t(outFrames), int16_t(0));
            return;
        }
        // The slot after the newest is the next to be overwritten and so holds the oldest frame,
        // which lines up with tap 0.
        const int oldest = (newest + 1) % kTaps;
        for (int side = 0; side < 2; ++side) {
            double value;
            if (filter.phases) {
                const int phase
                    = std::clamp(int(std::lround(filter.step * (accumulator + 44100))), 0, filter.phases - 1);
                const float* taps = filter.taps.data() + size_t(phase) * kTaps;
                value = 0;
                for (int i = 0; i < kTaps; ++i)
                    value += double(history[side][(oldest + i) % kTaps]) * taps[i];
            } else {
                // At 44,100 Hz there are no taps, and taking the oldest slot keeps the same
                // 31-frame lag as the filtered path.
                value = history[side][oldest];
            }
            out[2 * size_t(frame) + side] = clampSample(value);
        }
        accumulator += sampleRate;
    }
}

} // namespace pcmresample
