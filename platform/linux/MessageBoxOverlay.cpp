// platform/linux/MessageBoxOverlay.cpp
#include "platform/linux/MessageBoxOverlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Builds an opaque panel in memory, draws its rules over the fill, and hands it to the compositor
// centred and at its own size, so it is not scaled again.
constexpr uint32_t kPanel = 0xFFF2F2F2u;
constexpr uint32_t kRule = 0xFFB4B4B4u;
constexpr double kWidthPoints = 270;
constexpr double kHeightPoints = 120;
// The buttons' row, from the panel's bottom.
constexpr double kButtonRowPoints = 44;

} // namespace

void drawMessageBox(ScreenCompositor& screen, double scale)
{
    // A tenth of the screen stays clear around a box that would not fit.
    const int32_t width = std::min(int32_t(std::lround(kWidthPoints * scale)), screen.width() * 8 / 10);
    const int32_t height = std::min(int32_t(std::lround(kHeightPoints * scale)), screen.height() * 8 / 10);
    // Past this check, the panel has room for both rules.
    if (width <= 2 || height <= 2)
        return;
    std::vector<uint32_t> panel(size_t(width) * size_t(height), kPanel);
    // At scale 2 an uncapped panel is 240 rows high and the rule falls on row 240 - 88 = 152. The
    // inner minimum keeps the row at 1 or more when a small screen has cut the height below the
    // button row's.
    const int32_t ruleRow = height - std::min(height - 1, int32_t(std::lround(kButtonRowPoints * scale)));
    for (int32_t x = 0; x < width; ++x)
        panel[size_t(ruleRow) * size_t(width) + size_t(x)] = kRule;
    for (int32_t y = ruleRow; y < height; ++y)
        panel[size_t(y) * size_t(width) + size_t(width / 2)] = kRule;
    const ScreenCompositor::Frame frame { (screen.width() - width) / 2, (screen.height() - height) / 2, width,
        height };
    screen.drawImageView({ panel.data(), width, height }, frame, 0);
}
