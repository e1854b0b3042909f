// platform/linux/LetterboxOverlay.cpp
#include "platform/linux/LetterboxOverlay.h"

#include <algorithm>
#include <cmath>

namespace {

// Paints both pairs of bars straight into the frame's pixels, turning each bar's size into a whole
// thickness and mixing its colour in channel by channel. The left and right pair goes first, so
// corners where both pairs stand are blended twice. The frame's own alpha byte is kept throughout.
uint32_t blend(uint32_t under, uint32_t rgb, double alpha)
{
    uint32_t out = under & 0xFF000000u;
    for (int shift : { 16, 8, 0 }) {
        const double a = double((under >> shift) & 0xFF);
        const double b = double((rgb >> shift) & 0xFF);
        out |= uint32_t(std::lround(a + (b - a) * alpha)) << shift;
    }
    return out;
}

// Bars of thickness pixels, clamped to half the side they stand across.
int32_t thicknessOf(const extensions::LetterboxPair& pair, int32_t across)
{
    if (!pair.shown() || !std::isfinite(pair.size))
        return 0;
    // A size of 10.2 gives 11 pixels; across 101 pixels the cap is 50, which leaves the middle one
    // clear. The minimum is taken in double, so a huge size is cut down before the cast.
    return int32_t(std::min(std::ceil(pair.size), double(across / 2)));
}

} // namespace

void drawLetterbox(
    std::vector<uint32_t>& image, int32_t width, int32_t height, const extensions::ExtensionState& bars)
{
    if (width <= 0 || height <= 0 || image.size() < size_t(width) * size_t(height))
        return;
    const auto paint = [&](const extensions::LetterboxPair& pair, bool columns) {
        const int32_t thickness = thicknessOf(pair, columns ? width : height);
        // Above 1, a channel could leave 0 to 255 and spill into its neighbours in blend.
        const double alpha = std::min(pair.alpha, 1.0);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const int32_t along = columns ? x : y;
                const int32_t side = columns ? width : height;
                if (along < thickness || along >= side - thickness) {
                    uint32_t& pixel = image[size_t(y) * size_t(width) + size_t(x)];
                    pixel = blend(pixel, pair.rgb, alpha);
                }
            }
    };
    paint(bars.horizontal, true);
    paint(bars.vertical, false);
}
