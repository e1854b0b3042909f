// render/gpu/device/display/GLStageVideoPlane.h
//
// GLStageVideoPlane: the video plane a GL display context makes for the
// view's stage video. The context draws its current frame on the screen
// through the blit programs (drawPlane); frames delivered as quads go
// through its FrameQuadBuffer. On a context loss its resource node drops
// every frame texture; the next draw makes them again from the CPU
// copies.
//
// A frame source of the player may own the plane too: it sizes the ring
// (sizeFrames), hands each picture to the next buffer (presentPicture),
// and the GPU frame draws the current one under the stage through the 2D
// renderer (drawUnderlay), where the software frame would draw its plane;
// direct mode's present draws it under its back buffer (drawPlane).
#pragma once

#include "render/gpu/device/display/FrameQuadBuffer.h"
#include "render/gpu/device/display/GLVideoPlane.h"
#include "render/gpu/renderer/GPUTextureSource.h"
#include "render/software/surfaces/RenderResourceList.h"

class GPURenderer2D;

class GLStageVideoPlane final : public GLVideoPlane {
public:
    explicit GLStageVideoPlane(GLDisplayContext* context);
    ~GLStageVideoPlane() override;

    // Draws the quad buffer's frame, moved by origin's corner.
    void drawQuads(const SRECT& origin);
    void releaseFrameTextures();
    FrameQuadBuffer& quadBuffer() { return m_quads; }

    // Every ring buffer made width x height; false for a size the device
    // cannot hold or buffers that could not be allocated.
    bool sizeFrames(int32_t width, int32_t height);
    // The picture's rows 0 .. rows - 1 into the next buffer, which is then
    // shown; false when no buffer takes them.
    bool presentPicture(const VideoFramePlanes& planes, int32_t rows, int32_t lumaStride,
        int32_t chromaStride, int32_t alphaStride);
    // The current frame over destination (view pixels) of the frame the
    // renderer draws now; false when there is none to draw.
    bool drawUnderlay(GPURenderer2D& renderer, const SRECT& destination);

    // --- The plane -----------------------------------------------------------------------
    // What the context's plane draw takes: a frame source's current
    // picture unsmoothed, as drawUnderlay draws it; other frames as the
    // ring holds them.
    TextureProvider* textureProvider() override;

private:
    // Binds the current frame's planes from unit on, sampled with filter;
    // false without a frame whose textures could be made.
    bool bindCurrentFrame(int32_t unit, GLenum filter);

    // A frame source's current picture as the blit programs draw it,
    // sampled as the software frame samples its plane's bitmap: each mode
    // shows the same pixels of a picture, and no pixel at the frame's
    // edge takes in the padding of its textures.
    class UnsmoothedFrame final : public TextureProvider {
    public:
        explicit UnsmoothedFrame(GLStageVideoPlane& plane)
            : m_plane(plane)
        {
        }
        int32_t programKind() override;
        void bindTextures(int32_t firstUnit) override;
        void unbindTextures(int32_t firstUnit) override;
        void texelScale(float* sx, float* sy) override;
        void frameDrawn(const SRECT* destination) override;

    private:
        GLStageVideoPlane& m_plane;
    };

    // What the 2D renderer samples: the current frame's planes, converted
    // from YUV by its programs as a video texture surface is.
    class FrameTexture final : public GPUTextureSource {
    public:
        explicit FrameTexture(GLStageVideoPlane& plane)
            : m_plane(plane)
        {
        }
        bool bindTexture(GPURenderer2D& renderer, int32_t unit, int32_t lodBias, int32_t filter) override;
        void unbindTexture(GPURenderer2D&, int32_t) override { }
        // The frames' textures belong to the plane's resource node.
        void releaseTexture(GPURenderer2D&, bool) override { }
        int32_t width() override;
        int32_t height() override;
        uint32_t flags(GPURenderer2D& renderer) override;
        int32_t contentWidth() override;
        int32_t contentHeight() override;

    private:
        GLStageVideoPlane& m_plane;
    };

    class Node final : public RenderResourceNode {
    public:
        Node(RenderResourceList* owner, GLStageVideoPlane& plane)
            : RenderResourceNode(owner)
            , m_plane(plane)
        {
        }
        void release() override { m_plane.releaseFrameTextures(); }
        bool ready() override { return true; }

    private:
        GLStageVideoPlane& m_plane;
    };

    FrameQuadBuffer m_quads;
    Node m_node;
    FrameTexture m_frameTexture { *this };
    UnsmoothedFrame m_unsmoothed { *this };
    // Set once a frame source sized the ring for its pictures.
    bool m_sourcePictures = false;
};
