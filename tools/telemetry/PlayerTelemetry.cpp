// tools/telemetry/PlayerTelemetry.cpp
#include "tools/telemetry/PlayerTelemetry.h"

#include "tools/telemetry/MemoryTelemetrySampler.h"
#include "tools/telemetry/Telemetry.h"
#include "tools/telemetry/TelemetryRecords.h"
#include "tools/telemetry/TelemetrySampler.h"
#include "tools/telemetry/TlmRequest.h"

#include <openssl/sha.h>

#include <atomic>
#include <cstring>

namespace telemetry {

namespace {

// Feeds one player's identity, memory and CPU figures, bitmap events and drawn regions into a
// telemetry stream, and starts the VM's samplers on request. The constructor announces the
// categories, requestDetailedMetrics later switches on the configured ones, and updateFrame does
// the per-tick work: starting samplers that had to wait, flushing them and writing figures. During
// rendering, pushed offsets place what writeRegion reports, and the changed nodes it collects are
// kept until clearMarks. The instance counter and the hook table are shared by the whole process;
// the other state belongs to one PlayerTelemetry.
std::atomic<uint32_t> g_instances { 0 };
std::atomic<const RegionNodeHooks*> g_regionHooks { nullptr };

// Bytes to KiB, rounded, in 32 bits as the host reads them.
uint32_t kib(uint64_t bytes)
{
    // Adding 512 rounds to the nearest KiB: 1535 bytes give 1, 1536 give 2, and anything below 512
    // gives 0.
    return uint32_t((uint32_t(bytes) + 512u) / 1024u);
}

// The metrics of the last-sent slots that memory figures use, in the order
// they are written.
enum Slot : uint32_t {
    // These values index m_lastSent, so each must be distinct and below kSlots. They are not
    // bitmap kinds: the cache figure has slot 9 but is summed from kind 12.
    kTotal = 0,
    kUsed = 1,
    kManaged = 2,
    kManagedUsed = 3,
    kByteArray = 4,
    kBitmap = 5,
    kNetwork = 6,
    kNetworkShared = 7,
    kScript = 8,
    kBitmapCache = 9,
    kBitmapFilter = 10,
    kBitmapImage = 11,
    kBitmapData = 12,
    kBitmapSource = 13,
    kBitmapDisplay = 14,
    kOtherInstances = 16,
    kTelemetryOverhead = 18,
};

// Signed division by the raster's scale, 0 without one.
int32_t toPixels(int64_t v, int32_t scale)
{
    // Division truncates toward zero, so -7 at scale 2 becomes -3. The 64-bit argument lets
    // callers add an offset to an edge without overflowing first.
    return scale == 0 ? 0 : int32_t(v / scale);
}

} // namespace

void setRegionNodeHooks(const RegionNodeHooks* hooks)
{
    // Stores the pointer, not a copy, so the table must stay alive for as long as it is
    // registered.
    g_regionHooks.store(hooks);
}

const RegionNodeHooks* regionNodeHooks()
{
    return g_regionHooks.load();
}

// The host must be ready to answer when this runs, since the constructor queries it and runs a
// first updateFrame. fetch_add returns the old count, so the first instance in the process is
// number 0.
PlayerTelemetry::PlayerTelemetry(
    PlayerTelemetryHost& host, Telemetry& stream, const PlayerTelemetryConfig& config)
    : m_host(host)
    , m_stream(stream)
    , m_config(config)
    , m_instance(g_instances.fetch_add(1))
{
    // Baseline for writeCpu, which works on differences; without it the first figure would cover
    // time from before this object existed.
    m_lastCpuTime = stream.now();
    m_lastCpuSeconds = host.cpuSecondsPerProcessor();

    if (enabled()) {
        stream.writeValue(".player.version", "32,0,0,100");
        stream.writeValue(".player.zarnversion", "32.0.0.89");
        stream.writeValue(".player.type", "Zarn");
        stream.writeValue(".player.debugger", host.debuggerEnabled());
        stream.writeValue(".player.global.date", host.globalsStartMillis());
        stream.writeValue(".player.instance", m_instance);
        if (const int64_t root = host.rootInstance(); root >= 0)
            stream.writeValue(".player.root", uint32_t(root));
        int32_t version = 0;
        std::string capabilities;
        if (host.rootMovie(version, capabilities)) {
            stream.writeValue(".player.scriptplayerversion", version);
            stream.writeValue(".platform.capabilities", capabilities.c_str());
        }
        stream.writeValue(".platform.cpucount", host.processorCount());
    }
    // m_detailed is still false, so this sends first figures without starting a sampler.
    updateFrame();
    // This platform has no CPU sampling of its own to offer the host's
    // sampler view; the call-stack sampler still runs when configured.
    if (enabled())
        stream.writeValue(".tlm.category.unavailable", "sampler");
    // Hashed once here, so that requestDetailedMetrics can compare the tag's 32 bytes directly
    // with the stored digest.
    SHA256(reinterpret_cast<const unsigned char*>(m_config.password.data()), m_config.password.size(),
        m_passwordDigest.data());
    if (m_config.cpu && enabled())
        stream.writeValue(".tlm.category.start", "cpu");
    const struct {
        const char* name;
        bool on;
    } categories[] = { { "3D", m_config.stage3D }, { "sampler", m_config.sampler },
        { "displayobjects", m_config.displayObjects }, { "alloctraces", m_config.objectTraces },
        { "allalloctraces", m_config.allTraces } };
    // This reports configuration only; the active flags stay false until requestDetailedMetrics
    // sets them.
    for (const auto& c : categories)
        if (enabled())
            stream.writeValue(c.on ? ".tlm.category.enable" : ".tlm.category.disable", c.name);
    // ".snapshot.get" and ".displayList.get" are not served here: taking
    // them leaves their requests the "Invalid method" reply.
    for (const char* name : { ".snapshot.get", ".displayList.get", ".player.gc" })
        stream.addCommandHandler(name, this);
}

// Uses m_stream, so the stream must outlive this object. The names removed must match those the
// constructor registered, or the stream would keep a handler that is gone.
PlayerTelemetry::~PlayerTelemetry()
{
    if (m_scriptCommands)
        m_scriptCommands->metricsEnded();
    for (const char* name : { ".snapshot.get", ".displayList.get", ".player.gc" })
        m_stream.removeCommandHandler(name);
}

bool PlayerTelemetry::enabled() const
{
    return m_stream.isEnabled();
}

bool PlayerTelemetry::handle(TlmCommand& command)
{
    const char* method = command.request.method();
    if (!method)
        return false;
    // Names without a leading dot, an empty one included, go to the script runner; with no runner
    // registered the command counts as unhandled.
    if (method[0] != '.')
        return m_scriptCommands && m_scriptCommands->runScriptCommand(command);
    if (std::strcmp(method, ".player.gc") == 0) {
        m_host.requestFullCollection();
        return true;
    }
    return false;
}

void PlayerTelemetry::requestDetailedMetrics(const uint8_t* digest)
{
    // Either outcome is final: once one of these flags is set, later calls return here, so the
    // categories are started at most once.
    if (m_detailed || m_wrongPassword)
        return;
    if (digest && std::memcmp(digest, m_passwordDigest.data(), m_passwordDigest.size()) != 0) {
        // Once: the tag is not tried again.
        m_wrongPassword = true;
        if (enabled())
            m_stream.writeValue(".tlm.detailedMetrics.error", "Wrong password");
        return;
    }
    m_detailed = true;
    m_stream.startCategory("customMetrics");
    const struct {
        const char* name;
        bool configured;
        // A reference to the member flag, so setting c.active below changes the object itself even
        // though the array and the loop variable are const.
        bool& active;
    } categories[]
        = { { "sampler", m_config.sampler, m_samplerActive }, { "3D", m_config.stage3D, m_stage3DActive },
              { "displayobjects", m_config.displayObjects, m_displayObjectsActive },
              { "alloctraces", m_config.objectTraces, m_traceActive },
              { "allalloctraces", m_config.allTraces, m_allTraceActive } };
    for (const auto& c : categories) {
        if (!c.configured)
            continue;
        c.active = true;
        m_stream.startCategory(c.name);
    }
    // Has to follow the loop, because startSamplers reads the active flags set there.
    startSamplers();
    if (enabled())
        m_stream.writeValue(".tlm.detailedMetrics.start", true);
}

void PlayerTelemetry::startSamplers()
{
    TelemetrySampler* sampler = m_host.vmSampler();
    // Returning before m_samplersStarted is set is what makes updateFrame try again on the next
    // tick.
    if (!sampler)
        return;
    m_samplersStarted = true;
    if (m_samplerActive)
        sampler->start(&m_stream);
    if (MemoryTelemetrySampler* memory = m_host.vmMemorySampler()) {
        if (m_traceActive)
            memory->startObjectTraces(&m_stream);
        if (m_allTraceActive)
            memory->startAllTraces(&m_stream, uint32_t(m_config.allocationTraceThreshold));
    }
}

void PlayerTelemetry::updateFrame()
{
    if (!enabled())
        return;
    // A movie's tag may come before its first script, and so before the
    // VM binding that makes the samplers: they start once they exist.
    if (m_detailed && !m_samplersStarted)
        startSamplers();
    if (TelemetrySampler* sampler = m_host.vmSampler()) {
        sampler->flush();
        // Tests the configuration rather than m_traceActive, so the flush is also called before
        // tracing has been switched on.
        if (m_config.objectTraces)
            if (MemoryTelemetrySampler* memory = m_host.vmMemorySampler())
                memory->flushMemoryRecords();
    }
    writeMemoryMetrics();
    if (m_config.cpu)
        writeCpu();
}

void PlayerTelemetry::writeCpu()
{
    const uint64_t t = m_stream.now();
    // Returning early leaves the baseline alone, so the next figure covers the whole time since
    // the last one computed.
    if (t - m_lastCpuTime < kCpuIntervalMicros)
        return;
    const double c = m_host.cpuSecondsPerProcessor();
    // The result counts processors' worth of work: 0.05 s more per processor over 200000
    // microseconds is 0.25, and with 4 processors gives 1.0.
    const double cpu
        = (c - m_lastCpuSeconds) / double(t - m_lastCpuTime) * 1000000.0 * double(m_host.processorCount());
    if (cpu != m_lastCpu) {
        m_stream.writeValue(".player.cpu", cpu);
        m_lastCpu = cpu;
    }
    // The baseline moves even when the value was unchanged and not sent, so each figure describes
    // its own interval.
    m_lastCpuSeconds = c;
    m_lastCpuTime = t;
}

void PlayerTelemetry::writeIfChanged(uint32_t slot, const char* name, uint64_t value)
{
    // Slots start at 0, so a figure that is zero from the beginning is not sent until it first
    // becomes nonzero. A slot outside the array is ignored.
    if (slot >= kSlots || m_lastSent[slot] == value)
        return;
    m_stream.writeValue(name, value);
    m_lastSent[slot] = value;
}

const char* PlayerTelemetry::memoryNameForBitmapKind(int32_t kind)
{
    // The grouping has to agree with the kind lists in writeMemoryMetrics, or a name would stand
    // for different memory in the two places. Kinds without a name, such as 0 or 7, give an empty
    // string, not null.
    switch (kind) {
    case 1:
    case 2:
    case 4:
        return ".mem.bitmap.image";
    case 3:
        return ".mem.bitmap.data";
    case 5:
    case 6:
    case 10:
        return ".mem.bitmap.filter";
    case 11:
        return ".mem.bitmap.display";
    case 12:
        return ".mem.bitmap.cache";
    case 15:
        return ".mem.script";
    case 17:
        return ".mem.bitmap.source";
    default:
        return "";
    }
}

void PlayerTelemetry::writeMemoryMetrics()
{
    PlayerMemoryFigures f;
    m_host.memoryFigures(f);
    uint32_t transportBytes = 0;
    uint32_t t = kib(m_stream.memoryUsed(&transportBytes));
    const uint32_t x = kib(transportBytes);
    if (TelemetrySampler* sampler = m_host.vmSampler())
        t += kib(sampler->memoryUsed());

    // Kind 15 is taken out of the total because it is reported as script memory and added
    // separately below; the subtraction is unsigned and relies on kind 0 including it.
    const uint32_t b = kib(f.bitmapKindBytes[0] - f.bitmapKindBytes[15]);
    // Sums bytes before rounding, so small kinds are not lost one by one: three kinds of 400 bytes
    // give 1 KiB, not 0. When b is 0 every list gives 0, the script one included.
    auto kinds = [&](std::initializer_list<int> list) -> uint32_t {
        if (b == 0)
            return 0;
        uint64_t sum = 0;
        for (int k : list)
            sum += f.bitmapKindBytes[k];
        return kib(sum);
    };
    const uint32_t s = kinds({ 15 });
    const uint32_t n = kib(f.networkBufferBytes);
    const uint32_t ns = f.networkStreamKiB;
    // The stream's own transport is not network memory of the player.
    const uint32_t net = x > n ? ns : ns + n - x;

    const struct {
        Slot slot;
        const char* name;
        uint64_t value;
    } rows[] = {
        { kTotal, ".mem.total", uint64_t(b) + t + s + net + 4ull * f.heapPages },
        { kUsed, ".mem.used", uint64_t(b) + t + s + net + 4ull * f.heapPagesUsed },
        { kManaged, ".mem.managed", 4ull * f.collectorPages },
        { kManagedUsed, ".mem.managed.used", f.collectorLiveBytes / 1024 },
        { kByteArray, ".mem.bytearray", f.byteArrayBytes / 1024 },
        { kBitmap, ".mem.bitmap", b },
        { kBitmapSource, ".mem.bitmap.source", kinds({ 17 }) },
        { kBitmapCache, ".mem.bitmap.cache", kinds({ 12 }) },
        { kBitmapFilter, ".mem.bitmap.filter", kinds({ 5, 6, 10 }) },
        { kBitmapImage, ".mem.bitmap.image", kinds({ 1, 2, 4 }) },
        { kBitmapData, ".mem.bitmap.data", kinds({ 3 }) },
        { kBitmapDisplay, ".mem.bitmap.display", kinds({ 11 }) },
        { kScript, ".mem.script", s },
        { kNetwork, ".mem.network", net },
        { kNetworkShared, ".mem.network.shared", n },
        { kOtherInstances, ".mem.otherinstances", f.otherInstancesKiB },
        { kTelemetryOverhead, ".mem.telemetry.overhead", t },
    };
    for (const auto& r : rows)
        writeIfChanged(r.slot, r.name, r.value);
}

void PlayerTelemetry::writeBitmapDataCreated(uint32_t id, int32_t width, int32_t height)
{
    if (!enabled())
        return;
    BitmapDataRegionRecord record;
    // Only the far edges are set from the size; xmin and ymin keep the record's defaults.
    record.xmax = width;
    record.ymax = height;
    record.id = id;
    m_stream.writeMetric(".player.bitmapdata", record);
}

void PlayerTelemetry::writeBitmapDataSpan(
    const char* name, uint64_t start, uint32_t id, const RegionBounds& rect)
{
    if (!enabled())
        return;
    BitmapDataRegionRecord record;
    record.xmin = rect.xmin;
    record.xmax = rect.xmax;
    record.ymin = rect.ymin;
    record.ymax = rect.ymax;
    record.id = id;
    m_stream.writeSpanValue(name, start, record, true);
}

void PlayerTelemetry::writeRegion(const char* name, void* node, const RegionBounds& bounds, uint64_t start)
{
    if (!enabled())
        return;
    // Loaded once, so the null checks and the calls below use the same table even if another is
    // registered meanwhile.
    const RegionNodeHooks* hooks = regionNodeHooks();
    RegionRecord record;
    // Only xmin decides emptiness. For a container started at 100, a child region written with
    // start 120 leaves m_lastRegionStart at 120 and the container is reported; if the last start
    // was 90, it is skipped. This needs children to be written before their container.
    if (bounds.xmin == RegionBounds::kEmptyEdge) {
        // A node without bounds of its own (a container) is reported only
        // when something it holds was, since it started.
        if (m_lastRegionStart < start)
            return;
    } else {
        const auto [ox, oy]
            = m_renderOffsets.empty() ? std::pair<int32_t, int32_t> { 0, 0 } : m_renderOffsets.back();
        // Without a hook or a node the scale is 1. Offset and edge are added before dividing:
        // offset 40 and edge 60 at scale 20 give pixel 5. A scale of 0 from the hook makes the
        // edges 0.
        const int32_t f = hooks && hooks->rasterScale && node ? hooks->rasterScale(node) : 1;
        record.xmin = toPixels(int64_t(ox) + bounds.xmin, f);
        record.xmax = toPixels(int64_t(ox) + bounds.xmax, f);
        record.ymin = toPixels(int64_t(oy) + bounds.ymin, f);
        record.ymax = toPixels(int64_t(oy) + bounds.ymax, f);
    }
    // Declared outside the block below because the record holds pointers into these strings, which
    // must stay valid until writeSpanValue.
    std::string instanceName;
    std::string symbolName;
    if (hooks && node) {
        if (hooks->instanceName && hooks->instanceName(node, instanceName))
            record.name = instanceName.c_str();
        if (hooks->symbolName && hooks->symbolName(node, symbolName))
            record.symbolname = symbolName.c_str();
        // The mask is consulted only when the node itself is unchanged. Whichever carried the mark
        // is remembered, so that clearMarks clears the right one.
        if (hooks->changed && hooks->changed(node)) {
            record.modified = true;
            m_markedNodes.push_back(node);
        } else if (void* mask = hooks->activeMask ? hooks->activeMask(node) : nullptr;
                   mask && hooks->changed && hooks->changed(mask)) {
            record.modified = true;
            m_markedNodes.push_back(mask);
        }
    }
    m_stream.writeSpanValue(name, start, record, true);
    // Lets an enclosing container, which started no later than this region, see that something
    // inside it was written.
    m_lastRegionStart = start;
}

// Applies no offset or scale and leaves m_lastRegionStart alone, so a frame region does not make
// an empty container count as drawn.
void PlayerTelemetry::writeFrameRegion(const char* name, uint64_t start, const RegionBounds& pixels)
{
    if (!enabled())
        return;
    RegionRecord record;
    record.xmin = pixels.xmin;
    record.xmax = pixels.xmax;
    record.ymin = pixels.ymin;
    record.ymax = pixels.ymax;
    m_stream.writeSpanValue(name, start, record, true);
}

void PlayerTelemetry::pushRenderOffset(int32_t x, int32_t y)
{
    const auto [ox, oy]
        = m_renderOffsets.empty() ? std::pair<int32_t, int32_t> { 0, 0 } : m_renderOffsets.back();
    // Entries hold running sums, so writeRegion needs only the last one: pushing (10, 5) and then
    // (3, 2) stores (13, 7), and one pop returns to (10, 5).
    m_renderOffsets.emplace_back(ox + x, oy + y);
}

void PlayerTelemetry::popRenderOffset()
{
    // The stack may already be empty, since clearMarks and resetRenderState drop every entry at
    // once.
    if (!m_renderOffsets.empty())
        m_renderOffsets.pop_back();
}

void PlayerTelemetry::clearMarks()
{
    // Offsets go too, so the next frame starts from (0, 0) even if a push had no matching pop.
    m_renderOffsets.clear();
    const RegionNodeHooks* hooks = regionNodeHooks();
    if (hooks && hooks->clearChanged)
        for (void* node : m_markedNodes)
            hooks->clearChanged(node);
    m_markedNodes.clear();
}

void PlayerTelemetry::resetRenderState()
{
    m_renderOffsets.clear();
    m_markedNodes.clear();
}

void PlayerTelemetry::stopCapture()
{
    TelemetrySampler* sampler = m_host.vmSampler();
    if (!sampler)
        return;
    // With this set, updateFrame no longer calls startSamplers, so a later tick does not restart
    // what is stopped here.
    m_samplersStarted = true;
    if (m_samplerActive)
        sampler->stop();
    if (m_config.objectTraces || m_config.allTraces)
        sampler->stop();
}

} // namespace telemetry
