// render/bitmap/codecs/PngEncoder.h
//
// encodePng: writes a rectangle of a pixel surface as a PNG file of 8-bit
// RGB (an opaque-format surface, or a transparent-format one whose pixels
// are all opaque, unless fast) or RGBA, undoing the premultiplication. Each
// row gets the filter of least sum of absolute differences (none when
// fast); all rows deflate into one IDAT chunk whose length is patched in
// afterwards through the sink's seek.
#pragma once

#include "render/bitmap/core/PixelSurface.h"

#include <cstdint>

// Where the bytes go (BitmapData's encoder supplies one). The slots keep
// this order.
class PngSink {
public:
    virtual ~PngSink() = default;
    virtual bool begin(PixelSurface* surface) = 0;
    virtual bool write(const uint8_t* bytes, uint32_t length) = 0;
    virtual uint32_t tell() = 0;
    virtual void seek(uint32_t position) = 0;
    // The result of the whole encode.
    virtual bool finish() = 0;
};

// rect is in surface pixels and must lie inside the surface. The sink's
// finish result, or false (lock, address, format or header failure, with
// the surface unlocked again).
bool encodePng(PixelSurface* surface, const SurfaceRect& rect, PngSink* sink, bool fast);

// Length, type, data (when any) and CRC; without data one 12-byte write.
// False as soon as a write fails.
bool writeChunk(uint32_t type, const uint8_t* data, uint32_t length, PngSink* sink);

// Exposed for the filter choice's tests: the filter type (0 to 4) the
// adaptive rule picks for row (previous null for the first row), with the
// filtered bytes in out (length bytes each; out[0], the None row, may be
// row itself).
uint8_t choosePngFilter(const uint8_t* row, const uint8_t* previous, uint32_t length, uint32_t bytesPerPixel,
    uint8_t* const out[5]);
