// render/software/text/tests/TextLineNodeTest.cpp: the text line node: its
// memory size, the glyph walk (rotation, runs, the walk buffer), the choice
// between outlines and glyph bitmaps, and device text drawn directly under a
// scroll window or through the node's own surface.
#include "render/software/text/TextLineNode.h"
#include "player/display/SObject.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/RasterEntry.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/text/tests/StubRunRenderer.h"
#include "runtime/gc/tests/CollectorHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kBox = 0xFF00FF00;
constexpr int32_t kUnitsPerTwip = 2048;

// A device that draws each glyph as a 2 x 2 box at its position.
class BoxDevice final : public StubRunRenderer {
public:
    BoxDevice() { embeds = false; }
    void deviceDrawGlyphRun(PixelSurface* target, const MATRIX& matrix, const SRECT& clip, const LineRunKey&,
        int32_t, const LineGlyphRecord* records, int32_t count) override
    {
        ++runs;
        for (int32_t i = 0; i < count; ++i) {
            SPOINT at;
            matrix.transformPoint(SPOINT { records[i].x / kUnitsPerTwip, records[i].y / kUnitsPerTwip }, &at);
            SurfaceRect box;
            box.xmin = std::max(at.x, clip.xmin);
            box.ymin = std::max(at.y, clip.ymin);
            box.xmax = std::min(at.x + 2, clip.xmax);
            box.ymax = std::min(at.y + 2, clip.ymax);
            if (!box.isEmpty())
                target->fillRect(box, kBox);
        }
    }
    int32_t runs = 0;
};

// A line of glyphs every 200 twips along its baseline, device or embedded.
class TestLine final : public TextLineSource {
public:
    SRECT bounds() const override { return box; }
    SRECT secondBounds() const override { return box; }
    int32_t deviceGlyphCount() const override { return device ? count : 0; }
    int32_t embeddedGlyphCount() const override { return device ? 0 : count; }
    bool deviceGlyphsAsOutlines() const override { return false; }
    bool advancedAntiAliasing() const override { return false; }
    void walk(TextLineWalker& walker) const override
    {
        if (script) {
            script(walker);
            return;
        }
        LineRunKey key;
        key.deviceFont = device;
        for (int32_t i = 0; i < count; ++i)
            walker.glyph(key, (100 + 200 * i) * kUnitsPerTwip, 200 * kUnitsPerTwip, uint16_t(i));
    }

    SRECT box { 0, 2000, 0, 400 };
    int32_t count = 10;
    bool device = true;
    std::function<void(TextLineWalker&)> script;
};

// A locked target surface with a raster attached, in the context.
struct RasterTarget {
    RasterTarget(int32_t width, int32_t height, uint32_t format, LineDrawContext& context)
        : surface(nullptr, nullptr, width, height, format)
        , raster(nullptr, nullptr)
    {
        surface.lock(nullptr);
        raster.attach(&surface, nullptr, 1);
        raster.reset();
        context.targetSurface = &surface;
        context.raster = &raster;
    }
    ~RasterTarget() { surface.unlock(); }
    MemoryPixelSurface surface;
    ScanlineRasterizer raster;
};

struct WalkedRun {
    int32_t rotation;
    std::vector<LineGlyphRecord> records;
    bool onHeap;
};

class TextLines : public ::testing::Test {
protected:
    TextLines()
    {
        installSoftwareRaster();
        node = SObject::create(host.gc(), nullptr);
        auto made = std::make_unique<BoxDevice>();
        device = made.get();
        line = std::make_unique<TextLineNode>(node, &source, std::move(made));
        // Twips to pixels at raster scale 1.
        context.matrix.a = context.matrix.d = MATRIX::kOne / 20;
        context.rasterScale = 1;
        context.createSurface = [](void*, int32_t w, int32_t h) -> PixelSurface* {
            return new MemoryPixelSurface(nullptr, nullptr, w, h, kSurface32Premultiplied);
        };
    }
    ~TextLines() override
    {
        line.reset();
        node->freeEdges();
    }
    std::vector<WalkedRun> walk(bool devicePass)
    {
        struct Collect {
            std::vector<WalkedRun> runs;
            const TextLineNode* node;
        } collect { {}, line.get() };
        line->walkGlyphs(
            devicePass,
            [](void* c, const LineRunKey&, int32_t rotation, const LineGlyphRecord* r, int32_t n) {
                auto* into = static_cast<Collect*>(c);
                into->runs.push_back(WalkedRun {
                    rotation, std::vector<LineGlyphRecord>(r, r + n), into->node->walkBuffer().onHeap() });
            },
            &collect);
        return collect.runs;
    }

    VHgc::CollectorHost host;
    SObject* node = nullptr;
    TestLine source;
    BoxDevice* device = nullptr;
    std::unique_ptr<TextLineNode> line;
    LineDrawContext context;
};

TEST_F(TextLines, MemorySizeCountsTheSurfaceCoreColourAndEdges)
{
    EXPECT_EQ(line->memorySize(), 304u);
    // Bounds 1..99 x 1..19 pixels grow by a pixel into a 100 x 20 surface.
    source.box = SRECT { 20, 1980, 20, 380 };
    RasterTarget target(200, 100, kSurface16Opaque, context);
    ASSERT_TRUE(line->drawDeviceText(context));
    ASSERT_NE(line->surface(), nullptr);
    EXPECT_EQ(line->surface()->width(), 100);
    EXPECT_EQ(line->surface()->height(), 20);
    REdge edge;
    node->edges = &edge;
    EXPECT_EQ(line->memorySize(), 304u + 100 * 20 * 4 + 424 + 152 + 256);
    EXPECT_EQ(line->memorySize(), 9136u);
    node->edges = nullptr;
    line->releaseSurface();
    EXPECT_EQ(line->memorySize(), 304u);
}

TEST_F(TextLines, RotationTurnsGlyphOffsetsAndRunsRestoreThePen)
{
    struct Case {
        int32_t rotation;
        SPOINT expected;
    } cases[] = { { 0, { 10, 0 } }, { 1, { 0, 10 } }, { 2, { -10, 0 } }, { 3, { 0, -10 } } };
    for (const Case& c : cases) {
        const SPOINT p = TextLineNode::rotatedOffset(10, 0, c.rotation);
        EXPECT_EQ(p.x, c.expected.x) << c.rotation;
        EXPECT_EQ(p.y, c.expected.y) << c.rotation;
    }
    const SPOINT turned = TextLineNode::rotatedOffset(3, 7, 1);
    EXPECT_EQ(turned.x, -7);
    EXPECT_EQ(turned.y, 3);

    // A nested run moved by (100, 0) and turned once: its glyph's offset
    // (10, 0) lands at (0, 10) from the moved pen; after the run the pen
    // and rotation are back.
    source.script = [](TextLineWalker& w) {
        LineRunKey key;
        key.deviceFont = true;
        w.glyph(key, 5, 5, 1);
        w.runStart(100, 0, 1);
        w.glyph(key, 10, 0, 2);
        w.runEnd();
        w.glyph(key, 10, 0, 3);
    };
    const std::vector<WalkedRun> runs = walk(true);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].records[0].x, 5);
    EXPECT_EQ(runs[1].rotation, 1);
    EXPECT_EQ(runs[1].records[0].x, 100);
    EXPECT_EQ(runs[1].records[0].y, 10);
    EXPECT_EQ(runs[2].rotation, 0);
    EXPECT_EQ(runs[2].records[0].x, 10);
    EXPECT_EQ(runs[2].records[0].y, 0);
}

TEST_F(TextLines, FiftyGlyphsWalkInlineAndSixtyOnTheHeap)
{
    for (auto [count, heap] : { std::pair { 50, false }, std::pair { 60, true } }) {
        source.count = count;
        const std::vector<WalkedRun> runs = walk(true);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(int32_t(runs[0].records.size()), count);
        EXPECT_EQ(runs[0].onHeap, heap) << count;
        EXPECT_EQ(runs[0].records[count - 1].x, (100 + 200 * (count - 1)) * kUnitsPerTwip);
    }
    // The device pass takes only device glyphs.
    source.device = false;
    EXPECT_TRUE(walk(true).empty());
    EXPECT_EQ(walk(false).size(), 1u);
}

TEST_F(TextLines, LargeNonAdvancedLinesAreOutlinesAndSmallOnesGlyphBitmaps)
{
    MATRIX toRaster; // twips to raster units at scale 4
    toRaster.a = toRaster.d = MATRIX::kOne * 4 / 20;
    const int32_t perPixel = 2048; // the format size's units per pixel of em
    EXPECT_EQ(
        TextLineNode::embeddedDrawing(toRaster, 4, 12 * perPixel, false), EmbeddedDrawing::GlyphBitmaps);
    EXPECT_EQ(
        TextLineNode::embeddedDrawing(toRaster, 4, 100 * perPixel, false), EmbeddedDrawing::GlyphBitmaps);
    EXPECT_EQ(TextLineNode::embeddedDrawing(toRaster, 4, 120 * perPixel, false), EmbeddedDrawing::Outlines);
    MATRIX doubled = toRaster;
    doubled.a = doubled.d = toRaster.a * 2;
    EXPECT_EQ(TextLineNode::embeddedDrawing(doubled, 4, 60 * perPixel, false), EmbeddedDrawing::Outlines)
        << "the transform's scale counts";
    EXPECT_EQ(TextLineNode::embeddedDrawing(toRaster, 4, 120 * perPixel, true), EmbeddedDrawing::Advanced);
}

TEST_F(TextLines, DeviceTextOverASixteenBitTargetUsesTheOwnSurface)
{
    RasterTarget target(120, 40, kSurface16Opaque, context);
    ASSERT_TRUE(line->drawDeviceText(context));
    PixelSurface* own = line->surface();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->width(), 101)
        << "the line's 100 pixels and one more to the right (the left is the target's edge)";
    EXPECT_EQ(own->height(), 21);
    EXPECT_EQ(device->runs, 1);
    // The first glyph at (5, 10) pixels of the line and of the surface.
    const auto ownPixel = [&](int32_t x, int32_t y) {
        return reinterpret_cast<const uint32_t*>(
            own->getPixels() + size_t(y) * size_t(own->getRowBytes()))[x];
    };
    EXPECT_EQ(ownPixel(5, 10), kBox);
    EXPECT_EQ(ownPixel(3, 10), 0u);
    EXPECT_TRUE(target.raster.hasEdges()) << "the surface is submitted as a bitmap fill";
    // Drawn again at the same size: the surface stays.
    ASSERT_TRUE(line->drawDeviceText(context));
    EXPECT_EQ(line->surface(), own);
}

// The own surface drawn in software (a fill over its quadrilateral), then
// for the GPU (a core of its own for the compositor, the fill gone), then
// in software again; a line moved off the target draws nothing and
// reports no area.
TEST_F(TextLines, TheOwnSurfaceServesSoftwareAndTheGpuInTurn)
{
    RasterTarget target(120, 40, kSurface16Opaque, context);
    context.submitSurface = false;
    struct Step {
        bool gpu;
        bool fill;
    } const steps[] = { { false, true }, { true, false }, { false, true } };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.gpu ? "gpu" : "software");
        context.gpuCompositing = step.gpu;
        ASSERT_TRUE(line->drawDeviceText(context));
        EXPECT_EQ(line->surfaceArea(), (SRECT { 0, 101, 0, 21 }));
        ASSERT_NE(line->surfaceCore, nullptr);
        EXPECT_EQ(line->surfaceColour != nullptr, step.fill);
        EXPECT_EQ(line->surfaceEdges() != nullptr, step.fill);
    }
    EXPECT_FALSE(target.raster.hasEdges()) << "the caller files the quadrilateral";
    context.gpuCompositing = false;
    context.matrix.tx = 1000 * 20;
    EXPECT_FALSE(line->drawDeviceText(context));
    EXPECT_TRUE(line->surfaceArea().isEmpty()) << "off the target";
}

TEST_F(TextLines, DeviceTextInAnUncachedScrollRectIsClippedToItsWindow)
{
    MemoryPixelSurface target(nullptr, nullptr, 120, 40, kSurface32Premultiplied);
    target.lock(nullptr);
    context.targetSurface = &target;
    LineAncestor scroller;
    scroller.cacheRequested = true; // scrollRect asks for a cache it does not have
    scroller.hasScrollWindow = true;
    scroller.scrollWindow = SRECT { 0, 50, 0, 40 };
    context.ancestors = { scroller };
    ASSERT_TRUE(line->drawDeviceText(context));
    EXPECT_EQ(line->surface(), nullptr) << "drawn straight onto the target";
    EXPECT_EQ(line->lastDirectClip(), (SRECT { 0, 50, 0, 20 }));
    const auto at = [&](int32_t x, int32_t y) {
        return reinterpret_cast<const uint32_t*>(
            target.getPixels() + size_t(y) * size_t(target.getRowBytes()))[x];
    };
    EXPECT_EQ(at(5, 10), kBox);
    EXPECT_EQ(at(45, 10), kBox);
    EXPECT_EQ(at(55, 10), 0u) << "right of the window";
    // Outside the window entirely: nothing is drawn.
    context.ancestors[0].scrollWindow = SRECT { 300, 400, 0, 40 };
    EXPECT_FALSE(line->drawDeviceText(context));
    // An ancestor drawn from its cached surface ends the walk.
    LineAncestor cached;
    cached.surfaceInUse = true;
    context.ancestors.insert(context.ancestors.begin(), cached);
    EXPECT_TRUE(line->drawDeviceText(context));
    EXPECT_EQ(line->lastDirectClip(), (SRECT { 0, 100, 0, 20 }));
    target.unlock();
}

} // namespace
