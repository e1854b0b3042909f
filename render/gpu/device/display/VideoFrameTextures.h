// render/gpu/device/display/VideoFrameTextures.h
//
// VideoFrameTextures: one buffer of a video plane's ring. A stream writes
// a frame into it under its write lock (lockForWrite .. unlockWrite, on
// any thread); the plane presents it; the player thread uploads the
// planes once per new frame and draws or samples them.
#pragma once

#include "render/gpu/device/display/StagePlane.h"
#include "render/gpu/device/display/TextureProvider.h"
#include "render/gpu/device/display/VideoTextureSet.h"

#include <cstdint>

class GLVideoPlane;

class VideoFrameTextures final : public PlaneBuffer, public TextureProvider, public VideoSetFrameSink {
public:
    VideoFrameTextures(GLVideoPlane* owner, int32_t width, int32_t height, bool limitedNPOT);
    ~VideoFrameTextures() override;

    // --- PlaneBuffer ---------------------------------------------------------------------
    int32_t width() const override { return m_set.frameWidth; }
    int32_t height() const override { return m_set.frameHeight; }
    bool resizeInPlace(int32_t width, int32_t height) override { return resize(width, height); }

    bool resize(int32_t width, int32_t height);
    void lockForWrite(int32_t code);
    void unlockWrite();
    bool writeHeld() const { return m_held; }
    int32_t writeCode() const { return m_code; }
    // Creates the textures on first use or uploads a new frame.
    bool prepareTextures();
    // The texture of plane index on unit, made or refreshed first; 0 on failure.
    GLuint uploadPlane(int32_t unit, int32_t index);
    // Deletes the textures (the context is current); the next draw makes
    // them again from the CPU copies.
    void deleteTextures();

    // --- TextureProvider -----------------------------------------------------------------
    int32_t programKind() override { return m_set.programKind(); }
    void bindTextures(int32_t firstUnit) override;
    void unbindTextures(int32_t firstUnit) override;
    void texelScale(float* sx, float* sy) override;
    void frameDrawn(const SRECT* destination) override;

    // --- VideoFrameSink ------------------------------------------------------------------
    bool useRGBA() override;

    VideoTextureSet& textureSet() { return m_set; }
    bool needsStorage() const { return m_needsStorage; }

private:
    GLVideoPlane* m_owner;
    bool m_limitedNPOT;
    bool m_held = false;
    int32_t m_code = 0;
    bool m_needsStorage = false;
};
