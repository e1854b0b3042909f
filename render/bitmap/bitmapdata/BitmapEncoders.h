// render/bitmap/bitmapdata/BitmapEncoders.h
//
// The JPEG and JPEG XR encoders of BitmapData.encode (PNG is the PNG
// encoder's). Each reads the stored words of a rectangle of a surface:
// premultiplied on a transparent bitmap, and JPEG keeps them so (it has no
// alpha), so transparent pixels come out black.
//
// The JPEG XR codec is a later subsystem: it registers its encoder here at
// start-up. Until then JPEG XR encoding fails.
#pragma once

#include "render/bitmap/core/PixelSurface.h"

#include <cstdint>
#include <vector>

// Where encoded bytes go; false ends the encode as failed.
class EncodedByteSink {
public:
    virtual ~EncodedByteSink() = default;
    virtual bool write(const uint8_t* bytes, uint32_t length) = 0;
};

// rect lies inside surface. False for a surface side above 65500 pixels,
// pixels that cannot be had, a codec error or a failed write; the
// compression object is destroyed and the surface unlocked in every case.
bool encodeJpeg(EncodedByteSink* output, PixelSurface* surface, const SurfaceRect& rect, int32_t quality);

// What the JPEG XR codec is handed: the rectangle's rows and the settings.
struct JpegXrEncodeRequest {
    const uint8_t* pixels = nullptr;
    int32_t rowStep = 0;
    int32_t width = 0;
    int32_t height = 0;
    // 17 transparent (premultiplied), 1 opaque.
    uint32_t pixelFormat = 1;
    // 1 4:2:0, 2 4:2:2, 3 4:4:4.
    uint32_t colourFormat = 3;
    // The codec's quality value; with qualityFromStream the codec's output
    // stream supplies it instead (quantization 0).
    uint32_t quality = 0;
    bool qualityFromStream = false;
    uint32_t trimFlexBits = 0;
    bool hasAlpha = false;
};
// One 16 x 16 pixel block of the JPEG XR codec's input, pixels row by row:
// each pixel's colour as three integers (red, green, blue) and its alpha in
// the alpha plane.
struct JpegXrInputBlock {
    static constexpr int kSide = 16;
    static constexpr int kPixels = kSide * kSide;
    int32_t colour[kPixels * 3];
    uint8_t alpha[kPixels];
};
// The block at blockColumn, blockRow (in blocks) of request's pixels, whose
// words are stored blue, green, red, alpha in memory. Pixels right of the
// width or below the height are zero in every channel; the alpha plane is
// filled only for a request with alpha (zero otherwise).
void readJpegXrBlock(
    const JpegXrEncodeRequest& request, int32_t blockColumn, int32_t blockRow, JpegXrInputBlock* out);
// Encodes request into out; false on a codec failure.
using JpegXrEncodeFunction = bool (*)(const JpegXrEncodeRequest& request, std::vector<uint8_t>* out);
// Null unregisters.
void registerJpegXrEncoder(JpegXrEncodeFunction encoder);
JpegXrEncodeFunction registeredJpegXrEncoder();

// The codec's quality value for a script quantization (0 to 100).
uint32_t jpegXrQuality(uint32_t quantization);

// transparent chooses pixel format 17 (trimFlexBits then 0) over 1. False
// without a registered codec, without pixels, or on a codec failure; on
// success the codec's output is written to output in one piece.
bool encodeJpegXR(EncodedByteSink* output, PixelSurface* surface, const SurfaceRect& rect, bool transparent,
    uint32_t quantization, uint32_t colourFormat, uint32_t trimFlexBits);
