// platform/ios/tests/CTAppDescriptorTest.cpp: the descriptor's properties:
// their defaults, the keys read once into caches, the aspect-ratio wants,
// the forced-CPU render mode by machine, the values the element tree gives
// for keys the settings lack, and how stored texts read as flags and numbers.
#include "platform/ios/CTAppDescriptor.h"

#include "platform/ios/PlatformCapabilities.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tvmplus::platformtest::ctappdescriptor {

using Value = CTAppDescriptor::Value;

// Sets the device's machine for one test and restores the process's.
class MachineScope {
public:
    // The present description is saved first and the new one starts as its copy, so only the model
    // changes and the other fields stay as the process had them.
    explicit MachineScope(const char* machine)
        : m_saved(PlatformCapabilities::device())
    {
        DeviceDescription device = m_saved;
        device.model = machine;
        PlatformCapabilities::setDevice(device);
    }
    // The device is shared by the whole process, so without this a later test would run on this
    // test's machine. Restoring in the destructor also covers an early return from a failed
    // ASSERT.
    ~MachineScope() { PlatformCapabilities::setDevice(m_saved); }

private:
    DeviceDescription m_saved;
};

// A flag is stored as number 1 or 0 with the kind Bool, so the kind is what tells it from an
// integer.
Value boolean(bool on)
{
    Value value;
    value.kind = Value::Kind::Bool;
    value.number = on;
    return value;
}

Value integer(int64_t n)
{
    Value value;
    value.kind = Value::Kind::Integer;
    value.number = n;
    return value;
}

TEST(CTAppDescriptor, EveryMissingKeyTakesItsDefault)
{
    // Passed to the descriptor by address below. Being declared first, it is destroyed last and
    // outlives the descriptor that refers to it.
    const CTAppDescriptor defaults = CTAppDescriptor::makeDefault("/tmp/Parlour.app", "Parlour");
    CTAppDescriptor descriptor;
    descriptor.setDefaults(&defaults);
    // Put together from both arguments of makeDefault: the last part of "/tmp/Parlour.app", then
    // "Parlour" with the ending ".qmv".
    EXPECT_EQ(descriptor.initialWindowContent(), "Parlour.app/Parlour.qmv");
    EXPECT_EQ(descriptor.initialWindowTitle(), "TestApp");
    EXPECT_EQ(descriptor.version(), "1.0");
    EXPECT_FALSE(descriptor.namespaceURI().empty());
    EXPECT_FALSE(descriptor.appID().empty());
    EXPECT_EQ(descriptor.renderMode(), "auto");
    EXPECT_EQ(descriptor.softKeyboardBehavior(), "pan");
    EXPECT_EQ(descriptor.displayMode(), "standard");
    EXPECT_EQ(descriptor.maxQMVMajorVersion(), 43);
    EXPECT_EQ(descriptor.incomingDebugPort(), -1);
    EXPECT_TRUE(descriptor.wantsFullScreen());
    EXPECT_FALSE(descriptor.debugMode());
    EXPECT_FALSE(descriptor.autoOrients());
    EXPECT_FALSE(descriptor.exitsOnSuspend());
    EXPECT_FALSE(descriptor.hasDefaultOrientation());
    // From here on, a missing key must show as nullopt, which a caller can tell from an empty text
    // or list.
    EXPECT_EQ(descriptor.forceRenderModeCPUDevices(), std::nullopt);
    EXPECT_EQ(descriptor.displayModeExcludedDevices(), std::nullopt);
    EXPECT_EQ(descriptor.debugHost(), std::nullopt);
    EXPECT_EQ(descriptor.extensions(), std::nullopt) << "nil, not the defaults' empty list";
    EXPECT_EQ(defaults.extensions(), std::vector<std::string>());
    EXPECT_EQ(descriptor.args(), std::nullopt);
    EXPECT_EQ(descriptor.urlToOpen(), std::nullopt);
}

TEST(CTAppDescriptor, AspectRatioWantsOnlyTheirOwnWord)
{
    // The comparison is exact: "Landscape" with a capital wants nothing, and "any" is no wish for
    // either direction. The two answers are never both true.
    const struct {
        const char* value;
        bool landscape;
        bool portrait;
    } cases[] = {
        { nullptr, false, false },
        { "landscape", true, false },
        { "portrait", false, true },
        { "any", false, false },
        { "Landscape", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(missing)");
        CTAppDescriptor descriptor;
        // The row with null leaves the key unset, which is not the same as storing an empty text.
        if (c.value)
            descriptor.setValue("CTAspectRatio", Value::ofText(c.value));
        EXPECT_EQ(descriptor.wantsLandscape(), c.landscape);
        EXPECT_EQ(descriptor.wantsPortrait(), c.portrait);
    }
}

TEST(CTAppDescriptor, ForcedCpuDevicesByMachine)
{
    // An entry without a comma matches as a prefix, so "iPad4" also forces "iPad41,1". An entry
    // with a comma names one model: "iPad4,4" forces neither "iPad4,1" nor "iPad41,1". Spaces
    // around and between entries are skipped, and an empty list forces nothing, although an empty
    // prefix would fit any machine. Without a match the stored mode stands.
    const struct {
        const char* mode;
        const char* forced;
        const char* machine;
        const char* expected;
    } cases[] = {
        { nullptr, "iPad4", "iPad4,4", "cpu" },
        { nullptr, "iPad4", "iPad41,1", "cpu" },
        { nullptr, "iPad4,4", "iPad4,4", "cpu" },
        { nullptr, "iPad4,4", "iPad4,1", "auto" },
        { nullptr, "iPad4,4", "iPad41,1", "auto" },
        { "gpu", "  iPhone7  iPad4,4 ", "iPad4,4", "cpu" },
        { "direct", "iPhone", "iPad4,4", "direct" },
        { "gpu", "", "iPad4,4", "gpu" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.forced) + " on " + c.machine);
        // In place before renderMode is asked, since the machine is compared at that moment.
        const MachineScope machine(c.machine);
        // A new descriptor for each row, because the first answer of renderMode is kept and would
        // decide the later rows.
        CTAppDescriptor descriptor;
        // No defaults are attached in this test, so rows without a mode also show that "auto" is
        // given when nothing supplies one.
        if (c.mode)
            descriptor.setValue("renderMode", Value::ofText(c.mode));
        descriptor.setValue("CTForceRenderModeCPUDevices", Value::ofText(c.forced));
        EXPECT_EQ(descriptor.renderMode(), c.expected);
    }
}

TEST(CTAppDescriptor, RenderModeLooksAtTheListOnceAndNeverForCpu)
{
    {
        CTAppDescriptor descriptor;
        // With "cpu" stored there is nothing left to force, so the list need not be read.
        descriptor.setValue("renderMode", Value::ofText("cpu"));
        descriptor.setValue("CTForceRenderModeCPUDevices", Value::ofText("iPad"));
        EXPECT_EQ(descriptor.renderMode(), "cpu");
        // The list was not read, so its cache still takes a new value.
        descriptor.setValue("CTForceRenderModeCPUDevices", Value::ofText("iPhone"));
        // Had renderMode read the list, its cache would still hold "iPad" and this would fail.
        EXPECT_EQ(descriptor.forceRenderModeCPUDevices(), "iPhone");
    }
    CTAppDescriptor descriptor;
    descriptor.setValue("renderMode", Value::ofText("gpu"));
    descriptor.setValue("CTForceRenderModeCPUDevices", Value::ofText("iPad4"));
    {
        // The first question is asked on a machine that "iPad4" does not match, so "gpu" is what
        // gets kept.
        const MachineScope machine("iPhone10,3");
        EXPECT_EQ(descriptor.renderMode(), "gpu");
    }
    // This machine does match "iPad4". Looking at the list again would turn the answer into "cpu",
    // so "gpu" shows that it was not looked at.
    const MachineScope machine("iPad4,1");
    EXPECT_EQ(descriptor.renderMode(), "gpu") << "the first answer stands";
}

TEST(CTAppDescriptor, KeysAreReadOnceButMinusOneIsReadAgain)
{
    CTAppDescriptor defaults = CTAppDescriptor::makeDefault("/b", "e");
    // The default is true and the setting below is false. If a stored false were taken for a
    // missing key, debugMode would answer true.
    defaults.setValue("DebugMode", boolean(true));
    CTAppDescriptor descriptor;
    descriptor.setDefaults(&defaults);
    descriptor.setValue("CTInitialWindowTitle", Value::ofText("First"));
    // The cache uses -1 for "not read yet", so a stored -1 cannot be told from that and the key is
    // read again at the next call. That is why 7936 gets through below while the other two keys
    // keep their first values.
    descriptor.setValue("incomingDebugPort", integer(-1));
    descriptor.setValue("DebugMode", boolean(false));
    EXPECT_EQ(descriptor.initialWindowTitle(), "First");
    EXPECT_EQ(descriptor.incomingDebugPort(), -1);
    EXPECT_FALSE(descriptor.debugMode()) << "present but false: the defaults are not asked";
    descriptor.setValue("CTInitialWindowTitle", Value::ofText("Second"));
    descriptor.setValue("incomingDebugPort", integer(7936));
    descriptor.setValue("DebugMode", boolean(true));
    EXPECT_EQ(descriptor.initialWindowTitle(), "First") << "cached";
    EXPECT_FALSE(descriptor.debugMode()) << "cached";
    EXPECT_EQ(descriptor.incomingDebugPort(), 7936) << "-1 is no cached value";
    // A copy keeps what was read.
    const CTAppDescriptor copy = descriptor;
    // The settings hold "Second" by now, so "First" can only come from the cache that was copied
    // along.
    EXPECT_EQ(copy.initialWindowTitle(), "First");
}

TEST(CTAppDescriptor, TheTreeGivesWhatTheSettingsLack)
{
    CTAppDescriptor descriptor;
    // makeRoot and add return references into the tree, which is built in place. The test is done
    // with one child of the root before it adds the next, so it does not depend on such references
    // surviving a later add.
    CTAppDescriptor::Element& root = descriptor.makeRoot("application");
    root.attributes.emplace_back("xmlns", "urn:test:application:9.0");
    root.add("id", "test.parlour");
    root.add("versionNumber", "2.5.1");
    CTAppDescriptor::Element& window = root.add("initialWindow");
    window.add("content", "parlour.qmv");
    window.add("title", "From the tree");
    window.add("aspectRatio", "portrait");
    window.add("autoOrients", "true");
    window.add("fullScreen", "false");
    CTAppDescriptor::Element& device = root.add("iPhone");
    // add returns the new child, so the attribute belongs to requestedDisplayResolution and not to
    // the iPhone element. The element's text becomes the display mode and the attribute its
    // excluded devices.
    device.add("requestedDisplayResolution", "high")
        .attributes.emplace_back("excludeDevices", "iPad3 iPhone5,1");
    CTAppDescriptor::Element& extensions = root.add("extensions");
    // The same name is added twice. Both must be collected, in the order of the tree, where a
    // lookup by name would stop at the first.
    extensions.add("extensionID", "test.one");
    extensions.add("extensionID", "test.two");
    // A setting wins over the tree.
    descriptor.setValue("CTInitialWindowTitle", Value::ofText("From the settings"));
    EXPECT_EQ(descriptor.namespaceURI(), "urn:test:application:9.0");
    EXPECT_EQ(descriptor.appID(), "test.parlour");
    EXPECT_EQ(descriptor.version(), "2.5.1");
    EXPECT_EQ(descriptor.initialWindowContent(), "parlour.qmv");
    EXPECT_EQ(descriptor.initialWindowTitle(), "From the settings");
    EXPECT_TRUE(descriptor.wantsPortrait());
    EXPECT_TRUE(descriptor.autoOrients());
    // The default is true, so the false can only come from the text in the tree.
    EXPECT_FALSE(descriptor.wantsFullScreen());
    EXPECT_EQ(descriptor.displayMode(), "high");
    EXPECT_EQ(descriptor.displayModeExcludedDevices(), "iPad3 iPhone5,1");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(descriptor.extensions(), (std::vector<std::string> { "test.one", "test.two" }));
}

TEST(CTAppDescriptor, StoredTextsAsFlagsAndNumbers)
{
    // As a number, a text is read from its leading digits after spaces and a sign: "12abc" gives
    // 12, a word gives 0, and values beyond 32 bits stop at INT32_MAX or INT32_MIN. As a flag,
    // "YES" and "true" count although their number is 0, and otherwise a number other than zero
    // does: "007" is true, "+0" is false.
    const struct {
        const char* text;
        bool flag;
        int32_t number;
    } cases[] = {
        { "YES", true, 0 },
        { "true", true, 0 },
        { "no", false, 0 },
        { "false", false, 0 },
        { "", false, 0 },
        { "0", false, 0 },
        { "007", true, 7 },
        { "  -3", true, -3 },
        { "+0", false, 0 },
        { "12abc", true, 12 },
        { "99999999999", true, INT32_MAX },
        { "-99999999999", true, INT32_MIN },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Value value = Value::ofText(c.text);
        // Both readings come from the same stored text, so a value can be true as a flag and still
        // 0 as a number.
        EXPECT_EQ(value.boolValue(), c.flag);
        EXPECT_EQ(value.intValue(), c.number);
    }
}

TEST(CTAppDescriptor, HowTheApplicationWasOpenedIsKept)
{
    // These values are set by the program and not read from keys, so no settings, tree or defaults
    // are needed here.
    CTAppDescriptor descriptor;
    descriptor.setArgs(std::vector<std::string> { "-a", "b" });
    descriptor.setUrlToOpen("parlour://open");
    descriptor.setSourceApp("test.opener");
    descriptor.setNotificationPayload(std::map<std::string, std::string> { { "k", "v" } });
    descriptor.setLandscapeImageAbsent(true);
    EXPECT_EQ(descriptor.args(), (std::vector<std::string> { "-a", "b" }));
    EXPECT_EQ(descriptor.urlToOpen(), "parlour://open");
    EXPECT_EQ(descriptor.sourceApp(), "test.opener");
    // Not set above, so it has to stay nullopt and must not pick up anything from its neighbours.
    EXPECT_EQ(descriptor.annotation(), std::nullopt);
    EXPECT_EQ(descriptor.notificationPayload()->at("k"), "v");
    EXPECT_TRUE(descriptor.landscapeImageAbsent());
}

} // namespace tvmplus::platformtest::ctappdescriptor
