// render/3d/core/VideoTextureResource.h
//
// VideoTextureResource: a texture whose pixels are the frames of a video
// source; always complete, starting as "bgra". A source delivers each
// picture as 32-bit BGRA rows (on any thread, under frameLock); the back
// end takes the newest one into its GL texture before the next draw that
// samples it, and the texture's script half asks once per delivered
// picture whether a new one came (the frame-updated query).
#pragma once

#include "player/core/base/PlatformCriticalSection.h"
#include "render/3d/core/TextureResource.h"

#include <cstdint>
#include <string>
#include <vector>

class VideoTextureTarget;

class VideoTextureResource : public TextureResource {
public:
    // A picture side beyond this is refused before anything is allocated.
    static constexpr int32_t kLargestSide = 8192;

    explicit VideoTextureResource(Context3DCore* context)
        : TextureResource(context)
    {
        format = 1;
    }

    uint32_t kind() const override { return kResourceVideoTexture; }
    bool isValid() const override { return formatInRange(); }
    bool isValidSize() const override { return true; }
    bool isComplete(bool /*levelZeroOnly*/) const override { return true; }
    void markRendered(int32_t /*surface*/) override { }
    bool hasBaseLevel() const override { return true; }
    // A video texture is never drawn into.
    bool prepareRenderTarget(int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    void setVideoSize(uint32_t w, uint32_t h)
    {
        videoWidth = w;
        videoHeight = h;
    }
    // Takes the current video frame; the video texture class does the work.
    virtual void takeFrame(int32_t /*frame*/) { }

    // A source's picture: width x height BGRA pixels rowBytes apart (top
    // row first). Copied, so the source may reuse its buffer at once. False
    // (nothing kept) for an empty or oversized picture.
    bool deliverFrame(const uint8_t* pixels, int32_t rowBytes, int32_t width, int32_t height);
    // True once for every run of pictures delivered since the last call.
    bool takeFrameUpdated();
    // The back end's step before a draw that samples the texture: the
    // newest picture into its GL texture. switched is set when the GL
    // context's state was disturbed. False when there was nothing new.
    virtual bool updateFrame(bool* /*switched*/) { return false; }
    // Whether a picture can be sampled.
    virtual bool hasFrame() const { return false; }
    bool framePending() const { return m_framePending; }

    // --- The device's own movie player ---------------------------------------------------
    // A back end whose textures can play a movie file themselves (decoded
    // and uploaded by the device) answers true; the stream then hands the
    // URL here instead of decoding it. The defaults are a texture without
    // such a player: nothing plays and every answer is 0.
    virtual bool hasSystemPlayer() const { return false; }
    // Plays url for the script texture target; 0 in every case (a failure
    // reaches the target as a status).
    virtual int32_t playURL(const std::string& /*url*/, VideoTextureTarget* /*target*/) { return 0; }
    virtual void stopSystemPlayback() { }
    virtual bool systemPlaybackActive() const { return false; }
    virtual float getVideoDuration() const { return 0; }
    virtual int32_t getVideoWidth() const { return 0; }
    virtual int32_t getVideoHeight() const { return 0; }
    virtual void pause(bool /*paused*/) { }
    // False when nothing took the seek.
    virtual bool seek(int32_t /*milliseconds*/) { return false; }
    virtual float getTime() const { return 0; }
    virtual int64_t getBytesTotal() const { return 0; }

    PlatformCriticalSection frameLock;
    uint32_t videoWidth = 0;
    uint32_t videoHeight = 0;
    // Set while a source feeds the texture; cleared by a detach.
    bool attached = true;

protected:
    // The delivered picture the back end takes (under frameLock), tightly
    // packed BGRA rows of frameWidth x frameHeight.
    std::vector<uint8_t> m_frame;
    int32_t m_frameWidth = 0;
    int32_t m_frameHeight = 0;
    bool m_framePending = false;

private:
    bool m_frameUpdated = false;
};
