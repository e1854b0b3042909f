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
    // The current device is copied in the initializer list, before setDevice replaces it. Since
    // the device is shared by the process, the destructor's restore keeps later tests from seeing
    // this one.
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
    // Only the entry before the first semicolon counts, so ";en" gives "xu" even though English
    // follows. "xu" also answers for languages without a code of their own, such as "is", and for
    // text that is no tag, such as the five-letter script in "zh-Hansx".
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
    // The space in "en US" is there to be escaped; the semicolon beside it must come through
    // unchanged, as must the comma in the model name.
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
    // 2^30 points at scale 4 make 2^32 pixels, which does not fit in 32 bits. The width is held at
    // INT32_MAX instead of wrapping to zero.
    device.windowWidth = 1 << 30;
    device.screenScale = 4;
    DeviceScope scope(device);
    PlatformCapabilities older(8);
    EXPECT_STREQ(older.manufacturer(), "Varnholt iOS");
    // An empty version takes its separating space with it, so the name and the model stay one
    // space apart.
    EXPECT_EQ(older.osText(), "Linux iPad4,1");
    EXPECT_EQ(older.screenWidth(), INT32_MAX);
}

} // namespace

namespace {

TEST(PlatformCapabilities, ScreenDensityOfTheModelScaleAndSystem)
{
    // The model is decisive for some rows: both iPhone10 entries give 458 at any scale and
    // version. Elsewhere scale and system must agree: scale 3 gives 401 on version 8.0 but falls
    // back to 163 on 7.1, and a tablet at scale 2 gives 132 instead of 264 on 3.2.
    const struct {
        const char* model;
        int32_t scale;
        const char* version;
        int32_t dpi;
    } cases[] = {
        { "iPad4,4", 2, "9.3", 326 }, // a Retina mini
        { "iPad5,2", 2, "9.3", 326 },
        { "iPad4,1", 2, "9.3", 264 }, // another Retina tablet
        { "iPad2,1", 1, "9.3", 132 },
        { "iPad4,1", 2, "3.2", 132 }, // before version 4 no Retina
        { "iPhone10,3", 2, "12.0", 458 },
        { "iPhone10,6", 1, "3.0", 458 },
        { "iPhone9,2", 3, "8.0", 401 },
        { "iPhone9,2", 3, "7.1", 163 },
        { "iPhone8,1", 2, "9.3", 326 },
        { "iPhone3,1", 1, "9.3", 163 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " @" << c.scale << " " << c.version);
        DeviceDescription device;
        device.model = c.model;
        device.screenScale = c.scale;
        device.systemVersion = c.version;
        EXPECT_EQ(PlatformCapabilities::screenDPIOf(device), c.dpi);
    }
}

TEST(PlatformCapabilities, TheQueryStringIsNotEscaped)
{
    DeviceDescription device;
    device.model = "iPhone10,3";
    device.systemVersion = "12.0";
    // The query reports pixels: at the description's default scale of 2, 375 by 667 becomes 750 by
    // 1334.
    device.windowWidth = 375;
    device.windowHeight = 667;
    device.preferredLanguages = "nl-NL;en";
    DeviceScope scope(device);
    VexaString text("old");
    PlatformCapabilities(10).writeCapabilitiesQueryString(text);
    const std::string query = text.c_str();
    // Searching backwards from position 0 can only match at the very start, so this also proves
    // that the earlier text "old" was replaced and not appended to.
    EXPECT_EQ(query.rfind("&M=Korvath iOS&R=750x1334&COL=color&AR=1&OS=iPhone OS 12.0 iPhone10,3&", 0), 0u)
        << query;
    EXPECT_NE(query.find("&L=nl&"), std::string::npos) << query;
    // The expected ending is exactly 12 characters long, so the language list must come last, with
    // nothing after it.
    EXPECT_EQ(query.substr(query.size() - 12), "&LS=nl-NL;en");
}

} // namespace
