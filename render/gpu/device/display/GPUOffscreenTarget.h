// render/gpu/device/display/GPUOffscreenTarget.h
//
// GPUOffscreenTarget: one of the renderer's own framebuffer targets (for
// layers, filters and draws into textures): a texture source and a
// target state around one framebuffer chain of the display context.
// Ending it resolves only the innermost clip, so a layer drawn into a
// corner of a multisampled target costs only that corner.
#pragma once

#include "media/video/gl/GLFramebufferChain.h"
#include "render/gpu/renderer/GPUTargetState.h"
#include "render/gpu/renderer/OffscreenTarget.h"

class GPUOffscreenTarget final : public OffscreenTarget {
public:
    explicit GPUOffscreenTarget(GLRenderSurface* surface);
    ~GPUOffscreenTarget() override;

    // Sizes the chain's own texture (what the next bind builds).
    void setSize(int32_t width, int32_t height) override;
    // Draws into the texture itself: single-sampled, nothing to resolve.
    void attachTexture(uint32_t name, int32_t width, int32_t height) override;
    GLFramebufferChain& chain() { return m_chain; }
    GPUTargetState* targetState() override { return &m_target; }
    int32_t wantedWidth() const override { return m_wantedWidth; }
    int32_t wantedHeight() const override { return m_wantedHeight; }
    // Layer targets multisample at the level and carry depth and stencil;
    // texture targets do neither.
    void setMultisampleLevel(int32_t level) override { m_multisampleLevel = level; }
    bool beginAs(GPURenderer2D& renderer, int32_t kind) override;

    bool bindTexture(GPURenderer2D& renderer, int32_t unit, int32_t lodBias, int32_t filter) override;
    void unbindTexture(GPURenderer2D& renderer, int32_t unit) override;
    void releaseTexture(GPURenderer2D& renderer, bool keep) override;
    int32_t width() override { return m_chain.resolvedWidth(); }
    int32_t height() override { return m_chain.resolvedHeight(); }
    // What was drawn: the texture may be padded beyond the wanted size.
    int32_t contentWidth() override { return m_wantedWidth; }
    int32_t contentHeight() override { return m_wantedHeight; }
    // Translucent: a quad drawn from it blends.
    uint32_t flags(GPURenderer2D&) override { return kTranslucent; }

private:
    class Target final : public GPUTargetState {
    public:
        explicit Target(GPUOffscreenTarget& owner)
            : m_owner(owner)
        {
        }
        bool bind(GPURenderer2D& renderer) override
        {
            return m_owner.m_chain.bind(nullptr, true) && GPUTargetState::bind(renderer);
        }
        bool end(GPURenderer2D&) override
        {
            return m_owner.m_chain.resolve(clipRects.empty() ? nullptr : &clipRects.back());
        }
        int32_t getWidth() override { return m_owner.m_wantedWidth; }
        int32_t getHeight() override { return m_owner.m_wantedHeight; }
        bool coversWholeSurface() override { return false; }

    private:
        GPUOffscreenTarget& m_owner;
    };

    GLFramebufferChain m_chain;
    Target m_target { *this };
    int32_t m_wantedWidth = 0;
    int32_t m_wantedHeight = 0;
    int32_t m_multisampleLevel = 0;
};
