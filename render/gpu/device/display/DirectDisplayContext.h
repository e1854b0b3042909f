// render/gpu/device/display/DirectDisplayContext.h
//
// DirectDisplayContext: the display context of direct mode (render-engine
// code 4). The display list rasterises in software into a
// DirectBackBufferSurface, whose changed rectangles are uploaded into its
// texture as each lock ends; present draws that texture over the screen
// with the blit programs, only the presented rectangles when the source
// maps one to one onto the viewport, else once, scaled. It has no GPU
// renderer.
#pragma once

#include "render/gpu/device/display/GLDisplayContext.h"

#include <memory>
#include <thread>

class DirectBackBufferSurface;

class DirectDisplayContext : public GLDisplayContext {
public:
    // Renderable, the display framebuffer, and pixels handed to a bitmap
    // context while locked.
    static constexpr uint32_t kRootFlags = 0x4840;
    static constexpr uint32_t kTextureSurface = 0x1000;

    DirectDisplayContext(
        View* view, int32_t width, int32_t height, std::unique_ptr<GLPlatformContext> platform);
    ~DirectDisplayContext() override;

    PixelSurface* getRootSurface() override;
    int32_t getContextKind() override { return kDirect; }
    bool resize(const int32_t viewSize[2], const int32_t screenSize[2]) override;
    bool retainsBackBuffer() override { return true; }
    PixelSurface* createPixelSurface(int32_t width, int32_t height, int32_t format, uint32_t flags) override;
    PixelSurface* createTextureSurface(int32_t width, int32_t height, uint32_t flags) override;
    void releaseGPUResources() override;
    bool initialize() override;
    void beginPresent() override;
    void presentContent() override;

    DirectBackBufferSurface* backBuffer() const { return m_backBuffer.get(); }
    bool planesDrawn() const { return m_planesDrawn; }

private:
    void drawBackBuffer(const SRECT& source, const SRECT& destination);

    std::unique_ptr<DirectBackBufferSurface> m_backBuffer;
    bool m_planesDrawn = false;
    // The player thread, which made the context: only it touches GL.
    std::thread::id m_ownerThread = std::this_thread::get_id();
};
