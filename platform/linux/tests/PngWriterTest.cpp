// PNG screenshots: what is written reads back pixel for pixel; surfaces
// and paths it cannot write leave no file.
#include "platform/linux/PngWriter.h"
#include "render/bitmap/core/PixelSurface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

std::string tempPath(const char* name)
{
    return "/tmp/vh-png-" + std::to_string(getpid()) + "-" + name;
}

void paint(PixelSurface& surface, uint32_t (*colourAt)(int32_t, int32_t))
{
    ASSERT_TRUE(surface.lock(nullptr));
    for (int32_t y = 0; y < surface.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(surface.getPixels() + ptrdiff_t(y) * surface.getRowBytes());
        for (int32_t x = 0; x < surface.width(); ++x)
            row[x] = colourAt(x, y);
    }
    surface.unlock();
}

TEST(PngWriterTest, AnOpaqueSurfaceReadsBackPixelForPixel)
{
    MemoryPixelSurface surface(nullptr, nullptr, 7, 5, kSurface32Opaque);
    // The top byte of an opaque surface means nothing and is not written.
    paint(surface, [](int32_t x, int32_t y) {
        return 0x12000000u | uint32_t(x * 30) << 16 | uint32_t(y * 50) << 8 | 0x7Fu;
    });
    const std::string path = tempPath("opaque.png");
    ASSERT_TRUE(writeSurfacePng(surface, path));
    PngImage image;
    ASSERT_TRUE(readPng(path, image));
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 5);
    ASSERT_EQ(image.channels, 3);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            const uint8_t* p = &image.pixels[size_t(y * 7 + x) * 3];
            EXPECT_EQ(p[0], x * 30);
            EXPECT_EQ(p[1], y * 50);
            EXPECT_EQ(p[2], 0x7F);
        }
    std::filesystem::remove(path);
}

TEST(PngWriterTest, APremultipliedSurfaceIsWrittenWithStraightAlpha)
{
    MemoryPixelSurface surface(nullptr, nullptr, 2, 1, kSurface32Premultiplied);
    paint(surface, [](int32_t x, int32_t) { return x == 0 ? 0x80400000u : 0x00000000u; });
    const std::string path = tempPath("alpha.png");
    ASSERT_TRUE(writeSurfacePng(surface, path));
    PngImage image;
    ASSERT_TRUE(readPng(path, image));
    ASSERT_EQ(image.channels, 4);
    EXPECT_EQ(image.pixels[0], 0x80); // 0x40 of 0x80 is half: 0x80 of 0xFF
    EXPECT_EQ(image.pixels[3], 0x80);
    EXPECT_EQ(image.pixels[7], 0);
    std::filesystem::remove(path);
}

TEST(PngWriterTest, WhatCannotBeWrittenLeavesNoFile)
{
    MemoryPixelSurface sixteen(nullptr, nullptr, 4, 4, kSurface16Opaque);
    MemoryPixelSurface empty(nullptr, nullptr, 0, 4, kSurface32Opaque);
    MemoryPixelSurface fine(nullptr, nullptr, 4, 4, kSurface32Opaque);
    const std::string path = tempPath("refused.png");
    EXPECT_FALSE(writeSurfacePng(sixteen, path));
    EXPECT_FALSE(writeSurfacePng(empty, path));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(writeSurfacePng(fine, "/nonexistent-dir/x.png"));
    EXPECT_FALSE(std::filesystem::exists("/nonexistent-dir/x.png.part"));

    PngImage image;
    EXPECT_FALSE(readPng("/nonexistent-dir/x.png", image));
    const std::string junk = tempPath("junk.png");
    FILE* file = std::fopen(junk.c_str(), "wb");
    std::fputs("\x89PNG\r\n\x1a\n not really", file);
    std::fclose(file);
    EXPECT_FALSE(readPng(junk, image)) << "a broken file is an error, not a crash";
    std::filesystem::remove(junk);
}

} // namespace
