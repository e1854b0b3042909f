// render/gpu/device/display/GLDisplayContext.h
//
// GLDisplayContext: the abstract display context that reaches the screen
// through OpenGL ES 2, base of the GPU-mode and direct-mode contexts. It
// owns the platform GL context, chooses the drawable configuration for
// the anti-alias level, caches the GL binding state every GL user of the
// process goes through, presents, clears, draws stage planes through the
// blit programs and pools offscreen framebuffer chains.
//
// Faces: DisplayContext (the view's), RenderResourceList (every GPU
// resource made for this context registers there; releaseAll releases
// the whole context) and GLRenderSurface (what framebuffer chains ask of
// their owner).
//
// Invariants:
//  1. The dirty bits say which cached binding cannot be trusted: bit 0
//     framebuffer, bit 1 viewport scale, bit 2 viewport rectangle, bit 3
//     scissor. Code that touches GL behind the cache sets them.
//  2. The pool never holds a chain in use; every chain made here is
//     registered in the resource list through its node until destroyed.
//  3. Every GL section holds the DisplayGPULock with its lastUse code and
//     leaves it on every path.
#pragma once

#include "media/video/gl/GLRenderSurface.h"
#include "render/gpu/device/display/BlitProgramNode.h"
#include "render/gpu/device/display/GLPlatformContext.h"
#include "render/software/surfaces/DisplayContext.h"
#include "render/software/surfaces/RenderResourceList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CorePlayer;
class GLFramebufferChain;
class GLScreenTargetResources;
class StagePlane;

class GLDisplayContext : public DisplayContext, public RenderResourceList, public GLRenderSurface {
public:
    enum DirtyBit : uint32_t {
        kFramebufferDirty = 0x1,
        kViewportScaleDirty = 0x2,
        kViewportRectDirty = 0x4,
        kScissorDirty = 0x8,
        kAllDirty = 0xf,
    };
    static constexpr int32_t kLevels = 3;
    static constexpr int32_t kFallbackEntry = 3;
    // The first pool growth, and the score no reuse reaches.
    static constexpr size_t kPoolMinimumCapacity = 16;
    static constexpr int64_t kPoolNoScore = 0xfffffff;

    // platform null: a context that can do nothing (every GL step fails).
    GLDisplayContext(View* view, std::unique_ptr<GLPlatformContext> platform);
    ~GLDisplayContext() override;

    // --- DisplayContext ----------------------------------------------------------------------
    bool needsResize(const int32_t viewSize[2], const int32_t screenSize[2]) override;
    void invalidateRect(int32_t, int32_t, int32_t, int32_t) override { }
    void present(int32_t flag) override;
    bool retainsBackBuffer() override { return m_retainedBacking; }
    void setRetainsBackBuffer(bool on) override { m_retainedBacking = on; }
    PixelSurface* createPixelSurface(int32_t width, int32_t height, int32_t format, uint32_t flags) override;
    PixelSurface* snapshotRootSurface(const SRECT* rect) override;
    bool planesNeedDrawing() override;
    bool directStage3DRect(SRECT* rect) override;
    void invalidatePlaneAreas() override;
    void compositePlanes() override { compositeAllPlanes(); }
    int32_t getStageVideoAvailability() override { return 1; }
    // Only index 0 is kept; other indices answer false and write nothing.
    bool attachPlane(IVideoPlane* plane, int32_t index) override;
    IVideoPlane* getStage3DPlane(int32_t index) override;
    // A GLStageVideoPlane of this context, owned by the caller.
    IVideoPlane* createVideoPlane() override;
    bool appendDriverInfo(std::string& text) override;

    // --- The GL display context's own operations ------------------------------------------
    GLPlatformContext* getPlatformContext() const { return m_platform.get(); }
    virtual void clear();
    virtual bool setAntiAliasLevel(int32_t quality, bool apply);
    virtual void releaseGPUResources();
    virtual bool initialize();
    virtual bool makeCurrent();
    // The concrete contexts' frame: called by present in this order.
    virtual void beginPresent() = 0;
    virtual void presentContent() = 0;
    const float* getProjection() const { return m_projection; }
    // Whether a GPU renderer exists (made only by the GPU-mode context),
    // and that renderer without making one.
    virtual bool hasGPURenderer() { return false; }
    virtual GPURenderer2D* currentGPURenderer() { return nullptr; }
    // The largest texture side: the device's probed limit, else the GL
    // answer of the current context.
    int32_t maxTextureSize();
    virtual bool drawPlane(StagePlane* plane);
    BlitProgramSet& getBlitNode() { return m_blitNode->programs; }
    bool compositeAllPlanes();

    // The owner's restore: initialize.
    bool restoreAll() { return initialize(); }
    // The owner's release: the whole context.
    void releaseAll() override { releaseGPUResources(); }

    // --- The state cache ----------------------------------------------------------------------
    void bindFramebuffer(GLuint name);
    void markFramebufferDirty(GLuint name);
    void setViewport(const SRECT* rect, float scale);
    void setScissor(const SRECT* rect);
    void setReferenceSize(int32_t width, int32_t height, bool scaleScissor);
    bool bindDisplayTarget(bool sizeChanged, const SRECT* viewport, bool setViewport);
    void updateDrawableSize();
    void markDirty(uint32_t bits) { m_dirty |= bits; }
    // Another GL user touched the state: nothing cached is trusted.
    void invalidateGLStateCache() { m_dirty |= kAllDirty; }
    uint32_t dirtyBits() const { return m_dirty; }
    GLuint boundFramebuffer() const { return m_boundFramebuffer; }
    float viewportScale() const { return m_viewportScale; }
    const SRECT& viewportRect() const { return m_viewport; }
    const SRECT& scissorRect() const { return m_scissor; }
    bool scissorEnabled() const { return m_scissorEnabled; }
    bool scissorEmpty() const { return m_scissorEmpty; }

    // --- Frame helpers -----------------------------------------------------------------------
    void clearBuffers(
        bool depth, bool stencil, int32_t stencilValue, float r, float g, float b, float a, float depthValue);
    void resetGLState();
    // The shared resize step of the concrete contexts.
    bool resizeDisplay(const int32_t viewSize[2]);

    // --- Offscreen pool ---------------------------------------------------------------------
    GLFramebufferChain* takeOffscreenTarget(bool singleSample, int32_t width, int32_t height);
    void returnOffscreenTarget(GLFramebufferChain* target);
    size_t poolSize() const { return m_pool.size(); }
    size_t poolCapacity() const { return m_poolCapacity; }

    // --- GLRenderSurface ---------------------------------------------------------------------
    GLDeviceBase* device() override;
    void markChanged(uint32_t bits) override { m_changedFlags |= bits; }
    void bindFramebuffer(GLenum target, GLuint framebuffer, bool force) override;
    void framebufferDeleted(GLuint framebuffer) override { markFramebufferDirty(framebuffer); }
    void setViewport(const SRECT& rect) override { setViewport(&rect, m_viewportScale); }
    void setViewportSize(int32_t width, int32_t height, float scale) override;
    const std::vector<SRECT>* copyRects() override { return m_copyRects.empty() ? nullptr : &m_copyRects; }
    void adoptChain(GLFramebufferChain* chain) override;
    void removeChain(GLFramebufferChain* chain) override;
    // The frame's dirty rectangles that copies are split into.
    void setCopyRects(std::vector<SRECT> rects) { m_copyRects = std::move(rects); }
    uint32_t changedFlags() const { return m_changedFlags; }
    void clearChangedFlags() { m_changedFlags = 0; }

    // --- What the configuration chose ----------------------------------------------------
    int32_t configurationMode() const { return m_configurationMode; }
    int32_t chosenIndex(int32_t entry) const { return m_chosenIndex[entry]; }
    int32_t antiAliasLevel() const { return m_antiAliasLevel; }
    int32_t appliedLevel() const { return m_appliedLevel; }
    bool offscreenActive() const { return m_offscreenActive; }
    bool coverageSampleMode() const { return m_coverageSampleMode; }
    // The main chain the stage is drawn into when the platform draws
    // offscreen or the level multisamples (null otherwise).
    GLScreenTargetResources* offscreenTarget() const { return m_offscreenTarget; }
    int32_t drawableWidth() const { return m_drawableWidth; }
    int32_t drawableHeight() const { return m_drawableHeight; }
    DrawableRequest& drawableRequest() { return m_request; }
    StagePlane* attachedPlane() const { return m_attachedPlane; }
    int32_t attachedPlaneCount() const { return m_attachedPlaneCount; }
    // The Stage3D plane of index 0 registers itself here while it lives.
    void setStage3DPlane(StagePlane* plane);
    void setStage3DDirect(bool on) { m_stage3DDirect = on; }
    bool stage3DDirect() const { return m_stage3DDirect; }
    StagePlane* stage3DPlane() const { return m_stage3DPlane; }

    CorePlayer* player() const;

protected:
    bool reconfigure(bool choose, bool releaseFirst);
    bool chooseConfigurations();
    bool applyLevel();
    void reportGPUFailure();
    // The player's depthAndStencil setting (false without a player).
    bool depthAndStencil() const;
    void destroyPool();

private:
    struct ChainNode;

    // Direct mode: clears the rectangles of the view's shown stage-video
    // planes to transparent black, when the stage lies unscaled on the
    // screen and the frame presents something.
    void punchVideoHoles();
    bool pickInto(int32_t entry, int32_t type, bool fallback, const DrawableConfig* table, int32_t count);
    void writeGPUMetrics();

    std::unique_ptr<GLPlatformContext> m_platform;
    DrawableRequest m_request;
    GLScreenTargetResources* m_offscreenTarget = nullptr;
    bool m_platformDrawsOffscreen = false;
    bool m_offscreenActive = false;
    int32_t m_configurationMode = -1;
    int32_t m_chosenIndex[4] = { -1, -1, -1, -1 };
    DrawableConfig m_chosen[kLevels];
    DrawableConfig m_fallback;
    int32_t m_antiAliasLevel = 0;
    int32_t m_appliedLevel = 0;
    bool m_retainedBacking = false;
    bool m_coverageSampleMode = false;
    float m_projection[4] = { 1, -1, -1, 1 };
    int32_t m_drawableWidth = 0;
    int32_t m_drawableHeight = 0;
    int32_t m_referenceWidth = 0;
    int32_t m_referenceHeight = 0;
    bool m_scaleScissor = false;
    uint32_t m_dirty = kAllDirty;
    GLuint m_boundFramebuffer = 0;
    float m_viewportScale = 1.0f;
    SRECT m_viewport { 0, 0, 0, 0 };
    SRECT m_scissor { 0, 0, 0, 0 };
    bool m_scissorEnabled = false;
    bool m_scissorEmpty = false;
    std::vector<GLFramebufferChain*> m_pool;
    // The single-sample flag each chain made by takeOffscreenTarget was given.
    std::unordered_map<GLFramebufferChain*, bool> m_singleSample;
    size_t m_poolCapacity = 0;
    StagePlane* m_attachedPlane = nullptr;
    int32_t m_attachedPlaneCount = 0;
    int32_t m_stage3DPlaneCount = 0;
    StagePlane* m_stage3DPlane = nullptr;
    std::unique_ptr<BlitProgramNode> m_blitNode;
    bool m_stage3DDirect = false;
    uint32_t m_changedFlags = 0;
    std::vector<SRECT> m_copyRects;
    std::vector<std::unique_ptr<ChainNode>> m_chainNodes;
};
