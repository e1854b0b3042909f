// platform/linux/tests/ProgramFrames.h: what the main program's end-to-end
// tests read back from a run: the frame files `--out` writes, a pixel of a
// frame, and a whole file.
#pragma once

#include "platform/linux/PngWriter.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

// A pixel of a frame file; 0xFFFFFFFF (no colour) when the frame is missing.
inline uint32_t rgbAt(const std::string& dir, int frame, int32_t x, int32_t y)
{
    PngImage image;
    if (!readPng(framePath(dir, frame), image))
        return 0xFFFFFFFFu;
    return rgbAt(image, x, y);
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

// The dark pixels (every channel below 128) of a PNG file inside the
// rectangle at (x, y); -1 when the file is missing.
inline int darkPixelsInFile(const std::string& path, int32_t x, int32_t y, int32_t width, int32_t height)
{
    PngImage image;
    if (!readPng(path, image))
        return -1;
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
inline FrameDifference frameDifference(const PngImage& a, const PngImage& b)
{
    FrameDifference difference;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        const int d = a.pixels[i] > b.pixels[i] ? a.pixels[i] - b.pixels[i] : b.pixels[i] - a.pixels[i];
        difference.worst = d > difference.worst ? d : difference.worst;
        difference.off += d > 16;
    }
    return difference;
}

inline std::string readAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Whether each of frames 1 to count a run wrote into dir is the very file
// its whole repaint wrote into whole beside it (`wholeBeside`); the first
// that differs or that either run did not write is named.
inline std::string framesDifferingFromWhole(const std::string& dir, const std::string& whole, int count)
{
    for (int frame = 1; frame <= count; ++frame) {
        const std::string written = readAll(framePath(dir, frame));
        if (written.empty() || readAll(framePath(whole, frame)).empty())
            return "frame " + std::to_string(frame) + " was not written by both runs";
        if (written != readAll(framePath(whole, frame)))
            return "frame " + std::to_string(frame) + " differs from its whole repaint";
    }
    return "";
}
