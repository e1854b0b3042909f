// render/gpu/device/display/GPUDisplayContext.h
//
// GPUDisplayContext: the display context of GPU mode (render-engine code
// 3). The display list is composited on the GPU by a GPURenderer2D the
// context makes on first demand; its root surface is a GLWindowSurface
// that stands for the display framebuffer, and the surfaces it hands out
// are GPU render-target surfaces (or CPU surfaces when a texture cannot
// be had). It keeps one scratch texture, a copy of framebuffer contents
// for blend modes and filters that read the destination, which only grows.
//
// The renderer reaches the context through the renderer's display-context
// face, a member, since both faces name makeCurrent differently.
//
// Invariants:
//  1. The renderer exists only after a successful getGPURenderer and
//     until releaseGPUResources.
//  2. The scratch size never shrinks while its texture lives; a release
//     forgets only the width.
#pragma once

#include "render/gpu/device/display/GLDisplayContext.h"
#include "render/gpu/renderer/RendererDeviceCaps.h"
#include "render/gpu/renderer/RendererDisplayContext.h"

#include <memory>

class GLWindowSurface;
class GPURenderer2D;

class GPUDisplayContext final : public GLDisplayContext {
public:
    // Renderable (0x4000) and the display framebuffer (0x800).
    static constexpr uint32_t kRootFlags = 0x4800;
    // Texture surfaces come from createTextureSurface.
    static constexpr uint32_t kTextureSurface = 0x1000;

    GPUDisplayContext(View* view, int32_t width, int32_t height, std::unique_ptr<GLPlatformContext> platform);
    ~GPUDisplayContext() override;

    PixelSurface* getRootSurface() override;
    int32_t getContextKind() override { return kGPU; }
    bool resize(const int32_t viewSize[2], const int32_t screenSize[2]) override;
    void gpuCompositeDone() override;
    bool beginFrame(int32_t rasterScale) override;
    void endFrame() override { }
    PixelSurface* createPixelSurface(int32_t width, int32_t height, int32_t format, uint32_t flags) override;
    PixelSurface* createTextureSurface(int32_t width, int32_t height, uint32_t flags) override;
    GPURenderer2D* getGPURenderer() override;
    bool hasGPURenderer() override { return m_renderer != nullptr; }
    GPURenderer2D* currentGPURenderer() override { return m_renderer.get(); }
    void makeRendererCurrent() override;
    void releaseGPUResources() override;
    bool initialize() override;
    void beginPresent() override { }
    void presentContent() override { }

    // The scratch texture of at least width x height (0 when GL refused it).
    GLuint ensureScratchTexture(int32_t width, int32_t height);
    GLuint scratchTexture() const { return m_scratchTexture; }
    int32_t scratchWidth() const { return m_scratchWidth; }
    int32_t scratchHeight() const { return m_scratchHeight; }
    const float* scratchTexelScale() const { return m_scratchTexelScale; }

    GLWindowSurface* windowSurface() const { return m_backBuffer.get(); }
    RendererDisplayContext* rendererFace() { return &m_rendererFace; }
    // What the renderer is told of the device; probed when it is made.
    RendererDeviceCaps& deviceCaps() { return m_caps; }

private:
    class RendererFace final : public RendererDisplayContext {
    public:
        explicit RendererFace(GPUDisplayContext& context)
            : m_context(context)
        {
        }
        void makeCurrent() override { m_context.makeCurrent(); }
        DisplayGPULock& gpuLock() override { return m_context.gpuLock(); }
        const RendererDeviceCaps& deviceCaps() override { return m_context.m_caps; }
        GPUTargetState* targetOfSurface(PixelSurface* surface) override;
        void clearBuffers(const float rgba[4], bool depthAndStencil) override;
        void setScissor(const SRECT& rect) override;
        void disableScissor() override { m_context.GLDisplayContext::setScissor(nullptr); }
        bool scissorEnabled() override { return m_context.GLDisplayContext::scissorEnabled(); }
        bool scissorEmpty() override;
        SRECT scissorRect() override { return m_context.GLDisplayContext::scissorRect(); }
        void setReferenceSize(int32_t width, int32_t height, bool scaleScissor) override
        {
            m_context.GLDisplayContext::setReferenceSize(width, height, scaleScissor);
        }
        void invalidateGLStateCache() override { m_context.GLDisplayContext::invalidateGLStateCache(); }
        void setAntiAliasLevel(int32_t factor) override { m_context.setAntiAliasLevel(factor, false); }
        CorePlayer* player() override { return m_context.player(); }
        void reportOutOfMemory() override;
        OffscreenTarget* createOffscreenTarget() override;

    private:
        GPUDisplayContext& m_context;
    };

    void probeCaps();
    // The attached GL plane's current picture, when a frame source feeds
    // it, under the tree in its StageVideo's viewport.
    void drawVideoUnderlay();

    GLuint m_scratchTexture = 0;
    float m_scratchTexelScale[2] = { 0, 0 };
    int32_t m_scratchWidth = 0;
    int32_t m_scratchHeight = 0;
    std::unique_ptr<GLWindowSurface> m_backBuffer;
    std::unique_ptr<GPURenderer2D> m_renderer;
    RendererDeviceCaps m_caps;
    RendererFace m_rendererFace { *this };
};
