// render/3d/core/Context3DCore.h
//
// Context3DCore: the platform-independent half of a Context3D. It owns the
// render state script code sets, the registry and accounting of the
// context's GPU resources with their limits, the rules a draw, clear or
// read-back must satisfy and the errors that break them, the present
// sequence, and the render-target cache; a device back end derives from it
// and overrides the virtual operations (abstract here) to execute commands.
//
// Every call arrives on the player's main thread and runs synchronously: a
// clear or draw fills the state record and hands it to the back end's
// execute() at once. While a record executes, current is null and
// executing points at it; both are restored before the call returns,
// whatever the back end raised.
#pragma once

#include "render/3d/core/Context3DError.h"
#include "render/3d/core/Context3DResource.h"
#include "render/3d/core/Context3DState.h"

#include <array>
#include <cstdint>
#include <vector>

class BackgroundThreadManager;
class CubeTextureResource;
class PlatformCriticalSection;
class RenderTarget3D;
class Telemetry;
class TelemetryMetrics;
class Texture2DResource;
class VideoTextureResource;

namespace tvmplus {
class Toplevel;
}

// The Context3D's scale record {contentScale, zoomScale, product}.
struct Context3DScale {
    float contentScale = 1;
    float zoomScale = 1;
    float product = 1;
};

class Context3DCore {
public:
    static constexpr int32_t kResourceKinds = 9;
    static constexpr uint32_t kMaxDrawCalls = 0x8000;
    static constexpr uint32_t kBackBufferCeiling = 16384;
    static constexpr int32_t kCacheEntries = 16;

    explicit Context3DCore(int32_t profile);
    Context3DCore(const Context3DCore&) = delete;
    Context3DCore& operator=(const Context3DCore&) = delete;
    // The core teardown: every reference of the state record released,
    // deferred resources deleted, registered ones orphaned.
    virtual ~Context3DCore();

    // --- The back end's operations --------------------------------------------------------
    virtual bool init() { return true; }
    // Finishes the frame; by default asks the render-target cache to trim.
    virtual void present() { m_trimRequested = true; }
    virtual void setReadbackSource(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void setReadbackDestination(int32_t x, int32_t y) = 0;
    // Executes the record in executing() (a draw or a clear by command).
    virtual bool execute() = 0;
    virtual Texture2DResource* createTexture(uint32_t width, uint32_t height, uint32_t format,
        bool optimizeForRenderToTexture, int32_t streamingLevels)
        = 0;
    virtual CubeTextureResource* createCubeTexture(
        uint32_t size, uint32_t format, bool optimizeForRenderToTexture, int32_t streamingLevels)
        = 0;
    virtual TextureResource* createRectangleTexture(
        uint32_t width, uint32_t height, uint32_t format, bool optimizeForRenderToTexture)
        = 0;
    virtual VideoTextureResource* createVideoTexture() { return nullptr; }
    virtual Program3DResource* createProgram() = 0;
    virtual IndexBuffer3DResource* createIndexBuffer(int32_t numIndices, int32_t usage) = 0;
    virtual VertexBuffer3DResource* createVertexBuffer(
        int32_t numVertices, int32_t data32PerVertex, int32_t usage, int32_t instancesPerElement)
        = 0;
    // Shows the back buffer through the platform; true when no software
    // copy is needed. The display list is the back end's business.
    virtual bool presentsOnScreen(void* displayList) = 0;
    // Copies the back buffer (or the read-back rectangle) into a locked
    // 32-bit pixel surface.
    virtual bool readBack(void* pixelSurface) = 0;
    virtual int32_t driverKind() const = 0;
    virtual const char* driverInfo() const = 0;
    virtual bool isLost() const = 0;
    virtual int32_t deviceMaxBackBufferSize() const = 0;
    virtual int32_t maxTextureSize() const { return m_profile < 2 ? 2048 : 4096; }
    virtual int32_t compressedFormatMask() const = 0;
    virtual RenderTarget3D* createRenderTarget(bool /*padTo32*/) { return nullptr; }
    virtual bool canDraw() const { return true; }
    virtual bool acceptsUnsetStream(int32_t /*index*/) const { return false; }
    virtual void programChanged() { }

    // --- Set-up ------------------------------------------------------------------------------
    // The six switches from bits 37-41 and 44 of the 64-bit word after the
    // record's first 4 bytes; null leaves them on.
    void applyCapabilityWord(const uint8_t* record);
    void setBackgroundJobs(BackgroundThreadManager* jobs) { m_backgroundJobs = jobs; }
    BackgroundThreadManager* backgroundJobs() const { return m_backgroundJobs; }
    void setResourceLock(PlatformCriticalSection* lock) { m_resourceLock = lock; }
    PlatformCriticalSection* resourceLock() const { return m_resourceLock; }
    // The player's telemetry stream, for the present metric; may be null.
    void setTelemetry(Telemetry* telemetry) { m_telemetry = telemetry; }
    // The player's running metrics, for the resource counts and sizes;
    // may be null.
    void setTelemetryMetrics(TelemetryMetrics* metrics) { m_metrics = metrics; }
    // The draw-call count and each resource kind's count and size, each
    // sent only when it changed (the present native's, before present).
    void writeResourceMetrics();
    // The running content's version: decides which error refuses a second
    // render target on a profile without them.
    void setContentVersion(int32_t version) { m_contentVersion = version; }
    void waitForPendingWork() { }

    int32_t profile() const { return m_profile; }
    void setProfile(int32_t profile) { m_profile = profile; }
    int32_t renderTargetSlots() const { return m_profile < 3 ? 1 : 4; }
    int32_t programShaderLevel() const;

    struct Switches {
        bool strictTextureFormats = true;
        bool strictUploads = true;
        bool configureResetsClears = true;
        bool reportReadMode = true;
        bool clearBeforeFirstDraw = true;
        bool unmaskedStencilReference = true;
    };
    Switches switches;

    // --- Back buffer -------------------------------------------------------------------------
    bool configureBackBuffer(uint32_t width, uint32_t height, uint32_t antiAlias, bool depthAndStencil,
        const Context3DScale& scale);
    uint32_t maxBackBufferWidth() const;
    uint32_t maxBackBufferHeight() const;
    void setMaxBackBufferWidth(uint32_t v);
    void setMaxBackBufferHeight(uint32_t v);
    bool isBackBufferWidthValid(uint32_t w) const { return w >= 32 && w <= maxBackBufferWidth(); }
    bool isBackBufferHeightValid(uint32_t h) const { return h >= 32 && h <= maxBackBufferHeight(); }
    uint32_t backBufferWidth() const { return m_state.backBuffer.width; }
    uint32_t backBufferHeight() const { return m_state.backBuffer.height; }

    // --- Setters (write the current record) ------------------------------------------
    bool setRenderToTexture(TextureResource* texture, bool enableDepthAndStencil, int32_t surfaceSelector,
        uint32_t antiAlias, int32_t slot);
    bool setCulling(uint32_t face);
    bool setFillMode(uint32_t mode);
    bool setDepthTest(bool depthMask, uint32_t compareMode);
    bool setScissorRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
    bool setVertexBufferAt(uint32_t index, VertexBuffer3DResource* buffer, int32_t bufferOffset,
        uint32_t format, tvmplus::Toplevel* toplevel);
    bool setColorMask(bool red, bool green, bool blue, bool alpha);
    bool setBlendFactors(uint32_t source, uint32_t destination);
    bool setStencilReferenceValue(uint32_t reference, uint32_t readMask, uint32_t writeMask);
    bool setStencilActions(uint32_t face, uint32_t compareMode, uint32_t bothPass, uint32_t depthFail,
        uint32_t depthPassStencilFail);
    bool setSamplerStateAt(
        uint32_t sampler, uint32_t wrap, uint32_t filter, uint32_t mipFilter, tvmplus::Toplevel* toplevel);
    bool setTextureAt(uint32_t sampler, TextureResource* texture, tvmplus::Toplevel* toplevel);
    bool setProgram(Program3DResource* program);
    bool setProgramConstantsFromDoubles(uint32_t programType, int32_t firstRegister, const double* numbers,
        int32_t registerCount, tvmplus::Toplevel* toplevel);
    bool setProgramConstantsFromFloats(uint32_t programType, int32_t firstRegister, const float* floats,
        int32_t registerCount, tvmplus::Toplevel* toplevel);

    // --- Commands ----------------------------------------------------------------------------
    bool clear(uint8_t stencil, uint32_t mask, bool synchronous, float red, float green, float blue,
        float alpha, float depth);
    bool draw(IndexBuffer3DResource* indexBuffer, int32_t triangleCount, int32_t firstIndex, bool synchronous,
        int32_t instanceCount, bool instanced);
    bool countDrawCall();
    void resetDrawCallCount() { m_drawCalls = 0; }
    uint32_t drawCalls() const { return m_drawCalls; }

    // The first rule the record breaks, or no error.
    Context3DError findDrawStateError(Context3DState& record, bool readbackOnly = false);
    // With a toplevel the first error found is raised; without one a failure
    // only answers false.
    bool reportDrawStateError(Context3DState& record, tvmplus::Toplevel* toplevel);
    bool prepareReadback(tvmplus::Toplevel* toplevel);
    // Nothing without a toplevel. Raises 3692 under error checking when no
    // colour clear of the back buffer came since the last present.
    void present(bool errorChecking, tvmplus::Toplevel* toplevel, bool& firstPresentAfterClear);

    // --- Resources -------------------------------------------------------------------------
    bool reserveResource(uint32_t kind, uint64_t bytes);
    void releaseResource(uint32_t kind, uint64_t bytes);
    void addCompressedTextureBytes(uint32_t index, uint64_t bytes);
    void releaseCompressedTextureBytes(uint32_t index, uint64_t bytes);
    double totalGPUMemory() const;
    uint64_t memoryUsed(uint32_t kind) const { return kind < kResourceKinds ? m_memoryUsed[kind] : 0; }
    uint32_t countUsed(uint32_t kind) const { return kind < kResourceKinds ? m_countUsed[kind] : 0; }
    void addResource(Context3DResource* resource);
    void removeResource(Context3DResource* resource);
    void orphanAllResources();
    void deferDelete(Context3DResource* resource) { m_deferredDeletes.push_back(resource); }
    void processDeferredDeletes(bool force);
    const std::vector<Context3DResource*>& resources() const { return m_resources; }
    size_t deferredCount() const { return m_deferredDeletes.size(); }
    uint32_t nextResourceId();
    void setNextResourceIdForTest(uint32_t value) { m_nextResourceId = value; }

    // --- For the back end ------------------------------------------------------------------
    void noteCleared(const Context3DState& record);
    bool isNoOpDraw(const Context3DState& record) const;
    uint32_t stencilWriteFaces(const Context3DState& record) const;
    static bool needsLevelZeroOnly(uint64_t descriptor);
    void updateVideoTextures(int32_t frame);
    Context3DState* executing() const { return m_executing; }
    Context3DState& state() { return m_state; }
    bool isExecuting() const { return m_current == nullptr; }

    uint32_t clearedBackBuffer() const { return m_clearedBackBuffer; }
    uint32_t clearedTextureTarget() const { return m_clearedTextureTarget; }
    bool presenting() const { return m_presenting; }
    uint32_t presentCount() const { return m_presentCount; }

    // --- Render-target cache ----------------------------------------------------------------
    // The device target for the record being executed, null when it cannot
    // be configured; changed says whether the binding moved.
    RenderTarget3D* selectRenderTarget(bool& changed);
    void clearRenderTargetCache();
    void setBackBufferTarget(RenderTarget3D* target) { m_backBufferTarget = target; }
    int32_t cacheCount() const { return m_cacheCount; }
    int32_t currentTarget() const { return m_currentTarget; }
    RenderTarget3D* cachedTarget(int32_t index) const { return m_cache[size_t(index)].target; }

private:
    struct CacheEntry {
        RenderTarget3D* target = nullptr;
        bool used = false;
    };

    Context3DError findRenderTargetError(const Context3DState& record) const;
    Context3DError findClearError(const Context3DState& record) const;
    Context3DError findSamplerError(const Context3DState& record) const;
    Context3DError findStreamError(const Context3DState& record) const;
    Context3DError matchSampler(uint64_t descriptor, TextureResource* texture, bool raising) const;
    bool ownsValid(const Context3DResource* resource) const;
    bool submit();
    void bindTexture(TextureResource*& slot, TextureResource* texture);
    void unbindAll();
    template <typename Number>
    bool setConstants(uint32_t programType, int32_t firstRegister, const Number* values,
        int32_t registerCount, tvmplus::Toplevel* toplevel);
    void detachApplied();
    void trimCache();

    BackgroundThreadManager* m_backgroundJobs = nullptr;
    std::array<uint64_t, kResourceKinds> m_memoryLimit {};
    std::array<uint32_t, kResourceKinds> m_countLimit {};
    std::array<uint64_t, kResourceKinds> m_memoryUsed {};
    std::array<uint32_t, kResourceKinds> m_countUsed {};
    uint32_t m_maxDrawCalls = kMaxDrawCalls;
    uint32_t m_drawCalls = 0;
    std::array<uint64_t, 3> m_compressedMemory {};
    std::array<uint32_t, 3> m_compressedCount {};
    std::vector<Context3DResource*> m_resources;
    uint32_t m_presentCount = 0;
    uint32_t m_nextResourceId = 1;
    uint32_t m_clearedBackBuffer = 0;
    uint32_t m_clearedTextureTarget = 0;
    bool m_presenting = false;
    int32_t m_profile;
    std::array<CacheEntry, kCacheEntries> m_cache {};
    int32_t m_cacheCount = 0;
    int32_t m_currentTarget = -1;
    bool m_trimRequested = false;
    std::array<RenderTargetSlot, 4> m_applied {};
    RenderTarget3D* m_backBufferTarget = nullptr;
    std::vector<Context3DResource*> m_deferredDeletes;
    PlatformCriticalSection* m_resourceLock = nullptr;
    Context3DState* m_current;
    Context3DState* m_executing = nullptr;
    Context3DState m_state;
    uint32_t m_maxBackBufferWidthOverride = 0;
    uint32_t m_maxBackBufferHeightOverride = 0;
    Telemetry* m_telemetry = nullptr;
    TelemetryMetrics* m_metrics = nullptr;
    int32_t m_contentVersion = 0;
};

// The context's resource lock for the attachment counters, when it has one.
class ResourceLockScope {
public:
    explicit ResourceLockScope(const Context3DCore* core);
    ~ResourceLockScope();
    ResourceLockScope(const ResourceLockScope&) = delete;
    ResourceLockScope& operator=(const ResourceLockScope&) = delete;

private:
    PlatformCriticalSection* m_lock;
};
