// render/gpu/device/display/GLStageVideoPlane.h
//
// GLStageVideoPlane: the video plane a GL display context makes for the
// view's stage video. The context draws its current frame on the screen
// through the blit programs (drawPlane); frames delivered as quads go
// through its FrameQuadBuffer. On a context loss its resource node drops
// every frame texture; the next draw makes them again from the CPU
// copies.
#pragma once

#include "render/gpu/device/display/FrameQuadBuffer.h"
#include "render/gpu/device/display/GLVideoPlane.h"
#include "render/software/surfaces/RenderResourceList.h"

class GLStageVideoPlane final : public GLVideoPlane {
public:
    explicit GLStageVideoPlane(GLDisplayContext* context);
    ~GLStageVideoPlane() override;

    // Draws the quad buffer's frame, moved by origin's corner.
    void drawQuads(const SRECT& origin);
    void releaseFrameTextures();
    FrameQuadBuffer& quadBuffer() { return m_quads; }

private:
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
};
