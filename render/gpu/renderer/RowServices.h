// render/gpu/renderer/RowServices.h
//
// Small services of texture upload and video: nearest-neighbour
// resampling of an image between two row accessors, the ordered dither
// applied to a row before it loses bits per channel, and the per-codec
// test of whether compressed video frame data starts a key frame.
//
// Pixels passing through a row accessor are 4 bytes each (R, G, B, A for
// the texture converters).
#pragma once

#include <cstddef>
#include <cstdint>

class RowAccessor {
public:
    virtual ~RowAccessor() = default;
    virtual uint32_t width() const = 0;
    virtual uint32_t height() const = 0;
    // count pixels of 4 bytes starting at (x, y); the caller keeps the
    // range inside the image.
    virtual void readRow(uint32_t x, uint32_t y, uint8_t* out, uint32_t count) = 0;
    virtual void writeRow(uint32_t x, uint32_t y, const uint8_t* in, uint32_t count) = 0;
};

// Copies source into destination, picking the nearest source pixel in
// 24.8 fixed steps; equal widths copy rows in chunks of
// kResampleChunkPixels. Always true.
bool resampleRows(RowAccessor& source, RowAccessor& destination);
inline constexpr uint32_t kResampleChunkPixels = 256;

// Adds the 4 x 4 ordered-dither entry of each pixel's column x + i and row
// y to its four bytes, saturating at 255.
void ditherRow(uint8_t* pixels, uint32_t x, uint32_t y, uint32_t count);
// The dither entry (0..15) of column x, row y.
uint8_t ditherEntry(uint32_t x, uint32_t y);

// Whether a compressed frame of the stream's codec number begins a key
// frame: codecs 2 and 4 read their frame header, the others answer true.
bool isKeyFrameData(int32_t codec, const uint8_t* data, size_t length);
