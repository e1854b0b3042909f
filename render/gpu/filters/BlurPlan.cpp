// render/gpu/filters/BlurPlan.cpp
#include "render/gpu/filters/BlurPlan.h"

#include "render/bitmap/filters/FilterGeometry.h"

#include <algorithm>
#include <cmath>

float blurRadius(double amount, float scale, int32_t quality)
{
    const double b = finiteOrZero(amount);
    const float r = std::max(float((b - 1) * double(scale) + 1), 1.0f) * qualityFactor(quality) * 0.5f;
    return r <= 1 || !std::isfinite(r) ? 0.0f : r;
}

BlurAxis planBlurAxis(float radius, float extent)
{
    BlurAxis axis;
    axis.radius = radius;
    float w = extent;
    float working = radius;
    while (working > 4) {
        const float half = std::ceil(w * 0.5f);
        if (half < 1)
            break;
        axis.factor = (w / half) * axis.factor;
        w = half;
        working *= 0.5f;
        ++axis.down;
        if (working <= 4)
            break;
    }
    const float d = radius / axis.factor;
    axis.taps = d == 0 ? 0 : d <= 2 ? 3 : d <= 4 ? 5 : d <= 6 ? 7 : 9;
    return axis;
}

int32_t blurTapWeights(
    int32_t taps, float radius, float factor, int32_t quality, float weight[5], float offset[4])
{
    if (taps < 3)
        return 0;
    const int32_t m = std::min(taps, 9);
    float values[9] = { 1 };
    if (quality == 1) {
        const float k = std::max(radius / factor - 0.5f, 0.0f);
        for (int32_t i = 1; i < m; ++i)
            values[i] = k >= float(i) ? 1.0f : k > float(i - 1) ? k - float(i - 1) : 0.0f;
    } else {
        const float sigma = radius * 0.33333334f;
        for (int32_t i = 1; i < m; ++i) {
            const float d = float(i) * factor;
            values[i] = std::exp(-(d * d) / (2 * sigma * sigma));
        }
    }
    float sum = values[0];
    for (int32_t i = 1; i < m; ++i)
        sum += 2 * values[i];
    for (int32_t i = 0; i < m; ++i)
        values[i] /= sum;
    weight[0] = values[0];
    const int32_t pairs = m >> 1;
    for (int32_t k = 0; k < pairs; ++k) {
        const float a = values[2 * k + 1];
        const float b = values[2 * k + 2];
        weight[k + 1] = a + b;
        offset[k] = a + b == 0 ? 0 : b / (a + b) + float(2 * k + 1);
    }
    return pairs;
}
