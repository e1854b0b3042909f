// The render configuration: the engine code from the descriptor's render
// mode (compared case-sensitively), the fixed answers, and the sensor
// switches from user defaults, false when missing.
#include "render/gpu/device/CTPlayerConfiguration.h"

#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/UserDefaults.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Makes a descriptor active, asks for the engine code, and deactivates the descriptor before it
// goes out of scope. The engine depends on that active descriptor and the sensor switches on the
// shared user defaults. Both are process-wide, so the test puts them back to empty after use.
TEST(CTPlayerConfigurationTest, AnswersFromTheDescriptorAndTheUserDefaults)
{
    const struct {
        const char* renderMode; // null: no renderMode element
        int32_t engine;
    } cases[] = {
        { "direct", 4 },
        { "gpu", 3 },
        { "GPU", 1 },
        { "cpu", 1 },
        { "auto", 1 },
        { "", 1 },
        { nullptr, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.renderMode ? c.renderMode : "(none)");
        CTAppDescriptor descriptor;
        CTAppDescriptor::Element& window = descriptor.makeRoot("application").add("initialWindow");
        // A null leaves the element out, while an empty string adds an element without text. Both
        // must end at the default engine, 1.
        if (c.renderMode)
            window.add("renderMode", c.renderMode);
        CTAppDescriptor::setActive(&descriptor);
        EXPECT_EQ(CTPlayerConfiguration::renderingEngineType(), c.engine);
        CTAppDescriptor::setActive(nullptr);
    }
    EXPECT_EQ(CTPlayerConfiguration::renderingEngineType(), 1) << "no active descriptor";
    // A device the forced-CPU list names draws in software (the process's
    // device is an "iPad4,1").
    const struct {
        const char* renderMode;
        // The list may hold several names with blanks between them, and an entry may be just the
        // start of a device name: "iPad4" covers "iPad4,1", but "iPad4,2" does not, so that case
        // keeps engine 4.
        const char* forced;
        int32_t engine;
    } forcedCases[] = {
        { "gpu", "iPad4", 1 },
        { "direct", "iPhone iPad4,1", 1 },
        { "direct", "iPad4,2", 4 },
    };
    for (const auto& c : forcedCases) {
        SCOPED_TRACE(std::string(c.renderMode) + " forced on " + c.forced);
        CTAppDescriptor descriptor;
        descriptor.makeRoot("application").add("initialWindow").add("renderMode", c.renderMode);
        descriptor.setValue("CTForceRenderModeCPUDevices", CTAppDescriptor::Value::ofText(c.forced));
        CTAppDescriptor::setActive(&descriptor);
        EXPECT_EQ(CTPlayerConfiguration::renderingEngineType(), c.engine);
        CTAppDescriptor::setActive(nullptr);
    }
    EXPECT_EQ(CTPlayerConfiguration::displayQuality(), 1);
    EXPECT_EQ(CTPlayerConfiguration::pixelFormat(), 2);
    EXPECT_FALSE(CTPlayerConfiguration::textureUploadTracking());

    UserDefaults& defaults = UserDefaults::standard();
    // Values left by another test would hide the answer for a missing key, so the store is emptied
    // first.
    defaults.clear();
    EXPECT_FALSE(CTPlayerConfiguration::isAccelerometerMuted());
    EXPECT_FALSE(CTPlayerConfiguration::isDeviceRotationMuted());
    EXPECT_FALSE(CTPlayerConfiguration::isCoreSurfaceEnabled());
    defaults.setString("VXPIsAccelerometerMuted", "YES");
    // A key that is present is not enough: "0" reads as false, while "YES" and "true" read as
    // true. Setting this one differently also shows up a switch that reads its neighbour's key.
    defaults.setString("VXPIsDeviceRotationMuted", "0");
    defaults.setString("VXPIsCoreSurfaceEnabled", "true");
    EXPECT_TRUE(CTPlayerConfiguration::isAccelerometerMuted());
    EXPECT_FALSE(CTPlayerConfiguration::isDeviceRotationMuted());
    EXPECT_TRUE(CTPlayerConfiguration::isCoreSurfaceEnabled());
    defaults.clear();
}

} // namespace
