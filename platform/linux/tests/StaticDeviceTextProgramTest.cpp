// Static text of device fonts end to end (movies/device-static-text.qmvd):
// two texts "Mint" of fonts with DejaVu Sans Bold outlines, the first
// naming "_sans" (a device font the host has), the second a font the host
// lacks, the first again skewed, beside a "_sans" field that makes the
// list show device text.
// Played by the main program in software, direct and GPU mode, and by the host
// session to compare a repaint with a whole redraw.
#include "platform/linux/HostSession.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/FrameTestSupport.h"
#include "platform/linux/tests/ProgramRun.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"

#include "platform/ios/player/CTPlayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// Named: the test sources build as one unit with the other frame tests.
namespace staticdevicetext {

constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 150;

// The two texts' glyphs (baselines at 40 and 80, capitals about 15 high)
// and the field.
constexpr Box kDevice { 8, 20, 100, 28 };
constexpr Box kOutlines { 8, 60, 100, 28 };

using Image = std::vector<uint32_t>; // 0xRRGGBB

Image imageOf(const PngImage& png)
{
    Image pixels(size_t(png.width) * size_t(png.height));
    for (size_t p = 0; p < pixels.size(); ++p) {
        const uint8_t* c = &png.pixels[p * size_t(png.channels)];
        pixels[p] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    }
    return pixels;
}

// How far the box's pixels are from white, summed (a fully black pixel 1).
double inkOf(const Image& image, const Box& box)
{
    double ink = 0;
    for (int32_t y = box.y; y < box.y + box.height; ++y)
        for (int32_t x = box.x; x < box.x + box.width; ++x)
            ink += 1 - double(image[size_t(y) * kWidth + size_t(x)] & 0xFF) / 255;
    return ink;
}

bool sameRows(const Image& image, const Box& a, const Box& b)
{
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x)
            if (image[size_t(a.y + y) * kWidth + size_t(a.x + x)]
                != image[size_t(b.y + y) * kWidth + size_t(b.x + x)])
                return false;
    return true;
}

class StaticDeviceTextFramesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = "/tmp/vh-static-device-text-" + std::to_string(getpid());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    Image play(const char* renderMode)
    {
        const std::string descriptor = m_dir + "/" + renderMode + ".xml";
        std::ofstream(descriptor) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application>\n"
                                  << "  <initialWindow>\n    <renderMode>" << renderMode
                                  << "</renderMode>\n  </initialWindow>\n</application>\n";
        const std::string out = m_dir + "/" + renderMode;
        const ProgramRun run = runProgramAt(VH_PARLOUR,
            "--frames 2 --descriptor " + descriptor + " --out " + out + " " + VH_DEVICE_STATIC_TEXT_MOVIE);
        EXPECT_EQ(run.status, 0) << run.output;
        PngImage png;
        EXPECT_TRUE(readPng(out + "/frame-0002.png", png));
        return png.width == kWidth && png.height == kHeight ? imageOf(png) : Image();
    }

    std::string m_dir;
};

// The device font draws its own glyphs: a regular sans, lighter than the
// bold outlines the same text shows where its font is not installed (the
// two would be equal pixel for pixel were both drawn from outlines).
// Direct mode paints the same pixels as software.
TEST_F(StaticDeviceTextFramesTest, TheInstalledDeviceFontDrawsTheTextInSoftwareAndDirectMode)
{
    const Image software = play("cpu");
    ASSERT_EQ(software.size(), size_t(kWidth * kHeight));
    const double device = inkOf(software, kDevice);
    const double outlines = inkOf(software, kOutlines);
    EXPECT_GT(device, 40) << "the device font's glyphs show";
    EXPECT_GT(outlines, 40);
    EXPECT_FALSE(sameRows(software, kDevice, kOutlines)) << "drawn from the outlines";
    EXPECT_LT(device, outlines * 0.9) << "a regular face is lighter than the bold outlines";
    const Image direct = play("direct");
    EXPECT_TRUE(direct == software) << "direct mode differs from software";
}

// GPU mode draws the device font's outlines through the compositor: the
// frame agrees with software but for the glyphs' anti-aliased rims.
TEST_F(StaticDeviceTextFramesTest, TheGPUFrameAgreesWithSoftware)
{
    const Image software = play("cpu");
    const Image gpu = play("gpu");
    ASSERT_EQ(software.size(), size_t(kWidth * kHeight));
    ASSERT_EQ(gpu.size(), software.size());
    int32_t differing = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const size_t at = size_t(y) * kWidth + size_t(x);
            if (channelDistance(software[at], gpu[at]) > 2
                && !::nearOutline(software, kWidth, kHeight, x, y, 2))
                ++differing;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_FALSE(sameRows(gpu, kDevice, kOutlines)) << "drawn from the outlines";
}

// The host session: the text of the installed font is drawn by the device,
// the other from outlines for good, and so is the skewed one; a repaint after the list's render data
// is freed equals a whole redraw.
TEST(StaticDeviceTextSessionTest, ATextOfAnInstalledDeviceFontKeepsItsDrawingThroughRedraws)
{
    HostSession session;
    ASSERT_TRUE(session.open(VH_DEVICE_STATIC_TEXT_MOVIE, nullptr)) << session.error();
    session.runFrame();
    session.runFrame();
    DisplayList* list = session.player()->mainDisplayList();
    ASSERT_TRUE(list->showsDeviceText);
    SObject* root = timelineRoot(session.player());
    ASSERT_NE(root, nullptr);
    SObject* device = atDepth(root, 1);
    SObject* outlines = atDepth(root, 2);
    ASSERT_TRUE(device && outlines);
    EXPECT_TRUE(device->deviceTextData);
    EXPECT_EQ(device->character()->deviceTextState, 1);
    EXPECT_FALSE(outlines->deviceTextData);
    EXPECT_EQ(outlines->character()->deviceTextState, 2);
    // The same text skewed: its character drawable by device fonts, the
    // node drawn from outlines.
    SObject* skewed = atDepth(root, 4);
    ASSERT_NE(skewed, nullptr);
    EXPECT_EQ(skewed->character(), device->character());
    EXPECT_FALSE(skewed->deviceTextData);
    EXPECT_NE(skewed->edges, nullptr);
    const std::string dir = "/tmp/vh-static-device-session-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(writeSurfacePng(*session.surface(), dir + "/first.png"));
    list->freeRenderCaches();
    list->invalidateAll();
    list->render();
    ASSERT_TRUE(writeSurfacePng(*session.surface(), dir + "/again.png"));
    PngImage first, again;
    ASSERT_TRUE(readPng(dir + "/first.png", first));
    ASSERT_TRUE(readPng(dir + "/again.png", again));
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(device->deviceTextData);
    EXPECT_TRUE(first.pixels == again.pixels) << "a redraw from nothing paints the same";
    EXPECT_GT(inkOf(imageOf(again), kDevice), 40);
}

} // namespace staticdevicetext
