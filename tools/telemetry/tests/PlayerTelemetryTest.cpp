// tools/telemetry/tests/PlayerTelemetryTest.cpp: the player's records when
// its stream starts, memory figures sent only when they change, the
// collection command, and the detailed-metrics request with its password.
#include "tools/telemetry/PlayerTelemetry.h"
#include "tools/telemetry/TlmRequest.h"
#include "tools/telemetry/tests/SamplerTestSupport.h"

#include <gtest/gtest.h>

#include <openssl/sha.h>

using telemetry::PlayerMemoryFigures;
using telemetry::PlayerTelemetry;
using telemetry::PlayerTelemetryConfig;

namespace {

class FakePlayer final : public telemetry::PlayerTelemetryHost {
public:
    bool debuggerEnabled() override { return false; }
    double globalsStartMillis() override { return 1500; }
    int64_t rootInstance() override { return -1; }
    bool rootMovie(int32_t& version, std::string& capabilities) override
    {
        version = 32;
        capabilities = "&M=Zarn";
        return true;
    }
    uint32_t processorCount() override { return 4; }
    double cpuSecondsPerProcessor() override { return cpuSeconds; }
    void memoryFigures(PlayerMemoryFigures& f) override { f = figures; }
    void requestFullCollection() override { ++collections; }
    telemetry::TelemetrySampler* vmSampler() override { return sampler; }
    telemetry::MemoryTelemetrySampler* vmMemorySampler() override { return sampler; }

    PlayerMemoryFigures figures;
    double cpuSeconds = 0;
    int collections = 0;
    telemetry::MemoryTelemetrySampler* sampler = nullptr;
};

std::vector<std::string> withPrefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

TEST(PlayerTelemetry, IdentifiesThePlayerThenMemoryThenItsCategories)
{
    SamplerStream s;
    FakePlayer player;
    player.figures.heapPages = 10;
    player.figures.collectorPages = 3;
    PlayerTelemetryConfig config;
    config.cpu = true;
    config.objectTraces = true;
    PlayerTelemetry metrics(player, s.telemetry, config);
    std::vector<std::string> lines = s.sent();
    const std::vector<std::string> head(lines.begin(), lines.begin() + 9);
    const std::vector<std::string> expected = { ".value .player.version 32,0,0,100",
        ".value .player.zarnversion 32.0.0.89", ".value .player.type Zarn", ".value .player.debugger false",
        ".value .player.global.date 1500", ".value .player.instance " + std::to_string(metrics.instance()),
        ".value .player.scriptplayerversion 32", ".value .platform.capabilities &M=Zarn",
        ".value .platform.cpucount 4" };
    EXPECT_EQ(head, expected);
    ASSERT_GE(lines.size(), 9u + 6u);
    EXPECT_EQ(lines[9].rfind(".value .mem.total ", 0), 0u) << lines[9];
    const std::vector<std::string> tail(lines.end() - 7, lines.end());
    const std::vector<std::string> categories = { ".value .tlm.category.unavailable sampler",
        ".value .tlm.category.start cpu", ".value .tlm.category.disable 3D",
        ".value .tlm.category.disable sampler", ".value .tlm.category.disable displayobjects",
        ".value .tlm.category.enable alloctraces", ".value .tlm.category.disable allalloctraces" };
    EXPECT_EQ(tail, categories);
    EXPECT_TRUE(withPrefix(lines, ".value .player.cpu").empty()); // from the second sample on

    // A steady player writes no memory record; a change writes only itself.
    metrics.updateFrame();
    EXPECT_TRUE(withPrefix(s.sent(), ".value .mem.").empty());
    player.figures.collectorPages = 5;
    metrics.updateFrame();
    EXPECT_EQ(withPrefix(s.sent(), ".value .mem."), std::vector<std::string> { ".value .mem.managed 20" });
    // CPU: one processor's worth of time over 0.2 s on four processors.
    s.telemetry.micros += 200000;
    player.cpuSeconds = 0.05;
    metrics.updateFrame();
    EXPECT_EQ(
        withPrefix(s.sent(), ".value .player.cpu"), std::vector<std::string> { ".value .player.cpu 1" });
}

TEST(PlayerTelemetry, BitmapFiguresAreZeroWithoutBitmapsEvenWithScriptBytes)
{
    SamplerStream s;
    FakePlayer player;
    player.figures.bitmapKindBytes[0] = 4096;
    player.figures.bitmapKindBytes[15] = 4096;
    PlayerTelemetry metrics(player, s.telemetry, PlayerTelemetryConfig {});
    const std::vector<std::string> lines = s.sent();
    EXPECT_TRUE(withPrefix(lines, ".value .mem.script").empty());
    EXPECT_TRUE(withPrefix(lines, ".value .mem.bitmap").empty());
    player.figures.bitmapKindBytes[0] = 4096 + 2048;
    player.figures.bitmapKindBytes[3] = 2048;
    metrics.updateFrame();
    const std::vector<std::string> expected
        = { ".value .mem.bitmap 2", ".value .mem.bitmap.data 2", ".value .mem.script 4" };
    std::vector<std::string> bitmapAndScript = withPrefix(s.sent(), ".value .mem.");
    std::erase_if(bitmapAndScript, [](const std::string& l) {
        return l.find(".mem.bitmap") == std::string::npos && l.find(".mem.script") == std::string::npos;
    });
    EXPECT_EQ(bitmapAndScript, expected);
    EXPECT_EQ(PlayerTelemetry::memoryNameForBitmapKind(15), std::string(".mem.script"));
    EXPECT_EQ(PlayerTelemetry::memoryNameForBitmapKind(13), std::string(""));
    EXPECT_EQ(PlayerTelemetry::memoryNameForBitmapKind(40), std::string(""));
    EXPECT_EQ(metrics.nextBitmapDataId(), 1u);
}

TEST(PlayerTelemetry, ACollectionRequestIsHandledWithoutAReply)
{
    SamplerStream s;
    FakePlayer player;
    PlayerTelemetry metrics(player, s.telemetry, PlayerTelemetryConfig {});
    s.sent();
    TlmCodec host;
    for (const char* method : { ".player.gc", ".snapshot.get" }) {
        const Bytes bytes = encodeHostRequest(host, method, nullptr, "3");
        s.telemetry.receive(bytes.data(), uint32_t(bytes.size()));
    }
    s.telemetry.processCommands();
    EXPECT_EQ(player.collections, 1);
    const std::vector<std::string> replies = s.sent();
    ASSERT_EQ(replies.size(), 1u); // the snapshot's refusal only
    EXPECT_EQ(replies[0], ".response null {.error -2 Invalid method null} 3");
}

TEST(PlayerTelemetry, DetailedMetricsNeedTheConfiguredPasswordsDigest)
{
    PlayerTelemetryConfig config;
    config.password = "secret";
    config.stage3D = true;
    config.objectTraces = true;
    uint8_t right[32];
    SHA256(reinterpret_cast<const unsigned char*>("secret"), 6, right);
    uint8_t wrong[32];
    SHA256(reinterpret_cast<const unsigned char*>("guess"), 5, wrong);

    SamplerStream s;
    FakePlayer player;
    FakeSamplerCore core;
    telemetry::MemoryTelemetrySampler sampler(core, nullptr, false);
    player.sampler = &sampler;
    PlayerTelemetry metrics(player, s.telemetry, config);
    s.sent();
    metrics.requestDetailedMetrics(wrong);
    metrics.requestDetailedMetrics(right); // not tried again
    EXPECT_EQ(s.sent(), std::vector<std::string> { ".value .tlm.detailedMetrics.error Wrong password" });
    EXPECT_FALSE(metrics.detailed());
    EXPECT_FALSE(sampler.objectTracing());
    // No secret of the configuration reaches the stream.
    for (const std::string& line : recordLines(s.transport.sent))
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;

    SamplerStream s2;
    PlayerTelemetry other(player, s2.telemetry, config);
    s2.sent();
    other.requestDetailedMetrics(right);
    const std::vector<std::string> expected
        = { ".value .tlm.category.start customMetrics", ".value .tlm.category.start 3D",
              ".value .tlm.category.start alloctraces", ".value .tlm.detailedMetrics.start true" };
    EXPECT_EQ(s2.sent(), expected);
    EXPECT_TRUE(other.detailed());
    EXPECT_TRUE(other.allocationTracesActive());
    EXPECT_FALSE(other.samplerActive());
    EXPECT_TRUE(sampler.objectTracing());
    other.stopCapture();
    EXPECT_FALSE(sampler.objectTracing());
}

} // namespace
