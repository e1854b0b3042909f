// render/gpu/device/display/GLVideoPlane.h
//
// GLVideoPlane: a stage plane whose ring of buffers holds video frames
// (VideoFrameTextures), with a render texture the frame can be converted
// into. The 3D API's video texture samples the current frame either
// directly (its luma or RGBA texture) or after converting it to RGBA in
// the render texture. Without a current buffer every operation answers 0
// or false.
#pragma once

#include "render/gpu/device/GLRenderTexture.h"
#include "render/gpu/device/display/StagePlane.h"
#include "render/gpu/device/display/VideoFrameTextures.h"

#include <cstdint>

class CorePlayer;
class GLDisplayContext;
struct BlitColourMatrix;

class GLVideoPlane : public GLRenderTexture, public BufferedStagePlane {
public:
    explicit GLVideoPlane(GLDisplayContext* context);
    ~GLVideoPlane() override;

    // --- GLRenderTexture -----------------------------------------------------------------
    void prepareSource(BlitProgramSet& set) override;
    void finishSource() override;

    // --- The plane -----------------------------------------------------------------------
    uint32_t computeStageRect(SRECT&, SRECT&, bool) override { return kClipToWindow; }
    void applyGeometry() override { }
    TextureProvider* textureProvider() override { return currentFrame(); }
    bool presentBuffer(PlaneBuffer* buffer) override;
    PlaneBuffer* createBuffer(int32_t index, int32_t width, int32_t height) override;
    void destroyBuffer(int32_t index) override;
    // The current frame, or null outside the ring or in an empty slot.
    VideoFrameTextures* currentFrame() const;
    // What the frame's provider forwards once it was drawn.
    virtual void frameDrawn(const SRECT*) { }

    // --- The 3D API's video texture ------------------------------------------------------
    GLuint videoTextureName(int32_t unit);
    GLenum videoTextureTarget() const;
    bool renderVideoFrame(const BlitColourMatrix* matrix, bool& converted, float lumaOffset);
    bool supportsVideoTexture() const { return true; }

    GLDisplayContext* displayContext() const { return m_context; }
    CorePlayer* player() const;

protected:
    GLDisplayContext* m_context;
};
