// tools/telemetry/tests/PlayerTelemetryTest.cpp: the player's records when
// its stream starts, memory figures sent only when they change, the
// collection command, the detailed-metrics request with its password, and
// the region records of rendering and bitmap drawing.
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

// A display node as the region hooks read it.
struct FakeNode {
    bool changed = false;
    FakeNode* mask = nullptr;
    int32_t scale = 20;
    const char* name = nullptr;
    const char* symbol = nullptr;
};

const telemetry::RegionNodeHooks* fakeNodeHooks()
{
    static const telemetry::RegionNodeHooks hooks = [] {
        telemetry::RegionNodeHooks h;
        h.changed = [](const void* n) { return static_cast<const FakeNode*>(n)->changed; };
        h.clearChanged = [](void* n) { static_cast<FakeNode*>(n)->changed = false; };
        h.activeMask = [](const void* n) -> void* { return static_cast<const FakeNode*>(n)->mask; };
        h.rasterScale = [](const void* n) { return static_cast<const FakeNode*>(n)->scale; };
        h.instanceName = [](const void* n, std::string& out) {
            const char* name = static_cast<const FakeNode*>(n)->name;
            out = name ? name : "";
            return name != nullptr;
        };
        h.symbolName = [](const void* n, std::string& out) {
            const char* symbol = static_cast<const FakeNode*>(n)->symbol;
            out = symbol ? symbol : "";
            return symbol != nullptr;
        };
        return h;
    }();
    return &hooks;
}

// The records' values, without their timings.
std::vector<std::string> regionValues(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (const size_t brace = l.find('{'); brace != std::string::npos)
            out.push_back(l.substr(0, l.find(' ', l.find(' ') + 1)) + " " + l.substr(brace));
    return out;
}

class RegionRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        telemetry::setRegionNodeHooks(fakeNodeHooks());
        s.sent();
    }
    void TearDown() override { telemetry::setRegionNodeHooks(nullptr); }

    SamplerStream s;
    FakePlayer player;
    PlayerTelemetry metrics { player, s.telemetry, PlayerTelemetryConfig {} };
};

TEST_F(RegionRecords, RegionsAreInPixelsAfterTheCachedSurfacesOffsets)
{
    FakeNode plain;
    FakeNode named { .changed = true, .name = "door", .symbol = "Door" };
    FakeNode mask { .changed = true };
    FakeNode masked { .mask = &mask, .scale = 0 };
    s.telemetry.micros = 100;
    metrics.writeRegion(".rend.update.object", &plain, { 20, 400, -40, 200 }, 99);
    metrics.pushRenderOffset(200, 400); // a surface at (10, 20) pixels
    metrics.pushRenderOffset(-20, 0); // and one inside it
    metrics.writeRegion(".rend.update.object", &named, { 0, 400, 0, 200 }, 99);
    metrics.popRenderOffset();
    metrics.writeRegion(".rend.update.object.scale9", &masked, { 0, 400, 0, 200 }, 99);
    metrics.popRenderOffset();
    metrics.popRenderOffset(); // one too many: nothing
    metrics.writeRegion(".rend.update.surface", &plain, { 0, 20, 0, 20 }, 99);
    const std::vector<std::string> expected = {
        ".spanValue .rend.update.object {.region 1 20 -2 10 null null false}",
        ".spanValue .rend.update.object {.region 9 29 20 30 door Door true}",
        ".spanValue .rend.update.object.scale9 {.region 0 0 0 0 null null true}", // no raster scale
        ".spanValue .rend.update.surface {.region 0 1 0 1 null null false}",
    };
    EXPECT_EQ(regionValues(s.sent()), expected);

    // The frame's end clears the marks of the nodes (and masks) reported
    // modified, and the offsets; a reset forgets them and leaves the marks.
    ASSERT_TRUE(metrics.hasMarkedNodes());
    FakeNode later { .changed = true };
    metrics.pushRenderOffset(20, 20);
    metrics.clearMarks();
    EXPECT_FALSE(named.changed);
    EXPECT_FALSE(mask.changed);
    metrics.writeRegion(".rend.update.object", &later, { 0, 20, 0, 20 }, 99);
    EXPECT_EQ(regionValues(s.sent()),
        std::vector<std::string> { ".spanValue .rend.update.object {.region 0 1 0 1 null null true}" });
    metrics.pushRenderOffset(20, 20);
    metrics.resetRenderState();
    EXPECT_FALSE(metrics.hasMarkedNodes());
    metrics.clearMarks();
    EXPECT_TRUE(later.changed);
    metrics.writeRegion(".rend.update.object", &plain, { 0, 20, 0, 20 }, 99);
    EXPECT_EQ(regionValues(s.sent()),
        std::vector<std::string> { ".spanValue .rend.update.object {.region 0 1 0 1 null null false}" });
}

TEST_F(RegionRecords, AnEmptyNodeIsReportedOnlyAroundWhatItHeldAndEveryRegionIsForced)
{
    FakeNode container;
    FakeNode child;
    const telemetry::RegionBounds empty;
    s.telemetry.micros = 50;
    // A child drawn since the container started: the container is
    // reported; the next container started after that one, and nothing
    // was drawn since: it is not.
    metrics.writeRegion(".rend.update.object", &child, { 0, 20, 0, 20 }, 50);
    metrics.writeRegion(".rend.update.object", &container, empty, 40);
    metrics.writeRegion(".rend.update.object", &container, empty, 40);
    metrics.writeRegion(".rend.update.object", &container, empty, 45);
    const std::vector<std::string> lines = s.sent();
    EXPECT_EQ(regionValues(lines),
        (std::vector<std::string> { ".spanValue .rend.update.object {.region 0 1 0 1 null null false}",
            ".spanValue .rend.update.object {.region 0 0 0 0 null null false}",
            ".spanValue .rend.update.object {.region 0 0 0 0 null null false}" }));
    // A span of no duration passes the stream's threshold: it is forced.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind(".spanValue .rend.update.object 0 ", 0), 0u) << lines[0];
}

TEST_F(RegionRecords, FramesAndBitmapsHaveTheirOwnRecords)
{
    s.telemetry.micros = 10;
    metrics.writeFrameRegion(".rend.update", 10, { 0, 64, 8, 48 });
    const uint32_t id = metrics.nextBitmapDataId();
    metrics.writeBitmapDataCreated(id, 32, 16);
    metrics.writeBitmapDataSpan(".rend.bitmapdata.copypixels", 10, id, { 2, 6, 4, 8 });
    const std::vector<std::string> expected = {
        ".spanValue .rend.update 0 10 {.region 0 64 8 48 null null false}",
        ".value .player.bitmapdata {.bitmapDataRegion 0 32 0 16 1}",
        ".spanValue .rend.bitmapdata.copypixels 0 0 {.bitmapDataRegion 2 6 4 8 1}",
    };
    EXPECT_EQ(s.sent(), expected);
}

TEST_F(RegionRecords, AClosedStreamWritesAndMarksNothing)
{
    FakeNode node { .changed = true };
    s.telemetry.close();
    metrics.writeRegion(".rend.update.object", &node, { 0, 20, 0, 20 }, 0);
    metrics.writeFrameRegion(".rend.update", 0, { 0, 1, 0, 1 });
    metrics.writeBitmapDataCreated(metrics.nextBitmapDataId(), 1, 1);
    EXPECT_FALSE(metrics.hasMarkedNodes());
    EXPECT_TRUE(s.sent().empty());
}

} // namespace
