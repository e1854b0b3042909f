// tools/debug/PlayerTelemetryPart.cpp: the player's telemetry set-up, its
// per-tick step and its teardown, and what the player's metrics read of it.
#include "tools/debug/PlayerTelemetryPart.h"
#include "platform/ios/CTFileManager.h"
#include "platform/ios/ElapsedMillis.h"
#include "platform/ios/PlatformCapabilities.h"
#include "platform/ios/ProcessorCount.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerStreams.h"
#include "player/core/TelemetrySink.h"
#include "player/core/VMBinding.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/PlayerRegistry.h"
#include "player/display/NodeRegions.h"
#include "player/movie/ScriptPlayer.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "tools/debug/TelemetryConfig.h"
#include "tools/telemetry/PlayerTelemetry.h"
#include "tools/telemetry/SocketTransport.h"
#include "tools/telemetry/Telemetry.h"
#include "tools/telemetry/TelemetryMetrics.h"

#include <algorithm>
#include <cstdint>

namespace {

// What movies' tags report goes to the stream; the root movie's request
// for detailed metrics goes to the player's metrics.
class StreamTagSink final : public TelemetrySink {
public:
    StreamTagSink(Telemetry& stream, telemetry::PlayerTelemetry& metrics)
        : m_stream(stream)
        , m_metrics(metrics)
    {
    }
    void metric(const char* name, const char* text) override { m_stream.writeValue(name, text); }
    void enableDetailedMetrics(const uint8_t* passwordHash) override
    {
        if (m_stream.isEnabled())
            m_metrics.requestDetailedMetrics(passwordHash);
    }

private:
    Telemetry& m_stream;
    telemetry::PlayerTelemetry& m_metrics;
};

class PlayerMetricsSource final : public telemetry::PlayerTelemetryHost {
public:
    explicit PlayerMetricsSource(CorePlayer& player)
        : m_player(player)
    {
    }
    bool debuggerEnabled() override
    {
        const CTGlobals* globals = m_player.globals();
        return globals && globals->isDebuggingPlayer();
    }
    double globalsStartMillis() override
    {
        const CTGlobals* globals = m_player.globals();
        return globals ? globals->startTime() : 0;
    }
    int64_t rootInstance() override
    {
        CorePlayer* root = m_player.primordialPlayer();
        if (!root || root == &m_player || !root->telemetry().playerTelemetry())
            return -1;
        return root->telemetry().playerTelemetry()->instance();
    }
    bool rootMovie(int32_t& version, std::string& capabilities) override
    {
        ScriptPlayer* movie = m_player.rootMovie();
        if (!movie)
            return false;
        version = movie->getQMVVersion();
        VexaString text;
        PlatformCapabilities(version).writeCapabilitiesQueryString(text);
        capabilities = text.c_str() ? text.c_str() : "";
        return true;
    }
    uint32_t processorCount() override { return uint32_t(::processorCount()); }
    double cpuSecondsPerProcessor() override { return getCpuTimePerProcessor(); }
    void memoryFigures(telemetry::PlayerMemoryFigures& f) override
    {
        VHgc::GC* gc = m_player.gc();
        if (!gc)
            return;
        // The collector's pages are those its blocks hold; the page heap's
        // are the process's, which every allocator draws on.
        const uint64_t allocated = gc->getAllocatedBytes();
        f.collectorPages = uint32_t((allocated + 4095) / 4096);
        if (VHgc::GCHeap* heap = VHgc::GCHeap::instance()) {
            size_t held = 0;
            size_t used = 0;
            heap->pageCounts(held, used);
            f.heapPages = uint32_t(std::min<size_t>(held, UINT32_MAX));
            f.heapPagesUsed = uint32_t(std::min<size_t>(used, UINT32_MAX));
        }
        f.collectorLiveBytes = gc->getBytesInUse();
        f.byteArrayBytes = gc->externalBytes(0);
        BitmapCache& cache = m_player.bitmapCache();
        for (int32_t kind = 0; kind < telemetry::PlayerMemoryFigures::kBitmapKinds; ++kind)
            f.bitmapKindBytes[kind] = cache.totalSize(kind);
        f.networkStreamKiB = networkMemoryKiB(m_player);
        f.otherInstancesKiB = otherInstancesKiB();
    }
    // What the process's other players hold, walked under the registry's
    // lock: their collectors' pages, streams, byte arrays and bitmaps.
    uint32_t otherInstancesKiB()
    {
        CTGlobals* globals = m_player.globals();
        PlayerRegistry* registry = globals ? globals->registry() : nullptr;
        if (!registry)
            return 0;
        uint64_t sum = 0;
        registry->forEach([&](CorePlayer* other) {
            if (other == &m_player)
                return;
            if (VHgc::GC* gc = other->gc()) {
                sum += 4 * ((gc->getAllocatedBytes() + 4095) / 4096);
                sum += gc->externalBytes(0) / 1024;
            }
            sum += networkMemoryKiB(*other);
            sum += other->bitmapCache().totalSize(0) / 1024;
        });
        return uint32_t(std::min<uint64_t>(sum, UINT32_MAX));
    }
    void requestFullCollection() override
    {
        if (VHgc::GC* gc = m_player.gc())
            gc->policy().setFullCollectionRequest(true);
    }
    telemetry::TelemetrySampler* vmSampler() override
    {
        CorePlayer::VMBinding* binding = m_player.vmBinding();
        return binding ? binding->telemetrySampler() : nullptr;
    }
    telemetry::MemoryTelemetrySampler* vmMemorySampler() override
    {
        CorePlayer::VMBinding* binding = m_player.vmBinding();
        return binding ? binding->telemetryMemorySampler() : nullptr;
    }

private:
    CorePlayer& m_player;
};

telemetry::PlayerTelemetryConfig metricsConfig(const TelemetryConfig& config)
{
    telemetry::PlayerTelemetryConfig out;
    out.stage3D = config.stage3DCapture;
    out.displayObjects = config.displayObjectCapture;
    out.sampler = config.samplerEnabled;
    out.cpu = config.cpuCapture;
    out.objectTraces = config.scriptObjectAllocationTraces;
    out.allTraces = config.allGCAllocationTraces;
    out.allocationTraceThreshold = config.gcAllocationTracesThreshold;
    // An empty text may have no characters at all.
    out.password = config.password.c_str() ? config.password.c_str() : "";
    return out;
}

} // namespace

PlayerTelemetryPart::PlayerTelemetryPart(CorePlayer& player)
    : m_player(player)
{
}

PlayerTelemetryPart::~PlayerTelemetryPart() = default;

void PlayerTelemetryPart::setupTelemetry()
{
    CTFileManager* files = m_player.getFileManager();
    if (!files)
        return;
    TelemetryConfig config;
    readTelemetryConfig(config, *files);
    m_telemetryAddress = config.hasAddress() ? config.address.c_str() : "";
    m_telemetryPort = config.port;
    if (m_telemetryAddress.empty())
        return;
    m_telemetryTransport = std::make_unique<SocketTransport>(m_telemetryAddress, m_telemetryPort);
    m_telemetry = std::make_unique<Telemetry>(*m_telemetryTransport);
    m_telemetry->open();
    m_telemetryMetrics = std::make_unique<TelemetryMetrics>(*m_telemetry);
    // The collector's spans (and the frame driver's, through it) are the
    // stream's; a collector another player already reports to keeps its
    // session.
    VHgc::GC* gc = m_player.gc();
    if (gc && !gc->telemetry())
        gc->setTelemetry(m_telemetry.get());
    m_telemetryHost = std::make_unique<PlayerMetricsSource>(m_player);
    // The region records read the display's nodes through these.
    telemetry::setRegionNodeHooks(nodeRegionHooks());
    m_playerTelemetry
        = std::make_unique<telemetry::PlayerTelemetry>(*m_telemetryHost, *m_telemetry, metricsConfig(config));
    // 3D calls are recorded only with "Stage3DCapture" on.
    if (config.stage3DCapture)
        m_telemetry->startCategory("3D");
    if (!m_telemetrySink) {
        m_streamSink = std::make_unique<StreamTagSink>(*m_telemetry, *m_playerTelemetry);
        m_telemetrySink = m_streamSink.get();
    }
}

void PlayerTelemetryPart::tickTelemetry()
{
    if (!m_telemetry)
        return;
    const bool wasEnabled = m_telemetry->isEnabled();
    m_telemetryTransport->tick();
    m_telemetry->tick();
    if (m_playerTelemetry) {
        // A lost connection stops the samplers; nothing turns the detailed
        // switches off.
        if (wasEnabled && !m_telemetry->isEnabled())
            m_playerTelemetry->stopCapture();
        m_playerTelemetry->updateFrame();
    }
}

void PlayerTelemetryPart::teardownTelemetry()
{
    if (!m_telemetry)
        return;
    if (m_telemetrySink == m_streamSink.get())
        m_telemetrySink = nullptr;
    m_streamSink.reset();
    if (m_playerTelemetry)
        m_playerTelemetry->stopCapture();
    m_playerTelemetry.reset();
    m_telemetryHost.reset();
    VHgc::GC* gc = m_player.gc();
    if (gc && gc->telemetry() == m_telemetry.get())
        gc->setTelemetry(nullptr);
    m_telemetryMetrics.reset();
    m_telemetry.reset();
    m_telemetryTransport.reset();
}
