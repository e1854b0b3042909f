// render/3d/core/VideoTextureResource.h
//
// VideoTextureResource: a texture whose pixels are the frames of a video
// source; always complete, starting as "bgra". Its frame handling belongs
// to the video texture class above.
#pragma once

#include "player/core/base/PlatformCriticalSection.h"
#include "render/3d/core/TextureResource.h"

class VideoTextureResource : public TextureResource {
public:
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
    void setVideoSize(uint32_t w, uint32_t h)
    {
        videoWidth = w;
        videoHeight = h;
    }
    // Takes the current video frame; the video texture class does the work.
    virtual void takeFrame(int32_t /*frame*/) { }

    PlatformCriticalSection frameLock;
    uint32_t videoWidth = 0;
    uint32_t videoHeight = 0;
};
