// media/sound/NellyTransform.cpp
//
// With z = w * x over the previous block followed by the current one, the
// MDCT equals the DCT-IV of the folded
//   u[q] = -z[191 - q] - z[192 + q]   (q < 64)
//   u[q] =  z[q - 64] - z[191 - q]    (q >= 64),
// whose second half depends on the previous block only: that is the state.
// The inverse unfolds the DCT-IV v of the coefficients as y[n] = w[n] v[n
// + 64] (n < 64), -w[n] v[191 - n] (n < 192), -w[n] v[n - 192], and adds
// the previous block's tail, which needs only v[0..63] of it.
//
// The DCT-IV runs as a 64-point complex FFT of x[2n] + i x[127 - 2n]
// between a pre- and a post-rotation by the angles pi (8i + 1) / 1024: the
// phase (2n + 1/2)(2k + 1/2) pi / 128 split evenly between the two.
#include "media/sound/NellyTransform.h"

#include <cstdint>

#include <cmath>
#include <complex>

namespace nelly {

namespace {

constexpr int kN = 128;
constexpr int kHalf = 64;
constexpr double kPi = 3.14159265358979323846;

struct Tables {
    float window[2 * kN];
    std::complex<float> rotation[kHalf];
    std::complex<float> twiddle[kHalf / 2];
    uint8_t reversed[kHalf];

    Tables()
    {
        for (int n = 0; n < 2 * kN; ++n)
            window[n] = float(std::sin(kPi * (n + 0.5) / (2 * kN)));
        for (int i = 0; i < kHalf; ++i)
            rotation[i] = std::polar(1.0f, float(-kPi * (8 * i + 1) / (8 * kN)));
        for (int i = 0; i < kHalf / 2; ++i)
            twiddle[i] = std::polar(1.0f, float(-2 * kPi * i / kHalf));
        for (int i = 0; i < kHalf; ++i) {
            int r = 0;
            for (int b = 0; b < 6; ++b)
                r |= ((i >> b) & 1) << (5 - b);
            reversed[i] = uint8_t(r);
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

void fft64(std::complex<float>* a, const Tables& t)
{
    for (int i = 0; i < kHalf; ++i)
        if (i < t.reversed[i])
            std::swap(a[i], a[t.reversed[i]]);
    for (int size = 2; size <= kHalf; size *= 2) {
        const int half = size / 2;
        const int stride = kHalf / size;
        for (int start = 0; start < kHalf; start += size)
            for (int k = 0; k < half; ++k) {
                const std::complex<float> odd = a[start + k + half] * t.twiddle[k * stride];
                a[start + k + half] = a[start + k] - odd;
                a[start + k] += odd;
            }
    }
}

// out[k] = (1/8) sum_n in[n] cos(pi/128 (n + 1/2)(k + 1/2)).
void dct4(const float* in, float* out)
{
    const Tables& t = tables();
    std::complex<float> z[kHalf];
    for (int i = 0; i < kHalf; ++i)
        z[i] = std::complex<float>(in[2 * i], in[kN - 1 - 2 * i]) * t.rotation[i];
    fft64(z, t);
    for (int i = 0; i < kHalf; ++i) {
        const std::complex<float> y = z[i] * t.rotation[i] * 0.125f;
        out[2 * i] = y.real();
        out[kN - 1 - 2 * i] = -y.imag();
    }
}

} // namespace

void forwardTransform(const float* samples, float* coefficients, float* state)
{
    const float* w = tables().window;
    float u[kN];
    for (int q = 0; q < kHalf; ++q) {
        u[q] = -w[191 - q] * samples[63 - q] - w[192 + q] * samples[64 + q];
        u[kHalf + q] = state[q];
    }
    // What this block gives the next one's second half: z[n] - z[127 - n].
    for (int q = 0; q < kHalf; ++q)
        state[q] = w[q] * samples[q] - w[127 - q] * samples[127 - q];
    dct4(u, coefficients);
}

void inverseTransform(const float* coefficients, float* samples, float* state)
{
    const float* w = tables().window;
    float v[kN];
    dct4(coefficients, v);
    for (int n = 0; n < kHalf; ++n) {
        // The previous block's second half: -w[128 + n] v'[63 - n], then
        // -w[192 + n] v'[n].
        samples[n] = w[n] * v[kHalf + n] - w[kN + n] * state[kHalf - 1 - n];
        samples[kHalf + n] = -w[kHalf + n] * v[kN - 1 - n] - w[kN + kHalf + n] * state[n];
    }
    for (int n = 0; n < kHalf; ++n)
        state[n] = v[n];
}

} // namespace nelly
