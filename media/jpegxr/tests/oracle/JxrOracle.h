// media/jpegxr/tests/oracle/JxrOracle.h: files made by the Debian encoder's tool
// and decoded by its decoder's tool (libjxr-tools), beside which our
// decoder's output is compared sample for sample.
#pragma once

#include "media/jpegxr/JxrCodecContext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jxrtest {

struct Raster {
    uint32_t width = 0, height = 0;
    int channels = 0;
    std::vector<int32_t> samples; // interleaved, rows top to bottom
};

// The test pattern: smooth gradients with some texture, so that every band
// carries something.
Raster pattern(uint32_t width, uint32_t height, int channels, int seed);

// Encodes `image` (grey, RGB, or RGBA as 32bppBGRA; 16 bits a sample when
// any exceeds 255) with the encoder tool's extra arguments and returns the
// file; empty when the tool is missing or fails.
std::vector<uint8_t> encodeWithTool(const Raster& image, const std::string& arguments);
// The decoder tool's decoding of `file` (8 bits a channel, 16 for 16-bit
// files; four channels as red, green, blue and alpha, not premultiplied).
// With asStored, four channels come in the file's own pixel format (the
// tool cannot turn premultiplied files into straight ones).
Raster decodeWithTool(const std::vector<uint8_t>& file, int channels, bool asStored = false);

// Shared-exponent colour: `image` holds red, green and blue mantissas and
// the exponent, as the encoder tool reads them from a Radiance file.
std::vector<uint8_t> encodeRgbeWithTool(const Raster& image, const std::string& arguments);
// The decoder tool's decoding in the file's own 16-bit (5, 6 and 5 bits, in
// the codestream's component order) or shared-exponent form (mantissas and
// exponent, four values a pixel); empty for any other file.
Raster decodeWithToolInOwnForm(const std::vector<uint8_t>& file, bool sharedExponent);

// Our decoding, through the container and the codec as the bitmap path
// calls them, cropped to the image; result the first error code.
struct Decoded {
    int32_t result = 0;
    Raster image;
    int macroblockRows = 0; // delivered
    std::vector<uint32_t> tileRowHeights; // in macroblocks, from the header
};
Decoded decodeWithCodec(const std::vector<uint8_t>& file, int32_t tileRow = -1);

} // namespace jxrtest
