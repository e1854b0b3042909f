// platform/linux/PngWriter.cpp
//
// The C library reports errors by a long jump to the setjmp of the
// function that called it: the frames between hold no C++ objects, and
// every buffer those functions use lives in the caller, so nothing is
// skipped by the jump (no exception ever crosses the library).
#include "platform/linux/PngWriter.h"

#include "render/bitmap/core/PixelSurface.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

namespace {

// One row of the surface as 8-bit channels.
void convertRow(const uint32_t* in, int32_t width, bool alpha, uint8_t* out)
{
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t p = in[x];
        uint32_t a = p >> 24;
        uint32_t r = (p >> 16) & 0xFF;
        uint32_t g = (p >> 8) & 0xFF;
        uint32_t b = p & 0xFF;
        if (alpha && a != 0 && a != 255) {
            r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
            g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
            b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
        }
        *out++ = uint8_t(r);
        *out++ = uint8_t(g);
        *out++ = uint8_t(b);
        if (alpha)
            *out++ = uint8_t(a);
    }
}

// Writes rows (height pointers to width x channels bytes); false on any
// error the library reports.
bool encode(FILE* file, int32_t width, int32_t height, bool alpha, png_bytep* rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
        alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A headless run writes a frame each step: one fixed filter (which turns
    // a flat area's rows into zeros) and the fastest deflate, run lengths
    // only, write a game's frame in about a third of the time the library's
    // defaults (adaptive filters, level 6) take, for a file some 1.7 times
    // as large (bench/host).
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool decode(FILE* file, PngImage& out, std::vector<png_bytep>& rows)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int channels = type == PNG_COLOR_TYPE_RGB ? 3 : type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 0;
    // Only what writeSurfacePng makes, and sizes checked before allocation.
    if (channels == 0 || depth != 8 || width == 0 || height == 0
        || uint64_t(width) * height * uint64_t(channels) > (uint64_t(1) << 31)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    out.width = int32_t(width);
    out.height = int32_t(height);
    out.channels = channels;
    out.pixels.assign(size_t(width) * height * size_t(channels), 0);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = out.pixels.data() + size_t(y) * width * size_t(channels);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool writeRows(
    int32_t width, int32_t height, bool alpha, std::vector<png_bytep>& rows, const std::string& path)
{
    // Written beside the target and renamed, so no reader sees half a file.
    const std::string partial = path + ".part";
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file)
        return false;
    const bool written = encode(file, width, height, alpha, rows.data());
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

} // namespace

bool writeSurfacePng(PixelSurface& surface, const std::string& path)
{
    if (!surface.hasPixels() || surface.format() == kSurface16Opaque)
        return false;
    const bool alpha = surface.format() == kSurface32Premultiplied;
    const int32_t width = surface.width();
    const int32_t height = surface.height();
    const size_t rowBytes = size_t(width) * (alpha ? 4 : 3);
    std::vector<uint8_t> pixels(rowBytes * size_t(height));
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    if (!surface.lock(nullptr))
        return false;
    for (int32_t y = 0; y < height; ++y) {
        const int32_t row = surface.isBottomUp() ? height - 1 - y : y;
        const auto* in
            = reinterpret_cast<const uint32_t*>(surface.getPixels() + ptrdiff_t(row) * surface.getRowBytes());
        rows[size_t(y)] = pixels.data() + rowBytes * size_t(y);
        convertRow(in, width, alpha, rows[size_t(y)]);
    }
    surface.unlock();
    return writeRows(width, height, alpha, rows, path);
}

bool writeImagePng(const std::vector<uint32_t>& image, int32_t width, int32_t height, const std::string& path)
{
    if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > image.size())
        return false;
    const size_t rowBytes = size_t(width) * 3;
    std::vector<uint8_t> pixels(rowBytes * size_t(height));
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        rows[size_t(y)] = pixels.data() + rowBytes * size_t(y);
        convertRow(image.data() + size_t(y) * size_t(width), width, false, rows[size_t(y)]);
    }
    return writeRows(width, height, false, rows, path);
}

bool readPng(const std::string& path, PngImage& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::vector<png_bytep> rows;
    const bool ok = decode(file, out, rows);
    std::fclose(file);
    return ok;
}
