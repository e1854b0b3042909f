// media/stream/decode/YUVPlanes.h
//
// YUVPlanes: a planar YUV picture the stream's video output host hands
// out and the renderer converts later: Y, U and V (U and V at half height,
// rounded up) and an optional alpha plane, either borrowed from a codec's
// picture or copied into one aligned block of its own. Copying keeps the
// block while the layout repeats, so steady playback allocates nothing per
// frame. The RGB converter for its colour space is made on first use and
// kept until the colour space changes.
//
// It is a PlanarImage, so a frame's planarImage may point at it directly.
//
// colorMatrixFor gives the 3 x 3 matrix (rows blue, green, red; columns
// Y, Cb, Cr) that turns a colour-matrix type and range into linear sRGB,
// the source's primaries folded in. Offsets are the renderer's.
#pragma once

#include "media/stream/decode/MediaDecoder.h"

#include <cstdint>
#include <memory>

struct VideoCodecContext;
class YuvToRgbConverter;

// A software codec's current picture: its planes and strides as the codec
// keeps them.
struct CodecPicture {
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    const uint8_t* alpha = nullptr;
    int32_t lumaStride = 0;
    int32_t chromaStride = 0;
    int32_t alphaStride = 0;
    int32_t width = 0;
    int32_t height = 0;

    static CodecPicture of(VideoCodecContext* handle);
};

class YUVPlanes : public PlanarImage {
public:
    enum PlaneKind : int32_t { kEmpty = 0, kYuv = 1, kYuvAlpha = 2 };

    YUVPlanes();
    ~YUVPlanes();
    YUVPlanes(const YUVPlanes&) = delete;
    YUVPlanes& operator=(const YUVPlanes&) = delete;

    bool allocate(int32_t lumaStride, int32_t chromaStride, int32_t alphaStride, int32_t alignment);
    void borrow(const CodecPicture& picture, int32_t width, int32_t height);
    void copyFrom(const CodecPicture& picture, int32_t width, int32_t height);
    // type -1 counts as 0.
    void setColorSpace(int32_t type, int32_t fullRange);
    // Null only when the converter cannot be made.
    YuvToRgbConverter* converter();
    // Counts a read of the planes.
    const PlanarImage& usePlanes();
    void releaseStorage();

    int32_t useCount() const { return m_useCount; }
    int32_t planeKind() const { return m_planeKind; }
    bool ownsPlanes() const { return m_ownsPlanes; }
    int32_t matrixType() const { return m_matrixType; }
    int32_t fullRange() const { return m_fullRange; }
    const uint8_t* alphaPlane() const { return m_alpha; }
    int32_t alphaStride() const { return m_alphaStride; }
    const uint8_t* block() const { return m_block.get(); }
    // Set to (1, 1, 0, 0) whenever the planes change; the renderer reads
    // them to tell a new picture.
    const int32_t* changeWords() const { return m_changeWords; }

    // Into 0xAARRGGBB pixels, stride in pixels.
    bool convertToArgb(uint32_t* destination, int32_t stride);

private:
    void planesChanged();

    int32_t m_useCount = 0;
    int32_t m_alignment = 0;
    const uint8_t* m_alpha = nullptr;
    int32_t m_alphaStride = 0;
    YuvToRgbConverter* m_converter = nullptr;
    int32_t m_planeKind = kEmpty;
    bool m_ownsPlanes = false;
    int32_t m_matrixType = 0;
    int32_t m_fullRange = 0;
    std::unique_ptr<uint8_t[]> m_block;
    int32_t m_changeWords[4] = { 1, 1, 0, 0 };
};

void colorMatrixFor(int32_t type, int32_t fullRange, float out[9]);
// The weights and range scales alone, before the primaries and sRGB.
void colorMatrixBase(int32_t type, int32_t fullRange, float out[9]);
