// render/gpu/device/display/VideoTextureSet.h
//
// VideoTextureSet: the planes of one video frame as CPU buffers and GL
// textures, shared by the video texture surface and the frames of a video
// plane. Format 1 is one RGBA plane; format 3 (YUV 4:2:0) is a luma plane
// (luminance, or luminance-alpha when the luma carries alpha) and a chroma
// plane of half the texture size whose texels hold the two chroma samples
// interleaved; any other format has no planes.
//
// Invariants:
//  1. The texture size is the frame size, raised to powers of two on a
//     device with limited non-power-of-two textures, then to multiples of
//     32; each plane's buffer is row bytes x plane height + 34 bytes,
//     starts 32-byte aligned and is filled with 127 when made.
//  2. Every column and row a frame does not cover repeats the frame's
//     last one where the texture has room, so that filtering at the edge
//     samples frame texels only.
//  3. Copies and uploads take the set's recursive lock: frames come from
//     decoder threads, GL work happens on the player thread.
#pragma once

#include "platform/ios/gl/GLEntryPoints.h"
#include "render/gpu/device/display/VideoFrameSink.h"
#include <mutex>

#include <cstdint>
#include <memory>

class CorePlayer;

class VideoTextureSet {
public:
    static constexpr int32_t kMaxPlanes = 4;
    static constexpr int32_t kFormatRGBA = 1;
    static constexpr int32_t kFormatYUV420 = 3;
    // The blit program kinds of the formats.
    static constexpr int32_t kProgramBGRA = 1;
    static constexpr int32_t kProgramPlain = 3;
    static constexpr int32_t kProgramTwoPlaneYUV = 9;
    // A frame side beyond this is refused before anything is allocated.
    static constexpr int32_t kMaxSide = 16384;
    static constexpr uint8_t kFillByte = 127;

    struct Plane {
        GLuint texture = 0;
        int32_t width = 0;
        int32_t height = 0;
        GLenum glFormat = 0;
        int32_t bytesPerTexel = 0;
        int32_t rowBytes = 0;
        std::unique_ptr<uint8_t[]> raw;
        uint8_t* buffer = nullptr;
    };

    VideoTextureSet(int32_t width, int32_t height, bool lumaAlpha)
        : frameWidth(width)
        , frameHeight(height)
        , lumaAlpha(lumaAlpha)
    {
    }

    int32_t programKind() const;
    int32_t planeCount() const;
    bool hasBuffers() const { return planes[0].buffer != nullptr; }

    // Nothing when the buffers exist; false (and no buffers) for a frame
    // size out of range or a failed allocation.
    bool allocateBuffers(bool limitedNPOT);
    void freeBuffers();
    // fillRows: specify empty textures and fill them row by row with 127;
    // else specify them from the CPU buffers. False on a name of 0 or a GL
    // error (the texture is then unbound).
    bool createTextures(CorePlayer* player, bool fillRows);
    // Every plane's whole buffer on unit first + i; stops at the first GL
    // error. Clears needsUpload.
    void uploadPlanes(int32_t firstUnit);
    void uploadPlane(int32_t unit, int32_t index);
    // Deletes the textures unless keepNames; the next draw makes them.
    void deleteTextures(bool keepNames);

    bool copyYUVRows(const VideoFramePlanes& frame, int32_t first, int32_t count, int32_t lumaStride,
        int32_t chromaStride, int32_t alphaStride);
    bool copyRGBRows(const uint8_t* source, int32_t stride, bool threeBytePixels);

    int32_t frameWidth;
    int32_t frameHeight;
    int32_t format = kFormatYUV420;
    bool lumaAlpha;
    Plane planes[kMaxPlanes];
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    float texelScale[2] = { 0, 0 };
    bool frameReady = false;
    bool texturesCreated = false;
    bool needsUpload = true;
    // Cleared by the next frame copy after a release of the textures.
    bool needsNewFrame = false;
    GLenum filter = GL_LINEAR;
    std::recursive_mutex lock;

private:
    void copyLumaRows(
        const VideoFramePlanes& frame, int32_t first, int32_t rows, int32_t lumaStride, int32_t alphaStride);
    void copyChromaRows(const VideoFramePlanes& frame, int32_t first, int32_t rows, int32_t chromaStride);
};

// The frame-sink face of a holder of one texture set: frames go straight
// into the set; the switch to RGBA is the holder's.
class VideoSetFrameSink : public VideoFrameSink {
public:
    VideoSetFrameSink(int32_t width, int32_t height, bool lumaAlpha)
        : m_set(width, height, lumaAlpha)
    {
    }

    bool copyYUVRows(const VideoFramePlanes& planes, int32_t first, int32_t count, int32_t lumaStride,
        int32_t chromaStride, int32_t alphaStride) override
    {
        return m_set.copyYUVRows(planes, first, count, lumaStride, chromaStride, alphaStride);
    }
    bool copyRGBRows(const uint8_t* source, int32_t stride, bool threeBytePixels) override
    {
        return m_set.copyRGBRows(source, stride, threeBytePixels);
    }
    int32_t frameWidth() const override { return m_set.frameWidth; }
    int32_t frameHeight() const override { return m_set.frameHeight; }

protected:
    VideoTextureSet m_set;
};
