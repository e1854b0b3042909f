// render/software/raster/tests/CompositingTargetTest.cpp: a raster over a
// surface drawn through a compositing target (a GPU surface's face).
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/tests/QuietCompositor.h"
#include "render/software/raster/tests/RasterScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rastertest::solidFill;

constexpr uint32_t kUntouched = 0x12345678u;
constexpr uint32_t kRed = 0xFFFF0000u;

class PresentingFace final : public QuietCompositor {
public:
    void presentRect(const SurfaceRect& pixels, uintptr_t argument) override
    {
        presented.push_back(std::to_string(pixels.xmin) + "," + std::to_string(pixels.xmax) + ","
            + std::to_string(pixels.ymin) + "," + std::to_string(pixels.ymax) + " arg "
            + std::to_string(argument));
    }
    std::vector<std::string> presented;
};

// CPU pixels behind a lock, with a face while `face` is set.
class FacedSurface final : public PixelSurface {
public:
    static constexpr int32_t kWidth = 8;
    static constexpr int32_t kHeight = 4;

    FacedSurface()
        : PixelSurface(nullptr, nullptr, kWidth, kHeight, kSurface32Premultiplied, kCpuAccessible)
        , memory(size_t(kWidth * kHeight), kUntouched)
    {
    }
    bool hasPixels() const override { return true; }
    IGPUCompositing* gpuCompositing() override { return face; }
    SurfaceColumns clearBounds() const override { return columns; }
    uint32_t at(int32_t x, int32_t y) const { return memory[size_t(y * kWidth + x)]; }

    IGPUCompositing* face = nullptr;
    SurfaceColumns columns { 0, kWidth };
    std::vector<uint32_t> memory;

protected:
    bool mapPixels() override
    {
        auto* base = reinterpret_cast<uint8_t*>(memory.data());
        setMapping(base, kWidth * 4, base + memory.size() * 4);
        return true;
    }
};

// A rectangle of fill over pixel columns [x0, x1) and rows [y0, y1), in
// sub-pixels of scale.
struct Box {
    Box(RColor* fill, int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t scale)
    {
        for (int i = 0; i < 2; ++i) {
            REdge& e = edges[i];
            e.x0 = e.x1 = e.cx = (i == 0 ? x0 : x1) * scale;
            e.y0 = e.cy = y0 * scale;
            e.y1 = y1 * scale;
            e.isLine = 1;
            e.fill1 = fill;
            e.setRuleAndDirection(uint16_t(i == 0 ? 0x0102 : 0xFF02));
        }
        edges[0].next = &edges[1];
    }
    REdge edges[2];
};

// Nothing is filed over a faced surface, so nothing paints or presents.
TEST(CompositingTarget, AFacedSurfaceTakesNoShapeAndFilesNoEdge)
{
    PresentingFace face;
    FacedSurface surface;
    surface.face = &face;
    ScanlineRasterizer raster(nullptr, nullptr, nullptr);
    raster.attach(&surface, nullptr, 1);
    raster.reset();
    auto red = solidFill(kRed);
    red->buildCache(&raster);
    Box box(red.get(), 1, 3, 0, 2, 1);
    EXPECT_FALSE(raster.addShape(box.edges, red.get(), 0, nullptr));
    raster.insertEdges(box.edges, true);
    raster.setBackground(0xFFFFFF, false, nullptr, 0);
    EXPECT_FALSE(raster.containsEdge(box.edges));
    EXPECT_FALSE(raster.hasEdges());
    EXPECT_EQ(raster.layerCounter(), 0u);
    raster.paint();
    raster.paintToSurface();
    EXPECT_TRUE(face.presented.empty());
    for (uint32_t word : surface.memory)
        ASSERT_EQ(word, kUntouched);
}

// A translucent fill painted into a faced surface's mapped pixels lies
// over transparent black, where another surface has opaque white below.
TEST(CompositingTarget, AFacedSurfacesPaintStartsFromClear)
{
    for (bool faced : { false, true }) {
        SCOPED_TRACE(faced);
        PresentingFace face;
        FacedSurface surface;
        surface.lock(nullptr);
        ScanlineRasterizer raster(nullptr, nullptr, nullptr);
        raster.attach(&surface, nullptr, 1);
        raster.reset();
        auto red = solidFill(0x80FF0000u);
        red->buildCache(&raster);
        Box box(red.get(), 0, 2, 0, 1, 1);
        ASSERT_TRUE(raster.addShape(box.edges, red.get(), 0, nullptr));
        if (faced)
            surface.face = &face;
        raster.paint();
        const uint32_t painted = surface.at(1, 0);
        EXPECT_EQ(painted >> 24, faced ? 0x80u : 0xFFu);
        EXPECT_EQ((painted >> 8) & 0xFF, faced ? 0u : 0x7Fu);
        surface.unlock();
    }
}

// Rows that only a clip crosses are skipped by the aligned path; over a
// faced surface without a kept destination they are cleared between the
// surface's clear bounds, inside the raster's clip, as painted rows start
// from clear. Kept or faceless destinations keep them.
TEST(CompositingTarget, RowsTheAlignedPathSkipsAreClearedBetweenTheClearBounds)
{
    const struct {
        bool faced;
        bool keepDestination;
        SurfaceColumns bounds;
        int32_t clearedFrom, clearedTo; // columns of rows 0..2
    } cases[] = {
        { true, false, { 0, FacedSurface::kWidth }, 0, 7 },
        { true, false, { 2, 5 }, 2, 5 },
        { true, false, { -3, 20 }, 0, 7 },
        { true, false, { 5, 5 }, 0, 0 },
        { true, true, { 0, FacedSurface::kWidth }, 0, 0 },
        { false, false, { 0, FacedSurface::kWidth }, 0, 0 },
    };
    constexpr int32_t kScale = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "faced " << c.faced << " keep " << c.keepDestination << " bounds "
                                        << c.bounds.xmin << ".." << c.bounds.xmax);
        PresentingFace face;
        FacedSurface surface;
        surface.columns = c.bounds;
        surface.lock(nullptr);
        ScanlineRasterizer raster(nullptr, nullptr, nullptr);
        // The raster's clip leaves the last column alone.
        const SRECT clip { 0, 7, 0, FacedSurface::kHeight };
        raster.attach(&surface, &clip, kScale);
        raster.reset();
        raster.setKeepDestination(c.keepDestination);
        RColor clipFill;
        clipFill.setType(RColor::kClip);
        clipFill.buildCache(&raster);
        Box clipBox(&clipFill, 1, 6, 0, 4, kScale);
        ASSERT_TRUE(raster.addShape(clipBox.edges, &clipFill, 0, nullptr));
        auto red = solidFill(kRed);
        red->buildCache(&raster);
        Box box(red.get(), 2, 4, 3, 4, kScale);
        ASSERT_TRUE(raster.addShape(box.edges, red.get(), 0, nullptr));
        if (c.faced)
            surface.face = &face;
        raster.paint();
        surface.unlock();
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < FacedSurface::kWidth; ++x) {
                const bool cleared = x >= c.clearedFrom && x < c.clearedTo;
                EXPECT_EQ(surface.at(x, y), cleared ? 0u : kUntouched) << x << "," << y;
            }
        // The painted row is the raster's, whichever path it took.
        EXPECT_EQ(surface.at(2, 3), kRed);
        EXPECT_EQ(surface.at(3, 3), kRed);
        EXPECT_EQ(surface.at(7, 3), kUntouched);
    }
}

// Edges filed before the surface gained its face are painted over what the
// surface holds, inside a lock of just the painted pixels, and presented
// with the owner's argument; the raster is reset for the next frame. A
// surface without a face keeps the edges for paint or flush.
TEST(CompositingTarget, PaintToSurfacePaintsOverThePixelsAndPresentsThem)
{
    const struct {
        int32_t scale;
        bool keepDestination;
        bool faced;
    } cases[] = {
        { 1, false, true },
        { 4, false, true },
        { 4, true, true },
        { 1, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "scale " << c.scale << " keep " << c.keepDestination << " faced " << c.faced);
        PresentingFace face;
        FacedSurface surface;
        ScanlineRasterizer raster(nullptr, nullptr, nullptr);
        raster.attach(&surface, nullptr, c.scale);
        raster.reset();
        raster.setKeepDestination(c.keepDestination);
        auto red = solidFill(kRed);
        red->buildCache(&raster);
        // Columns 2..4 of rows 1..2, and one past the surface's right side.
        Box box(red.get(), 2, 5, 1, 3, c.scale);
        Box beyond(red.get(), 7, 12, 1, 3, c.scale);
        box.edges[1].next = &beyond.edges[0];
        ASSERT_TRUE(raster.addShape(box.edges, red.get(), 0, nullptr));
        if (c.faced)
            surface.face = &face;
        raster.setPresentationArgument(7);
        raster.paintToSurface();
        if (!c.faced) {
            EXPECT_TRUE(raster.hasEdges());
            EXPECT_TRUE(face.presented.empty());
            EXPECT_EQ(surface.at(3, 1), kUntouched);
            continue;
        }
        EXPECT_EQ(face.presented, std::vector<std::string> { "2,8,1,3 arg 7" });
        EXPECT_EQ(surface.lockCount(), 0);
        EXPECT_FALSE(raster.hasEdges()) << "reset after painting";
        EXPECT_EQ(raster.keepsDestination(), c.keepDestination);
        EXPECT_TRUE(raster.isLayerSurface());
        for (int32_t y = 0; y < FacedSurface::kHeight; ++y)
            for (int32_t x = 0; x < FacedSurface::kWidth; ++x) {
                const bool inside = y >= 1 && y < 3 && ((x >= 2 && x < 5) || x == 7);
                EXPECT_EQ(surface.at(x, y), inside ? kRed : kUntouched) << x << "," << y;
            }
        // Nothing is left to paint.
        raster.paintToSurface();
        EXPECT_EQ(face.presented.size(), 1u);
    }
}

} // namespace
