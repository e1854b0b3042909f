// platform/ios/tests/PlatformCapabilitiesTest.cpp: what the device tells
// content: the language code, the OS text and the server string's platform
// part with its escaping.
#include "platform/ios/PlatformCapabilities.h"

#include "player/core/base/VexaString.h"

#include <gtest/gtest.h>

namespace {

// Sets a device for one test and restores the process's afterwards.
class DeviceScope {
public:
    explicit DeviceScope(const DeviceDescription& device)
        : m_saved(PlatformCapabilities::device())
    {
        PlatformCapabilities::setDevice(device);
    }
    ~DeviceScope() { PlatformCapabilities::setDevice(m_saved); }

private:
    DeviceDescription m_saved;
};

TEST(PlatformCapabilities, LanguageCodeOfTheFirstPreferredLanguage)
{
    const std::pair<const char*, const char*> cases[] = {
        { "en", "en" },
        { "fr-CA;en", "fr" },
        { "zh-Hant;en", "zh-TW" },
        { "zh-Hant-HK", "zh-TW" },
        { "zh-Hans", "zh-CN" },
        { "zh-Hansx", "xu" },
        { "zh", "zh-CN" }, // Chinese without a script is written in Hans
        { "zh-TW", "zh-TW" }, // the region decides the script
        { "zh-Hant-TW", "zh-TW" },
        { "nl-NL", "nl" },
        { "is-IS", "xu" },
        { "nb-NO", "xu" },
        { "EN", "en" }, // tags are read without regard to case
        { "en-US-POSIX", "xu" }, // a fourth token: no tag
        { ";en", "xu" },
        { "", "xu" },
    };
    for (const auto& [preferred, code] : cases)
        EXPECT_EQ(PlatformCapabilities::languageCodeOf(preferred), code) << preferred;
}

TEST(PlatformCapabilities, ServerStringPartEscapesOnlySpaces)
{
    DeviceDescription device;
    device.preferredLanguages = "de-AT;en US";
    DeviceScope scope(device);
    PlatformCapabilities capabilities(9);
    EXPECT_EQ(capabilities.osText(), "iPhone OS 9.3 iPad4,1");
    VexaString part("prefix");
    capabilities.appendServerStringPart(part);
    EXPECT_STREQ(part.c_str(),
        "prefix&M=Korvath%20iOS&R=2048x1536&COL=color&AR=1&OS=iPhone%20OS%209.3%20iPad4,1&ARCH=ARM&L=de"
        "&IME=false&PR32=true&PR64=false&CAS=64&LS=de-AT;en%20US");
}

TEST(PlatformCapabilities, DeviceTexts)
{
    DeviceDescription device;
    device.systemName = "Linux";
    device.systemVersion = "";
    device.windowWidth = 1 << 30;
    device.screenScale = 4;
    DeviceScope scope(device);
    PlatformCapabilities older(8);
    EXPECT_STREQ(older.manufacturer(), "Varnholt iOS");
    EXPECT_EQ(older.osText(), "Linux iPad4,1");
    EXPECT_EQ(older.screenWidth(), INT32_MAX);
}

} // namespace
