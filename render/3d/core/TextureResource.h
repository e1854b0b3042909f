// render/3d/core/TextureResource.h
//
// TextureResource: what the four texture classes share: the effective and
// requested format, the bytes accounted for them, the streaming levels and
// the level from which every smaller level is resident, and the clear
// marks of a render target.
//
// residentBaseLevel is one more than the highest missing level (0 when none
// is missing), -1 when a level at or beyond streamingLevels is missing, and
// always 0 without streaming levels.
#pragma once

#include "render/3d/core/Context3DResource.h"

#include <cstdint>

class TextureResource : public Context3DResource {
public:
    using Context3DResource::Context3DResource;

    virtual bool isComplete(bool levelZeroOnly) const = 0;
    // The texture was drawn into: the given surface holds content.
    virtual void markRendered(int32_t surface) = 0;
    // 2D and cube textures; mode 0 means the device cannot decode this
    // format's blocks, so the texture stores plain pixels instead.
    virtual void setCompressionMode(uint32_t mode);
    virtual uint32_t compressionMode() const { return m_compressionMode; }
    // The back end's preparation of the texture as a render target.
    virtual bool prepareRenderTarget(int32_t /*enable*/, int32_t /*reserved*/, int32_t /*surface*/,
        int32_t /*antiAlias*/, int32_t /*slot*/)
    {
        return true;
    }
    virtual bool isValidSize() const = 0;
    // Whether level 0 holds data (uploaded or rendered).
    virtual bool hasBaseLevel() const = 0;
    // Called when a render-target object detaches the texture from surface.
    virtual void noteDetached(int32_t /*surface*/) { }
    // Writes the level (and face) the texture's upload fields name from
    // width x height pixels of sourceFormat (a format id), rowBytes apart;
    // inverted pixels are stored bottom row first. fromWorker: the caller is
    // an upload worker holding a GL context of its own. False when the
    // pixels were not taken. The platform-independent textures keep only
    // the level bookkeeping.
    virtual bool upload(const uint8_t* pixels, int32_t rowBytes, uint32_t sourceFormat, int32_t width,
        int32_t height, bool inverted, bool fromWorker);
    // Bracket an upload of pixels that the back end compresses.
    virtual void beginFullUpload() { }
    virtual void endFullUpload() { }

    // The accounting of the texture's bytes; back-end destructors call
    // releaseTextureMemory.
    void setMemorySize(uint64_t bytes) { m_memorySize = bytes; }
    uint64_t memorySize() const { return m_memorySize; }
    void setCountedCompressed(bool on) { m_countedCompressed = on; }
    void releaseTextureMemory();

    uint32_t format = 0;
    uint32_t requestedFormat = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool optimizeForRenderToTexture = false;
    int32_t streamingLevels = 0;
    int32_t residentBaseLevel = 0;
    bool cleared = false;
    bool everCleared = false;
    // Working field of the draw-state validation.
    int32_t firstSampler = -1;

protected:
    // residentBaseLevel from the mask of missing levels.
    void updateResidentBaseLevel(uint32_t missing);
    bool formatInRange() const { return format >= 1 && format <= 15; }

private:
    uint64_t m_memorySize = 0;
    uint32_t m_compressionMode = 0;
    bool m_countedCompressed = false;
};
