// platform/linux/tests/ScreenCompositorTest.cpp: the screen's layers: the
// background under a scaled, placed stage layer, a translucent picture over
// both, and an image view's four turns.
#include "platform/linux/ScreenCompositor.h"

#include <gtest/gtest.h>

#include <vector>

namespace linuxhost::screencompositor {
namespace {

TEST(ScreenCompositor, TheStageOverTheBackgroundAndPicturesOverBoth)
{
    ScreenCompositor screen(4, 2, 0xFF000010);
    const std::vector<uint32_t> stage = { 0xFF00FF00 };
    screen.drawStageLayer({ stage.data(), 1, 1 }, 2, 1, 0);
    // Half-covering white, premultiplied.
    const std::vector<uint32_t> veil = { 0x80808080 };
    screen.drawImageView({ veil.data(), 1, 1 }, { 3, 0, 1, 2 }, 0);
    EXPECT_EQ(screen.pixels(),
        (std::vector<uint32_t> { 0xFF000010, 0xFF00FF00, 0xFF00FF00, 0xFF808088, 0xFF000010, 0xFF00FF00,
            0xFF00FF00, 0xFF808088 }));
}

// A 2x1 picture, A then B, in a 1x2 or 2x1 frame as each orientation turns it.
TEST(ScreenCompositor, AnImageViewTurnsAsItsOrientationSays)
{
    const uint32_t a = 0xFFAA0000, b = 0xFF0000BB;
    const std::vector<uint32_t> picture = { a, b };
    const struct {
        int32_t orientation;
        int32_t width;
        int32_t height;
        std::vector<uint32_t> pixels;
    } cases[] = {
        { 0, 2, 1, { a, b } },
        { 1, 2, 1, { b, a } },
        // Left: the picture's top at the frame's left, its left end at the bottom.
        { 2, 1, 2, { b, a } },
        { 3, 1, 2, { a, b } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        ScreenCompositor screen(c.width, c.height, 0);
        screen.drawImageView({ picture.data(), 2, 1 }, { 0, 0, c.width, c.height }, c.orientation);
        EXPECT_EQ(screen.pixels(), c.pixels);
    }
}

} // namespace
} // namespace linuxhost::screencompositor
