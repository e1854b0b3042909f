// platform/linux/tests/ProgramFrames.h: what the main program's end-to-end
// tests read back from a run: the frame files `--out` writes, a pixel of a
// frame, and a whole file.
#pragma once

#include "platform/linux/PngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

// The file of a frame in a run's `--out` folder.
inline std::string framePath(const std::string& dir, int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.png", frame);
    return dir + name;
}

// A pixel as 0xRRGGBB.
inline uint32_t rgbAt(const PngImage& image, int32_t x, int32_t y)
{
    const uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.channels)];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// A whole file; empty when it is missing.
inline std::string readAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::error_code failure;
    const auto size = std::filesystem::file_size(path, failure);
    if (!file || failure)
        return {};
    std::string bytes(size_t(size), '\0');
    file.read(bytes.data(), std::streamsize(size));
    bytes.resize(size_t(file.gcount()));
    return bytes;
}

// A PNG file decoded, null when it is missing or no PNG. The checks read
// many pixels of one frame, one call each, and decoding is most of what a
// read costs: the files decoded last are kept with their bytes, and one is
// decoded again only when its bytes differ (a later run wrote it anew).
inline std::shared_ptr<const PngImage> decodedPng(const std::string& path)
{
    struct Decoded {
        std::string path, bytes;
        std::shared_ptr<const PngImage> image;
    };
    // A few frames of the stage's size: enough for the checks that go
    // back and forth between neighbouring frames.
    constexpr size_t kKept = 6;
    static std::deque<Decoded> kept;
    std::string bytes = readAll(path);
    if (bytes.empty())
        return nullptr;
    for (auto each = kept.begin(); each != kept.end(); ++each)
        if (each->path == path) {
            if (each->bytes == bytes) {
                Decoded hit = std::move(*each);
                kept.erase(each);
                kept.push_front(std::move(hit));
                return kept.front().image;
            }
            kept.erase(each);
            break;
        }
    auto image = std::make_shared<PngImage>();
    if (!readPng(path, *image))
        return nullptr;
    kept.push_front({ path, std::move(bytes), image });
    if (kept.size() > kKept)
        kept.pop_back();
    return image;
}

// A pixel of a frame file; 0xFFFFFFFF (no colour) when the frame is missing.
inline uint32_t rgbAt(const std::string& dir, int frame, int32_t x, int32_t y)
{
    const std::shared_ptr<const PngImage> image = decodedPng(framePath(dir, frame));
    if (!image)
        return 0xFFFFFFFFu;
    return rgbAt(*image, x, y);
}

// The pixels of the rectangle at (x, y), row by row, as 0xRRGGBB.
inline std::vector<uint32_t> pixelsIn(
    const PngImage& image, int32_t x, int32_t y, int32_t width, int32_t height)
{
    std::vector<uint32_t> out;
    for (int32_t row = y; row < y + height; ++row)
        for (int32_t column = x; column < x + width; ++column)
            out.push_back(rgbAt(image, column, row));
    return out;
}

// The peak signal-to-noise ratio of shown pixels against a picture of the
// same size (both 0xRRGGBB, row by row) over the three colour channels:
// 0 when the sizes differ or nothing is shown, 99 when they are equal.
inline double rgbPsnr(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& picture)
{
    if (shown.size() != picture.size() || shown.empty())
        return 0;
    double squares = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        for (int shift : { 0, 8, 16 }) {
            const int d = int((shown[i] >> shift) & 0xFF) - int((picture[i] >> shift) & 0xFF);
            squares += double(d * d);
        }
    return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * 3.0 * double(shown.size()) / squares);
}

// rgbPsnr of the rectangle at (x, y) of a frame's PNG; 0 when it is missing.
inline double rectanglePsnr(const std::string& png, int32_t x, int32_t y, int32_t width, int32_t height,
    const std::vector<uint32_t>& picture)
{
    const auto image = decodedPng(png);
    return image ? rgbPsnr(pixelsIn(*image, x, y, width, height), picture) : 0;
}

// The dark pixels (every channel below 128) of a PNG file inside the
// rectangle at (x, y); -1 when the file is missing.
inline int darkPixelsInFile(const std::string& path, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const std::shared_ptr<const PngImage> decoded = decodedPng(path);
    if (!decoded)
        return -1;
    const PngImage& image = *decoded;
    int dark = 0;
    for (int32_t row = y; row < y + height && row < image.height; ++row)
        for (int32_t column = x; column < x + width && column < image.width; ++column) {
            const uint32_t rgb = rgbAt(image, column, row);
            dark += (rgb >> 16) < 128 && ((rgb >> 8) & 0xFF) < 128 && (rgb & 0xFF) < 128;
        }
    return dark;
}

// The same of a frame file of a run's `--out` folder.
inline int darkPixelsIn(
    const std::string& dir, int frame, int32_t x, int32_t y, int32_t width, int32_t height)
{
    return darkPixelsInFile(framePath(dir, frame), x, y, width, height);
}

// How far two frames of one size differ: the largest difference of a
// channel and the number of channels off by more than 16.
struct FrameDifference {
    int worst = 0;
    int off = 0;
};
// Most frames compared equal their whole repaint or nearly so: a block of
// equal bytes adds nothing, and comparing it whole is one check of the
// address sanitizer's where a loop over its bytes is one a byte (the
// minigames' comparisons took a quarter of their suite's time so).
inline FrameDifference frameDifference(const PngImage& a, const PngImage& b)
{
    constexpr size_t kBlock = 4096;
    FrameDifference difference;
    const size_t size = std::min(a.pixels.size(), b.pixels.size());
    const uint8_t* const pa = a.pixels.data();
    const uint8_t* const pb = b.pixels.data();
    for (size_t block = 0; block < size; block += kBlock) {
        const size_t end = std::min(size, block + kBlock);
        if (std::memcmp(pa + block, pb + block, end - block) == 0)
            continue;
        for (size_t i = block; i < end; ++i) {
            const int d = pa[i] > pb[i] ? pa[i] - pb[i] : pb[i] - pa[i];
            difference.worst = d > difference.worst ? d : difference.worst;
            difference.off += d > 16;
        }
    }
    return difference;
}

// Whether each of frames 1 to count a run wrote into dir is the very file
// its whole repaint wrote into whole beside it (`wholeBeside`); the first
// that differs or that either run did not write is named.
inline std::string framesDifferingFromWhole(const std::string& dir, const std::string& whole, int count)
{
    for (int frame = 1; frame <= count; ++frame) {
        const std::string written = readAll(framePath(dir, frame));
        const std::string repainted = readAll(framePath(whole, frame));
        if (written.empty() || repainted.empty())
            return "frame " + std::to_string(frame) + " was not written by both runs";
        if (written != repainted)
            return "frame " + std::to_string(frame) + " differs from its whole repaint";
    }
    return "";
}
