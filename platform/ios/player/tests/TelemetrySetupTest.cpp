// platform/ios/player/tests/TelemetrySetupTest.cpp: where a player's
// telemetry configuration comes from, and how its values read.
#include "platform/ios/player/tests/PlayerFixture.h"
#include "tools/debug/PlayerTelemetryPart.h"
#include "tools/debug/TelemetryConfig.h"
#include "tools/telemetry/Telemetry.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using TelemetrySetupTest = PlayerFixture;

// Sets an environment variable for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value)
        : m_name(name)
    {
        // The last argument makes setenv() overwrite a value that is already there.
        setenv(name, value, 1);
    }
    // Removes the variable outright, whatever it held before the scope began.
    ~ScopedEnvironment() { unsetenv(m_name); }

private:
    // Only the pointer is kept, so the name has to outlive the object; the tests pass string
    // literals.
    const char* m_name;
};

TEST(TelemetryConfig, AddressesAndFlags)
{
    struct Case {
        const char* value;
        const char* address;
        int32_t port;
    };
    // The port is read up to the first character that is not a digit, so "80x" gives 80 while "x1"
    // gives nothing. Ports 0 and 65536 lie just outside the accepted range. A refused value is
    // refused as a whole: the address stays unset and the port keeps its default of 7934.
    const Case addresses[] = {
        { "host.example", "host.example", 7934 },
        { "host.example:9000", "host.example", 9000 },
        { "host.example:80x", "host.example", 80 },
        { "host.example:0", "", 7934 },
        { "host.example:65536", "", 7934 },
        { ":9000", "", 7934 },
        { "a:1:2", "", 7934 },
        { "host.example:x1", "", 7934 },
        { "", "", 7934 },
    };
    for (const Case& c : addresses) {
        SCOPED_TRACE(c.value);
        // A new object for each row, so a refused value shows the defaults and not what the row
        // before left behind.
        TelemetryConfig config;
        config.setValue("TelemetryAddress", c.value);
        EXPECT_STREQ(config.hasAddress() ? config.address.c_str() : "", c.address);
        EXPECT_EQ(config.port, c.port);
    }
    TelemetryConfig config;
    // The words depend on the key: "standby" switches the sampler on but not the CPU capture.
    // Letter case counts for words and keys alike, so "TRUE" is not a yes and the lower-case
    // address key is ignored.
    config.setValue("SamplerEnabled", "standby");
    config.setValue("CPUCapture", "standby");
    config.setValue("Stage3DCapture", "yes");
    config.setValue("DisplayObjectCapture", "TRUE");
    config.setValue("telemetryaddress", "ignored.example");
    config.setValue("GCAllocationTracesThreshold", "-12kb");
    EXPECT_TRUE(config.samplerEnabled);
    EXPECT_FALSE(config.cpuCapture);
    EXPECT_TRUE(config.stage3DCapture);
    EXPECT_FALSE(config.displayObjectCapture);
    EXPECT_FALSE(config.hasAddress());
    // The sign is kept and reading stops at the first letter, so the suffix does not scale the
    // number.
    EXPECT_EQ(config.gcAllocationTracesThreshold, -12);
}

TEST_F(TelemetrySetupTest, TheBundleFileWinsOverTheEnvironment)
{
    ScopedEnvironment address("TelemetryAddress", "environment.example:7000");
    root.write("Bundle/telemetry.cfg", "# profiling\n  TelemetryAddress = second.example:8000  \n");
    // With both files present the one with the leading dot decides. Its lower-case key is accepted
    // here, unlike in a direct setValue(), and the carriage return does not end up in the port.
    root.write("Bundle/.telemetry.cfg", "telemetryaddress=first.example:9000\r\nSamplerEnabled=on\n");
    // The configuration is read while a player is created, so a new player is needed once the
    // files and the variable are in place.
    CorePlayer* fromFile = createPlayer(&globals, m_gc.get(), nullptr);
    EXPECT_EQ(fromFile->telemetry().telemetryAddress(), "first.example");
    EXPECT_EQ(fromFile->telemetry().telemetryPort(), 9000);
    destroyPlayer(fromFile);
}

TEST_F(TelemetrySetupTest, WithoutAFileTheEnvironmentDecides)
{
    EXPECT_EQ(player->telemetry().telemetryAddress(), "");
    ScopedEnvironment address("TelemetryAddress", "environment.example:7000");
    CorePlayer* fromEnvironment = createPlayer(&globals, m_gc.get(), nullptr);
    EXPECT_EQ(fromEnvironment->telemetry().telemetryAddress(), "environment.example");
    EXPECT_EQ(fromEnvironment->telemetry().telemetryPort(), 7000);
    destroyPlayer(fromEnvironment);
}

TEST_F(TelemetrySetupTest, Stage3DCaptureStartsThe3DCategory)
{
    // Nothing listens on the port: the stream stays open with nowhere to send.
    for (const bool capture : { true, false }) {
        // Each pass replaces the file before its player is created, so the capture flag is the one
        // thing that differs between the two.
        root.write("Bundle/.telemetry.cfg",
            std::string("TelemetryAddress=127.0.0.1:1\nStage3DCapture=") + (capture ? "yes" : "no") + "\n");
        CorePlayer* p = createPlayer(&globals, m_gc.get(), nullptr);
        ASSERT_NE(p->telemetry().telemetryStream(), nullptr);
        EXPECT_EQ(p->telemetry().telemetryStream()->isCategoryStarted("3D"), capture);
        destroyPlayer(p);
    }
}

} // namespace
