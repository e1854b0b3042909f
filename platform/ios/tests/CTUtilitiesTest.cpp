// platform/ios/tests/CTUtilitiesTest.cpp: the shell's utilities: the
// display scale by mode, excluded devices and screen scale, the rotation
// notices and their timer, the names of orientations and console ids, the
// alert that ends the process, lines, the hexadecimal dump and touch order.
#include "platform/ios/CTUtilities.h"

#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/PlatformCapabilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tvmplus::platformtest::ctutilities {

using Value = CTAppDescriptor::Value;
using Clock = CTUtilities::Clock;

// No fixture resets anything here, although the utilities keep the scale, orientation, timers,
// observers and alert sink for the whole process. A test that changes such state has to put it
// back before it ends, or later tests depend on the order in which they run.
TEST(CTUtilities, HighResolutionByModeExcludedDevicesAndScreenScale)
{
    // An excluded device does not simply lose high resolution: at screen scale 2 the mode's answer
    // is turned round, so high gives false and standard gives true. At scale 1 the list has no
    // effect. Entries are parted by spaces and match as prefixes, so iPad4 also covers iPad41,7,
    // while iPad4,2 does not cover iPad4,1. No mode counts as standard.
    const struct {
        const char* mode;
        const char* excluded;
        const char* machine;
        int32_t screenScale;
        bool highRes;
    } cases[] = {
        { "high", nullptr, "iPad4,1", 2, true },
        { "standard", nullptr, "iPad4,1", 2, false },
        { nullptr, nullptr, "iPad4,1", 2, false },
        { "high", "iPad4", "iPad4,1", 2, false },
        { "high", "iPad4 ", "iPad41,7", 2, false },
        { "high", "iPad4,2", "iPad4,1", 2, true },
        { "high", "iPad4", "iPad4,1", 1, true },
        { "standard", "iPhone  iPad4,1", "iPad4,1", 2, true },
        { "standard", "iPad4,1", "iPad4,1", 1, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode ? c.mode : "(no mode)") + " / " + (c.excluded ? c.excluded : "-")
            + " / " + c.machine + "@" + std::to_string(c.screenScale));
        CTAppDescriptor descriptor;
        if (c.mode)
            descriptor.setValue("CTRequestedDisplayResolution", Value::ofText(c.mode));
        if (c.excluded)
            descriptor.setValue("CTDisplayResolutionExcludedDevices", Value::ofText(c.excluded));
        EXPECT_EQ(CTUtilities::highResFor(descriptor, c.machine, c.screenScale), c.highRes);
    }
}

TEST(CTUtilities, ScaleOfTheActiveDescriptorOncePerProcess)
{
    const struct {
        const char* mode;
        double scale;
    } cases[] = {
        { "high", 1.0 },
        { "standard", 2.0 },
    };
    const DeviceDescription saved = PlatformCapabilities::device();
    DeviceDescription device = saved;
    device.model = "iPad4,4";
    device.screenScale = 2;
    PlatformCapabilities::setDevice(device);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The scale is kept once it is decided, so without this the second row would see the first
        // row's value. The model matches the excluded iPad4 at screen scale 2, which turns the
        // modes round: high gives 1.0 and standard 2.0.
        CTUtilities::resetForTesting();
        CTAppDescriptor descriptor;
        descriptor.setValue("CTRequestedDisplayResolution", Value::ofText(c.mode));
        descriptor.setValue("CTDisplayResolutionExcludedDevices", Value::ofText("iPad4"));
        CTAppDescriptor::setActive(&descriptor);
        EXPECT_EQ(CTUtilities::scale(), c.scale);
        CTAppDescriptor::setActive(nullptr);
        EXPECT_EQ(CTUtilities::scale(), c.scale) << "decided once";
    }
    PlatformCapabilities::setDevice(saved);
    CTUtilities::resetForTesting();
}

TEST(CTUtilities, RotationIsStoredWhenItsTimerFires)
{
    CTUtilities::resetForTesting();
    // Each entry joins the notice with the orientation at that moment, which shows the order: the
    // will-rotate notice still sees 1, the did-rotate notice already sees 3.
    std::vector<std::string> posted;
    const int token = CTUtilities::addObserver(
        [&](const char* name) { posted.push_back(name + std::to_string(CTUtilities::orientation())); });
    CTUtilities::interfaceWillRotateToOrientation(1);
    EXPECT_TRUE(posted.empty()) << "the current orientation posts nothing";
    EXPECT_FALSE(CTUtilities::hasPendingTimers());

    CTUtilities::interfaceWillRotateToOrientation(3);
    EXPECT_EQ(posted, std::vector<std::string> { "CTUtilitiesInterfaceWillRotateNotification1" });
    // The time is passed in, so the test can stand before or after the due time without waiting.
    CTUtilities::runDueTimers(Clock::now() - std::chrono::seconds(1));
    EXPECT_EQ(CTUtilities::orientation(), 1) << "not before the timer is due";
    CTUtilities::runDueTimers(Clock::now() + std::chrono::seconds(1));
    EXPECT_EQ(posted.back(), "CTUtilitiesInterfaceDidRotateNotification3");
    EXPECT_EQ(posted.size(), 2u);
    EXPECT_TRUE(CTUtilities::orientationIsLandscape());
    EXPECT_FALSE(CTUtilities::hasPendingTimers());
    // The observer holds a reference to posted and must be gone before that local is.
    CTUtilities::removeObserver(token);
    CTUtilities::resetForTesting();
}

TEST(CTUtilities, NamesOfOrientationsAndConsoleIds)
{
    // The rows stand at the edges of the named ids: 1 and 78, then 80 and 101, with the numbers
    // just outside giving the placeholder instead of null.
    const struct {
        int32_t id;
        const char* name;
    } ids[] = {
        { 0, "IDS_<?>" },
        { 1, "IDS_CONSOLE_CASE" },
        { 78, "IDS_CONSOLE_META_POLICY_DEFAULT" },
        { 79, "IDS_<?>" },
        { 80, "IDS_CONSOLE_POLICY_FILE_SOCK_TIMEOUT" },
        { 101, "IDS_CONSOLE_USER_ACTION_REQUIRED" },
        { 102, "IDS_<?>" },
        { -1, "IDS_<?>" },
    };
    for (const auto& c : ids)
        EXPECT_STREQ(CTUtilities::stringForLocalizedId(c.id), c.name) << c.id;
    EXPECT_STREQ(CTUtilities::stringForDeviceOrientation(0), "UIDeviceOrientationUnknown");
    EXPECT_STREQ(CTUtilities::stringForDeviceOrientation(6), "UIDeviceOrientationFaceDown");
    EXPECT_STREQ(CTUtilities::stringForDeviceOrientation(7), "UIDeviceOrientation<?>");
    EXPECT_STREQ(CTUtilities::stringForInterfaceOrientation(0), "UIInterfaceOrientation<?>");
    EXPECT_STREQ(CTUtilities::stringForInterfaceOrientation(3), "UIInterfaceOrientationLandscapeRight");
    EXPECT_STREQ(CTUtilities::stringForInterfaceOrientation(4), "UIInterfaceOrientationLandscapeLeft");
    EXPECT_STREQ(CTUtilities::stringForInterfaceOrientation(5), "UIInterfaceOrientation<?>");
}

TEST(CTUtilities, AlertIsLoggedAndAFatalOneEndsTheProcess)
{
    std::vector<std::string> lines;
    CTUtilities::setAlertSink([&](const std::string& line) { lines.push_back(line); });
    CTUtilities::errorWithTitle("Title", "Message", false);
    EXPECT_EQ(lines, std::vector<std::string> { "alert: Title: Message [Thanks]" });
    EXPECT_FALSE(CTUtilities::hasPendingTimers());
    // The sink refers to the local lines, and without a sink the alert goes to standard error,
    // where EXPECT_EXIT looks for its text.
    CTUtilities::setAlertSink(nullptr);
    // The block runs in a child process, so its end does not stop the other tests. Running the
    // timers one second ahead makes a pending exit due at once.
    EXPECT_EXIT(
        {
            CTUtilities::errorWithTitle("Broken", "cannot go on", true);
            CTUtilities::runDueTimers(Clock::now() + std::chrono::seconds(1));
        },
        testing::ExitedWithCode(1), "alert: Broken: cannot go on");
}

TEST(CTUtilities, LinesLeaveOutEmptyParts)
{
    // Only the newline parts lines, so a carriage return stays at the end of its line, as in the
    // last row.
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        { "one\n\ntwo\n", { "one", "two" } },
        { "", {} },
        { "\n\n", {} },
        { "a", { "a" } },
        { "\na\r\nb", { "a\r", "b" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTUtilities::linesInString(c.text), c.lines) << c.text;
}

TEST(CTUtilities, HexStringCutAtItsLimit)
{
    EXPECT_EQ(CTUtilities::hexString({}), "");
    const auto at = [](uintptr_t n) { return reinterpret_cast<const void*>(n); };
    // Each pointer gives eight digits and a space. Only the low 32 bits are kept, so 0x1234567890
    // becomes 34567890; the pointers are never followed.
    EXPECT_EQ(CTUtilities::hexString({ at(0xabcd), at(uintptr_t(0x1234567890ull)) }), "0000abcd 34567890 ");
    // 14 groups of 9 characters make 126. A fifteenth would make 135, and it is left out whole,
    // not cut in the middle.
    const std::vector<const void*> fourteen(14, at(0x10));
    EXPECT_EQ(CTUtilities::hexString(fourteen).size(), 126u);
    // The fifteenth would pass the limit: the process goes on with the rest cut.
    const std::vector<const void*> twenty(20, at(0x10));
    EXPECT_EQ(CTUtilities::hexString(twenty), CTUtilities::hexString(fourteen));
}

TEST(CTUtilities, TouchesByTimestampAndListsAsStacks)
{
    struct Touch {
        double timestamp;
    };
    EXPECT_EQ(compareTouchesByTimestamp(Touch { 2 }, Touch { 1 }), 1);
    EXPECT_EQ(compareTouchesByTimestamp(Touch { 1 }, Touch { 2 }), -1);
    EXPECT_EQ(compareTouchesByTimestamp(Touch { 1 }, Touch { 1 }), 0);
    std::vector<int> stack;
    // On an empty list topObject gives a null pointer and popRetainedObject an empty optional.
    // topObject leaves the element in place, which is why the pop after it still returns 2.
    EXPECT_EQ(topObject(stack), nullptr);
    EXPECT_EQ(popRetainedObject(stack), std::nullopt);
    pushObject(stack, 1);
    pushObject(stack, 2);
    EXPECT_EQ(*topObject(stack), 2);
    EXPECT_EQ(popRetainedObject(stack), 2);
    EXPECT_EQ(stack, std::vector<int> { 1 });
}

} // namespace tvmplus::platformtest::ctutilities
