// platform/linux/PngWriter.h
//
// Screenshots of the stage: a 32-bit pixel surface written as an 8-bit
// PNG (RGB for opaque surfaces, RGBA unpremultiplied for premultiplied
// ones), and read back for comparisons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PixelSurface;

// False, with nothing left at path, when the surface has no pixels, is of
// a 16-bit format or the file cannot be written.
bool writeSurfacePng(PixelSurface& surface, const std::string& path);
// An opaque image of 0xAARRGGBB words, row 0 at the top (what the stage
// layer presented), written as RGB; false when it is empty or smaller than
// width x height, or the file cannot be written.
bool writeImagePng(
    const std::vector<uint32_t>& image, int32_t width, int32_t height, const std::string& path);

struct PngImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    std::vector<uint8_t> pixels;
};
// False when the file is missing or not a PNG this writer makes.
bool readPng(const std::string& path, PngImage& out);
