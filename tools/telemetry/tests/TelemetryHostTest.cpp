// tools/telemetry/tests/TelemetryHostTest.cpp: a stream over a real socket
// to the test host process on the loopback: the host decodes the records,
// its request is answered and takes effect, and when it quits the stream
// closes and later writes do nothing.
#include "tools/telemetry/tests/TelemetryHostProcess.h"
#include "tools/telemetry/tests/TlmTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(TelemetryHost, TheHostReadsTheStreamAndItsRequestTakesEffect)
{
    TelemetryHostProcess host("on .tlm.date send .metric.disable .gc 1\n"
                              "on .stop quit\n");
    ASSERT_GT(host.port(), 0);
    SocketTransport transport("127.0.0.1", host.port());
    Telemetry telemetry(transport);
    telemetry.open();
    telemetry.setBufferLength(256);

    auto pumpUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 4000 && !done(); ++i) {
            transport.tick();
            telemetry.tick();
            host.pause();
        }
        return done();
    };
    telemetry.writeValue(".first", true);
    ASSERT_TRUE(pumpUntil([&] { return host.logHas(".response true null 1"); }));
    telemetry.writeValue(".gc.hidden", 1.0);
    telemetry.writeValue(".kept", 2.0);
    telemetry.writeValue(".stop", true);
    ASSERT_TRUE(pumpUntil([&] { return !telemetry.isRecording(); }));
    EXPECT_FALSE(transport.isConnected());
    telemetry.writeValue(".after", true);

    const std::vector<std::string> lines = host.finish();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], ".value .tlm.version 3,2");
    EXPECT_EQ(lines[1], ".value .tlm.meta 0");
    EXPECT_EQ(lines[2].rfind(".value .tlm.date ", 0), 0u);
    auto has
        = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has(".value .first true"));
    EXPECT_TRUE(has(".value .kept 2"));
    EXPECT_FALSE(has(".value .gc.hidden 1"));
    EXPECT_FALSE(has(".value .after true"));
}

} // namespace
