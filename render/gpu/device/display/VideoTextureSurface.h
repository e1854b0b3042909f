// render/gpu/device/display/VideoTextureSurface.h
//
// VideoTextureSurface: the video texture set a GL display context makes
// for a texture-surface request (flag 0x1000). A video decoder writes its
// frames through the frame-sink face; the 2D renderer samples it through
// its texture-source face, a stage plane through its TextureProvider
// face. The surface face is what the display context hands out; it has no
// CPU pixels of its own. Its resource node registers with the display
// context: a release drops the textures, a restore makes them again.
#pragma once

#include "render/bitmap/core/PixelSurface.h"
#include "render/gpu/device/display/TextureProvider.h"
#include "render/gpu/device/display/VideoTextureSet.h"
#include "render/gpu/renderer/GPUTextureSource.h"
#include "render/software/surfaces/RenderResourceList.h"

#include <cstdint>

class GLDisplayContext;

class VideoTextureSurface final : public PixelSurface,
                                  public TextureProvider,
                                  public GPUTextureSource,
                                  public VideoSetFrameSink {
public:
    // Surface flag: the luma plane carries alpha.
    static constexpr uint32_t kLumaAlpha = 0x8000;
    static constexpr uint32_t kFlagsBase = GPUTextureSource::kPadded;

    VideoTextureSurface(GLDisplayContext* context, int32_t width, int32_t height, uint32_t flags);
    ~VideoTextureSurface() override;

    // Buffers, then textures; without textures the buffers go too.
    bool setup();
    void releaseTextures(bool keepNames);
    // The textures of the current frame, uploaded when it changed.
    bool prepareTextures();
    bool bindPlanes(int32_t firstUnit, int32_t filter);
    // The frame bytes of a YUV 4:2:0 frame of this size.
    int64_t frameBytes() const { return int64_t(m_set.frameWidth) * m_set.frameHeight * 3 / 2; }

    // --- PixelSurface --------------------------------------------------------------------
    bool hasPixels() const override { return m_set.hasBuffers(); }

    // --- TextureProvider -----------------------------------------------------------------
    int32_t programKind() override { return m_set.programKind(); }
    void bindTextures(int32_t firstUnit) override;
    void unbindTextures(int32_t) override { }
    void texelScale(float* sx, float* sy) override;
    void frameDrawn(const SRECT*) override { }

    // --- GPUTextureSource ----------------------------------------------------------------
    bool bindTexture(GPURenderer2D& renderer, int32_t unit, int32_t lodBias, int32_t filter) override;
    void unbindTexture(GPURenderer2D&, int32_t) override { }
    void releaseTexture(GPURenderer2D&, bool keep) override { releaseTextures(keep); }
    int32_t width() override { return m_set.planes[0].width; }
    int32_t height() override { return m_set.planes[0].height; }
    uint32_t flags(GPURenderer2D&) override { return textureFlags(); }
    int32_t contentWidth() override { return m_set.frameWidth; }
    int32_t contentHeight() override { return m_set.frameHeight; }
    uint32_t textureFlags() const;

    // --- VideoFrameSink ------------------------------------------------------------------
    bool useRGBA() override;

    const VideoTextureSet& textureSet() const { return m_set; }
    GLenum storedFilter() const { return m_set.filter; }

private:
    class Node final : public RenderResourceNode {
    public:
        Node(RenderResourceList* owner, VideoTextureSurface& surface)
            : RenderResourceNode(owner)
            , m_surface(surface)
        {
        }
        void release() override;
        bool ready() override { return m_surface.setup(); }

    private:
        VideoTextureSurface& m_surface;
    };

    GLDisplayContext* m_context;
    Node m_node;
};

// The display contexts' texture-surface factory: flag 0x1000 and a
// non-empty size, and buffers and textures that could be made; else null.
PixelSurface* makeVideoTextureSurface(
    GLDisplayContext* context, int32_t width, int32_t height, uint32_t flags);

// Registers the video textures as the frame sources' GPU targets: a
// target fits a picture of its frame size and alpha, and takes its planes.
void installVideoTextureTargets();
