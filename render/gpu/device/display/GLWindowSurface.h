// render/gpu/device/display/GLWindowSurface.h
//
// GLWindowSurface: the render-target surface the renderer can push. It is
// the GPU-mode context's root surface (flags 0x4800: renderable, and the
// display framebuffer) and, without flag 0x800, a renderable surface of
// its own texture. Its target-state part binds the surface as the
// framebuffer on every push and resolves only the innermost clip when
// the target ends.
#pragma once

#include "render/gpu/device/display/GLRenderTargetSurface.h"
#include "render/gpu/device/display/RootSurfaceReadback.h"
#include "render/gpu/renderer/GPUTargetState.h"

class GLWindowSurface final : public GLRenderTargetSurface, public RootSurfaceReadback {
public:
    GLWindowSurface(GPUDisplayContext* context, int32_t width, int32_t height, uint32_t flags);
    ~GLWindowSurface() override;

    GPUTargetState* getTargetState() { return &m_target; }
    bool beginTarget(GPURenderer2D& renderer, bool keepContents)
    {
        return m_target.begin(renderer, keepContents);
    }
    bool bindTarget(GPURenderer2D& renderer) { return m_target.bind(renderer); }
    bool endTarget(GPURenderer2D& renderer) { return m_target.end(renderer); }
    bool isDisplayFramebuffer() const { return flags() & kDisplayFramebuffer; }
    bool keepsContents() const { return m_keepContents; }

    bool readPixelsInto(PixelSurface& copy) override;

private:
    class Target final : public GPUTargetState {
    public:
        explicit Target(GLWindowSurface& surface)
            : m_surface(surface)
        {
        }
        bool begin(GPURenderer2D& renderer, bool keepContents) override
        {
            m_surface.m_keepContents = keepContents;
            return GPUTargetState::begin(renderer, keepContents);
        }
        bool end(GPURenderer2D&) override
        {
            m_surface.finishTarget(clipRects.empty() ? nullptr : &clipRects.back());
            return true;
        }
        bool bind(GPURenderer2D& renderer) override
        {
            return m_surface.bindAsTarget(nullptr, m_surface.m_keepContents)
                && GPUTargetState::bind(renderer);
        }
        int32_t getWidth() override { return m_surface.width(); }
        int32_t getHeight() override { return m_surface.height(); }
        bool coversWholeSurface() override { return m_surface.isDisplayFramebuffer(); }

    private:
        GLWindowSurface& m_surface;
    };

    bool m_keepContents = false;
    Target m_target { *this };
};
