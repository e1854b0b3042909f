// platform/ios/app/tests/CTLaunchImageTest.cpp: the launch picture chosen
// for phones and tablets by screen, scale and orientation, what a failed
// landscape look-up changes, and the large tablet's own pictures.
#include "platform/ios/app/CTLaunchImage.h"

#include "platform/ios/CTAppDescriptor.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tvmplus::platformtest::launchimage {

class CTLaunchImageTest : public testing::Test {
protected:
    CTLaunchImage selector(LaunchImageDevice device)
    {
        return CTLaunchImage(m_descriptor, device, [this](const std::string& name) {
            m_asked.push_back(name);
            return m_files.count(name) > 0;
        });
    }
    static LaunchImageDevice phone(int32_t longer, double scale, int32_t statusBar)
    {
        LaunchImageDevice device;
        device.model = "iPhone";
        device.screenWidth = longer;
        device.screenHeight = longer == 667 ? 375 : 414;
        device.nativeScale = scale;
        device.statusBarOrientation = statusBar;
        return device;
    }

    CTAppDescriptor m_descriptor;
    std::set<std::string> m_files;
    std::vector<std::string> m_asked;
};

TEST_F(CTLaunchImageTest, APhonesBaseNameBySizeAndOrientation)
{
    const struct {
        int32_t longer;
        int32_t statusBar;
        bool landscapeAbsent;
        const char* base;
    } cases[] = {
        { 667, 3, false, "Default-Landscape-375w-667h" },
        { 667, 3, true, "Default-375w-667h" },
        { 667, 1, false, "Default-375w-667h" },
        { 736, 4, false, "Default-Landscape-414w-736h" },
        { 812, 1, false, "Default-812h" },
        { 896, 3, true, "Default-414w-896h" },
        { 568, 3, false, "Default-568h" },
        { 480, 3, false, "Default" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        m_descriptor.setLandscapeImageAbsent(c.landscapeAbsent);
        EXPECT_EQ(selector(phone(c.longer, 2, c.statusBar)).launchImageFileBase(), c.base);
    }
    // The bundle may name the base, for the family first.
    m_descriptor.setValue("UILaunchImageFile", CTAppDescriptor::Value::ofText("Splash"));
    EXPECT_EQ(selector(phone(667, 2, 1)).launchImageFileBase(), "Splash-375w-667h");
    m_descriptor.setValue("UILaunchImageFile~iphone", CTAppDescriptor::Value::ofText("PhoneSplash"));
    EXPECT_EQ(selector(phone(667, 2, 1)).launchImageFileBase(), "PhoneSplash");
}

// A 3x phone without a portrait picture or a landscape "@3x" one looks
// once more under the portrait-named base and marks the landscape absent.
TEST_F(CTLaunchImageTest, AThreeTimesPhoneWithoutItsLandscapePictureFallsToPortrait)
{
    m_files = { "Default-414w-736h@3x.png" };
    CTLaunchImage launch = selector(phone(736, 3, 3));
    EXPECT_EQ(launch.defaultImage(), (LaunchImage { "Default-414w-736h@3x.png", 0 }));
    EXPECT_TRUE(m_descriptor.landscapeImageAbsent());
    EXPECT_EQ(m_asked,
        (std::vector<std::string> { "Default-Portrait.png", "Default-Portrait@2x.png",
            "Default-Landscape-414w-736h@3x.png", "Default-414w-736h@3x.png" }));
    // Turned to the side the picture is shown turned.
    EXPECT_EQ(launch.defaultImageForDeviceOrientation(3), (LaunchImage { "Default-414w-736h@3x.png", 2 }));
    EXPECT_EQ(launch.defaultImageForDeviceOrientation(2), (LaunchImage { "Default-414w-736h@3x.png", 1 }));
}

// Settings are read once, so each case has a descriptor of its own.
TEST_F(CTLaunchImageTest, ATabletsPictureByDescriptorAndOrientation)
{
    m_files = { "Default-Portrait.png", "Default-Landscape.png", "Default-LandscapeRight.png", "Default.png",
        "IpadPro12inchPortrait.png", "IpadPro12inchLandscape.png" };
    LaunchImageDevice large;
    large.screenWidth = 1366;
    large.screenHeight = 1024;
    const struct {
        const char* name;
        const char* aspect;
        const char* orientation;
        LaunchImageDevice device;
        int32_t deviceOrientation;
        LaunchImage image;
    } cases[] = {
        // Without "UIInterfaceOrientation" and not auto-orienting: the
        // suffix the aspect ratio asks for.
        { "portrait", nullptr, nullptr, {}, 1, { "Default-Portrait.png", 0 } },
        { "landscape", "landscape", nullptr, {}, 1, { "Default-Landscape.png", 3 } },
        { "landscape lying", "landscape", nullptr, {}, 3, { "Default-Landscape.png", 0 } },
        // The orientation the bundle names, its prefix removed.
        { "named", nullptr, "UIInterfaceOrientationLandscapeRight", {}, 1,
            { "Default-LandscapeRight.png", 0 } },
        { "named landscape", "landscape", "UIInterfaceOrientationLandscapeRight", {}, 1,
            { "Default-LandscapeRight.png", 3 } },
        // The 12.9-inch tablet has its own pictures; upside down it has none
        // of its own and falls through to the suffix of its aspect ratio.
        { "large", nullptr, nullptr, large, 4, { "IpadPro12inchLandscape.png", 0 } },
        { "large upside down", nullptr, nullptr, large, 2, { "IpadPro12inchPortrait.png", 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_descriptor = CTAppDescriptor();
        m_descriptor.setValue("CTAutoOrients", CTAppDescriptor::Value::ofText("false"));
        if (c.aspect)
            m_descriptor.setValue("CTAspectRatio", CTAppDescriptor::Value::ofText(c.aspect));
        if (c.orientation)
            m_descriptor.setValue("UIInterfaceOrientation", CTAppDescriptor::Value::ofText(c.orientation));
        LaunchImageDevice device = c.device;
        device.deviceOrientation = c.deviceOrientation;
        EXPECT_EQ(selector(device).currentLaunchImage(), c.image);
    }
    large.deviceOrientation = 2;
    EXPECT_EQ(selector(large).launchImageForIpadPro12inch(), std::nullopt);
}

TEST_F(CTLaunchImageTest, ATabletFallsBackByOrientation)
{
    m_files = { "Default-Landscape.png", "Default.png" };
    LaunchImageDevice pad;
    pad.deviceOrientation = 3;
    int32_t didFallback = -1;
    CTLaunchImage launch = selector(pad);
    EXPECT_EQ(
        launch.defaultImageForOrientationSuffix("Portrait", std::nullopt, false, didFallback), std::nullopt);
    EXPECT_EQ(didFallback, 0);
    EXPECT_EQ(
        launch.defaultImageForOrientationSuffix("LandscapeLeft", std::string("Landscape"), true, didFallback),
        (LaunchImage { "Default-Landscape.png", 0 }));
    EXPECT_EQ(didFallback, 1);
    EXPECT_EQ(launch.defaultImageForOrientationSuffix("Portrait", std::nullopt, true, didFallback),
        (LaunchImage { "Default.png", 0 }));
    EXPECT_EQ(didFallback, 2);
    // Below system version 8 the picture is turned to the device.
    pad.systemMajorVersion = 7;
    EXPECT_EQ(selector(pad).defaultImageForDeviceOrientation(2), (LaunchImage { "Default.png", 1 }));
}

} // namespace tvmplus::platformtest::launchimage
