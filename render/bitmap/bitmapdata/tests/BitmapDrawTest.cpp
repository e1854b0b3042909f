// render/bitmap/bitmapdata/tests/BitmapDrawTest.cpp: drawing a bitmap core
// into a surface, composited directly or through the rasteriser.
#include "render/bitmap/bitmapdata/BitmapDraw.h"

#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace {

// A decoded 32-bit core of the given premultiplied rows.
std::unique_ptr<SBitmapCore> core(int32_t width, int32_t height, std::initializer_list<uint32_t> words)
{
    auto made = std::make_unique<SBitmapCore>();
    EXPECT_TRUE(made->setup(SBitmapCore::kFormat32, width, height));
    bool transparent = false;
    made->lockBits(true);
    uint8_t* pixels = made->getPixelBuffer();
    int32_t i = 0;
    for (uint32_t w : words) {
        // The stride comes from rowBytes, not from width * 4, so padded rows are filled correctly:
        // with width 2, word 3 lands in row 1, column 1. Nothing checks the length of the list, so
        // it must hold no more than width * height words.
        reinterpret_cast<uint32_t*>(pixels + int64_t(i / width) * made->rowBytes())[i % width] = w;
        // One word with alpha below 0xFF is enough to mark the whole core transparent.
        transparent = transparent || (w >> 24) != 0xFF;
        ++i;
    }
    made->unlockBits();
    made->setTransparent(transparent);
    return made;
}

// Keeps its surface locked from construction to destruction, so tests draw into it and read pixels
// back without locking.
struct Canvas {
    Canvas(int32_t width, int32_t height, uint32_t fill)
        : surface(nullptr, nullptr, width, height, kSurface32Premultiplied)
    {
        surface.lock(nullptr);
        // Rectangles here are ordered xmin, xmax, ymin, ymax, not x, y, width, height.
        surface.fillRect({ 0, width, 0, height }, fill);
    }
    ~Canvas() { surface.unlock(); }
    uint32_t at(int32_t x, int32_t y) const
    {
        return reinterpret_cast<const uint32_t*>(surface.getPixels() + int64_t(y) * surface.getRowBytes())[x];
    }
    MemoryPixelSurface surface;
};

TEST(BitmapDraw, UntransformedBitmapIsCompositedOverTheSurface)
{
    auto bitmap = core(2, 1, { 0xFFFF0000, 0x00000000 });
    Canvas canvas(2, 1, 0xFF00FF00);
    drawBitmapCoreToSurface(nullptr, &canvas.surface, bitmap.get(), {}, { 0, 2, 0, 1 }, false, 1);
    EXPECT_EQ(canvas.at(0, 0), 0xFFFF0000u);
    // Transparent pixels blend: what was there shows.
    EXPECT_EQ(canvas.at(1, 0), 0xFF00FF00u);
}

TEST(BitmapDraw, ScaledBitmapIsPaintedThroughTheRaster)
{
    // Both raster scales must give the same pixels, because the doubled bitmap's edges fall on
    // whole pixels.
    for (int32_t rasterScale : { 1, 4 }) {
        auto bitmap = core(2, 1, { 0xFFFF0000, 0xFF0000FF });
        Canvas canvas(4, 3, 0);
        BitmapDrawState state;
        // The translation comes first, then the four matrix terms. Doubling the 2 x 1 bitmap
        // covers 4 x 2 pixels, red in columns 0 and 1 and blue in 2 and 3, which leaves row 2 of
        // the canvas untouched.
        state.matrix.set(0, 0, 2, 0, 0, 2);
        drawBitmapCoreToSurface(
            nullptr, &canvas.surface, bitmap.get(), state, { 0, 4, 0, 3 }, false, rasterScale);
        EXPECT_EQ(canvas.at(0, 0), 0xFFFF0000u) << rasterScale;
        EXPECT_EQ(canvas.at(1, 1), 0xFFFF0000u) << rasterScale;
        EXPECT_EQ(canvas.at(2, 0), 0xFF0000FFu) << rasterScale;
        EXPECT_EQ(canvas.at(3, 1), 0xFF0000FFu) << rasterScale;
        // Below the scaled bitmap nothing is painted.
        EXPECT_EQ(canvas.at(0, 2), 0u) << rasterScale;
    }
}

TEST(BitmapDraw, TranslationIsInTwipsAndTheClipHolds)
{
    auto bitmap = core(1, 1, { 0xFFFFFFFF });
    Canvas canvas(3, 1, 0);
    BitmapDrawState state;
    // Twenty twips make a pixel, so the single white pixel moves to column 1.
    state.matrix.tx = 20;
    drawBitmapCoreToSurface(nullptr, &canvas.surface, bitmap.get(), state, { 0, 3, 0, 1 }, false, 1);
    EXPECT_EQ(canvas.at(0, 0), 0u);
    EXPECT_EQ(canvas.at(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.at(2, 0), 0u);
    Canvas clipped(3, 1, 0);
    // The clip starts at column 2, past the only pixel the bitmap covers, so column 1 must stay 0.
    drawBitmapCoreToSurface(nullptr, &clipped.surface, bitmap.get(), state, { 2, 3, 0, 1 }, false, 1);
    EXPECT_EQ(clipped.at(1, 0), 0u);
}

TEST(BitmapDraw, NothingIsDrawnForSingularMatricesOrEmptyBitmaps)
{
    auto bitmap = core(1, 1, { 0xFFFFFFFF });
    Canvas canvas(2, 2, 0);
    BitmapDrawState flat;
    // All terms zero collapse the bitmap to a point, and such a matrix has no inverse to sample
    // through.
    flat.matrix.set(0, 0, 0, 0, 0, 0);
    drawBitmapCoreToSurface(nullptr, &canvas.surface, bitmap.get(), flat, { 0, 2, 0, 2 }, false, 1);
    // This core never had setup called, so it has no pixels; the call after it passes no core
    // whatsoever.
    SBitmapCore empty;
    drawBitmapCoreToSurface(nullptr, &canvas.surface, &empty, {}, { 0, 2, 0, 2 }, false, 1);
    drawBitmapCoreToSurface(nullptr, &canvas.surface, nullptr, {}, { 0, 2, 0, 2 }, false, 1);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            EXPECT_EQ(canvas.at(x, y), 0u);
}

} // namespace
