// text/classic/base/ContrastTables.cpp
//
// The tables are made once from five knots per class, (0, 0), (64, v1),
// (128, v2), (192, v3), (255, 255), joined by a monotone cubic (tangents
// limited so that no segment overshoots). The knots are the telling values
// every class is known by.
#include "text/classic/base/ContrastTables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kClasses = 7;
constexpr double kInputs[5] = { 0, 64, 128, 192, 255 };
constexpr double kKnots[kClasses][3] = {
    { 38, 82, 138 }, // class 1: dark text, coverage darkened
    { 42, 90, 149 }, { 59, 120, 183 }, { 73, 136, 197 }, { 82, 145, 202 }, { 92, 154, 207 },
    { 103, 162, 212 }, // class 7: light text, coverage lightened
};

using Table = std::array<uint8_t, 256>;

Table curveThrough(const double (&y)[5])
{
    double slope[4];
    for (int i = 0; i < 4; ++i)
        slope[i] = (y[i + 1] - y[i]) / (kInputs[i + 1] - kInputs[i]);
    // Tangents: the harmonic mean of neighbouring slopes keeps the curve
    // monotone; the ends take their one slope.
    double tangent[5];
    tangent[0] = slope[0];
    tangent[4] = slope[3];
    for (int i = 1; i < 4; ++i)
        tangent[i] = slope[i - 1] * slope[i] <= 0 ? 0 : 2 / (1 / slope[i - 1] + 1 / slope[i]);
    Table table {};
    for (int x = 0; x < 256; ++x) {
        int i = 0;
        while (i < 3 && x > kInputs[i + 1])
            ++i;
        const double h = kInputs[i + 1] - kInputs[i];
        const double t = (x - kInputs[i]) / h;
        const double t2 = t * t;
        const double t3 = t2 * t;
        const double v = (2 * t3 - 3 * t2 + 1) * y[i] + (t3 - 2 * t2 + t) * h * tangent[i]
            + (-2 * t3 + 3 * t2) * y[i + 1] + (t3 - t2) * h * tangent[i + 1];
        table[size_t(x)] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
    }
    return table;
}

const std::array<Table, kClasses>& tables()
{
    static const std::array<Table, kClasses> made = [] {
        std::array<Table, kClasses> out {};
        for (int c = 0; c < kClasses; ++c) {
            const double knots[5] = { 0, kKnots[c][0], kKnots[c][1], kKnots[c][2], 255 };
            out[size_t(c)] = curveThrough(knots);
        }
        return out;
    }();
    return made;
}

} // namespace

const uint8_t* contrastTable(int32_t brightnessClass)
{
    if (brightnessClass < 1 || brightnessClass > kClasses)
        brightnessClass = 4;
    return tables()[size_t(brightnessClass - 1)].data();
}

int32_t brightnessClassOf(uint32_t colour)
{
    const uint32_t r = (colour >> 16) & 0xFF;
    const uint32_t g = (colour >> 8) & 0xFF;
    const uint32_t b = colour & 0xFF;
    const uint32_t s = 3 * r + 6 * g + b;
    if (s < 255)
        return 1;
    if (s < 765)
        return 2;
    if (s < 1275)
        return 3;
    if (s < 1530)
        return 4;
    if (s <= 1784)
        return 5;
    if (s < 2040)
        return 6;
    return 7;
}
