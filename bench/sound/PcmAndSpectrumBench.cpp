// bench/sound/PcmAndSpectrumBench.cpp: Sound.loadPCMFromByteArray's
// resampler (a 32-tap windowed sinc of 5 or 65 phases) converting one
// second of stereo floats to 44.1 kHz 16-bit, beside libsamplerate's
// fastest sinc converter doing the same; and SoundMixer.computeSpectrum's
// FFT mode (two 2,048-point transforms of 512 captured frames, 256
// log magnitudes each) beside FFTW's real transform of the same points.
#include "bench/BenchSmoke.h"
#include "media/sound/PcmResampler.h"
#include "media/sound/SoundSpectrum.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <samplerate.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// One second at rate of a two-tone stereo signal, as float pairs.
std::vector<float> secondAt(int rate)
{
    std::vector<float> values(2 * size_t(rate));
    for (int i = 0; i < rate; ++i) {
        values[2 * size_t(i)] = float(0.4 * std::sin(2 * M_PI * 440.0 * i / rate));
        // Right differs from left in pitch, level and phase, so the two channels carry different
        // data.
        values[2 * size_t(i) + 1] = float(0.3 * std::sin(2 * M_PI * 1250.0 * i / rate + 1));
    }
    return values;
}

// Times the conversion alone: the filter depends only on the rate, so it is built once before the
// loop, as are the input and the output buffer.
void resampleWithOurs(benchmark::State& state)
{
    const int rate = int(state.range(0));
    const std::vector<float> input = secondAt(rate);
    const pcmresample::Filter filter = pcmresample::makeFilter(rate);
    const uint32_t outFrames = uint32_t(pcmresample::outputFrames(uint32_t(rate), rate));
    std::vector<int16_t> out(2 * size_t(outFrames));
    pcmresample::Input source;
    source.bytes = reinterpret_cast<const uint8_t*>(input.data());
    source.frames = uint32_t(rate);
    // Length is in bytes where frames counts float pairs: at 22,050 Hz, 22,050 frames make 176,400
    // bytes.
    source.length = uint32_t(input.size() * sizeof(float));
    for (auto _ : state) {
        pcmresample::convert(source, rate, filter, out.data(), outFrames);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are input frames, counted the same way in the libsamplerate run, so the two rates
    // compare directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * rate);
}
BENCHMARK(resampleWithOurs)
    ->Name("LoadPcmResamplesASecond")
    ->Arg(22050)
    ->Arg(48000)
    ->Unit(benchmark::kMillisecond);

// Goes through src_simple, which creates and frees its converter on each call, so that set-up is
// part of the time. The result is then turned into 16-bit values inside the loop, to end in the
// same format as ours.
void resampleWithLibsamplerate(benchmark::State& state)
{
    const int rate = int(state.range(0));
    const std::vector<float> input = secondAt(rate);
    // One second in gives one second out, 44,100 frames at either rate. The product is taken in
    // double because 48,000 x 44,100 is too large for a 32-bit int.
    const long outFrames = long(std::floor(double(rate) * 44100.0 / rate));
    std::vector<float> converted(2 * size_t(outFrames));
    std::vector<short> out(converted.size());
    for (auto _ : state) {
        SRC_DATA data {};
        data.data_in = input.data();
        data.input_frames = rate;
        data.data_out = converted.data();
        data.output_frames = outFrames;
        // The ratio is output over input: 2.0 from 22,050 Hz, 0.91875 from 48,000 Hz.
        data.src_ratio = 44100.0 / rate;
        src_simple(&data, SRC_SINC_FASTEST, 2);
        src_float_to_short_array(converted.data(), out.data(), int(converted.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * rate);
}
BENCHMARK(resampleWithLibsamplerate)
    ->Name("LibsamplerateResamplesASecond")
    ->Arg(22050)
    ->Arg(48000)
    ->Unit(benchmark::kMillisecond);

// Lays the channels out one after the other, not interleaved: left in the first 512 values, right
// in the next 512. Both spectrum benchmarks read this layout.
std::vector<int16_t> capturedFrames()
{
    std::vector<int16_t> captured(2 * soundspectrum::kCapturedFrames);
    for (int f = 0; f < soundspectrum::kCapturedFrames; ++f) {
        captured[size_t(f)] = int16_t(12000 * std::sin(2 * M_PI * 5 * f / 512.0));
        // The constant 2000 puts energy in the lowest bin too; the peak of 11,000 still fits 16
        // bits.
        captured[512 + size_t(f)] = int16_t(9000 * std::sin(2 * M_PI * 31 * f / 512.0) + 2000);
    }
    return captured;
}

void spectrumWithOurs(benchmark::State& state)
{
    const std::vector<int16_t> captured = capturedFrames();
    float values[2 * soundspectrum::kValuesPerChannel];
    for (auto _ : state) {
        soundspectrum::compute(captured.data(), true, 0, values);
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(spectrumWithOurs)->Name("ComputeSpectrumFftMode")->Unit(benchmark::kMicrosecond);

// FFTW's real transform of the same zero-padded points, the plan made
// once, and the same 256 log magnitudes of every other bin.
void spectrumWithFftw(benchmark::State& state)
{
    const std::vector<int16_t> captured = capturedFrames();
    double* in = fftw_alloc_real(soundspectrum::kFftPoints);
    // A real transform of n points yields n / 2 + 1 complex bins, the rest being their mirror
    // images.
    fftw_complex* bins = fftw_alloc_complex(soundspectrum::kFftPoints / 2 + 1);
    // FFTW_ESTIMATE plans without running trial transforms, so the input need not be filled yet.
    fftw_plan plan = fftw_plan_dft_r2c_1d(soundspectrum::kFftPoints, in, bins, FFTW_ESTIMATE);
    float values[2 * soundspectrum::kValuesPerChannel];
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            // The captured frames fill only the front of the input; the remaining points must be
            // zero, and the allocation does not clear them.
            std::memset(in, 0, sizeof(double) * soundspectrum::kFftPoints);
            for (int f = 0; f < soundspectrum::kCapturedFrames; ++f)
                in[f] = captured[size_t(side * 512 + f)] / 32768.0;
            fftw_execute(plan);
            for (int k = 0; k < soundspectrum::kValuesPerChannel; ++k) {
                // The level comes from the absolute real part alone; the imaginary part is not
                // read. Stepping by 2 takes bins 0, 2, 4 and so on.
                const double v = std::fabs(bins[2 * k][0]);
                // A zero bin is given level 0, as its logarithm would be minus infinity. Values
                // below 1 have negative logarithms and are clamped to 0 on the next line; a value
                // of 100 gives 4.605 / 4, about 1.15.
                const double level = v > 0 ? std::log(v) : 0;
                values[side * soundspectrum::kValuesPerChannel + k] = float(level > 0 ? level / 4 : 0);
            }
        }
        benchmark::DoNotOptimize(values);
    }
    // The plan refers to both arrays, so it goes before they are freed.
    fftw_destroy_plan(plan);
    fftw_free(bins);
    fftw_free(in);
}
BENCHMARK(spectrumWithFftw)->Name("FftwSpectrumOfTheSamePoints")->Unit(benchmark::kMicrosecond);

} // namespace
