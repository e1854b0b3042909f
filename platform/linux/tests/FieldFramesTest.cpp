// A movie's edit-text field of an embedded font (movies/edit-text.qmvd)
// played by the host session: the frame shows the field's glyphs as
// outlines inside the field and leaves the rest of the stage untouched.
#include "platform/linux/HostSession.h"
#include "platform/linux/PngWriter.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "render/bitmap/core/PixelSurface.h"

#include "platform/ios/player/CTPlayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 100;
// The field's place and size in pixels.
constexpr int32_t kFieldX = 20, kFieldY = 20, kFieldWidth = 160, kFieldHeight = 70;

uint32_t greyAt(const PngImage& image, int32_t x, int32_t y)
{
    const uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.channels)];
    return (uint32_t(p[0]) + p[1] + p[2]) / 3;
}

bool insideField(int32_t x, int32_t y)
{
    return x >= kFieldX && x < kFieldX + kFieldWidth && y >= kFieldY && y < kFieldY + kFieldHeight;
}

TEST(FieldFrames, AnEmbeddedFontFieldShowsItsGlyphsInsideTheField)
{
    const std::string dir = "/tmp/vh-field-frames-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    HostSession session;
    ASSERT_TRUE(session.open(VH_EDIT_TEXT_MOVIE, nullptr)) << session.error();
    CTPlayer* player = session.player();
    player->setQuality(CorePlayer::kQualityHigh);
    View::resize(*player->mainDisplayList(), View::kScheduleRedraw);
    ASSERT_EQ(session.stageWidth(), kWidth);
    ASSERT_EQ(session.stageHeight(), kHeight);
    session.runFrame();
    ASSERT_NE(session.surface(), nullptr);
    const std::string path = dir + "/field.png";
    ASSERT_TRUE(writeSurfacePng(*session.surface(), path));
    PngImage frame;
    ASSERT_TRUE(readPng(path, frame));
    std::filesystem::remove_all(dir);
    ASSERT_EQ(frame.width, kWidth);

    // Dark (glyph) pixels only inside the field; a 40-pixel "HI" covers a
    // good share of its first line.
    int64_t darkInside = 0, darkOutside = 0;
    int32_t left = kWidth, right = -1, top = kHeight, bottom = -1;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            if (greyAt(frame, x, y) >= 128)
                continue;
            if (!insideField(x, y)) {
                ++darkOutside;
                continue;
            }
            ++darkInside;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    EXPECT_EQ(darkOutside, 0);
    EXPECT_GT(darkInside, 300);
    // The text starts past the field's 2-pixel inset, its capitals stand
    // about 29 pixels tall (0.73 em of 40 pixels) and "HI" is wider than tall.
    EXPECT_GE(left, kFieldX + 2);
    EXPECT_GE(top, kFieldY + 2);
    EXPECT_NEAR(bottom - top + 1, 29, 3);
    EXPECT_GT(right - left + 1, bottom - top + 1);
    // H: two stems with white between them at mid-height above the bar.
    const int32_t row = top + (bottom - top) / 4;
    int32_t runs = 0;
    bool inDark = false;
    for (int32_t x = left; x <= right; ++x) {
        const bool dark = greyAt(frame, x, row) < 128;
        if (dark && !inDark)
            ++runs;
        inDark = dark;
    }
    EXPECT_EQ(runs, 3) << "H's two stems and I's one";
}

} // namespace
