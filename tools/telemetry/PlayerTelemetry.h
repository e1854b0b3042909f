// tools/telemetry/PlayerTelemetry.h
//
// PlayerTelemetry: the player's own part of its telemetry stream. When the
// stream starts it identifies the player and says which categories the
// configuration asked for; every tick it sends the memory figures (only
// those that changed) and, with CPU capture, the CPU use at most ten times
// a second; it answers the player's commands (".player.gc"); and it turns
// on the detailed categories once the root movie's enable-telemetry tag
// asks, with the configured password's SHA-256 digest when one is set.
// Detailed switches go from off to on at most once; nothing turns them off.
// With display objects active the renderer reports each node it draws as a
// region: its rectangle in pixels, its names, and whether it changed this
// frame (the nodes so marked are remembered until the frame ends, when
// their marks are cleared).
//
// It reads the player through PlayerTelemetryHost, which the player core
// implements; commands whose names do not begin with "." are script
// commands, served by the runner the script API registers.
#pragma once

#include "tools/telemetry/TlmCommandTable.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Telemetry;

namespace telemetry {

class MemoryTelemetrySampler;
class TelemetrySampler;

struct PlayerTelemetryConfig {
    bool stage3D = false;
    bool displayObjects = false;
    bool sampler = false;
    bool cpu = false;
    bool objectTraces = false;
    bool allTraces = false;
    int32_t allocationTraceThreshold = 1024;
    std::string password;
};

// The figures of one tick, in bytes unless named otherwise.
struct PlayerMemoryFigures {
    static constexpr int kBitmapKinds = 18;
    uint32_t heapPages = 0; // held by the page heap, free ones included
    uint32_t heapPagesUsed = 0;
    uint32_t collectorPages = 0;
    uint64_t collectorLiveBytes = 0;
    uint64_t byteArrayBytes = 0;
    uint64_t bitmapKindBytes[kBitmapKinds] = {}; // kind 0: the total
    uint64_t networkBufferBytes = 0;
    uint32_t networkStreamKiB = 0;
    uint32_t otherInstancesKiB = 0;
};

class PlayerTelemetryHost {
public:
    virtual ~PlayerTelemetryHost() = default;
    virtual bool debuggerEnabled() = 0;
    // Wall-clock milliseconds at which the platform globals started.
    virtual double globalsStartMillis() = 0;
    // The root player's instance number, when this player is not its own
    // root and the root has telemetry; -1 otherwise.
    virtual int64_t rootInstance() = 0;
    // The root movie's version, and the capabilities text for it; false
    // without a root movie object.
    virtual bool rootMovie(int32_t& version, std::string& capabilities) = 0;
    virtual uint32_t processorCount() = 0;
    virtual double cpuSecondsPerProcessor() = 0;
    virtual void memoryFigures(PlayerMemoryFigures& figures) = 0;
    virtual void requestFullCollection() = 0;
    // The VM's sampler, once the VM binding exists and the root toplevel
    // does (null: none).
    virtual TelemetrySampler* vmSampler() = 0;
    virtual MemoryTelemetrySampler* vmMemorySampler() = 0;
};

// What a region record reads of a display node. The display library, whose
// node type lives above this one, registers them at start-up; without
// them a region carries no names, is never modified and is not scaled.
struct RegionNodeHooks {
    // Whether the node carries its changed-this-frame mark.
    bool (*changed)(const void* node) = nullptr;
    void (*clearChanged)(void* node) = nullptr;
    // The node's active mask, or null.
    void* (*activeMask)(const void* node) = nullptr;
    // The scale factor of the raster the node renders into (0: none).
    int32_t (*rasterScale)(const void* node) = nullptr;
    // The node's instance name when it is a string, and the class name of
    // its script object when it has one; false otherwise.
    bool (*instanceName)(const void* node, std::string& out) = nullptr;
    bool (*symbolName)(const void* node, std::string& out) = nullptr;
};
void setRegionNodeHooks(const RegionNodeHooks* hooks);
const RegionNodeHooks* regionNodeHooks();

// A rectangle in a node's units; xmin kEmptyEdge means empty.
struct RegionBounds {
    static constexpr int32_t kEmptyEdge = 0x7FFFFFF;
    int32_t xmin = kEmptyEdge;
    int32_t xmax = kEmptyEdge;
    int32_t ymin = kEmptyEdge;
    int32_t ymax = kEmptyEdge;
};

// Serves the commands script code registered (see the script API).
class ScriptCommandRunner {
public:
    virtual bool runScriptCommand(TlmCommand& command) = 0;
    // The metrics end (with their stream) before the runner may.
    virtual void metricsEnded() = 0;

protected:
    ~ScriptCommandRunner() = default;
};

class PlayerTelemetry final : public TlmCommandHandler {
public:
    static constexpr uint32_t kSlots = 39;
    static constexpr uint64_t kCpuIntervalMicros = 100001;

    PlayerTelemetry(PlayerTelemetryHost& host, Telemetry& stream, const PlayerTelemetryConfig& config);
    ~PlayerTelemetry() override;

    // --- The host's commands ----------------------------------------------
    bool handle(TlmCommand& command) override;
    void setScriptCommandRunner(ScriptCommandRunner* runner) { m_scriptCommands = runner; }
    ScriptCommandRunner* scriptCommandRunner() const { return m_scriptCommands; }

    // --- The root movie's request -----------------------------------------
    // digest: the tag's 32 bytes, or null when it carries none.
    void requestDetailedMetrics(const uint8_t* digest);

    // --- Every tick --------------------------------------------------------
    void updateFrame();
    void writeIfChanged(uint32_t slot, const char* name, uint64_t value);
    // The connection closed: sampling stops.
    void stopCapture();

    // --- Bitmap data ids ---------------------------------------------------
    uint32_t nextBitmapDataId() { return ++m_bitmapDataIds; }
    // ".player.bitmapdata" of a new BitmapData, with display objects
    // active; its id comes from nextBitmapDataId.
    void writeBitmapDataCreated(uint32_t id, int32_t width, int32_t height);
    // A forced span over a bitmap's rectangle (copy-pixels and draw).
    void writeBitmapDataSpan(const char* name, uint64_t start, uint32_t id, const RegionBounds& rect);

    // --- Regions of rendering ---------------------------------------------
    // A forced span of what node drew, its bounds in the node's units; a
    // node with empty bounds is reported, as {0, 0, 0, 0}, only when a
    // region has been written since start (one of its children's). The
    // caller checks that display objects are active.
    void writeRegion(const char* name, void* node, const RegionBounds& bounds, uint64_t start);
    // The whole frame's update, in pixels, named by no node.
    void writeFrameRegion(const char* name, uint64_t start, const RegionBounds& pixels);
    // Drawing into a cached surface at (x, y) of the one it is drawn in.
    void pushRenderOffset(int32_t x, int32_t y);
    void popRenderOffset();
    // The frame (or a bitmap's draw) ended: the marked nodes' marks go.
    void clearMarks();
    // Forgets the offsets and the marked nodes, whose marks stay (their
    // display list goes).
    void resetRenderState();
    bool hasMarkedNodes() const { return !m_markedNodes.empty(); }

    static const char* memoryNameForBitmapKind(int32_t kind);

    Telemetry& stream() const { return m_stream; }
    const PlayerTelemetryConfig& config() const { return m_config; }
    uint32_t instance() const { return m_instance; }
    bool detailed() const { return m_detailed; }
    bool samplerActive() const { return m_samplerActive; }
    bool stage3DActive() const { return m_stage3DActive; }
    bool displayObjectsActive() const { return m_displayObjectsActive; }
    bool allocationTracesActive() const { return m_traceActive; }
    bool allAllocationTracesActive() const { return m_allTraceActive; }
    TelemetrySampler* sampler() const { return m_host.vmSampler(); }

private:
    void startSamplers();
    void writeMemoryMetrics();
    void writeCpu();
    bool enabled() const;

    PlayerTelemetryHost& m_host;
    Telemetry& m_stream;
    PlayerTelemetryConfig m_config;
    ScriptCommandRunner* m_scriptCommands = nullptr;
    bool m_stage3DActive = false;
    bool m_displayObjectsActive = false;
    bool m_samplerActive = false;
    bool m_detailed = false;
    bool m_traceActive = false;
    bool m_allTraceActive = false;
    bool m_wrongPassword = false;
    bool m_samplersStarted = false;
    std::array<uint8_t, 32> m_passwordDigest {};
    uint64_t m_lastSent[kSlots] = {};
    uint64_t m_lastCpuTime = 0;
    double m_lastCpuSeconds = 0;
    double m_lastCpu = 0;
    uint32_t m_instance;
    uint32_t m_bitmapDataIds = 0;
    uint64_t m_lastRegionStart = 0;
    std::vector<std::pair<int32_t, int32_t>> m_renderOffsets;
    std::vector<void*> m_markedNodes;
};

} // namespace telemetry
